/*
 * Holds what each tab's owner registered in file-wide tables indexed by tab number, and builds
 * layers and picture lists from them on request.
 */
#include "game/scenes/main_tabs.h"

#include "game/scenes/tab_placeholder_layer.h"

namespace main_tabs {

namespace {

TabFactory factories[kTabCount];
TabPictures pictureLists[kTabCount];
std::function<bool()> dialogShown;

}  // namespace

void setTabFactory(int tab, TabFactory factory, TabPictures pictures) {
  if (tab < 0 || tab >= kTabCount) return;
  factories[tab] = std::move(factory);
  // Tests the stored factory because the parameter has been moved from. Pictures are kept only
  // beside a factory, so a placeholder tab asks for none.
  pictureLists[tab] = factories[tab] ? std::move(pictures) : nullptr;
}

std::vector<std::string> tabPictures() {
  std::vector<std::string> all;
  for (const TabPictures& list : pictureLists) {
    if (!list) continue;
    for (std::string& picture : list()) all.push_back(std::move(picture));
  }
  return all;
}

bool hasTabFactory(int tab) { return tab >= 0 && tab < kTabCount && static_cast<bool>(factories[tab]); }

engine::Layer* createTab(int tab) {
  if (tab < 0 || tab >= kTabCount) return nullptr;
  if (factories[tab]) return factories[tab]();
  return TabPlaceholderLayer::create(tab);
}

void setDialogShownQuery(std::function<bool()> query) { dialogShown = std::move(query); }

// An empty query is tested first, since calling an empty std::function throws.
bool isDialogShown() { return dialogShown && dialogShown(); }

}  // namespace main_tabs
