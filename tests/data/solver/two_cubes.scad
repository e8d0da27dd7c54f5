// Two overlapping cubes, exported one at a time and merged into one STL
// without a union, as CAD exports of assemblies often are. Their faces cross
// but share no edge.
part = 0;  // 1 or 2: one cube; 0: their union, for its volume
module first() { cube(16, center = true); }
module second() { translate([6, 5, 4]) rotate([0, 0, 20]) cube(14, center = true); }
if (part == 1) first();
else if (part == 2) second();
else union() { first(); second(); }
