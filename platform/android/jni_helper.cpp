/*
 * Holds the process's VM pointer and builds the JNI helpers on it. setJavaVM has to run first:
 * until then getEnv returns null and static method look-up fails. Text crosses as UTF-16 through
 * the two converters here, not through JNI's own modified UTF-8, which encodes characters beyond
 * the basic plane differently. Failed class and method look-ups clear their exception, so the
 * caller can go on making JNI calls.
 */
#include "platform/android/jni_helper.h"

#include <atomic>

namespace android_host {

namespace {
// Atomic because getEnv may read it on one thread while another sets it.
std::atomic<JavaVM*> g_vm{nullptr};

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed input yields
// U+FFFD and skips one byte.
char32_t decodeUtf8(const std::string& text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  int extra;
  char32_t cp;
  char32_t minimum;
  if (lead < 0x80) { ++i; return lead; }
  // The minimum is the smallest code point that needs this many bytes. It exposes overlong forms:
  // C0 80 decodes to 0, which is below 0x80.
  if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; minimum = 0x80; }
  else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; minimum = 0x800; }
  else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; minimum = 0x10000; }
  else { ++i; return kReplacement; }
  for (int k = 1; k <= extra; ++k) {
    // Skipping only the lead byte lets decoding resume at the byte that broke the sequence: E2 41
    // gives U+FFFD and then "A".
    if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) { ++i; return kReplacement; }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  // The index is already past the whole sequence, so an overlong form, an encoded surrogate or a
  // value above 0x10FFFF yields one U+FFFD for all its bytes.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}
}  // namespace

std::u16string utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = decodeUtf8(utf8, i);
    if (cp >= 0x10000) {
      // Splits the 20 bits left after the subtraction into a surrogate pair: U+1F600 becomes
      // 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16ToUtf8(const std::u16string& utf16) {
  std::string out;
  // Three bytes per unit is the worst case, since a surrogate pair takes four bytes for two units.
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // increment steps over the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form.
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

void JniHelper::setJavaVM(JavaVM* vm) { g_vm.store(vm); }

JavaVM* JniHelper::getJavaVM() { return g_vm.load(); }

JNIEnv* JniHelper::getEnv() {
  JavaVM* vm = g_vm.load();
  if (!vm) return nullptr;
  JNIEnv* env = nullptr;
  jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
  if (rc == JNI_EDETACHED) {
    // The attachment outlasts this call, so later calls on the same thread get their environment
    // from GetEnv directly.
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
  } else if (rc != JNI_OK) {
    return nullptr;
  }
  return env;
}

bool JniHelper::clearException(JNIEnv* env) {
  if (env && env->ExceptionCheck()) {
    env->ExceptionClear();
    return true;
  }
  return false;
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                    const char* methodName, const char* signature) {
  if (!className || !methodName || !signature) return false;
  JNIEnv* env = getEnv();
  if (!env) return false;
  jclass cls = env->FindClass(className);
  if (!cls) {
    clearException(env);
    return false;
  }
  jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
  if (!method) {
    clearException(env);
    env->DeleteLocalRef(cls);
    return false;
  }
  // Filled only once both look-ups have succeeded; from here the class reference belongs to the
  // caller.
  info.env = env;
  info.classID = cls;
  info.methodID = method;
  return true;
}

jstring JniHelper::newString(JNIEnv* env, const char* utf8) {
  // The length passed to NewString counts UTF-16 units, so an emoji counts as two.
  std::u16string wide = utf8ToUtf16(utf8 ? utf8 : "");
  static_assert(sizeof(char16_t) == sizeof(jchar), "jchar is UTF-16");
  return env->NewString(reinterpret_cast<const jchar*>(wide.data()), static_cast<jsize>(wide.size()));
}

std::string JniHelper::toUtf8(JNIEnv* env, jstring text) {
  if (!text) return std::string();
  jsize length = env->GetStringLength(text);
  const jchar* chars = env->GetStringChars(text, nullptr);
  if (!chars) {
    clearException(env);
    return std::string();
  }
  // Copied before the release, after which the characters may no longer be read. The explicit
  // length keeps embedded zero characters.
  std::u16string wide(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length));
  env->ReleaseStringChars(text, chars);
  return utf16ToUtf8(wide);
}

bool JniHelper::registerNative(JNIEnv* env, const char* className, const char* name,
                               const char* signature, void* function) {
  if (!env) return false;
  jclass cls = env->FindClass(className);
  if (!cls) {
    clearException(env);
    return false;
  }
  // The casts are needed because the JNI struct declares its strings as non-const.
  JNINativeMethod method{const_cast<char*>(name), const_cast<char*>(signature), function};
  bool ok = env->RegisterNatives(cls, &method, 1) == JNI_OK;
  if (!ok) clearException(env);
  env->DeleteLocalRef(cls);
  return ok;
}

}  // namespace android_host
