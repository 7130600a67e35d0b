// Reader of the drawing's geometry files (template_spec.h).
#include "tools/templates/template_spec.h"

#include <fstream>
#include <sstream>

#include <picojson.h>

namespace velmora {
namespace templates {
namespace {

// Turns JSON text files into template geometry, name lists and beard points. The public readers
// share one path: the file is parsed whole, the type of its root is checked, and the members are
// copied out. For objects, a small accessor does the copying and remembers the first failure, so a
// reader can run through its fields without testing each one and look at the outcome once at the
// end.
bool parseFile(const std::string& path, picojson::value* v, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string err = picojson::parse(*v, text.str());
  if (!err.empty()) {
    *error = path + ": " + err;
    return false;
  }
  return true;
}

// Keeps a reference to the parsed object, so the picojson root must outlive it. The flag ok only
// ever goes from true to false, and a message is written only while it is still true, so the first
// failure in this object is the one reported. The accessors accept null, which lets calls be
// nested: with "mouth" absent, get returns null, array and point fail in turn, and the message
// stays "missing field mouth".
struct Fields {
  const picojson::object& o;
  std::string* error;
  bool ok = true;

  const picojson::value* get(const char* key) {
    auto it = o.find(key);
    if (it == o.end()) {
      if (ok) *error = std::string("missing field ") + key;
      ok = false;
      return nullptr;
    }
    return &it->second;
  }
  float number(const picojson::value* v) {
    if (!v || !v->is<double>()) {
      if (ok) *error = "a number is expected";
      ok = false;
      return 0;
    }
    return float(v->get<double>());
  }
  float number(const char* key) { return number(get(key)); }
  const picojson::array* array(const picojson::value* v) {
    if (!v || !v->is<picojson::array>()) {
      if (ok) *error = "an array is expected";
      ok = false;
      return nullptr;
    }
    return &v->get<picojson::array>();
  }
  // A list of the wrong length, such as [1], gives "a point is expected"; a value that is no list
  // keeps the message from array. The result is then (0, 0), a filler to be discarded once ok is
  // false.
  Point point(const picojson::value* v) {
    const picojson::array* a = array(v);
    if (!a || a->size() != 2) {
      if (ok) *error = "a point is expected";
      ok = false;
      return {0, 0};
    }
    return {number(&(*a)[0]), number(&(*a)[1])};
  }
  // Entries that are not strings are skipped without clearing ok, so the result can be shorter
  // than the list in the file.
  std::vector<std::string> strings(const char* key) {
    std::vector<std::string> out;
    const picojson::array* a = array(get(key));
    if (a)
      for (const auto& s : *a)
        if (s.is<std::string>()) out.push_back(s.get<std::string>());
    return out;
  }
};

}  // namespace

// Fields are gathered in a local spec and assigned only at the end, so *out is unchanged on
// failure.
bool readTemplateSpec(const std::string& path, TemplateSpec* out, std::string* error) {
  picojson::value root;
  if (!parseFile(path, &root, error)) return false;
  if (!root.is<picojson::object>()) {
    *error = path + ": not an object";
    return false;
  }
  Fields f{root.get<picojson::object>(), error};
  TemplateSpec s;
  const picojson::value* name = f.get("name");
  if (name && name->is<std::string>()) s.name = name->get<std::string>();
  // An absent or non-array size fails the read, whereas an array of another length leaves the zero
  // defaults. Values pass through float and are cut toward zero, so 12.9 becomes 12.
  if (const picojson::array* size = f.array(f.get("size")); size && size->size() == 2) {
    s.width = int(f.number(&(*size)[0]));
    s.height = int(f.number(&(*size)[1]));
  }
  if (const picojson::array* crop = f.array(f.get("crop")); crop && crop->size() == 4)
    for (int k = 0; k < 4; ++k) s.crop[k] = int(f.number(&(*crop)[k]));
  s.rightEye = f.point(f.get("right_eye"));
  s.leftEye = f.point(f.get("left_eye"));
  s.mouth = f.point(f.get("mouth"));
  s.mouthHalf = f.number("mouth_half");
  if (const picojson::value* disc = f.get("disc"); disc && disc->is<picojson::object>()) {
    Fields d{disc->get<picojson::object>(), error};
    s.discCentre = d.point(d.get("centre"));
    s.discRadius = d.number("radius");
    s.discLine = d.number("line");
    // The nested object has its own flag, which must be folded into the outer one or a bad disc
    // would go unnoticed at the final check.
    f.ok = f.ok && d.ok;
  }
  s.ratio = f.number("ratio");
  if (const picojson::array* groups = f.array(f.get("groups")))
    for (const auto& g : *groups) {
      std::vector<Point> points;
      if (const picojson::array* pts = f.array(&g))
        for (const auto& p : *pts) points.push_back(f.point(&p));
      s.groups.push_back(points);
    }
  // Inner lists are stored at whatever length the file gives.
  if (const picojson::array* edges = f.array(f.get("edges")))
    for (const auto& e : *edges) {
      std::vector<int> ref;
      if (const picojson::array* four = f.array(&e))
        for (const auto& k : *four) ref.push_back(int(f.number(&k)));
      s.edges.push_back(ref);
    }
  s.flags = f.strings("flags");
  if (const picojson::array* skin = f.array(f.get("skin")); skin && skin->size() == 3)
    for (int k = 0; k < 3; ++k) s.skin[k] = f.number(&(*skin)[k]);
  s.expressions = f.strings("expressions");
  if (const picojson::value* items = f.get("items"); items && items->is<picojson::object>())
    for (const auto& kv : items->get<picojson::object>())
      if (kv.second.is<std::string>()) s.items[kv.first] = kv.second.get<std::string>();
  // The single check for all the fields above; it puts the path in front, as in "spec.json:
  // missing field ratio".
  if (!f.ok) {
    *error = path + ": " + *error;
    return false;
  }
  *out = s;
  return true;
}

bool readTemplateNames(const std::string& path, std::vector<std::string>* names,
                       std::string* error) {
  picojson::value root;
  if (!parseFile(path, &root, error)) return false;
  if (!root.is<picojson::array>()) {
    *error = path + ": not an array";
    return false;
  }
  // Cleared only after the file has parsed as an array, so a failed read keeps the caller's
  // earlier names.
  names->clear();
  for (const auto& v : root.get<picojson::array>())
    if (v.is<std::string>()) names->push_back(v.get<std::string>());
  return true;
}

bool readBeardPoints(const std::string& path, std::vector<Point>* points, std::string* error) {
  picojson::value root;
  if (!parseFile(path, &root, error)) return false;
  if (!root.is<picojson::object>()) {
    *error = path + ": not an object";
    return false;
  }
  Fields f{root.get<picojson::object>(), error};
  // From here on the caller's list is replaced even if the read fails: a malformed point is added
  // as (0, 0) and the loop goes on, so the list counts only when the result is true.
  points->clear();
  if (const picojson::array* a = f.array(f.get("points")))
    for (const auto& p : *a) points->push_back(f.point(&p));
  return f.ok;
}

}  // namespace templates
}  // namespace velmora
