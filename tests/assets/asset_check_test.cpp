// The packaged assets: every sprite-sheet description parses and keeps its
// frames inside its texture, every frame, picture and sound the scenes name
// is where they look for it, the character sheet's face placements fit the
// art, and the default configuration document carries every key.

#include <gtest/gtest.h>
#include <lodepng.h>
#include <picojson.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The environment variable wins over the path compiled in, so a built test can run against another
// source tree.
fs::path sourceDir() {
  const char* dir = std::getenv("QD_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(QD_TEST_SOURCE_DIR);
}

fs::path gameDir() { return sourceDir() / "assets" / "game"; }

// A file that cannot be opened gives an empty string, not an error; callers notice it by its
// length or by failing to parse it.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Size {
  long w = 0, h = 0;
};

// Width and height from a PNG's header; false when the file is no PNG.
bool pngSize(const fs::path& path, Size& size) {
  // 24 bytes reach exactly to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
  // type, then 4 each for width and height.
  std::string head = readFile(path).substr(0, 24);
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (head.size() < 24 || head.compare(0, 8, kSignature, 8) != 0 || head.compare(12, 4, "IHDR") != 0) return false;
  // Big-endian read. Going through uint8_t stops a byte of 0x80 or more from being sign-extended
  // into the higher bits; 00 00 04 00 gives 1024.
  auto be32 = [&](size_t at) {
    return (long(uint8_t(head[at])) << 24) | (long(uint8_t(head[at + 1])) << 16) |
           (long(uint8_t(head[at + 2])) << 8) | long(uint8_t(head[at + 3]));
  };
  size.w = be32(16);
  size.h = be32(20);
  return size.w > 0 && size.h > 0;
}

// The numbers of "{{x,y},{w,h}}" or "{x,y}"; false unless exactly `count`
// integers stand between the braces and commas.
bool parseNumbers(const std::string& text, size_t count, std::vector<long>& out) {
  out.clear();
  std::string token;
  // The added comma ends the last number, which has no comma of its own. Since braces are skipped,
  // "{{1,2},{3,4}}" is read as 1,2,3,4 and yields four numbers.
  for (char c : text + ",") {
    if (c == '{' || c == '}' || c == ' ') continue;
    if (c == ',') {
      if (token.empty()) continue;
      char* end = nullptr;
      long v = std::strtol(token.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so "4x", "x" and "1.5" are refused
      // here.
      if (*end != '\0') return false;
      out.push_back(v);
      token.clear();
    } else {
      token += c;
    }
  }
  return out.size() == count;
}

// w and h are the upright picture's size; a rotated frame covers h by w texels.
struct Frame {
  long x, y, w, h;     // rectangle in the texture, y down
  long ox, oy;         // offset of the picture's centre from the source's, y up
  long cx, cy;         // sourceColorRect origin
  long sw, sh;         // source size
  bool rotated;
};

// What readSheet() fills; on failure it may be partly filled, so sheets() keeps only those read
// with success.
struct SheetDesc {
  std::string texture;
  Size size;
  int format = 0;
  std::map<std::string, Frame> frames;
};

// A plist dictionary lists each key followed by its value as siblings, so the value is the node
// after the matching key. A missing key gives an empty node, whose text is "", and the number
// checks then refuse it.
pugi::xml_node valueOf(pugi::xml_node dict, const char* key) {
  for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
    if (std::string(k.child_value()) == key) return k.next_sibling();
  }
  return {};
}

