// What the capture scene shares with its worker: the facade, the photo it
// views and the state word. The last holder drops it on the main thread.
#pragma once

#include <atomic>
#include <memory>

#include "game/face/camera_scene.h"
#include "game/face/vl_mub.h"

struct CameraScene::Job {
  std::atomic<int> state{kStateCamera};
  std::unique_ptr<VlMub> mub;
  std::unique_ptr<VlMub::Img> photo;
};
