// What the main scene needs from the parts that are not its own: the three
// tab layers (home playfield, shop, status) and whether a modal dialog is
// up (the back key then belongs to the dialog). Their owners register here;
// until one does, a placeholder layer stands in for a tab and no dialog
// counts as shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Layer;
}  // namespace engine

namespace main_tabs {

constexpr int kTabCount = 3;

using TabFactory = std::function<engine::Layer*()>;
// The pictures a tab's layer will load when it is made (asked just before),
// so the main scene can load them all ahead at once.
using TabPictures = std::function<std::vector<std::string>()>;
// tab: 0 home, 1 shop, 2 status. A null factory brings the placeholder back.
void setTabFactory(int tab, TabFactory factory, TabPictures pictures = nullptr);
bool hasTabFactory(int tab);
// A new autoreleased layer for the tab; null only when it cannot be made.
engine::Layer* createTab(int tab);
// The pictures of every registered tab, in tab order.
std::vector<std::string> tabPictures();

void setDialogShownQuery(std::function<bool()> query);
bool isDialogShown();

}  // namespace main_tabs
