// The play records of the sound engine: what every producer fills to make a
// sound (a sample from a resource, or a stream read from a file), and the
// forms view messages carry them in from the simulation to the scene. The
// sound engine above the engine core plays them and derives its voices from
// them; the engine core only fills, keeps and posts them, so they live here,
// below both.
#pragma once
#include <cstdint>

class TSESoundManager;

// An answer the sound thread hands back to the thread that asked: the
// function is called with the three arguments by that thread (the one whose
// key matches). A record without function carries no callback.
using TSECallbackFunction = void (*)(uintptr_t argument1, uintptr_t argument2, uintptr_t argument3);
struct TSECallbackRecord {
  TSECallbackFunction function = nullptr;
  uintptr_t argument1 = 0;
  uintptr_t argument2 = 0;
  uintptr_t argument3 = 0;
  uint32_t key = 0;
};

// What every sound record has in common. Records are plain values copied
// freely into commands, messages and voices; the voices override the Apply
// operations, which do nothing for a record.
class TSEBaseSound {
 public:
  TSEBaseSound() { InitDefaults(); }
  TSEBaseSound(const TSEBaseSound&) = default;
  TSEBaseSound& operator=(const TSEBaseSound&) = default;
  virtual ~TSEBaseSound() = default;

  virtual void Reset() { InitDefaults(); }
  // Loop count 0 (forever) when set, else 1.
  virtual void SetLooping(bool looping);
  virtual bool IsValid() const { return playId != 0 && loopCount >= 0; }
  virtual void Apply3D() {}
  virtual void ApplyVolume(TSESoundManager*) {}
  virtual void ApplyReverb(TSESoundManager*) {}
  virtual void ApplyLooping() {}
  virtual void ApplyRate() {}
  // A voice with a positive fade time fades in from 0; a record does nothing.
  virtual void StartFadeIn(TSESoundManager*) {}
  virtual bool IsVoice() const { return false; }

  // Copies the fields of this class from another record of the family.
  void CopyCommonFields(const TSEBaseSound& source);
  bool IsLooping() const { return loopCount == 0; }
  bool HasPosition() const;

  int32_t playId;              // 0: none (one is drawn when queued)
  uint8_t positional;          // 1: 3-D at the position
  float volume;
  int32_t rate;                // Hz; <= 0 keeps the data's own
  int32_t loopCount;           // 1 once, 0 forever, n times
  float reverbLevel;           // wet send; <= 0 no reverb levels
  int64_t fadeTime;            // microseconds: fade-in, and fade-out on a stop
  uint8_t ignoresMasterLevels; // neither muted nor scaled by global level and ducking
  float position[3];           // every component +infinity: not set
  float minimumDistance;
  float maximumDistance;
  uint8_t linearFalloff;
  float pan;                   // 0.5 centre

 private:
  void InitDefaults();
};

// A sound played from a sample resource.
class TSEResourceSound : public TSEBaseSound {
 public:
  TSEResourceSound() = default;
  void Reset() override;
  // Resource set, play id, loop count >= 0 and the low-pass rule (a negative
  // minimum asks for a maximum above it).
  bool IsValid() const override;
  // The resource, group, priority and low-pass distances after the common fields.
  void CopyResourceFields(const TSEResourceSound& source);

  const void* sample = nullptr;  // the sample resource (not counted)
  const void* group = nullptr;   // the sound-event list of the sound's group; a key only
  int32_t priority = 0;
  float lowPassStart = -1.0f;    // < 0 none; 0 the distances x the configured factors
  float lowPassEnd = 0.0f;       // where the low-pass has cut everything (start > 0)
};

// What producers fill and queue for a sample.
class TSESamplePlayInfo : public TSEResourceSound {
 public:
  TSESamplePlayInfo() = default;
  void Reset() override;
  void CopyFrom(const TSESamplePlayInfo& source);
  // Stores all three only when the delay is positive or the limit is not 0.
  void SetGroup(const void* list, int64_t delay, int32_t limit);

  int64_t nextDelay = 0;   // microseconds no other sound of the group may start after this one
  int32_t groupLimit = 0;  // sounds of the group at once; 0 no limit
};

// What producers fill and queue for a stream (music, ambience, speech).
class TSEStreamPlayInfo : public TSEBaseSound {
 public:
  static constexpr int32_t kNameSize = 151;  // 150 characters and the zero
  static constexpr int32_t kMusic = 0;
  static constexpr int32_t kAmbient = 1;

  TSEStreamPlayInfo() = default;
  void Reset() override;
  // File name set, the callback's key set when it has a function, play id,
  // loop count >= 0.
  bool IsValid() const override;
  void CopyFrom(const TSEStreamPlayInfo& source);
  // Copies the name, cut at 150 characters; false when it was cut.
  bool SetName(const char* name);

  char name[kNameSize] = {};
  uint8_t songFlag = 0;          // carried along; playback does not read it
  TSECallbackRecord callback;    // posted when the stream closes or cannot open
  float duckLevel = 1.0f;        // other channels duck to the lowest while it plays
  uint8_t paused = 0;
  int32_t channel = -1;          // 0 music, 1 ambience, else speech and others
  uint8_t ducking = 1;           // starting recomputes ducking
  uint8_t loadWhole = 0;         // the driver reads the whole file when it opens
};

// --- The records as view messages carry them ---------------------------------------
// A sample record is 112 bytes, a stream record 264 (the first 72 bytes are
// the sound head both share, beginning with the 8 bytes of the record's
// operation table, zero; the stream's name lies at 72-222). Numbers are
// little-endian; the sample resource, the group and the callback function
// travel as 32-bit handles (RecordObjectHandle), as do the sets environment
// fade requests carry; the callback's arguments travel as their low 32 bits.
constexpr int32_t kSoundHeadBytes = 72;
constexpr int32_t kSampleRecordBytes = 112;
constexpr int32_t kStreamRecordBytes = 264;
constexpr int32_t kStreamNameOffset = 72;

void PackSampleRecord(const TSESamplePlayInfo& record, uint8_t out[kSampleRecordBytes]);
// False, nothing read, unless size is 112.
bool UnpackSampleRecord(const void* data, int32_t size, TSESamplePlayInfo* out);
void PackStreamRecord(const TSEStreamPlayInfo& record, uint8_t out[kStreamRecordBytes]);
// False, nothing read, unless size is 264; the name is always terminated.
bool UnpackStreamRecord(const void* data, int32_t size, TSEStreamPlayInfo* out);

// What a record's handle refers to; a handle only resolves as its own kind.
enum TKZRecordObjectKind : int32_t {
  kRecordSample = 1,
  kRecordEventList = 2,
  kRecordEnvironmentSet = 3,
  kRecordCallback = 4,
};
// A 32-bit handle for an object a record refers to (0 for null), and back
// (null for a handle never given out or given out for another kind). Any
// thread.
uint32_t RecordObjectHandle(const void* object, TKZRecordObjectKind kind);
const void* RecordObjectFromHandle(uint32_t handle, TKZRecordObjectKind kind);
