/*
 * Fills the share text from the current game state and formats its numbers. The text is built anew
 * on each call, so it shows the counts of that moment.
 */
#include "game/ui/share_content.h"

#include <cmath>
#include <cstdio>

#include "game/state/game_data.h"
#include "game/state/text_util.h"

std::string shareRateText(double rate) {
  // Rounding happens before the split, so a carry reaches the whole part: 0.96 becomes 10 tenths,
  // that is 1 and 0. Zero, negative and NaN rates all give 0 tenths.
  const unsigned long long tenths = rate > 0 ? static_cast<unsigned long long>(std::llround(rate * 10.0)) : 0;
  std::string whole;
  TextUtil::seperateByKanji(whole, tenths / 10);
  char text[96];
  std::snprintf(text, sizeof text, "%s.%.0f", whole.c_str(), static_cast<double>(tenths % 10));
  return text;
}

ShareContent buildShareContent() {
  GameData* game = GameData::getInstance();
  std::string born;
  TextUtil::seperateByKanji(born, game->getNumberOfMouseBorn());
  ShareContent content;
  content.text = game->getShareText();
  // The longer marker has to go first, because "**" also matches inside "***".
  TextUtil::replace(content.text, "***", born);
  TextUtil::replace(content.text, "**", shareRateText(game->getTotalMpsWithoutBoost()));
  content.link = game->getShareUrl();
  char picture[32];
  // Levels count from 0 and pictures from 1, so level 0 takes share_1.png.
  std::snprintf(picture, sizeof picture, "share_%d.png", game->getCurrentGateLevel() + 1);
  content.picture = picture;
  return content;
}

std::string firstBirthLabel() {
  std::string label;
  TextUtil::formatYYYYMMDD(label, GameData::getInstance()->getDayMouseBornFirst());
  return label;
}
