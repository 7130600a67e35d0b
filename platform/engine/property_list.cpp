/*
 * Turns property list XML into a tree of PlistValue and back. Reading parses the text into a DOM,
 * then Reader walks its elements recursively, building each container locally and passing it up
 * once its contents have been read; the first error ends the walk. Writing mirrors this:
 * writeValue appends nodes under a parent and the finished document is saved as UTF-8 text.
 * Strings, dates and raw data share one text field in PlistValue, so the type tag decides how that
 * field is written.
 */
#include "platform/engine/property_list.h"

#include <pugixml.hpp>  // DOM reading and writing of the XML form

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/engine/file_utils.h"

namespace engine {

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four characters of six bits each; a short last group is
// padded with '='. The bytes "Ma" give n = 0x4D6100, whose sextets 19, 22 and 4 become "TWE", then
// one '='.
std::string encodeBase64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
  }
  return out;
}

// Appends to bytes, so the caller passes an empty string; after a false return it may hold the
// part already decoded. Whitespace is skipped because the data may be wrapped over lines.
bool decodeBase64(const char* text, std::string* bytes) {
  uint32_t n = 0;
  int bits = 0;
  bool padding = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const char* at = std::strchr(kBase64, c);
    // Once a '=' has been seen, a further alphabet character means the padding was not at the end.
    if (!at || padding) return false;
    n = (n << 6) | static_cast<uint32_t>(at - kBase64);
    bits += 6;
    // With eight or more bits waiting, the oldest eight form a byte. For "TWE=": T leaves 6 bits,
    // W makes 12 and yields 77 with 4 left, E makes 10 and yields 97 with 2 left, which are
    // dropped.
    if (bits >= 8) {
      bits -= 8;
      // Bits already used stay in n above the byte and are masked off here; they eventually shift
      // out at the top.
      bytes->push_back(static_cast<char>((n >> bits) & 0xff));
    }
  }
  return true;
}

struct Reader {
  std::string error;

  // Returns false so that a caller can record the error and leave in one statement.
  bool fail(const std::string& why, const pugi::xml_node& node) {
    error = why + " at offset " + std::to_string(node.offset_debug());
    return false;
  }

  // Writes out just before returning true, so a failed read leaves it as it was. The depth is that
  // of this node, 1 for the root; the limit keeps deeply nested input from exhausting the stack
  // through recursion.
  bool readValue(const pugi::xml_node& node, int depth, PlistValue* out) {
    if (depth > kMaxPlistDepth) return fail("nesting deeper than " + std::to_string(kMaxPlistDepth), node);
    const char* name = node.name();
    if (!std::strcmp(name, "dict")) return readDictionary(node, depth, out);
    if (!std::strcmp(name, "array")) {
      PlistValue array = PlistValue::array();
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        PlistValue item;
        if (!readValue(child, depth + 1, &item)) return false;
        array.append(item);
      }
      *out = array;
      return true;
    }
    const char* text = node.child_value();
    if (!std::strcmp(name, "string")) {
      *out = PlistValue::string(text);
    } else if (!std::strcmp(name, "integer")) {
      // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
      // otherwise reject a good number.
      errno = 0;
      char* end = nullptr;
      long long value = std::strtoll(text, &end, 10);
      // Three refusals: no digits at all, something left after the number ("12x"), and a value
      // outside the range of long long.
      if (end == text || *end != '\0' || errno == ERANGE) return fail("bad integer '" + std::string(text) + "'", node);
      *out = PlistValue::integer(value);
    } else if (!std::strcmp(name, "real")) {
      errno = 0;
      char* end = nullptr;
      double value = std::strtod(text, &end);
      if (end == text || *end != '\0' || errno == ERANGE) return fail("bad real '" + std::string(text) + "'", node);
      *out = PlistValue::real(value);
    } else if (!std::strcmp(name, "true") || !std::strcmp(name, "false")) {
      *out = PlistValue::boolean(name[0] == 't');
    } else if (!std::strcmp(name, "date")) {
      *out = PlistValue::date(text);
    } else if (!std::strcmp(name, "data")) {
      // Decoded bytes may include zeros, hence a std::string rather than a C string.
      std::string bytes;
      if (!decodeBase64(text, &bytes)) return fail("bad base64 data", node);
      *out = PlistValue::data(bytes);
    } else {
      return fail("unknown element <" + std::string(name) + ">", node);
    }
    return true;
  }

  // Consumes the children in pairs, a <key> and the element after it. Two keys in a row fail too:
  // the second is taken as the first one's value, and readValue knows no <key> element.
  bool readDictionary(const pugi::xml_node& node, int depth, PlistValue* out) {
    PlistValue dict = PlistValue::dictionary();
    pugi::xml_node child = node.first_child();
    // Skips text and other nodes between elements; a null node comes back null, which ends the
    // loop.
    auto nextElement = [](pugi::xml_node n) {
      while (n && n.type() != pugi::node_element) n = n.next_sibling();
      return n;
    };
    for (child = nextElement(child); child; child = nextElement(child.next_sibling())) {
      if (std::strcmp(child.name(), "key") != 0) return fail("dictionary entry without <key>", child);
      std::string key = child.child_value();
      pugi::xml_node valueNode = nextElement(child.next_sibling());
      if (!valueNode) return fail("key '" + key + "' has no value", child);
      PlistValue value;
      if (!readValue(valueNode, depth + 1, &value)) return false;
      // A repeated key replaces the earlier value but keeps its place: a=1, b=2, a=3 reads as a=3,
      // b=2.
      dict.set(key, value);
      // Moves onto the value, so the loop's step goes on to the next key instead of taking the
      // value for one.
      child = valueNode;
    }
    *out = dict;
    return true;
  }
};

