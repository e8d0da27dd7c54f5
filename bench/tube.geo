// The tube of bench_fem: radii 1 and 2, length 1; the mesh size is given
// on the command line (-setnumber size ...).
SetFactory("OpenCASCADE");
DefineConstant[size = 0.2];
Cylinder(1) = {0, 0, 0, 0, 0, 1, 2};
Cylinder(2) = {0, 0, 0, 0, 0, 1, 1};
BooleanDifference(3) = {Volume{1}; Delete;}{Volume{2}; Delete;};
Mesh.MeshSizeMin = size;
Mesh.MeshSizeMax = size;
