// A tilted cylinder of radius 8 mm and height 24 mm.
rotate([30, 0, 15]) cylinder(r = 8, h = 24, center = true, $fn = 64);
