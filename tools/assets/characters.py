"""The character sheet: creatures (MUB), the six cats (REZE) in all their
poses, the facilities, the tutorial arrow and the bite splash, with the
face placements that the capture scene composes rendered faces onto.

Every character picture is drawn around its face discs. A rendered face
frame is 256 x 256; at placement scale s the disc drawn under it has the
radius FACE_FILL * 256 * s, and the frame's scaled square stays clear of
every other picture on the sheet.

The placement table is written in the order and with the pictures that the
capture scene composes (132 rows); y of a placement counts from the
bottom of the sheet, rotations are clockwise degrees.
"""
import math

import paint
from paint import Canvas, rgb, lighter, darker, OUTLINE
import sheet as sheetmod

WIDTH, HEIGHT = 2048, 2112
FACE_FILL = 0.30   # face disc radius as a share of the frame side

# Rows whose values are fixed by the capture scene: row -> (scale, x, y, rotation).
FIXED_ROWS = {
    0: (0.65, 978, 2004, 0),
    2: (0.65, 1130, 572, 355),
    4: (0.65, 1847, 646, 0),
    15: (1.37, 1428, 885, 0),
    42: (0.5, 1169, 946, 350),
    68: (0.5, 570, 1105, 0),
    131: (0.25, 1370, 2032, 0),
}


def radius(scale):
    return FACE_FILL * 256.0 * scale


class Picture:
    """One drawn picture with its face placements (picture pixels, y down)."""

    def __init__(self, name, canvas, faces=()):
        self.name = name
        self.canvas = canvas
        self.faces = list(faces)   # [(x, y, scale, rotation clockwise)]


def rot_point(x, y, px, py, deg):
    a = math.radians(deg)
    dx, dy = x - px, y - py
    return px + dx * math.cos(a) - dy * math.sin(a), py + dx * math.sin(a) + dy * math.cos(a)


def allowed_rot(deg):
    """Head tilts stay within -35..-5 or 0..20 degrees (clockwise)."""
    if deg > 20:
        return 20
    if -5 < deg < 0:
        return 0 if deg > -2.5 else -5
    return max(deg, -35)


def placement_rot(deg):
    """Clockwise degrees as the table stores them (0..359)."""
    return int(round(deg)) % 360


# ------------------------------------------------------------------ MUB

MUB_BODY = rgb("#ffcf5a")
MUB_LEAF = rgb("#6cc24a")


def sprout(ctx, x, y, s=1.0):
    ctx.set_source_rgb(*darker(MUB_LEAF, 0.3))
    ctx.set_line_width(4 * s)
    ctx.move_to(x, y)
    ctx.curve_to(x, y - 10 * s, x + 2 * s, y - 16 * s, x, y - 22 * s)
    ctx.stroke()
    for side in (-1, 1):
        ctx.move_to(x, y - 20 * s)
        ctx.curve_to(x + side * 8 * s, y - 36 * s, x + side * 26 * s, y - 34 * s, x + side * 30 * s, y - 24 * s)
        ctx.curve_to(x + side * 22 * s, y - 14 * s, x + side * 8 * s, y - 14 * s, x, y - 20 * s)
        ctx.close_path()
        paint.fill_shape(ctx, MUB_LEAF, width=3 * s)


def mub_body(ctx, cx, cy, r, color=MUB_BODY, arms="down", feet=0, back=False, expr="smile", face_r=None,
             rot=0.0, sprout_on=True):
    """A round seed creature: egg body, sprout, arms and feet; face disc of
    radius face_r on the body (no face when back)."""
    ry = r * 1.08
    for side in (-1, 1):
        fx = cx + side * r * 0.42 + (feet * side * 4)
        fy = cy + ry * 0.98 - (6 if (feet and side == feet) else 0)
        paint.oval(ctx, fx, fy, r * 0.26, r * 0.13, darker(color, 0.15), width=3)
    for side in (-1, 1):
        if arms == "up":
            ax, ay = cx + side * r * 1.02, cy - r * 0.45
        elif arms == "wave" and side == 1:
            ax, ay = cx + r * 1.02, cy - r * 0.25
        else:
            ax, ay = cx + side * r * 1.0, cy + r * 0.25
        paint.oval(ctx, ax, ay, r * 0.17, r * 0.22, color, width=3)
    paint.oval(ctx, cx, cy, r, ry, color, width=4)
    paint.shine(ctx, cx - r * 0.45, cy - ry * 0.55, r * 0.22, r * 0.12, 0.6)
    if sprout_on:
        sprout(ctx, cx, cy - ry + 3, r / 60.0)
    if not back:
        paint.face(ctx, cx, cy - r * 0.05, face_r or r * 0.8, expr, rot=rot)
    else:
        ctx.set_source_rgba(*darker(color, 0.3), 0.6)
        ctx.set_line_width(3)
        ctx.move_to(cx - r * 0.25, cy + r * 0.55)
        ctx.curve_to(cx - r * 0.1, cy + r * 0.65, cx + r * 0.1, cy + r * 0.65, cx + r * 0.25, cy + r * 0.55)
        ctx.stroke()


