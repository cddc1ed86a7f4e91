#include "sound/SoundModule.h"

#include "platform/CallLog.h"
#include "sound/SoundFrame.h"

namespace {

int32_t g_count = 0;
float g_effects = 0.8f;
float g_speech = 0.8f;
float g_music = 0.8f;
bool g_woken = false;

float ScaleVolume(float value) {
  float scaled = value * 0.8f;
  if (!(scaled > 0.0f)) return 0.0f;  // also NaN
  return scaled > 1.0f ? 1.0f : scaled;
}

}  // namespace

HRESULT StartSoundModule() {
  if (g_count++ != 0) return 0;
  plat::CallLogAdd("StartSoundModule");
  return 0;
}

HRESULT ShutdownSoundModule() {
  if (g_count <= 0) return 0;
  if (--g_count != 0) return 0;
  plat::CallLogAdd("ShutdownSoundModule");
  g_woken = false;
  return 0;
}

int32_t GetSoundModuleCount() { return g_count; }

void QueueSoundInit(const TSoundInitRecord&) { plat::CallLogAdd("QueueSoundInit"); }

void SetEffectsVolume(float value) { g_effects = ScaleVolume(value); }
void SetSpeechVolume(float value) { g_speech = ScaleVolume(value); }
void SetMusicVolume(float value) { g_music = ScaleVolume(value); }
float GetEffectsVolume() { return g_effects; }
float GetSpeechVolume() { return g_speech; }
float GetMusicVolume() { return g_music; }

void QueueSoundConfig(int32_t, int32_t, int32_t) { plat::CallLogAdd("QueueSoundConfig"); }

void ResetMusicRequest() { plat::CallLogAdd("ResetMusicRequest"); }

void WakeSoundThread() { g_woken = true; }

void PlayQueuedSounds(TSoundFrameRecord& frame) {
  frame.queuedSounds.clear();
  ++frame.playedFrames;
}

void DiscardQueuedSounds(TSoundFrameRecord& frame) {
  frame.queuedSounds.clear();
  ++frame.discardedFrames;
}
