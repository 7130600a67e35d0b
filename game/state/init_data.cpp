/*
 * Turns the text of "init.json" into the records that InitData hands out, or into one error
 * message. getInstance() builds the single InitData on first use and passes the file's text to
 * load(), which clears the object, parses the text and runs an InitDocumentReader over the
 * resulting tree. The reader goes through the document section by section and keeps the first
 * problem it meets. Some sections store records as they go, so load() clears the object again
 * after a failure. The record getters then return null, which callers have to expect.
 */
#include "game/state/init_data.h"

#include <picojson.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/state/saturate.h"
#include "game/state/strict_json.h"
#include "platform/android/log.h"
#include "platform/engine/file_utils.h"

namespace {

const char* const kLogTag = "InitData";

// A local static exists by the first call, whatever order the globals of other files are built in.
// The pointer is null before getInstance() and again after destroyInstance().
std::unique_ptr<InitData>& instance() {
  static std::unique_ptr<InitData> data;
  return data;
}

// The name is appended without a separator, so the writable path has to end with one.
std::string initPath() { return engine::FileUtils::getInstance()->getWritablePath() + InitData::kFileName; }

}  // namespace

// The values a field may take, bounds included: what the game can show and
// play. A document with a value outside is refused, naming field and value.
struct Range {
  double lo;
  double hi;
};

// Prices in creatures: 10^18 keeps every total a counter can show.
constexpr Range kPrices = {0, 1e18};
// Price growth per owned unit: below 1 prices fall with every unit and
// reach 0 (free); above 10 the third unit is out of reach.
constexpr Range kCoefficients = {1, 10};
// Production multipliers of gates and items.
constexpr Range kMultipliers = {1, 1000};
// Creatures given at once (per tap, per tutorial bonus).
constexpr Range kGifts = {0, 1e9};
// One day in seconds.
constexpr double kDay = 86400;

// Reads the document's value tree into fresh records, checking every key
// before use. The first problem found is kept; the records are handed over
// to InitData only when there was none.
class InitDocumentReader {
 public:
  // The target is not owned and has to outlive the reader. The class stands outside the unnamed
  // namespace because the friend declaration in InitData names a global class; moved inside, it
  // would lose access to the private members.
  explicit InitDocumentReader(InitData* target) : out_(target) {}

  bool read(const picojson::object& root);
  const std::string& error() const { return error_; }

 private:
  using Object = picojson::object;
  using Array = picojson::array;

  // Later problems are dropped, so the message names the earliest one in reading order. With where
  // "gate[2]" and key "price", a missing key gives: gate[2]: "price" is missing. For top-level
  // keys where is empty and the prefix falls away.
  void fail(const std::string& where, const char* key, const char* problem) {
    if (!error_.empty()) return;
    error_ = where.empty() ? "" : where + ": ";
    error_ += std::string("\"") + key + "\" " + problem;
  }
  bool ok() const { return error_.empty(); }

  // The pointer leads into the parsed tree, which load() keeps alive while the reader runs. A key
  // whose value is JSON null is found here and fails in the caller's type check instead.
  const picojson::value* find(const Object& o, const char* key, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end()) {
      fail(where, key, "is missing");
      return nullptr;
    }
    return &it->second;
  }
  // An empty string in the document is accepted. The empty result after a failure needs no check
  // by the caller, because the recorded error gets the whole document refused.
  std::string text(const Object& o, const char* key, const std::string& where) {
    const picojson::value* v = find(o, key, where);
    if (!v) return std::string();
    if (!v->is<std::string>()) {
      fail(where, key, "is not a string");
      return std::string();
    }
    return v->get<std::string>();
  }
  // A number within range (finite, so never an infinity shown as "inf").
  double real(const Object& o, const char* key, const std::string& where, Range range) {
    const picojson::value* v = find(o, key, where);
    if (!v) return 0.0;
    if (!v->is<double>()) {
      fail(where, key, "is not a number");
      return 0.0;
    }
    const double x = v->get<double>();
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused as well. With kMultipliers a bonus of 0.5 ends here, and the message says that 0.5
    // is outside 1 to 1000.
    if (!(x >= range.lo && x <= range.hi)) {
      outOfRange(where, key, x, range);
      return 0.0;
    }
    return x;
  }
  // A number that, truncated toward zero, lies within range (which lies
  // within T).
  template <typename T>
  T count(const Object& o, const char* key, const std::string& where, Range range) {
    const picojson::value* v = find(o, key, where);
    if (!v) return 0;
    if (!v->is<double>()) {
      fail(where, key, "is not a number");
      return 0;
    }
    const double x = v->get<double>();
    const double whole = std::trunc(x);
    // The range is tested on the truncated value: with {0, 200}, 200.9 counts as 200 and is taken,
    // while 201 is refused. A number that T cannot hold is refused too, so the cast below does not
    // quietly change a value.
    if (!fitsIntegral<T>(x) || !(whole >= range.lo && whole <= range.hi)) {
      outOfRange(where, key, x, range);
      return 0;
    }
    return saturatingCast<T>(x);
  }
  void outOfRange(const std::string& where, const char* key, double x, Range range) {
    // Each number takes at most 22 characters in this format, so three of them and the fixed words
    // stay well below 128. A longer text would be cut, not written past the end.
    char problem[128];
    std::snprintf(problem, sizeof problem, "%.15g is outside %.15g to %.15g", x, range.lo, range.hi);
    fail(where, key, problem);
  }
  // Only true and false are accepted; the numbers 0 and 1 are refused.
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
  // A null result needs no further report: either find() or object() has already recorded the
  // problem.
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
  // Gives the element's place as messages show it, counted from 0: at("gate", 2) is "gate[2]".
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

