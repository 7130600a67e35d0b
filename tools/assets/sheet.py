"""Sprite sheets: packing, the property-list description (format 2), PNG
output and the contact sheet.

Frame rectangles are in texture pixels with y downwards from the top-left
corner, as the description stores them. A frame may share the rectangle of
another one (an alias) with its own offset inside a common source size,
so that two names show one picture at two positions.
"""
import math
import os

import cairo
from PIL import Image, ImageDraw, ImageFont

import paint

PAD = 2
FONT_FILE = "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf"


class Frame:
    def __init__(self, name, image, source=None, offset=(0, 0), alias_of=None):
        self.name = name
        self.image = image            # Pillow RGBA image, or None for an alias
        self.alias_of = alias_of
        self.offset = offset          # (x, y), y upwards, as the description stores it
        self.source = source          # (w, h) of the untrimmed picture; None: the image size
        self.x = self.y = None        # top-left corner in the texture

    def size(self):
        return self.image.size


class Sheet:
    def __init__(self, name, width, height=None):
        self.name = name
        self.width = width
        self.height = height
        self.frames = []
        self.by_name = {}

    def add(self, name, picture, source=None, offset=(0, 0), at=None):
        img = picture.image() if isinstance(picture, paint.Canvas) else picture
        f = Frame(name, img, source, offset)
        if at is not None:
            f.x, f.y = at
        self._keep(f)
        return f

    def alias(self, name, of, offset=(0, 0), source=None):
        base = self.by_name[of]
        f = Frame(name, None, source or base.source, offset, alias_of=base)
        self._keep(f)
        return f

    def _keep(self, f):
        assert f.name not in self.by_name, f.name
        self.frames.append(f)
        self.by_name[f.name] = f

    # ------------------------------------------------------------ packing

    def pack(self, blocked=()):
        """Places every frame without a position on shelves, tallest first,
        keeping clear of the given rectangles (x, y, w, h)."""
        occupied = list(blocked)
        for f in self.frames:
            if f.image is not None and f.x is not None:
                w, h = f.size()
                occupied.append((f.x - PAD, f.y - PAD, w + 2 * PAD, h + 2 * PAD))
        todo = [f for f in self.frames if f.image is not None and f.x is None]
        todo.sort(key=lambda f: (-f.size()[1], -f.size()[0], f.name))
        for f in todo:
            w, h = f.size()
            f.x, f.y = self._find(w, h, occupied)
            occupied.append((f.x - PAD, f.y - PAD, w + 2 * PAD, h + 2 * PAD))
        bottom = max(f.y + f.size()[1] for f in self.frames if f.image is not None)
        if self.height is None:
            self.height = int(math.ceil((bottom + PAD) / 4.0) * 4)
        assert bottom <= self.height, (self.name, bottom, self.height)

    def _find(self, w, h, occupied):
        limit = self.height if self.height else 1 << 15
        spot = find_spot(self.width - PAD, limit, w, h, occupied, start=PAD, gap=PAD)
        if spot is None:
            raise RuntimeError("sheet %s: no room for %dx%d" % (self.name, w, h))
        return spot

    # ------------------------------------------------------------ output

    def texture(self):
        tex = Image.new("RGBA", (self.width, self.height), (0, 0, 0, 0))
        for f in self.frames:
            if f.image is not None:
                tex.alpha_composite(f.image, (f.x, f.y))
        return tex

    def rect(self, f):
        base = f.alias_of or f
        w, h = base.size()
        return base.x, base.y, w, h

    def plist(self):
        out = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', "<dict>",
               "    <key>frames</key>", "    <dict>"]
        for f in sorted(self.frames, key=lambda f: f.name):
            x, y, w, h = self.rect(f)
            sw, sh = f.source or (w, h)
            ox, oy = f.offset
            cx = int(round((sw - w) / 2.0 + ox))
            cy = int(round((sh - h) / 2.0 - oy))
            assert 0 <= cx <= sw - w and 0 <= cy <= sh - h, (f.name, f.offset)
            out += ["        <key>%s</key>" % f.name, "        <dict>",
                    "            <key>frame</key>",
                    "            <string>{{%d,%d},{%d,%d}}</string>" % (x, y, w, h),
                    "            <key>offset</key>",
                    "            <string>{%d,%d}</string>" % (ox, oy),
                    "            <key>rotated</key>", "            <false/>",
                    "            <key>sourceColorRect</key>",
                    "            <string>{{%d,%d},{%d,%d}}</string>" % (cx, cy, w, h),
                    "            <key>sourceSize</key>",
                    "            <string>{%d,%d}</string>" % (sw, sh),
                    "        </dict>"]
        out += ["    </dict>", "    <key>metadata</key>", "    <dict>",
                "        <key>format</key>", "        <integer>2</integer>",
                "        <key>size</key>", "        <string>{%d,%d}</string>" % (self.width, self.height),
                "        <key>textureFileName</key>", "        <string>%s.png</string>" % self.name,
                "    </dict>", "</dict>", "</plist>", ""]
        return "\n".join(out)

    def write(self, game_dir, contact_dir, marks=()):
        if self.height is None or any(f.x is None for f in self.frames if f.image is not None):
            self.pack()
        tex = self.texture()
        save_png(tex, os.path.join(game_dir, self.name + ".png"))
        with open(os.path.join(game_dir, self.name + ".plist"), "w", encoding="utf-8") as fp:
            fp.write(self.plist())
        save_png(self.contact(tex, marks), os.path.join(contact_dir, self.name + ".png"), colours=128)

    # ------------------------------------------------------------ contact sheet

    def contact(self, tex, marks=()):
        """An overview of the texture with frame outlines (and the given
        marks: circles (x, y, r) in texture pixels), then every frame name
        with its picture in a grid."""
        scale = min(1.0, 900.0 / max(self.width, self.height))
        ow, oh = int(self.width * scale), int(self.height * scale)
        names = sorted(self.frames, key=lambda f: f.name)
        cell, cols = 150, 6
        rows = (len(names) + cols - 1) // cols
        W = max(ow + 20, cols * cell + 20)
        H = oh + 60 + rows * (cell + 24) + 20
        img = Image.new("RGBA", (W, H), (238, 232, 224, 255))
        checker = Image.new("RGBA", (ow, oh), (255, 255, 255, 255))
        d = ImageDraw.Draw(checker)
        for yy in range(0, oh, 16):
            for xx in range(0, ow, 16):
                if (xx // 16 + yy // 16) % 2:
                    d.rectangle([xx, yy, xx + 15, yy + 15], fill=(214, 214, 214, 255))
        checker.alpha_composite(tex.resize((ow, oh), Image.LANCZOS))
        d = ImageDraw.Draw(checker)
        for f in self.frames:
            if f.image is None:
                continue
            x, y, w, h = self.rect(f)
            d.rectangle([x * scale, y * scale, (x + w) * scale, (y + h) * scale], outline=(40, 120, 230, 255))
        for (mx, my, mr) in marks:
            d.ellipse([(mx - mr) * scale, (my - mr) * scale, (mx + mr) * scale, (my + mr) * scale],
                      outline=(230, 40, 60, 255), width=2)
        img.alpha_composite(checker, (10, 40))
        font = ImageFont.truetype(FONT_FILE, 18)
        small = ImageFont.truetype(FONT_FILE, 11)
        d = ImageDraw.Draw(img)
        d.text((10, 10), "%s.png  %dx%d  (%d frames)" % (self.name, self.width, self.height, len(self.frames)),
               fill=(40, 30, 30, 255), font=font)
        top = oh + 60
        for i, f in enumerate(names):
            cx, cy = 10 + (i % cols) * cell, top + (i // cols) * (cell + 24)
            x, y, w, h = self.rect(f)
            pic = tex.crop((x, y, x + w, y + h))
            k = min(1.0, (cell - 10.0) / max(w, h))
            pic = pic.resize((max(1, int(w * k)), max(1, int(h * k))), Image.LANCZOS)
            d.rectangle([cx, cy, cx + cell - 6, cy + cell - 6], fill=(255, 255, 255, 255), outline=(200, 190, 180, 255))
            img.alpha_composite(pic, (cx + (cell - 6 - pic.size[0]) // 2, cy + (cell - 6 - pic.size[1]) // 2))
            d.text((cx, cy + cell - 4), f.name, fill=(40, 30, 30, 255), font=small)
        return img


def find_spot(width, height, w, h, occupied, start=0, gap=0, step=4):
    """The first free top-left corner (scanning rows from the top, then
    left to right) for a w x h box within width x height that overlaps no
    occupied box (x, y, w, h); None when there is none."""
    y = start
    while y + h <= height:
        x = start
        while x + w <= width:
            hit = None
            for (ox, oy, ow, oh) in occupied:
                if x < ox + ow and ox < x + w and y < oy + oh and oy < y + h:
                    hit = ox + ow
                    break
            if hit is None:
                return x, y
            x = max(x + step, hit + gap)
        y += step
    return None


def save_png(img, path, colours=256):
    """Writes a palette PNG (with alpha) when that keeps the picture, which
    makes the committed files small; lossless RGBA otherwise."""
    if colours:
        q = img.quantize(colours, method=Image.Quantize.LIBIMAGEQUANT, dither=Image.Dither.FLOYDSTEINBERG)
        q.save(path, optimize=True)
    else:
        img.save(path, optimize=True)


def canvas_image(c):
    return c.image() if isinstance(c, paint.Canvas) else c


def blank(w, h):
    return Image.new("RGBA", (w, h), (0, 0, 0, 0))


def surface_of(img):
    """A cairo surface from a Pillow RGBA image (premultiplied BGRA)."""
    r, g, b, a = img.split()
    pre = Image.merge("RGBA", (r, g, b, a))
    data = bytearray(pre.tobytes("raw", "BGRa"))
    return cairo.ImageSurface.create_for_data(data, cairo.FORMAT_ARGB32, img.size[0], img.size[1])
