// The box that bounds the fluid of body_in_box.stl: 120 x 60 x 60 mm around
// the body, with the body 30 mm behind the inflow face at x = -40.
translate([-40, -30, -30]) cube([120, 60, 60]);
