/*
 * Holds the tables that drive the building of the character models, and adds up their frame
 * counts. The folder names, neck rotations and frame lists are parallel arrays: one index picks
 * the same template in all three, so an entry inserted, removed or moved in one has to be changed
 * likewise in the others. The tips are a separate list with an index of its own.
 */
#include "game/face/character_templates.h"

// Each name serves twice, as the folder the model is read from and as the stem of the picture
// files, so renaming one changes both. Too few names would still compile and leave null pointers
// at the end.
const char* const kNarikiriTemplates[kTemplateCount] = {
    "splash",           "main",
    "seisan01_mub_blue", "seisan02_saibaman",
    "seisan03_adameve", "seisan04_dragon",
    "seisan05_umigame", "seisan06_miko",
    "seisan07_umasete", "seisan08_mambow",
    "seisan09_shishishigami", "seisan10_pikko",
    "seisan11_planet1", "seisan11_planet2",
    "seisan11_planet3", "reze_bigman",
    "reze_hundred",     "reze_kerberos",
    "reze_tohu",        "reze_tori",
    "reze_wa1",         "reze_wa2",
    "shop_haha",        "shop_hane_a",
    "shop_hane_un",     "shop_shinjitsu",
};

// Six rows to a line, matched to the names by position alone: the fifth row, {2.2, 12.8, -15.5},
// belongs to index 4, seisan03_adameve. A forgotten row would still compile, shift the later ones
// and leave zeros at the end.
const float kTemplateRenderParams[kTemplateCount][3] = {
    {0, 0, 5},    {0, 0, 0},     {0, 0, 0},          {0, 0, 0},     {2.2f, 12.8f, -15.5f}, {3.5f, 19.5f, 32.7f},
    {0, 0, 0},    {0, 0, 0},     {0, 0, 0},          {1.9f, -7.6f, -32.7f}, {0, 0, 0},   {0, 0, 40},
    {0, 0, 0},    {0, 0, 0},     {0, 0, 0},          {10.7f, 0, 7.5f},      {0, 0, 0},   {0, 0, 8},
    {0, 0, 0},    {0, 0, 0},     {0, 0, 0},          {0, 0, 0},     {0, 0, 0},            {5.7f, -10.6f, -9.4f},
    {2.4f, 16.4f, 17}, {0, 0, 0},
};

namespace {

// The frames of the templates with expressions 9 to 11 and 9 to 12, eyes open.
constexpr TemplateFrames kThreeExpressions = {3, {{9, 0, 0, 0, ""}, {10, 0, 0, 0, ""}, {11, 0, 0, 0, ""}}};
// Files are numbered by position and not by expression, so expression 12 in the fourth slot ends
// up in "<folder name>_4.png".
constexpr TemplateFrames kFourExpressions = {
    4, {{9, 0, 0, 0, ""}, {10, 0, 0, 0, ""}, {11, 0, 0, 0, ""}, {12, 0, 0, 0, ""}}};
// A single open-eyed frame with expression 9, written as "<folder name>_1.png".
constexpr TemplateFrames kOneSmile = {1, {{9, 0, 0, 0, ""}}};

}  // namespace

