#!/usr/bin/python3
"""Reads a fluid (.dsf) or engineering (.fem) project file from its documented
layout, with nothing but the standard library, and prints a JSON summary.

Usage: read_project.py FILE [dsf|fem]   (the kind defaults to the extension)

Every section is parsed field by field in its stored order, each width taken
from the layout tables, and the next tag is checked where a section ends, so a
writer that puts in a byte too many or too few makes the reader fail (exit
status 1, reason on stderr) instead of printing sizes.  The summary is one flat
JSON object with unique keys; lists hold numbers only.
"""
import json
import struct
import sys

TAG_SETTINGS, TAG_REGION_COUNT, TAG_REGIONS, TAG_FACET = 0, 2, 3, 4
TAG_FRAME_HEADER, TAG_FRAME_CELLS, TAG_END, TAG_MARKERS = 5, 8, 11, 12

BOUNDARY_BYTES = 592
SELECTION_BYTES = 40001208
GROUPS, GROUP_MEMBERS = 100, 100000
REGION_BYTES = 6552
MATERIAL_BYTES = 248
ELEMENT_BYTES = 784
NODE_FORMAT = '<3f f f 3f B'           # x y z, potential, von Mises, displacement, fixed
CORNER_FORMAT = '<B B i i i 3d I'      # flag, shared, type, face region, vertex region, xyz, node
MARKER_FORMAT = '<3f f i'              # position, weight, region


