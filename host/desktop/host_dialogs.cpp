/*
 * Queues dialog requests and shows the front one as a node tree drawn over the game, while a
 * filter decides whether input goes to the dialog or the game. Opening, answering and building
 * form a cycle: the first request is built at once, and an answer removes it and builds the next.
 * Hit testing uses rectangles stored during the build, so they must match the buttons drawn.
 */
#include "host/desktop/host_dialogs.h"

#include <algorithm>

#include "platform/engine/color.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/renderer.h"

namespace desktop {

namespace {

const char kFont[] = "fonts/FOT-SlumpStd-DB.ttf";  // the packaged font the game's labels use
const engine::Color4B kDim(0, 0, 0, 150);
const engine::Color4B kPanel(255, 250, 240, 255);
const engine::Color4B kButton(240, 140, 60, 255);
const engine::Color3B kText(60, 40, 30);
const engine::Color3B kButtonText(255, 255, 255);
constexpr float kSideMargin = 50.f;   // from the screen's sides to the panel
constexpr float kInset = 30.f;        // inside the panel
constexpr float kGap = 20.f;
constexpr float kTitleSize = 28.f;
constexpr float kMessageSize = 26.f;
constexpr float kButtonTextSize = 26.f;
constexpr float kButtonHeight = 70.f;

engine::Label* textLabel(const std::string& text, float size, float wrapWidth, const engine::Color3B& color) {
  // Height 0 leaves the height to the wrapped text; build() reads it back to size the panel.
  engine::Label* label = engine::Label::create(text, kFont, size, engine::Size(wrapWidth, 0.f),
                                               engine::TextHAlignment::Center);
  if (label) label->setColor(color);
  return label;
}

}  // namespace

HostDialogs::HostDialogs() = default;
HostDialogs::~HostDialogs() = default;

void HostDialogs::open(HostDialogRequest request) {
  // Must come before the clamp, whose upper bound would be -1 for an empty list.
  if (request.buttons.empty()) request.buttons.push_back("OK");
  // With two buttons, a cancelButton of 5 becomes 1 and -1 becomes 0.
  request.cancelButton = std::clamp(request.cancelButton, 0, static_cast<int>(request.buttons.size()) - 1);
  queue_.push_back(std::move(request));
  // A request behind an open dialog only waits; rebuilding here would lose a press in progress.
  if (queue_.size() == 1) build();
}

std::string HostDialogs::shownText() const {
  if (queue_.empty()) return "";
  const HostDialogRequest& front = queue_.front();
  return front.title.empty() ? front.message : front.title + "\n" + front.message;
}

// The dim layer over the whole screen, the panel in its middle: title,
// wrapped message, the buttons in one row at the bottom.
void HostDialogs::build() {
  // Cleared before the empty check, so closing the last dialog leaves no tree, no hit areas and no
  // press that could carry over.
  root_.reset();
  buttonRects_.clear();
  pressed_ = -1;
  if (queue_.empty()) return;
  const HostDialogRequest& request = queue_.front();
  const engine::Size screen = engine::Director::getInstance()->getDesignResolutionSize();
  const float panelWidth = std::max(screen.width - 2.f * kSideMargin, 200.f);
  const float textWidth = panelWidth - 2.f * kInset;

  engine::Label* title = request.title.empty() ? nullptr : textLabel(request.title, kTitleSize, textWidth, kText);
  engine::Label* message = textLabel(request.message, kMessageSize, textWidth, kText);
  const float titleHeight = title ? title->getContentSize().height + kGap : 0.f;
  const float messageHeight = message ? message->getContentSize().height : 0.f;
  // Without a title and with a message 100 high this gives 30 + 0 + 100 + 20 + 70 + 30 = 250.
  const float panelHeight = kInset + titleHeight + messageHeight + kGap + kButtonHeight + kInset;

  engine::Node* root = engine::Node::create();
  root->setContentSize(screen);
  root->addChild(engine::LayerColor::create(kDim, screen.width, screen.height));
  engine::LayerColor* panel = engine::LayerColor::create(kPanel, panelWidth, panelHeight);
  const engine::Vec2 panelAt((screen.width - panelWidth) / 2.f, (screen.height - panelHeight) / 2.f);
  panel->setPosition(panelAt);
  root->addChild(panel);

  // The y axis points up, so top starts under the upper inset and moves down. In the 250 high
  // panel it is 220, the message spans 120 to 220, and the buttons end at 100, one gap below.
  float top = panelHeight - kInset;
  if (title) {
    title->setPosition(panelWidth / 2.f, top - title->getContentSize().height / 2.f);
    panel->addChild(title);
    top -= titleHeight;
  }
  if (message) {
    message->setPosition(panelWidth / 2.f, top - messageHeight / 2.f);
    panel->addChild(message);
  }

  const int n = static_cast<int>(request.buttons.size());
  // On a screen 640 wide the panel is 540 and the text 480, so two buttons get (480 - 20) / 2 =
  // 230 each, at x 30 and 280. The second ends at 510, the right inset.
  const float buttonWidth = (textWidth - kGap * static_cast<float>(n - 1)) / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const engine::Vec2 at(kInset + static_cast<float>(i) * (buttonWidth + kGap), kInset);
    engine::LayerColor* button = engine::LayerColor::create(kButton, buttonWidth, kButtonHeight);
    button->setPosition(at);
    button->setTag(i);
    if (engine::Label* text = textLabel(request.buttons[static_cast<size_t>(i)], kButtonTextSize, buttonWidth,
                                        kButtonText)) {
      text->setPosition(buttonWidth / 2.f, kButtonHeight / 2.f);
      button->addChild(text);
    }
    panel->addChild(button);
    // The button is placed relative to the panel, but touches arrive in screen coordinates, so the
    // panel's origin is added. On the 640 wide screen the first button's area starts at 50 + 30 =
    // 80.
    buttonRects_.emplace_back(panelAt.x + at.x, panelAt.y + at.y, buttonWidth, kButtonHeight);
  }
  root_ = root;
}

