// Property lists: the XML form of sheet descriptions, read, changed and
// written back with their value types kept.
//
// Format: <plist version="1.0"> around one value; values are <dict> (pairs of
// <key> and value, in file order), <array>, <string>, <integer> (64-bit
// signed), <real> (double), <true/>, <false/>, <date> (kept as its text) and
// <data> (base64, kept decoded). Dictionaries keep their key order, so a
// read and a write change nothing but whitespace. Nesting deeper than
// kMaxPlistDepth is refused.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

constexpr int kMaxPlistDepth = 64;

class PlistValue {
 public:
  enum class Type { Dictionary, Array, String, Integer, Real, Boolean, Date, Data };
  using Entry = std::pair<std::string, PlistValue>;

  PlistValue() : type_(Type::Dictionary) {}
  static PlistValue dictionary() { return PlistValue(Type::Dictionary); }
  static PlistValue array() { return PlistValue(Type::Array); }
  static PlistValue string(const std::string& text);
  static PlistValue integer(int64_t value);
  static PlistValue real(double value);
  static PlistValue boolean(bool value);
  static PlistValue date(const std::string& text);
  static PlistValue data(const std::string& bytes);

  Type type() const { return type_; }
  bool isDictionary() const { return type_ == Type::Dictionary; }
  bool isArray() const { return type_ == Type::Array; }
  bool isString() const { return type_ == Type::String; }

  // Scalars. The text of a string, date or data; the number of an integer,
  // real or boolean (asInteger truncates a real; asReal widens an integer).
  const std::string& text() const { return text_; }
  int64_t asInteger() const;
  double asReal() const;
  bool asBoolean() const;

  // Dictionaries: entries in file order; find gives null when the key is
  // missing or this is no dictionary; set replaces a key in place or appends.
  const std::vector<Entry>& entries() const { return entries_; }
  const PlistValue* find(const std::string& key) const;
  PlistValue* find(const std::string& key);
  void set(const std::string& key, const PlistValue& value);
  bool erase(const std::string& key);

  // Arrays.
  const std::vector<PlistValue>& items() const { return items_; }
  void append(const PlistValue& value) { items_.push_back(value); }

  bool operator==(const PlistValue& o) const;
  bool operator!=(const PlistValue& o) const { return !(*this == o); }

 private:
  explicit PlistValue(Type type) : type_(type) {}
  Type type_;
  std::string text_;
  int64_t integer_ = 0;
  double real_ = 0.0;
  bool boolean_ = false;
  std::vector<Entry> entries_;
  std::vector<PlistValue> items_;
};

// Parses a property list document. False with a reason in *error (the root
// is left unchanged) when the XML is malformed, an element is unknown, a
// number does not parse, a dictionary key has no value or nesting is too deep.
bool readPropertyList(const std::string& xml, PlistValue* root, std::string* error);
// The same for a file, found through the file utilities' search.
bool readPropertyListFile(const std::string& nameOrPath, PlistValue* root, std::string* error);

// The document text of a value: XML declaration and the plist element.
std::string writePropertyList(const PlistValue& root);
// Writes the document atomically to a full path.
bool writePropertyListFile(const std::string& path, const PlistValue& root, std::string* error);

}  // namespace engine
