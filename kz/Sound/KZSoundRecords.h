// The play records of the sound engine that the simulation side hands to the
// scene in view messages: a sample to play and a stream to play. The sound
// engine above the engine core plays them; the engine core only fills, keeps
// and posts them, so they live here, below both.
#pragma once
#include <cstdint>

// The parameters of one sample to play (defaults of the sound engine).
struct TSESamplePlayInfo {
  TSESamplePlayInfo();

  int32_t typeWord = 0;
  int32_t secondWord = 0;
  int32_t playId = 0;        // 0: the sound engine assigns one
  uint8_t positional = 0;    // 1: 3-D at the position
  float volume = 1.0f;
  int32_t frequency = -1;    // Hz; -1 the sample's own
  int32_t option = 1;
  float reverbVolume = 1.0f;
  int64_t fadeTime = 0;      // microseconds
  uint8_t keptByte = 0;
  float position[3];         // +infinity: none
  float minimumDistance = 5.0f;
  float maximumDistance = 80.0f;
  uint8_t linearFalloff = 0;
  float keptFloat = 0.5f;
  const void* sample = nullptr;     // the sample resource
  const void* repeatList = nullptr; // the event list that repeats the sound
  int32_t priority = 0;
  float lowPassStart = -1.0f;  // negative: no filter
  float lowPassEnd = 0.0f;
  int64_t repeatDelay = 0;     // microseconds
  int32_t repeatWord = 0;
};

// The parameters of a stream: the sample head, the stream's name and the
// sound engine's own stream options.
struct TSEStreamPlayInfo {
  static constexpr int32_t kNameSize = 151;  // 150 characters and the zero

  TSEStreamPlayInfo();
  // Copies the name, cut at 150 characters; false when it was cut.
  bool SetName(const char* name);

  TSESamplePlayInfo head;
  char name[kNameSize] = {};
  uint8_t flag = 0;
  int32_t words[6] = {0, 0, 0, 0, 0, 0};  // the last holds the float 1.0
  uint8_t byte248 = 0;
  int32_t word252 = -1;
  uint8_t byte256 = 1;
  uint8_t byte257 = 0;
};

// --- The records as view messages carry them ---------------------------------------
// A sample record is 112 bytes, a stream record 264 (the first 72 bytes are
// the sound head both share, the stream's name lies at 72-222). Numbers are
// little-endian; the sample resource and the repeating event list travel as
// 32-bit handles (RecordObjectHandle), as do the sets environment fade
// requests carry.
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
};
// A 32-bit handle for an object a record refers to (0 for null), and back
// (null for a handle never given out or given out for another kind). Any
// thread.
uint32_t RecordObjectHandle(const void* object, TKZRecordObjectKind kind);
const void* RecordObjectFromHandle(uint32_t handle, TKZRecordObjectKind kind);
