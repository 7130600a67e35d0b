"""Drawing helpers shared by every picture of the game.

All pictures are drawn with cairo in one style: thick dark outlines, flat
fills with a soft top highlight, round shapes, and pastel colours. Pixel
coordinates have y downwards (cairo's), angles are clockwise degrees.
"""
import math

import cairo
from PIL import Image

FONT = "MotoyaLMaru"
OUTLINE = (0.24, 0.16, 0.14)
SKIN = (1.0, 0.89, 0.78)
WHITE = (1, 1, 1)


def rgb(hexstr):
    h = hexstr.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(a[i] * (1 - t) + b[i] * t for i in range(3))


def lighter(c, t=0.35):
    return mix(c, WHITE, t)


def darker(c, t=0.25):
    return mix(c, (0, 0, 0), t)


class Canvas:
    """A transparent ARGB picture of w x h pixels with a cairo context."""

    def __init__(self, w, h):
        self.w, self.h = int(w), int(h)
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, self.w, self.h)
        self.ctx = cairo.Context(self.surface)
        self.ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        self.ctx.set_line_cap(cairo.LINE_CAP_ROUND)

    def image(self):
        """The picture as a straight-alpha RGBA Pillow image."""
        self.surface.flush()
        data = bytes(self.surface.get_data())
        img = Image.frombuffer("RGBA", (self.w, self.h), data, "raw", "BGRa", self.surface.get_stride(), 1)
        return img.copy()

    def paste(self, other, x, y):
        self.ctx.save()
        self.ctx.set_source_surface(other.surface, x, y)
        self.ctx.paint()
        self.ctx.restore()


# ---------------------------------------------------------------- shapes

def vertical_gradient(ctx, w, h, top, bottom):
    """Fills the w x h picture from the colour top down to the colour bottom."""
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, *top)
    g.add_color_stop_rgb(1, *bottom)
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(g)
    ctx.fill()


def ellipse(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(max(rx, 0.01), max(ry, 0.01))
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def polygon(ctx, points):
    """The closed path through the given (x, y) points."""
    ctx.move_to(*points[0])
    for pt in points[1:]:
        ctx.line_to(*pt)
    ctx.close_path()


def star_path(ctx, cx, cy, r_out, r_in, points=5, rot=-90):
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / points)
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        if i == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.close_path()


def heart_path(ctx, cx, cy, s):
    ctx.move_to(cx, cy + s * 0.9)
    ctx.curve_to(cx - s * 1.4, cy - s * 0.1, cx - s * 0.6, cy - s * 1.1, cx, cy - s * 0.35)
    ctx.curve_to(cx + s * 0.6, cy - s * 1.1, cx + s * 1.4, cy - s * 0.1, cx, cy + s * 0.9)
    ctx.close_path()


def fill_shape(ctx, color, outline=OUTLINE, width=4.0, shade=True, bbox=None):
    """Fills the current path with a top-lit vertical gradient and strokes it."""
    if shade:
        x0, y0, x1, y1 = bbox if bbox else ctx.fill_extents()
        g = cairo.LinearGradient(0, y0, 0, y1)
        g.add_color_stop_rgb(0, *lighter(color, 0.3))
        g.add_color_stop_rgb(0.55, *color)
        g.add_color_stop_rgb(1, *darker(color, 0.12))
        ctx.set_source(g)
    else:
        ctx.set_source_rgb(*color)
    if outline is not None and width > 0:
        ctx.fill_preserve()
        ctx.set_source_rgb(*outline)
        ctx.set_line_width(width)
        ctx.stroke()
    else:
        ctx.fill()


def circle(ctx, cx, cy, r, color, width=4.0, shade=True):
    ellipse(ctx, cx, cy, r, r)
    fill_shape(ctx, color, width=width, shade=shade)


def oval(ctx, cx, cy, rx, ry, color, width=4.0, shade=True):
    ellipse(ctx, cx, cy, rx, ry)
    fill_shape(ctx, color, width=width, shade=shade)


def shine(ctx, cx, cy, rx, ry, alpha=0.55):
    ellipse(ctx, cx, cy, rx, ry)
    ctx.set_source_rgba(1, 1, 1, alpha)
    ctx.fill()


def sparkle(ctx, cx, cy, r, color=(1, 0.95, 0.5), alpha=1.0):
    ctx.save()
    star_path(ctx, cx, cy, r, r * 0.3, points=4, rot=0)
    ctx.set_source_rgba(*color, alpha)
    ctx.fill()
    ctx.restore()


# ---------------------------------------------------------------- faces

