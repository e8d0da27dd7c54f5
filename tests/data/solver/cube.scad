// A 16 mm cube centred on the origin, whose face diagonals and edges fall on
// the ray lines of a grid symmetric about the origin.
cube(16, center = true);
