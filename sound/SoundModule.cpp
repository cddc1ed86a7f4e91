/*
 * Keeps the sound thread running while at least one user has started the module, and lets the
 * engine core reach it. The first start opens the driver, gives the thread its driver and the
 * sample lookup, and installs one static engine object whose play, stop and fade calls become
 * queued commands. The last shutdown takes the engine, thread and driver down in the opposite
 * order. The count and the driver pointer are plain globals without a lock, so callers must not
 * overlap start and shutdown.
 */
#include "sound/SoundModule.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "base/System/EDebug.h"
#include "kz/Sound/KZSoundEngine.h"
#include "kz/Sound/KZSoundRecords.h"
#include "platform/CallLog.h"

namespace {

int32_t g_count = 0;
bool g_headless = false;
std::unique_ptr<plat::audio::Driver> g_driver;

// The pointer arrives untyped and is read as a TEObject, so records must hold exactly that base
// pointer; the class test then guards the downcast. An empty sample answers false although out has
// already been written.
bool LookupSoundData(const void* resource, TSESoundData* out) {
  const auto* object = static_cast<const TEObject*>(resource);
  if (!object || !object->IsKindOf(TSESFXResource::kClassId)) return false;
  const auto* sample = static_cast<const TSESFXResource*>(object);
  out->data = sample->GetData();
  out->size = const_cast<TSESFXResource*>(sample)->GetDataSize();
  out->hint = sample->GetHint();
  return out->data && out->size > 0;
}

// What the engine core asks of the sound engine, as queued commands; the
// listener number is the callback key of the scene that asks.
class SoundEngine : public ISESoundEngine {
 public:
  int32_t QueuePlaySample(const TSESamplePlayInfo& record) override { return QueuePlaySampleCommand(record); }
  void QueueStopSound(int32_t playId) override { QueueStopSoundCommand(playId); }
  void SetSoundPosition(int32_t playId, const TEVector3& p) override {
    const float position[3] = {p.x, p.y, p.z};
    QueueSetSoundPositionCommand(playId, position);
  }
  void StopLooping(int32_t playId) override { QueueStopLoopingCommand(playId); }
  void PlayStream(uint32_t listener, const TSEStreamPlayInfo& record) override {
    QueuePlayStreamCommand(listener, record);
  }
  void StopMusic(int64_t fadeTime) override { QueueStopMusicCommand(fadeTime); }
  void FadeMusic(float volume, int64_t fadeTime) override { QueueFadeMusicCommand(volume, fadeTime); }
  void StopAmbient(int64_t fadeTime) override { QueueStopAmbientCommand(fadeTime); }
  void FadeAmbient(float volume, int64_t fadeTime) override { QueueFadeAmbientCommand(volume, fadeTime); }
  void SetGlobalReverb(float time, float delay, float damping) override {
    QueueSetGlobalReverbCommand(time, delay, damping);
  }
  // The listener number is dropped: the command carries only the position and the two directions.
  void SetListenerInformation(uint32_t, const TEVector3& position, const TEVector3& forward,
                              const TEVector3& up) override {
    const float p[3] = {position.x, position.y, position.z};
    const float f[3] = {forward.x, forward.y, forward.z};
    const float u[3] = {up.x, up.y, up.z};
    QueueSetListenerInformationCommand(p, f, u);
  }
  int32_t QueryStreamLength(const char* fileName, int64_t* length) override {
    return GetStreamFileLength(fileName, length) < 0 ? -1 : 0;
  }
  void StopListenerSounds(uint32_t listener) override { KillAllSoundsAndWait(listener); }
  void DeliverListenerCallbacks(uint32_t listener) override {
    if (TSECallbackManager* callbacks = GetSoundCallbackManager()) callbacks->RunCallbacks(listener);
  }
  int32_t NextPlayId() override { return NewSoundPlayId(); }
};

SoundEngine& GetEngine() {
  static SoundEngine engine;
  return engine;
}

}  // namespace

void SetSoundHeadless(bool headless) { g_headless = headless; }

plat::audio::Driver* GetSoundDriver() { return g_driver.get(); }

HRESULT StartSoundModule() {
  // The count is taken even when the start below fails, so a failed start needs its shutdown too.
  // Later calls answer 0, whatever the first one returned.
  if (g_count++ != 0) return 0;
  plat::CallLogAdd("StartSoundModule");
  RegisterSoundResourceClasses();
  bool fellBack = false;
  g_driver = plat::audio::OpenAudioDriver(g_headless, &fellBack);
  static bool logged = false;
  if (fellBack && !logged) {
    DebugWrite(kDebugInfo, "No audio device answers: sounds play on the null driver");
    logged = true;
  }
  TSESoundManager::SetSoundDataLookup(&LookupSoundData);
  TSEControlThread& thread = TSEControlThread::Instance();
  thread.SetDriver(g_driver.get());
  const HRESULT result = thread.Initialize();
  if (result >= 0) thread.StartThread();
  SetSoundEngine(&GetEngine());
  return result;
}

HRESULT ShutdownSoundModule() {
  if (g_count <= 0) return 0;
  if (--g_count != 0) return 0;
  plat::CallLogAdd("ShutdownSoundModule");
  // An engine someone else installed in the meantime stays; only this module's own is removed.
  if (GetSoundEngine() == &GetEngine()) SetSoundEngine(nullptr);
  TSEControlThread& thread = TSEControlThread::Instance();
  thread.SetStopFlag();
  // Polls every 15 ms with a fresh kick, without a time limit, until the thread reports that it
  // has ended.
  while (thread.IsRunning()) {
    thread.Kick();
    thread.ClearKicked();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  // The manager uses the driver without owning it, so the driver may go only after the thread has
  // joined.
  thread.Join();
  thread.SetDriver(nullptr);
  g_driver.reset();
  return 0;
}

int32_t GetSoundModuleCount() { return g_count; }

TSEManagerConfigRecord MakeDisplaySoundConfig(const char* basePath, int32_t speakerCode, int32_t quality) {
  TSEManagerConfigRecord record;
  // A longer path is cut to the buffer size minus one; the last byte is not written here, so the
  // terminator must come from the record's construction.
  if (basePath) std::strncpy(record.baseFolder, basePath, sizeof(record.baseFolder) - 1);
  TSEManagerConfig& config = record.config;
  config.outputRate = 48000;
  config.bits = 16;
  config.unused1 = 2;
  config.outputMode = 1;
  // Unlike the struct's defaults: 7 extra voices instead of 3, no ducking fade instead of 500,000
  // µs, and below a low-pass maximum of 100 instead of 1.
  config.extraVoices = 7;
  config.duckingFadeTime = 0;
  config.unused2 = 0;
  config.speakerCode = speakerCode;
  config.quality = quality;
  config.lowPassMinimumFactor = 1.0f;
  config.lowPassMaximumFactor = 100.0f;
  return record;
}

void ResetMusicRequest() { plat::CallLogAdd("ResetMusicRequest"); }
