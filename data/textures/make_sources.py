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
    # An expanding ring's wave across the band it is drawn on: the ring mesh runs u around the circle
    # and v from its inner edge (0) to its outer edge (1), so every column is the same profile. The
    # ring is added to the picture by its colour, so the profile is in the colour (black adds nothing):
    # a thin bright crest near the outer edge with a soft trail inwards, dark at both edges.
    v = y / 127.0
    crest = math.exp(-((v - 0.82) / 0.05) ** 2)
    trail = 0.35 * math.exp(-((v - 0.6) / 0.18) ** 2)
    i = min(1.0, crest + trail) * min(1.0, v / 0.1, (1.0 - v) / 0.06)
    return (255 * i, 225 * i, 175 * i, 255 * i)


def damage(x, y):
    # Scorch marks: blotches of a few overlapping waves. The hull's marks darken what lies beneath by
    # the texel's colour (and a glowing hull adds it), so a blotch is bright where it scorches most.
    n = (math.sin(x * 0.37) + math.sin(y * 0.29) + math.sin((x + y) * 0.21)) / 3
    a = 255 * min(1.0, max(0.0, 0.4 + 0.8 * n)) ** 0.5
    return (a * 0.9, a * 0.92, a * 0.95, a)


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


def rounded_box(w, h, x, y, r=3):
    # Coverage of a box with rounded corners of radius r (1 inside, 0 outside).
    cx = min(max(x + 0.5, r), w - r)
    cy = min(max(y + 0.5, r), h - r)
    return 1.0 if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r else 0.0


def scroll_button(hue, level, up):
    # A scroll bar's end button: a rounded box with a triangle pointing up or down; level 0 empty
    # (dim, no arrow), 1 normal, 2 selected (bright).
    def f(x, y):
        if not rounded_box(16, 16, x, y):
            return (0, 0, 0, 0)
        k = (0.45, 0.75, 1.0)[level]
        edge = x in (0, 15) or y in (0, 15)
        base = [c * k for c in hue]
        if edge:
            base = [min(255, c * 1.3 + 30) for c in base]
        ty = y if up else 15 - y
        if level and 4 <= ty <= 11 and abs(x - 7.5) <= (ty - 4) * 0.5 + 0.5:
            return (240, 245, 255, 255)
        return (base[0], base[1], base[2], 230)
    return f


def scroll_thumb(hue, bright):
    # A scroll bar's thumb: a rounded bar lighter in the middle with three grip lines.
    def f(x, y):
        if not rounded_box(16, 32, x, y, 4):
            return (0, 0, 0, 0)
        k = 1.2 if bright else 0.9
        shade = 0.7 + 0.3 * math.sin(math.pi * (x + 0.5) / 16)
        if y in (13, 16, 19) and 4 <= x <= 11:
            return (235, 240, 250, 255)
        return tuple(min(255, c * k * shade) for c in hue) + (240,)
    return f


def slider_knob(bright):
    # The slider's knob: a rounded upright bar with a notch line, brighter when selected.
    def f(x, y):
        if not rounded_box(12, 20, x, y, 3):
            return (0, 0, 0, 0)
        k = 1.0 if bright else 0.75
        if x in (5, 6) and 4 <= y <= 15:
            return (20, 40, 70, 255)
        return (150 * k + 60 * (1 - y / 19), 190 * k, 255 * k, 255)
    return f


def star_thumb(x, y):
    # The star map's horizontal scroll thumb.
    if not rounded_box(24, 10, x, y, 4):
        return (0, 0, 0, 0)
    return (200, 170 + 40 * (1 - y / 9), 90, 240)


def bar_frame(height, part):
    # The frame of a gauge: dark inside, a light border; part "left", "tile" or "right".
    def f(x, y):
        w = 4 if part != "tile" else 8
        border = y in (0, height - 1) or (part == "left" and x == 0) or (part == "right" and x == w - 1)
        if border:
            return (150, 170, 190, 255)
        return (15, 20, 28, 220)
    return f


def bar_fill(colour, height):
    # A gauge's fill: the colour, lighter at the top, with a faint stripe every 4 pixels.
    def f(x, y):
        k = 1.15 - 0.4 * y / max(1, height - 1)
        if x % 4 == 3:
            k *= 0.8
        return tuple(min(255, c * k) for c in colour) + (255,)
    return f


