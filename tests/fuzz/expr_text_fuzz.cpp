// The expression text ("faceanim"): any text through the reader; what it
// takes stays within the playback's expression slots.
#include <cstdint>
#include <cstdlib>

#include "facekit/synth/expr_text.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input::write(data, size);
  if (!path) return 0;
  velmora::ExprData* expressions = nullptr;
  int count = -1;
  velmora::CharaRect rect;
  if (velmora::readExprText(0, path, &expressions, &count, &rect) == 1) {
    if (count < 1 || count > velmora::kMaxExpressions || !expressions) std::abort();
    volatile int last = expressions[count - 1].entries[velmora::kExprEntries - 1].type;
    (void)last;
    std::free(expressions);
  }
  return 0;
}
