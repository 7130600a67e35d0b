/*
 * Carries a photo from a Java bitmap to the camera delegate. deliver() reads the bitmap's
 * description, locks its pixels, has bitmapToRgb make a separate copy, unlocks, and posts the copy
 * to the main queue. A null buffer stands for failure the whole way, so a failed step ends in the
 * same post() as a good photo. Ownership of the malloc'd buffer moves along: from bitmapToRgb to
 * the queued task, and from there to the delegate.
 */
#include "game/face/picture_delivery.h"

#include <cstdlib>
#include <cstring>

#include "game/face/camera_access.h"
#include "game/host/host_call.h"
#include "platform/android/log.h"
#include "platform/engine/main_queue.h"

namespace picture_delivery {

namespace {

const char kTag[] = "CameraAccess";

unsigned char* fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return nullptr;
}

void copyRgba8888(const uint8_t* row, uint32_t width, unsigned char* out) {
  for (uint32_t x = 0; x < width; ++x, row += 4, out += 3) {
    out[0] = row[0];
    out[1] = row[1];
    out[2] = row[2];
  }
}

// The shifts leave the low bits zero, so white, 0xFFFF, becomes 248, 252, 248. memcpy reads the
// pixel without needing row to be aligned.
void copyRgb565(const uint8_t* row, uint32_t width, unsigned char* out) {
  for (uint32_t x = 0; x < width; ++x, row += 2, out += 3) {
    uint16_t p;
    std::memcpy(&p, row, sizeof p);
    out[0] = static_cast<unsigned char>((p >> 11) << 3);
    out[1] = static_cast<unsigned char>(((p >> 5) & 63) << 2);
    out[2] = static_cast<unsigned char>((p & 31) << 3);
  }
}

// Main thread: the photo or the failure to the delegate of the moment.
void post(unsigned char* rgb, uint32_t width, uint32_t height) {
  engine::MainQueue::getInstance()->post([rgb, width, height] {
    // Looked up when the task runs, since the delegate may have changed after the post. With none,
    // the buffer is freed here and a failure goes unreported.
    CameraAccessDelegate* delegate = CameraAccess::getDelegate();
    if (!delegate) {
      std::free(rgb);
      return;
    }
    if (rgb) {
      delegate->sendPictureData(rgb, static_cast<float>(width), static_cast<float>(height));
    } else {
      delegate->failurePictureData();
    }
  });
}

}  // namespace

unsigned char* bitmapToRgb(const AndroidBitmapInfo& info, const void* pixels, std::string* error) {
  uint64_t bytesPerPixel = 0;
  if (info.format == ANDROID_BITMAP_FORMAT_RGBA_8888) bytesPerPixel = 4;
  if (info.format == ANDROID_BITMAP_FORMAT_RGB_565) bytesPerPixel = 2;
  if (bytesPerPixel == 0) return fail(error, "format " + std::to_string(info.format));
  // The side limit also bounds the buffer: 8192 x 8192 x 3 is 201,326,592 bytes, which fits a
  // 32-bit size_t.
  if (info.width == 0 || info.height == 0 || info.width > kMaxPhotoSide || info.height > kMaxPhotoSide) {
    return fail(error, "size " + std::to_string(info.width) + "x" + std::to_string(info.height));
  }
  if (!pixels || info.stride < info.width * bytesPerPixel) return fail(error, "stride " + std::to_string(info.stride));
  const uint64_t outRow = static_cast<uint64_t>(info.width) * 3;
  auto* rgb = static_cast<unsigned char*>(std::malloc(outRow * info.height));
  if (!rgb) return fail(error, "no memory for the photo");
  const auto* base = static_cast<const uint8_t*>(pixels);
  // Source rows may be padded while output rows are packed: with RGB_565, width 100 and stride
  // 208, row 1 is read from byte 208 and written at byte 300.
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t* row = base + static_cast<uint64_t>(y) * info.stride;
    unsigned char* out = rgb + static_cast<uint64_t>(y) * outRow;
    if (bytesPerPixel == 4) {
      copyRgba8888(row, info.width, out);
    } else {
      copyRgb565(row, info.width, out);
    }
  }
  return rgb;
}

void deliver(JNIEnv* env, jobject bitmap) {
  AndroidBitmapInfo info;
  int result = AndroidBitmap_getInfo(env, bitmap, &info);
  if (result < 0) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "AndroidBitmap_getInfo() failed. error=%d", result);
    post(nullptr, 0, 0);
    return;
  }
  if (info.format != ANDROID_BITMAP_FORMAT_RGBA_8888 && info.format != ANDROID_BITMAP_FORMAT_RGB_565) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "Bitmap format is not RGB_565 or RGBA_8888. format=%d", info.format);
    post(nullptr, 0, 0);
    return;
  }
  void* pixels = nullptr;
  result = AndroidBitmap_lockPixels(env, bitmap, &pixels);
  if (result < 0) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "AndroidBitmap_lockPixels() failed ! error=%d", result);
    post(nullptr, 0, 0);
    return;
  }
  std::string error;
  unsigned char* rgb = bitmapToRgb(info, pixels, &error);
  // rgb is a copy, so the lock can end before the post.
  AndroidBitmap_unlockPixels(env, bitmap);
  if (!rgb) android_log_print(ANDROID_LOG_ERROR, kTag, "photo refused: %s", error.c_str());
  post(rgb, info.width, info.height);
}

bool registerNative(JNIEnv* env) {
  // The cast hides the function's type, so the signature string must be kept matching by hand: one
  // object in, nothing out.
  return host_bridge::registerNative(env, "sendPictureData", "(Ljava/lang/Object;)V",
                                     reinterpret_cast<void*>(&Java_app_quindle_Quindle_sendPictureData));
}

}  // namespace picture_delivery

extern "C" JNIEXPORT void JNICALL Java_app_quindle_Quindle_sendPictureData(JNIEnv* env, jclass, jobject bitmap) {
  picture_delivery::deliver(env, bitmap);
}
