#include "sound/SoundModule.h"

#include <map>
#include <mutex>

#include "base/System/EDebug.h"
#include "kz/Sound/KZSoundEngine.h"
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

float Unit(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

// What the engine core asks of the sound engine, over the recording engine:
// each command notes itself in the call log.
class SoundEngine : public ISESoundEngine {
 public:
  int32_t QueuePlaySample(const TSESamplePlayInfo& record) override;
  void QueueStopSound(int32_t playId) override { QueueStopSoundCommand(playId); }
  void PlayStream(uint32_t, const TSEStreamPlayInfo& record) override { QueuePlayStream(record, 0); }
  void StopMusic(int64_t) override { QueueStopMusic(); }
  void FadeMusic(float volume, int64_t) override {
    musicVolume = Unit(volume);
    plat::CallLogAdd("FadeMusic");
  }
  void StopAmbient(int64_t) override { plat::CallLogAdd("StopAmbient"); }
  void FadeAmbient(float volume, int64_t) override {
    ambientVolume = Unit(volume);
    plat::CallLogAdd("FadeAmbient");
  }
  void SetGlobalReverb(float, float, float) override {}
  void SetListenerInformation(uint32_t, const TEVector3&, const TEVector3&, const TEVector3&) override {}
  // Stream files are not read yet: their length is unknown.
  int32_t QueryStreamLength(const char*, int64_t*) override { return -1; }
  void StopListenerSounds(uint32_t) override { QueueStopAllSounds(); }
  void DeliverListenerCallbacks(uint32_t) override {}
  int32_t NextPlayId() override;

  float musicVolume = 1.0f;
  float ambientVolume = 1.0f;
};

SoundEngine& GetEngine() {
  static SoundEngine engine;
  return engine;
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
  SetSoundEngine(&GetEngine());
  return 0;
}

HRESULT ShutdownSoundModule() {
  if (g_count <= 0) return 0;
  if (--g_count != 0) return 0;
  plat::CallLogAdd("ShutdownSoundModule");
  if (GetSoundEngine() == &GetEngine()) SetSoundEngine(nullptr);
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

int32_t SoundEngine::QueuePlaySample(const TSESamplePlayInfo& record) {
  const int32_t handle = PlaySample(record);
  return handle > 0 ? handle : NextPlayId();
}

int32_t SoundEngine::NextPlayId() {
  Playing& playing = GetPlaying();
  std::lock_guard<std::mutex> guard(playing.lock);
  return playing.nextHandle++;
}
