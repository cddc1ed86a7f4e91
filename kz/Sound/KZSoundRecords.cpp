/*
 * Fills, checks and copies the play records for samples and streams, and packs them into byte
 * records of fixed size and back. Both kinds share one head layout, followed by their own fields.
 * Pointers do not travel in the bytes: a table shared by the whole process and guarded by a mutex
 * turns them into 32-bit handles, so a packed record can only be unpacked in the process that
 * packed it.
 */
#include "kz/Sound/KZSoundRecords.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

void TSEBaseSound::InitDefaults() {
  const float infinity = std::numeric_limits<float>::infinity();
  playId = 0;
  positional = 0;
  volume = 1.0f;
  rate = -1;
  loopCount = 1;
  reverbLevel = 1.0f;
  fadeTime = 0;
  ignoresMasterLevels = 0;
  // Infinity marks a position that was never set; HasPosition tests for it.
  position[0] = position[1] = position[2] = infinity;
  minimumDistance = 5.0f;
  maximumDistance = 80.0f;
  linearFalloff = 0;
  pan = 0.5f;
}

// A loop count of 0 means looping without end, 1 means playing once.
void TSEBaseSound::SetLooping(bool looping) { loopCount = looping ? 0 : 1; }

bool TSEBaseSound::HasPosition() const {
  const float infinity = std::numeric_limits<float>::infinity();
  // One axis left at infinity is enough for the position to count as unset.
  return position[0] != infinity && position[1] != infinity && position[2] != infinity;
}

void TSEBaseSound::CopyCommonFields(const TSEBaseSound& s) {
  playId = s.playId;
  positional = s.positional;
  volume = s.volume;
  rate = s.rate;
  loopCount = s.loopCount;
  reverbLevel = s.reverbLevel;
  fadeTime = s.fadeTime;
  ignoresMasterLevels = s.ignoresMasterLevels;
  std::memcpy(position, s.position, sizeof(position));
  minimumDistance = s.minimumDistance;
  maximumDistance = s.maximumDistance;
  linearFalloff = s.linearFalloff;
  pan = s.pan;
}

void TSEResourceSound::Reset() {
  TSEBaseSound::Reset();
  sample = nullptr;
  group = nullptr;
  priority = 0;
  lowPassStart = -1.0f;
  lowPassEnd = 0.0f;
}

bool TSEResourceSound::IsValid() const {
  // The values from Reset, -1 and 0, pass because 0 is above -1. A start of -1 with an end of -2
  // fails, while from a start of 0 upward the end is not looked at.
  return sample && TSEBaseSound::IsValid() && (lowPassStart >= 0.0f || lowPassEnd > lowPassStart);
}

void TSEResourceSound::CopyResourceFields(const TSEResourceSound& s) {
  CopyCommonFields(s);
  sample = s.sample;
  group = s.group;
  priority = s.priority;
  lowPassStart = s.lowPassStart;
  lowPassEnd = s.lowPassEnd;
}

void TSESamplePlayInfo::Reset() {
  TSEResourceSound::Reset();
  nextDelay = 0;
  groupLimit = 0;
}

// Each level copies its own fields and leaves the rest to the level below. A new field has to be
// added to its level's copy, and to the pack and unpack pair if it is to travel.
void TSESamplePlayInfo::CopyFrom(const TSESamplePlayInfo& s) {
  CopyResourceFields(s);
  nextDelay = s.nextDelay;
  groupLimit = s.groupLimit;
}

void TSESamplePlayInfo::SetGroup(const void* list, int64_t delay, int32_t limit) {
  // With neither a delay nor a limit the call changes nothing, so an earlier group stays. A delay
  // of 0 with a limit of 3 does set all three fields.
  if (delay <= 0 && limit == 0) return;
  group = list;
  nextDelay = delay;
  groupLimit = limit;
}

void TSEStreamPlayInfo::Reset() {
  TSEBaseSound::Reset();
  std::memset(name, 0, sizeof(name));
  songFlag = 0;
  callback = TSECallbackRecord();
  duckLevel = 1.0f;
  paused = 0;
  channel = -1;
  ducking = 1;
  loadWhole = 0;
}

