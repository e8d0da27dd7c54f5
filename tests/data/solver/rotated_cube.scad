// The 16 mm cube turned by 45 degrees about z.
rotate([0, 0, 45]) cube(16, center = true);
