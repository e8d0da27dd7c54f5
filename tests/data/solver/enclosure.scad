// The fluid's enclosure: a 40 mm box around every body, reversed afterwards
// so that its facets face into the fluid.
cube(40, center = true);
