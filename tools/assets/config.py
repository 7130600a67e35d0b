"""The default configuration document (init_v2.json), the one the desktop
host serves to the game.

Pacing, with the tap at gate level 0 giving one creature:
- the tutorial's 15 taps (plus the first creature) buy facility 0 at 15;
- a live cat comes 1.5 to 4 minutes after the tutorial;
- each facility costs about 8 to 15 times the one before it while making
  about 5 to 6 times as much, so the later ones take hours of production;
- every owned unit makes the next one 15 % dearer.
"""
import json

FACILITIES = [
    # name, desc, price, mps, max, auto birth ms, room creatures, floor creatures
    ("ブルーMUB", "青いMUBがのんびりMUBを産む。すべてのはじまり。", 15, 0.2, 50, 4000, 3, 6),
    ("サイバイMUB", "植木鉢から生えてくるMUB。水をあげると元気になる。", 100, 1.0, 50, 3500, 4, 6),
    ("アダムとイヴとMUB", "楽園の三角関係から、なぜかMUBが産まれる。", 1100, 8.0, 50, 3000, 5, 7),
    ("ドラゴンMUB", "炎の力でMUBをどんどん孵す。", 12000, 47.0, 50, 2600, 6, 7),
    ("ウミガメ仙人", "長生きの知恵でMUBを育てる仙人。ヒゲが自慢。", 130000, 260.0, 50, 2200, 7, 8),
    ("巫女MUB", "祈りをささげるとMUBが舞い降りる。", 1400000, 1400.0, 50, 1900, 8, 8),
    ("産ませてMUB", "男を目の前にすると、MUBを産みたくなる謎の生物。", 20000000, 7800.0, 50, 1600, 9, 9),
    ("マンボウMUB", "一度に三億個の卵を産むと言われる。", 330000000, 44000.0, 50, 1300, 10, 9),
    ("シシシ神", "森の神様。歩いた跡にMUBが芽吹く。", 5100000000, 260000.0, 50, 1100, 11, 10),
    ("ピッコMUB", "神様と融合したMUB。生産力は神の領域。", 75000000000, 1600000.0, 50, 900, 12, 10),
    ("MUB惑星", "惑星まるごとMUB工場。宇宙がMUBで満ちていく。", 1000000000000, 10000000.0, 30, 700, 12, 12),
]

ITEM_WORDS = [
    ("肥料", "MUBのごはん"), ("じょうろ", "たっぷりの水"), ("りんご", "禁断の果実"), ("火の玉", "竜の吐息"),
    ("竜宮の玉", "海の宝"), ("神楽鈴", "清らかな音"), ("ハート", "あふれる愛"), ("泡のベッド", "ふかふかの寝床"),
    ("森のしずく", "神様の恵み"), ("後光", "まぶしい光"), ("流れ星", "宇宙の奇跡"),
]
ITEM_STEPS = [("", 1, 20, 2.0), ("ゴールド", 10, 400, 4.0), ("レジェンド", 25, 20000, 8.0)]

GATES = [
    ("MUBの穴", "ただの穴。タップするとMUBが1匹出てくる。", "", 0, 1, 0, 1.0),
    ("MUBの穴（改）", "枠のついた穴。タップで3匹出てくる。生産力1.1倍。", "穴を100回タップすると解放", 500, 3, 100, 1.1),
    ("MUBの井戸", "深い井戸からMUBが湧き出す。タップで20匹。生産力1.25倍。", "穴を500回タップすると解放", 20000, 20, 500, 1.25),
    ("MUBのおうち", "お母さんが見守るおうち。タップで200匹。生産力1.5倍。", "穴を1500回タップすると解放", 2000000, 200, 1500, 1.5),
    ("MUB神社", "阿と吽が守る神社。タップで5000匹。生産力2倍。", "穴を4000回タップすると解放", 300000000, 5000, 4000, 2.0),
    ("真実の像", "真実に辿り着いた者の像。タップで10万匹。生産力3倍。", "穴を10000回タップすると解放", 50000000000, 100000, 10000, 3.0),
]

CASES = [
    ("マシーンケース", "往復ビンタマシーンを1台しまえる。", 1000, 1),
    ("マシーンラック", "往復ビンタマシーンを3台しまえる。", 50000, 3),
    ("マシーン倉庫", "往復ビンタマシーンを5台しまえる。", 5000000, 5),
    ("マシーン工場", "往復ビンタマシーンを10台しまえる。", 1000000000, 10),
    ("マシーン要塞", "往復ビンタマシーンを20台しまえる。", 500000000000, 20),
]

