// The Android bitmap layer over our own Java bitmap class (host/java
// HostBitmap: int width, height, stride, format; pixels in a direct buffer).
// Rows are top first; RGBA_8888 keeps bytes R, G, B, A; RGB_565 keeps one
// native-endian 16-bit word per pixel.
#pragma once

#include <jni.h>
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

enum AndroidBitmapFormat {
  ANDROID_BITMAP_FORMAT_NONE = 0,
  ANDROID_BITMAP_FORMAT_RGBA_8888 = 1,
  ANDROID_BITMAP_FORMAT_RGB_565 = 4,
};

enum AndroidBitmapResult {
  ANDROID_BITMAP_RESULT_SUCCESS = 0,
  ANDROID_BITMAP_RESULT_BAD_PARAMETER = -1,
  ANDROID_BITMAP_RESULT_JNI_EXCEPTION = -2,
  ANDROID_BITMAP_RESULT_ALLOCATION_FAILED = -3,
};

typedef struct {
  uint32_t width;
  uint32_t height;
  uint32_t stride;  // bytes per row
  int32_t format;   // AndroidBitmapFormat
  uint32_t flags;
} AndroidBitmapInfo;

// requires: env attached to this thread; bitmap a HostBitmap (or null).
// ensures: on 0, *info holds the bitmap's geometry, checked against its
//          buffer (stride >= width * bytes per pixel, stride * height <= capacity).
//          Below 0 on a bad parameter, a foreign object or a pending exception.
int AndroidBitmap_getInfo(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info);

// ensures: on 0, *addr points at the first pixel row until unlockPixels.
int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** addr);
int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap);

#ifdef __cplusplus
}
#endif
