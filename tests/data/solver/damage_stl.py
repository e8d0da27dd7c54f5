#!/usr/bin/python3
"""Makes a defective binary STL from a clean one, for the voxeliser's
defect fixtures, and prints what an edge count finds in the result.

  damage_stl.py drop-face  IN OUT   the cube's facets in its plane z = -8 mm
  damage_stl.py drop-cap   IN OUT   the sphere's facets within 15 degrees
                                    of its lowest point
  damage_stl.py drop-side  IN OUT   the sphere's facets within 15 degrees of
                                    a direction off the axes
  damage_stl.py reverse    IN OUT   the 50 sphere facets nearest one direction,
                                    their corners in the other order
  damage_stl.py crack      IN OUT   every corner of every sphere facet moved on
                                    its own by 1e-4 of the radius
  damage_stl.py count      IN       edge count only
  damage_stl.py area       IN       the facets' total area in mm2

The body is every facet without a corner on the 40 mm enclosure. The sphere
is that of sphere.scad: radius 12 mm about (1.3, -0.7, 0.9).
"""
import math
import random
import struct
import sys

CENTRE = (1.3, -0.7, 0.9)
RADIUS = 12.0


def read(path):
    data = open(path, 'rb').read()
    count = struct.unpack_from('<I', data, 80)[0]
    facets = []
    for n in range(count):
        v = struct.unpack_from('<12f', data, 84 + 50 * n)
        facets.append([tuple(v[3:6]), tuple(v[6:9]), tuple(v[9:12])])
    return facets


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def write(path, facets):
    out = bytearray(b'defect fixture'.ljust(80, b' '))
    out += struct.pack('<I', len(facets))
    for a, b, c in facets:
        u = [b[i] - a[i] for i in range(3)]
        w = [c[i] - a[i] for i in range(3)]
        n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        out += struct.pack('<12fH', *[x / length for x in n], *a, *b, *c, 0)
    open(path, 'wb').write(out)


def on_enclosure(facet):
    return any(abs(x) == 20.0 for corner in facet for x in corner)


def polar(corner, towards):
    d = [corner[i] - CENTRE[i] for i in range(3)]
    cosine = sum(d[i] * towards[i] for i in range(3)) / math.sqrt(sum(x * x for x in d))
    return math.degrees(math.acos(max(-1.0, min(1.0, cosine))))


def centroid(facet):
    return tuple(sum(corner[i] for corner in facet) / 3 for i in range(3))


def damage(kind, facets):
    body = [f for f in facets if not on_enclosure(f)]
    kept = [f for f in facets if on_enclosure(f)]
    if kind == 'drop-face':
        return kept + [f for f in body if not all(c[2] == -8.0 for c in f)]
    if kind == 'drop-cap':
        down = (0.0, 0.0, -1.0)
        return kept + [f for f in body if not all(polar(c, down) < 15 for c in f)]
    if kind == 'drop-side':
        towards = (0.6, 0.64, -0.48)  # a unit vector off the axes
        return kept + [f for f in body if not all(polar(c, towards) < 15 for c in f)]
    if kind == 'reverse':
        towards = (0.6, -0.48, 0.64)  # a unit vector off the axes
        order = sorted(range(len(body)), key=lambda n: polar(centroid(body[n]), towards))
        for n in order[:50]:
            a, b, c = body[n]
            body[n] = [a, c, b]
        return kept + body
    if kind == 'crack':
        rng = random.Random(29)
        step = 1e-4 * RADIUS

        def moved(corner):
            d = [rng.gauss(0, 1) for _ in range(3)]
            length = math.sqrt(sum(x * x for x in d))
            return tuple(f32(corner[i] + step * d[i] / length) for i in range(3))
        return kept + [[moved(c) for c in f] for f in body]
    raise SystemExit('unknown damage ' + kind)


def area(facet):
    a, b, c = facet
    u = [b[i] - a[i] for i in range(3)]
    w = [c[i] - a[i] for i in range(3)]
    n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
    return math.sqrt(sum(x * x for x in n)) / 2


def count(facets):
    """Open, reversed and non-manifold edges, zero-area facets and parts
    (facets joined through shared edges), with exact corner matching."""
    uses = {}
    for n, f in enumerate(facets):
        for s in range(3):
            a, b = f[s], f[(s + 1) % 3]
            if a == b:
                continue
            uses.setdefault(frozenset((a, b)), []).append((n, a < b))
    zero = 0
    for a, b, c in facets:
        u = [b[i] - a[i] for i in range(3)]
        w = [c[i] - a[i] for i in range(3)]
        zero += u[1] * w[2] == u[2] * w[1] and u[2] * w[0] == u[0] * w[2] and u[0] * w[1] == u[1] * w[0]
    parent = list(range(len(facets)))

    def root(n):
        while parent[n] != n:
            parent[n] = parent[parent[n]]
            n = parent[n]
        return n
    open_, reversed_, many = 0, 0, 0
    for users in uses.values():
        open_ += len(users) == 1
        many += len(users) >= 3
        reversed_ += len(users) == 2 and users[0][1] == users[1][1]
        for n, _ in users[1:]:
            parent[root(n)] = root(users[0][0])
    parts = sum(root(n) == n for n in range(len(facets)))
    return open_, reversed_, many, zero, parts


def main():
    kind = sys.argv[1]
    facets = read(sys.argv[2])
    if kind == 'area':
        print('%.3f' % sum(area(f) for f in facets))
        return
    if kind != 'count':
        facets = damage(kind, facets)
        write(sys.argv[3], facets)
        facets = read(sys.argv[3])  # as stored: 32-bit floats
    print('facets %d open %d reversed %d non-manifold %d zero-area %d parts %d'
          % ((len(facets),) + count(facets)))


main()
