#!/usr/bin/env python3
"""Draws the window icon, images/icon.png: a 911 x 851 RGBA square with soft
corners, tiled in orange and light orange like a chequerboard, whose lower-right
corner is curled over. Standard library only (zlib + struct), so the artwork can
be regenerated anywhere:  python3 images/make_icon.py images/icon.png
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 911, 851
RADIUS = 90          # soft corners
TILES_X, TILES_Y = 4, 4
CURL = 250           # how far the folded corner reaches along each edge

ORANGE = (255, 128, 0)
LIGHT_ORANGE = (255, 196, 128)
FLAP_LIGHT = (255, 236, 214)
FLAP_DARK = (236, 176, 112)
SHADOW = (120, 60, 0)


def inside_rounded(x, y):
    """Whether the pixel centre lies in the rounded square."""
    cx = min(max(x + 0.5, RADIUS), WIDTH - RADIUS)
    cy = min(max(y + 0.5, RADIUS), HEIGHT - RADIUS)
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    return dx * dx + dy * dy <= RADIUS * RADIUS


def pixel(x, y):
    fold = WIDTH + HEIGHT - CURL          # the fold runs along x + y = fold
    s = x + y
    if s > fold:
        return (0, 0, 0, 0)               # the corner that was folded away
    if x >= WIDTH - CURL and y >= HEIGHT - CURL:
        # The flap: the folded corner seen from its back, lit towards the fold.
        t = (fold - s) / CURL
        r, g, b = (round(l + (d - l) * t) for l, d in zip(FLAP_LIGHT, FLAP_DARK))
        return (r, g, b, 255)
    if not inside_rounded(x, y):
        return (0, 0, 0, 0)
    if fold - 14 < s <= fold:
        return SHADOW + (160,)            # a thin shadow under the fold
    tile = (x * TILES_X // WIDTH + y * TILES_Y // HEIGHT) % 2
    return (ORANGE if tile == 0 else LIGHT_ORANGE) + (255,)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)                    # filter type: none
        for x in range(WIDTH):
            rows.extend(pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "icon.png")
