#include "game/state/init_data.h"

#include <picojson.h>

#include <cstdio>
#include <stdexcept>

#include "game/state/saturate.h"
#include "platform/android/log.h"
#include "platform/engine/file_utils.h"

namespace {

const char* const kLogTag = "InitData";

std::unique_ptr<InitData>& instance() {
  static std::unique_ptr<InitData> data;
  return data;
}

std::string initPath() { return engine::FileUtils::getInstance()->getWritablePath() + InitData::kFileName; }

}  // namespace

// Reads the document's value tree into fresh records, checking every key
// before use. The first problem found is kept; the records are handed over
// to InitData only when there was none.
class InitDocumentReader {
 public:
  explicit InitDocumentReader(InitData* target) : out_(target) {}

  bool read(const picojson::object& root);
  const std::string& error() const { return error_; }

 private:
  using Object = picojson::object;
  using Array = picojson::array;

  void fail(const std::string& where, const char* key, const char* problem) {
    if (!error_.empty()) return;
    error_ = where.empty() ? "" : where + ": ";
    error_ += std::string("\"") + key + "\" " + problem;
  }
  bool ok() const { return error_.empty(); }

  const picojson::value* find(const Object& o, const char* key, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) {
      fail(where, key, "is missing");
      return nullptr;
    }
    return &it->second;
  }
  std::string text(const Object& o, const char* key, const std::string& where) {
    const picojson::value* v = find(o, key, where);
    if (!v) return std::string();
    if (!v->is<std::string>()) {
      fail(where, key, "is not a string");
      return std::string();
    }
    return v->get<std::string>();
  }
  double real(const Object& o, const char* key, const std::string& where) {
    const picojson::value* v = find(o, key, where);
    if (!v) return 0.0;
    if (!v->is<double>()) {
      fail(where, key, "is not a number");
      return 0.0;
    }
    return v->get<double>();
  }
  // A number that, truncated toward zero, is a non-negative value of T.
  template <typename T>
  T count(const Object& o, const char* key, const std::string& where) {
    const picojson::value* v = find(o, key, where);
    if (!v) return 0;
    if (!v->is<double>()) {
      fail(where, key, "is not a number");
      return 0;
    }
    const double x = v->get<double>();
    if (!fitsIntegral<T>(x) || x <= -1.0) {
      fail(where, key, "is out of range");
      return 0;
    }
    return saturatingCast<T>(x);
  }
  bool flag(const Object& o, const char* key, const std::string& where) {
    const picojson::value* v = find(o, key, where);
    if (!v) return false;
    if (!v->is<bool>()) {
      fail(where, key, "is not a boolean");
      return false;
    }
    return v->get<bool>();
  }
  const Array* array(const Object& o, const char* key) {
    const picojson::value* v = find(o, key, "");
    if (!v) return nullptr;
    if (!v->is<Array>()) {
      fail("", key, "is not an array");
      return nullptr;
    }
    return &v->get<Array>();
  }
  const Object* object(const picojson::value& v, const char* key, const std::string& where) {
    if (!v.is<Object>()) {
      fail(where, key, "is not an object");
      return nullptr;
    }
    return &v.get<Object>();
  }
  const Object* objectAt(const Object& o, const char* key) {
    const picojson::value* v = find(o, key, "");
    return v ? object(*v, key, "") : nullptr;
  }
  // Checks an array's length against what the records hold.
  bool exactly(const Array& a, size_t wanted, const char* key) {
    if (a.size() == wanted) return true;
    char problem[96];
    std::snprintf(problem, sizeof problem, "has %zu elements, not %zu", a.size(), wanted);
    fail("", key, problem);
    return false;
  }
  static std::string at(const char* key, size_t i) { return std::string(key) + "[" + std::to_string(i) + "]"; }

  void readFacilities(const Object& root);
  void readGates(const Object& root);
  void readItems(const Object& root);
  void placeItem(std::unique_ptr<Item> item, const std::string& where);
  void readCases(const Object& root);
  void readCats(const Object& root);
  void readShareAndTutorial(const Object& root);
  void readCatAlerts(const Object& root);
  void readAds(const Object& root);

  InitData* out_;
  std::string error_;
};

bool InitDocumentReader::read(const Object& root) {
  readFacilities(root);
  readGates(root);
  readItems(root);
  readCases(root);
  readCats(root);
  readShareAndTutorial(root);
  readCatAlerts(root);
  readAds(root);
  return ok();
}