def face(ctx, cx, cy, r, expr="smile", rot=0.0, skin=SKIN, outline=True, blush=True):
    """A round face disc of radius r centred at (cx, cy), turned rot degrees.

    The features stay inside 0.7 r so that a pasted face covers them.
    expr: smile, happy, open, surprised, dizzy, angry, sleep, wink, cry.
    """
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(math.radians(rot))
    ellipse(ctx, 0, 0, r, r)
    fill_shape(ctx, skin, width=max(2.0, r * 0.06) if outline else 0, outline=OUTLINE if outline else None,
               bbox=(0, -r, 0, r))
    lw = max(1.6, r * 0.07)
    ex, ey, er = r * 0.33, -r * 0.08, r * 0.13
    ctx.set_source_rgb(*OUTLINE)
    ctx.set_line_width(lw)
    if expr in ("smile", "open", "surprised", "angry", "cry", "wink"):
        for side in (-1, 1):
            if expr == "wink" and side == 1:
                ctx.move_to(side * ex - er, ey)
                ctx.curve_to(side * ex - er * 0.5, ey - er, side * ex + er * 0.5, ey - er, side * ex + er, ey)
                ctx.stroke()
                continue
            ery = er * (1.35 if expr != "surprised" else 1.1)
            erx = er * (1.0 if expr != "surprised" else 1.1)
            ellipse(ctx, side * ex, ey, erx, ery)
            ctx.set_source_rgb(*OUTLINE)
            ctx.fill()
            shine(ctx, side * ex - erx * 0.3, ey - ery * 0.4, erx * 0.38, ery * 0.32, 0.95)
            ctx.set_source_rgb(*OUTLINE)
            if expr == "angry":
                ctx.move_to(side * (ex - er * 1.4), ey - er * 2.4)
                ctx.line_to(side * (ex + er * 1.1), ey - er * 1.5)
                ctx.stroke()
    elif expr in ("happy", "sleep"):
        for side in (-1, 1):
            if expr == "happy":
                ctx.move_to(side * ex - er, ey + er * 0.3)
                ctx.curve_to(side * ex - er * 0.5, ey - er * 1.1, side * ex + er * 0.5, ey - er * 1.1,
                             side * ex + er, ey + er * 0.3)
            else:
                ctx.move_to(side * ex - er, ey - er * 0.2)
                ctx.curve_to(side * ex - er * 0.5, ey + er * 0.9, side * ex + er * 0.5, ey + er * 0.9,
                             side * ex + er, ey - er * 0.2)
            ctx.stroke()
    elif expr == "dizzy":
        for side in (-1, 1):
            for d in (-1, 1):
                ctx.move_to(side * ex - er, ey - d * er)
                ctx.line_to(side * ex + er, ey + d * er)
            ctx.stroke()
    if blush:
        for side in (-1, 1):
            ellipse(ctx, side * r * 0.5, r * 0.2, r * 0.13, r * 0.08)
            ctx.set_source_rgba(1, 0.45, 0.5, 0.55)
            ctx.fill()
    ctx.set_source_rgb(*OUTLINE)
    my = r * 0.28
    if expr in ("smile", "happy", "wink", "sleep"):
        ctx.move_to(-r * 0.16, my - r * 0.03)
        ctx.curve_to(-r * 0.08, my + r * 0.09, r * 0.08, my + r * 0.09, r * 0.16, my - r * 0.03)
        ctx.stroke()
    elif expr in ("open", "angry"):
        ctx.move_to(-r * 0.2, my - r * 0.06)
        ctx.curve_to(-r * 0.15, my + r * 0.22, r * 0.15, my + r * 0.22, r * 0.2, my - r * 0.06)
        ctx.close_path()
        ctx.set_source_rgb(0.75, 0.2, 0.25)
        ctx.fill_preserve()
        ctx.set_source_rgb(*OUTLINE)
        ctx.stroke()
    elif expr == "surprised":
        ellipse(ctx, 0, my + r * 0.04, r * 0.09, r * 0.12)
        ctx.set_source_rgb(0.75, 0.2, 0.25)
        ctx.fill_preserve()
        ctx.set_source_rgb(*OUTLINE)
        ctx.stroke()
    elif expr == "dizzy":
        ctx.move_to(-r * 0.18, my + r * 0.02)
        for i in range(1, 5):
            ctx.line_to(-r * 0.18 + i * r * 0.09, my + (r * 0.06 if i % 2 else -r * 0.02))
        ctx.stroke()
    elif expr == "cry":
        ctx.move_to(-r * 0.14, my + r * 0.08)
        ctx.curve_to(-r * 0.07, my - r * 0.04, r * 0.07, my - r * 0.04, r * 0.14, my + r * 0.08)
        ctx.stroke()
        for side in (-1, 1):
            ellipse(ctx, side * ex, ey + er * 2.2, er * 0.45, er * 0.8)
            ctx.set_source_rgba(0.4, 0.7, 1.0, 0.9)
            ctx.fill()
    ctx.restore()


# ---------------------------------------------------------------- text

def text_size(ctx, text, size):
    ctx.select_font_face(FONT)
    ctx.set_font_size(size)
    lines = text.split("\n")
    widths = [ctx.text_extents(line).x_advance for line in lines]
    return max(widths) if widths else 0, size * 1.25 * len(lines)


