/*
 * Builds the demonstration scene and connects it to the host. launch() creates the shared state,
 * registers the picture native and fills the scene back to front before handing it to the
 * director. The button callbacks and onPicture capture nothing and reach the scene's nodes through
 * the file-level state pointer, so they depend on launch() having run. Calls to the host go out
 * through callHost(), and a photo comes back later through onPicture. Pictures for the buttons,
 * and for the creatures when no packaged sheet is usable, are painted pixel by pixel in memory.
 */
#include "host/desktop/demo_application.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/android/bitmap.h"
#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"
#include "platform/android/log.h"
#include "platform/engine/action.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/animation.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/scene.h"
#include "platform/engine/scroll_view.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_batch_node.h"

namespace desktop {

namespace {

using engine::Vec2;

const char kFont[] = "fonts/FOT-SlumpStd-DB.ttf";
const char kFallbackFont[] = "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf";
constexpr int kCreatures = 24;
constexpr int kCell = 64;  // one creature picture on the sheet
const engine::Color3B kColours[] = {{250, 237, 214}, {214, 236, 250}, {226, 250, 214}, {250, 214, 232}};

// The pointers do not own their nodes: the scene graph does. They can be used only while the scene
// that launch() built is alive.
struct DemoState {
  engine::LayerColor* background = nullptr;
  engine::Label* counter = nullptr;
  engine::Node* photoHolder = nullptr;
  int taps = 0;
};
DemoState* state = nullptr;

// An empty full path means the packaged font was not found; the system font is then named by its
// absolute path.
std::string fontPath() {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  return files->fullPathForFilename(kFont).empty() ? kFallbackFont : kFont;
}

// A sheet of four round creatures in different colours, 4 x 64 by 64.
engine::Texture2D* makeCreatureSheet() {
  engine::Image image;
  image.width = kCell * 4;
  image.height = kCell;
  image.channels = 4;
  // All zero means fully transparent, so the pixels the loops skip stay invisible around the
  // shape.
  image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
  const uint8_t body[4][3] = {{240, 150, 60}, {90, 160, 240}, {120, 200, 90}, {230, 100, 160}};
  for (int c = 0; c < 4; ++c) {
    for (int y = 0; y < kCell; ++y) {
      for (int x = 0; x < kCell; ++x) {
        float dx = x - 31.5f, dy = y - 36.f;
        // The factor 1.3 flattens the circle: the body reaches 27 pixels to each side of its
        // centre but only 27 / sqrt(1.3), about 23.7, up and down.
        float d = std::sqrt(dx * dx + dy * dy * 1.3f);
        // The four cells lie side by side in one image row of 256 pixels. For c = 1, x = 5, y = 2
        // the index is (2 * 256 + 64 + 5) * 4 = 2324.
        uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + c * kCell + x) * 4];
        if (d > 27.f) continue;
        bool eye = (std::hypot(x - 22.f, y - 28.f) < 4.f) || (std::hypot(x - 41.f, y - 28.f) < 4.f);
        for (int k = 0; k < 3; ++k) p[k] = eye ? 30 : body[c][k];
        // Alpha fades over the last pixel to smooth the rim: d = 26.5 gives 127, while 26 or less
        // gives 255.
        p[3] = static_cast<uint8_t>(std::min(1.f, 27.f - d) * 255.f);
      }
    }
  }
  return engine::Texture2D::createWithImage(image);
}

// A rounded button picture of one colour.
engine::Sprite* makeButtonPicture(const engine::Color3B& colour) {
  engine::Image image;
  image.width = 220;
  image.height = 80;
  image.channels = 4;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Clamping x to 40..180 gives the nearest point on a horizontal line, so the distance test
      // draws a bar with round ends. On the middle row x = 2 is exactly 38 away and is painted,
      // while x = 1 is 39 away and stays clear.
      float cx = std::min(std::max(static_cast<float>(x), 40.f), 180.f), cy = 40.f;
      if (std::hypot(x - cx, y - cy) > 38.f) continue;
      uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
      p[3] = 255;
    }
  }
  return engine::Sprite::createWithTexture(engine::Texture2D::createWithImage(image));
}

