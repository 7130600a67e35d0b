// Where the Java host classes live. The one place that names their package.
#pragma once

namespace android_host {

// The host activity class with the static methods the game calls.
constexpr const char* kHostActivityClass = "app/quindle/Quindle";
// Our bitmap class, handed to the picture native.
constexpr const char* kHostBitmapClass = "app/quindle/HostBitmap";

}  // namespace android_host
