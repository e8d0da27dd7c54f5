#!/bin/sh
# Makes the flow cases' STL bodies from the .scad sources beside this
# script, with Debian's openscad and admesh. Each body bounds the fluid, so
# its facets are reversed to face into it.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for body in cavity duct channel; do
    openscad -q -o "$work/$body.stl" "$body.scad"
    admesh --reverse-all -b "$body.stl" "$work/$body.stl" >/dev/null
done