// Reads a format-2 description; on failure `error` says what is wrong.
bool readSheet(const fs::path& path, SheetDesc& sheet, std::string& error) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  if (!parsed) {
    error = parsed.description();
    return false;
  }
  pugi::xml_node root = doc.child("plist").child("dict");
  pugi::xml_node frames = valueOf(root, "frames");
  pugi::xml_node meta = valueOf(root, "metadata");
  if (!frames || !meta) {
    error = "no frames or metadata dictionary";
    return false;
  }
  // A missing format reads as 0 here and is caught later by the test that expects 2.
  sheet.format = std::atoi(valueOf(meta, "format").child_value());
  sheet.texture = valueOf(meta, "textureFileName").child_value();
  std::vector<long> n;
  if (!parseNumbers(valueOf(meta, "size").child_value(), 2, n)) {
    error = "bad metadata size";
    return false;
  }
  sheet.size = {n[0], n[1]};
  for (pugi::xml_node k = frames.child("key"); k; k = k.next_sibling("key")) {
    pugi::xml_node d = k.next_sibling("dict");
    Frame f{};
    std::vector<long> r, o, c, s;
    if (!parseNumbers(valueOf(d, "frame").child_value(), 4, r) ||
        !parseNumbers(valueOf(d, "offset").child_value(), 2, o) ||
        !parseNumbers(valueOf(d, "sourceColorRect").child_value(), 4, c) ||
        !parseNumbers(valueOf(d, "sourceSize").child_value(), 2, s)) {
      error = std::string("bad rectangle in frame ") + k.child_value();
      return false;
    }
    // A plist boolean is an element named true or false, so its name is compared, not its text.
    f = {r[0], r[1], r[2], r[3], o[0], o[1], c[0], c[1], s[0], s[1],
         std::string(valueOf(d, "rotated").name()) == "true"};
    // Both rectangles describe the trimmed picture, so their sizes have to agree; the offset
    // checks in the sheet test rely on f.w and f.h for either.
    if (c[2] != r[2] || c[3] != r[3]) {
      error = std::string("sourceColorRect size differs from frame in ") + k.child_value();
      return false;
    }
    sheet.frames[k.child_value()] = f;
  }
  return true;
}

// Parses every .plist in the game directory once, on the first call, and keeps the result for all
// tests. A sheet that cannot be read is reported as a failure of the test that made this first
// call and is left out of the map.
std::map<std::string, SheetDesc>& sheets() {
  static std::map<std::string, SheetDesc> all = [] {
    std::map<std::string, SheetDesc> out;
    for (const auto& entry : fs::directory_iterator(gameDir())) {
      if (entry.path().extension() != ".plist") continue;
      SheetDesc sheet;
      std::string error;
      if (readSheet(entry.path(), sheet, error)) out[entry.path().stem().string()] = sheet;
      else ADD_FAILURE() << entry.path() << ": " << error;
    }
    return out;
  }();
  return all;
}

TEST(PackagedSheets, EveryDescriptionKeepsItsFramesInsideItsTexture) {
  // Guards the loop below against passing on an empty or half-filled directory.
  ASSERT_GE(sheets().size(), 17u);
  for (const auto& [name, sheet] : sheets()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sheet.format, 2);
    EXPECT_EQ(sheet.texture, name + ".png");
    Size png;
    ASSERT_TRUE(pngSize(gameDir() / sheet.texture, png)) << sheet.texture;
    EXPECT_EQ(png.w, sheet.size.w);
    EXPECT_EQ(png.h, sheet.size.h);
    EXPECT_FALSE(sheet.frames.empty());
    // Frames share a rectangle only as aliases of one picture; no two overlap.
    std::set<std::vector<long>> rects;
    // The set folds aliases with equal rectangles into one entry, so any overlap found below is
    // between different rectangles.
    for (const auto& [fname, f] : sheet.frames) rects.insert({f.x, f.y, f.rotated ? f.h : f.w, f.rotated ? f.w : f.h});
    for (auto a = rects.begin(); a != rects.end(); ++a) {
      for (auto b = std::next(a); b != rects.end(); ++b) {
        const auto &p = *a, &q = *b;
        // Strict comparisons let neighbours share an edge: x 0 to 10 and x 10 to 15 do not
        // overlap, because 10 < 10 is false.
        EXPECT_FALSE(p[0] < q[0] + q[2] && q[0] < p[0] + p[2] && p[1] < q[1] + q[3] && q[1] < p[1] + p[3])
            << "frames at " << p[0] << "," << p[1] << " and " << q[0] << "," << q[1] << " overlap";
      }
    }
    for (const auto& [fname, f] : sheet.frames) {
      SCOPED_TRACE(fname);
      long w = f.rotated ? f.h : f.w, h = f.rotated ? f.w : f.h;
      EXPECT_GT(w, 0);
      EXPECT_GT(h, 0);
      EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + w <= png.w && f.y + h <= png.h)
          << "frame at " << f.x << "," << f.y << " size " << w << "x" << h;
      // The trimmed picture lies inside its source, where the offset says.
      EXPECT_TRUE(f.cx >= 0 && f.cy >= 0 && f.cx + f.w <= f.sw && f.cy + f.h <= f.sh);
      // The offset runs from the source's centre to the trimmed picture's: ox = cx + w/2 - sw/2,
      // doubled to stay in integers. With sw 100, w 60 and cx 10, ox is -10 and 2 * (10 + 10) - 40
      // is 0. The 1 allows for an odd difference, whose half is not whole.
      EXPECT_LE(std::abs(2 * (f.cx - f.ox) - (f.sw - f.w)), 1);
      // The sign of oy is turned because it counts upward while cy counts down: with sh 80, h 50
      // and cy 5, oy is 10 and 2 * (5 + 10) - 30 is 0.
      EXPECT_LE(std::abs(2 * (f.cy + f.oy) - (f.sh - f.h)), 1);
    }
  }
}

