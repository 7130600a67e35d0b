/*
 * Fills the visible area with a layer that shows only a tab's name. create() hands the result of
 * initWithTab() to autoreleased(), so a bad tab number is reported as a failed init.
 */
#include "game/scenes/tab_placeholder_layer.h"

#include "platform/engine/director.h"
#include "platform/engine/label.h"

namespace {

const char kFont[] = "fonts/FOT-SlumpStd-DB.ttf";
// Indexed by the tab number, so the order matters: tab 1 shows the second name.
const char* const kTabNames[] = {"ホーム", "ショップ", "ステータス"};
constexpr float kFontSize = 40.f;

}  // namespace

TabPlaceholderLayer* TabPlaceholderLayer::create(int tab) {
  auto* layer = new TabPlaceholderLayer();
  return engine::autoreleased(layer, layer->initWithTab(tab));
}

bool TabPlaceholderLayer::initWithTab(int tab) {
  // The range is checked before the number indexes kTabNames; a new tab needs a name there and a
  // higher limit here.
  if (!Layer::init() || tab < 0 || tab > 2) return false;
  tab_ = tab;
  const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
  setContentSize(visible);
  if (engine::Label* name = engine::Label::create(kTabNames[tab], kFont, kFontSize)) {
    name->setColor(engine::Color3B(90, 60, 30));
    name->setPosition(engine::Vec2(visible.width / 2, visible.height / 2));
    addChild(name);
  }
  return true;
}
