#!/bin/sh
# Makes the sample inputs with Debian's openscad, admesh and gmsh.
# Run from this folder:  sh make_examples.sh
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Body in a box. The body keeps openscad's outward facets; the box bounds
# the fluid, so its facets are reversed to point into the fluid before the
# two are merged into one ASCII solid.
openscad -o "$work/body.stl" body.scad 2> "$work/openscad.log" || { cat "$work/openscad.log"; exit 1; }
openscad -o "$work/box.stl" box.scad 2> "$work/openscad.log" || { cat "$work/openscad.log"; exit 1; }
admesh -c --reverse-all -a "$work/box_reversed.stl" "$work/box.stl" > /dev/null
admesh -c --merge="$work/box_reversed.stl" -a body_in_box.stl "$work/body.stl" > /dev/null
# The volume admesh reports is the body's minus the box's: negative.
admesh -c body_in_box.stl | grep -E 'Number of facets|Volume'

# The bar, first order as Gmsh 2.2 and second order converted to Z88.
gmsh -3 -format msh22 bar.geo -o bar.msh > /dev/null
gmsh -3 -order 2 -format msh22 bar.geo -o "$work/bar_order2.msh" > /dev/null
/usr/bin/python3 ../tests/data/msh_to_z88.py "$work/bar_order2.msh" bar_z88.txt
ls -l body_in_box.stl bar.msh bar_z88.txt