// The count drives the render loop and has to match the slots filled in: a higher one would render
// zeroed slots as expression 0, a lower one would drop frames. In {1, {{10, 0, 0, 1, ""}}} there
// is one frame with expression 10, both eyes open, the lens shown and no item.
const TemplateFrames kTemplateFrames[kTemplateCount] = {
    {1, {{9, 1, 1, 0, ""}}},                                   // splash
    kThreeExpressions,                                         // main
    {1, {{10, 0, 0, 1, ""}}},                                  // seisan01_mub_blue
    kOneSmile,                                                 // seisan02_saibaman
    kOneSmile,                                                 // seisan03_adameve
    kOneSmile,                                                 // seisan04_dragon
    {1, {{9, 0, 0, 0, "hige"}}},                               // seisan05_umigame
    kOneSmile,                                                 // seisan06_miko
    kOneSmile,                                                 // seisan07_umasete
    kOneSmile,                                                 // seisan08_mambow
    kOneSmile,                                                 // seisan09_shishishigami
    kOneSmile,                                                 // seisan10_pikko
    kOneSmile,                                                 // seisan11_planet1
    kOneSmile,                                                 // seisan11_planet2
    kOneSmile,                                                 // seisan11_planet3
    kThreeExpressions,                                         // reze_bigman
    {4, {{9, 0.2f, 0.2f, 0, ""}, {10, 0, 0, 0, ""}, {11, 0, 0, 0, ""}, {12, 0, 0, 0, ""}}},  // reze_hundred
    kFourExpressions,                                          // reze_kerberos
    {4, {{9, 0, 0, 0, ""}, {10, 0, 0, 1, ""}, {11, 0, 0, 1, ""}, {12, 0, 0, 1, ""}}},         // reze_tohu
    kFourExpressions,                                          // reze_tori
    {4, {{9, 0.2f, 0.2f, 0, ""}, {10, 0, 0, 0, ""}, {11, 0.6f, 0.6f, 0, ""}, {12, 0.6f, 0.6f, 0, ""}}},  // reze_wa1
    {4,
     {{9, 0.2f, 0.2f, 0, ""}, {10, 0, 0, 0, ""}, {11, 0.6f, 0.6f, 0, "higel"}, {12, 0.6f, 0.6f, 0, "higer"}}},  // reze_wa2
    {1, {{9, 0.5f, 0.5f, 0, ""}}},                             // shop_haha
    kOneSmile,                                                 // shop_hane_a
    {1, {{10, 0, 0, 0, ""}}},                                  // shop_hane_un
    kOneSmile,                                                 // shop_shinjitsu
};

// Shown from first to last as the templates progress. Line breaks are part of the text, and
// changeTips wraps a tip that is still too wide.
const char* const kSynthesisTips[kSynthesisTipCount] = {
    "ただいま、「アダムとイヴとMUB」に顔を適応中。\n施設解放で見れるようになります。\n彼らは三角関係。",
    "REZEはMUBが産まれる工程で、産まれでた突然変異。\nMUBを捕食する天敵中の天敵。\n往復ビンタで追い返しましょう。",
    "ただいま、「ピッコMUB」に顔を適応中。\n施設解放で見れるようになります。\n神様との融合で生産力UP！",
    "友達よりも面白い顔を登録しましょう。\n芸能人などの顔でMUBを育てるとまた違う面白さがあります。\n顔登録は１日１回、シェアすることで何度でも登録可能です。",
    "ただいま、「100顔のREZE」に顔を適応中。\n危険度最高レベルのREZE。1度の捕食数は時に億を超える。",
    "往復ビンタマシーンはとても便利です。\nアプリを開けない時、自動でREZEを追い払ってくれます。\nREZEの恐怖から少しの間、解放されます。",
    "ただいま、「産ませてMUB」に顔を適応中。\n男を目の前にすると、MUBを産みたくなる謎の生物。\n手の届かない男程、よく産む。",
    "顔の表情はアイテムによってそれぞれ違う。\nあなたのDNA（つまり顔のこと）の色々な表情をお楽しみください。",
    "ただいま、「真実のMUB」に顔を適応中\n真実に辿り着くには、兆を超える数のMUBを必要とする。\n君は辿り着けるだろうか。",
    "DNA組み込み完了の準備をしています。\nMUBが産まれたくて、ウズウズしています。\n穴をタップしまくりましょう。",
};

// 18 templates with one frame, 2 with three and 6 with four give 18 + 6 + 24 = 48.
int templateFrameTotal() {
  int total = 0;
  for (const TemplateFrames& frames : kTemplateFrames) total += frames.count;
  return total;
}
