// A sphere of radius 12 mm, off the grid's symmetry planes.
translate([1.3, -0.7, 0.9]) sphere(r = 12, $fn = 64);