// The frame cache is shared by all sheets and a later sheet's frame would
// replace an earlier one of the same name, drawing a batch's sprite from
// the wrong texture.
TEST(PackagedSheets, NoFrameNameIsOnTwoSheets) {
  std::map<std::string, std::string> owner;
  for (const auto& [name, sheet] : sheets()) {
    for (const auto& entry : sheet.frames) {
      // emplace() leaves an existing entry alone, so on a clash `it` still names the first sheet.
      auto [it, fresh] = owner.emplace(entry.first, name);
      EXPECT_TRUE(fresh) << entry.first << " is on " << it->second << " and " << name;
    }
  }
}

TEST(PackagedSheets, ReaderRefusesBrokenDescriptions) {
  // In order: no metadata, a frame of three numbers, a size that is not a number, and XML cut off
  // in the middle.
  struct Case {
    const char* text;
  } cases[] = {
      {"<plist><dict><key>frames</key><dict/></dict></plist>"},
      {"<plist><dict><key>frames</key><dict><key>a.png</key><dict><key>frame</key><string>{{1,2},{3}}</string>"
       "</dict></dict><key>metadata</key><dict><key>size</key><string>{4,4}</string></dict></dict></plist>"},
      {"<plist><dict><key>frames</key><dict/><key>metadata</key><dict><key>size</key><string>{4,x}</string>"
       "</dict></dict></plist>"},
      {"<plist><dict><key>frames"},
  };
  fs::path path = fs::temp_directory_path() / "qd_asset_check_broken.plist";
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before readSheet() opens the file.
    std::ofstream(path) << c.text;
    SheetDesc sheet;
    std::string error;
    EXPECT_FALSE(readSheet(path, sheet, error)) << c.text;
    EXPECT_FALSE(error.empty());
  }
  fs::remove(path);
}

fs::path packagedRoot() { return fs::path(QD_TEST_PACKAGED_ROOT); }