def mub_picture(name, pose):
    s = 0.65
    fr = radius(s)              # 49.9
    w, h = 150, 184
    c = Canvas(w, h)
    ctx = c.ctx
    r = 62
    cx, cy = 75, 110
    tilt = 0
    feet, arms, expr = 0, "down", "smile"
    if pose == "surprised":
        arms, expr = "up", "surprised"
    elif pose == "walk1":
        tilt, feet, expr = -5, -1, "happy"
    elif pose == "walk2":
        feet, arms, expr = 1, "wave", "happy"
    ctx.save()
    px, py = cx, cy + r * 1.1
    ctx.translate(px, py)
    ctx.rotate(math.radians(tilt))
    ctx.translate(-px, -py)
    mub_body(ctx, cx, cy, r, arms=arms, feet=feet, back=(pose == "back"), expr=expr, face_r=fr, rot=0)
    if pose == "surprised":
        for (dx, dy) in ((-58, -52), (60, -44)):
            ctx.move_to(cx + dx, cy + dy - 10)
            ctx.curve_to(cx + dx + 7, cy + dy, cx + dx + 5, cy + dy + 8, cx + dx, cy + dy + 8)
            ctx.curve_to(cx + dx - 5, cy + dy + 8, cx + dx - 7, cy + dy, cx + dx, cy + dy - 10)
            paint.fill_shape(ctx, rgb("#8fd3ff"), width=2)
    ctx.restore()
    faces = []
    if pose != "back":
        fx, fy = rot_point(cx, cy - r * 0.05, px, py, tilt)
        faces = [(fx, fy, s, tilt)]
    return Picture(name, c, faces)


# ------------------------------------------------------------------ facilities

def facility_picture(letter, camo=False):
    """The production facilities A-J: creatures that make MUB."""
    builders = {
        "A": fac_blue_mub, "B": fac_saibai, "C": fac_adam_eve, "D": fac_dragon, "E": fac_turtle,
        "F": fac_miko, "G": fac_umasete, "H": fac_sunfish, "I": fac_deer_god, "J": fac_pikko,
    }
    return builders[letter](camo)


def baby_mub(ctx, x, y, r, expr="happy"):
    mub_body(ctx, x, y, r, expr=expr, face_r=r * 0.75)


def fac_blue_mub(camo):
    s = 0.65
    c = Canvas(212, 172)
    ctx = c.ctx
    blue = rgb("#6fb7ff")
    cx, cy = 106, 92
    mub_body(ctx, cx, cy, 70, color=blue, face_r=radius(s), expr="smile")
    baby_mub(ctx, 22, 146, 16)
    baby_mub(ctx, 190, 144, 17)
    return [(cx, cy - 70 * 0.05, s, 0)], c


def fac_saibai(camo):
    s = 0.5
    c = Canvas(172, 172)
    ctx = c.ctx
    paint.polygon(ctx, [(40, 112), (132, 112), (120, 168), (52, 168)])
    paint.fill_shape(ctx, rgb("#d9834e"), width=4)
    paint.rounded_rect(ctx, 32, 104, 108, 18, 8)
    paint.fill_shape(ctx, rgb("#e89a66"), width=4)
    for side in (-1, 1):
        ctx.move_to(86, 90)
        ctx.curve_to(86 + side * 30, 30, 86 + side * 70, 40, 86 + side * 80, 70)
        ctx.curve_to(86 + side * 60, 80, 86 + side * 30, 90, 86, 96)
        ctx.close_path()
        paint.fill_shape(ctx, rgb("#7fd35a"), width=3)
    paint.circle(ctx, 86, 66, 50, rgb("#9be36b"), width=4)
    sprout(ctx, 86, 18, 0.9)
    paint.face(ctx, 86, 68, radius(s), "happy")
    for x in (56, 116):
        paint.sparkle(ctx, x, 140, 6, (1, 1, 1), 0.8)
    return [(86, 68, s, 0)], c


def person(ctx, cx, cy, r, hair, body, expr, skirt=None, camo=False):
    paint.rounded_rect(ctx, cx - r * 0.7, cy + r * 0.85, r * 1.4, r * 1.2, r * 0.4)
    paint.fill_shape(ctx, body, width=3)
    if skirt:
        ctx.move_to(cx - r * 0.8, cy + r * 1.5)
        for i in range(5):
            ctx.line_to(cx - r * 0.8 + (i + 0.5) * r * 0.32, cy + r * (2.05 if i % 2 == 0 else 1.75))
        ctx.line_to(cx + r * 0.8, cy + r * 1.5)
        ctx.close_path()
        paint.fill_shape(ctx, skirt, width=3)
    paint.oval(ctx, cx, cy - r * 0.15, r * 1.12, r * 1.05, hair, width=3)
    paint.face(ctx, cx, cy, r, expr)
    ctx.move_to(cx - r * 0.95, cy - r * 0.35)
    ctx.curve_to(cx - r * 0.6, cy - r * 1.1, cx + r * 0.6, cy - r * 1.1, cx + r * 0.95, cy - r * 0.35)
    ctx.curve_to(cx + r * 0.4, cy - r * 0.7, cx - r * 0.4, cy - r * 0.7, cx - r * 0.95, cy - r * 0.35)
    paint.fill_shape(ctx, hair, width=3)


