/*
 * Answers the Android bitmap calls by reading a HostBitmap's fields through JNI and checking them
 * against its direct buffer. Getting the info and locking share one path: read the fields,
 * validate them, drop the buffer reference, then fill the output. Locking records no state, and
 * the address belongs to the Java buffer, so the bitmap must stay alive while it is used.
 * Unlocking only reads the fields again for a result code.
 */
#include "platform/android/bitmap.h"

#include "platform/android/host_class.h"

namespace {

// After a successful readFields the caller owns the pixels reference and must delete it; after a
// failure it is still null.
struct BitmapFields {
  jint width = 0, height = 0, stride = 0, format = 0;
  jobject pixels = nullptr;  // local reference to the direct buffer
};

bool clearException(JNIEnv* env) {
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return true;
  }
  return false;
}

// 0 marks a format that validatedAddress refuses.
int bytesPerPixel(jint format) {
  switch (format) {
    case ANDROID_BITMAP_FORMAT_RGBA_8888: return 4;
    case ANDROID_BITMAP_FORMAT_RGB_565: return 2;
    default: return 0;
  }
}

// Reads the fields of a HostBitmap. Returns a bitmap result code.
int readFields(JNIEnv* env, jobject bitmap, BitmapFields* out) {
  if (!env || !bitmap) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jclass cls = env->FindClass(android_host::kHostBitmapClass);
  if (!cls) {
    clearException(env);
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  int result = ANDROID_BITMAP_RESULT_SUCCESS;
  // The type check comes before the field reads, because field IDs of this class are not valid on
  // an object of another class.
  if (!env->IsInstanceOf(bitmap, cls)) {
    result = ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  } else {
    jfieldID w = env->GetFieldID(cls, "width", "I");
    jfieldID h = env->GetFieldID(cls, "height", "I");
    jfieldID s = env->GetFieldID(cls, "stride", "I");
    jfieldID f = env->GetFieldID(cls, "format", "I");
    jfieldID p = env->GetFieldID(cls, "pixels", "Ljava/nio/ByteBuffer;");
    if (!w || !h || !s || !f || !p) {
      clearException(env);
      result = ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
    } else {
      out->width = env->GetIntField(bitmap, w);
      out->height = env->GetIntField(bitmap, h);
      out->stride = env->GetIntField(bitmap, s);
      out->format = env->GetIntField(bitmap, f);
      out->pixels = env->GetObjectField(bitmap, p);
    }
  }
  env->DeleteLocalRef(cls);
  return result;
}

// Checks the geometry against the buffer; returns the pixel address or null.
void* validatedAddress(JNIEnv* env, const BitmapFields& fields) {
  int bpp = bytesPerPixel(fields.format);
  if (bpp == 0 || fields.width <= 0 || fields.height <= 0 || !fields.pixels) return nullptr;
  // Computed in 64 bits so that a huge width cannot wrap and pass. Padding is allowed: an RGBA row
  // of 10 pixels needs 40 bytes, so a stride of 48 is accepted, and 5 such rows need a capacity of
  // 240.
  if (static_cast<int64_t>(fields.stride) < static_cast<int64_t>(fields.width) * bpp) return nullptr;
  void* addr = env->GetDirectBufferAddress(fields.pixels);
  jlong capacity = env->GetDirectBufferCapacity(fields.pixels);
  // A buffer that is not direct gives a null address.
  if (!addr || capacity < static_cast<int64_t>(fields.stride) * fields.height) return nullptr;
  return addr;
}

}  // namespace

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info) {
  if (!info) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  BitmapFields fields;
  int result = readFields(env, bitmap, &fields);
  if (result != ANDROID_BITMAP_RESULT_SUCCESS) return result;
  if (!validatedAddress(env, fields)) result = ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  // Deleted before the result is examined, so a rejected bitmap does not leave a local reference
  // behind either.
  if (fields.pixels) env->DeleteLocalRef(fields.pixels);
  if (result != ANDROID_BITMAP_RESULT_SUCCESS) return result;
  info->width = static_cast<uint32_t>(fields.width);
  info->height = static_cast<uint32_t>(fields.height);
  info->stride = static_cast<uint32_t>(fields.stride);
  info->format = fields.format;
  info->flags = 0;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** addr) {
  BitmapFields fields;
  int result = readFields(env, bitmap, &fields);
  if (result != ANDROID_BITMAP_RESULT_SUCCESS) return result;
  void* pixels = validatedAddress(env, fields);
  if (fields.pixels) env->DeleteLocalRef(fields.pixels);
  if (!pixels) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  // With a null addr the call still validates the bitmap and reports the result.
  if (addr) *addr = pixels;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap) {
  BitmapFields fields;
  int result = readFields(env, bitmap, &fields);
  if (fields.pixels) env->DeleteLocalRef(fields.pixels);
  return result;
}
