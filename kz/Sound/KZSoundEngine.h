// What the engine core asks of the sound engine. The sound engine sits above
// the engine core, so it installs itself here (SetSoundEngine) when it starts
// and the scene reaches it only through this interface; without one the
// calls do nothing and answer as a missing engine does.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/System/ETypes.h"
#include "kz/Sound/KZSoundRecords.h"

class ISESoundEngine {
 public:
  virtual ~ISESoundEngine() = default;
  // Queues a play-sample command; the play id (never 0).
  virtual int32_t QueuePlaySample(const TSESamplePlayInfo& record) = 0;
  virtual void QueueStopSound(int32_t playId) = 0;
  // Moves a playing sound; ends a sound's looping.
  virtual void SetSoundPosition(int32_t, const TEVector3&) {}
  virtual void StopLooping(int32_t) {}
  virtual void PlayStream(uint32_t listener, const TSEStreamPlayInfo& record) = 0;
  // Fade times in microseconds; volumes are clamped to [0, 1] by the engine.
  virtual void StopMusic(int64_t fadeTime) = 0;
  virtual void FadeMusic(float volume, int64_t fadeTime) = 0;
  virtual void StopAmbient(int64_t fadeTime) = 0;
  virtual void FadeAmbient(float volume, int64_t fadeTime) = 0;
  virtual void SetGlobalReverb(float time, float delay, float damping) = 0;
  virtual void SetListenerInformation(uint32_t listener, const TEVector3& position, const TEVector3& forward,
                                      const TEVector3& up) = 0;
  // The length of a stream file in microseconds: 0, or -1 when unknown.
  virtual int32_t QueryStreamLength(const char* fileName, int64_t* length) = 0;
  // Stops every sound of the listener and returns once the sound thread has.
  virtual void StopListenerSounds(uint32_t listener) = 0;
  // Delivers the listener's queued sound callbacks on the calling thread.
  virtual void DeliverListenerCallbacks(uint32_t listener) = 0;
  // The next play id of the engine's counter (never 0).
  virtual int32_t NextPlayId() = 0;
};

void SetSoundEngine(ISESoundEngine* engine);
ISESoundEngine* GetSoundEngine();