def icon_tick(x, y):
    # A tick mark in light grey (the check box colours it).
    cx, cy = x + 0.5, y + 0.5
    d1 = abs((cy - 9.5) - (cx - 3.0)) / math.sqrt(2) if 3 <= cx <= 7 else 9
    d2 = abs((cy - 12.5) + (cx - 6.0)) / math.sqrt(2) if 6 <= cx <= 14 else 9
    a = max(0.0, min(1.0, 2.2 - min(d1, d2) * 1.2))
    return (240, 240, 240, 255 * a)


def icon_cross(x, y):
    # A cross in light grey.
    cx, cy = x + 0.5 - 8, y + 0.5 - 8
    if abs(cx) > 6 or abs(cy) > 6:
        return (0, 0, 0, 0)
    d = min(abs(cx - cy), abs(cx + cy)) / math.sqrt(2)
    a = max(0.0, min(1.0, 2.0 - d * 1.2))
    return (240, 240, 240, 255 * a)


def option_piece(part, hover):
    # An option row's frame: a dark band with a light top and bottom line; the left cap is rounded,
    # the right piece ends in a bracket. Hovered pieces are brighter.
    w = {"left": 16, "tile": 8, "right": 24}[part]

    def f(x, y):
        if part == "left" and not rounded_box(32, 24, x, y, 5):
            return (0, 0, 0, 0)
        k = 1.35 if hover else 1.0
        if y in (0, 23) or (part == "left" and x == 0) or (part == "right" and x == w - 1):
            return (min(255, 70 * k), min(255, 130 * k), min(255, 190 * k), 255)
        return (18 * k, 30 * k, 48 * k, 210)
    return f


def arrow_up_down(x, y):
    # Two small triangles, one up and one down.
    cx = abs(x + 0.5 - 5)
    if 1 <= y <= 6 and cx <= (y - 1) * 0.8 + 0.5:
        return (230, 230, 230, 255)
    if 9 <= y <= 14 and cx <= (14 - y) * 0.8 + 0.5:
        return (230, 230, 230, 255)
    return (0, 0, 0, 0)


def gui_control_images():
    images = {}
    for side, hue in (("SBL", (70, 110, 160)), ("SBR", (60, 130, 150)), ("SBRB", (90, 100, 170))):
        for level, suffix in ((1, ""), (2, "Sel"), (0, "Empty")):
            images["gui/%sBtnUp%s.png" % (side, suffix)] = (16, 16, scroll_button(hue, level, True))
            images["gui/%sBtnDown%s.png" % (side, suffix)] = (16, 16, scroll_button(hue, level, False))
        images["gui/%sSlider.png" % side] = (16, 32, scroll_thumb(hue, False))
        sel = "SBLSliderSel2" if side == "SBL" else side + "SliderSel"
        images["gui/%s.png" % sel] = (16, 32, scroll_thumb(hue, True))
    images["gui/slider.png"] = (12, 20, slider_knob(False))
    images["gui/slidersel.png"] = (12, 20, slider_knob(True))
    images["gui/StarMap/SolSysScrollThumb.png"] = (24, 10, star_thumb)
    for prefix, h, fh, fills in (("hp", 8, 6, {"yellow": (230, 200, 40), "orange": (235, 130, 30),
                                                 "red": (210, 40, 30), "blue": (60, 120, 235)}),
                                 ("hpbig", 12, 10, {"green": (60, 200, 70), "orange": (235, 130, 30),
                                                    "red": (210, 40, 30), "blue": (60, 120, 235)})):
        images["gui/%sbkgleft.png" % prefix] = (4, h, bar_frame(h, "left"))
        images["gui/%sbkgtile.png" % prefix] = (8, h, bar_frame(h, "tile"))
        images["gui/%sbkgright.png" % prefix] = (4, h, bar_frame(h, "right"))
        for name, colour in fills.items():
            images["gui/%s%s.png" % (prefix, name)] = (8, fh, bar_fill(colour, fh))
    images["gui/IconSucc.png"] = (16, 16, icon_tick)
    images["gui/IconFail.png"] = (16, 16, icon_cross)
    for part, name, w in (("left", "OptionLeft", 16), ("tile", "OptionTile", 8), ("right", "OptionRightEq", 24)):
        images["gui/mp/gameoptions/%s.png" % name] = (w, 24, option_piece(part, False))
        images["gui/mp/gameoptions/%sHov.png" % name] = (w, 24, option_piece(part, True))
    images["gui/mp/gameoptions/ArrowUpDown.png"] = (10, 16, arrow_up_down)
    return images


