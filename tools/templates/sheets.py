"""Contact sheets of the face kit's templates.

  sheets.py ART_DIR OUT.png            the 26 templates: picture with the
                                       feature points, blend mask (white the
                                       face under INVCOLFIX, black without),
                                       sample mask (red template skin, green
                                       face skin) and planes
  sheets.py --renders DIR OUT.png      one rendered frame per template
                                       (DIR/<name>.png), on a light ground
"""
import json
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_FILE = "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf"
TILE = 150
COLUMNS = 2


def font(size):
    try:
        return ImageFont.truetype(FONT_FILE, size)
    except OSError:
        return ImageFont.load_default()


def template_row(art, name):
    spec = json.load(open(os.path.join(art, name, "spec.json")))
    w = spec["size"][0]
    k = TILE / float(w)
    pic = Image.open(os.path.join(art, name, "picture.png")).convert("RGB").resize((TILE, TILE), Image.LANCZOS)
    d = ImageDraw.Draw(pic)
    colours = [(255, 255, 0), (0, 200, 255), (0, 200, 255), (255, 80, 80), (120, 255, 120), (120, 255, 120)]
    for g, pts in enumerate(spec["groups"]):
        for (x, y) in pts:
            d.ellipse((x * k - 1.5, y * k - 1.5, x * k + 1.5, y * k + 1.5), fill=colours[g])
    for key in ("right_eye", "left_eye", "mouth"):
        x, y = spec[key]
        d.line((x * k - 4, y * k, x * k + 4, y * k), fill=(255, 255, 255))
        d.line((x * k, y * k - 4, x * k, y * k + 4), fill=(255, 255, 255))
    tiles = [pic]
    for f in ("blend.png", "sample.png", "planes.png"):
        tiles.append(Image.open(os.path.join(art, name, f)).convert("RGB").resize((TILE, TILE), Image.LANCZOS))
    row = Image.new("RGB", (4 * TILE + 6, TILE + 22), (255, 255, 255))
    for i, t in enumerate(tiles):
        row.paste(t, (i * (TILE + 2), 22))
    exprs = ", ".join(spec["expressions"])
    items = (" + " + ", ".join(sorted(spec["items"]))) if spec["items"] else ""
    flags = " ".join(spec["flags"])
    ImageDraw.Draw(row).text((2, 2), "%s  [%s]%s  %s" % (name, exprs, items, flags), fill=(40, 30, 30),
                             font=font(14))
    return row


def template_sheet(art, out):
    names = json.load(open(os.path.join(art, "templates.json")))
    rows = [template_row(art, n) for n in names]
    rw, rh = rows[0].size
    lines = (len(rows) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGB", (COLUMNS * (rw + 12), lines * (rh + 8)), (255, 255, 255))
    for i, r in enumerate(rows):
        sheet.paste(r, ((i % COLUMNS) * (rw + 12), (i // COLUMNS) * (rh + 8)))
    sheet.save(out, optimize=True)


def render_sheet(renders, out, names):
    side = 192
    cols = 6
    lines = (len(names) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * (side + 8), lines * (side + 26)), (255, 255, 255))
    d = ImageDraw.Draw(sheet)
    for i, n in enumerate(names):
        x, y = (i % cols) * (side + 8), (i // cols) * (side + 26)
        ground = Image.new("RGBA", (side, side), (236, 230, 218, 255))
        path = os.path.join(renders, n + ".png")
        if os.path.exists(path):
            frame = Image.open(path).convert("RGBA").resize((side, side), Image.LANCZOS)
            ground.alpha_composite(frame)
        sheet.paste(ground.convert("RGB"), (x, y + 22))
        d.text((x + 2, y + 3), n, fill=(40, 30, 30), font=font(13))
    sheet.save(out, optimize=True)


if __name__ == "__main__":
    if sys.argv[1] == "--renders":
        renders, out = sys.argv[2], sys.argv[3]
        names = sorted(f[:-4] for f in os.listdir(renders) if f.endswith(".png"))
        order = os.path.join(renders, "order.json")
        if os.path.exists(order):
            names = json.load(open(order))
        render_sheet(renders, out, names)
    else:
        template_sheet(sys.argv[1], sys.argv[2])
