// A box with interior nodes for the finite-element patch tests.
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 10, 6, 4};
Mesh.MeshSizeMin = 1.6;
Mesh.MeshSizeMax = 1.6;
