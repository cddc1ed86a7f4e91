#include "kz/Sound/KZSoundRecords.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

TSESamplePlayInfo::TSESamplePlayInfo() {
  const float infinity = std::numeric_limits<float>::infinity();
  position[0] = position[1] = position[2] = infinity;
}

TSEStreamPlayInfo::TSEStreamPlayInfo() {
  const float one = 1.0f;
  std::memcpy(&words[5], &one, sizeof(one));
}

bool TSEStreamPlayInfo::SetName(const char* text) {
  std::memset(name, 0, sizeof(name));
  if (!text) return true;
  const size_t length = std::strlen(text);
  const size_t kept = length < kNameSize - 1 ? length : kNameSize - 1;
  std::memcpy(name, text, kept);
  return kept == length;
}

namespace {
template <class T>
void Put(uint8_t* out, int32_t offset, const T& value) {
  std::memcpy(out + offset, &value, sizeof(T));
}
template <class T>
void Get(const uint8_t* in, int32_t offset, T& value) {
  std::memcpy(&value, in + offset, sizeof(T));
}

void PackHead(const TSESamplePlayInfo& r, uint8_t* out) {
  Put(out, 0, r.typeWord);
  Put(out, 4, r.secondWord);
  Put(out, 8, r.playId);
  Put(out, 12, r.positional);
  Put(out, 16, r.volume);
  Put(out, 20, r.frequency);
  Put(out, 24, r.option);
  Put(out, 28, r.reverbVolume);
  Put(out, 32, r.fadeTime);
  Put(out, 40, r.keptByte);
  Put(out, 44, r.position);
  Put(out, 56, r.minimumDistance);
  Put(out, 60, r.maximumDistance);
  Put(out, 64, r.linearFalloff);
  Put(out, 68, r.keptFloat);
}

void UnpackHead(const uint8_t* in, TSESamplePlayInfo& r) {
  Get(in, 0, r.typeWord);
  Get(in, 4, r.secondWord);
  Get(in, 8, r.playId);
  Get(in, 12, r.positional);
  Get(in, 16, r.volume);
  Get(in, 20, r.frequency);
  Get(in, 24, r.option);
  Get(in, 28, r.reverbVolume);
  Get(in, 32, r.fadeTime);
  Get(in, 40, r.keptByte);
  Get(in, 44, r.position);
  Get(in, 56, r.minimumDistance);
  Get(in, 60, r.maximumDistance);
  Get(in, 64, r.linearFalloff);
  Get(in, 68, r.keptFloat);
}

std::mutex g_handleLock;
struct HandleEntry {
  const void* object;
  TKZRecordObjectKind kind;
};
std::vector<HandleEntry>& HandleTable() {
  static std::vector<HandleEntry> table;
  return table;
}
}  // namespace

void PackSampleRecord(const TSESamplePlayInfo& r, uint8_t out[kSampleRecordBytes]) {
  std::memset(out, 0, kSampleRecordBytes);
  PackHead(r, out);
  Put(out, 72, RecordObjectHandle(r.sample, kRecordSample));
  Put(out, 76, RecordObjectHandle(r.repeatList, kRecordEventList));
  Put(out, 80, r.priority);
  Put(out, 84, r.lowPassStart);
  Put(out, 88, r.lowPassEnd);
  Put(out, 96, r.repeatDelay);
  Put(out, 104, r.repeatWord);
}

bool UnpackSampleRecord(const void* data, int32_t size, TSESamplePlayInfo* out) {
  if (!data || !out || size != kSampleRecordBytes) return false;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  UnpackHead(in, *out);
  uint32_t sample = 0, repeat = 0;
  Get(in, 72, sample);
  Get(in, 76, repeat);
  out->sample = RecordObjectFromHandle(sample, kRecordSample);
  out->repeatList = RecordObjectFromHandle(repeat, kRecordEventList);
  Get(in, 80, out->priority);
  Get(in, 84, out->lowPassStart);
  Get(in, 88, out->lowPassEnd);
  Get(in, 96, out->repeatDelay);
  Get(in, 104, out->repeatWord);
  return true;
}

void PackStreamRecord(const TSEStreamPlayInfo& r, uint8_t out[kStreamRecordBytes]) {
  std::memset(out, 0, kStreamRecordBytes);
  PackHead(r.head, out);
  std::memcpy(out + kStreamNameOffset, r.name, TSEStreamPlayInfo::kNameSize);
  out[kStreamNameOffset + TSEStreamPlayInfo::kNameSize - 1] = 0;
  Put(out, 223, r.flag);
  Put(out, 224, r.words);
  Put(out, 248, r.byte248);
  Put(out, 252, r.word252);
  Put(out, 256, r.byte256);
  Put(out, 257, r.byte257);
}

bool UnpackStreamRecord(const void* data, int32_t size, TSEStreamPlayInfo* out) {
  if (!data || !out || size != kStreamRecordBytes) return false;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  UnpackHead(in, out->head);
  std::memcpy(out->name, in + kStreamNameOffset, TSEStreamPlayInfo::kNameSize);
  out->name[TSEStreamPlayInfo::kNameSize - 1] = 0;
  Get(in, 223, out->flag);
  Get(in, 224, out->words);
  Get(in, 248, out->byte248);
  Get(in, 252, out->word252);
  Get(in, 256, out->byte256);
  Get(in, 257, out->byte257);
  return true;
}

uint32_t RecordObjectHandle(const void* object, TKZRecordObjectKind kind) {
  if (!object) return 0;
  std::lock_guard<std::mutex> guard(g_handleLock);
  std::vector<HandleEntry>& table = HandleTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].object == object && table[i].kind == kind) return static_cast<uint32_t>(i + 1);
  table.push_back({object, kind});
  return static_cast<uint32_t>(table.size());
}

const void* RecordObjectFromHandle(uint32_t handle, TKZRecordObjectKind kind) {
  std::lock_guard<std::mutex> guard(g_handleLock);
  const std::vector<HandleEntry>& table = HandleTable();
  if (handle == 0 || handle > table.size() || table[handle - 1].kind != kind) return nullptr;
  return table[handle - 1].object;
}