def fac_adam_eve(camo):
    s = 0.4
    c = Canvas(240, 146)
    ctx = c.ctx
    paint.circle(ctx, 120, 40, 38, rgb("#5fbf55"), width=4)
    paint.circle(ctx, 120, 40, 9, rgb("#ff5a5a"), width=2)
    ctx.set_source_rgb(*rgb("#8a5a3c"))
    ctx.rectangle(114, 70, 12, 40)
    ctx.fill()
    leaf = rgb("#6cc24a")
    person(ctx, 58, 60, radius(s), rgb("#7a4a2a"), rgb("#4aa0e0") if camo else rgb("#ffd9b8"), "smile",
           skirt=None if camo else leaf)
    person(ctx, 184, 60, 29, rgb("#e0a040"), rgb("#ff8fb0") if camo else rgb("#ffd9b8"), "wink",
           skirt=None if camo else leaf)
    baby_mub(ctx, 121, 124, 16, "happy")
    paint.heart_path(ctx, 121, 92, 8)
    ctx.set_source_rgb(1, 0.35, 0.45)
    ctx.fill()
    return [(58, 60, s, 0)], c


def fac_dragon(camo):
    s = 0.55
    c = Canvas(236, 176)
    ctx = c.ctx
    green = rgb("#74cf7a")
    for side in (-1, 1):
        ctx.move_to(118 + side * 40, 100)
        ctx.curve_to(118 + side * 90, 40, 118 + side * 118, 70, 118 + side * 112, 110)
        ctx.curve_to(118 + side * 90, 100, 118 + side * 70, 120, 118 + side * 40, 124)
        ctx.close_path()
        paint.fill_shape(ctx, rgb("#9adf8c"), width=3)
    paint.oval(ctx, 118, 130, 62, 42, green, width=4)
    paint.oval(ctx, 118, 138, 36, 26, rgb("#fff1b8"), width=3)
    for side in (-1, 1):
        ctx.move_to(118 + side * 36, 36)
        ctx.line_to(118 + side * 48, 4)
        ctx.line_to(118 + side * 56, 40)
        ctx.close_path()
        paint.fill_shape(ctx, rgb("#ffe08a"), width=3)
    paint.circle(ctx, 118, 74, 58, green, width=4)
    paint.face(ctx, 118, 76, radius(s), "smile")
    return [(118, 76, s, 0)], c


def fac_turtle(camo):
    s = 0.5
    c = Canvas(240, 172)
    ctx = c.ctx
    paint.oval(ctx, 110, 112, 80, 52, rgb("#8fcf6e"), width=4)
    paint.oval(ctx, 108, 104, 70, 46, rgb("#b98a4e"), width=4)
    for (x, y) in ((80, 96), (118, 88), (150, 104), (100, 122), (136, 124)):
        paint.oval(ctx, x, y, 14, 10, rgb("#d8ac6c"), width=2)
    for x in (60, 150):
        paint.oval(ctx, x, 156, 18, 12, rgb("#8fcf6e"), width=3)
    paint.circle(ctx, 184, 70, 46, rgb("#a6dc86"), width=4)
    paint.face(ctx, 184, 70, radius(s), "sleep")
    ctx.move_to(166, 100)
    ctx.curve_to(170, 150, 198, 150, 204, 100)
    ctx.close_path()
    paint.fill_shape(ctx, (1, 1, 1), width=3)
    return [(184, 70, s, 0)], c


def fac_miko(camo):
    s = 0.42
    c = Canvas(152, 148)
    ctx = c.ctx
    paint.polygon(ctx, [(40, 96), (112, 96), (128, 146), (24, 146)])
    paint.fill_shape(ctx, rgb("#e8424a"), width=4)
    paint.rounded_rect(ctx, 36, 70, 80, 40, 14)
    paint.fill_shape(ctx, (1, 1, 1), width=4)
    paint.oval(ctx, 76, 46, 44, 44, rgb("#2b2240"), width=3)
    ctx.set_source_rgb(*rgb("#2b2240"))
    ctx.rectangle(34, 44, 84, 50)
    ctx.fill()
    paint.face(ctx, 76, 50, radius(s), "happy")
    paint.rounded_rect(ctx, 56, 4, 40, 10, 4)
    paint.fill_shape(ctx, rgb("#e8424a"), width=2)
    for x in (26, 128):
        paint.sparkle(ctx, x, 40, 8)
    return [(76, 50, s, 0)], c


def fac_umasete(camo):
    s = 0.5
    c = Canvas(184, 148)
    ctx = c.ctx
    pink = rgb("#ff9ec4")
    paint.oval(ctx, 92, 88, 72, 56, pink, width=4)
    if camo:
        paint.rounded_rect(ctx, 54, 96, 76, 44, 16)
        paint.fill_shape(ctx, (1, 1, 1), width=3)
    else:
        for (x, y, r) in ((22, 30, 10), (160, 24, 12), (170, 70, 8)):
            paint.heart_path(ctx, x, y, r)
            paint.fill_shape(ctx, rgb("#ff5a7a"), width=2)
    paint.face(ctx, 92, 80, radius(s), "wink")
    baby_mub(ctx, 30, 124, 14)
    return [(92, 80, s, 0)], c


