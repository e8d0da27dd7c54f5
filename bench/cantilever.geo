// The cantilever of bench_fem: a 10 x 1 x 1 bar of first-order tetrahedra.
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 10, 1, 1};
Mesh.MeshSizeMin = 0.05;
Mesh.MeshSizeMax = 0.05;
