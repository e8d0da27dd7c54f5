// A bar of 100 x 10 x 10 mm for the finite-element solvers. The same
// settings give bar.msh and, with -order 2, the source of bar_z88.txt, so
// both hold the same corner nodes and tetrahedra.
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 100, 10, 10};
Mesh.MeshSizeMin = 4;
Mesh.MeshSizeMax = 4;
