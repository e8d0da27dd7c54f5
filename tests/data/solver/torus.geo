// A torus of radii 10 mm and 4 mm, tilted, meshed by gmsh.
SetFactory("OpenCASCADE");
Torus(1) = {0, 0, 0, 10, 4};
Rotate {{1, 0, 0}, {0, 0, 0}, Pi / 5} { Volume{1}; }
Mesh.MeshSizeMin = 1.6;
Mesh.MeshSizeMax = 1.6;
