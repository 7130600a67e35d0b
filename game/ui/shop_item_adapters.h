// The shop's adapters between the generic purchase dialog and the info
// objects of a facility item, a gate level and a cat-toy case. Each holds
// its info object (not owned) and its icon frame name.
#pragma once

#include <string>
#include <utility>

#include "game/state/case_info.h"
#include "game/state/gate_info.h"
#include "game/state/item_info.h"
#include "game/ui/dialog_item_adapter.h"

// The adapter over an info object that answers every question itself.
template <typename Info>
class InfoItemAdapter : public DialogItemAdapter {
 public:
  std::string getIconFrameName() const override { return icon_; }
  std::string getName() const override { return info_->getName(); }
  std::string getDesc() const override { return info_->getDesc(); }
  std::string getLockDesc() const override { return info_->getLockDesc(); }
  bool isLocked() const override { return info_->isLocked(); }
  unsigned long long getPrice() const override { return info_->getPrice(); }
  bool purchase() override { return info_->purchase(); }

 protected:
  InfoItemAdapter(Info* info, std::string icon) : info_(info), icon_(std::move(icon)) {}

 private:
  Info* info_;
  std::string icon_;
};

class FacilityItemAdapter : public InfoItemAdapter<ItemInfo> {
 public:
  explicit FacilityItemAdapter(ItemInfo* info);
};

class GateItemAdapter : public InfoItemAdapter<GateInfo> {
 public:
  explicit GateItemAdapter(GateInfo* info);
};

// A case is never locked and has no lock description.
class CaseItemAdapter : public DialogItemAdapter {
 public:
  explicit CaseItemAdapter(CaseInfo* info);
  std::string getIconFrameName() const override { return icon_; }
  std::string getName() const override { return info_->getName(); }
  std::string getDesc() const override { return info_->getDesc(); }
  std::string getLockDesc() const override { return std::string(); }
  bool isLocked() const override { return false; }
  unsigned long long getPrice() const override { return info_->getPrice(); }
  bool purchase() override { return info_->purchase(); }

 private:
  CaseInfo* info_;
  std::string icon_;
};

// The small icon frames of the three kinds ("item%c%ds.png",
// "item_hole%ds.png", "item_case%ds.png"), shared with the status tab.
std::string facilityItemIconFrame(int facility, int level);
std::string gateIconFrame(int level);
std::string caseIconFrame(int level);