// The order of the calls decides which problem is reported when a document has several. Each
// section after the first tests ok() before it stores anything, so a failure early on leaves the
// rest without effect.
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
  // The position in the array becomes the facility's id, and items refer to facilities by that
  // number. Reordering the elements therefore also means renumbering "facility" in the items.
  if (!list || !exactly(*list, InitData::kFacilities, "facilities")) return;
  // ok() is tested between elements, not between fields. An element with a problem is still read
  // to its end and stored with zeros or empty texts in the failed fields; load() then clears it
  // away.
  for (size_t i = 0; i < list->size() && ok(); ++i) {
    const std::string where = at("facilities", i);
    const Object* e = object((*list)[i], "facilities", where);
    if (!e) return;
    auto f = std::make_unique<Facility>();
    f->id = static_cast<int>(i);
    f->name = text(*e, "name", where);
    f->desc = text(*e, "desc", where);
    // The number passes through a double on its way to the integer, so prices above 2^53 (about 9
    // * 10^15) may be rounded to a neighbouring value.
    f->price = count<uint64_t>(*e, "price", where, kPrices);
    f->mps = real(*e, "mps", where, {0, 1e12});  // creatures a second of one unit
    f->coefficient = real(*e, "coefficient", where, kCoefficients);
    f->max = count<int>(*e, "max", where, {0, 200});  // units: the floor lays out each one
    // Milliseconds between automatic births in the room; 0: none.
    f->autoMouseTime = real(*e, "auto_mouse_time", where, {0, 3600000}) / 1000.0;
    f->initMouseView = count<int>(*e, "init_mouse_view", where, {0, 300});  // creatures in the room at start
    f->mouseMax = count<int>(*e, "mouse_max", where, {0, 100});  // creatures on the facility's floor
    // std::move is only a cast here; f gives up the record inside the assignment, after f->id has
    // been read for the key.
    out_->facilities_[f->id] = std::move(f);
  }
}

void InitDocumentReader::readGates(const Object& root) {
  // This lookup may run after an earlier section has failed. That does no harm, since fail()
  // ignores whatever comes after the first problem.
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
    g->price = count<uint64_t>(*e, "price", where, kPrices);
    g->tapAdd = count<int>(*e, "tap_add", where, kGifts);
    g->unlockTap = count<int>(*e, "unlock_tap", where, {0, 1e9});  // taps
    g->bonus = real(*e, "bonus", where, kMultipliers);
    // getGate() uses the level as index into this vector, so elements have to be appended in
    // document order to a vector that load() has emptied before.
    out_->gates_.push_back(std::move(g));
  }
}

void InitDocumentReader::readItems(const Object& root) {
  // The length is not checked here. Items may come in any order of facilities, and surplus ones
  // are dropped by placeItem(); the loop at the end makes sure that each of the 11 rows got its
  // three, so at least 33 are needed.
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
    item->price = count<uint64_t>(*e, "price", where, kPrices);
    item->facility = count<int>(*e, "facility", where, {0, InitData::kFacilities - 1});
    item->unlockLevel = count<int>(*e, "unlock_level", where, {0, 200});  // units owned, as a facility's "max"
    item->bonus = real(*e, "bonus", where, kMultipliers);
    // After a problem the fields may hold the zeros of failed reads, "facility" included, which
    // would put the item into the row of facility 0.
    if (ok()) placeItem(std::move(item), where);
  }
  for (int f = 0; f < InitData::kFacilities && ok(); ++f) {
    // Rows fill from the front, so an empty last slot means a short row. error_ can be assigned
    // directly because the loop runs only while it is empty.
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
  // An insertion in one pass: a swap leaves the item of the higher level in hand, to be compared
  // with the next slot. With levels 10 and 50 in the row and 25 coming in, 10 stays, 25 takes the
  // place of 50, and 50 moves to the empty third slot. The loop ends once an empty slot has taken
  // the item. The strict comparison keeps items of equal level in document order.
  for (int p = 0; p < InitData::kItemsPerFacility && item; ++p) {
    if (!row[p]) {
      row[p] = std::move(item);
    } else if (row[p]->unlockLevel > item->unlockLevel) {
      row[p].swap(item);
    }
  }
  // Still holding an item means that all three slots were taken. If 5 joins a row of 10, 25 and
  // 50, the row becomes 5, 10, 25 and the item of level 50 is dropped, not the new one.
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
    c->price = count<uint64_t>(*e, "price", where, kPrices);
    // Toys a case holds: each held toy gets a notification id of 100-299.
    c->max = count<int>(*e, "max", where, {0, 200});
    out_->jarashiCases_[i] = std::move(c);
  }
}