void writeValue(const PlistValue& value, pugi::xml_node parent) {
  switch (value.type()) {
    case PlistValue::Type::Dictionary: {
      pugi::xml_node dict = parent.append_child("dict");
      // Entries go out in stored order, so reading a file and writing it again keeps the order of
      // its keys.
      for (const auto& entry : value.entries()) {
        dict.append_child("key").text().set(entry.first.c_str());
        writeValue(entry.second, dict);
      }
      break;
    }
    case PlistValue::Type::Array: {
      pugi::xml_node array = parent.append_child("array");
      for (const auto& item : value.items()) writeValue(item, array);
      break;
    }
    case PlistValue::Type::String:
      parent.append_child("string").text().set(value.text().c_str());
      break;
    case PlistValue::Type::Integer:
      parent.append_child("integer").text().set(std::to_string(value.asInteger()).c_str());
      break;
    case PlistValue::Type::Real: {
      // The shortest text that reads back as the same double.
      char buffer[40];
      // 17 significant digits are enough for any finite double, but often give noise: 0.1 would
      // become 0.10000000000000001. With 15 digits it is "0.1" and reads back equal, so the loop
      // stops there; 0.1 + 0.2 needs all 17.
      for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value.asReal());
        if (std::strtod(buffer, nullptr) == value.asReal()) break;
      }
      parent.append_child("real").text().set(buffer);
      break;
    }
    case PlistValue::Type::Boolean:
      // The element's name is the value; it has no text.
      parent.append_child(value.asBoolean() ? "true" : "false");
      break;
    case PlistValue::Type::Date:
      parent.append_child("date").text().set(value.text().c_str());
      break;
    case PlistValue::Type::Data:
      // set() takes a C string and would stop at a zero byte, so raw bytes must be encoded first.
      parent.append_child("data").text().set(encodeBase64(value.text()).c_str());
      break;
  }
}

}  // namespace

PlistValue PlistValue::string(const std::string& text) {
  PlistValue v(Type::String);
  v.text_ = text;
  return v;
}
PlistValue PlistValue::integer(int64_t value) {
  PlistValue v(Type::Integer);
  v.integer_ = value;
  return v;
}
PlistValue PlistValue::real(double value) {
  PlistValue v(Type::Real);
  v.real_ = value;
  return v;
}
PlistValue PlistValue::boolean(bool value) {
  PlistValue v(Type::Boolean);
  v.boolean_ = value;
  return v;
}
// The text is kept as given, neither parsed nor checked, and is written back unchanged.
PlistValue PlistValue::date(const std::string& text) {
  PlistValue v(Type::Date);
  v.text_ = text;
  return v;
}
PlistValue PlistValue::data(const std::string& bytes) {
  PlistValue v(Type::Data);
  v.text_ = bytes;
  return v;
}