void InitDocumentReader::readFacilities(const Object& root) {
  const Array* list = array(root, "facilities");
  if (!list || !exactly(*list, InitData::kFacilities, "facilities")) return;
  for (size_t i = 0; i < list->size() && ok(); ++i) {
    const std::string where = at("facilities", i);
    const Object* e = object((*list)[i], "facilities", where);
    if (!e) return;
    auto f = std::make_unique<Facility>();
    f->id = static_cast<int>(i);
    f->name = text(*e, "name", where);
    f->desc = text(*e, "desc", where);
    f->price = count<uint64_t>(*e, "price", where);
    f->mps = real(*e, "mps", where);
    f->coefficient = real(*e, "coefficient", where);
    f->max = count<int>(*e, "max", where);
    f->autoMouseTime = real(*e, "auto_mouse_time", where) / 1000.0;
    f->initMouseView = count<int>(*e, "init_mouse_view", where);
    f->mouseMax = count<int>(*e, "mouse_max", where);
    out_->facilities_[f->id] = std::move(f);
  }
}

void InitDocumentReader::readGates(const Object& root) {
  const Array* list = array(root, "gate");
  if (!ok() || !list || !exactly(*list, InitData::kGateLevels, "gate")) return;
  for (size_t i = 0; i < list->size() && ok(); ++i) {
    const std::string where = at("gate", i);
    const Object* e = object((*list)[i], "gate", where);
    if (!e) return;
    auto g = std::make_unique<GateConfig>();
    g->name = text(*e, "name", where);
    g->desc = text(*e, "desc", where);
    g->lockDesc = text(*e, "lock_desc", where);
    g->price = count<uint64_t>(*e, "price", where);
    g->tapAdd = count<int>(*e, "tap_add", where);
    g->unlockTap = count<int>(*e, "unlock_tap", where);
    g->bonus = real(*e, "bonus", where);
    out_->gates_.push_back(std::move(g));
  }
}

void InitDocumentReader::readItems(const Object& root) {
  const Array* list = array(root, "items");
  if (!ok() || !list) return;
  for (size_t i = 0; i < list->size() && ok(); ++i) {
    const std::string where = at("items", i);
    const Object* e = object((*list)[i], "items", where);
    if (!e) return;
    auto item = std::make_unique<Item>();
    item->name = text(*e, "name", where);
    item->desc = text(*e, "desc", where);
    item->lockDesc = text(*e, "lock_desc", where);
    item->price = count<uint64_t>(*e, "price", where);
    item->facility = count<int>(*e, "facility", where);
    item->unlockLevel = count<int>(*e, "unlock_level", where);
    item->bonus = real(*e, "bonus", where);
    if (ok()) placeItem(std::move(item), where);
  }
  for (int f = 0; f < InitData::kFacilities && ok(); ++f) {
    if (!out_->items_[f][InitData::kItemsPerFacility - 1]) {
      error_ = "items: facility " + std::to_string(f) + " has fewer than 3 items";
    }
  }
}

// Keeps the row sorted by "unlock_level"; equal levels keep document order.
// A row holds three items: the one still carried past the last slot (the
// greatest level, of equal ones the latest) is dropped with a log line.
void InitDocumentReader::placeItem(std::unique_ptr<Item> item, const std::string& where) {
  if (item->facility >= InitData::kFacilities) {
    fail(where, "facility", "is not a facility index (0-10)");
    return;
  }
  auto& row = out_->items_[item->facility];
  for (int p = 0; p < InitData::kItemsPerFacility && item; ++p) {
    if (!row[p]) {
      row[p] = std::move(item);
    } else if (row[p]->unlockLevel > item->unlockLevel) {
      row[p].swap(item);
    }
  }
  if (item) {
    android_log_print(ANDROID_LOG_WARN, kLogTag, "%s: facility %d has 3 items already; \"%s\" (unlock_level %d) dropped",
                      where.c_str(), item->facility, item->name.c_str(), item->unlockLevel);
  }
}

void InitDocumentReader::readCases(const Object& root) {
  const Array* list = array(root, "jarashicase");
  if (!ok() || !list || !exactly(*list, InitData::kCaseLevels, "jarashicase")) return;
  for (size_t i = 0; i < list->size() && ok(); ++i) {
    const std::string where = at("jarashicase", i);
    const Object* e = object((*list)[i], "jarashicase", where);
    if (!e) return;
    auto c = std::make_unique<JarashiCase>();
    c->name = text(*e, "name", where);
    c->desc = text(*e, "desc", where);
    c->price = count<uint64_t>(*e, "price", where);
    c->max = count<int>(*e, "max", where);
    out_->jarashiCases_[i] = std::move(c);
  }
}