// Every packaged picture decodes as the engine reads it: 8-bit RGBA.
TEST(PackagedPictures, EveryPngDecodesToRgba) {
  int pictures = 0;
  for (const auto& entry : fs::recursive_directory_iterator(gameDir())) {
    if (entry.path().extension() != ".png") continue;
    unsigned char* pixels = nullptr;
    unsigned w = 0, h = 0;
    unsigned error = lodepng_decode32_file(&pixels, &w, &h, entry.path().c_str());
    EXPECT_EQ(error, 0u) << entry.path() << ": " << lodepng_error_text(error);
    // The decoder's size is compared with pngSize()'s, which also tests the header reader the
    // sheet checks depend on.
    Size header;
    EXPECT_TRUE(pngSize(entry.path(), header) && long(w) == header.w && long(h) == header.h) << entry.path();
    std::free(pixels);
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
}

bool hasMagic(const fs::path& path) {
  std::string head = readFile(path).substr(0, 4);
  std::string ext = path.extension().string();
  if (ext == ".png") return head.size() == 4 && head.compare(1, 3, "PNG") == 0;
  // Either an ID3 tag or a bare frame, which starts with eleven set bits: in ff fb, fb & e0 is e0.
  if (ext == ".mp3") return head.compare(0, 3, "ID3") == 0 || (uint8_t(head[0]) == 0xff && (uint8_t(head[1]) & 0xe0) == 0xe0);
  // The explicit length is needed: the first byte is zero, so a plain C string would be empty.
  if (ext == ".ttf") return head == std::string("\x00\x01\x00\x00", 4) || head == "true";
  return !head.empty();
}

TEST(PackagedNames, EveryNameTheScenesUseIsWhereTheyLookForIt) {
  std::istringstream manifest(readFile(sourceDir() / "tests" / "assets" / "names.txt"));
  std::string line;
  int entries = 0;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    // Fields are split at white space, so no name may contain a space. A "file" line needs only
    // two; its name stays empty.
    std::string kind, where, name;
    fields >> kind >> where >> name;
    ++entries;
    if (kind == "frame") {
      bool found = false;
      std::istringstream alternatives(where);
      std::string sheet;
      // A frame may be listed with several sheets, as in "a|b"; one that has it is enough.
      while (std::getline(alternatives, sheet, '|')) {
        // count() comes first because sheets()[sheet] would add an empty sheet under an unknown
        // name and upset the other tests.
        found = found || (sheets().count(sheet) && sheets()[sheet].frames.count(name));
      }
      EXPECT_TRUE(found) << name << " is not a frame of " << where;
    } else if (kind == "file") {
      fs::path staged = packagedRoot() / where;
      EXPECT_TRUE(fs::is_regular_file(staged) && fs::file_size(staged) > 0) << where << " is not staged";
      EXPECT_TRUE(hasMagic(staged)) << where << " does not hold what its name says";
    } else {
      ADD_FAILURE() << "unknown manifest line: " << line;
    }
  }
  // A manifest that cannot be opened also ends here, as readFile() then gives no lines.
  EXPECT_GT(entries, 0) << "the manifest is empty";
}

// ---------------------------------------------------------------- face placements

struct Placement {
  // x and y are the centre in the sheet's pixels with y counted up from the bottom; rotation is in
  // degrees.
  float scale, x, y, rotation;
  const char* name;
};

const Placement kPlacements[] = {
#include "assets/character_sheet_placements.inc"
};

// Rebuilds the expected row order of the placement table. The groups add up as 4 + 10 + 3 + 4 + 12
// + 8 + 27 + 64 = 132. Order matters, because the test compares row by row.
std::vector<std::string> expectedPictures() {
  std::vector<std::string> out = {"main_2.png", "main_3.png", "main_1.png", "main_2.png"};
  const char* facilities[] = {"mub_blue", "saibaman", "adameve", "dragon", "umigame", "miko", "umasete",
                              "mambow", "shishishigami", "pikko"};
  for (int i = 0; i < 10; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "seisan%02d_%s_1.png", i + 1, facilities[i]);
    out.push_back(buf);
  }
  auto add = [&](const std::string& name, int times) { out.insert(out.end(), times, name); };
  for (const char* planet : {"seisan11_planet3_1.png", "seisan11_planet2_1.png", "seisan11_planet1_1.png"}) {
    add(planet, 1);
  }
  add("reze_bigman_2.png", 1);
  add("reze_bigman_3.png", 2);
  add("reze_bigman_1.png", 1);
  for (int k : {2, 4, 3, 1}) add("reze_kerberos_" + std::to_string(k) + ".png", 3);
  for (const char* cat : {"tori", "tohu"}) {
    for (int k : {2, 4, 3, 1}) add(std::string("reze_") + cat + "_" + std::to_string(k) + ".png", 1);
  }
  // Each pass adds one wa1 row and `ring` wa2 rows: 7 + 7 + 6 + 7 = 27. The first wa2 row is
  // therefore 42, as pinned in the test below.
  for (auto [k, ring] : {std::pair{2, 6}, {4, 6}, {3, 5}, {1, 6}}) {
    add("reze_wa1_" + std::to_string(k) + ".png", 1);
    add("reze_wa2_" + std::to_string(k) + ".png", ring);
  }
  for (int k : {4, 3, 2, 1}) add("reze_hundred_" + std::to_string(k) + ".png", 16);
  return out;
}

