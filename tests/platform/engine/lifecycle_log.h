// A node (or scene, or layer) that writes its lifecycle, its draws and its
// destruction into a log the test owns, and counts the ticks it was on the
// stage for. The log must outlive the node: the fixture ends the director,
// and with it the nodes, after the test body.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/node.h"

namespace engine_test {

template <typename Base>
class Logged : public Base {
 public:
  static Logged* create(const std::string& name, std::vector<std::string>* log) {
    auto* node = new Logged(name, log);
    if (!node->init()) {
      delete node;
      return nullptr;
    }
    node->schedule([node](float) { ++node->ticks; }, "count ticks");
    node->autorelease();
    return node;
  }
  void draw(engine::Renderer*, const engine::Mat4&, uint32_t) override { log_->push_back("draw " + name_); }
  void onEnter() override {
    Base::onEnter();
    log_->push_back("enter " + name_);
  }
  void onEnterTransitionDidFinish() override {
    Base::onEnterTransitionDidFinish();
    log_->push_back("finish " + name_);
  }
  void onExit() override {
    log_->push_back("exit " + name_);
    Base::onExit();
  }
  ~Logged() override { log_->push_back("destroy " + name_); }

  int ticks = 0;

 private:
  Logged(const std::string& name, std::vector<std::string>* log) : name_(name), log_(log) {}
  std::string name_;
  std::vector<std::string>* log_;
};

}  // namespace engine_test