void InitDocumentReader::readCats(const Object& root) {
  // The records of this section are built in locals and handed over together at the end, so a
  // problem in one of them leaves all four absent.
  if (!ok()) return;
  auto room = std::make_unique<Room>();
  room->mouseMax = count<int>(root, "mouse_max", "", {0, 300});  // creatures in the room
  auto jarashi = std::make_unique<Jarashi>();
  jarashi->jarashiDesc = text(root, "jarashi_desc", "");
  jarashi->jarashiPrice = count<uint64_t>(root, "jarashi_price", "", kPrices);
  jarashi->jarashiCoefficient = real(root, "jarashi_coefficient", "", kCoefficients);

  auto cat = std::make_unique<CatData>();
  // Gaps between planned visits; 0 s would let the planning append without end.
  cat->catMinInterval = count<uint32_t>(root, "cat_min_interval", "", {1, kDay});
  cat->catMaxInterval = count<uint32_t>(root, "cat_max_interval", "", {1, kDay});
  if (const Array* rates = array(root, "cat_eat_rate")) {
    // More than six rates are accepted, and the surplus is never looked at.
    if (rates->size() < static_cast<size_t>(CatData::kLevels)) {
      fail("", "cat_eat_rate", "has fewer than 6 numbers");
    }
    // The test of ok() also guards the index: after the failure above for a short array the loop
    // does not start, so no element past its end is touched.
    for (int i = 0; i < CatData::kLevels && ok(); ++i) {
      const picojson::value& v = (*rates)[static_cast<size_t>(i)];
      const std::string where = at("cat_eat_rate", static_cast<size_t>(i));
      if (!v.is<double>()) {
        fail(where, "cat_eat_rate", "is not a number");
      } else if (!(v.get<double>() >= 0 && v.get<double>() <= 1)) {  // a share of the creatures
        outOfRange(where, "cat_eat_rate", v.get<double>(), {0, 1});
      } else {
        cat->catEatRate[i] = v.get<double>();
      }
    }
  }
  // Bites of one visit, and the seconds between its events (0: all in the
  // arrival's second): every visit is played and replayed bite by bite, and
  // lasts at most 101 hours.
  cat->catEatCount = count<int>(root, "cat_eat_count", "", {0, 100});
  cat->catEatInterval = count<int>(root, "cat_eat_interval", "", {0, 3600});
  cat->catBonus = real(root, "cat_bonus", "", {0, kDay});  // seconds of production
  cat->catActiveMinInterval = count<uint32_t>(root, "cat_active_min_interval", "", {0, kDay});
  cat->catActiveMaxInterval = count<uint32_t>(root, "cat_active_max_interval", "", {0, kDay});

  auto inactive = std::make_unique<InactiveInfo>();
  // Offline production runs at a share of the rate, for at most a week.
  inactive->inactiveMpsRate = real(root, "inactive_mps_rate", "", {0, 1});
  inactive->inactiveValidTime = count<uint32_t>(root, "inactive_valid_time", "", {0, 7 * kDay});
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
  first->bonus = count<int>(root, "tutorial_1_bonus", "", kGifts);
  auto second = std::make_unique<TutorialData>();
  second->message = text(root, "tutorial_2_bonus_msg", "");
  second->bonus = count<int>(root, "tutorial_2_bonus", "", kGifts);
  const bool wallAd = flag(root, "wall_ad_on_off", "");

  auto incentive = std::make_unique<IncentiveShareData>();
  // A share multiplies production; 0 (no bonus) makes the document unusable.
  incentive->incentiveShareBonus = real(root, "incentive_share_bonus", "", kMultipliers);
  // The lower bound of 1 matches hasError(), which treats a bonus time of 0 as unusable.
  incentive->incentiveShareBonusTime = count<int64_t>(root, "incentive_share_bonus_time", "", {1, 7 * kDay});
  incentive->incentiveShareTitle = text(root, "incentive_share_title", "");
  incentive->incentiveShareDesc = text(root, "incentive_share_desc", "");
  incentive->incentiveShareInvalidTime = count<int64_t>(root, "incentive_share_invalid_time", "", {0, 365 * kDay});
  incentive->incentiveShareInvalidDesc = text(root, "incentive_share_invalid_desc", "");

  auto photo = std::make_unique<PhotoShareData>();
  photo->photoShareTitle = text(root, "photo_share_title", "");
  photo->photoShareDesc = text(root, "photo_share_desc", "");
  photo->photoInvalidTime = count<int64_t>(root, "photo_invalid_time", "", {0, 365 * kDay});
  const bool camo = flag(root, "camo", "");
  // The two flags are held back with the records, so after a problem they keep the false that
  // clear() gave them.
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
  // One element for each level is required, because getCatDetail() uses the level as index.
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
  const Range percent = {0, 100};
  ads->wallAmoad = count<int>(*wall, "amoad", "wall_ad", percent);
  ads->wallImobile = count<int>(*wall, "imobile", "wall_ad", percent);
  ads->interstitialNend = count<int>(*interstitial, "nend", "interstitial_ad", percent);
  ads->interstitialImobile = count<int>(*interstitial, "imobile", "interstitial_ad", percent);
  ads->iconWeb = count<int>(*icon, "web", "icon_ad", percent);
  ads->iconAppvador = count<int>(*icon, "appvador", "icon_ad", percent);
  // Checked before the log line and the handover, so neither sees values from a failed read.
  if (!ok()) return;
  android_log_print(ANDROID_LOG_DEBUG, kLogTag, "appvador: %d, web: %d", ads->iconAppvador, ads->iconWeb);
  out_->adPercentageData_ = std::move(ads);
}