TEST(CharacterPlacements, FollowTheComposingOrderAndTheFixedRows) {
  std::vector<std::string> pictures = expectedPictures();
  // Asserted because the loop below indexes both tables by the same row.
  ASSERT_EQ(std::size(kPlacements), pictures.size());
  ASSERT_EQ(pictures.size(), 132u);
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(pictures[i], kPlacements[i].name) << "row " << i;
  // Name checks cannot see a wrong number, so one row from several groups is compared in full.
  struct Fixed {
    size_t row;
    Placement p;
  } fixed[] = {{0, {0.65f, 978, 2004, 0, "main_2.png"}},          {2, {0.65f, 1130, 572, 355, "main_1.png"}},
               {4, {0.65f, 1847, 646, 0, "seisan01_mub_blue_1.png"}}, {15, {1.37f, 1428, 885, 0, "seisan11_planet2_1.png"}},
               {42, {0.5f, 1169, 946, 350, "reze_wa2_2.png"}},       {68, {0.5f, 570, 1105, 0, "reze_hundred_4.png"}},
               {131, {0.25f, 1370, 2032, 0, "reze_hundred_1.png"}}};
  for (const Fixed& f : fixed) {
    const Placement& p = kPlacements[f.row];
    EXPECT_FLOAT_EQ(p.scale, f.p.scale) << f.row;
    EXPECT_FLOAT_EQ(p.x, f.p.x) << f.row;
    EXPECT_FLOAT_EQ(p.y, f.p.y) << f.row;
    EXPECT_FLOAT_EQ(p.rotation, f.p.rotation) << f.row;
  }
  for (const Placement& p : kPlacements) {
    EXPECT_TRUE(p.scale >= 0.25f && p.scale <= 1.37f) << p.name;
    // As signed turns this allows -35 to -5 and 0 to 20 degrees.
    EXPECT_TRUE((p.rotation >= 0 && p.rotation <= 20) || (p.rotation >= 325 && p.rotation <= 355)) << p.name;
  }
}

// A rendered frame (256 x 256 at the placement's scale, turned) lands on
// the picture under its centre and on no other picture of the sheet.
TEST(CharacterPlacements, EachFaceLandsOnOnePictureOnly) {
  ASSERT_TRUE(sheets().count("character"));
  const SheetDesc& sheet = sheets()["character"];
  std::set<std::vector<long>> rects;
  for (const auto& [name, f] : sheet.frames) rects.insert({f.x, f.y, f.w, f.h});
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.name);
    double a = p.rotation * 3.14159265358979323846 / 180.0;
    // Half the side of the upright box around the turned square: at scale 0.5 it is 64 with no
    // turn and about 82 at 20 degrees, as cos + sin is 1.28.
    double half = 128.0 * p.scale * (std::fabs(std::cos(a)) + std::fabs(std::sin(a)));
    double cx = p.x, cy = sheet.size.h - p.y;  // texture rows from the top
    EXPECT_TRUE(cx - half >= 0 && cy - half >= 0 && cx + half <= sheet.size.w && cy + half <= sheet.size.h);
    int owners = 0;
    for (const auto& r : rects) {
      // Half-open bounds, so a centre on the edge between two pictures belongs to one of them.
      bool holds = cx >= r[0] && cx < r[0] + r[2] && cy >= r[1] && cy < r[1] + r[3];
      bool touches = cx + half > r[0] && cx - half < r[0] + r[2] && cy + half > r[1] && cy - half < r[1] + r[3];
      owners += holds;
      // The owner itself may be crossed at its edge; only other pictures must stay clear of the
      // face's box.
      EXPECT_TRUE(holds || !touches) << "spills onto the picture at " << r[0] << "," << r[1];
    }
    EXPECT_EQ(owners, 1);
  }
}

// ---------------------------------------------------------------- default configuration

enum class Kind { Number, String, Bool, Array, Object };

