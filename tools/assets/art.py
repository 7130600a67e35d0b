"""Every sheet and picture of the game except the character sheet.

Each make_* function returns a Sheet (or writes plain pictures); the sizes
follow the layouts of the 640-unit-wide design.
"""
import math
import os

import paint
from paint import Canvas, rgb, darker, lighter, OUTLINE, WHITE
from sheet import Sheet, save_png
import characters

GREEN = rgb("#5cc15a")
ORANGE = rgb("#f5a033")
PINK = rgb("#ff7fa8")
BLUE = rgb("#4fa8f0")
PURPLE = rgb("#9b7be8")
RED = rgb("#ef5350")
GREY = rgb("#a9a9a9")
FLOOR_COLOURS = ["#ffe8b0", "#d8f3c8", "#cfe8ff", "#ffd6e0", "#e6dcff", "#fff2b8", "#c8f0ea",
                 "#ffd9c2", "#dfe8c8", "#f0d8ff", "#d0d8f0"]


def icon_mub(ctx, cx, cy, r=18, color=characters.MUB_BODY, expr="smile"):
    characters.mub_body(ctx, cx, cy, r, color=color, face_r=r * 0.78, expr=expr)


# ------------------------------------------------------------------ game sheet

def floor(k):
    """Floor k (1-11) of the facility tower: wallpaper, skirting and boards."""
    w, h = 640, 180
    c = Canvas(w, h)
    ctx = c.ctx
    wall = rgb(FLOOR_COLOURS[k - 1])
    ctx.rectangle(0, 0, w, h)
    ctx.set_source_rgb(*wall)
    ctx.fill()
    for i in range(12):
        for j in range(3):
            x = 26 + i * 54 + (27 if j % 2 else 0)
            y = 40 + j * 34
            paint.star_path(ctx, x, y, 6, 3, points=4, rot=0) if k % 2 else paint.ellipse(ctx, x, y, 5, 5)
            ctx.set_source_rgba(*darker(wall, 0.12), 1)
            ctx.fill()
    ctx.rectangle(0, h - 58, w, 58)
    ctx.set_source_rgb(*rgb("#d9a46a"))
    ctx.fill()
    for i in range(9):
        ctx.move_to(i * 80 + (40 if k % 2 else 0), h - 58)
        ctx.line_to(i * 80 + (40 if k % 2 else 0), h)
    ctx.set_source_rgb(*rgb("#b98250"))
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.rectangle(0, h - 62, w, 8)
    ctx.set_source_rgb(*rgb("#f4f0e8"))
    ctx.fill()
    paint.rounded_rect(ctx, 12, 44, 64, 40, 10)
    paint.fill_shape(ctx, rgb("#ffffff"), width=3)
    paint.text(ctx, "%dF" % (12 - k), 44, 64, 24, rgb("#f29c38"), WHITE, outline_w=2)
    return c


def room():
    w, h = 640, 800
    c = Canvas(w, h)
    ctx = c.ctx
    paint.vertical_gradient(ctx, w, h, rgb("#bfe6ff"), rgb("#fff3d6"))
    for (x, y, r) in ((90, 120, 34), (140, 110, 44), (190, 124, 30), (470, 80, 30), (520, 70, 40), (565, 84, 28)):
        paint.ellipse(ctx, x, y, r, r * 0.7)
        ctx.set_source_rgba(1, 1, 1, 0.9)
        ctx.fill()
    # hills behind the gate
    ctx.move_to(0, 430)
    ctx.curve_to(160, 330, 260, 360, 340, 420)
    ctx.curve_to(430, 340, 540, 330, 640, 400)
    ctx.line_to(640, h)
    ctx.line_to(0, h)
    ctx.close_path()
    paint.fill_shape(ctx, rgb("#9ddc7c"), width=0, outline=None)
    ctx.move_to(0, 560)
    ctx.curve_to(200, 500, 440, 500, 640, 560)
    ctx.line_to(640, h)
    ctx.line_to(0, h)
    ctx.close_path()
    paint.fill_shape(ctx, rgb("#7cc95a"), width=0, outline=None)
    # the meadow the creatures walk on (bottom 210 units)
    ctx.rectangle(0, h - 240, w, 240)
    ctx.set_source_rgb(*rgb("#f6dca0"))
    ctx.fill()
    ctx.move_to(0, h - 240)
    for i in range(17):
        ctx.curve_to(i * 40 + 10, h - 252, i * 40 + 30, h - 252, i * 40 + 40, h - 240)
    ctx.line_to(640, h - 230)
    ctx.line_to(0, h - 230)
    ctx.close_path()
    ctx.set_source_rgb(*rgb("#7cc95a"))
    ctx.fill()
    for i in range(14):
        x = 30 + (i * 97) % 600
        y = h - 200 + (i * 53) % 180
        paint.ellipse(ctx, x, y, 10, 4)
        ctx.set_source_rgba(*rgb("#e2c27e"), 1)
        ctx.fill()
    for (x, y, col) in ((40, 520, "#ff8fb0"), (600, 540, "#ffe066"), (110, 590, "#ffffff"), (530, 600, "#ff8fb0")):
        for k in range(5):
            a = math.radians(k * 72)
            paint.ellipse(ctx, x + 7 * math.cos(a), y + 7 * math.sin(a), 6, 6)
            ctx.set_source_rgb(*rgb(col))
            ctx.fill()
        paint.circle(ctx, x, y, 4, rgb("#ffcc33"), width=0, shade=False)
    return c


def header():
    c = Canvas(640, 100)
    ctx = c.ctx
    ctx.rectangle(0, 0, 640, 100)
    paint.fill_shape(ctx, rgb("#f5a033"), width=0, outline=None)
    for i in range(16):
        paint.ellipse(ctx, 20 + i * 40, 100, 22, 12)
        ctx.set_source_rgb(*rgb("#f5a033"))
        ctx.fill()
    paint.rounded_rect(ctx, 92, 8, 456, 84, 24)
    ctx.set_source_rgba(1, 1, 1, 0.28)
    ctx.fill_preserve()
    ctx.set_source_rgb(*darker(ORANGE, 0.3))
    ctx.set_line_width(3)
    ctx.stroke()
    icon_mub(ctx, 590, 52, 24)
    return c


def footer():
    c = Canvas(640, 64)
    ctx = c.ctx
    ctx.rectangle(0, 0, 640, 64)
    paint.fill_shape(ctx, rgb("#8d6e63"), width=0, outline=None)
    ctx.rectangle(0, 0, 640, 5)
    ctx.set_source_rgb(*rgb("#5d4037"))
    ctx.fill()
    return c


