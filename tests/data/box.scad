// A 20 x 10 x 4 mm box away from the origin, so that import must centre it.
translate([5, -3, 2]) cube([20, 10, 4]);