def fac_sunfish(camo):
    s = 0.5
    c = Canvas(232, 148)
    ctx = c.ctx
    body = rgb("#9fb8d8")
    for (dy, sgn) in ((-1, -1), (1, 1)):
        ctx.move_to(110, 74 + sgn * 30)
        ctx.line_to(120, 74 + sgn * 72)
        ctx.line_to(146, 74 + sgn * 34)
        ctx.close_path()
        paint.fill_shape(ctx, darker(body, 0.1), width=3)
    ctx.move_to(180, 40)
    ctx.curve_to(220, 50, 220, 100, 180, 110)
    ctx.close_path()
    paint.fill_shape(ctx, darker(body, 0.1), width=3)
    paint.oval(ctx, 110, 74, 80, 58, body, width=4)
    paint.face(ctx, 86, 74, radius(s), "open")
    for (x, y) in ((196, 20), (214, 8)):
        paint.circle(ctx, x, y, 5, rgb("#d8f0ff"), width=2)
    return [(86, 74, s, 0)], c


def fac_deer_god(camo):
    s = 0.45
    c = Canvas(204, 206)
    ctx = c.ctx
    ctx.set_source_rgb(*rgb("#c9a26b"))
    for side in (-1, 1):
        ctx.set_line_width(9)
        ctx.set_source_rgb(*rgb("#8a6a3a"))
        ctx.move_to(102 + side * 22, 78)
        ctx.curve_to(102 + side * 40, 30, 102 + side * 70, 30, 102 + side * 86, 10)
        ctx.move_to(102 + side * 40, 44)
        ctx.line_to(102 + side * 40, 6)
        ctx.move_to(102 + side * 62, 32)
        ctx.line_to(102 + side * 80, 46)
        ctx.stroke()
    paint.oval(ctx, 102, 168, 58, 34, rgb("#f0e6d8"), width=4)
    for side in (-1, 1):
        paint.oval(ctx, 102 + side * 52, 94, 16, 9, rgb("#e0c090"), width=3)
    paint.circle(ctx, 102, 108, 50, rgb("#e8cf9c"), width=4)
    paint.face(ctx, 102, 110, radius(s), "sleep")
    for i in range(6):
        a = math.radians(i * 60 + 30)
        paint.sparkle(ctx, 102 + 92 * math.cos(a), 110 + 78 * math.sin(a) * 0.9, 7, (1, 1, 0.7), 0.9)
    return [(102, 110, s, 0)], c


def fac_pikko(camo):
    s = 0.5
    c = Canvas(204, 148)
    ctx = c.ctx
    for side in (-1, 1):
        ctx.move_to(102 + side * 40, 80)
        ctx.curve_to(102 + side * 80, 30, 102 + side * 100, 60, 102 + side * 98, 90)
        ctx.curve_to(102 + side * 80, 96, 102 + side * 60, 104, 102 + side * 40, 100)
        ctx.close_path()
        paint.fill_shape(ctx, (1, 1, 1), width=3)
    paint.oval(ctx, 102, 16, 34, 9, rgb("#ffe066"), width=3, shade=False)
    ellipse_hole = (102, 16, 22, 4)
    paint.ellipse(ctx, *ellipse_hole)
    ctx.set_operator(paint.cairo.OPERATOR_CLEAR)
    ctx.fill()
    ctx.set_operator(paint.cairo.OPERATOR_OVER)
    mub_body(ctx, 102, 86, 52, color=rgb("#b690ff"), face_r=radius(s), expr="happy", sprout_on=False)
    return [(102, 86 - 52 * 0.05, s, 0)], c


def planet_picture(k):
    scale = {1: 0.95, 2: 1.37, 3: 1.15}[k]
    colours = {1: rgb("#7fd0ff"), 2: rgb("#ffb86b"), 3: rgb("#b6e36b")}
    r = radius(scale) + 3
    w = int(r * 2 * 1.42) + 8
    h = int(r * 2) + 12
    c = Canvas(w, h)
    ctx = c.ctx
    cx, cy = w / 2.0, h / 2.0
    col = colours[k]
    ring = rgb("#fff0a8")

    def ring_half(y0, y1):
        ctx.save()
        ctx.rectangle(0, y0, w, y1 - y0)
        ctx.clip()
        paint.ellipse(ctx, cx, cy + r * 0.1, w / 2 - 4, r * 0.28)
        ctx.set_source_rgb(*OUTLINE)
        ctx.set_line_width(13)
        ctx.stroke_preserve()
        ctx.set_source_rgb(*ring)
        ctx.set_line_width(8)
        ctx.stroke()
        ctx.restore()

    ring_half(0, cy)  # behind the planet
    paint.circle(ctx, cx, cy, r, col, width=5)
    for (dx, dy, rr) in ((-0.55, -0.5, 0.16), (0.6, 0.45, 0.12), (0.45, -0.62, 0.09)):
        paint.circle(ctx, cx + dx * r, cy + dy * r, rr * r, darker(col, 0.12), width=2, shade=False)
    paint.face(ctx, cx, cy, r * 0.86, "happy", outline=False)
    ring_half(cy, h)  # in front of it
    return [(cx, cy, scale, 0)], c


