// Schaefer-Turek 3D-1Z: the 2500 x 410 x 410 mm channel with the cylinder
// of D = 100 mm along z at x = 500, y = 200 taken out, so that the fluid is
// bounded by one closed surface.
difference() {
    cube([2500, 410, 410]);
    translate([500, 200, -1]) cylinder(d = 100, h = 412, $fn = 128);
}
