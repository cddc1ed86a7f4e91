#include "sound/SoundModule.h"

#include <map>
#include <mutex>

#include "base/System/EDebug.h"
#include "kz/Sound/KZSoundRecords.h"
#include "platform/CallLog.h"
#include "sound/SoundFrame.h"

namespace {

int32_t g_count = 0;
float g_effects = 0.8f;
float g_speech = 0.8f;
float g_music = 0.8f;
bool g_woken = false;

// The recording sound engine: what plays now (main thread).
struct Playing {
  std::mutex lock;
  std::map<int32_t, TSESamplePlayInfo> samples;
  int32_t nextHandle = 1;
  int32_t nextStream = 1;
  TEString lastStream;
  bool muted = false;
};
Playing& GetPlaying() {
  static Playing playing;
  return playing;
}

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

HRESULT TSESFXResource::LoadFile(const char* path) {
  path_ = path ? path : "";
  if (!path || !data_.LoadFile(path) || data_.GetSize() <= 0) {
    data_.Free();
    DebugPrintf("Unable to read wave header from file '%s'!", kDebugError, path ? path : "");
    return E_FAIL;
  }
  return 0;
}

int32_t PlaySample(const TSESamplePlayInfo& info) {
  if (!info.sample) return -1;
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  const int32_t handle = playing.nextHandle++;
  playing.samples[handle] = info;
  plat::CallLogAdd("PlaySample");
  return handle;
}

void QueueStopSoundCommand(int32_t handle) {
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  if (playing.samples.erase(handle) != 0) plat::CallLogAdd("StopSound");
}

bool IsSoundPlaying(int32_t handle) { return GetPlayingSample(handle) != nullptr; }

const TSESamplePlayInfo* GetPlayingSample(int32_t handle) {
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  auto found = playing.samples.find(handle);
  return found == playing.samples.end() ? nullptr : &found->second;
}

int32_t GetPlayingSoundCount() {
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  return static_cast<int32_t>(playing.samples.size());
}

int32_t QueuePlayStream(const TSEStreamPlayInfo& info, int32_t) {
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  playing.lastStream = info.name;
  plat::CallLogAdd("PlayStream");
  return playing.nextStream++;
}

TEString GetLastStreamName() {
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  return playing.lastStream;
}

void QueueStopMusic() { plat::CallLogAdd("StopMusic"); }

void QueueSetMuted(bool muted) {
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  playing.muted = muted;
}

bool IsSoundMuted() {
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  return playing.muted;
}

void QueueStopAllSounds() {
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  playing.samples.clear();
  plat::CallLogAdd("StopAllSounds");
}
