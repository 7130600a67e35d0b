// Start-up shared by every harness: the readers' refusal logs are the
// expected outcome of most inputs, so the log stays quiet.
#include "platform/android/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  android_log_set_quiet(1);
  return 0;
}