def background():
    w, h = 640, 1360
    c = Canvas(w, h)
    ctx = c.ctx
    ctx.rectangle(0, 0, w, h)
    ctx.set_source_rgb(*rgb("#fff6e0"))
    ctx.fill()
    for j in range(0, h // 64 + 1):
        for i in range(0, 11):
            x = i * 64 + (32 if j % 2 else 0)
            paint.ellipse(ctx, x, j * 64 + 32, 9, 9)
            ctx.set_source_rgb(*rgb("#ffe8b8"))
            ctx.fill()
    return c


def tab(label, color):
    c = Canvas(184, 56)
    ctx = c.ctx
    paint.rounded_rect(ctx, 3, 3, 178, 50, 18)
    paint.fill_shape(ctx, color, width=3.5)
    paint.rounded_rect(ctx, 10, 6, 164, 16, 8)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.fill()
    paint.text(ctx, label, 92, 29, 24, WHITE, darker(color, 0.5))
    return c


def badge(mark="!", color=RED):
    c = Canvas(44, 44)
    ctx = c.ctx
    paint.circle(ctx, 22, 22, 19, color, width=3.5)
    paint.text(ctx, mark, 22, 23, 24, WHITE, darker(color, 0.5), outline_w=2)
    return c


def speaker(on, pressed):
    c = Canvas(76, 76)
    ctx = c.ctx
    col = darker(GREEN, 0.15) if (on and pressed) else (GREEN if on else (darker(GREY, 0.15) if pressed else GREY))
    paint.circle(ctx, 38, 40 if pressed else 36, 32, col, width=3.5)
    cy = 40 if pressed else 36
    ctx.move_to(20, cy - 8)
    ctx.line_to(30, cy - 8)
    ctx.line_to(42, cy - 18)
    ctx.line_to(42, cy + 18)
    ctx.line_to(30, cy + 8)
    ctx.line_to(20, cy + 8)
    ctx.close_path()
    paint.fill_shape(ctx, WHITE, width=3, shade=False)
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(4)
    if on:
        for r in (8, 15):
            ctx.arc(44, cy, r, -0.9, 0.9)
            ctx.stroke()
    else:
        ctx.move_to(48, cy - 8)
        ctx.line_to(60, cy + 8)
        ctx.move_to(60, cy - 8)
        ctx.line_to(48, cy + 8)
        ctx.stroke()
    return c


def label_bg():
    c = Canvas(640, 36)
    ctx = c.ctx
    ctx.rectangle(0, 0, 640, 36)
    ctx.set_source_rgba(0.25, 0.16, 0.12, 0.55)
    ctx.fill()
    return c


def buy_button(pressed):
    return paint.button(120, 64, "購入", GREEN, pressed=pressed, size=26)


SECTION_BARS = [
    ("bar_power_up_item.png", "パワーアップアイテム", PINK),
    ("bar_special_item.png", "スペシャルアイテム", PURPLE),
    ("bar_dna.png", "あなたのDNA（顔）", ORANGE),
    ("bar_cat_history.png", "REZE襲来履歴", RED),
    ("bar_status.png", "ステータス", BLUE),
    ("bar_got_items.png", "ゲットしたアイテム", GREEN),
    ("bar_product.png", "顔合成エンジン", rgb("#26a69a")),
    ("bar_prologe.png", "プロローグ", rgb("#8d6e63")),
]


def make_game():
    sh = Sheet("game", 2048)
    under = Canvas(640, 80)
    ctx = under.ctx
    ctx.rectangle(0, 0, 640, 80)
    ctx.set_source_rgb(*rgb("#a1765a"))
    ctx.fill()
    for i in range(20):
        paint.ellipse(ctx, (i * 71) % 640, 20 + (i * 37) % 50, 12, 7)
        ctx.set_source_rgb(*rgb("#8a6248"))
        ctx.fill()
    sh.add("bg_undertab.png", under)
    for k in range(1, 12):
        sh.add("bg%02d.png" % k, floor(k))
    beam = Canvas(640, 14)
    beam.ctx.rectangle(0, 0, 640, 14)
    paint.fill_shape(beam.ctx, rgb("#a0522d"), width=0, outline=None)
    sh.add("bar.png", beam)
    sh.add("room_bg.png", room())
    sh.add("header.png", header())
    sh.add("footer.png", footer())
    sh.add("bg.png", background())
    sh.add("tab_home.png", tab("ホーム", ORANGE))
    sh.add("tab_shop.png", tab("ショップ", PINK))
    sh.add("tab_status.png", tab("ステータス", BLUE))
    sh.add("badge_alert.png", badge())
    sh.add("btn_voiceon_off.png", speaker(True, False))
    sh.add("btn_voiceon_on.png", speaker(True, True))
    sh.add("btn_voiceoff_off.png", speaker(False, False))
    sh.add("btn_voiceoff_on.png", speaker(False, True))
    sh.add("buy_btn.png", buy_button(False))
    sh.add("buy_btn_pressed.png", buy_button(True))
    sh.add("facility_label_bg.png", label_bg())
    for name, label, col in SECTION_BARS:
        sh.add(name, paint.ribbon_bar(600, 64, label, col))
    return sh


# ------------------------------------------------------------------ popup sheet

def count_icon(error):
    c = Canvas(64, 64)
    ctx = c.ctx
    icon_mub(ctx, 32, 34, 24, color=RED if error else characters.MUB_BODY, expr="cry" if error else "smile")
    return c


def close_button(pressed):
    c = Canvas(72, 72)
    ctx = c.ctx
    cy = 38 if pressed else 35
    paint.circle(ctx, 36, cy, 31, darker(RED, 0.15) if pressed else RED, width=4)
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(8)
    ctx.move_to(24, cy - 12)
    ctx.line_to(48, cy + 12)
    ctx.move_to(48, cy - 12)
    ctx.line_to(24, cy + 12)
    ctx.stroke()
    return c


def share_panel(title, subtitle, art):
    c = paint.panel(600, 480, title)
    ctx = c.ctx
    art(ctx)
    paint.text(ctx, subtitle, 300, 196, 22, rgb("#6d4c41"), None)
    return c


def boost_art(ctx):
    icon_mub(ctx, 210, 140, 40, expr="happy")
    icon_mub(ctx, 300, 128, 46, expr="open")
    icon_mub(ctx, 390, 140, 40, expr="happy")
    for x in (150, 450):
        ctx.move_to(x, 150)
        ctx.line_to(x + (12 if x < 300 else -12), 100)
        ctx.set_source_rgb(*ORANGE)
        ctx.set_line_width(6)
        ctx.stroke()


def dna_art(ctx):
    for i in range(9):
        y = 96 + i * 8
        x1 = 300 + 60 * math.sin(i * 0.7)
        x2 = 300 - 60 * math.sin(i * 0.7)
        ctx.move_to(x1, y)
        ctx.line_to(x2, y)
        ctx.set_source_rgb(*lighter(BLUE, 0.3))
        ctx.set_line_width(4)
        ctx.stroke()
        paint.circle(ctx, x1, y, 6, PINK, width=2)
        paint.circle(ctx, x2, y, 6, BLUE, width=2)


def make_popup():
    sh = Sheet("popup", 2048)
    sh.add("popup_buy_status.png", paint.panel(600, 540))
    sh.add("img_popup_count.png", count_icon(False))
    sh.add("img_popup_count_error.png", count_icon(True))
    sh.add("popup_buy_btn.png", paint.button(280, 84, "購入する", GREEN))
    sh.add("popup_buy_btn_pressed.png", paint.button(280, 84, "購入する", GREEN, pressed=True))
    sh.add("popup_buy_btn_locked.png", paint.button(280, 84, "ロック中", GREY, pressed=True))
    sh.add("close_btn.png", close_button(False))
    sh.add("close_btn_pressed.png", close_button(True))
    sh.add("popup_share_boost.png", share_panel("シェアでブースト！", "シェアするとしばらくMUBの生産力がアップ！", boost_art))
    sh.add("popup_dnasignup_share.png", share_panel("シェアで顔を再登録", "シェアするとすぐに顔を撮り直せます", dna_art))
    sh.add("btn_tuto_ok_off.png", tuto_ok(False))
    sh.add("btn_tuto_ok_on.png", tuto_ok(True))
    return sh


def tuto_ok(pressed):
    return paint.button(200, 72, "OK", ORANGE, pressed=pressed, size=32)


# ------------------------------------------------------------------ shop sheet

GATE_COLOURS = ["#a1887f", "#8d6e63", "#78909c", "#ffb74d", "#4db6ac", "#ffd54f"]


def item_frame(size, color, pressed=False):
    c = Canvas(size, size)
    ctx = c.ctx
    off = 4 if pressed else 0
    paint.rounded_rect(ctx, 4, 8, size - 8, size - 12, 22)
    ctx.set_source_rgb(*darker(color, 0.45))
    ctx.fill()
    paint.rounded_rect(ctx, 4, 4 + off, size - 8, size - 12, 22)
    paint.fill_shape(ctx, darker(color, 0.15) if pressed else color, width=4)
    paint.rounded_rect(ctx, 14, 14 + off, size - 28, size - 32, 16)
    ctx.set_source_rgb(*lighter(color, 0.7 if not pressed else 0.55))
    ctx.fill()
    return c, off


def draw_gate_icon(ctx, cx, cy, s, level):
    col = rgb(GATE_COLOURS[level])
    paint.oval(ctx, cx, cy + 14 * s, 40 * s, 16 * s, darker(col, 0.1), width=3)
    paint.oval(ctx, cx, cy + 14 * s, 28 * s, 10 * s, rgb("#3b2a24"), width=2, shade=False)
    if level >= 1:
        paint.rounded_rect(ctx, cx - 36 * s, cy - 30 * s, 10 * s, 44 * s, 3 * s)
        paint.rounded_rect(ctx, cx + 26 * s, cy - 30 * s, 10 * s, 44 * s, 3 * s)
        paint.fill_shape(ctx, col, width=3)
        paint.rounded_rect(ctx, cx - 44 * s, cy - 38 * s, 88 * s, 12 * s, 4 * s)
        paint.fill_shape(ctx, darker(col, 0.2), width=3)
    for k in range(level + 1):
        paint.star_path(ctx, cx - level * 8 * s + k * 16 * s, cy - 46 * s, 7 * s, 3 * s)
        ctx.set_source_rgb(1, 0.85, 0.2)
        ctx.fill()


def draw_case_icon(ctx, cx, cy, s, level):
    col = rgb(["#90caf9", "#a5d6a7", "#ffcc80", "#ce93d8", "#ffd54f"][level])
    paint.rounded_rect(ctx, cx - 36 * s, cy - 28 * s, 72 * s, 60 * s, 10 * s)
    paint.fill_shape(ctx, col, width=3)
    paint.rounded_rect(ctx, cx - 40 * s, cy - 36 * s, 80 * s, 16 * s, 6 * s)
    paint.fill_shape(ctx, darker(col, 0.15), width=3)
    paint.text(ctx, str(level + 1), cx, cy + 4 * s, int(28 * s), WHITE, darker(col, 0.5))


def draw_toy_icon(ctx, cx, cy, s):
    paint.rounded_rect(ctx, cx - 30 * s, cy - 6 * s, 60 * s, 40 * s, 8 * s)
    paint.fill_shape(ctx, rgb("#b0bec5"), width=3)
    for side in (-1, 1):
        ctx.save()
        ctx.translate(cx + side * 26 * s, cy - 6 * s)
        ctx.rotate(side * 0.5)
        paint.rounded_rect(ctx, -5 * s, -36 * s, 10 * s, 36 * s, 4 * s)
        paint.fill_shape(ctx, rgb("#8d6e63"), width=2.5)
        paint.oval(ctx, 0, -42 * s, 12 * s, 10 * s, rgb("#ffccbc"), width=2.5)
        ctx.restore()
    paint.circle(ctx, cx, cy + 12 * s, 8 * s, RED, width=2)


_FACILITY_THUMBS = {}


def facility_thumb(f):
    if f not in _FACILITY_THUMBS:
        if f == 10:
            _FACILITY_THUMBS[f] = characters.planet_picture(2)[1]
        else:
            _FACILITY_THUMBS[f] = characters.facility_picture(chr(ord("A") + f))[1]
    return _FACILITY_THUMBS[f]


def paste_scaled(ctx, canvas, cx, cy, max_w, max_h):
    k = min(max_w / float(canvas.w), max_h / float(canvas.h))
    ctx.save()
    ctx.translate(cx - canvas.w * k / 2, cy - canvas.h * k / 2)
    ctx.scale(k, k)
    ctx.set_source_surface(canvas.surface, 0, 0)
    ctx.paint()
    ctx.restore()


def draw_facility_item_icon(ctx, cx, cy, s, facility, level):
    """The facility in small, the item's badge and one to three stars."""
    col = rgb(FLOOR_COLOURS[facility])
    things = ["肥", "鉢", "林", "炎", "海", "鈴", "愛", "泡", "森", "光", "星"]
    paste_scaled(ctx, facility_thumb(facility), cx - 6 * s, cy - 10 * s, 96 * s, 74 * s)
    paint.circle(ctx, cx + 32 * s, cy + 16 * s, 19 * s, darker(col, 0.25), width=3)
    paint.text(ctx, things[facility], cx + 32 * s, cy + 15 * s, int(22 * s), WHITE, darker(col, 0.65))
    for k in range(level + 1):
        paint.star_path(ctx, cx - 30 * s - level * 9 * s + k * 18 * s, cy + 40 * s, 8 * s, 3.5 * s)
        ctx.set_source_rgb(1, 0.8, 0.15)
        ctx.fill_preserve()
        ctx.set_source_rgb(*OUTLINE)
        ctx.set_line_width(1.5)
        ctx.stroke()


def item_button(draw, color, pressed, size=146):
    c, off = item_frame(size, color, pressed)
    draw(c.ctx, size / 2.0, size / 2.0 + off - 2, size / 146.0)
    return c


def item_icon(draw, color):
    c = Canvas(120, 120)
    ctx = c.ctx
    paint.circle(ctx, 60, 60, 56, lighter(color, 0.55), width=4)
    draw(ctx, 60, 60, 120 / 146.0 * 1.05)
    return c


def make_shop():
    sh = Sheet("shop", 2048)

    def trio(name, draw, color):
        sh.add(name + ".png", item_button(draw, color, False))
        sh.add(name + "_pressed.png", item_button(draw, color, True))
        sh.add(name + "s.png", item_icon(draw, color))

    trio("item0", draw_toy_icon, rgb("#ffab91"))
    for level in range(6):
        trio("item_hole%d" % (level + 1), lambda c, x, y, s, L=level: draw_gate_icon(c, x, y, s, L), rgb("#ffe082"))
    for level in range(5):
        trio("item_case%d" % (level + 1), lambda c, x, y, s, L=level: draw_case_icon(c, x, y, s, L), rgb("#b3e5fc"))
    for f in range(11):
        for level in range(3):
            trio("item%c%d" % (chr(ord("A") + f), level + 1),
                 lambda c, x, y, s, F=f, L=level: draw_facility_item_icon(c, x, y, s, F, L), rgb("#f8bbd0"))
    unknown, off = item_frame(146, GREY, True)
    paint.text(unknown.ctx, "？", 73, 73 + off, 60, WHITE, darker(GREY, 0.5))
    sh.add("item_unknown_pressed.png", unknown)
    stamp = Canvas(148, 46)
    paint.rounded_rect(stamp.ctx, 2, 4, 144, 38, 14)
    paint.fill_shape(stamp.ctx, RED, width=3)
    paint.text(stamp.ctx, "購入済み", 74, 23, 22, WHITE, darker(RED, 0.5))
    sh.add("purchased.png", stamp)
    lock = Canvas(146, 146)
    ctx = lock.ctx
    paint.rounded_rect(ctx, 4, 4, 138, 134, 22)
    ctx.set_source_rgba(0.15, 0.1, 0.1, 0.55)
    ctx.fill()
    ctx.set_source_rgb(*WHITE)
    ctx.set_line_width(9)
    ctx.arc(73, 62, 20, math.pi, 0)
    ctx.stroke()
    paint.rounded_rect(ctx, 45, 62, 56, 44, 8)
    paint.fill_shape(ctx, rgb("#ffca28"), width=3)
    sh.add("btn_lock.png", lock)
    sh.add("btn_share.png", share_big(False))
    sh.add("btn_share_pressed.png", share_big(True))
    sh.add("img_title_machine.png", title_plate("往復ビンタマシーン", rgb("#8d6e63")))
    sh.add("img_title_share.png", title_plate("シェアでブースト", BLUE))
    sh.add("share.png", paint.button(260, 84, "シェアする", BLUE))
    sh.add("share_pressed.png", paint.button(260, 84, "シェアする", BLUE, pressed=True))
    sh.add("btn_status_dna_off.png", paint.button(300, 90, "顔を撮り直す", ORANGE))
    sh.add("btn_status_dna_on.png", paint.button(300, 90, "顔を撮り直す", ORANGE, pressed=True))
    blank, _ = item_frame(136, rgb("#fff3e0"))
    sh.add("btn_item_blank.png", blank)
    blank_on, _ = item_frame(136, rgb("#ffe0b2"), True)
    sh.add("btn_item_blank_on.png", blank_on)
    # Drawn over the history slot's frame and cat picture: only the glass.
    scope = Canvas(136, 136)
    ctx = scope.ctx
    ctx.set_source_rgba(*rgb("#8d6e63"), 0.9)
    ctx.set_line_width(5)
    ctx.arc(104, 30, 13, 0, 2 * math.pi)
    ctx.stroke()
    ctx.move_to(113, 40)
    ctx.line_to(124, 52)
    ctx.stroke()
    sh.add("btn_item_scope.png", scope)
    sh.add("badge_hirate.png", hand_badge())
    frame = Canvas(184, 184)
    ctx = frame.ctx
    paint.rounded_rect(ctx, 4, 4, 176, 176, 24)
    paint.fill_shape(ctx, ORANGE, width=4)
    paint.rounded_rect(ctx, 12, 12, 160, 160, 16)
    ctx.set_source_rgb(*rgb("#fff8e1"))
    ctx.fill()
    paint.text(ctx, "？", 92, 92, 70, lighter(ORANGE, 0.4), None)
    sh.add("img_frame.png", frame)
    sh.add("btn_prologe_off.png", paint.button(320, 84, "プロローグを見る", rgb("#8d6e63")))
    sh.add("btn_prologe_on.png", paint.button(320, 84, "プロローグを見る", rgb("#8d6e63"), pressed=True))
    return sh


def hand_badge():
    c = Canvas(48, 48)
    ctx = c.ctx
    paint.circle(ctx, 24, 24, 21, rgb("#ffca28"), width=3)
    paint.text(ctx, "手", 24, 25, 24, WHITE, darker(ORANGE, 0.5), outline_w=2)
    return c


def share_big(pressed):
    def bird(ctx, cx, cy):
        paint.circle(ctx, cx, cy, 16, WHITE, width=2, shade=False)
        paint.text(ctx, "↗", cx, cy, 20, BLUE, None)
    return paint.button(220, 100, "シェア", BLUE, pressed=pressed, icon=bird)


def title_plate(label, color):
    c = Canvas(280, 46)
    paint.rounded_rect(c.ctx, 2, 2, 276, 42, 20)
    paint.fill_shape(c.ctx, color, width=3)
    paint.text(c.ctx, label, 140, 23, paint.fit_size(c.ctx, label, 250, 24), WHITE, darker(color, 0.5))
    return c


# ------------------------------------------------------------------ noise and colour bars

def mist(k):
    """Frame k (0-8) of the mist over a facility not yet owned."""
    w, h = 640, 180
    c = Canvas(w, h)
    ctx = c.ctx
    ctx.rectangle(0, 0, w, h)
    ctx.set_source_rgba(0.55, 0.55, 0.62, 0.96)
    ctx.fill()
    phase = k / 9.0 * 2 * math.pi
    for i in range(14):
        x = (i * 53 + k * 8) % (w + 120) - 60
        y = 30 + (i * 37) % 130 + 8 * math.sin(phase + i)
        r = 40 + (i * 17) % 40
        paint.ellipse(ctx, x, y, r * 1.5, r * 0.8)
        ctx.set_source_rgba(0.82, 0.82, 0.88, 0.55)
        ctx.fill()
    for i in range(3):
        x = 200 + i * 120
        y = 90 + 6 * math.sin(phase + i * 2)
        paint.text(ctx, "？", x, y, 60, WHITE, rgb("#6e6e80"))
    return c


def make_noise():
    sh = Sheet("noise", 2048)
    for k in range(9):
        sh.add("noise_%d.png" % k, mist(k))
    return sh


BAR_COLOURS = ["#ff5252", "#ffab40", "#ffee58", "#69f0ae", "#40c4ff", "#7c4dff", "#ff4081"]


def colour_bar(i):
    """Frame i (0-62): a rainbow of bars that sweeps in, shines and fades."""
    w, h = 640, 180
    c = Canvas(w, h)
    ctx = c.ctx
    t = i / 62.0
    grow = min(1.0, t / 0.3)
    fade = 1.0 if t < 0.7 else max(0.0, 1 - (t - 0.7) / 0.3)
    n = len(BAR_COLOURS)
    bw = w / float(n)
    for k in range(n):
        col = rgb(BAR_COLOURS[(k + i // 3) % n])
        bh = h * grow
        ctx.rectangle(k * bw, (h - bh) / 2, bw + 1, bh)
        ctx.set_source_rgba(*col, 0.85 * fade)
        ctx.fill()
    if 0.3 <= t <= 0.8:
        x = (t - 0.3) / 0.5 * (w + 200) - 100
        g = paint.cairo.LinearGradient(x - 80, 0, x + 80, 0)
        g.add_color_stop_rgba(0, 1, 1, 1, 0)
        g.add_color_stop_rgba(0.5, 1, 1, 1, 0.8 * fade)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.rectangle(0, 0, w, h)
        ctx.set_source(g)
        ctx.fill()
    return c


def word(k):
    """Frame k (0-7) of the rumbling word."""
    c = Canvas(380, 130)
    ctx = c.ctx
    cols = [rgb(BAR_COLOURS[(k + j) % len(BAR_COLOURS)]) for j in range(4)]
    for j, ch in enumerate("ゴゴゴゴ"):
        dy = 8 * math.sin((k / 8.0 + j / 4.0) * 2 * math.pi)
        paint.text(ctx, ch, 55 + j * 90, 65 + dy, 84, cols[j], OUTLINE, outline_w=10)
    return c


def make_bars():
    sheets = [Sheet("bar_0", 2048), Sheet("bar_1", 2048), Sheet("bar_2", 2048)]
    for i in range(63):
        sheets[0 if i < 33 else 1].add("color_bar_%d.png" % i, colour_bar(i))
    for k in range(8):
        sheets[2].add("word_%d.png" % k, word(k))
    return sheets


# ------------------------------------------------------------------ prologue

def roll_under():
    w, h = 640, 1400
    c = Canvas(w, h)
    ctx = c.ctx
    paint.vertical_gradient(ctx, w, h, rgb("#0d1b3e"), rgb("#2a1b4e"))
    for i in range(90):
        x = (i * 137) % w
        y = (i * 251) % h
        paint.sparkle(ctx, x, y, 2 + (i % 4), (1, 1, 0.9), 0.5 + (i % 5) / 10.0)
    paint.circle(ctx, 320, 1330, 260, rgb("#4fa8f0"), width=0, shade=True)
    for (x, y, r) in ((220, 1160, 60), (380, 1210, 80), (300, 1300, 50)):
        paint.ellipse(ctx, x, y, r * 1.4, r * 0.6)
        ctx.set_source_rgb(*rgb("#6cc24a"))
        ctx.fill()
    return c


def roll_over():
    w, h = 640, 1400
    c = Canvas(w, h)
    ctx = c.ctx
    for (y0, y1) in ((0, 140), (h - 140, h)):
        g = paint.cairo.LinearGradient(0, y0, 0, y1)
        a, b = (1, 0) if y0 == 0 else (0, 1)
        g.add_color_stop_rgba(0, 0.02, 0.02, 0.08, a)
        g.add_color_stop_rgba(1, 0.02, 0.02, 0.08, b)
        ctx.rectangle(0, y0, w, y1 - y0)
        ctx.set_source(g)
        ctx.fill()
    for x in (14, w - 14):
        for j in range(0, h, 40):
            paint.rounded_rect(ctx, x - 8, j + 10, 16, 22, 4)
            ctx.set_source_rgba(1, 1, 1, 0.18)
            ctx.fill()
    return c


def skip_button(pressed):
    return paint.button(170, 64, "スキップ ▶", rgb("#78909c"), pressed=pressed, size=24)


def make_roll():
    sh = Sheet("roll", 2048)
    sh.add("bg_roll_under.png", roll_under())
    sh.add("bg_roll_over.png", roll_over())
    sh.add("btn_skip_off.png", skip_button(False))
    sh.add("btn_skip_on.png", skip_button(True))
    return sh


# ------------------------------------------------------------------ gates

def hole_frame(level, k):
    """Animated holes of gate levels 0-2, frame k of 20."""
    w, h = 360, 270
    c = Canvas(w, h)
    ctx = c.ctx
    phase = k / 20.0 * 2 * math.pi
    cx, cy = w / 2.0, h - 70
    rims = ["#a1765a", "#bcaaa4", "#90a4ae"]
    if level >= 1:
        for side in (-1, 1):
            paint.rounded_rect(ctx, cx + side * 130 - 14, 40, 28, cy - 20, 8)
            paint.fill_shape(ctx, rgb("#a0522d") if level == 1 else rgb("#9e9e9e"), width=4)
        paint.rounded_rect(ctx, cx - 160, 20, 320, 36, 12)
        paint.fill_shape(ctx, rgb("#c0703a") if level == 1 else rgb("#bdbdbd"), width=4)
        paint.text(ctx, "MUBの穴" if level == 1 else "MUBの井戸", cx, 38, 22, WHITE, OUTLINE, outline_w=4)
    paint.oval(ctx, cx, cy, 150, 56, rgb(rims[level]), width=5)
    paint.ellipse(ctx, cx, cy, 118, 40)
    g = paint.cairo.RadialGradient(cx, cy, 4, cx, cy, 118)
    g.add_color_stop_rgb(0, 0.05, 0.02, 0.08)
    g.add_color_stop_rgb(1, *rgb(["#4e342e", "#4a3b6b", "#1a4a6a"][level]))
    ctx.set_source(g)
    ctx.fill()
    for j in range(6):
        a = phase * (1 + level * 0.5) + j * math.pi / 3
        r = 30 + 70 * ((j * 0.37 + k / 20.0) % 1.0)
        paint.sparkle(ctx, cx + r * math.cos(a), cy + r * 0.32 * math.sin(a), 6 + level * 2,
                      rgb(["#ffe082", "#b39ddb", "#80deea"][level]), 0.9)
    for j in range(3):
        x = cx - 80 + j * 80
        y = cy - 90 - 20 * ((k / 20.0 + j / 3.0) % 1.0) * (level + 1)
        paint.heart_path(ctx, x, y, 7)
        ctx.set_source_rgba(1, 0.5, 0.6, 0.8)
        ctx.fill()
    return c


def make_gate_holes():
    out = []
    for level in range(3):
        sh = Sheet("gate%d" % level, 1840)
        for k in range(20):
            sh.add("gate%d_%d.png" % (level, k), hole_frame(level, k))
        out.append(sh)
    return out


def gate3():
    """A round house with the hole as its door and a face at the window."""
    w, h = 460, 520
    c = Canvas(w, h)
    ctx = c.ctx
    fx, fy, s = 115, h - 434, 0.4
    paint.rounded_rect(ctx, 40, 150, 380, 360, 60)
    paint.fill_shape(ctx, rgb("#ffcc80"), width=5)
    ctx.move_to(10, 190)
    ctx.line_to(230, 30)
    ctx.line_to(450, 190)
    ctx.close_path()
    paint.fill_shape(ctx, rgb("#e57373"), width=5)
    paint.circle(ctx, fx, fy, characters.radius(s) + 16, rgb("#fff8e1"), width=5)
    paint.face(ctx, fx, fy, characters.radius(s), "happy")
    ctx.move_to(150, 510)
    ctx.line_to(150, 360)
    ctx.curve_to(150, 280, 310, 280, 310, 360)
    ctx.line_to(310, 510)
    ctx.close_path()
    paint.fill_shape(ctx, rgb("#3e2723"), width=5, shade=False)
    paint.heart_path(ctx, 350, 120, 20)
    paint.fill_shape(ctx, PINK, width=3)
    paint.text(ctx, "MUBのおうち", 300, 230, 30, WHITE, OUTLINE, outline_w=5)
    return c, [(fx, fy, s)]


def gate4():
    """A shrine gate with two winged guardians and a vortex in the middle."""
    w, h = 700, 560
    c = Canvas(w, h)
    ctx = c.ctx
    s = 0.45
    faces = [(190, h - 470, s), (505, h - 470, s)]
    red = rgb("#e53935")
    for x in (250, 450):
        paint.rounded_rect(ctx, x - 22, 100, 44, h - 120, 10)
        paint.fill_shape(ctx, red, width=5)
    paint.rounded_rect(ctx, 150, 64, 400, 36, 12)
    paint.fill_shape(ctx, red, width=5)
    ctx.move_to(110, 52)
    ctx.curve_to(300, 26, 400, 26, 590, 52)
    ctx.line_to(600, 16)
    ctx.curve_to(400, 2, 300, 2, 100, 16)
    ctx.close_path()
    paint.fill_shape(ctx, rgb("#424242"), width=5)
    paint.oval(ctx, 350, h - 85, 150, 50, rgb("#5d4037"), width=5)
    for (fx, fy, sc) in faces:
        for side in (-1, 1):
            ctx.move_to(fx + side * 30, fy + 40)
            ctx.curve_to(fx + side * 120, fy - 40, fx + side * 140, fy + 60, fx + side * 70, fy + 120)
            ctx.close_path()
            paint.fill_shape(ctx, WHITE, width=4)
        paint.oval(ctx, fx, fy + 110, 60, 70, rgb("#b0bec5"), width=5)
        paint.circle(ctx, fx, fy, characters.radius(sc) + 12, rgb("#cfd8dc"), width=5)
        paint.face(ctx, fx, fy, characters.radius(sc), "angry" if fx < 350 else "smile")
    return c, faces


def vortex():
    c = Canvas(200, 200)
    ctx = c.ctx
    for k in range(4):
        ctx.save()
        ctx.translate(100, 100)
        ctx.rotate(k * math.pi / 2)
        ctx.move_to(0, 0)
        ctx.curve_to(40, -10, 90, 20, 80, 70)
        ctx.curve_to(60, 30, 30, 10, 0, 0)
        ctx.close_path()
        ctx.set_source_rgb(*rgb(["#7c4dff", "#40c4ff", "#ff4081", "#69f0ae"][k]))
        ctx.fill()
        ctx.restore()
    paint.circle(ctx, 100, 100, 20, WHITE, width=3)
    return c


def gate5():
    """The golden statue of the true MUB, its face high on the body."""
    w, h = 340, 560
    c = Canvas(w, h)
    ctx = c.ctx
    fx, fy, s = 160, h - 370, 1.3
    r = characters.radius(s)
    gold = rgb("#ffd54f")
    for i in range(12):
        a = math.radians(i * 30)
        ctx.move_to(fx, fy)
        ctx.line_to(fx + 170 * math.cos(a - 0.1), fy + 170 * math.sin(a - 0.1))
        ctx.line_to(fx + 170 * math.cos(a + 0.1), fy + 170 * math.sin(a + 0.1))
        ctx.close_path()
        ctx.set_source_rgba(1, 0.95, 0.6, 0.6)
        ctx.fill()
    paint.rounded_rect(ctx, 40, h - 110, 260, 100, 20)
    paint.fill_shape(ctx, rgb("#8d6e63"), width=5)
    paint.text(ctx, "真実", 170, h - 60, 40, gold, OUTLINE, outline_w=6)
    paint.oval(ctx, fx, fy + 60, r * 1.15, r * 1.2, gold, width=5)
    characters.sprout(ctx, fx, fy - r * 1.1, 1.6)
    paint.face(ctx, fx, fy, r, "sleep")
    return c, [(fx, fy, s)]


def single_sheet(name, frames):
    """A gate sheet whose pictures start at its top-left corner, so that
    the face placements of the picture are sheet coordinates."""
    width = sum(f[1].w for f in frames) + 4 * (len(frames) - 1)
    height = max(f[1].h for f in frames)
    sh = Sheet(name, width, height)
    x = 0
    for fname, c in frames:
        sh.add(fname, c, at=(x, 0))
        x += c.w + 4
    return sh


def make_gates():
    out = make_gate_holes()
    c3, f3 = gate3()
    c4, f4 = gate4()
    c5, f5 = gate5()
    out.append(single_sheet("gate3", [("gate3.png", c3)]))
    out.append(single_sheet("gate4", [("gate4_symbol.png", c4), ("vortex.png", vortex())]))
    out.append(single_sheet("gate5", [("gate5.png", c5)]))
    faces = {"gate3": (c3.h, f3), "gate4": (c4.h, f4), "gate5": (c5.h, f5)}
    return out, faces


# ------------------------------------------------------------------ capture scene

def camera_popup(kind):
    title = {"ok": "この顔で登録しますか？", "ng": "顔が見つかりませんでした", "done": "DNA組み込み完了！"}[kind]
    c = paint.panel(560, 640, title, border=BLUE if kind != "ng" else RED)
    ctx = c.ctx
    if kind == "ng":
        icon_mub(ctx, 280, 300, 70, expr="cry")
        paint.text(ctx, "明るい場所で\n正面から撮り直してね", 280, 470, 26, rgb("#6d4c41"), None)
    else:
        paint.rounded_rect(ctx, 120, 110, 320, 320, 20)
        ctx.set_source_rgb(*rgb("#e3f2fd"))
        ctx.fill()
        if kind == "done":
            paint.text(ctx, "MUBにあなたの顔が宿りました", 280, 470, 24, rgb("#6d4c41"), None)
    return c


def anime_scan(k):
    c = Canvas(200, 200)
    ctx = c.ctx
    paint.face(ctx, 100, 100, 60, "smile")
    a = k / 12.0 * 2 * math.pi
    mx, my = 100 + 36 * math.cos(a), 100 + 30 * math.sin(a)
    ctx.set_source_rgb(*OUTLINE)
    ctx.set_line_width(10)
    ctx.move_to(mx + 20, my + 20)
    ctx.line_to(mx + 44, my + 44)
    ctx.stroke()
    paint.ellipse(ctx, mx, my, 28, 28)
    ctx.set_source_rgba(0.7, 0.9, 1, 0.5)
    ctx.fill_preserve()
    ctx.set_source_rgb(*OUTLINE)
    ctx.set_line_width(6)
    ctx.stroke()
    return c


def anime_build(k):
    c = Canvas(200, 200)
    ctx = c.ctx
    for i in range(10):
        y = 20 + i * 16
        t = k / 12.0 * 2 * math.pi + i * 0.6
        x1, x2 = 100 + 50 * math.sin(t), 100 - 50 * math.sin(t)
        ctx.move_to(x1, y)
        ctx.line_to(x2, y)
        ctx.set_source_rgb(*lighter(BLUE, 0.4))
        ctx.set_line_width(4)
        ctx.stroke()
        front = math.cos(t) > 0
        paint.circle(ctx, x1, y, 8 if front else 6, PINK, width=2)
        paint.circle(ctx, x2, y, 6 if front else 8, BLUE, width=2)
    return c


def make_capture():
    sh = Sheet("picture_compose", 2048)
    bg = Canvas(640, 1400)
    ctx = bg.ctx
    ctx.rectangle(0, 0, 640, 1400)
    ctx.set_source_rgb(*rgb("#e3f2fd"))
    ctx.fill()
    for j in range(0, 1400, 80):
        for i in range(0, 640, 80):
            x, y = i + (40 if (j // 80) % 2 else 0), j + 40
            paint.heart_path(ctx, x, y, 9) if (i + j) % 160 == 0 else paint.star_path(ctx, x, y, 10, 4)
            ctx.set_source_rgb(*rgb("#bbdefb"))
            ctx.fill()
    sh.add("bg_pattern.png", bg)
    bar = Canvas(640, 96)
    bar.ctx.rectangle(0, 0, 640, 96)
    paint.fill_shape(bar.ctx, BLUE, width=0, outline=None)
    paint.text(bar.ctx, "DNA（顔）登録", 340, 48, 36, WHITE, darker(BLUE, 0.5))
    sh.add("bar_dna_signup.png", bar)
    sh.add("btn_back_off.png", paint.button(120, 64, "もどる", rgb("#78909c"), size=24))
    sh.add("btn_back_on.png", paint.button(120, 64, "もどる", rgb("#78909c"), pressed=True, size=24))
    for kind, name in (("ok", "popup_certification_ok.png"), ("ng", "popup_certification_ng.png"),
                       ("done", "popup_signup_done.png")):
        sh.add(name, camera_popup(kind))
    for key, label, col in (("ng", "撮り直す", RED), ("ok", "OK", GREEN), ("done", "完了", ORANGE)):
        sh.add("btn_signup_%s_off.png" % key, paint.button(220, 80, label, col))
        sh.add("btn_signup_%s_on.png" % key, paint.button(220, 80, label, col, pressed=True))
    base = Canvas(300, 300)
    paint.circle(base.ctx, 150, 150, 140, WHITE, width=6)
    sh.add("bar_animation.png", base)
    for k in range(12):
        sh.add("anime_discrimination_%d.png" % k, anime_scan(k))
        sh.add("anime_signup_%d.png" % k, anime_build(k))
    frame = Canvas(400, 10)
    paint.rounded_rect(frame.ctx, 0, 0, 400, 10, 5)
    frame.ctx.set_source_rgb(*rgb("#546e7a"))
    frame.ctx.fill()
    sh.add("bg_howlong.png", frame)
    fill = Canvas(4, 10)
    fill.ctx.rectangle(0, 1, 4, 8)
    fill.ctx.set_source_rgb(*rgb("#76ff03"))
    fill.ctx.fill()
    sh.add("howlong.png", fill)
    return sh


def opening_button(pressed):
    def cam(ctx, cx, cy):
        paint.rounded_rect(ctx, cx - 24, cy - 16, 48, 34, 8)
        paint.fill_shape(ctx, WHITE, width=3, shade=False)
        paint.circle(ctx, cx, cy + 1, 10, rgb("#455a64"), width=3)
    return paint.button(380, 100, "カメラを起動", ORANGE, pressed=pressed, icon=cam, size=32)


def make_opening():
    sh = Sheet("opening", 2048)
    bg = Canvas(640, 1400)
    ctx = bg.ctx
    paint.vertical_gradient(ctx, 640, 1400, rgb("#fff3e0"), rgb("#ffe0b2"))
    for i in range(7):
        characters.mub_body(ctx, 60 + i * 88, 960 - (i % 2) * 30, 34, face_r=26, expr="happy" if i % 2 else "smile")
    sh.add("bg_opening.png", bg)
    for k, line in enumerate(("あなたの顔（DNA）を", "MUBに組み込みます", "カメラで顔を撮ろう！")):
        t = Canvas(600, 140)
        paint.text(t.ctx, line, 300, 70, 48, [ORANGE, PINK, BLUE][k], WHITE, outline_w=10)
        sh.add("txt_opening_%d.png" % (k + 1), t)
    sh.add("btn_opening_off.png", opening_button(False))
    sh.add("btn_opening_on.png", opening_button(True))
    return sh


# ------------------------------------------------------------------ plain pictures

def splash():
    """The splash picture: 1400 units tall so that tall screens are covered;
    a 16:9 screen shows its middle 1136 (the texts stay inside that)."""
    w, h = 640, 1400
    top = (h - 1136) // 2
    c = Canvas(w, h)
    ctx = c.ctx
    paint.vertical_gradient(ctx, w, h, rgb("#ffe082"), rgb("#ffab91"))
    fx, fy, s, rot = 382, h - 603, 2.2, 20
    for i in range(16):
        a = math.radians(i * 22.5)
        ctx.move_to(fx, fy)
        ctx.line_to(fx + 1000 * math.cos(a - 0.08), fy + 1000 * math.sin(a - 0.08))
        ctx.line_to(fx + 1000 * math.cos(a + 0.08), fy + 1000 * math.sin(a + 0.08))
        ctx.close_path()
        ctx.set_source_rgba(1, 1, 1, 0.25)
        ctx.fill()
    r = characters.radius(s)
    ctx.save()
    ctx.translate(fx, fy)
    ctx.rotate(math.radians(rot))
    characters.mub_body(ctx, 0, 10, r * 1.2, face_r=r, expr="happy", rot=0)
    ctx.restore()
    for (x, y, rr) in ((90, 860, 44), (180, 960, 34), (560, 930, 38)):
        characters.mub_body(ctx, x, y + top, rr, face_r=rr * 0.78, expr="smile")
    paint.text(ctx, "Quindle", 320, 130 + top, 96, ORANGE, WHITE, outline_w=16)
    paint.text(ctx, "〜MUBを育てよう〜", 320, 230 + top, 36, WHITE, rgb("#e65100"), outline_w=8)
    paint.text(ctx, "通信中…", 320, 1070 + top, 30, WHITE, rgb("#e65100"), outline_w=6)
    return c, (fx, fy, s)


TUTORIAL = [
    ("MUBを産もう！", "穴をタップすると\nMUBが産まれるよ。\nまずは15回タップ！", "tap"),
    ("施設を買おう！", "MUBが貯まったら\n施設を買おう。\n施設はMUBを自動で産むよ。", "buy"),
    ("自動で産まれる！", "施設があると\n部屋にもMUBが増えていくよ。\nでも…何か来たみたい！", "auto"),
    ("REZE襲来！", "REZEはMUBを食べてしまう\n天敵だよ。\nREZEをタップして追い払おう！", "cat"),
    ("ビンタ成功！", "追い払うとボーナスMUBが\nもらえるよ。\n次の施設も買ってみよう！", "slap"),
    ("ショップ解放！", "ショップで穴やアイテムを\n買うと生産力がアップ！\nどんどん増やそう！", "shop"),
]


def tutorial_picture(i):
    title, body, kind = TUTORIAL[i]
    c = paint.panel(560, 720, title)
    ctx = c.ctx
    cx, cy = 280, 270
    paint.rounded_rect(ctx, 60, 100, 440, 320, 24)
    ctx.set_source_rgb(*rgb("#e8f5e9"))
    ctx.fill()
    if kind == "tap":
        paint.oval(ctx, cx, cy + 60, 110, 40, rgb("#a1765a"), width=4)
        paint.oval(ctx, cx, cy + 60, 84, 28, rgb("#3b2a24"), width=2, shade=False)
        icon_mub(ctx, cx - 20, cy - 30, 44, expr="happy")
        for k, rr in enumerate((26, 40, 54)):
            ctx.arc(cx + 110, cy - 40, rr, 0, 2 * math.pi)
            ctx.set_source_rgba(*ORANGE, 0.9 - k * 0.25)
            ctx.set_line_width(5)
            ctx.stroke()
        paint.circle(ctx, cx + 110, cy - 40, 14, rgb("#ffe0b2"), width=3)
        paint.text(ctx, "タップ！", cx + 110, cy - 120, 34, ORANGE, WHITE, outline_w=8)
    elif kind == "buy":
        fc = characters.fac_blue_mub(False)[1]
        c.paste(fc, cx - 200, cy - 80)
        c.paste(paint.button(160, 80, "購入", GREEN), cx + 40, cy - 20)
    elif kind == "auto":
        for k in range(4):
            icon_mub(ctx, 130 + k * 100, cy + (k % 2) * 40, 36, expr="happy")
        paint.text(ctx, "？", 430, 150, 60, RED, WHITE, outline_w=8)
    elif kind in ("cat", "slap"):
        p = characters.cat_picture(1, 4 if kind == "slap" else 1)
        c.paste(p.canvas, cx - p.canvas.w / 2, cy - p.canvas.h / 2 + 10)
        if kind == "cat":
            icon_mub(ctx, 130, cy + 80, 30, expr="cry")
    else:
        for k, lv in enumerate((0, 2, 4)):
            draw_gate_icon(ctx, 150 + k * 130, cy, 1.1, lv)
    paint.text(ctx, body, 280, 520, 28, rgb("#5d4037"), None)
    return c


def share_picture(level):
    c = Canvas(600, 600)
    ctx = c.ctx
    paint.vertical_gradient(ctx, 600, 600, rgb("#b3e5fc"), rgb("#fff9c4"))
    draw_gate_icon(ctx, 300, 330, 3.0, level)
    for k in range(5):
        icon_mub(ctx, 80 + k * 110, 520 - (k % 2) * 20, 34, expr="happy" if k % 2 else "smile")
    paint.text(ctx, "Quindle", 300, 70, 70, ORANGE, WHITE, outline_w=12)
    paint.text(ctx, "穴レベル %d" % (level + 1), 300, 150, 36, WHITE, rgb("#0277bd"), outline_w=8)
    return c


def promo():
    c = Canvas(560, 120)
    ctx = c.ctx
    paint.rounded_rect(ctx, 3, 3, 554, 114, 24)
    paint.fill_shape(ctx, rgb("#263238"), width=4)
    paint.face(ctx, 70, 60, 40, "wink")
    paint.text(ctx, "velmora 顔合成エンジン", 310, 44, 30, WHITE, None)
    paint.text(ctx, "この技術について詳しく見る ▶", 310, 86, 20, rgb("#80cbc4"), None)
    return c


def write_plain(game_dir):
    """The pictures loaded from their own files."""
    pics = {}
    sp, face = splash()
    pics["splash.png"] = sp
    for i in range(6):
        pics["tutorial%d.png" % (i + 1)] = tutorial_picture(i)
        pics["share_%d.png" % (i + 1)] = share_picture(i)
    pics["promo_vl.png"] = promo()
    # Buttons whose pictures are read as files as well as sheet frames.
    pics["buy_btn.png"] = buy_button(False)
    pics["buy_btn_pressed.png"] = buy_button(True)
    pics["btn_tuto_ok_off.png"] = tuto_ok(False)
    pics["btn_tuto_ok_on.png"] = tuto_ok(True)
    pics["btn_skip_off.png"] = skip_button(False)
    pics["btn_skip_on.png"] = skip_button(True)
    pics["btn_opening_off.png"] = opening_button(False)
    pics["btn_opening_on.png"] = opening_button(True)
    for name, c in sorted(pics.items()):
        save_png(c.image(), os.path.join(game_dir, name))
    return pics, face
