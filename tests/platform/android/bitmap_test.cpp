/*
 * Builds host bitmap objects through JNI, either with a buffer of their own or over a given direct
 * buffer, and puts the AndroidBitmap calls to them. One test takes good bitmaps through info,
 * lock, write and unlock. The other passes null, a string and bitmaps whose fields contradict each
 * other, and expects negative results with no Java exception left pending.
 */
#include "platform/android/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/android/host_class.h"
#include "tests/support/jvm_harness.h"

namespace {

jobject newBitmap(JNIEnv* env, int width, int height, int format) {
  jclass cls = env->FindClass(android_host::kHostBitmapClass);
  jmethodID ctor = env->GetMethodID(cls, "<init>", "(III)V");
  jobject bitmap = env->NewObject(cls, ctor, width, height, format);
  env->DeleteLocalRef(cls);
  return bitmap;
}

// The numbers go to the constructor unchecked, so a caller can build a bitmap that contradicts
// itself. A direct buffer only wraps native memory, so the storage is static to outlive the call;
// bytes must stay within its 4096. Zero bytes means a null buffer.
jobject newBitmapOver(JNIEnv* env, int width, int height, int stride, int format, size_t bytes) {
  jclass cls = env->FindClass(android_host::kHostBitmapClass);
  jmethodID ctor = env->GetMethodID(cls, "<init>", "(IIIILjava/nio/ByteBuffer;)V");
  static unsigned char storage[4096];
  jobject buffer = bytes ? env->NewDirectByteBuffer(storage, static_cast<jlong>(bytes)) : nullptr;
  jobject bitmap = env->NewObject(cls, ctor, width, height, stride, format, buffer);
  if (buffer) env->DeleteLocalRef(buffer);
  env->DeleteLocalRef(cls);
  return bitmap;
}

TEST(AndroidBitmap, InfoAndPixelsOfBothFormats) {
  JNIEnv* env = testing_support::jniEnv();
  struct Case {
    int format;
    // Rows carry no padding: three pixels take 12 bytes at four bytes each and 6 at two.
    uint32_t stride;
  } cases[] = {{ANDROID_BITMAP_FORMAT_RGBA_8888, 12}, {ANDROID_BITMAP_FORMAT_RGB_565, 6}};
  for (const auto& c : cases) {
    jobject bitmap = newBitmap(env, 3, 2, c.format);
    AndroidBitmapInfo info{};
    ASSERT_EQ(AndroidBitmap_getInfo(env, bitmap, &info), ANDROID_BITMAP_RESULT_SUCCESS);
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.stride, c.stride);
    EXPECT_EQ(info.format, c.format);
    void* pixels = nullptr;
    ASSERT_EQ(AndroidBitmap_lockPixels(env, bitmap, &pixels), ANDROID_BITMAP_RESULT_SUCCESS);
    ASSERT_NE(pixels, nullptr);
    std::memset(pixels, 0xAB, c.stride * 2);  // the whole buffer is ours while locked
    EXPECT_EQ(AndroidBitmap_unlockPixels(env, bitmap), ANDROID_BITMAP_RESULT_SUCCESS);
    env->DeleteLocalRef(bitmap);
  }
}

TEST(AndroidBitmap, RefusesWhatItCannotUse) {
  JNIEnv* env = testing_support::jniEnv();
  AndroidBitmapInfo info{};
  void* pixels = nullptr;
  EXPECT_LT(AndroidBitmap_getInfo(env, nullptr, &info), 0);
  EXPECT_LT(AndroidBitmap_lockPixels(env, nullptr, &pixels), 0);

  jstring notABitmap = env->NewStringUTF("photo");
  EXPECT_LT(AndroidBitmap_getInfo(env, notABitmap, &info), 0);
  env->DeleteLocalRef(notABitmap);

  // Each row breaks one rule. Four RGBA pixels need 16 bytes, so a stride of 8 is too short; four
  // rows of 16 need 64 bytes, so 32 are too few.
  struct Case {
    const char* what;
    int width, height, stride, format;
    size_t bytes;
  } cases[] = {
      {"unknown format", 2, 2, 8, 7, 16},
      {"stride shorter than a row", 4, 2, 8, ANDROID_BITMAP_FORMAT_RGBA_8888, 64},
      {"buffer smaller than the rows", 4, 4, 16, ANDROID_BITMAP_FORMAT_RGBA_8888, 32},
      {"no buffer", 2, 2, 8, ANDROID_BITMAP_FORMAT_RGBA_8888, 0},
      {"zero width", 0, 2, 0, ANDROID_BITMAP_FORMAT_RGBA_8888, 16},
  };
  for (const auto& c : cases) {
    jobject bitmap = newBitmapOver(env, c.width, c.height, c.stride, c.format, c.bytes);
    EXPECT_LT(AndroidBitmap_getInfo(env, bitmap, &info), 0) << c.what;
    EXPECT_LT(AndroidBitmap_lockPixels(env, bitmap, &pixels), 0) << c.what;
    env->DeleteLocalRef(bitmap);
  }
  EXPECT_FALSE(env->ExceptionCheck());
}

}  // namespace
