// The sound manager: owns the audio driver and every playing sound, on the
// sound thread only. Samples play on voices from a fixed pool (stealing the
// lowest priority when it is full); groups limit how many sounds of one kind
// play at once and how soon the next may follow; sounds that loop forever and
// find no voice wait dormant and are retried; four volume channels (effects,
// music, speech, ambient) with a global level and ducking while streams with
// a duck level play; per-sound fades; streams with one current music and one
// current ambient stream.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"
#include "kz/Sound/KZSoundRecords.h"
#include "platform/Audio/Audio.h"

class TSESoundManager;

// The data a sample resource holds, with the file-kind hint for the driver.
struct TSESoundData {
  const void* data = nullptr;
  int64_t size = 0;
  const char* hint = ".wav";
};
// Answers the data of a record's resource; false when it holds none.
using TSESoundDataLookup = bool (*)(const void* resource, TSESoundData* out);

// What the manager is initialised with.
struct TSEManagerConfig {
  const char* baseFolder = nullptr;
  int32_t outputRate = 48000;
  int32_t bits = 16;
  int32_t unused1 = 2;
  uint8_t outputMode = 1;
  int32_t extraVoices = 3;
  int32_t duckingFadeTime = 500000;  // microseconds
  int32_t unused2 = 0;
  int32_t speakerCode = 0;
  int32_t quality = 2;               // 1, 2, 3: 32, 64, 128 voices
  float lowPassMinimumFactor = 1.0f;
  float lowPassMaximumFactor = 1.0f;
};

// A voice of the pool.
class TSESample : public TSEResourceSound {
 public:
  explicit TSESample(TSESoundManager* manager);
  void SetLooping(bool looping) override;
  bool IsValid() const override { return TSEResourceSound::IsValid() && handle != 0; }
  void Apply3D() override;
  void ApplyVolume(TSESoundManager* manager) override;
  void ApplyReverb(TSESoundManager* manager) override;
  void ApplyLooping() override;
  void ApplyRate() override;
  void StartFadeIn(TSESoundManager* manager) override;
  bool IsVoice() const override { return true; }

  TSESoundManager* manager;
  plat::audio::SampleHandle handle = 0;
  int64_t dataSize = 0;
  bool playing = false;
};

// A stream that plays (or waits paused).
class TSEStream : public TSEStreamPlayInfo {
 public:
  explicit TSEStream(TSESoundManager* manager) : manager(manager) {}
  void SetLooping(bool looping) override;
  void Apply3D() override;
  void ApplyVolume(TSESoundManager* manager) override;
  void ApplyReverb(TSESoundManager* manager) override;
  void ApplyLooping() override;
  void ApplyRate() override;
  void StartFadeIn(TSESoundManager* manager) override;
  bool IsVoice() const override { return true; }

  TSESoundManager* manager;
  plat::audio::StreamHandle stream = 0;
  plat::audio::SampleHandle sampleHandle = 0;
};

// A looping sound that found no voice; retried every 100,000 µs.
struct TSEDormantSample {
  TSESamplePlayInfo record;
  int64_t countdown = 100000;
};

class TSESoundManager : public TEObject {
  TE_CLASS_INFO(TSESoundManager, TEObject, 0x720017)

 public:
  static constexpr int64_t kDormantRetry = 100000;

  struct Group {
    const void* key = nullptr;
    int64_t remainingDelay = 0;
    int32_t limit = 0;
    int32_t playing = 0;
  };
  struct Fade {
    float start = 0, end = 0, duration = 0, elapsed = 0;
    TSEBaseSound* sound = nullptr;
    int32_t playId = 0;
    bool stopAtEnd = false;
  };
  struct LevelFade {
    float start = 0, end = 0, duration = 0, elapsed = 0;
  };

  // The driver is the caller's and outlives the manager.
  explicit TSESoundManager(plat::audio::Driver* driver = nullptr);
  ~TSESoundManager() override;
  TSESoundManager(const TSESoundManager&) = delete;
  TSESoundManager& operator=(const TSESoundManager&) = delete;

  static void SetSoundDataLookup(TSESoundDataLookup lookup);
  // The driver's end callbacks for samples and streams (installed on every
  // started sound); the sound thread sets what they call with the play id.
  static void SetEndHandler(void (*handler)(int32_t playId));
  // Where closed streams' completion callbacks go (the callback manager).
  static void SetCallbackPoster(void (*poster)(const TSECallbackRecord& record));

  // Whether a record's resource holds sample data.
  static bool HasSoundData(const void* resource);

  HRESULT Initialize(const TSEManagerConfig& config);
  void Shutdown();
  void Update(int64_t elapsed);
  void ResetSettings();
  bool IsInitialized() const { return initialized_; }
  // The heap "Miles" that the driver's own allocations go to from
  // Initialize (before the driver opens) until Shutdown (after it closed).
  TEDLHeap& GetDriverHeap() { return driverHeap_; }

  // Samples.
  bool TryPlaySample(const TSESamplePlayInfo& record);
  void MakeDormant(const TSEResourceSound& record);
  bool StopSample(int32_t playId, bool fadeOut);
  void StopAllSamples();
  Group* FindOrCreateGroup(const void* key);
  bool PlaySong(const TSESamplePlayInfo& record);
  void SetMusicVolume(float level);