bool is(const picojson::value& v, Kind k) {
  switch (k) {
    case Kind::Number: return v.is<double>();
    case Kind::String: return v.is<std::string>();
    case Kind::Bool: return v.is<bool>();
    case Kind::Array: return v.is<picojson::array>();
    case Kind::Object: return v.is<picojson::object>();
  }
  return false;
}

// Reports each missing or wrongly typed key and goes on, so one run shows them all. Keys not in
// the list are ignored.
void expectKeys(const picojson::object& obj, const std::vector<std::pair<const char*, Kind>>& keys,
                const std::string& where) {
  for (const auto& [key, kind] : keys) {
    auto it = obj.find(key);
    EXPECT_TRUE(it != obj.end() && is(it->second, kind)) << where << ": key " << key;
  }
}

picojson::value loadConfig() {
  picojson::value root;
  std::string text = readFile(sourceDir() / "assets" / "config" / "init_v2.json");
  std::string error = picojson::parse(root, text);
  EXPECT_TRUE(error.empty()) << error;
  return root;
}

TEST(DefaultConfiguration, CarriesEveryKeyWithItsTypeAndCount) {
  picojson::value root = loadConfig();
  ASSERT_TRUE(root.is<picojson::object>());
  const auto& doc = root.get<picojson::object>();
  using K = Kind;
  expectKeys(doc,
             {{"facilities", K::Array}, {"gate", K::Array}, {"items", K::Array}, {"jarashicase", K::Array},
              {"mouse_max", K::Number}, {"jarashi_desc", K::String}, {"jarashi_price", K::Number},
              {"jarashi_coefficient", K::Number}, {"cat_min_interval", K::Number}, {"cat_max_interval", K::Number},
              {"cat_eat_rate", K::Array}, {"cat_eat_count", K::Number}, {"cat_eat_interval", K::Number},
              {"cat_bonus", K::Number}, {"cat_active_min_interval", K::Number}, {"cat_active_max_interval", K::Number},
              {"inactive_mps_rate", K::Number}, {"inactive_valid_time", K::Number}, {"share_text", K::String},
              {"share_url", K::String}, {"tutorial_1_bonus_msg", K::String}, {"tutorial_1_bonus", K::Number},
              {"tutorial_2_bonus_msg", K::String}, {"tutorial_2_bonus", K::Number}, {"wall_ad_on_off", K::Bool},
              {"incentive_share_bonus", K::Number}, {"incentive_share_bonus_time", K::Number},
              {"incentive_share_title", K::String}, {"incentive_share_desc", K::String},
              {"incentive_share_invalid_time", K::Number}, {"incentive_share_invalid_desc", K::String},
              {"photo_share_title", K::String}, {"photo_share_desc", K::String}, {"photo_invalid_time", K::Number},
              {"camo", K::Bool}, {"cat_alert", K::Array}, {"wall_ad", K::Object}, {"interstitial_ad", K::Object},
              {"icon_ad", K::Object}},
             "document");
  struct ArraySpec {
    const char* key;
    size_t count;
    std::vector<std::pair<const char*, Kind>> keys;
  } arrays[] = {
      {"facilities", 11, {{"name", K::String}, {"desc", K::String}, {"price", K::Number}, {"mps", K::Number},
                          {"coefficient", K::Number}, {"max", K::Number}, {"auto_mouse_time", K::Number},
                          {"init_mouse_view", K::Number}, {"mouse_max", K::Number}}},
      {"gate", 6, {{"name", K::String}, {"desc", K::String}, {"lock_desc", K::String}, {"price", K::Number},
                   {"tap_add", K::Number}, {"unlock_tap", K::Number}, {"bonus", K::Number}}},
      {"items", 33, {{"name", K::String}, {"desc", K::String}, {"lock_desc", K::String}, {"price", K::Number},
                     {"facility", K::Number}, {"unlock_level", K::Number}, {"bonus", K::Number}}},
      {"jarashicase", 5, {{"name", K::String}, {"desc", K::String}, {"price", K::Number}, {"max", K::Number}}},
      {"cat_alert", 6, {{"title", K::String}, {"desc", K::String}}},
  };
  for (const ArraySpec& spec : arrays) {
    // expectKeys() above only records a failure, so the type is asserted again before get() relies
    // on it.
    ASSERT_TRUE(doc.count(spec.key) && doc.at(spec.key).is<picojson::array>()) << spec.key;
    const auto& list = doc.at(spec.key).get<picojson::array>();
    EXPECT_EQ(list.size(), spec.count) << spec.key;
    for (size_t i = 0; i < list.size(); ++i) {
      ASSERT_TRUE(list[i].is<picojson::object>()) << spec.key << "[" << i << "]";
      expectKeys(list[i].get<picojson::object>(), spec.keys, std::string(spec.key) + "[" + std::to_string(i) + "]");
    }
  }
  const auto& rates = doc.at("cat_eat_rate").get<picojson::array>();
  EXPECT_GE(rates.size(), 6u);
  for (const auto& r : rates) EXPECT_TRUE(r.is<double>());
  expectKeys(doc.at("wall_ad").get<picojson::object>(), {{"amoad", K::Number}, {"imobile", K::Number}}, "wall_ad");
  expectKeys(doc.at("interstitial_ad").get<picojson::object>(), {{"nend", K::Number}, {"imobile", K::Number}},
             "interstitial_ad");
  expectKeys(doc.at("icon_ad").get<picojson::object>(), {{"appvador", K::Number}, {"web", K::Number}}, "icon_ad");
  std::vector<int> perFacility(11, 0);
  for (const auto& item : doc.at("items").get<picojson::array>()) {
    double f = item.get("facility").get<double>();
    // The range is asserted before the cast to an index: with 11 counters, 11 or -1 would write
    // outside the vector.
    ASSERT_TRUE(f >= 0 && f <= 10);
    ++perFacility[int(f)];
  }
  // 33 items over 11 facilities leave exactly 3 for each.
  for (int n : perFacility) EXPECT_EQ(n, 3);
}

