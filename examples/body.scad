// The body of body_in_box.stl: a sphere of radius 10 mm at the origin,
// with its facets pointing outward as openscad writes them.
sphere(r = 10, $fn = 24);