def text(ctx, s, cx, cy, size, color=WHITE, outline=OUTLINE, outline_w=None, align="center", line_gap=1.25):
    """Draws s (may hold line feeds) centred on (cx, cy), with an outline."""
    ctx.save()
    ctx.select_font_face(FONT)
    ctx.set_font_size(size)
    lines = s.split("\n")
    total = size * line_gap * len(lines)
    asc = ctx.font_extents()[0]
    y = cy - total / 2 + (size * line_gap - size) / 2 + asc * 0.92
    for line in lines:
        w = ctx.text_extents(line).x_advance
        x = cx - w / 2 if align == "center" else cx
        ctx.move_to(x, y)
        ctx.text_path(line)
        if outline is not None:
            ctx.set_source_rgb(*outline)
            ctx.set_line_width(outline_w if outline_w else max(2.0, size * 0.16))
            ctx.stroke_preserve()
        ctx.set_source_rgb(*color)
        ctx.fill()
        y += size * line_gap
    ctx.restore()


def fit_size(ctx, s, max_w, size):
    while size > 8 and text_size(ctx, s, size)[0] > max_w:
        size -= 1
    return size


# ---------------------------------------------------------------- widgets

def button(w, h, label, color, pressed=False, size=None, radius=None, icon=None):
    """A rounded pill button; the pressed state is darker and sits lower."""
    c = Canvas(w, h)
    ctx = c.ctx
    r = radius if radius is not None else min(h / 2, 22)
    depth = max(4, int(h * 0.09))
    top = depth if pressed else 0
    base = darker(color, 0.35)
    rounded_rect(ctx, 3, depth + 2, w - 6, h - depth - 5, r)
    ctx.set_source_rgb(*darker(base, 0.2))
    ctx.fill()
    face_col = darker(color, 0.18) if pressed else color
    rounded_rect(ctx, 3, 2 + top, w - 6, h - depth - 5, r)
    fill_shape(ctx, face_col, width=3.5)
    rounded_rect(ctx, 10, 6 + top, w - 20, (h - depth) * 0.34, r * 0.7)
    ctx.set_source_rgba(1, 1, 1, 0.22 if pressed else 0.38)
    ctx.fill()
    cy = 2 + top + (h - depth - 5) / 2
    if icon:
        icon(ctx, cx=h * 0.55, cy=cy)
    if label:
        s = size if size else fit_size(ctx, label, w - (h if icon else 0) - 24, int(h * 0.42))
        text(ctx, label, w / 2 + (h * 0.25 if icon else 0), cy, s, WHITE, darker(color, 0.55))
    return c


def panel(w, h, title=None, color=rgb("#fff7e6"), border=rgb("#f29c38"), title_color=None):
    """A dialog panel: cream card with a thick orange border and a title ribbon."""
    c = Canvas(w, h)
    ctx = c.ctx
    rounded_rect(ctx, 6, 10, w - 12, h - 14, 30)
    ctx.set_source_rgba(0, 0, 0, 0.22)
    ctx.fill()
    rounded_rect(ctx, 4, 4, w - 12, h - 14, 30)
    ctx.set_source_rgb(*color)
    ctx.fill_preserve()
    ctx.set_source_rgb(*border)
    ctx.set_line_width(10)
    ctx.stroke()
    rounded_rect(ctx, 16, 16, w - 36, h - 38, 22)
    ctx.set_source_rgb(*lighter(border, 0.55))
    ctx.set_line_width(3)
    ctx.set_dash([10, 8])
    ctx.stroke()
    ctx.set_dash([])
    if title:
        tc = title_color or border
        tw = min(w - 80, text_size(ctx, title, 30)[0] + 80)
        rounded_rect(ctx, (w - tw) / 2, 22, tw, 50, 25)
        fill_shape(ctx, tc, width=3)
        text(ctx, title, w / 2, 47, fit_size(ctx, title, tw - 30, 30), WHITE, darker(tc, 0.5))
    return c


def ribbon_bar(w, h, label, color):
    """A section header: a ribbon across the width with the title."""
    c = Canvas(w, h)
    ctx = c.ctx
    m = h * 0.35
    ctx.move_to(0, h * 0.2)
    ctx.line_to(m + 8, h * 0.2)
    ctx.line_to(m + 8, h - 4)
    ctx.line_to(0, h - 4)
    ctx.line_to(m * 0.6, h * 0.6)
    ctx.close_path()
    ctx.move_to(w, h * 0.2)
    ctx.line_to(w - m - 8, h * 0.2)
    ctx.line_to(w - m - 8, h - 4)
    ctx.line_to(w, h - 4)
    ctx.line_to(w - m * 0.6, h * 0.6)
    ctx.close_path()
    fill_shape(ctx, darker(color, 0.25), width=3)
    rounded_rect(ctx, m, 3, w - 2 * m, h - 12, 12)
    fill_shape(ctx, color, width=3.5)
    for i in range(2):
        x = m + 18 if i == 0 else w - m - 18
        star_path(ctx, x, (h - 8) / 2 + 1, 10, 4.5)
        ctx.set_source_rgb(1, 0.93, 0.5)
        ctx.fill()
    text(ctx, label, w / 2, (h - 8) / 2 + 1, fit_size(ctx, label, w - 2 * m - 80, int(h * 0.48)), WHITE,
         darker(color, 0.55))
    return c
