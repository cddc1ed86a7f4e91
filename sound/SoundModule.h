// The sound layer's entry points used by the application shell: counted
// start-up and shut-down, the queued initialisation, volumes and the music
// request. The sound thread itself is not part of this build yet: the calls
// keep their values and note themselves in the call log.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "base/Text/EString.h"

// What the sound thread is initialised with.
struct TSoundInitRecord {
  TEString basePath;
  int32_t sampleRate = 48000;
  int32_t bits = 16;
  int32_t channels = 2;
  int32_t value1 = 1;
  int32_t value7 = 7;
  int32_t reserved0 = 0;
  int32_t reserved1 = 0;
  int32_t output = 1;
  int32_t quality = 3;
  float scale = 1.0f;
  float distance = 100.0f;
};

// First call starts the module; later calls only count. 0.
HRESULT StartSoundModule();
// Takes one from the count; the call that reaches 0 stops the sound thread
// and releases the sound manager. Nothing when never started.
HRESULT ShutdownSoundModule();
int32_t GetSoundModuleCount();

void QueueSoundInit(const TSoundInitRecord& record);
// Each volume is stored as value x 0.8 clamped to [0, 1].
void SetEffectsVolume(float value);
void SetSpeechVolume(float value);
void SetMusicVolume(float value);
float GetEffectsVolume();
float GetSpeechVolume();
float GetMusicVolume();
void QueueSoundConfig(int32_t value0, int32_t value1, int32_t value2);
void ResetMusicRequest();
// Wakes the sound thread unless it was woken since its last run.
void WakeSoundThread();
