// The unit square (metres) as an unstructured mesh of triangles, for the
// relaxation tests: gmsh -2 -format msh22 unit_square.geo -o unit_square.msh
SetFactory("OpenCASCADE");
Rectangle(1) = {0, 0, 0, 1, 1};
Mesh.MeshSizeMin = 0.08;
Mesh.MeshSizeMax = 0.08;
