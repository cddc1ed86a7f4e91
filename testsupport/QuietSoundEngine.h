// A sound engine for tests: installed while it lives, answers every call
// with nothing, hands out play ids counting up from `lastId`, and records the
// sounds stopped. Tests override what they watch.
#pragma once

#include <cstdint>
#include <vector>

#include "kz/Sound/KZSoundEngine.h"

class TQuietSoundEngine : public ISESoundEngine {
 public:
  TQuietSoundEngine() { SetSoundEngine(this); }
  ~TQuietSoundEngine() override { SetSoundEngine(nullptr); }
  int32_t QueuePlaySample(const TSESamplePlayInfo&) override { return NextPlayId(); }
  void QueueStopSound(int32_t playId) override { stopped.push_back(playId); }
  void PlayStream(uint32_t, const TSEStreamPlayInfo&) override {}
  void StopMusic(int64_t) override {}
  void FadeMusic(float, int64_t) override {}
  void StopAmbient(int64_t) override {}
  void FadeAmbient(float, int64_t) override {}
  void SetGlobalReverb(float, float, float) override {}
  void SetListenerInformation(uint32_t, const TEVector3&, const TEVector3&, const TEVector3&) override {}
  int32_t QueryStreamLength(const char*, int64_t*) override { return -1; }
  void StopListenerSounds(uint32_t) override {}
  void DeliverListenerCallbacks(uint32_t) override {}
  int32_t NextPlayId() override { return ++lastId; }
  std::vector<int32_t> stopped;
  int32_t lastId = 0;
};