# ------------------------------------------------------------------ cats

CAT_STYLES = {
    # level: (body colour, stripe colour, accessory)
    1: (rgb("#fbfbf4"), rgb("#e6e2cf"), "tofu"),
    2: (rgb("#ffd84a"), rgb("#ffb020"), "bird"),
    3: (rgb("#ff9c4a"), rgb("#e0702a"), "big"),
    4: (rgb("#6e6a80"), rgb("#4e4a60"), "three"),
    5: (rgb("#58c8b8"), rgb("#38a898"), "ring"),
    6: (rgb("#9a6ad8"), rgb("#7a4ab8"), "hundred"),
}

POSES = {1: "normal", 2: "walk", 3: "eat", 4: "hit"}
# The picture of each pose carries the name of its first frame; the other
# pose names share these pictures (see sheet_aliases).
POSE_FRAME = {1: "normal", 2: "walk_2", 3: "eat_1", 4: "hit_1"}
POSE_TILT = {1: 0, 2: 6, 3: 12, 4: -12}
POSE_EXPR = {1: "smile", 2: "happy", 3: "open", 4: "dizzy"}


def cat_ear(ctx, x, y, size, side, col):
    ctx.move_to(x - side * size * 0.55, y + size * 0.2)
    ctx.line_to(x + side * size * 0.15, y - size)
    ctx.line_to(x + side * size * 0.75, y + size * 0.1)
    ctx.close_path()
    paint.fill_shape(ctx, col, width=4)
    ctx.move_to(x - side * size * 0.25, y + size * 0.05)
    ctx.line_to(x + side * size * 0.15, y - size * 0.62)
    ctx.line_to(x + side * size * 0.45, y)
    ctx.close_path()
    ctx.set_source_rgb(1, 0.7, 0.75)
    ctx.fill()


def cat_head(ctx, x, y, r, col, expr, rot=0.0, ears=True):
    """A cat head: ears and whiskers round a face disc of radius r."""
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(math.radians(rot))
    if ears:
        for side in (-1, 1):
            cat_ear(ctx, side * r * 0.72, -r * 0.72, r * 0.62, side, col)
    paint.circle(ctx, 0, 0, r * 1.12, col, width=4)
    ctx.set_source_rgb(*OUTLINE)
    ctx.set_line_width(max(2, r * 0.05))
    for side in (-1, 1):
        for k in (-1, 0, 1):
            ctx.move_to(side * r * 1.0, r * 0.18 + k * r * 0.12)
            ctx.line_to(side * r * 1.42, r * 0.1 + k * r * 0.2)
        ctx.stroke()
    ctx.restore()
    paint.face(ctx, x, y, r, expr, rot=rot)


def cat_body(ctx, cx, cy, rx, ry, col, stripe, pose):
    # tail
    ctx.set_line_width(16)
    ctx.set_source_rgb(*OUTLINE)
    ctx.move_to(cx + rx * 0.8, cy + ry * 0.5)
    ctx.curve_to(cx + rx * 1.5, cy + ry * 0.4, cx + rx * 1.2, cy - ry * 0.9, cx + rx * 1.45, cy - ry * 1.1)
    ctx.stroke_preserve()
    ctx.set_source_rgb(*col)
    ctx.set_line_width(9)
    ctx.stroke()
    # legs
    lift = {"walk": 1, "eat": 0, "hit": 0, "normal": 0}[pose]
    for i, side in enumerate((-1, 1)):
        up = 10 if (lift and side == 1) else 0
        paint.oval(ctx, cx + side * rx * 0.55, cy + ry * 0.92 - up, rx * 0.26, ry * 0.2, col, width=4)
    paint.oval(ctx, cx, cy, rx, ry, col, width=4)
    for k in range(3):
        ctx.move_to(cx - rx * 0.35 + k * rx * 0.35, cy - ry * 0.85)
        ctx.line_to(cx - rx * 0.3 + k * rx * 0.35, cy - ry * 0.55)
    ctx.set_source_rgb(*stripe)
    ctx.set_line_width(7)
    ctx.stroke()
    paint.oval(ctx, cx, cy + ry * 0.25, rx * 0.5, ry * 0.5, lighter(col, 0.55), width=0, shade=False)
    if pose == "eat":
        for side in (-1, 1):
            x = cx + side * rx * 0.95
            paint.oval(ctx, x, cy - ry * 0.1, rx * 0.2, ry * 0.22, col, width=4)
            for k in range(3):
                ctx.move_to(x - 6 + k * 6, cy - ry * 0.3)
                ctx.line_to(x - 8 + k * 6, cy - ry * 0.48)
            ctx.set_source_rgb(1, 1, 1)
            ctx.set_line_width(3)
            ctx.stroke()
    else:
        for side in (-1, 1):
            paint.oval(ctx, cx + side * rx * 0.4, cy + ry * 0.55, rx * 0.2, ry * 0.17, col, width=3)


