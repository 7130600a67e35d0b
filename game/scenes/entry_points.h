// The library's entry points as the host activity calls them.
//
// - Library load hands the VM to the JNI utility, registers the host class's
//   natives (so a host that links the library into its own program finds
//   them too) and answers JNI 1.4.
// - Surface initialisation (the host's renderer, whenever a GL surface was
//   made; width and height in pixels): the first call sets the frame size,
//   makes the application object and runs it; later calls reload the GL
//   state and post "event_come_to_foreground".
// - End: the background step, then the director ends.
//
// The host may call the natives on a thread of its own: each one only posts
// its work to engine::MainQueue, which the director drains on the main (GL)
// thread at its next tick (or the host drains it there itself).
#pragma once

#include <jni.h>

extern "C" {
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);
JNIEXPORT void JNICALL Java_app_quindle_Quindle_nativeInit(JNIEnv* env, jclass cls, jint width, jint height);
JNIEXPORT void JNICALL Java_app_quindle_Quindle_nativeEnd(JNIEnv* env, jclass cls);
}

namespace entry_points {

// What the natives post, run on the main thread (tests call them directly).
void surfaceInitialised(int width, int height);
void end();

}  // namespace entry_points