def name_plate(x, y):
    """The plate a ship's name is printed on (the game replaces it by the printed name)."""
    edge = x < 2 or y < 2 or x > 253 or y > 61
    return (150, 155, 160, 255) if edge else (200, 204, 208, 255)


def gate_plating(x, y):
    """The hull plates of a gate ring: grey panels in four rows with dark seams, a rivet line along
    each seam and a few lit windows (alpha 0: they glow)."""
    px, py = x % 32, y % 32
    seam = px < 2 or py < 2
    rivet = (px in (4, 28) and py % 6 == 3) or (py in (4, 28) and px % 6 == 3)
    shade = 150 + 18 * ((x // 32 + 2 * (y // 32)) % 3)
    if seam:
        return (70, 72, 78, 255)
    if rivet:
        return (110, 112, 118, 255)
    if (x // 32 + y // 32) % 4 == 1 and 12 <= px <= 20 and 14 <= py <= 17:
        return (255, 210, 140, 0)
    return (shade, shade + 4, shade + 12, 255)


def gate_glow(x, y):
    """The glowing band on the inner face of a gate ring: amber light that is brightest along the
    middle, broken by dark marks every eighth of the width. All of it glows (alpha 0) by its colour."""
    v = abs(y - 31.5) / 32.0
    light = max(0.0, 1.0 - v * v * 1.6)
    mark = 0.35 if x % 8 in (0, 1) else 1.0
    return (255 * light * mark, 170 * light * mark, 70 * light * mark, 0)


def hash2(x, y, seed):
    """A repeatable pseudo-random number 0..1 of a lattice point."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) / 4294967295.0


def concord_panel(x, y):
    """The Concord's panels: staggered rows of three widths; (px, py, width, panel number)."""
    row = y // 16
    width = (32, 64, 16)[row % 3]
    offset = (0, 8, 24, 16)[row % 4]
    return (x + offset) % width, y % 16, width, ((x + offset) % 128) // width + row * 7


def concord_height(x, y):
    px, py, width, panel = concord_panel(x, y)
    if px == 0 or py == 0:
        return 0.0
    if (py == 3 and px % 6 == 3) or (px == 3 and py % 5 == 3):
        return 1.0  # rivets
    return 0.6


def concord_plating(x, y):
    """The Concord's pale slim hulls: light blue-grey panels in staggered rows with dark seams, rivet
    lines inside the seams, darker service hatches and rows of small lit windows, which glow (alpha 0)."""
    px, py, width, panel = concord_panel(x, y)
    if px == 0 or py == 0:
        return (58, 64, 76, 255)
    if (py == 3 and px % 6 == 3) or (px == 3 and py % 5 == 3):
        return (126, 132, 144, 255)
    if panel % 9 == 4 and width >= 32 and 7 <= py <= 9 and px % 6 in (2, 3, 4) and 4 <= px <= width - 5:
        return (255, 236, 170, 0)
    if panel % 11 == 5 and 4 <= px <= width - 5 and 5 <= py <= 11:
        return (104, 112, 126, 255)
    v = 176 + 12 * (panel % 4) - 8 * (panel % 3) + 8 * math.sin(x * 0.19 + y // 16 * 1.7) * (1 - py / 16.0)
    return (v, v + 4, v + 14, 255)


def dominion_height(x, y):
    px, py = x % 32, y % 32
    edge = min(px, py, 31 - px, 31 - py)
    if edge == 0:
        return 0.0
    h = min(1.0, edge / 3.0)
    if (px in (4, 27)) and (py in (4, 27)):
        h += 0.5  # bolt heads
    return h


def dominion_armour(x, y):
    """The Dominion's heavy armour: large warm grey plates with bevelled edges (lit on the upper left,
    shaded on the lower right), bolts in their corners, hazard stripes on some plates and orange vent
    slits that glow (alpha 0)."""
    px, py = x % 32, y % 32
    plate = (x // 32) + 4 * (y // 32)
    edge = min(px, py, 31 - px, 31 - py)
    if edge == 0:
        return (40, 36, 34, 255)
    if (px in (4, 27)) and (py in (4, 27)):
        return (150, 140, 128, 255)
    base = 150 + 10 * (plate % 3) - 6 * (plate % 5)
    if edge <= 2:
        base += 30 if (px <= 2 or py <= 2) else -40
    elif plate % 5 == 2 and 10 <= py <= 21 and 8 <= px <= 23 and (px + py) % 8 < 4:
        return (200, 140, 40, 255)
    elif plate % 7 == 3 and 8 <= px <= 23 and py in (12, 13, 18, 19):
        return (255, 120, 40, 0)
    return (base + 8, base, base - 10, 255)


def drift_cell(x, y):
    """The nearest and second nearest distances to the Drift hide's cell centres (a jittered 8 x 8
    lattice of 16-texel cells that repeats every 128 texels), and the nearest cell's number."""
    cx, cy = x // 16, y // 16
    best = [1e9, 1e9]
    cell = 0
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            gx, gy = (cx + dx) % 8, (cy + dy) % 8
            px = (cx + dx) * 16 + 3 + 10 * hash2(gx, gy, 1)
            py = (cy + dy) * 16 + 3 + 10 * hash2(gx, gy, 2)
            d = math.hypot(x + 0.5 - px, y + 0.5 - py)
            if d < best[0]:
                best = [d, best[0]]
                cell = gx + 8 * gy
            elif d < best[1]:
                best[1] = d
    return best[0], best[1], cell


def drift_height(x, y):
    d0, d1, cell = drift_cell(x, y)
    return min(1.0, (d1 - d0) / 5.0) * (1.0 - 0.3 * min(1.0, d0 / 10.0))


def drift_hide(x, y):
    """The Drift's grown hulls: green scales of a cellular hide, lighter in their middles, dark veins
    between them, and veins of a few cells that glow a pale green (alpha 0)."""
    d0, d1, cell = drift_cell(x, y)
    vein = d1 - d0
    if vein < 1.5:
        if hash2(cell, 0, 3) < 0.2:
            return (120, 255, 150, 0)
        return (20, 44, 30, 255)
    k = 1.0 - 0.45 * min(1.0, d0 / 10.0)
    shade = 0.85 + 0.3 * hash2(cell, 0, 4)
    return (70 * k * shade, 150 * k * shade, 100 * k * shade, 255)


def bump_of(height, gloss):
    """A bump map of the height field (the normal in red, green and blue, 128 flat) that repeats every
    128 texels, with the gloss in alpha."""

    def pixel(x, y):
        dx = height((x + 1) % 128, y) - height((x - 1) % 128, y)
        dy = height(x, (y + 1) % 128) - height(x, (y - 1) % 128)
        nx, ny, nz = -dx * 1.5, -dy * 1.5, 1.0
        l = math.sqrt(nx * nx + ny * ny + nz * nz)
        return (128 + 127 * nx / l, 128 + 127 * ny / l, 128 + 127 * nz / l, 255 * gloss(x, y))

    return pixel


# ---- the asteroid fields' surface: two granites with their bump maps and the lava-rock grain -------


def _lattice(ix, iy, period, seed):
    # A repeatable random value 0..1 at a lattice point; the lattice repeats every period points.
    h = ((ix % period) * 374761393 + (iy % period) * 668265263 + seed * 982451653) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def _noise(x, y, period, seed):
    # Smooth value noise at a point given in lattice units.
    ix, iy = int(math.floor(x)), int(math.floor(y))
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a, b = _lattice(ix, iy, period, seed), _lattice(ix + 1, iy, period, seed)
    c, d = _lattice(ix, iy + 1, period, seed), _lattice(ix + 1, iy + 1, period, seed)
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy


def _fbm(x, y, size, period, octaves, seed):
    # Noise of several octaves over a picture of size pixels that repeats seamlessly at its edges.
    total, amp, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        total += amp * _noise(x * period / size, y * period / size, period, seed + o)
        norm += amp
        amp *= 0.5
        period *= 2
    return total / norm


def _granite(size, seed, base, feldspar, dark, veins):
    """A granite: a mottled ground of the base colour with patches of feldspar, dark mica specks and
    light quartz grains, and (when veins) thin dark veins. Returns the colour picture, its bump map
    (the normal of the grains' relief in the colour, their gloss in alpha) as pixel functions."""
    colour, height, gloss = {}, {}, {}
    for y in range(size):
        for x in range(size):
            ground = _fbm(x, y, size, 4, 4, seed)
            patch = _fbm(x, y, size, 8, 3, seed + 10)
            grain = _fbm(x, y, size, 32, 2, seed + 20)
            k = 0.8 + 0.4 * ground
            c = [base[i] * k for i in range(3)]
            h = 0.5 * ground
            g = 0.06
            if patch > 0.58:
                t = min(1.0, (patch - 0.58) * 6)
                c = [c[i] * (1 - t) + feldspar[i] * k * t for i in range(3)]
            if grain > 0.68:
                c = [dark[i] * (0.8 + 0.4 * grain) for i in range(3)]
                h -= 0.25
                g = 0.02
            elif grain < 0.3:
                c = [min(255, c[i] * 1.2 + 24) for i in range(3)]
                h += 0.2
                g = 0.35
            if veins:
                v = abs(_fbm(x, y, size, 4, 3, seed + 30) - 0.5)
                if v < 0.025:
                    c = [c[i] * (0.45 + 10 * v) for i in range(3)]
                    h -= 0.3
            colour[x, y] = (c[0], c[1], c[2], 255)
            height[x, y] = h
            gloss[x, y] = g

    def bump(x, y):
        dx = height[(x + 1) % size, y] - height[(x - 1) % size, y]
        dy = height[x, (y + 1) % size] - height[x, (y - 1) % size]
        n = (-dx * 2.0, -dy * 2.0, 1.0)
        ln = math.sqrt(n[0] ** 2 + n[1] ** 2 + n[2] ** 2)
        return tuple(127.5 + 127.5 * c / ln for c in n) + (255 * gloss[x, y],)

    return (lambda x, y: colour[x, y]), bump


def _lava_grain(size):
    """The detail texture of the rocks: the fine pitted grain of lava rock in greys around middle grey
    (it is multiplied into the rock at twice its value, so middle grey changes nothing and its mip
    levels fade to middle grey)."""
    values = {}
    for y in range(size):
        for x in range(size):
            v = 128 + 90 * (_fbm(x, y, size, 8, 4, 71) - 0.5)
            pore = _fbm(x, y, size, 16, 3, 83)
            if pore > 0.64:
                v -= 70 * min(1.0, (pore - 0.64) * 10)
            values[x, y] = v
    mean = sum(values.values()) / len(values)
    return lambda x, y: (values[x, y] - mean + 128,) * 3 + (255,)


def asteroid_images():
    granite_a, granite_a_bump = _granite(128, 5, (128, 122, 118), (176, 128, 110), (36, 34, 40), False)
    granite_b, granite_b_bump = _granite(128, 41, (104, 100, 90), (140, 122, 96), (28, 28, 26), True)
    return {
        "As_granit_A.png": (128, 128, granite_a),
        "As_granit_A__bump.png": (128, 128, granite_a_bump),
        "As_granit_B.png": (128, 128, granite_b),
        "As_granit_B__bump.png": (128, 128, granite_b_bump),
        "lavako.png": (64, 64, _lava_grain(64)),
    }


IMAGES = {
    "stations/gate_plating.png": (128, 128, gate_plating),
    "stations/gate_glow.png": (64, 64, gate_glow),
    "ships/concord_plating.png": (128, 128, concord_plating),
    "ships/concord_plating__bump.png": (128, 128, bump_of(concord_height, lambda x, y: 0.8)),
    "ships/dominion_armour.png": (128, 128, dominion_armour),
    "ships/dominion_armour__bump.png": (128, 128, bump_of(dominion_height, lambda x, y: 0.5)),
    "ships/drift_hide.png": (128, 128, drift_hide),
    "ships/drift_hide__bump.png": (128, 128, bump_of(drift_height, lambda x, y: 0.35 + 0.6 * drift_height(x, y))),
    "__inscription__.png": (256, 64, name_plate),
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
IMAGES.update(gui_control_images())
IMAGES.update(asteroid_images())

if __name__ == "__main__":
    for name, (w, h, f) in IMAGES.items():
        write_png(os.path.join(HERE, name), w, h, f)