# Face layouts: (x, y, scale) in the upright cat, picture pixels.
HUNDRED_FACES = [
    (118, 128, 0.50), (196, 150, 0.42), (272, 128, 0.40), (84, 208, 0.38), (160, 226, 0.44),
    (240, 224, 0.38), (312, 196, 0.34), (110, 288, 0.34), (190, 300, 0.36), (268, 290, 0.34),
    (52, 150, 0.28), (330, 268, 0.28), (150, 78, 0.30), (236, 76, 0.30), (74, 60, 0.26),
    (290, 60, 0.25),
]


def cat_picture(level, pose_no):
    col, stripe, kind = CAT_STYLES[level]
    pose = POSES[pose_no]
    tilt = POSE_TILT[pose_no] if CAT_STYLES[level][2] != "hundred" else 0
    expr = POSE_EXPR[pose_no]
    faces = []
    if kind in ("tofu", "bird"):
        w, h = 244, 236
        s = 0.7
        hx, hy = 118, 84
        bx, by, brx, bry = 122, 168, 74, 52
    elif kind == "big":
        w, h = 318, 316
        s = 0.9
        hx, hy = 150, 106
        bx, by, brx, bry = 156, 226, 104, 72
    elif kind == "three":
        w, h = 336, 272
        s = 0.48
        hx, hy = 168, 80
        bx, by, brx, bry = 168, 196, 110, 62
    elif kind == "ring":
        w, h = 344, 344
        s = 0.55
        hx, hy = 168, 158
        bx, by, brx, bry = 168, 270, 92, 56
    else:
        w, h = 384, 372
        s = None
        hx, hy = 192, 190
        bx, by, brx, bry = 192, 206, 176, 150
    # A margin on each side keeps tilted poses inside the picture.
    margin = 12
    c = Canvas(w + 2 * margin, h)
    ctx = c.ctx
    ctx.translate(margin, 0)
    px, py = w / 2.0, h - 8.0
    ctx.save()
    ctx.translate(px, py)
    ctx.rotate(math.radians(tilt))
    ctx.translate(-px, -py)

    def put(x, y, scale, extra_rot=0.0, ears=True):
        rr = radius(scale)
        total = allowed_rot(tilt + extra_rot)
        cat_head(ctx, x, y, rr, col, expr, rot=total, ears=ears)
        fx, fy = rot_point(x, y, px, py, tilt)
        faces.append((fx + margin, fy, scale, total))

    if kind == "hundred":
        for side in (-1, 1):
            cat_ear(ctx, bx + side * 120, by - 112, 80, side, col)
        cat_body(ctx, bx, by + 10, brx, bry - 15, col, stripe, pose)
        for (x, y, sc) in HUNDRED_FACES:
            rr = radius(sc)
            paint.face(ctx, x, y, rr, expr, rot=tilt)
            fx, fy = rot_point(x, y, px, py, tilt)
            faces.append((fx + margin, fy, sc, tilt))
    else:
        if kind == "tofu":
            paint.rounded_rect(ctx, bx - brx, by - bry, brx * 2, bry * 2, 18)
            paint.fill_shape(ctx, col, width=4)
            ctx.set_source_rgba(0.4, 0.25, 0.1, 0.8)
            paint.ellipse(ctx, bx + 40, by - bry + 6, 16, 6)
            ctx.fill()
            for side in (-1, 1):
                paint.oval(ctx, bx + side * brx * 0.55, by + bry + 2, brx * 0.25, 10, col, width=4)
        else:
            cat_body(ctx, bx, by, brx, bry, col, stripe, pose)
        if kind == "bird":
            for side in (-1, 1):
                ctx.move_to(bx + side * brx * 0.7, by - 20)
                ctx.curve_to(bx + side * brx * 1.5, by - 70, bx + side * brx * 1.6, by - 10, bx + side * brx * 1.1, by + 20)
                ctx.close_path()
                paint.fill_shape(ctx, rgb("#ffef9a"), width=4)
            for k in range(3):
                ctx.move_to(hx - 10 + k * 10, hy - radius(s) * 1.5)
                ctx.curve_to(hx - 20 + k * 14, hy - radius(s) * 2.2, hx + k * 8, hy - radius(s) * 2.0,
                             hx - 4 + k * 10, hy - radius(s) * 1.2)
            ctx.set_source_rgb(*rgb("#ff7a3a"))
            ctx.set_line_width(7)
            ctx.stroke()
        if kind == "big":
            for side in (-1, 1):
                paint.oval(ctx, bx + side * brx * 1.02, by - 6, 34, 44, col, width=4)
        if kind == "three":
            put(hx - 96, hy + 30, s, -12)
            put(hx, hy, s)
            put(hx + 96, hy + 30, s, 12)
        elif kind == "ring":
            put(hx, hy, s)
            count = 5 if pose_no == 3 else 6
            for i in range(count):
                a = -12 + i * (360.0 / 6)
                ra = math.radians(a)
                sc = 0.5 if i % 2 == 0 else 0.4
                x = hx + 118 * math.cos(ra)
                y = hy + 112 * math.sin(ra)
                lean = -10 - tilt if i == 0 else (8 if i % 2 else -6)
                put(x, y, sc, lean, ears=False)
        else:
            put(hx, hy, s)
    ctx.restore()
    if pose == "hit":
        for (dx, dy) in ((-0.3, 0.08), (0.0, 0.02), (0.3, 0.1)):
            paint.sparkle(ctx, w * (0.5 + dx), h * dy + 14, 12, rgb("#ffe14a"))
        ctx.save()
        ctx.translate(w * 0.86, h * 0.45)
        ctx.rotate(0.3)
        for k in range(4):
            paint.rounded_rect(ctx, -6 + k * 9, -22, 8, 30, 4)
        ctx.set_source_rgba(1, 0.3, 0.35, 0.75)
        ctx.fill()
        ctx.restore()
    if pose == "eat":
        for k in range(3):
            paint.sparkle(ctx, w * 0.15 + k * 16, h * 0.2 + k * 10, 8, (1, 1, 1))
    return Picture("REZE_%d_%s" % (level, POSE_FRAME[pose_no]), c, faces)