bool TSEStreamPlayInfo::IsValid() const {
  // A callback needs a key other than 0; without a callback the key does not matter.
  return name[0] != 0 && (!callback.function || callback.key != 0) && TSEBaseSound::IsValid();
}

void TSEStreamPlayInfo::CopyFrom(const TSEStreamPlayInfo& s) {
  CopyCommonFields(s);
  SetName(s.name);
  songFlag = s.songFlag;
  callback = s.callback;
  duckLevel = s.duckLevel;
  paused = s.paused;
  channel = s.channel;
  ducking = s.ducking;
  loadWhole = s.loadWhole;
}

bool TSEStreamPlayInfo::SetName(const char* text) {
  // Copying a name onto itself must stop here, because the clearing below would wipe the text
  // before it is read.
  if (text == name) return true;
  std::memset(name, 0, sizeof(name));
  if (!text) return true;
  const size_t length = std::strlen(text);
  // The last byte is kept for the terminating zero. A text of exactly kNameSize characters loses
  // its last one and the answer is false.
  const size_t kept = length < kNameSize - 1 ? length : kNameSize - 1;
  std::memcpy(name, text, kept);
  return kept == length;
}

namespace {
template <class T>
void Put(uint8_t* out, int32_t offset, const T& value) {
  // memcpy allows any offset, aligned or not. The field's own type sets the width, so changing
  // that type changes the packed layout.
  std::memcpy(out + offset, &value, sizeof(T));
}
template <class T>
void Get(const uint8_t* in, int32_t offset, T& value) {
  std::memcpy(&value, in + offset, sizeof(T));
}

// Bytes 0-7 hold the record's operation table in memory: zero here.
void PackHead(const TSEBaseSound& r, uint8_t* out) {
  Put(out, 8, r.playId);
  Put(out, 12, r.positional);
  Put(out, 16, r.volume);
  Put(out, 20, r.rate);
  Put(out, 24, r.loopCount);
  Put(out, 28, r.reverbLevel);
  Put(out, 32, r.fadeTime);
  Put(out, 40, r.ignoresMasterLevels);
  // The position array goes in as a whole, filling bytes 44 to 55. These offsets must match those
  // in UnpackHead.
  Put(out, 44, r.position);
  Put(out, 56, r.minimumDistance);
  Put(out, 60, r.maximumDistance);
  Put(out, 64, r.linearFalloff);
  Put(out, 68, r.pan);
}

void UnpackHead(const uint8_t* in, TSEBaseSound& r) {
  Get(in, 8, r.playId);
  Get(in, 12, r.positional);
  Get(in, 16, r.volume);
  Get(in, 20, r.rate);
  Get(in, 24, r.loopCount);
  Get(in, 28, r.reverbLevel);
  Get(in, 32, r.fadeTime);
  Get(in, 40, r.ignoresMasterLevels);
  Get(in, 44, r.position);
  Get(in, 56, r.minimumDistance);
  Get(in, 60, r.maximumDistance);
  Get(in, 64, r.linearFalloff);
  Get(in, 68, r.pan);
}

const void* FunctionObject(TSECallbackFunction function) { return reinterpret_cast<const void*>(function); }

std::mutex g_handleLock;
struct HandleEntry {
  const void* object;
  TKZRecordObjectKind kind;
};
std::vector<HandleEntry>& HandleTable() {
  // Built on first use, so it is ready whatever order static objects start in. Callers hold
  // g_handleLock while they use the reference.
  static std::vector<HandleEntry> table;
  return table;
}
}  // namespace

void PackSampleRecord(const TSESamplePlayInfo& r, uint8_t out[kSampleRecordBytes]) {
  // Clears the bytes that no field covers, so equal records give equal bytes.
  std::memset(out, 0, kSampleRecordBytes);
  PackHead(r, out);
  Put(out, 72, RecordObjectHandle(r.sample, kRecordSample));
  Put(out, 76, RecordObjectHandle(r.group, kRecordEventList));
  Put(out, 80, r.priority);
  Put(out, 84, r.lowPassStart);
  Put(out, 88, r.lowPassEnd);
  Put(out, 96, r.nextDelay);
  Put(out, 104, r.groupLimit);
}