engine::MenuItemSprite* makeButton(const std::string& text, const engine::Color3B& colour,
                                   const engine::MenuItem::Callback& callback) {
  engine::Sprite* normal = makeButtonPicture(colour);
  // The pressed picture halves each channel: 240, 120, 60 becomes 120, 60, 30.
  engine::Sprite* pressed = makeButtonPicture(engine::Color3B(colour.r / 2, colour.g / 2, colour.b / 2));
  engine::MenuItemSprite* item = engine::MenuItemSprite::create(normal, pressed, callback);
  engine::Label* label = engine::Label::create(text, fontPath(), 30);
  // The centre of the 220 by 80 picture made by makeButtonPicture; change both together.
  label->setPosition(Vec2(110, 40));
  item->addChild(label);
  return item;
}

// The picture native: the host's photo, shown under the title.
void JNICALL onPicture(JNIEnv* env, jclass, jobject bitmap) {
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  // The checks run left to right and locking comes last, so no failure leaves the bitmap locked.
  // Other formats are turned away because the copy below takes four bytes per pixel.
  if (!state || AndroidBitmap_getInfo(env, bitmap, &info) < 0 || info.format != ANDROID_BITMAP_FORMAT_RGBA_8888 ||
      AndroidBitmap_lockPixels(env, bitmap, &pixels) < 0) {
    android_log_print(ANDROID_LOG_ERROR, "Demo", "photo not usable");
    return;
  }
  engine::Image image;
  image.width = static_cast<int>(info.width);
  image.height = static_cast<int>(info.height);
  image.channels = 4;
  image.pixels.resize(static_cast<size_t>(info.width) * info.height * 4);
  for (uint32_t y = 0; y < info.height; ++y) {
    // Source rows start stride bytes apart, which can be more than the pixels need, while the copy
    // is packed. With 100 pixels and a stride of 448, 400 bytes are taken from each 448.
    const auto* row = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * info.stride;
    std::copy(row, row + info.width * 4, &image.pixels[static_cast<size_t>(y) * info.width * 4]);
  }
  // The pixels pointer must not be used after this; the image now holds its own copy.
  AndroidBitmap_unlockPixels(env, bitmap);
  engine::Texture2D* texture = engine::Texture2D::createWithImage(image);
  if (!texture) return;
  // The old photo goes only once the new texture exists, so a failed one leaves the previous photo
  // on screen.
  state->photoHolder->removeAllChildren();
  engine::Sprite* photo = engine::Sprite::createWithTexture(texture);
  // The longer side becomes 240 units: a 1200 by 800 photo gets scale 0.2 and shows as 240 by 160.
  photo->setScale(240.f / std::max(image.width, image.height));
  state->photoHolder->addChild(photo);
  std::printf("demo: photo %dx%d shown\n", image.width, image.height);
  // Output to a pipe or file is buffered in blocks; flushing lets a reader of the log see the line
  // at once.
  std::fflush(stdout);
}

// Calls a static method of the host activity that takes nothing and returns nothing. If the lookup
// fails, it logs and returns without a call.
void callHost(const char* method) {
  android_host::JniMethodInfo info;
  if (!android_host::JniHelper::getStaticMethodInfo(info, android_host::kHostActivityClass, method, "()V")) {
    android_log_print(ANDROID_LOG_ERROR, "Demo", "ERROR");
    return;
  }
  info.env->CallStaticVoidMethod(info.classID, info.methodID);
  // An exception left pending by the Java method would disturb later JNI calls.
  android_host::JniHelper::clearException(info.env);
  info.env->DeleteLocalRef(info.classID);
}

