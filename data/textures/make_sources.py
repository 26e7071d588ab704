#!/usr/bin/env python3
"""Draws the source images of our own textures (small PNGs) from formulas. Run it to remake the
PNGs beside it; the build turns each into a ".tex" file with ulvax-tex (see textures.cmake)."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(max(0, min(255, int(round(c)))) for c in pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def illum_map(x, y):
    # Lighting lookup: brightness rises with u (the light's angle), a warm tint with v.
    u, v = x / 63.0, y / 63.0
    l = 255 * u ** 1.5
    return (l, l * (0.85 + 0.15 * v), l * (0.7 + 0.3 * v), 255)


def specular(x, y):
    # A specular highlight falloff: bright centre, smooth cosine power.
    d = math.hypot(x - 31.5, y - 31.5) / 32.0
    s = 255 * max(0.0, 1 - d) ** 8
    return (s, s, s, s)


def lace(x, y):
    # A fine grid of soft lines for energy effects.
    gx = abs(math.sin(x * math.pi / 8)) ** 16
    gy = abs(math.sin(y * math.pi / 8)) ** 16
    a = 255 * max(gx, gy)
    return (120, 200, 255, a)


def expring(x, y):
    # An expanding ring: a bright band near the edge fading inwards.
    d = math.hypot(x - 63.5, y - 63.5) / 64.0
    a = 255 * math.exp(-((d - 0.85) / 0.08) ** 2) if d < 1 else 0
    return (255, 220, 160, a)


def damage(x, y):
    # Scorch marks: dark blotches of a few overlapping waves.
    n = (math.sin(x * 0.37) + math.sin(y * 0.29) + math.sin((x + y) * 0.21)) / 3
    a = 255 * max(0.0, n) ** 0.7
    return (40, 30, 25, a)


def checker(x, y):
    # A test card: coloured quadrants with a checker, for checking orientation and filtering.
    c = 255 if (x // 8 + y // 8) % 2 else 160
    q = (x >= 32) + 2 * (y >= 32)
    tint = [(1, 0.3, 0.3), (0.3, 1, 0.3), (0.3, 0.3, 1), (1, 1, 0.3)][q]
    return (c * tint[0], c * tint[1], c * tint[2], 255)


def cursor_main(x, y):
    # The mouse pointer: an arrow whose tip lies on pixel (3, 3), pale blue fading downwards, with a
    # dark outline one pixel wide.
    arrow = [(3, 3), (3, 25), (9, 20), (13, 29), (17, 27), (13, 19), (20, 19)]

    def inside(px, py):
        hit = False
        for i in range(len(arrow)):
            (x0, y0), (x1, y1) = arrow[i], arrow[i - 1]
            if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit

    cx, cy = x + 0.5, y + 0.5
    if inside(cx, cy):
        edge = any(not inside(cx + dx, cy + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        if edge:
            return (10, 20, 40, 255)
        t = (y - 3) / 26.0
        return (200 - 80 * t, 225 - 60 * t, 255, 255)
    return (0, 0, 0, 0)


def maker_logo(x, y):
    # The maker's logo: a broken blue ring around a stepped "T" on a dark field that grows lighter
    # towards the top, so a stretched or flipped picture shows at once.
    u, v = (x - 127.5) / 128.0, (y - 127.5) / 128.0
    d = math.hypot(u, v)
    ang = math.atan2(v, u)
    field = (10, 20 + 30 * (1 - y / 255.0), 40 + 40 * (1 - y / 255.0), 255)
    ring = 0.62 < d < 0.78 and not (-0.35 < ang < 0.0)
    bar = -0.45 < u < 0.45 and -0.42 < v < -0.26
    stem = -0.1 < u < 0.1 and -0.26 <= v < 0.5
    step = 0.1 <= u < 0.22 and 0.3 < v < 0.5
    if ring:
        return (60, 150 + 80 * (d - 0.62) / 0.16, 255, 255)
    if bar or stem or step:
        return (230, 240, 255, 255)
    return field


def loading(x, y):
    # The loading picture: 15 frames of 125 x 66 stacked from the top. Each frame has a ring of 15
    # dots of which the frame's own dot is brightest and the ones before it fade out behind it, and a
    # bar that fills from left to right, on a field that grows lighter to the right, so a wrong frame,
    # a flipped or a stretched picture shows at once.
    frame, fy = divmod(y, 66)
    field = (8, 14 + 20 * x / 124.0, 30 + 40 * x / 124.0, 255)
    u, v = x - 33.0, fy - 33.0
    d = math.hypot(u, v)
    if 16.0 < d < 26.0:
        step = int(round((math.atan2(v, u) + math.pi / 2) / (2 * math.pi / 15))) % 15
        cx = 33.0 + 21.0 * math.cos(step * 2 * math.pi / 15 - math.pi / 2)
        cy = 33.0 + 21.0 * math.sin(step * 2 * math.pi / 15 - math.pi / 2)
        if math.hypot(x - cx, fy - cy) < 3.6:
            age = (frame - step) % 15
            glow = max(0.0, 1.0 - age / 6.0)
            return (40 + 215 * glow, 80 + 175 * glow, 120 + 135 * glow, 255)
    if 62 <= x <= 118 and 28 <= fy <= 38:
        if x == 62 or x == 118 or fy == 28 or fy == 38:
            return (90, 140, 190, 255)
        if x - 63 < (frame + 1) * 55 / 15.0:
            return (250, 190 - 6 * frame, 60, 255)
    return field


IMAGES = {
    "fx/illum_map.png": (64, 64, illum_map),
    "fx/glint.png": (64, 64, specular),
    "fx/lace.png": (64, 64, lace),
    "fx/expring.png": (128, 128, expring),
    "fx/damage.png": (64, 64, damage),
    "test/checker.png": (64, 64, checker),
    "gui/cursor_main.png": (32, 32, cursor_main),
    "misc/tavrellogo.png": (256, 256, maker_logo),
    "gui/loading.png": (125, 990, loading),
}

if __name__ == "__main__":
    for name, (w, h, f) in IMAGES.items():
        write_png(os.path.join(HERE, name), w, h, f)
