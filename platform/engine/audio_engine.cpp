/*
 * Holds the single audio engine and keeps a backend installed, because the header's forwarding
 * calls use backend_ without a check.
 */
#include "platform/engine/audio_engine.h"

#include "platform/engine/recording_audio_backend.h"

namespace engine {

AudioEngine* AudioEngine::getInstance() {
  static AudioEngine* instance = new AudioEngine();
  return instance;
}

AudioEngine::AudioEngine() : backend_(std::make_unique<RecordingAudioBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
  // Null brings back the recording backend.
  if (!backend) backend = std::make_unique<RecordingAudioBackend>();
  backend_->end();
  backend_ = std::move(backend);
}

}  // namespace engine