void InitDocumentReader::readCats(const Object& root) {
  if (!ok()) return;
  auto room = std::make_unique<Room>();
  room->mouseMax = count<int>(root, "mouse_max", "");
  auto jarashi = std::make_unique<Jarashi>();
  jarashi->jarashiDesc = text(root, "jarashi_desc", "");
  jarashi->jarashiPrice = count<uint64_t>(root, "jarashi_price", "");
  jarashi->jarashiCoefficient = real(root, "jarashi_coefficient", "");

  auto cat = std::make_unique<CatData>();
  cat->catMinInterval = count<uint32_t>(root, "cat_min_interval", "");
  cat->catMaxInterval = count<uint32_t>(root, "cat_max_interval", "");
  if (ok() && cat->catMinInterval < 1) {
    // Gaps of 0 s would let the visit planning append without end.
    fail("", "cat_min_interval", "must be at least 1 second");
  }
  if (const Array* rates = array(root, "cat_eat_rate")) {
    if (rates->size() < static_cast<size_t>(CatData::kLevels)) {
      fail("", "cat_eat_rate", "has fewer than 6 numbers");
    }
    for (int i = 0; i < CatData::kLevels && ok(); ++i) {
      const picojson::value& v = (*rates)[static_cast<size_t>(i)];
      if (!v.is<double>()) {
        fail(at("cat_eat_rate", static_cast<size_t>(i)), "cat_eat_rate", "is not a number");
      } else {
        cat->catEatRate[i] = v.get<double>();
      }
    }
  }
  cat->catEatCount = count<int>(root, "cat_eat_count", "");
  cat->catEatInterval = count<int>(root, "cat_eat_interval", "");
  cat->catBonus = real(root, "cat_bonus", "");
  cat->catActiveMinInterval = count<uint32_t>(root, "cat_active_min_interval", "");
  cat->catActiveMaxInterval = count<uint32_t>(root, "cat_active_max_interval", "");

  auto inactive = std::make_unique<InactiveInfo>();
  inactive->inactiveMpsRate = real(root, "inactive_mps_rate", "");
  inactive->inactiveValidTime = count<uint32_t>(root, "inactive_valid_time", "");
  if (!ok()) return;
  out_->room_ = std::move(room);
  out_->jarashi_ = std::move(jarashi);
  out_->catData_ = std::move(cat);
  out_->inactiveInfo_ = std::move(inactive);
}

void InitDocumentReader::readShareAndTutorial(const Object& root) {
  if (!ok()) return;
  auto share = std::make_unique<ShareData>();
  share->shareText = text(root, "share_text", "");
  share->shareUrl = text(root, "share_url", "");
  auto first = std::make_unique<TutorialData>();
  first->message = text(root, "tutorial_1_bonus_msg", "");
  first->bonus = count<int>(root, "tutorial_1_bonus", "");
  auto second = std::make_unique<TutorialData>();
  second->message = text(root, "tutorial_2_bonus_msg", "");
  second->bonus = count<int>(root, "tutorial_2_bonus", "");
  const bool wallAd = flag(root, "wall_ad_on_off", "");

  auto incentive = std::make_unique<IncentiveShareData>();
  incentive->incentiveShareBonus = real(root, "incentive_share_bonus", "");
  incentive->incentiveShareBonusTime = count<int64_t>(root, "incentive_share_bonus_time", "");
  incentive->incentiveShareTitle = text(root, "incentive_share_title", "");
  incentive->incentiveShareDesc = text(root, "incentive_share_desc", "");
  incentive->incentiveShareInvalidTime = count<int64_t>(root, "incentive_share_invalid_time", "");
  incentive->incentiveShareInvalidDesc = text(root, "incentive_share_invalid_desc", "");

  auto photo = std::make_unique<PhotoShareData>();
  photo->photoShareTitle = text(root, "photo_share_title", "");
  photo->photoShareDesc = text(root, "photo_share_desc", "");
  photo->photoInvalidTime = count<int64_t>(root, "photo_invalid_time", "");
  const bool camo = flag(root, "camo", "");
  if (!ok()) return;
  out_->shareData_ = std::move(share);
  out_->tutorialData_[0] = std::move(first);
  out_->tutorialData_[1] = std::move(second);
  out_->wallAdOnOff_ = wallAd;
  out_->incentiveShareData_ = std::move(incentive);
  out_->photoShareData_ = std::move(photo);
  out_->camo_ = camo;
}

void InitDocumentReader::readCatAlerts(const Object& root) {
  const Array* list = array(root, "cat_alert");
  if (!ok() || !list || !exactly(*list, InitData::kCatLevels, "cat_alert")) return;
  for (size_t i = 0; i < list->size() && ok(); ++i) {
    const std::string where = at("cat_alert", i);
    const Object* e = object((*list)[i], "cat_alert", where);
    if (!e) return;
    auto d = std::make_unique<CatDetail>();
    d->title = text(*e, "title", where);
    d->desc = text(*e, "desc", where);
    out_->catDetails_[i] = std::move(d);
  }
}