bool UnpackSampleRecord(const void* data, int32_t size, TSESamplePlayInfo* out) {
  // The size must match exactly, which keeps the fixed offsets below inside the data. On failure
  // *out is left untouched.
  if (!data || !out || size != kSampleRecordBytes) return false;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  UnpackHead(in, *out);
  uint32_t sample = 0, group = 0;
  Get(in, 72, sample);
  Get(in, 76, group);
  // An unknown handle, or one of another kind, gives null while the call still returns true;
  // IsValid then rejects the record for its missing sample.
  out->sample = RecordObjectFromHandle(sample, kRecordSample);
  out->group = RecordObjectFromHandle(group, kRecordEventList);
  Get(in, 80, out->priority);
  Get(in, 84, out->lowPassStart);
  Get(in, 88, out->lowPassEnd);
  Get(in, 96, out->nextDelay);
  Get(in, 104, out->groupLimit);
  return true;
}

void PackStreamRecord(const TSEStreamPlayInfo& r, uint8_t out[kStreamRecordBytes]) {
  std::memset(out, 0, kStreamRecordBytes);
  PackHead(r, out);
  std::memcpy(out + kStreamNameOffset, r.name, TSEStreamPlayInfo::kNameSize);
  out[kStreamNameOffset + TSEStreamPlayInfo::kNameSize - 1] = 0;
  Put(out, 223, r.songFlag);
  Put(out, 224, RecordObjectHandle(FunctionObject(r.callback.function), kRecordCallback));
  // Each argument travels as its low 32 bits.
  Put(out, 228, static_cast<uint32_t>(r.callback.argument1));
  Put(out, 232, static_cast<uint32_t>(r.callback.argument2));
  Put(out, 236, static_cast<uint32_t>(r.callback.argument3));
  Put(out, 240, r.callback.key);
  Put(out, 244, r.duckLevel);
  Put(out, 248, r.paused);
  Put(out, 252, r.channel);
  Put(out, 256, r.ducking);
  Put(out, 257, r.loadWhole);
}

bool UnpackStreamRecord(const void* data, int32_t size, TSEStreamPlayInfo* out) {
  if (!data || !out || size != kStreamRecordBytes) return false;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  UnpackHead(in, *out);
  std::memcpy(out->name, in + kStreamNameOffset, TSEStreamPlayInfo::kNameSize);
  // Ends the name even if the bytes hold no zero, since SetName measures it with strlen when the
  // record is copied.
  out->name[TSEStreamPlayInfo::kNameSize - 1] = 0;
  Get(in, 223, out->songFlag);
  uint32_t function = 0, a1 = 0, a2 = 0, a3 = 0;
  Get(in, 224, function);
  Get(in, 228, a1);
  Get(in, 232, a2);
  Get(in, 236, a3);
  out->callback.function =
      reinterpret_cast<TSECallbackFunction>(const_cast<void*>(RecordObjectFromHandle(function, kRecordCallback)));
  out->callback.argument1 = a1;
  out->callback.argument2 = a2;
  out->callback.argument3 = a3;
  Get(in, 240, out->callback.key);
  Get(in, 244, out->duckLevel);
  Get(in, 248, out->paused);
  Get(in, 252, out->channel);
  Get(in, 256, out->ducking);
  Get(in, 257, out->loadWhole);
  return true;
}

uint32_t RecordObjectHandle(const void* object, TKZRecordObjectKind kind) {
  if (!object) return 0;
  std::lock_guard<std::mutex> guard(g_handleLock);
  std::vector<HandleEntry>& table = HandleTable();
  // The handle is the index plus 1, which leaves 0 for null. The first object gets 1 and gets 1
  // again when asked later; the same address under another kind gets an entry of its own. Entries
  // are not removed, so a handle keeps its meaning.
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].object == object && table[i].kind == kind) return static_cast<uint32_t>(i + 1);
  table.push_back({object, kind});
  return static_cast<uint32_t>(table.size());
}

const void* RecordObjectFromHandle(uint32_t handle, TKZRecordObjectKind kind) {
  std::lock_guard<std::mutex> guard(g_handleLock);
  const std::vector<HandleEntry>& table = HandleTable();
  // The range is checked before the kind, so the table is not read past its end. With two entries,
  // handle 2 reads entry 1 and handle 3 gives null.
  if (handle == 0 || handle > table.size() || table[handle - 1].kind != kind) return nullptr;
  return table[handle - 1].object;
}
