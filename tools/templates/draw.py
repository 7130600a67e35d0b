"""Draws the 26 character templates of the face kit, the beard items, the
contact lens and the textures of the common parts, in the game's art style
(tools/assets/paint.py: its palette, outline colour and line weight).

A template is the face disc of one character: the part of its picture that
the player's rendered face replaces on the game's sheets. The rendered frame
is the template's crop, and the game's sheets draw a face disc of radius
FACE_FILL of the frame under it, so every template draws its disc a little
larger and keeps the features of the player's face inside it.

For each template this writes, into <out>/<name>/:
  picture.png  the template picture (RGB, the disc on the outline colour)
  decor.png    grey: how much of the template's own marks the make-over
               keeps (255 kept, 0 the player's face shows)
  spec.json    the geometry: size, crop, eyes, mouth, the six feature groups
               in the analysis' order and counts, the edges, the flags, the
               morph ratio, the skin colour, the expressions of the rendered
               frames and the beard items
The packer (tools/templates/template_pack) derives the masks and planes from
the same geometry and writes the kit's files through the kit's writers.

Pixel coordinates have y downwards, as cairo and the template's feature
text use them.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "assets"))

import cairo  # noqa: E402
from PIL import Image  # noqa: E402

import paint  # noqa: E402
from paint import Canvas, rgb, mix, darker, lighter, OUTLINE, SKIN, WHITE  # noqa: E402

SIZE = 512                 # template picture side = crop side = model texture side
DISC = 0.312               # disc radius (of the side), just over the sheets' 0.30
CENTRE = (0.5, 0.5)
LINE = 0.06                # outline width as a share of the disc radius (paint.face)
RIGHT_EYE = (0.615, 0.452)  # the eye at the larger x (side 0)
LEFT_EYE = (0.385, 0.452)
MOUTH = (0.5, 0.655)
MOUTH_HALF = 0.085         # half the mouth width
OUTLINE_RADIUS = 0.29      # radius of the 12-point head outline (group 0)

# Head outline angles (degrees, counter-clockwise with y up): points 0 and 1
# above the eyes (side 1, side 0), 2-5 the cheek of side 0 down to the mouth,
# 6 and 7 the chin, 8-11 the cheek of side 1 back up.
OUTLINE_ANGLES = (115, 65, 22, -5, -28, -52, -76, -104, -128, -152, -175, 158)

# name: skin tint (colour, share), decorations, expressions of frames 1-4,
# extra flags, beard items {folder: kind}
TEMPLATES = [
    ("splash", (None, 0), ["blush"], ["sleep"], [], {}),
    ("main", (None, 0), ["blush"], ["happy", "smile", "surprised"], [], {}),
    ("seisan01_mub_blue", ("#6fb7ff", 0.18), ["blush"], ["smile", "smile"], [], {}),
    ("seisan02_saibaman", ("#9be36b", 0.25), ["blush", "leaf"], ["happy"], [], {}),
    ("seisan03_adameve", ("#e8b48a", 0.3), ["blush"], ["smile"], [], {}),
    ("seisan04_dragon", ("#74cf7a", 0.2), ["blush", "scales"], ["smile"], [], {}),
    ("seisan05_umigame", ("#a6dc86", 0.2), ["blush"], ["sleep"], [], {"hige": "beard"}),
    ("seisan06_miko", (None, 0), ["blush", "fringe_black"], ["happy"], [], {}),
    ("seisan07_umasete", ("#ff9ec4", 0.2), ["blush"], ["wink"], [], {}),
    ("seisan08_mambow", ("#9fb8d8", 0.3), ["blush"], ["open"], [], {}),
    ("seisan09_shishishigami", ("#f0e6d8", 0.45), ["dot"], ["sleep"], [], {}),
    ("seisan10_pikko", ("#b690ff", 0.2), ["blush"], ["happy"], [], {}),
    ("seisan11_planet1", ("#7fd0ff", 0.15), ["blush"], ["happy"], [], {}),
    ("seisan11_planet2", ("#ffb86b", 0.15), ["blush"], ["happy"], [], {}),
    ("seisan11_planet3", ("#b6e36b", 0.15), ["blush"], ["happy"], [], {}),
    ("reze_bigman", ("#ff9c4a", 0.15), ["blush", "whiskers"], ["smile", "happy", "open"], [], {}),
    ("reze_hundred", (None, 0), ["blush"], ["smile", "happy", "open", "dizzy"], [], {}),
    ("reze_kerberos", ("#6e6a80", 0.15), ["blush", "whiskers"], ["smile", "happy", "open", "dizzy"], [], {}),
    ("reze_tohu", ("#ffffff", 0.3), ["blush", "whiskers"], ["smile", "happy", "open", "dizzy"], [], {}),
    ("reze_tori", ("#ffd84a", 0.2), ["blush", "whiskers"], ["smile", "happy", "open", "dizzy"], [], {}),
    ("reze_wa1", ("#58c8b8", 0.15), ["blush", "whiskers"], ["smile", "happy", "open", "dizzy"], [], {}),
    ("reze_wa2", ("#58c8b8", 0.15), ["blush", "whiskers"], ["smile", "happy", "open", "dizzy"], [],
     {"higel": "moustache", "higer": "goatee"}),
    ("shop_haha", (None, 0), ["blush", "fringe_brown"], ["happy"], [], {}),
    ("shop_hane_a", ("#cfd8dc", 0.25), ["blush"], ["angry"], [], {}),
    ("shop_hane_un", ("#cfd8dc", 0.25), ["blush"], ["smile", "smile"], [], {}),
    ("shop_shinjitsu", ("#ffd54f", 0.45), ["shine"], ["sleep"], ["KEEPCOLOUR", "GRAYSCALE"], {}),
]

# The player's face keeps its own colours and the template's skin moves to
# them (INVCOLFIX; the game's sheets draw every face disc in one skin
# colour). KEEPCOLOUR marks the templates whose own colour the face takes
# instead (the golden statue, whose face is turned grey first: GRAYSCALE).
def template_flags(flags):
    if "KEEPCOLOUR" in flags:
        return [f for f in flags if f != "KEEPCOLOUR"]
    return flags + ["INVCOLFIX"]


def px(p):
    return (p[0] * SIZE, p[1] * SIZE)


# The make-over moves the player's skin onto the template's skin colour and
# keeps the face's own light and shade around it: a skin a fifth darker
# than the sheets' face colour leaves room for the highlights of a face.
SKIN_DEPTH = 0.2


def skin_of(tint):
    colour, share = tint
    return darker(SKIN if colour is None else mix(SKIN, rgb(colour), share), SKIN_DEPTH)


# ------------------------------------------------------------------ geometry

def ellipse_points(cx, cy, rx, ry, count, start_deg, step_deg):
    """count points on an ellipse (y down), angles counter-clockwise as seen."""
    out = []
    for k in range(count):
        a = math.radians(start_deg + k * step_deg)
        out.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return out


def eye_outline(cx, cy, outer_sign):
    """Six points in the analysis' order: 0 the inner corner, 1 upper inner,
    2 upper outer, 3 the outer corner, 4 lower outer, 5 lower inner
    (outer_sign: the side of the outer corner, +1 for the eye at the larger x)."""
    w, h = 0.052, 0.02
    o = outer_sign
    return [(cx - o * w, cy), (cx - o * w * 0.35, cy - h), (cx + o * w * 0.35, cy - h),
            (cx + o * w, cy), (cx + o * w * 0.35, cy + h * 0.8), (cx - o * w * 0.35, cy + h * 0.8)]


def eye_region(cx, cy, outer_sign):
    """Twelve points in the analysis' order: 0 the inner corner, 1-4 the
    upper arc to 5 the outer corner, 6-11 the lower arc back to below the
    inner corner (a closed loop round the eye)."""
    w, h = 0.065, 0.032
    pts = []
    for k in range(6):
        t = k / 5.0
        pts.append((cx - outer_sign * w * (1 - 2 * t), cy - h * math.sin(math.pi * (0.08 + 0.84 * t))))
    for k in range(6):
        t = k / 5.0
        pts.append((cx + outer_sign * w * (1 - 2 * t), cy + h * 0.8 * math.sin(math.pi * (0.08 + 0.84 * t))))
    return pts


def groups():
    cx, cy = CENTRE
    outline = [(cx + OUTLINE_RADIUS * math.cos(math.radians(a)), cy - OUTLINE_RADIUS * math.sin(math.radians(a)))
               for a in OUTLINE_ANGLES]
    right = eye_outline(RIGHT_EYE[0], RIGHT_EYE[1], 1)
    left = eye_outline(LEFT_EYE[0], LEFT_EYE[1], -1)
    mx, my = MOUTH
    mouth = [(mx - MOUTH_HALF, my), (mx - MOUTH_HALF * 0.5, my + 0.006), (mx, my + 0.008),
             (mx + MOUTH_HALF * 0.5, my + 0.006), (mx + MOUTH_HALF, my)]
    right_region = eye_region(RIGHT_EYE[0], RIGHT_EYE[1], 1)
    left_region = eye_region(LEFT_EYE[0], LEFT_EYE[1], -1)
    return [outline, right, left, mouth, right_region, left_region]


def edges():
    """The closed head outline: each point to the next."""
    return [[0, k, 0, (k + 1) % 12] for k in range(12)]


# ------------------------------------------------------------------ art

def draw_template(name, tint, decor):
    skin = skin_of(tint)
    r = DISC * SIZE
    cx, cy = px(CENTRE)
    lw = r * LINE
    pic = Canvas(SIZE, SIZE)
    marks = Canvas(SIZE, SIZE)   # white where the template keeps its own marks
    ctx, mctx = pic.ctx, marks.ctx
    ctx.rectangle(0, 0, SIZE, SIZE)
    ctx.set_source_rgb(*OUTLINE)
    ctx.fill()
    paint.ellipse(ctx, cx, cy, r, r)
    paint.fill_shape(ctx, skin, width=lw, bbox=(0, cy - r, 0, cy + r))

    def keep(path_fn, alpha=1.0):
        path_fn(mctx)
        mctx.set_source_rgba(1, 1, 1, alpha)
        mctx.fill()

    if "blush" in decor:
        for side in (-1, 1):
            bx, by = cx + side * r * 0.56, cy + r * 0.36
            paint.ellipse(ctx, bx, by, r * 0.15, r * 0.085)
            ctx.set_source_rgba(1, 0.45, 0.5, 0.5)
            ctx.fill()
            keep(lambda c, bx=bx, by=by: paint.ellipse(c, bx, by, r * 0.17, r * 0.1), 0.55)
    if "whiskers" in decor:
        ctx.set_source_rgb(*OUTLINE)
        ctx.set_line_width(lw * 0.55)
        for side in (-1, 1):
            for k in (-1, 0, 1):
                x0, y0 = cx + side * r * 0.74, cy + r * 0.2 + k * r * 0.1
                x1, y1 = cx + side * r * 0.97, cy + r * 0.14 + k * r * 0.16
                ctx.move_to(x0, y0)
                ctx.line_to(x1, y1)
                ctx.stroke()
                mctx.set_source_rgba(1, 1, 1, 1)
                mctx.set_line_width(lw * 1.6)
                mctx.move_to(x0, y0)
                mctx.line_to(x1, y1)
                mctx.stroke()
    if decor and any(d.startswith("fringe") for d in decor):
        hair = rgb("#2b2240") if "fringe_black" in decor else rgb("#7a4a2a")

        def fringe(c):
            c.save()
            paint.ellipse(c, cx, cy, r - lw * 0.5, r - lw * 0.5)
            c.clip()
            c.move_to(cx - r, cy - r * 1.1)
            c.line_to(cx + r, cy - r * 1.1)
            c.line_to(cx + r, cy - r * 0.45)
            n = 5
            for i in range(n):
                xa = cx + r - (i + 1) * 2 * r / n
                xm = xa + r / n
                c.curve_to(xm + r * 0.08, cy - r * 0.28, xm - r * 0.08, cy - r * 0.28, xa, cy - r * 0.47)
            c.close_path()
            c.restore()

        ctx.save()
        paint.ellipse(ctx, cx, cy, r - lw * 0.5, r - lw * 0.5)
        ctx.clip()
        fringe(ctx)
        paint.fill_shape(ctx, hair, width=lw * 0.7)
        paint.shine(ctx, cx - r * 0.35, cy - r * 0.78, r * 0.2, r * 0.06, 0.35)
        ctx.restore()
        mctx.save()
        paint.ellipse(mctx, cx, cy, r - lw * 0.5, r - lw * 0.5)
        mctx.clip()
        fringe(mctx)
        mctx.set_source_rgb(1, 1, 1)
        mctx.fill_preserve()
        mctx.set_line_width(lw * 1.4)
        mctx.stroke()
        mctx.restore()
    if "leaf" in decor:
        lx, ly = cx, cy - r * 0.78
        for side in (-1, 1):
            ctx.move_to(lx, ly)
            ctx.curve_to(lx + side * r * 0.08, ly - r * 0.12, lx + side * r * 0.22, ly - r * 0.1, lx + side * r * 0.24, ly - r * 0.02)
            ctx.curve_to(lx + side * r * 0.16, ly + r * 0.04, lx + side * r * 0.06, ly + r * 0.03, lx, ly)
            ctx.close_path()
            paint.fill_shape(ctx, rgb("#6cc24a"), width=lw * 0.5)
        keep(lambda c: paint.ellipse(c, lx, ly - r * 0.03, r * 0.3, r * 0.12))
    if "scales" in decor:
        for k in range(5):
            sx = cx + (k - 2) * r * 0.17
            sy = cy - r * 0.8 + abs(k - 2) * r * 0.05
            paint.ellipse(ctx, sx, sy, r * 0.06, r * 0.045)
            paint.fill_shape(ctx, rgb("#5fbf55"), width=lw * 0.4, shade=False)
            keep(lambda c, sx=sx, sy=sy: paint.ellipse(c, sx, sy, r * 0.085, r * 0.07))
    if "dot" in decor:
        dx, dy = cx, cy - r * 0.5
        paint.circle(ctx, dx, dy, r * 0.05, rgb("#e8424a"), width=lw * 0.4, shade=False)
        keep(lambda c: paint.ellipse(c, dx, dy, r * 0.075, r * 0.075))
    if "shine" in decor:
        for (sx, sy, sr) in ((-0.62, -0.55, 0.09), (0.66, -0.4, 0.06)):
            paint.sparkle(ctx, cx + sx * r, cy + sy * r, sr * r * 1.6, (1, 1, 1), 0.95)
            keep(lambda c, sx=sx, sy=sy, sr=sr: paint.ellipse(c, cx + sx * r, cy + sy * r, sr * r * 1.2, sr * r * 1.2), 0.8)
    # The outline ring itself is always the template's.
    paint.ellipse(mctx, cx, cy, r, r)
    mctx.set_source_rgb(1, 1, 1)
    mctx.set_line_width(lw * 1.6)
    mctx.stroke()
    return pic, marks


def save_rgb(canvas, path):
    img = canvas.image()
    bg = Image.new("RGB", img.size, tuple(int(255 * v) for v in OUTLINE))
    bg.paste(img, mask=img.split()[3])
    bg.save(path)


def save_grey(canvas, path):
    canvas.image().split()[3].save(path)


def write_template(out, entry):
    name, tint, decor, exprs, flags, items = entry
    d = os.path.join(out, name)
    os.makedirs(d, exist_ok=True)
    pic, marks = draw_template(name, tint, decor)
    save_rgb(pic, os.path.join(d, "picture.png"))
    save_grey(marks, os.path.join(d, "decor.png"))
    scale = lambda pts: [[round(x * SIZE, 2), round(y * SIZE, 2)] for (x, y) in pts]  # noqa: E731
    spec = {
        "name": name,
        "size": [SIZE, SIZE],
        "crop": [0, 0, SIZE, SIZE],
        "right_eye": scale([RIGHT_EYE])[0],
        "left_eye": scale([LEFT_EYE])[0],
        "mouth": scale([MOUTH])[0],
        "mouth_half": MOUTH_HALF * SIZE,
        "disc": {"centre": scale([CENTRE])[0], "radius": DISC * SIZE, "line": DISC * SIZE * LINE},
        "ratio": 0.0,
        "groups": [scale(g) for g in groups()],
        "edges": edges(),
        "flags": template_flags(flags),
        "skin": [round(v, 4) for v in skin_of(tint)],
        "expressions": exprs,
        "items": items,
    }
    with open(os.path.join(d, "spec.json"), "w") as f:
        json.dump(spec, f, indent=1, sort_keys=True)


# ------------------------------------------------------------------ items

BEARD = 256
# The six beard points in the beard picture (x right, y up, 0..1): 0 top
# centre, 1 and 2 the upper (eye level) and lower (mouth level) corners of
# side one (larger x), 3 bottom centre (chin), 4 and 5 the lower and upper
# corners of side two. The fit maps face levels onto these.
BEARD_POINTS = [(0.5, 0.95), (0.9, 0.7), (0.9, 0.4), (0.5, 0.12), (0.1, 0.4), (0.1, 0.7)]


def beard_canvas(kind):
    c = Canvas(BEARD, BEARD)
    ctx = c.ctx
    S = BEARD
    Y = lambda v: (1 - v) * S  # noqa: E731  beard y (up) to picture y (down)
    X = lambda u: u * S  # noqa: E731
    lw = 4.0
    if kind == "beard":
        white = rgb("#f7f4ee")
        # moustache
        for side in (-1, 1):
            ctx.move_to(X(0.5), Y(0.45))
            ctx.curve_to(X(0.5 + side * 0.1), Y(0.5), X(0.5 + side * 0.25), Y(0.48), X(0.5 + side * 0.3), Y(0.4))
            ctx.curve_to(X(0.5 + side * 0.2), Y(0.41), X(0.5 + side * 0.1), Y(0.4), X(0.5), Y(0.43))
            ctx.close_path()
            paint.fill_shape(ctx, white, width=lw)
        # chin beard below the lower lip, pointed
        ctx.move_to(X(0.3), Y(0.33))
        ctx.curve_to(X(0.4), Y(0.29), X(0.6), Y(0.29), X(0.7), Y(0.33))
        ctx.curve_to(X(0.72), Y(0.15), X(0.6), Y(0.06), X(0.5), Y(0.05))
        ctx.curve_to(X(0.4), Y(0.06), X(0.28), Y(0.15), X(0.3), Y(0.33))
        ctx.close_path()
        paint.fill_shape(ctx, white, width=lw)
        for k in range(3):
            ctx.move_to(X(0.42 + k * 0.08), Y(0.24))
            ctx.line_to(X(0.44 + k * 0.06), Y(0.12))
        ctx.set_source_rgba(*darker(white, 0.2), 1)
        ctx.set_line_width(2.5)
        ctx.stroke()
    elif kind == "moustache":
        brown = rgb("#4a3226")
        for side in (-1, 1):
            ctx.move_to(X(0.5), Y(0.46))
            ctx.curve_to(X(0.5 + side * 0.12), Y(0.52), X(0.5 + side * 0.26), Y(0.47), X(0.5 + side * 0.3), Y(0.42))
            ctx.curve_to(X(0.5 + side * 0.36), Y(0.36), X(0.5 + side * 0.42), Y(0.44), X(0.5 + side * 0.38), Y(0.5))
            ctx.curve_to(X(0.5 + side * 0.44), Y(0.42), X(0.5 + side * 0.34), Y(0.33), X(0.5 + side * 0.26), Y(0.41))
            ctx.curve_to(X(0.5 + side * 0.16), Y(0.43), X(0.5 + side * 0.08), Y(0.42), X(0.5), Y(0.44))
            ctx.close_path()
            paint.fill_shape(ctx, brown, width=lw * 0.8)
    elif kind == "goatee":
        brown = rgb("#4a3226")
        ctx.move_to(X(0.42), Y(0.3))
        ctx.curve_to(X(0.46), Y(0.28), X(0.54), Y(0.28), X(0.58), Y(0.3))
        ctx.curve_to(X(0.6), Y(0.16), X(0.54), Y(0.06), X(0.5), Y(0.05))
        ctx.curve_to(X(0.46), Y(0.06), X(0.4), Y(0.16), X(0.42), Y(0.3))
        ctx.close_path()
        paint.fill_shape(ctx, brown, width=lw * 0.8)
    return c


def write_items(out):
    d = os.path.join(out, "items")
    os.makedirs(d, exist_ok=True)
    for kind in ("beard", "moustache", "goatee"):
        img = beard_canvas(kind).image()
        img.save(os.path.join(d, kind + ".png"))
    with open(os.path.join(d, "points.json"), "w") as f:
        json.dump({"points": BEARD_POINTS}, f)


def lens_canvas():
    n = 128
    c = Canvas(n, n)
    ctx = c.ctx
    cx = cy = n / 2
    r = n * 0.25
    g = cairo.RadialGradient(cx, cy - r * 0.2, r * 0.1, cx, cy, r)
    g.add_color_stop_rgb(0, *lighter(rgb("#4fa8f0"), 0.4))
    g.add_color_stop_rgb(0.7, *rgb("#4fa8f0"))
    g.add_color_stop_rgb(1, *darker(rgb("#4fa8f0"), 0.35))
    paint.ellipse(ctx, cx, cy, r, r)
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgb(*OUTLINE)
    ctx.set_line_width(3)
    ctx.stroke()
    paint.ellipse(ctx, cx, cy, r * 0.42, r * 0.42)
    ctx.set_source_rgb(*OUTLINE)
    ctx.fill()
    paint.shine(ctx, cx - r * 0.35, cy - r * 0.38, r * 0.26, r * 0.22, 0.95)
    paint.shine(ctx, cx + r * 0.35, cy + r * 0.32, r * 0.12, r * 0.1, 0.8)
    return c


def comparts_canvases():
    """The textures the face model does not carry: 3 and 4 the mouth interior
    (the part that drops with the jaw, and the fixed upper part with the
    teeth), 13 eyeball, 14 eye shadow, 15 iris, 16 eye highlight."""
    out = {}
    w, h = 128, 64
    cav = rgb("#5a1f24")
    c3 = Canvas(w, h)
    ctx = c3.ctx
    paint.ellipse(ctx, w * 0.5, h * 0.62, w * 0.36, h * 0.42)
    ctx.set_source_rgb(*cav)
    ctx.fill()
    paint.ellipse(ctx, w * 0.5, h * 0.86, w * 0.2, h * 0.16)
    ctx.set_source_rgb(*rgb("#e9707a"))
    ctx.fill()
    out[3] = c3
    c4 = Canvas(w, h)
    ctx = c4.ctx
    ctx.rectangle(w * 0.16, h * 0.42, w * 0.68, h * 0.32)
    ctx.set_source_rgb(*cav)
    ctx.fill()
    paint.rounded_rect(ctx, w * 0.33, h * 0.46, w * 0.34, h * 0.1, h * 0.04)
    ctx.set_source_rgb(*WHITE)
    ctx.fill()
    out[4] = c4
    s = 64
    c13 = Canvas(s, s)
    paint.ellipse(c13.ctx, s / 2, s / 2, s * 0.45, s * 0.45)
    c13.ctx.set_source_rgb(1, 1, 1)
    c13.ctx.fill()
    out[13] = c13
    c14 = Canvas(s, s)
    g = cairo.RadialGradient(s / 2, s / 2, 0, s / 2, s / 2, s / 2)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.3)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    c14.ctx.rectangle(0, 0, s, s)
    c14.ctx.set_source(g)
    c14.ctx.fill()
    out[14] = c14
    c15 = Canvas(s, s)
    paint.ellipse(c15.ctx, s / 2, s / 2, s * 0.3, s * 0.3)
    c15.ctx.set_source_rgb(*rgb("#5b3a29"))
    c15.ctx.fill()
    paint.ellipse(c15.ctx, s / 2, s / 2, s * 0.13, s * 0.13)
    c15.ctx.set_source_rgb(*OUTLINE)
    c15.ctx.fill()
    out[15] = c15
    c16 = Canvas(s, s)
    paint.shine(c16.ctx, s * 0.4, s * 0.38, s * 0.12, s * 0.1, 0.9)
    out[16] = c16
    return out


def write_comparts(out):
    d = os.path.join(out, "comparts")
    os.makedirs(d, exist_ok=True)
    for tex, c in comparts_canvases().items():
        c.image().save(os.path.join(d, "tex%d.png" % tex))
    lens_canvas().image().save(os.path.join(d, "lens.png"))


def main(out):
    os.makedirs(out, exist_ok=True)
    for entry in TEMPLATES:
        write_template(out, entry)
    write_items(out)
    write_comparts(out)
    with open(os.path.join(out, "templates.json"), "w") as f:
        json.dump([t[0] for t in TEMPLATES], f)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/templates-art")
