#include "game/scenes/main_tabs.h"

#include "game/scenes/tab_placeholder_layer.h"

namespace main_tabs {

namespace {

TabFactory factories[kTabCount];
std::function<bool()> dialogShown;

}  // namespace

void setTabFactory(int tab, TabFactory factory) {
  if (tab >= 0 && tab < kTabCount) factories[tab] = std::move(factory);
}

bool hasTabFactory(int tab) { return tab >= 0 && tab < kTabCount && static_cast<bool>(factories[tab]); }

engine::Layer* createTab(int tab) {
  if (tab < 0 || tab >= kTabCount) return nullptr;
  if (factories[tab]) return factories[tab]();
  return TabPlaceholderLayer::create(tab);
}

void setDialogShownQuery(std::function<bool()> query) { dialogShown = std::move(query); }

bool isDialogShown() { return dialogShown && dialogShown(); }

}  // namespace main_tabs