// The creatures' frames: the packaged character sheet's when it is there
// (walking between two frames), else the sheet made in memory.
engine::Texture2D* creatureFrames(std::vector<std::string>* stand, std::vector<std::string>* walk) {
  engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
  // The packaged sheet is used only if all three frames are found. Otherwise walk stays empty,
  // which addCreatures takes to mean that there is no walking animation. The returned texture has
  // to be the one the frames lie on, because the batch is built with it.
  if (engine::FileUtils::getInstance()->isFileExist("character.plist") &&
      frames->addSpriteFramesWithFile("character.plist") && frames->getSpriteFrameByName("MUB_center_1.png") &&
      frames->getSpriteFrameByName("MUB_walk1_1.png") && frames->getSpriteFrameByName("MUB_walk2_1.png")) {
    *stand = {"MUB_center_1.png"};
    *walk = {"MUB_walk1_1.png", "MUB_walk2_1.png"};
    return frames->getSpriteFrameByName("MUB_center_1.png")->getTexture();
  }
  engine::Texture2D* sheet = makeCreatureSheet();
  for (int c = 0; c < 4; ++c) {
    std::string name = "demo_creature_" + std::to_string(c) + ".png";
    // Cell c starts at x = c * 64, so the third creature's frame begins at 128.
    frames->addSpriteFrame(engine::SheetFrame::create(name, sheet, engine::Rect(c * kCell, 0, kCell, kCell), false,
                                                      Vec2(), engine::Size(kCell, kCell)),
                           name);
    stand->push_back(name);
  }
  return sheet;
}

