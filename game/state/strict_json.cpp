/*
 * Parses a text by running picojson's grammar over a context that builds the values and can refuse
 * them. Empty input and NUL bytes are turned away before the parse, and text left over after it.
 * The root context and those made for nested items share one Refusal, so a problem found deep
 * inside reaches parseStrictJson(), which turns it into the error text.
 */
#include "game/state/strict_json.h"

#include <cmath>
#include <cstring>

namespace {

using Input = picojson::input<const char*>;

// What made the context refuse, beyond picojson's own syntax errors.
struct Refusal {
  int numberTooLargeAt = 0;  // the line of the first such number, 0: none
  bool tooDeep = false;
};

// picojson's value-building context, with finite numbers only and depth
// counted for arrays and objects alike. picojson goes on after a refused
// number, so the refusal is kept and looked at once the parse is over.
class StrictContext {
 public:
  StrictContext(picojson::value* out, size_t depth, Refusal* refusal, const Input* in)
      : out_(out), depth_(depth), refusal_(refusal), in_(in) {}
  StrictContext(const StrictContext&) = delete;
  StrictContext& operator=(const StrictContext&) = delete;

  bool set_null() {
    *out_ = picojson::value();
    return true;
  }
  bool set_bool(bool b) {
    *out_ = picojson::value(b);
    return true;
  }
  bool set_number(double f) {
    if (!std::isfinite(f)) {
      if (refusal_->numberTooLargeAt == 0) refusal_->numberTooLargeAt = in_->line();
      return false;
    }
    *out_ = picojson::value(f);
    return true;
  }
  // The string value is created first so that picojson can write the characters straight into the
  // tree.
  bool parse_string(Input& in) {
    *out_ = picojson::value(picojson::string_type, false);
    return picojson::_parse_string(out_->get<std::string>(), in);
  }
  bool parse_array_start() { return enter(picojson::array_type); }
  bool parse_array_item(Input& in, size_t) {
    picojson::array& a = out_->get<picojson::array>();
    a.push_back(picojson::value());
    // The item works on the array's last element in place, and its pointer holds because nothing
    // more is pushed to this array until the item is parsed. It starts from the depth enter() has
    // already lowered.
    StrictContext item(&a.back(), depth_, refusal_, in_);
    return picojson::_parse(item, in);
  }
  bool parse_array_stop(size_t) { return leave(); }
  bool parse_object_start() { return enter(picojson::object_type); }
  bool parse_object_item(Input& in, const std::string& key) {
    // A repeated key finds the existing entry, so its later value replaces the earlier one.
    StrictContext item(&out_->get<picojson::object>()[key], depth_, refusal_, in_);
    return picojson::_parse(item, in);
  }
  bool parse_object_stop() { return leave(); }

 private:
  bool enter(int type) {
    // depth_ is the number of levels still allowed. The root starts with 32 and its array or
    // object leaves 31 for the items, so the 33rd nested level finds 0 and is refused.
    if (depth_ == 0) {
      refusal_->tooDeep = true;
      return false;
    }
    --depth_;
    *out_ = picojson::value(type, false);
    return true;
  }
  bool leave() {
    ++depth_;
    return true;
  }

  picojson::value* out_;
  size_t depth_;
  Refusal* refusal_;
  const Input* in_;
};

// The rest of the current line, for a syntax error's reason.
std::string restOfLine(Input& in) {
  std::string near;
  // Reads on from where the parser stopped and consumes input, so it serves only once parsing has
  // failed. Control characters are left out, and at most 40 characters are kept.
  for (int ch = in.getc(); ch != -1 && ch != '\n' && near.size() < 40; ch = in.getc()) {
    if (ch >= ' ') near.push_back(static_cast<char>(ch));
  }
  return near;
}

std::string atLine(const std::string& what, int line) { return what + " at line " + std::to_string(line); }

}  // namespace

bool parseStrictJson(const char* text, size_t length, picojson::value* out, std::string* error) {
  if (!text || length == 0) {
    *error = "empty document";
    return false;
  }
  if (std::memchr(text, '\0', length)) {
    *error = "the document holds a NUL byte";
    return false;
  }
  Input in(text, text + length);
  in.skip_ws();
  if (in.getc() == -1) {
    *error = "empty document";
    return false;
  }
  // Puts back the character taken to test for an empty document, so the parser sees it.
  in.ungetc();
  Refusal refusal;
  StrictContext root(out, kMaxJsonDepth, &refusal, &in);
  const bool parsed = picojson::_parse(root, in);
  // Has to come before the test of parsed, which can be true although a number was refused.
  if (refusal.numberTooLargeAt != 0) {
    *error = atLine("a number beyond a double's range", refusal.numberTooLargeAt);
    return false;
  }
  if (!parsed) {
    if (refusal.tooDeep) {
      *error = atLine("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", in.line());
    } else {
      *error = atLine("syntax error", in.line()) + " near: " + restOfLine(in);
    }
    return false;
  }
  // White space after the document is passed over first, so a final newline is not taken for extra
  // text.
  in.skip_ws();
  if (in.getc() != -1) {
    *error = atLine("text after the end of the document", in.line());
    return false;
  }
  return true;
}
