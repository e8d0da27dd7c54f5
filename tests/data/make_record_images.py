#!/usr/bin/env python3
"""Writes golden byte images of the stored records, straight from the
documented layouts (offsets, widths, little-endian), without the C++ encoder.

Value rule, shared with the tests: a double at offset o holds o + 0.5, a byte
o % 255 + 1, a 32-bit integer o * 1000 + 7, each reserved
byte 0xA0 + o % 16; checked fields and names are set explicitly below.
Run from this folder: python3 make_record_images.py
"""
import struct

def f64(img, o, n=1):
    for k in range(n):
        struct.pack_into('<d', img, o + 8 * k, o + 8 * k + 0.5)

def u8(img, o):
    img[o] = (o % 255) + 1

def i32(img, o, value=None):
    struct.pack_into('<i', img, o, o * 1000 + 7 if value is None else value)

def u32(img, o, value=None):
    struct.pack_into('<I', img, o, o * 1000 + 7 if value is None else value)

def reserved(img, o, width):
    for b in range(o, o + width):
        img[b] = 0xA0 + b % 16

def name(img, o, width, text):
    raw = text.encode('ascii')
    img[o:o + width] = raw + bytes(width - len(raw))

def region():
    img = bytearray(6552)
    for o in range(16):
        u8(img, o)
    for o in (16, 24, 32, 40):
        f64(img, o)
    reserved(img, 48, 8)
    for o in (56, 64, 72, 80, 88, 96, 104, 112):
        f64(img, o)
    reserved(img, 120, 32)
    name(img, 152, 104, 'Item7')
    u32(img, 256)
    reserved(img, 260, 4)
    u32(img, 264)
    i32(img, 268, 42)                      # materialRow
    reserved(img, 272, 72)
    f64(img, 344, 3 * 6 + 2)               # six vectors, angle, capacitance
    f64(img, 504, 700)                     # seven species tables of 100
    reserved(img, 6104, 16)
    f64(img, 6120, 7)                      # centre, axis, omega
    reserved(img, 6176, 208)
    f64(img, 6384, 3)
    reserved(img, 6408, 104)
    f64(img, 6512)
    reserved(img, 6520, 8)
    f64(img, 6528, 3)
    return img

def material():
    img = bytearray(248)
    u8(img, 0)
    u8(img, 1)
    name(img, 2, 102, 'Test fluid (liquid)')
    i32(img, 104, 2)                       # layer
    i32(img, 108)
    reserved(img, 112, 24)
    f64(img, 136)
    reserved(img, 144, 8)
    f64(img, 152, 12)
    return img

def boundary():
    img = bytearray(592)                   # bytes 0..279 stay zero
    for o in (280, 281, 282, 285):
        u8(img, o)
    reserved(img, 283, 2)
    reserved(img, 286, 2)
    i32(img, 288)
    reserved(img, 292, 4)
    f64(img, 296, 4)
    reserved(img, 328, 48)
    f64(img, 376, 5)
    reserved(img, 416, 8)
    f64(img, 424, 21)
    return img

def mesh_element():
    img = bytearray(784)
    for o in (0, 1, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24):
        u8(img, o)
    reserved(img, 2, 10)
    reserved(img, 25, 7)
    # list links as the file's writer left them: stale addresses
    struct.pack_into('<QQ', img, 32, 0x000001D2C4A81F30, 0x000001D2C4A81C20)
    f64(img, 48, 4 * 3 + 3)                # vertices, normal
    reserved(img, 168, 96)
    f64(img, 264, 3 * 3)                   # reference vertices
    reserved(img, 336, 24)
    f64(img, 360, 4 * 3 + 3 * 3 + 4)       # face normals, E, flux, curl, face areas
    reserved(img, 560, 8)
    f64(img, 568, 2 * 3 + 1 + 9 + 1)       # vertex vectors, volume, stress, von Mises
    for o in range(704, 760, 4):           # surface type .. face types
        i32(img, o)
    for k, node in enumerate((3, 0, 41, 7)):  # node indices of a 42-node mesh
        u32(img, 760 + 4 * k, node)
    i32(img, 776)
    reserved(img, 780, 4)
    return img

for file_name, image in (('region_record.bin', region()),
                         ('material_record.bin', material()),
                         ('boundary_settings.bin', boundary()),
                         ('mesh_element.bin', mesh_element())):
    with open(file_name, 'wb') as out:
        out.write(image)
