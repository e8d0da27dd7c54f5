#!/bin/sh
# Makes the voxeliser's defective STL fixtures, each inside the reversed 40 mm
# enclosure, with Debian's openscad and admesh and damage_stl.py:
#
#   cube_open_in_box.stl       cube_in_box.stl without the cube's face z = -8 mm
#   sphere_open_in_box.stl     sphere_in_box.stl without a cap of facets
#   sphere_side_open_in_box.stl  the same without a patch facing off the axes
#   sphere_patch_in_box.stl    sphere_in_box.stl with 50 facets reversed
#   sphere_cracked_in_box.stl  sphere_in_box.stl with no corner shared exactly
#   two_cubes_in_box.stl       two overlapping cubes merged without a union
#
# defects.txt records what an edge count finds in each (read by no test: the
# tests hold the counts themselves) and the volume (admesh) and area of the
# two cubes' union, the solid that two_cubes_in_box.stl means.
# Run after make_fixtures.sh, whose clean fixtures these start from.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openscad -q -o "$work/enclosure.stl" enclosure.scad
admesh --reverse-all -b "$work/enclosure_in.stl" "$work/enclosure.stl" >/dev/null
for part in 0 1 2; do
    openscad -q -D "part=$part" -o "$work/cubes$part.scad.stl" two_cubes.scad
    admesh -c -b "$work/cubes$part.stl" "$work/cubes$part.scad.stl" >/dev/null
done
# admesh merges one file per run; -c keeps every facet as it is.
admesh -c --merge="$work/cubes1.stl" -b "$work/first_in_box.stl" "$work/enclosure_in.stl" >/dev/null
admesh -c --merge="$work/cubes2.stl" -b two_cubes_in_box.stl "$work/first_in_box.stl" >/dev/null

: >defects.txt
for made in "drop-face cube_in_box.stl cube_open_in_box.stl" \
            "drop-cap sphere_in_box.stl sphere_open_in_box.stl" \
            "drop-side sphere_in_box.stl sphere_side_open_in_box.stl" \
            "reverse sphere_in_box.stl sphere_patch_in_box.stl" \
            "crack sphere_in_box.stl sphere_cracked_in_box.stl"; do
    set -- $made
    echo "$3 $(/usr/bin/python3 damage_stl.py "$1" "$2" "$3")" >>defects.txt
done
echo "two_cubes_in_box.stl $(/usr/bin/python3 damage_stl.py count two_cubes_in_box.stl)" >>defects.txt
union_volume=$(admesh "$work/cubes0.stl" | sed -n 's/.*Volume *: *\([0-9.]*\).*/\1/p')
echo "two_cubes union volume $union_volume area $(/usr/bin/python3 damage_stl.py area "$work/cubes0.stl")" \
    >>defects.txt
