#!/bin/sh
# Makes the voxeliser's STL fixtures from the .scad and .geo sources beside
# this script, with Debian's openscad, admesh and gmsh. Each <body>_in_box.stl
# is one binary STL: the 40 mm enclosure, its facets reversed to face into
# the fluid, merged with the body, whose facets face out of it. cube.stl is
# the cube alone. volumes.txt holds the body volumes in mm3 as admesh
# reports them.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

volume() {
    admesh "$1" | sed -n 's/.*Volume *: *\([0-9.]*\).*/\1/p'
}

openscad -q -o "$work/enclosure.stl" enclosure.scad
# The checks admesh runs by default come before the reversal, so the box
# keeps its negative volume.
admesh --reverse-all -b "$work/enclosure_in.stl" "$work/enclosure.stl" >/dev/null

for body in cube rotated_cube sphere cylinder cavity_box; do
    openscad -q -o "$work/$body.stl" "$body.scad"
done
gmsh torus.geo -2 -format stl -o "$work/torus_mesh.stl" >/dev/null
# gmsh leaves the facet orientation to the surface parametrisation: admesh
# makes it consistent and outward.
admesh -d -v -b "$work/torus.stl" "$work/torus_mesh.stl" >/dev/null

: >volumes.txt
for body in cube rotated_cube sphere cylinder cavity_box torus; do
    echo "$body $(volume "$work/$body.stl")" >>volumes.txt
    # -c: without it admesh would turn the enclosure inside out again.
    admesh -c --merge="$work/$body.stl" -b "${body}_in_box.stl" "$work/enclosure_in.stl" >/dev/null
done
admesh -c -b cube.stl "$work/cube.stl" >/dev/null
