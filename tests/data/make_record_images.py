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

def u32(img, o):
    struct.pack_into('<I', img, o, o * 1000 + 7)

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

for file_name, image in (('region_record.bin', region()),
                         ('material_record.bin', material()),
                         ('boundary_settings.bin', boundary())):
    with open(file_name, 'wb') as out:
        out.write(image)