engine::Vec2 HostDialogs::toDesign(float surfaceX, float surfaceY) const {
  return engine::Director::getInstance()->frameToDesign(surfaceX, surfaceY);
}

int HostDialogs::buttonAt(const engine::Vec2& design) const {
  for (size_t i = 0; i < buttonRects_.size(); ++i) {
    if (buttonRects_[i].containsPoint(design)) return static_cast<int>(i);
  }
  return -1;
}

void HostDialogs::touch(engine::TouchPhase phase, float surfaceX, float surfaceY) {
  if (queue_.empty()) return;
  // Worked out from the current position, so sliding off a button and back before release still
  // counts as a press.
  const int at = buttonAt(toDesign(surfaceX, surfaceY));
  switch (phase) {
    case engine::TouchPhase::Began:
      pressed_ = at;
      break;
    case engine::TouchPhase::Moved:
      break;
    case engine::TouchPhase::Ended:
      // The test for -1 matters: a touch that began and ended beside the buttons has -1 on both
      // sides.
      if (pressed_ >= 0 && at == pressed_) {
        answer(at);
        // answer() has already reset pressed_, and its callback may have opened another dialog.
        return;
      }
      pressed_ = -1;
      break;
    case engine::TouchPhase::Cancelled:
      pressed_ = -1;
      break;
  }
}

void HostDialogs::backKey() {
  if (!queue_.empty()) answer(queue_.front().cancelButton);
}

// Needs a non-empty queue, which both callers check. The request is moved out and removed before
// its callback runs, so the callback sees the next state and may itself call open().
void HostDialogs::answer(int button) {
  HostDialogRequest answered = std::move(queue_.front());
  queue_.pop_front();
  build();  // the next request, if one waits
  if (answered.answered) answered.answered(button);
}

void HostDialogs::draw() {
  engine::Renderer* renderer = engine::Renderer::current();
  if (renderer && root_) renderer->drawScene(root_.get());
}

void DialogInputFilter::touch(engine::TouchPhase phase, int id, float x, float y) {
  const bool ends = phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Cancelled;
  // A touch the game took before a dialog opened ends in the game.
  if (appTouchDown_ && phase != engine::TouchPhase::Began) {
    // If a dialog opened during the game's touch, the next move reaches the game as a cancel, so
    // the game doesn't hold a press forever; a real end is passed on as it is.
    app_->touch(dialogs_->shown() && !ends ? engine::TouchPhase::Cancelled : phase, id, x, y);
    // After such a cancel, the rest of the touch goes to the dialog, where no button is pressed,
    // so its end answers nothing.
    if (ends || dialogs_->shown()) appTouchDown_ = false;
    return;
  }
  if (dialogs_->shown()) {
    dialogs_->touch(phase, x, y);
    return;
  }
  if (phase == engine::TouchPhase::Began) appTouchDown_ = true;
  app_->touch(phase, id, x, y);
}

void DialogInputFilter::backKey() {
  if (dialogs_->shown()) {
    dialogs_->backKey();
    return;
  }
  app_->backKey();
}

}  // namespace desktop
