// The lid-driven cavity: a 100 mm cube, its lid the y+ face.
cube(100);
