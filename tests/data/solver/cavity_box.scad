// A 28 mm box with a closed spherical cavity of radius 9 mm.
difference() {
    cube(28, center = true);
    translate([0.6, -0.4, 0.3]) sphere(r = 9, $fn = 48);
}