int64_t PlistValue::asInteger() const {
  switch (type_) {
    case Type::Integer: return integer_;
    case Type::Real: return static_cast<int64_t>(real_);
    case Type::Boolean: return boolean_ ? 1 : 0;
    default: return 0;
  }
}

double PlistValue::asReal() const {
  switch (type_) {
    case Type::Integer: return static_cast<double>(integer_);
    case Type::Real: return real_;
    case Type::Boolean: return boolean_ ? 1.0 : 0.0;
    default: return 0.0;
  }
}

bool PlistValue::asBoolean() const {
  switch (type_) {
    case Type::Boolean: return boolean_;
    case Type::Integer: return integer_ != 0;
    case Type::Real: return real_ != 0.0;
    default: return false;
  }
}

// A linear search, null for a missing key or a value that is not a dictionary. The result points
// at the stored entry itself, so a change made through the non-const overload changes the
// dictionary.
const PlistValue* PlistValue::find(const std::string& key) const {
  if (type_ != Type::Dictionary) return nullptr;
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

PlistValue* PlistValue::find(const std::string& key) {
  // Casting const away is allowed here because this overload is called on a non-const object.
  return const_cast<PlistValue*>(static_cast<const PlistValue*>(this)->find(key));
}

// Searching before appending keeps keys unique, which find() and erase() rely on when they stop at
// the first match.
void PlistValue::set(const std::string& key, const PlistValue& value) {
  if (PlistValue* existing = find(key)) {
    *existing = value;
    return;
  }
  entries_.emplace_back(key, value);
}

bool PlistValue::erase(const std::string& key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      // Returns at once, as the erased iterator must not be advanced.
      return true;
    }
  }
  return false;
}

// Types must match first, so integer 1 differs from real 1.0. Dictionaries compare entry by entry
// in order: the same pairs in another order are not equal.
bool PlistValue::operator==(const PlistValue& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Dictionary: return entries_ == o.entries_;
    case Type::Array: return items_ == o.items_;
    case Type::Integer: return integer_ == o.integer_;
    case Type::Real: return real_ == o.real_;
    case Type::Boolean: return boolean_ == o.boolean_;
    default: return text_ == o.text_;
  }
}

// On failure root keeps its old value and the reason goes to error, which may be null.
bool readPropertyList(const std::string& xml, PlistValue* root, std::string* error) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    if (error) *error = std::string("malformed XML: ") + parsed.description();
    return false;
  }
  pugi::xml_node plist = document.child("plist");
  if (!plist) {
    if (error) *error = "no <plist> element";
    return false;
  }
  // The first element under <plist> is the root value; elements after it are not looked at.
  pugi::xml_node valueNode = plist.first_child();
  while (valueNode && valueNode.type() != pugi::node_element) valueNode = valueNode.next_sibling();
  if (!valueNode) {
    if (error) *error = "<plist> holds no value";
    return false;
  }
  Reader reader;
  PlistValue value;
  if (!reader.readValue(valueNode, 1, &value)) {
    if (error) *error = reader.error;
    return false;
  }
  *root = value;
  return true;
}

// An unreadable file and bad contents both return false; the error text tells them apart.
bool readPropertyListFile(const std::string& nameOrPath, PlistValue* root, std::string* error) {
  std::string contents;
  if (!FileUtils::getInstance()->readFile(nameOrPath, &contents)) {
    if (error) *error = "cannot read '" + nameOrPath + "'";
    return false;
  }
  return readPropertyList(contents, root, error);
}

std::string writePropertyList(const PlistValue& root) {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node plist = document.append_child("plist");
  plist.append_attribute("version") = "1.0";
  writeValue(root, plist);
  std::ostringstream out;
  // The tabs and line breaks added between elements do no harm on reading, since Reader steps over
  // nodes that are not elements.
  document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// The whole text is built in memory before the file is written.
bool writePropertyListFile(const std::string& path, const PlistValue& root, std::string* error) {
  if (!FileUtils::writeFileAtomically(path, writePropertyList(root))) {
    if (error) *error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace engine
