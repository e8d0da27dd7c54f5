#!/bin/sh
# Makes the import fixtures with Debian's openscad, admesh and gmsh.
# Run from this folder:  sh make_mesh_fixtures.sh
#
#   box.scad  -> box_ascii.stl, box_binary.stl  (openscad, then admesh -c
#                writes both from the same facets, so they hold equal floats)
#   box.geo   -> box_tetra.msh                  (gmsh -3 -format msh22)
#   box.geo   -> box_tetra_z88.txt              (gmsh -3 -order 2, then msh_to_z88.py)
#   patch_box.geo -> patch_box.msh              (gmsh -3 -format msh22; a box with
#                interior nodes for the finite-element patch tests)
#   unit_square.geo -> unit_square.msh          (gmsh -2 -format msh22; triangles
#                that the relaxation tests hold at 0 and 1 on opposite edges in code)
#   mesh_fixtures.txt: what admesh reports for the STL box and how many
#                boundary triangles and tetrahedra gmsh wrote; the tests read it.
#
# flat_tetra.msh is written by hand (not made here): two tetrahedra lying
# flat in z = 0, with a point and a triangle element that the reader skips.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openscad -o "$work/box.stl" box.scad 2> "$work/openscad.log" || { cat "$work/openscad.log"; exit 1; }
admesh -c -a box_ascii.stl -b box_binary.stl "$work/box.stl" > /dev/null

gmsh -3 -format msh22 box.geo -o box_tetra.msh > /dev/null
gmsh -3 -order 2 -format msh22 box.geo -o "$work/box_order2.msh" > /dev/null
/usr/bin/python3 msh_to_z88.py "$work/box_order2.msh" box_tetra_z88.txt
gmsh -3 -format msh22 patch_box.geo -o patch_box.msh > /dev/null
gmsh -2 -format msh22 unit_square.geo -o unit_square.msh > /dev/null

count_type() {  # elements of Gmsh type $1 in file $2
    awk -v t="$1" '/^\$Elements/{n=-1; next} /^\$EndElements/{n=0} n==-1{n=1; next} n==1 && $2==t{c++} END{print c+0}' "$2"
}
{
    echo "# Made by make_mesh_fixtures.sh; read by the import tests."
    echo "# admesh -c box_binary.stl reports (millimetres):"
    admesh -c box_binary.stl | grep '^Min [XYZ]'
    echo "box_tetra.msh boundary triangles: $(count_type 2 box_tetra.msh)"
    echo "box_tetra.msh tetrahedra: $(count_type 4 box_tetra.msh)"
} > mesh_fixtures.txt