# ------------------------------------------------------------------ others

def arrow_picture():
    c = Canvas(72, 96)
    ctx = c.ctx
    paint.polygon(ctx, [(36, 4), (68, 44), (50, 44), (50, 90), (22, 90), (22, 44), (4, 44)])
    paint.fill_shape(ctx, rgb("#ffdd33"), width=5)
    paint.shine(ctx, 30, 30, 8, 12, 0.6)
    return c


def splash_picture():
    c = Canvas(156, 112)
    ctx = c.ctx
    paint.star_path(ctx, 78, 56, 54, 30, points=9, rot=-90)
    paint.fill_shape(ctx, rgb("#ffffff"), width=4)
    paint.star_path(ctx, 78, 56, 32, 18, points=9, rot=-70)
    paint.fill_shape(ctx, rgb("#ff6a6a"), width=3)
    paint.text(ctx, "ガブッ", 78, 58, 26, (1, 1, 1), OUTLINE)
    return c


# ------------------------------------------------------------------ the sheet

def table_pictures():
    """Row order of the placement table: (picture name of the template
    frame, sheet frame name, index of the face in that frame)."""
    rows = [("main_2.png", "MUB_center_1.png", 0), ("main_3.png", "MUB_center_2.png", 0),
            ("main_1.png", "MUB_walk1_1.png", 0), ("main_2.png", "MUB_walk2_1.png", 0)]
    names = ["mub_blue", "saibaman", "adameve", "dragon", "umigame", "miko", "umasete", "mambow",
             "shishishigami", "pikko"]
    for i, n in enumerate(names):
        rows.append(("seisan%02d_%s_1.png" % (i + 1, n), "facility%s.png" % chr(ord("A") + i), 0))
    rows += [("seisan11_planet3_1.png", "facilityK3.png", 0), ("seisan11_planet2_1.png", "facilityK2.png", 0),
             ("seisan11_planet1_1.png", "facilityK1.png", 0)]

    def cat(level, tmpl, order, heads):
        out = []
        for frame_no in order:
            pose_no = {1: 1, 2: 2, 3: 3, 4: 4}[frame_no]
            for k in range(heads):
                out.append(("reze_%s_%d.png" % (tmpl, frame_no), "REZE_%d_%s.png" % (level, POSE_FRAME[pose_no]), k))
        return out

    rows += [("reze_bigman_2.png", "REZE_3_walk_2.png", 0), ("reze_bigman_3.png", "REZE_3_eat_1.png", 0),
             ("reze_bigman_3.png", "REZE_3_hit_1.png", 0), ("reze_bigman_1.png", "REZE_3_normal.png", 0)]
    rows += cat(4, "kerberos", (2, 4, 3, 1), 3)
    rows += cat(2, "tori", (2, 4, 3, 1), 1)
    rows += cat(1, "tohu", (2, 4, 3, 1), 1)
    for frame_no, count in ((2, 6), (4, 6), (3, 5), (1, 6)):
        pic = "REZE_5_%s.png" % POSE_FRAME[frame_no]
        rows.append(("reze_wa1_%d.png" % frame_no, pic, 0))
        rows += [("reze_wa2_%d.png" % frame_no, pic, k + 1) for k in range(count)]
    for frame_no in (4, 3, 2, 1):
        pic = "REZE_6_%s.png" % POSE_FRAME[frame_no]
        rows += [("reze_hundred_%d.png" % frame_no, pic, k) for k in range(16)]
    assert len(rows) == 132
    return rows


