// The sound layer's entry points used by the application shell: counted
// start-up and shut-down, the queued initialisation, volumes and the music
// request. The sound thread itself is not part of this build yet: the calls
// keep their values and note themselves in the call log.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Storage/EDataBuffer.h"
#include "base/System/ETypes.h"
#include "base/Text/EString.h"

struct TSESamplePlayInfo;
struct TSEStreamPlayInfo;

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

// --- Samples and streams -------------------------------------------------------
// A sound file read whole into memory (the current thread's heap).
class TSESFXResource : public TEObject {
  TE_CLASS_INFO(TSESFXResource, TEObject, 0x4A0010)

 public:
  // Reads the file. A file that cannot be read or holds nothing is logged as
  // "Unable to read wave header from file '<path>'!" and fails (E_FAIL).
  HRESULT LoadFile(const char* path);
  const TEDataBuffer& GetData() const { return data_; }
  const TEString& GetPath() const { return path_; }

 private:
  TEDataBuffer data_;
  TEString path_;
};

// Starts a sample; the handle (1 and up) stays playing until stopped.
// -1 without a sample.
int32_t PlaySample(const TSESamplePlayInfo& info);
// Stops a playing sample (nothing for a handle not playing).
void QueueStopSoundCommand(int32_t handle);
bool IsSoundPlaying(int32_t handle);
// The play record a handle was started with (null when it is not playing).
const TSESamplePlayInfo* GetPlayingSample(int32_t handle);
int32_t GetPlayingSoundCount();
// Queues a stream of the group; its play id (1 and up).
int32_t QueuePlayStream(const TSEStreamPlayInfo& info, int32_t group);
// The name of the stream queued last (empty before the first).
TEString GetLastStreamName();
// Stops the music (streams and the playing samples), mutes or unmutes, and
// stops every sound.
void QueueStopMusic();
void QueueSetMuted(bool muted);
bool IsSoundMuted();
void QueueStopAllSounds();
