#!/usr/bin/env python3
"""Regenerates the packaged game assets from nothing but this folder.

    tools/assets/generate.sh            (or: python3 tools/assets/generate.py [art|sounds|config])

Writes assets/game (sheets, pictures, sounds), assets/contact (one contact
sheet per sprite sheet), assets/config/init_v2.json and the character
sheet's face placement table assets/character_sheet_placements.inc.
The output depends only on the inputs here: running it again gives the
same files.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GAME = os.path.join(ROOT, "assets", "game")
CONTACT = os.path.join(ROOT, "assets", "contact")
CONFIG = os.path.join(ROOT, "assets", "config")


def write_placements(table, path):
    lines = ["// Face placements on the character sheet, one row per rendered frame",
             "// drawn in this order: {scale, x, y from the bottom, clockwise rotation,",
             "// rendered frame}. Written by tools/assets/generate.py with the sheet art;",
             "// include it inside an array initialiser of that field order.", ""]
    for (s, x, y, rot, name) in table:
        lines.append('{%gf, %d.0f, %d.0f, %d.0f, "%s"},' % (s, x, y, rot, name))
    with open(path, "w", encoding="utf-8") as fp:
        fp.write("\n".join(lines) + "\n")


def check_disc(name, height, width, faces):
    import characters
    for (fx, fy, s) in faces:
        r = characters.radius(s)
        assert r <= fx <= width - r and r <= fy <= height - r, (name, fx, fy, s)


def art():
    import art as a
    import characters
    os.makedirs(GAME, exist_ok=True)
    os.makedirs(CONTACT, exist_ok=True)
    sh, table, marks = characters.build()
    sh.write(GAME, CONTACT, marks)
    write_placements(table, os.path.join(ROOT, "assets", "character_sheet_placements.inc"))
    sheets = [a.make_game(), a.make_popup(), a.make_shop(), a.make_noise(), a.make_roll(),
              a.make_capture(), a.make_opening()] + a.make_bars()
    gates, gate_faces = a.make_gates()
    for g in sheets + gates:
        marks = []
        if g.name in gate_faces:
            h, faces = gate_faces[g.name]
            check_disc(g.name, h, g.width, faces)
            marks = [(fx, fy, characters.radius(s)) for (fx, fy, s) in faces]
        g.write(GAME, CONTACT, marks)
    pics, face = a.write_plain(GAME)
    check_disc("splash", pics["splash.png"].h, pics["splash.png"].w, [face])


def sounds():
    import sounds as snd
    snd.write_all(os.path.join(GAME, "sounds"))


def config():
    import config as cfg
    os.makedirs(CONFIG, exist_ok=True)
    cfg.write(os.path.join(CONFIG, "init_v2.json"))


def main(argv):
    parts = argv[1:] or ["art", "sounds", "config"]
    for part in parts:
        {"art": art, "sounds": sounds, "config": config}[part]()
        print("generated", part)


if __name__ == "__main__":
    main(sys.argv)