def build():
    """Draws every picture, lays the sheet out around the fixed placements
    and returns (sheet, placement rows, marks for the contact sheet)."""
    pics = {}
    for name, pose in (("MUB_center_1.png", "stand"), ("MUB_center_2.png", "surprised"),
                       ("MUB_walk1_1.png", "walk1"), ("MUB_walk2_1.png", "walk2"), ("MUB_back.png", "back")):
        pics[name] = mub_picture(name, pose)
    for i in range(10):
        letter = chr(ord("A") + i)
        faces, c = facility_picture(letter)
        pics["facility%s.png" % letter] = Picture("facility%s.png" % letter, c, faces)
    for letter in ("C", "G"):
        faces, c = facility_picture(letter, camo=True)
        pics["facility%s_camo.png" % letter] = Picture("facility%s_camo.png" % letter, c, [])
    for k in (1, 2, 3):
        faces, c = planet_picture(k)
        pics["facilityK%d.png" % k] = Picture("facilityK%d.png" % k, c, faces)
    for level in range(1, 7):
        for pose_no in range(1, 5):
            p = cat_picture(level, pose_no)
            pics[p.name + ".png"] = p
    pics["arrow_for_cat.png"] = Picture("arrow_for_cat.png", arrow_picture())
    pics["REZE_effect_splash.png"] = Picture("REZE_effect_splash.png", splash_picture())
    pics["trans.png"] = Picture("trans.png", Canvas(4, 4))

    rows = table_pictures()
    sh = sheetmod.Sheet("character", WIDTH, HEIGHT)
    frames = {}
    for name, p in pics.items():
        frames[name] = sh.add(name, p.canvas)

    # Fixed rows pin their pictures.
    for row, (scale, x, y, rot) in FIXED_ROWS.items():
        _, frame, k = rows[row]
        fx, fy, fs, frot = pics[frame].faces[k]
        assert abs(fs - scale) < 1e-6, (row, fs, scale)
        assert placement_rot(frot) == rot, (row, frot, rot)
        top = HEIGHT - y
        fr = frames[frame]
        fr.x, fr.y = int(round(x - fx)), int(round(top - fy))
        assert abs(fr.x + fx - x) <= 0.5 and abs(fr.y + fy - top) <= 0.5, (row, frame, fx, fy)

    # The face squares keep other pictures away: frames are packed on their footprints.
    for name, fr in frames.items():
        fr.footprint = footprint(pics[name], fr.size())
    pack_with_footprints(sh, frames)

    # Cat poses: the seven pose names over four pictures per level.
    sheet_aliases(sh, pics)

    table = []
    marks = []
    for (tmpl, frame, k) in rows:
        fr = frames[frame]
        fx, fy, s, rot = pics[frame].faces[k]
        gx, gy_top = fr.x + fx, fr.y + fy
        table.append((s, int(round(gx)), int(round(HEIGHT - gy_top)), placement_rot(rot), tmpl))
        marks.append((gx, gy_top, radius(s)))
    for row, (scale, x, y, rot) in FIXED_ROWS.items():
        assert table[row][:4] == (scale, x, y, rot), (row, table[row])
    return sh, table, marks


def footprint(pic, size):
    w, h = size
    x0, y0, x1, y1 = 0, 0, w, h
    for (fx, fy, s, rot) in pic.faces:
        half = 128.0 * s * (abs(math.cos(math.radians(rot))) + abs(math.sin(math.radians(rot))))
        x0, y0 = min(x0, fx - half), min(y0, fy - half)
        x1, y1 = max(x1, fx + half), max(y1, fy + half)
    return (int(math.floor(x0)), int(math.floor(y0)), int(math.ceil(x1)), int(math.ceil(y1)))


def pack_with_footprints(sh, frames):
    occupied = []

    def box(fr):
        fx0, fy0, fx1, fy1 = fr.footprint
        return (fr.x + fx0 - 2, fr.y + fy0 - 2, fx1 - fx0 + 4, fy1 - fy0 + 4)

    for fr in frames.values():
        if fr.x is not None:
            occupied.append(box(fr))
    todo = [fr for fr in frames.values() if fr.x is None]
    todo.sort(key=lambda f: (-(f.footprint[3] - f.footprint[1]) * (f.footprint[2] - f.footprint[0]), f.name))
    for fr in todo:
        fx0, fy0, fx1, fy1 = fr.footprint
        w, h = fx1 - fx0 + 4, fy1 - fy0 + 4
        spot = sheetmod.find_spot(WIDTH, HEIGHT, w, h, occupied)
        if spot is None:
            raise RuntimeError("character sheet: no room for " + fr.name)
        x, y = spot
        fr.x, fr.y = x - fx0 + 2, y - fy0 + 2
        occupied.append(box(fr))


def sheet_aliases(sh, pics):
    """Seven pose names per cat on four pictures: the second frame of a
    two-frame animation shows the same picture moved a little. All seven
    share one source size with the feet on its bottom edge."""
    for level in range(1, 7):
        base = "REZE_%d_" % level
        w, h = sh.by_name[base + "normal.png"].size()
        source = (w + 16, h + 16)
        down = -(source[1] - h) // 2

        def place(name, pose_no, dx, dy):
            f = sh.by_name[base + POSE_FRAME[pose_no] + ".png"]
            assert f.size() == (w, h)
            if f.name == name:
                f.source, f.offset = source, (dx, down + dy)
            else:
                sh.alias(name, f.name, offset=(dx, down + dy), source=source)

        place(base + "normal.png", 1, 0, 0)
        place(base + "walk_1.png", 1, 0, 6)
        place(base + "walk_2.png", 2, 0, 0)
        place(base + "eat_1.png", 3, 0, 0)
        place(base + "eat_2.png", 3, 6, 4)
        place(base + "hit_1.png", 4, -6, 0)
        place(base + "hit_2.png", 4, 6, 0)
