#!/usr/bin/python3
"""Converts a second-order tetrahedral Gmsh mesh (format 2.2 ASCII) into a Z88
structure file as Norvanta reads it:

  header:   5 integers (dimension, node count, element count, degrees of
            freedom, 0) and three words
  nodes:    number, degree-of-freedom count, x, y, z
  elements: number, type 16, ten node numbers, the four corners first

Corner nodes are renumbered 1..n first, in the order of their Gmsh numbers,
then the mid-edge nodes; so the corners get the numbers that the first-order
mesh of the same .geo and settings gives them. Coordinates are copied as
text, so both files hold the same digits. Mid-edge nodes are written in the
usual quadratic-tetrahedron order (edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4).

Usage: msh_to_z88.py input.msh output.txt
"""
import sys

# Gmsh type 11 lists its mid-edge nodes on edges 01, 12, 20, 30, 32, 31.
GMSH_EDGES = [(0, 1), (1, 2), (2, 0), (3, 0), (3, 2), (3, 1)]
Z88_EDGE_ORDER = [0, 1, 2, 3, 5, 4]  # positions in GMSH_EDGES of 01 12 20 30 31 32


def sections(path):
    lines = [line.split() for line in open(path)]
    at = {line[0]: i for i, line in enumerate(lines) if line and line[0].startswith('$')}
    if lines[at['$MeshFormat'] + 1][:2] != ['2.2', '0']:
        sys.exit('not a Gmsh 2.2 ASCII file')
    n = int(lines[at['$Nodes'] + 1][0])
    nodes = {int(f[0]): f[1:4] for f in lines[at['$Nodes'] + 2:at['$Nodes'] + 2 + n]}
    m = int(lines[at['$Elements'] + 1][0])
    tets = []
    for f in lines[at['$Elements'] + 2:at['$Elements'] + 2 + m]:
        if f[1] == '11':
            tets.append([int(v) for v in f[3 + int(f[2]):]])
    return nodes, tets


def check_midpoints(nodes, tets):
    for t in tets:
        for k, (a, b) in enumerate(GMSH_EDGES):
            for c in range(3):
                mid = (float(nodes[t[a]][c]) + float(nodes[t[b]][c])) / 2
                if abs(float(nodes[t[4 + k]][c]) - mid) > 1e-9:
                    sys.exit('mid-edge node %d is not the midpoint of its edge' % t[4 + k])


def main(source, target):
    nodes, tets = sections(source)
    if not tets:
        sys.exit('no second-order tetrahedra in ' + source)
    check_midpoints(nodes, tets)
    corners = sorted({n for t in tets for n in t[:4]})
    others = sorted(set(nodes) - set(corners))
    number = {old: new for new, old in enumerate(corners + others, start=1)}
    with open(target, 'w') as out:
        out.write('3 %d %d %d 0 Z88 structure file\n' % (len(nodes), len(tets), 3 * len(nodes)))
        for old in corners + others:
            out.write('%d 3 %s\n' % (number[old], ' '.join(nodes[old])))
        for e, t in enumerate(tets, start=1):
            mids = [t[4 + k] for k in Z88_EDGE_ORDER]
            out.write('%d 16 %s\n' % (e, ' '.join(str(number[n]) for n in t[:4] + mids)))


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
