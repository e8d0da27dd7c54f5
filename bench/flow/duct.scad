// The square duct: side a = 1000 mm, half a side long along x, where its
// two end faces are linked periodically.
cube([500, 1000, 1000]);
