// The box of box.scad as a volume mesh. The same settings give the
// first-order fixture and, with -order 2, the source of the Z88 fixture.
SetFactory("OpenCASCADE");
Box(1) = {5, -3, 2, 20, 10, 4};
Mesh.MeshSizeMin = 3;
Mesh.MeshSizeMax = 3;
