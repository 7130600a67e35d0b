// Screenshots of the shop tab, the status tab with a cat history, a
// purchase dialog and the picture book, drawn headless with GL ES 2 and
// written as PNG files under the build folder ("screenshots/ui_*.png") to
// be looked at. Each check reads back a few pixels of what must show.
#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/ui/cat_picture_book_dialog.h"
#include "game/ui/facility_purchase_dialog.h"
#include "game/ui/item_purchase_dialog.h"
#include "game/ui/shop_item_adapters.h"
#include "game/ui/shop_layer.h"
#include "game/ui/status_layer.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image.h"
#include "platform/engine/frame_readback.h"
#include "platform/engine/layer.h"
#include "platform/engine/renderer.h"
#include "platform/gl/headless_context.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

constexpr int kWidth = 640, kHeight = 1136;

class ScreenshotTest : public ui_test::UiTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    context_ = gl::HeadlessContext::create(kWidth, kHeight, &error).release();
    ASSERT_NE(context_, nullptr) << error;
    renderer_ = engine::Renderer::create(&error).release();
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    engine::AutoreleasePool::getInstance()->clear();
    delete renderer_;
    renderer_ = nullptr;
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    UiTest::SetUp();
    scene = runScene();
    // The main scene's pale background behind the tabs.
    scene->addChild(engine::LayerColor::create(engine::Color4B(250, 244, 230, 255)), -1);
  }

  // Draws the running scene and writes it; returns the picture (rows from the top).
  engine::Image shoot(const std::string& name) {
    renderer_->beginFrame(kWidth, kHeight, engine::Size(kWidth, kHeight));
    renderer_->drawScene(scene);
    renderer_->endFrame();
    engine::Image image;
    EXPECT_TRUE(engine::readFrameBuffer(kWidth, kHeight, 4, &image));
    const std::string dir = std::string(std::getenv("QD_BINARY_DIR")) + "/screenshots/";
    engine::FileUtils::createDirectories(dir);
    std::string error;
    EXPECT_TRUE(engine::writePngFile(dir + "ui_" + name + ".png", image, &error)) << error;
    return image;
  }
  // The pixel at design point p (origin bottom left).
  static engine::Color3B at(const engine::Image& image, const engine::Vec2& p) {
    const int x = static_cast<int>(p.x), y = kHeight - 1 - static_cast<int>(p.y);
    const uint8_t* px = image.pixels.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
    return engine::Color3B(px[0], px[1], px[2]);
  }
  static bool isBackground(const engine::Color3B& c) { return c.r == 250 && c.g == 244 && c.b == 230; }
  // Shows the top of a tab, as the main scene does when it opens it.
  static void showTop(engine::Node* tab) { tab->setPositionY(kHeight - tab->getContentSize().height); }

  void buySome() {
    user()->setTapCount(60);
    user()->setGatePurchased(1, true);
    user()->setJarashiCasePurchased(0, true);
    user()->setFacilityCount(0, 30);
    user()->setFacilityCount(1, 3);
    user()->setItemPurchased(0, 0, true);
    user()->setNekojarashiCount(1);
    giveCreatures(123456789);
  }

  static gl::HeadlessContext* context_;
  static engine::Renderer* renderer_;
  engine::Scene* scene = nullptr;
};

gl::HeadlessContext* ScreenshotTest::context_ = nullptr;
engine::Renderer* ScreenshotTest::renderer_ = nullptr;

TEST_F(ScreenshotTest, ShopTab) {
  buySome();
  ShopLayer* shop = ShopLayer::create();
  ASSERT_NE(shop, nullptr);
  scene->addChild(shop);
  showTop(shop);
  settle();
  const engine::Image image = shoot("shop_tab");
  engine::Node* gate = shop->getMenu()->getChildByTag(10);
  EXPECT_FALSE(isBackground(at(image, centreOf(gate))));
  EXPECT_FALSE(isBackground(at(image, centreOf(shop->getMenu()->getChildByTag(1)))));  // the toy button
  // The count label's text is drawn somewhere in its box.
  const engine::Rect box = shop->getCountLabel()->boundingBox();
  bool inked = false;
  for (float x = box.origin.x; x < box.origin.x + box.size.width; x += 1) {
    inked = inked || !isBackground(at(image, shop->convertToWorldSpace(engine::Vec2(x, box.origin.y + box.size.height / 2))));
  }
  EXPECT_TRUE(inked);
}

TEST_F(ScreenshotTest, StatusTabWithACatHistory) {
  buySome();
  UserData* u = user();
  u->setDayMouseBornFirst(state_test::kStartSeconds - 86400);
  u->putCatHistory(state_test::kStartSeconds - 7200, 1, true, 0, false);
  u->putCatHistory(state_test::kStartSeconds - 3600, 3, false, 0, true);
  u->putCatHistory(state_test::kStartSeconds - 600, 5, false, 2000, false);
  u->setMouseEatenByCat(125000);
  StatusLayer* status = StatusLayer::create();
  ASSERT_NE(status, nullptr);
  scene->addChild(status);
  showTop(status);
  settle();
  const engine::Image image = shoot("status_tab");
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(status->getHistoryButton(k), nullptr);
    EXPECT_FALSE(isBackground(at(image, centreOf(status->getHistoryButton(k))))) << k;
  }
}

TEST_F(ScreenshotTest, PurchaseDialog) {
  buySome();
  ShopLayer* shop = ShopLayer::create();
  scene->addChild(shop);
  showTop(shop);
  GateItemAdapter adapter(game()->getGateInfo(2));
  ItemPurchaseDialog* dialog = ItemPurchaseDialog::createWithAdapter(&adapter);
  ASSERT_NE(dialog, nullptr);
  dialog->show(shop);
  settle();
  const engine::Image image = shoot("purchase_dialog");
  // Dimmed around the panel, the panel itself bright.
  const engine::Color3B corner = at(image, engine::Vec2(5, 5));
  EXPECT_LT(corner.r, 200);
  EXPECT_FALSE(isBackground(at(image, centreOf(dialog->getBuyButton()))));
  scene->removeChild(dialog);
}

TEST_F(ScreenshotTest, FacilityPurchaseDialog) {
  buySome();
  FacilityPurchaseDialog* dialog = FacilityPurchaseDialog::createWithItemId(1);
  ASSERT_NE(dialog, nullptr);
  dialog->show(scene);
  settle();
  const engine::Image image = shoot("facility_purchase_dialog");
  EXPECT_FALSE(isBackground(at(image, centreOf(dialog->getFacilityPicture()))));
  EXPECT_FALSE(isBackground(at(image, centreOf(dialog->getCloseButton()))));
}

TEST_F(ScreenshotTest, PictureBook) {
  srand48(3);
  Rand::setSource(nullptr);
  CatPictureBookDialog* dialog = CatPictureBookDialog::createWithCatLevel(4);
  ASSERT_NE(dialog, nullptr);
  dialog->show(scene);
  settle();
  const engine::Image image = shoot("picture_book");
  EXPECT_FALSE(isBackground(at(image, centreOf(dialog->getPose()))));
}

}  // namespace
