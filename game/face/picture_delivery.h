// The photo from the host's camera view: the native "sendPictureData" of
// the host class takes an Android bitmap (RGBA_8888 or RGB_565), turns it
// into packed 24-bit RGB with rows from the top and hands it, on the main
// thread, to the camera delegate (camera_access.h). A bitmap that cannot be
// read reaches the delegate as failurePictureData(), so the player sees it.
#pragma once

#include <jni.h>

#include <string>

#include "platform/android/bitmap.h"

namespace picture_delivery {

// The largest photo side taken in.
constexpr uint32_t kMaxPhotoSide = 8192;

// requires: pixels point at info.height rows of info.stride bytes each.
// ensures: a new malloc'd width x height x 3 buffer, RGB, rows from the top
//          (RGBA_8888: bytes 0, 1, 2 of each pixel; RGB_565: red = (p >> 11)
//          << 3, green = ((p >> 5) & 63) << 2, blue = (p & 31) << 3). Null
//          with a reason for an empty or oversized bitmap, a stride shorter
//          than a row, another format or no memory.
unsigned char* bitmapToRgb(const AndroidBitmapInfo& info, const void* pixels, std::string* error);

// What the native does, on the thread it is called on.
void deliver(JNIEnv* env, jobject bitmap);

// Registers "sendPictureData" on the host class.
bool registerNative(JNIEnv* env);

}  // namespace picture_delivery

extern "C" {
JNIEXPORT void JNICALL Java_app_quindle_Quindle_sendPictureData(JNIEnv* env, jclass cls, jobject bitmap);
}