// The object is kept even when the file could not be read or was refused. Later calls return the
// same object without trying again until destroyInstance() is called, so callers have to ask
// hasError().
InitData* InitData::getInstance() {
  auto& data = instance();
  if (!data) {
    data = std::make_unique<InitData>();
    std::string text;
    if (engine::FileUtils::getInstance()->readFile(initPath(), &text)) {
      data->load(text.data(), text.size());
    } else {
      // load() does not run on this path, so the reason is set here; otherwise errorMessage()
      // would be empty.
      data->error_ = "\"init.json\" cannot be read";
      android_log_print(ANDROID_LOG_ERROR, kLogTag, "%s", data->error_.c_str());
    }
  }
  return data.get();
}

// The records go with the object: pointers obtained earlier from getInstance() or from a getter
// must not be used afterwards.
void InitData::destroyInstance() { instance().reset(); }

bool InitData::exists() { return engine::FileUtils::getInstance()->isFileExist(initPath()); }

InitData::InitData() = default;
InitData::~InitData() = default;

// std::strlen must not be given a null pointer, so null is passed on with length 0.
bool InitData::load(const char* text) { return load(text, text ? std::strlen(text) : 0); }

bool InitData::load(const char* text, size_t length) {
  // Destroys the records of an earlier document, so pointers taken from the getters become invalid
  // even if the new text is then refused.
  clear();
  picojson::value root;
  std::string parseError;
  if (!parseStrictJson(text, length, &root, &parseError)) {
    error_ = "not JSON: " + parseError;
  } else if (!root.is<picojson::object>()) {
    error_ = "the document is not a JSON object";
  } else {
    InitDocumentReader reader(this);
    if (!reader.read(root.get<picojson::object>())) {
      const std::string reason = reader.error();
      // Removes the records that sections stored before the problem came up. The reason is
      // assigned afterwards because clear() empties error_ too.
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

// load() relies on this both before reading and after a failure. A member added to the class has
// to be reset here as well, or its value would survive from one document into the next.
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
  // An object that has not been loaded yet has an empty error_; the absent share record is what
  // marks it as unusable.
  if (!error_.empty() || !incentiveShareData_) return true;
  return incentiveShareData_->incentiveShareBonus == 0.0 || incentiveShareData_->incentiveShareBonusTime == 0;
}

const Facility* InitData::getFacility(int index) const {
  // find() leaves the map unchanged for an unknown index, where operator[] would insert an empty
  // entry.
  auto it = facilities_.find(index);
  return it == facilities_.end() ? nullptr : it->second.get();
}

const GateConfig* InitData::getGate(int level) const {
  // The vector is empty until a document is taken, so its size is tested besides the constant. The
  // fixed arrays of the other getters need only the constant, as their slots exist from the start
  // and hold null.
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

// Index 0 holds the "tutorial_1" values and index 1 the "tutorial_2" ones.
const TutorialData* InitData::getTutorialData(int i) const {
  if (i < 0 || i > 1) return nullptr;
  return tutorialData_[i].get();
}