class Bad(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def left(self):
        return len(self.data) - self.at

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if size > self.left():
            raise Bad('file ends at %d inside a %d-byte field' % (self.at, size))
        values = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return values

    def one(self, fmt):
        return self.take(fmt)[0]

    def skip(self, size):
        if size > self.left():
            raise Bad('file ends at %d inside a %d-byte block' % (self.at, size))
        start = self.at
        self.at += size
        return start

    def tag(self, expected):
        found = self.one('<i')
        if found != expected:
            raise Bad('tag %d expected at %d, found %d' % (expected, self.at - 4, found))


def text(raw):
    return raw.split(b'\0', 1)[0].decode('latin-1')


def boundary(data, at, out):
    """The 592-byte block; its first 280 bytes are reserved and must be zero."""
    out['boundary_leading_zero'] = int(not any(data[at:at + 280]))
    out['boundary_flow_rate_mode'] = data[at + 281]
    out['boundary_vector_mode'] = data[at + 282]
    out['boundary_fluid_fraction_reset'] = data[at + 285]
    out['boundary_cylindricalize'] = struct.unpack_from('<i', data, at + 288)[0]
    out['boundary_initial_velocity'] = list(struct.unpack_from('<3d', data, at + 296))
    out['boundary_initial_temperature'] = struct.unpack_from('<d', data, at + 320)[0]
    out['boundary_inflow_rate'] = struct.unpack_from('<d', data, at + 376)[0]
    out['boundary_inflow_temperature'] = struct.unpack_from('<d', data, at + 408)[0]
    out['boundary_acceleration'] = list(struct.unpack_from('<3d', data, at + 424))
    out['boundary_ion_mobility'] = list(struct.unpack_from('<4d', data, at + 560))


def selection(data, at, out):
    counts = struct.unpack_from('<100i', data, at)
    groups = struct.unpack_from('<i', data, at + 400)[0]
    out['selection_group_count'] = groups
    used = range(max(0, min(groups, GROUPS)))
    out['selection_member_counts'] = [counts[g] for g in used]
    out['selection_seeds'] = [struct.unpack_from('<I', data, at + 404 + 4 * GROUP_MEMBERS * g)[0]
                              for g in used]
    last = [struct.unpack_from('<I', data, at + 404 + 4 * (GROUP_MEMBERS * g + counts[g]))[0]
            for g in used if 0 <= counts[g] < GROUP_MEMBERS]
    out['selection_last_members'] = last
    out['selection_reserved'] = struct.unpack_from('<i', data, at + 40000404)[0]
    out['selection_areas'] = [struct.unpack_from('<d', data, at + 40000408 + 8 * g)[0] for g in used]


def settings(r, out, fluid):
    start = r.at
    out['compressible'], out['large_eddy'], out['solve_velocity'], out['solve_temperature'] = r.take('<4B')
    boundary(r.data, r.skip(BOUNDARY_BYTES), out)
    (out['has_velocity'], out['has_rotation'], out['moving_geometry'], out['has_temperature'],
     out['has_pressure'], out['cylindrical'], out['plasma']) = r.take('<7B')
    if out['plasma']:
        out['species_count'], out['reaction_count'] = r.take('<2i')
    out['has_mhd'], out['has_force'], out['has_electronics'] = r.take('<3B')
    selection(r.data, r.skip(SELECTION_BYTES), out)
    out['turbulence_model'] = r.one('<i')
    out['save_interval'] = r.one('<f')
    out['surface_tension_on'] = r.one('<B')
    out['surface_tension'] = r.one('<f')
    out['two_fluid'] = r.one('<B')
    if out['two_fluid']:
        out['large_deformation'] = r.one('<B')
    (out['second_fluid'], out['steps_to_input'], out['fluid_material_count'],
     out['solid_material_count']) = r.take('<4i')
    out['cylinder_radius'], out['time_increment'] = r.take('<2f')
    if fluid:
        out['mesh_number'] = list(r.take('<3i'))
    out['geometry_extent'] = list(r.take('<3f'))
    out['grid_min'] = list(r.take('<3f'))
    out['grid_max'] = list(r.take('<3f'))
    if fluid:
        out['cell_size'] = list(r.take('<3f'))
    out['settings_body_bytes'] = r.at - start


def regions(r, out):
    r.tag(TAG_REGION_COUNT)
    count = r.one('<i')
    if not 1 <= count <= 100:
        raise Bad('region count %d' % count)
    out['region_count'] = count
    out['arrow_values'] = list(r.take('<%df' % count))
    r.tag(TAG_REGIONS)
    names, rows, temperatures = [], [], []
    for _ in range(count):
        at = r.skip(REGION_BYTES)
        names.append(text(r.data[at + 152:at + 256]))
        rows.append(struct.unpack_from('<i', r.data, at + 268)[0])
        temperatures.append(struct.unpack_from('<d', r.data, at + 16)[0])
    out['region_names'] = '|'.join(names)
    out['region_material_rows'] = rows
    out['region_temperatures'] = temperatures
    materials = []
    layers = []
    for _ in range(100):
        at = r.skip(MATERIAL_BYTES)
        materials.append(text(r.data[at + 2:at + 104]))
        layers.append(struct.unpack_from('<i', r.data, at + 104)[0])
    out['material_names'] = '|'.join(materials)
    out['material_layers'] = layers


def element_first_vertex(data, at):
    return list(struct.unpack_from('<3d', data, at + 48))


def frames(r, out):
    cells = 1
    for n in out['mesh_number']:
        cells *= n + 7
    cell_bytes_expected = 32 + (24 + 4 * out['species_count'] if out['plasma'] else 0)
    keys = ('frame_steps', 'frame_times', 'frame_frictions', 'frame_time_increments',
            'frame_cell_bytes', 'frame_first_cells', 'frame_last_pressures',
            'frame_marker_counts', 'frame_kernel_radii', 'frame_markers')
    for key in keys:
        out[key] = []
    while True:
        at = r.at
        tag = r.one('<i')
        if tag == TAG_END:
            out['end_tag_offset'] = at
            break
        if tag != TAG_FRAME_HEADER:
            raise Bad('tag %d at %d where a frame or the end belongs' % (tag, at))
        step, time, friction, dt = r.take('<i3f')
        r.tag(TAG_FRAME_CELLS)
        body = r.skip(cells * cell_bytes_expected)
        marker_tag = r.at
        r.tag(TAG_MARKERS)
        out['frame_cell_bytes'].append((marker_tag - body) // cells)
        first = list(struct.unpack_from('<%df' % (cell_bytes_expected // 4), r.data, body))
        out['frame_first_cells'].extend(first)
        out['frame_last_pressures'].append(
            struct.unpack_from('<f', r.data, body + (cells - 1) * cell_bytes_expected + 12)[0])
        count, kernel = r.take('<if')
        markers = [r.take(MARKER_FORMAT) for _ in range(count)]
        out['frame_steps'].append(step)
        out['frame_times'].append(time)
        out['frame_frictions'].append(friction)
        out['frame_time_increments'].append(dt)
        out['frame_marker_counts'].append(count)
        out['frame_kernel_radii'].append(kernel)
        for m in markers:
            out['frame_markers'].extend(m)
    out['frame_count'] = len(out['frame_steps'])
    out['frame_cell_count'] = cells


def read_dsf(r, out):
    out['format_version'] = r.one('<f')
    out['colour_refs'] = list(r.take('<4I'))
    r.tag(TAG_SETTINGS)
    settings(r, out, fluid=True)
    regions(r, out)
    facets = []
    while r.left() >= 4 and struct.unpack_from('<i', r.data, r.at)[0] == TAG_FACET:
        r.at += 4
        facets.append(element_first_vertex(r.data, r.skip(ELEMENT_BYTES)))
    out['facet_count'] = len(facets)
    out['facet_first_vertices'] = [c for f in facets for c in f]
    frames(r, out)


def read_fem(r, out):
    out['version_field'] = r.one('<I')
    out['display_quantity'] = r.one('<i')
    out['colour_refs'] = list(r.take('<4I'))
    r.tag(TAG_SETTINGS)
    settings(r, out, fluid=False)
    regions(r, out)
    facets, nodes, tetrahedra = r.take('<3i')
    out['mesh_facet_count'], out['mesh_node_count'], out['mesh_tetra_count'] = facets, nodes, tetrahedra
    r.skip(ELEMENT_BYTES * facets)
    first = r.at
    r.skip(ELEMENT_BYTES * tetrahedra)
    out['tetra_first_nodes'] = list(struct.unpack_from('<4I', r.data, first + 760)) if tetrahedra else []
    node_start = r.at
    records = [r.take(NODE_FORMAT) for _ in range(nodes)]
    corner_start = r.at
    corners = [r.take(CORNER_FORMAT) for _ in range(4 * tetrahedra)]
    end = r.at
    r.tag(TAG_END)
    out['node_record_offset'] = node_start
    out['corner_record_offset'] = corner_start
    out['node_record_bytes'] = (corner_start - node_start) // nodes if nodes else 0
    out['corner_record_bytes'] = (end - corner_start) // (4 * tetrahedra) if tetrahedra else 0
    out['node_records'] = [v for rec in records for v in rec]
    out['corner_records'] = [v for rec in corners for v in rec]
    out['end_tag_offset'] = end


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    path = sys.argv[1]
    kind = sys.argv[2] if len(sys.argv) == 3 else path.rsplit('.', 1)[-1].lower()
    with open(path, 'rb') as f:
        data = f.read()
    r = Reader(data)
    out = {'kind': kind, 'header_hex': data[:24 if kind == 'fem' else 20].hex()}
    try:
        if kind == 'dsf':
            read_dsf(r, out)
        elif kind == 'fem':
            read_fem(r, out)
        else:
            raise Bad('unknown kind ' + kind)
        if r.left():
            raise Bad('%d bytes after the end tag' % r.left())
    except (Bad, struct.error) as e:
        sys.stderr.write('read_project: %s\n' % e)
        return 1
    out['file_bytes'] = len(data)
    json.dump(out, sys.stdout, separators=(', ', ': '))
    sys.stdout.write('\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