  // Streams.
  void PlayStream(const TSEStreamPlayInfo& record);
  bool StopStream(int32_t playId, bool fadeOut);
  void StopMusic(float seconds);
  void StopAmbient(float seconds);
  void FadeMusic(float target, float seconds);
  void FadeAmbient(float target, float seconds);
  void PauseStreams(int32_t channel, bool paused);
  void StopStreams(bool keepMusic, bool keepAmbient);
  void QueuePreload(const TSEStreamPlayInfo& record, int32_t* completion);
  void ClearPreloadedStreams();
  // The length in milliseconds of a stream file; E_FAIL when it cannot be opened.
  HRESULT MeasureStreamFile(const char* name, int64_t* milliseconds);
  // The full path of a stream name, or empty when it is refused (absolute,
  // or climbing out of the base folder with "..").
  std::string ResolveStreamName(const char* name) const;

  // Both.
  void StopSound(int32_t playId, bool fadeOut);
  void SetListener(const float position[3], const float facing[3], const float up[3]);
  void SetGlobalReverb(float time, float delay, float damping);
  void FadeGlobalLevel(float target, float seconds);
  void ClearFades(bool keepMusic);
  void RelevelSamples(bool forced);
  void RelevelStreams(bool forced, int32_t channel);
  void FadeOutAndStop(TSEBaseSound* sound, float seconds);
  void FadeIn(TSEBaseSound* sound, float target);
  void UpdateDucking();
  // The sound with a play id among the voices, the dormant sounds and the streams.
  TSEBaseSound* FindSound(int32_t playId);
  void SetVolumeKind(int32_t kind, float level);
  void KillAll(bool alsoMusic, bool alsoAmbient);
  void SetAllowSound(bool allowed);
  void SetMuted(bool muted);
  void UpdateConfig(float duckingFadeTime, float lowPassMinimumFactor, float lowPassMaximumFactor);
  int64_t GetStreamLengthMs(int32_t playId);

  // Levels.
  float SampleLevel(const TSEBaseSound& sound) const;
  float ChannelLevel(const TSEStreamPlayInfo& stream) const;

  plat::audio::Driver* GetDriver() const { return driver_; }
  const std::list<TSESample*>& ActiveVoices() const { return active_; }
  const std::list<TSESample*>& FreeVoices() const { return free_; }
  const std::list<TSEDormantSample*>& DormantSounds() const { return dormant_; }
  const std::list<TSEStream*>& Streams() const { return streams_; }
  const std::vector<Group>& Groups() const { return groups_; }
  const std::vector<Fade>& Fades() const { return fades_; }
  const TSEStreamPlayInfo& CurrentMusic() const { return music_; }
  const TSEStreamPlayInfo& CurrentAmbient() const { return ambient_; }
  const std::vector<TSEStream*>& PreloadedStreams() const { return preloaded_; }
  bool IsSongPlaying() const { return songPlaying_; }
  const TSESample* SongVoice() const { return song_.get(); }

  float effectsVolume = 1.0f, musicVolume = 1.0f, speechVolume = 1.0f, ambientVolume = 1.0f;
  float globalLevel = 1.0f, duckingLevel = 1.0f;
  float listener[3] = {0, 0, 0};
  bool muted = false, soundAllowed = true, musicAllowed = true, ambientAllowed = true;
  float lowPassMinimumFactor = 1.0f, lowPassMaximumFactor = 1.0f;
  float duckingFadeTime = 0.0f;

 private:
  bool StartSampleVoice(TSESample* voice, const TSEResourceSound& record, int64_t groupDelay);
  void StopVoice(TSESample* voice);
  void RemoveFades(int32_t playId);
  void AddFade(const Fade& fade);
  bool OpenStream(TSEStream* stream, const TSEStreamPlayInfo& record);
  void CloseStream(TSEStream* stream);
  void DeleteStream(TSEStream* stream);
  void BeginDormantWalk() { ++dormantDepth_; }
  void EndDormantWalk();
  void AddDormant(TSEDormantSample* record);
  void RemoveDormant(TSEDormantSample* record);
  float DistanceSquared(const float position[3]) const;
  bool StepLevelFade(LevelFade& fade, float dt, float* level);
  void OpenPreloadedStream();
  // The driver's memory back to malloc, then the heap "Miles" destroyed.
  void ReleaseDriverHeap();

  plat::audio::Driver* driver_;
  std::atomic<bool> initialized_{false};  // read by other threads (IsSoundManagerInactive)
  std::string baseFolder_;
  std::list<TSESample*> free_;
  std::list<TSESample*> active_;
  std::list<TSEDormantSample*> dormant_;
  std::vector<TSEDormantSample*> dormantRemovals_;
  std::vector<TSEDormantSample*> dormantAdditions_;
  int32_t dormantDepth_ = 0;
  LevelFade duckingFade_, globalFade_;
  std::vector<Fade> fades_;
  std::vector<Group> groups_;
  std::list<TSEStream*> streams_;
  std::vector<TSEStream*> preloaded_;
  struct Preload {
    TSEStreamPlayInfo record;
    int32_t* completion = nullptr;
  };
  std::deque<Preload> preloads_;
  TSEStreamPlayInfo music_, ambient_;
  bool songPlaying_ = false;
  std::unique_ptr<TSESample> song_;
  TEThreadSafeDLHeap driverHeap_;
};

float LinearFalloff(float distance, float minimum, float maximum);
float DefaultFalloff(float distance, float minimum, float maximum);