// Needs an object holding a number under the key; picojson's get() does not convert other types.
double num(const picojson::value& v, const char* key) { return v.get(key).get<double>(); }

// Values the game cannot run with, and the pacing the tutorial relies on.
TEST(DefaultConfiguration, IsPlayableFromTheFirstTap) {
  picojson::value doc = loadConfig();
  EXPECT_NE(num(doc, "incentive_share_bonus"), 0.0);  // else the game reports a broken document
  EXPECT_NE(num(doc, "incentive_share_bonus_time"), 0.0);
  // Builds "cat_min_interval" and "cat_active_min_interval", and the same with max.
  for (const char* pair : {"cat", "cat_active"}) {
    double lo = num(doc, (std::string(pair) + "_min_interval").c_str());
    double hi = num(doc, (std::string(pair) + "_max_interval").c_str());
    EXPECT_GE(lo, 1.0) << pair;  // a gap of 0 would plan visits without end
    EXPECT_LE(lo, hi) << pair;
  }
  EXPECT_LE(num(doc, "cat_active_max_interval"), 300.0);  // a cat within minutes after the tutorial
  const auto& facilities = doc.get("facilities").get<picojson::array>();
  // With a tap_add of 1 in gate 0, facility 0 may cost at most 15 * 1 + 1 = 16.
  const auto& gates = doc.get("gate").get<picojson::array>();
  // The tutorial's 15 gate taps and the first creature buy facility 0.
  EXPECT_LE(num(facilities[0], "price"), 15 * num(gates[0], "tap_add") + 1);
  EXPECT_EQ(num(gates[0], "price"), 0.0);
  // Starts at 1 to compare with the one before; prices and mps must rise strictly, so two equal
  // neighbours fail.
  for (size_t i = 1; i < facilities.size(); ++i) {
    EXPECT_GT(num(facilities[i], "price"), num(facilities[i - 1], "price")) << i;
    EXPECT_GT(num(facilities[i], "mps"), num(facilities[i - 1], "mps")) << i;
  }
  for (size_t i = 1; i < gates.size(); ++i) EXPECT_GT(num(gates[i], "price"), num(gates[i - 1], "price")) << i;
}

}  // namespace
