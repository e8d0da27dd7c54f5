"""Times scikit-image's marching cubes on a raw float64 field.

Run by bench_marching_cubes: arguments are the field file (C order, axes
i, j, k), the node count per axis, the level, the node spacing and the
numbers of untimed and timed runs. Prints one line:
    skimage ms <median> vertices <count> triangles <count>
Exits with 3 when scikit-image cannot be imported.
"""
import sys
import time


def main():
    path, n, level, spacing, warm_ups, runs = sys.argv[1:7]
    n, level, spacing = int(n), float(level), float(spacing)
    warm_ups, runs = int(warm_ups), int(runs)
    try:
        import numpy
        from skimage.measure import marching_cubes
    except ImportError as missing:
        print(f"skimage missing: {missing}")
        return 3
    field = numpy.fromfile(path, dtype="<f8").reshape((n, n, n))
    verts, faces, _, _ = marching_cubes(field, level, spacing=(spacing,) * 3)
    for _ in range(warm_ups - 1):
        marching_cubes(field, level, spacing=(spacing,) * 3)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        marching_cubes(field, level, spacing=(spacing,) * 3)
        times.append(time.perf_counter() - start)
    times.sort()
    print(f"skimage ms {1000 * times[len(times) // 2]:.3f} vertices {len(verts)} triangles {len(faces)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