CATS = [
    ("とうふREZE", "やわらかいREZE。食べる量は少なめだが油断は禁物。"),
    ("とりREZE", "空から舞い降りるREZE。すばしっこい。"),
    ("ビッグマンREZE", "とにかく大きいREZE。一口が大きい。"),
    ("ケルベロスREZE", "頭が三つのREZE。三倍食べる。"),
    ("わっかREZE", "顔の輪をつけたREZE。見つめられると動けない。"),
    ("100顔のREZE", "危険度最高レベルのREZE。1度の捕食数は時に億を超える。"),
]


def document():
    facilities = [
        {"name": n, "desc": d, "price": p, "mps": m, "coefficient": 1.15, "max": mx,
         "auto_mouse_time": t, "init_mouse_view": v, "mouse_max": f}
        for (n, d, p, m, mx, t, v, f) in FACILITIES
    ]
    items = []
    for fi, (n, d, p, m, mx, t, v, f) in enumerate(FACILITIES):
        word, what = ITEM_WORDS[fi]
        for (grade, unlock, times, bonus) in ITEM_STEPS:
            items.append({
                "name": "%s%s" % (grade, word),
                "desc": "%sで「%s」の生産力が%g倍になる。" % (what, n, bonus),
                "lock_desc": "「%s」を%d個持つと解放" % (n, unlock),
                "price": p * times, "facility": fi, "unlock_level": unlock, "bonus": bonus,
            })
    gates = [{"name": n, "desc": d, "lock_desc": ld, "price": p, "tap_add": ta, "unlock_tap": ut, "bonus": b}
             for (n, d, ld, p, ta, ut, b) in GATES]
    cases = [{"name": n, "desc": d, "price": p, "max": mx} for (n, d, p, mx) in CASES]
    return {
        "facilities": facilities,
        "gate": gates,
        "items": items,
        "jarashicase": cases,
        "mouse_max": 20,
        "jarashi_desc": "アプリを閉じている間にREZEが来ると、自動で往復ビンタして追い払う。1回使うとなくなる。",
        "jarashi_price": 500,
        "jarashi_coefficient": 1.5,
        "cat_min_interval": 1800,
        "cat_max_interval": 5400,
        "cat_eat_rate": [0.01, 0.02, 0.03, 0.05, 0.08, 0.12],
        "cat_eat_count": 3,
        "cat_eat_interval": 5,
        "cat_bonus": 30,
        "cat_active_min_interval": 90,
        "cat_active_max_interval": 240,
        "inactive_mps_rate": 0.5,
        "inactive_valid_time": 28800,
        "share_text": "MUBを***匹産みました！いまは毎秒**匹のMUBが誕生中！ #MUB",
        "share_url": "https://quindle.example/",
        "tutorial_1_bonus_msg": "チュートリアルボーナス！\nMUBを100匹プレゼント！",
        "tutorial_1_bonus": 100,
        "tutorial_2_bonus_msg": "チュートリアル完了！\nMUBを500匹プレゼント！",
        "tutorial_2_bonus": 500,
        "wall_ad_on_off": False,
        "incentive_share_bonus": 2.0,
        "incentive_share_bonus_time": 1800,
        "incentive_share_title": "シェアでブースト！",
        "incentive_share_desc": "シェアすると30分間MUBの生産力が2倍！",
        "incentive_share_invalid_time": 14400,
        "incentive_share_invalid_desc": "ブーストは4時間に1回までです。\nしばらく待ってからシェアしてね。",
        "photo_share_title": "シェアで顔を再登録",
        "photo_share_desc": "シェアするとすぐに顔を撮り直せます。",
        "photo_invalid_time": 86400,
        "camo": False,
        "cat_alert": [{"title": t, "desc": d} for (t, d) in CATS],
        "wall_ad": {"amoad": 50, "imobile": 50},
        "interstitial_ad": {"nend": 50, "imobile": 50},
        "icon_ad": {"appvador": 50, "web": 50},
    }


def write(path):
    with open(path, "w", encoding="utf-8") as fp:
        json.dump(document(), fp, ensure_ascii=False, indent=1)
        fp.write("\n")
