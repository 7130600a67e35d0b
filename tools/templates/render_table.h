// The 26 character templates as the capture scene renders them: folder
// name, neck rotation and frames (expression, eye closure of side 0 and 1,
// contact lens, beard item folder). The preview renders and the lint use it;
// the game keeps its own copy of the table with its capture scene.
#pragma once

namespace velmora {
namespace templates {

// Holds a constant table with one row per template, each giving a neck rotation and up to four
// frames to render. Callers get the first row from renderTable, walk kRenderTemplateCount rows,
// and within a row read only the first count frames. The data is built into the header and is
// never changed at run time.
struct RenderFrame {
  int expression;
  float eyeClose0, eyeClose1;
  bool lens;
  const char* item;  // "" for none
};

// Frames past count are zero-filled, so their item is a null pointer and not the empty string; a
// loop must stop at count. When a frame is added to a row, count has to be raised with it.
struct RenderTemplate {
  const char* name;
  float neck[3];
  int count;
  RenderFrame frames[4];
};

// Must match the number of rows below: a larger value would leave zeroed rows with a null name, a
// smaller one does not compile.
constexpr int kRenderTemplateCount = 26;

// The table is static, so the returned pointer stays valid for the whole run. The frames'
// expression numbers run from 9 to 12 and are independent of the frame's position: shop_hane_un
// has a single frame, and it uses 10.
inline const RenderTemplate* renderTable() {
  static const RenderTemplate table[kRenderTemplateCount] = {
      {"splash", {0, 0, 5}, 1, {{9, 1, 1, false, ""}}},
      {"main", {0, 0, 0}, 3, {{9, 0, 0, false, ""}, {10, 0, 0, false, ""}, {11, 0, 0, false, ""}}},
      {"seisan01_mub_blue", {0, 0, 0}, 1, {{10, 0, 0, true, ""}}},
      {"seisan02_saibaman", {0, 0, 0}, 1, {{9, 0, 0, false, ""}}},
      {"seisan03_adameve", {2.2f, 12.8f, -15.5f}, 1, {{9, 0, 0, false, ""}}},
      {"seisan04_dragon", {3.5f, 19.5f, 32.7f}, 1, {{9, 0, 0, false, ""}}},
      {"seisan05_umigame", {0, 0, 0}, 1, {{9, 0, 0, false, "hige"}}},
      {"seisan06_miko", {0, 0, 0}, 1, {{9, 0, 0, false, ""}}},
      {"seisan07_umasete", {0, 0, 0}, 1, {{9, 0, 0, false, ""}}},
      {"seisan08_mambow", {1.9f, -7.6f, -32.7f}, 1, {{9, 0, 0, false, ""}}},
      {"seisan09_shishishigami", {0, 0, 0}, 1, {{9, 0, 0, false, ""}}},
      {"seisan10_pikko", {0, 0, 40}, 1, {{9, 0, 0, false, ""}}},
      {"seisan11_planet1", {0, 0, 0}, 1, {{9, 0, 0, false, ""}}},
      {"seisan11_planet2", {0, 0, 0}, 1, {{9, 0, 0, false, ""}}},
      {"seisan11_planet3", {0, 0, 0}, 1, {{9, 0, 0, false, ""}}},
      {"reze_bigman", {10.7f, 0, 7.5f}, 3,
       {{9, 0, 0, false, ""}, {10, 0, 0, false, ""}, {11, 0, 0, false, ""}}},
      {"reze_hundred", {0, 0, 0}, 4,
       {{9, 0.2f, 0.2f, false, ""}, {10, 0, 0, false, ""}, {11, 0, 0, false, ""},
        {12, 0, 0, false, ""}}},
      {"reze_kerberos", {0, 0, 8}, 4,
       {{9, 0, 0, false, ""}, {10, 0, 0, false, ""}, {11, 0, 0, false, ""}, {12, 0, 0, false, ""}}},
      {"reze_tohu", {0, 0, 0}, 4,
       {{9, 0, 0, false, ""}, {10, 0, 0, true, ""}, {11, 0, 0, true, ""}, {12, 0, 0, true, ""}}},
      {"reze_tori", {0, 0, 0}, 4,
       {{9, 0, 0, false, ""}, {10, 0, 0, false, ""}, {11, 0, 0, false, ""}, {12, 0, 0, false, ""}}},
      {"reze_wa1", {0, 0, 0}, 4,
       {{9, 0.2f, 0.2f, false, ""}, {10, 0, 0, false, ""}, {11, 0.6f, 0.6f, false, ""},
        {12, 0.6f, 0.6f, false, ""}}},
      {"reze_wa2", {0, 0, 0}, 4,
       {{9, 0.2f, 0.2f, false, ""}, {10, 0, 0, false, ""}, {11, 0.6f, 0.6f, false, "higel"},
        {12, 0.6f, 0.6f, false, "higer"}}},
      {"shop_haha", {0, 0, 0}, 1, {{9, 0.5f, 0.5f, false, ""}}},
      {"shop_hane_a", {5.7f, -10.6f, -9.4f}, 1, {{9, 0, 0, false, ""}}},
      {"shop_hane_un", {2.4f, 16.4f, 17}, 1, {{10, 0, 0, false, ""}}},
      {"shop_shinjitsu", {0, 0, 0}, 1, {{9, 0, 0, false, ""}}},
  };
  return table;
}

}  // namespace templates
}  // namespace velmora