void addCreatures(engine::Node* scene, const engine::Size& size) {
  std::vector<std::string> stand, walk;
  engine::Texture2D* sheet = creatureFrames(&stand, &walk);
  std::vector<engine::SpriteFrame*> walkFrames;
  for (const std::string& name : walk) walkFrames.push_back(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
  engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(sheet, kCreatures);
  scene->addChild(batch);
  for (int i = 0; i < kCreatures; ++i) {
    // The names are dealt out in turn: with four of them creature 5 gets the second, with a single
    // one all look alike.
    engine::Sprite* creature = engine::Sprite::createWithSpriteFrameName(stand[i % stand.size()]);
    if (!walkFrames.empty()) {
      creature->setAnchorPoint(Vec2(0.5f, 0));
      creature->setScale(0.45f);
      // Frame times of 0.20 to 0.26 seconds keep neighbours from walking in step.
      creature->runAction(engine::RepeatForever::create(
          engine::Animate::create(engine::Animation::create(walkFrames, 0.2f + 0.02f * (i % 4)))));
    }
    // Eight creatures to a row, spread between margins of 60: a width of 820 gives steps of 100,
    // from 60 to 760. The integer division i / 8 makes three rows, 80 apart.
    float x = 60.f + (i % 8) * (size.width - 120.f) / 7.f;
    float y = size.height * 0.42f + (i / 8) * 80.f;
    creature->setPosition(Vec2(x, y));
    creature->setFlipX(i % 2 == 1);
    float hop = 20.f + (i % 5) * 6.f;
    // The jump has no displacement and the two turns of 20 degrees cancel out, so a creature ends
    // each round where it began and does not drift. The delay is part of the loop, so rounds last
    // from 1.4 to 2.0 seconds and the creatures fall out of step.
    creature->runAction(engine::RepeatForever::create(engine::Sequence::create(
        {engine::DelayTime::create(0.1f * (i % 7)), engine::JumpBy::create(0.6f, Vec2(0, 0), hop, 1),
         engine::RotateBy::create(0.4f, i % 2 ? 20.f : -20.f), engine::RotateBy::create(0.4f, i % 2 ? -20.f : 20.f)})));
    batch->addChild(creature);
  }
}

void addList(engine::Node* scene, const engine::Size& size, const std::string& serverUrl) {
  engine::ScrollView* list = engine::ScrollView::create(engine::Size(size.width - 80, 220));
  list->setDirection(engine::ScrollView::Direction::Vertical);
  list->setBounceable(false);
  list->setPosition(Vec2(40, 40));
  std::vector<std::string> lines = {"設定サーバー: " + (serverUrl.empty() ? std::string("なし") : serverUrl),
                                    "ドラッグでスクロール", "Escape で終了の確認", "カメラで写真を選ぶ"};
  for (int i = 1; i <= 8; ++i) lines.push_back("MUB " + std::to_string(i * 1111) + " 匹");
  float rowHeight = 44.f;
  // Four texts and eight numbered rows make 12 * 44 = 528 units of content in a window 220 high.
  list->setContentSize(engine::Size(size.width - 80, rowHeight * lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    engine::Label* label = engine::Label::create(lines[i], fontPath(), 26, engine::Size(size.width - 100, 0),
                                                 engine::TextHAlignment::Left);
    label->setColor(engine::Color3B(60, 40, 20));
    label->setAnchorPoint(Vec2(0, 0.5f));
    // y grows upwards, so the first row gets the highest place: row 0 is centred at 44 * 11.5 =
    // 506, row 11 at 22.
    label->setPosition(Vec2(10, rowHeight * (lines.size() - i - 0.5f)));
    list->addChild(label);
  }
  // The first row shows at offset 220 - 528 = -308. The value here is far beyond that and relies
  // on the view limiting it to its range.
  list->setContentOffset(Vec2(0, -1e6f));
  // The pale panel has the list's size and position and is added before it, to lie behind the
  // labels.
  scene->addChild(engine::LayerColor::create(engine::Color4B(255, 255, 255, 160), size.width - 80, 220));
  // back() has to be the panel just added, so this must run before the list becomes a child.
  scene->getChildren().back()->setPosition(Vec2(40, 40));
  scene->addChild(list);
}

}  // namespace

DemoApplication::~DemoApplication() {
  delete state;
  // With a null state, taps() returns 0 and onPicture turns a photo away instead of using freed
  // memory.
  state = nullptr;
}

int DemoApplication::taps() const { return state ? state->taps : 0; }

void DemoApplication::backKey() { callHost("showEndDialog"); }

void DemoApplication::launch() {
  // A repeated launch drops the old state and starts counting from 0 again.
  delete state;
  state = new DemoState();
  if (JNIEnv* env = android_host::JniHelper::getEnv()) {
    android_host::JniHelper::registerNative(env, android_host::kHostActivityClass, "sendPictureData",
                                            "(Ljava/lang/Object;)V", reinterpret_cast<void*>(&onPicture));
  }
  engine::Size size = engine::Director::getInstance()->getVisibleSize();
  engine::Scene* scene = engine::Scene::create();
  state->background = engine::LayerColor::create(engine::Color4B(250, 237, 214, 255));
  // Added first so that everything else is drawn over it.
  scene->addChild(state->background);

  engine::Label* title = engine::Label::create("Quindle デモ", fontPath(), 56);
  title->setColor(engine::Color3B(255, 200, 60));
  title->enableShadow(engine::Size(2, -2), 0.5f, 0.5f);
  title->setPosition(Vec2(size.width / 2, size.height - 70));
  scene->addChild(title);

  state->photoHolder = engine::Node::create();
  state->photoHolder->setPosition(Vec2(size.width / 2, size.height * 0.75f));
  scene->addChild(state->photoHolder);

  addCreatures(scene, size);

  state->counter = engine::Label::create("タップ: 0", fontPath(), 32);
  state->counter->setColor(engine::Color3B(60, 40, 20));
  state->counter->setPosition(Vec2(size.width / 2, size.height * 0.36f));
  scene->addChild(state->counter);

  engine::MenuItemSprite* tap = makeButton("タップ", engine::Color3B(240, 120, 60), [](engine::Ref* sender) {
    ++state->taps;
    state->counter->setString("タップ: " + std::to_string(state->taps));
    // The first tap picks colour 1; the fourth returns to colour 0, the same as the starting
    // background.
    state->background->setColor(kColours[state->taps % 4]);
    auto* item = static_cast<engine::Node*>(static_cast<engine::MenuItem*>(sender));
    item->setScale(0.95f);
    // Grows back from the 0.95 set just before, which gives the button a short press effect.
    item->runAction(engine::ScaleTo::create(0.3f, 1.f));
    std::printf("demo: tap %d\n", state->taps);
    std::fflush(stdout);
  });
  tap->setPosition(Vec2(size.width * 0.3f, size.height * 0.3f));
  engine::MenuItemSprite* camera = makeButton("カメラ", engine::Color3B(80, 150, 230),
                                              [](engine::Ref*) { callHost("showCameraView"); });
  camera->setPosition(Vec2(size.width * 0.7f, size.height * 0.3f));
  engine::Menu* menu = engine::Menu::createWithItems({tap, camera});
  menu->setPosition(Vec2(0, 0));
  scene->addChild(menu);

  addList(scene, size, context().configServerUrl);
  engine::Director::getInstance()->runWithScene(scene);
  std::printf("demo: scene %gx%g\n", size.width, size.height);
  std::fflush(stdout);
}

}  // namespace desktop