void InitDocumentReader::readAds(const Object& root) {
  if (!ok()) return;
  const Object* wall = objectAt(root, "wall_ad");
  const Object* interstitial = objectAt(root, "interstitial_ad");
  const Object* icon = objectAt(root, "icon_ad");
  if (!wall || !interstitial || !icon) return;
  auto ads = std::make_unique<AdPercentageData>();
  ads->wallAmoad = count<int>(*wall, "amoad", "wall_ad");
  ads->wallImobile = count<int>(*wall, "imobile", "wall_ad");
  ads->interstitialNend = count<int>(*interstitial, "nend", "interstitial_ad");
  ads->interstitialImobile = count<int>(*interstitial, "imobile", "interstitial_ad");
  ads->iconWeb = count<int>(*icon, "web", "icon_ad");
  ads->iconAppvador = count<int>(*icon, "appvador", "icon_ad");
  if (!ok()) return;
  android_log_print(ANDROID_LOG_DEBUG, kLogTag, "appvador: %d, web: %d", ads->iconAppvador, ads->iconWeb);
  out_->adPercentageData_ = std::move(ads);
}

InitData* InitData::getInstance() {
  auto& data = instance();
  if (!data) {
    data = std::make_unique<InitData>();
    std::string text;
    if (engine::FileUtils::getInstance()->readFile(initPath(), &text)) {
      data->load(text.c_str());
    } else {
      data->error_ = "\"init.json\" cannot be read";
      android_log_print(ANDROID_LOG_ERROR, kLogTag, "%s", data->error_.c_str());
    }
  }
  return data.get();
}

void InitData::destroyInstance() { instance().reset(); }

bool InitData::exists() { return engine::FileUtils::getInstance()->isFileExist(initPath()); }

InitData::InitData() = default;
InitData::~InitData() = default;

bool InitData::load(const char* text) {
  clear();
  picojson::value root;
  std::string parseError;
  try {
    const std::string document = text ? text : "";
    parseError = picojson::parse(root, document);
  } catch (const std::exception& e) {  // numbers beyond a double's range
    parseError = e.what();
  }
  if (!parseError.empty()) {
    error_ = "not JSON: " + parseError;
  } else if (!root.is<picojson::object>()) {
    error_ = "the document is not a JSON object";
  } else {
    InitDocumentReader reader(this);
    if (!reader.read(root.get<picojson::object>())) {
      const std::string reason = reader.error();
      clear();
      error_ = reason;
    }
  }
  if (!error_.empty()) {
    android_log_print(ANDROID_LOG_ERROR, kLogTag, "configuration refused: %s", error_.c_str());
    return false;
  }
  return true;
}

void InitData::clear() {
  facilities_.clear();
  gates_.clear();
  for (auto& row : items_) {
    for (auto& item : row) item.reset();
  }
  for (auto& c : jarashiCases_) c.reset();
  jarashi_.reset();
  catData_.reset();
  inactiveInfo_.reset();
  room_.reset();
  shareData_.reset();
  for (auto& t : tutorialData_) t.reset();
  wallAdOnOff_ = false;
  incentiveShareData_.reset();
  rewardItems_.reset();
  for (auto& d : catDetails_) d.reset();
  photoShareData_.reset();
  adPercentageData_.reset();
  camo_ = false;
  error_.clear();
}

bool InitData::hasError() const {
  if (!error_.empty() || !incentiveShareData_) return true;
  return incentiveShareData_->incentiveShareBonus == 0.0 || incentiveShareData_->incentiveShareBonusTime == 0;
}

const Facility* InitData::getFacility(int index) const {
  auto it = facilities_.find(index);
  return it == facilities_.end() ? nullptr : it->second.get();
}

const GateConfig* InitData::getGate(int level) const {
  if (level < 0 || level >= kGateLevels || static_cast<size_t>(level) >= gates_.size()) return nullptr;
  return gates_[static_cast<size_t>(level)].get();
}

const Item* InitData::getItem(int facility, int position) const {
  if (facility < 0 || facility >= kFacilities || position < 0 || position >= kItemsPerFacility) return nullptr;
  return items_[facility][position].get();
}

const JarashiCase* InitData::getJarashiCase(int level) const {
  if (level < 0 || level >= kCaseLevels) return nullptr;
  return jarashiCases_[level].get();
}

const CatDetail* InitData::getCatDetail(int level) const {
  if (level < 0 || level >= kCatLevels) return nullptr;
  return catDetails_[level].get();
}

const TutorialData* InitData::getTutorialData(int i) const {
  if (i < 0 || i > 1) return nullptr;
  return tutorialData_[i].get();
}
