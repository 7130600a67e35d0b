/*
 * Holds the prologue's text as a constant table that PrologueScene reads in index order. Text and
 * font size together set the height of a block's label, and the scene turns that height into time,
 * so adding a line or changing a size here also moves the start of the blocks after it.
 */
#include "game/scenes/prologue_roll.h"

namespace {

constexpr float kNarration = 24.f;
// The larger type makes a taller block, which holds the next one back for longer.
constexpr float kSoundWord = 70.f;

}  // namespace

// Lines of a single space pace the scroll between the sentences.
const std::array<PrologueBlock, kPrologueBlocks> kPrologueRoll = {{
    {kNarration,
     "202X年　ARE世界大戦 勃発\n \n人類は ついに\n核をも超える兵器を\n作り出してしまった\n \n"},
    {kSoundWord, "\nドーーーン！\n\n"},
    {kNarration, " \nその爆弾は\n一瞬にして\nすべてを飲み込んだ\n \n"},
    {kSoundWord, "\nゴゴゴゴゴ\n\n"},
    {kNarration,
     " \n人類は滅亡したかに見えた\n \nしかし 人類は\n思っていたより\nしぶとかった\n \nそして 次の瞬間\n \n"},
    {kSoundWord, "\nドーーーーーーン！\n\n"},
    {kNarration, " \n爆弾とともに\n隕石が地球に衝突\n \nすべてが\n破壊しつくされた\n \n"},
    {kSoundWord, "\nドドドドドドドド！\n\n"},
    {kNarration, " \nそれでも\n人類は絶えなかった\n \nそして\nさらにその次の瞬間\n \n"},
    {kSoundWord, "\nフェシャアアアアアアアアア！\n\n"},
    {kNarration, " \n爆弾と隕石に加えて\n氷河期がやってきた\n \n"},
    {kSoundWord, "\nファァァァァァァ\n\n"},
    {kNarration,
     " \nそれでも人類は\nわりと平気だった\n \nところが\nタンスの角に小指をぶつけて\nついに人類は絶滅した\n \n"},
    {kNarration,
     " \nもう 一人として\n生き残っている者は\nいない……\n \n \n \n \n……はず\n \n \n \n \n"
     "……あれ？\n \n \n \n \nなにか いる……？\n \n \n \n \n"},
}};
