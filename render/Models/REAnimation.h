// Animation key lists, bone tracks and animation resources.
//
// A key list holds timed keys (signed 32-bit microseconds, ascending) of one
// channel of one bone: scale, rotation or translation. Lists whose keys are
// evenly spaced from time 0 carry their key rate, also as a 8.24 fixed-point
// number, so that the per-frame evaluators find a key with one
// multiplication; a rate of 0 selects a binary search. A bone track
// (TREAnimation) holds the three channels of one named frame and, optionally,
// rotations sampled at a fixed rate in compressed form. An animation resource
// holds the tracks of one animation.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "render/Resources/REResource.h"

struct TREVectorKey {
  int32_t time;
  TEVector3 value;
};
static_assert(sizeof(TREVectorKey) == 16, "vector keys are stored as \"ifff\"");

struct TREQuatKey {
  int32_t time;
  TEQuaternion value;
};
static_assert(sizeof(TREQuatKey) == 20, "quaternion keys are stored as \"i4f\"");

class TREAnimationKeyList : public TEObject {
  TE_CLASS_INFO(TREAnimationKeyList, TEObject, 0x41001e)

 public:
  // Applies the value at the time to the matrix; false when the list has
  // none (the base has none).
  virtual bool ApplyToMatrix(TEMatrix4x4* target, int64_t time);
  // Key i gets time i × step; the rate becomes 1 / step.
  virtual void SetUniformKeyTimes(int32_t step);
  // Collapses constant lists to one key and finds even spacing (the rate).
  virtual void Optimize();
  // Rebuilds the list with evenly spaced keys; only rotation and
  // translation lists do.
  virtual void Resample(float density);

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  float GetRate() const { return rate_; }
  int32_t GetFixedRate() const { return fixedRate_; }
  // Sets the rate and the fixed rate derived from it.
  void SetRate(float rate);

 protected:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  float rate_ = 0.0f;       // keys per microsecond when evenly spaced from 0, else 0
  int32_t fixedRate_ = 0;   // rate × 2^24 truncated; 0 selects the search
};

class TREVectorAKL : public TREAnimationKeyList {
  TE_CLASS_INFO(TREVectorAKL, TREAnimationKeyList, 0x410022)

 public:
  TREVectorAKL() = default;
  TREVectorAKL(const TREVectorAKL&) = delete;
  TREVectorAKL& operator=(const TREVectorAKL&) = delete;
  ~TREVectorAKL() override;

  // 20 rate, 21 count, 22 the keys ("ifff"). A count that is negative or
  // larger than its block reads as an empty list and is logged.
  void SerializeFields(TEStorageStream* stream) override;
  void SetUniformKeyTimes(int32_t step) override;
  void Optimize() override;

  // False (nothing changed) when the heap has no room.
  bool Assign(const TREVectorAKL& other);
  // Room for exactly n keys, keeping the first min(count, n).
  bool SetCapacity(int32_t n);
  // Appends a key (times must ascend); -1 when the heap has no room.
  int32_t AddKey(int32_t time, const TEVector3& value);
  void Clear() { count_ = 0; }
  TREVectorKey* GetKeys() { return keys_; }
  const TREVectorKey* GetKeys() const { return keys_; }

 protected:
  // Linear resampling, shared by the translation list.
  void ResampleKeys(float density);
  // Drops a single remaining key equal to the value.
  void DropSingleKey(const TEVector3& value);

  TREVectorKey* keys_ = nullptr;
};

class TREScaleAKL : public TREVectorAKL {
  TE_CLASS_INFO(TREScaleAKL, TREVectorAKL, 0x410021)

 public:
  // The scale matrix of the value.
  bool ApplyToMatrix(TEMatrix4x4* target, int64_t time) override;
  // A single remaining (1, 1, 1) key is dropped.
  void Optimize() override;
};

class TRETranslationAKL : public TREVectorAKL {
  TE_CLASS_INFO(TRETranslationAKL, TREVectorAKL, 0x41001f)

 public:
  // The identity with the value as fourth row.
  bool ApplyToMatrix(TEMatrix4x4* target, int64_t time) override;
  // A single remaining (0, 0, 0) key is dropped.
  void Optimize() override;
  void Resample(float density) override { ResampleKeys(density); }
};

class TREQuatAKL : public TREAnimationKeyList {
  TE_CLASS_INFO(TREQuatAKL, TREAnimationKeyList, 0x410023)

 public:
  TREQuatAKL() = default;
  TREQuatAKL(const TREQuatAKL&) = delete;
  TREQuatAKL& operator=(const TREQuatAKL&) = delete;
  ~TREQuatAKL() override;

  // 20 rate, 21 count, 22 the keys ("i4f"); counts read as the vector
  // lists' do.
  void SerializeFields(TEStorageStream* stream) override;
  // Sets the float rate only; the fixed rate stays as it was.
  void SetUniformKeyTimes(int32_t step) override;
  void Optimize() override;

  // False (nothing changed) when the heap has no room.
  bool Assign(const TREQuatAKL& other);
  bool SetCapacity(int32_t n);
  int32_t AddKey(int32_t time, const TEQuaternion& value);
  void Clear() { count_ = 0; }
  TREQuatKey* GetKeys() { return keys_; }
  const TREQuatKey* GetKeys() const { return keys_; }

 protected:
  TREQuatKey* keys_ = nullptr;
};

class TRERotationAKL : public TREQuatAKL {
  TE_CLASS_INFO(TRERotationAKL, TREQuatAKL, 0x410020)

 public:
  // Matrix × the rotation of the interpolated value.
  bool ApplyToMatrix(TEMatrix4x4* target, int64_t time) override;
  void Resample(float density) override;
};

// Rotations sampled at a fixed rate, four 16-bit components each.
class TRECompressedRotationAKL : public TEObject {
  TE_CLASS_INFO(TRECompressedRotationAKL, TEObject, 0x4100c4)

 public:
  // 20 sample rate, 21 the samples (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // The coarse blend at index time × sample rate; false without samples.
  bool Sample(TEQuaternion* out, int64_t time) const;

  float sampleRate = 0.0f;  // samples per microsecond
  TECompressedQuatList samples;
};

// The fast evaluators the mixer uses: the key is found through the fixed
// rate (or the search), vectors blend linearly, rotations by the coarse slerp
// or, without interpolation, take the nearer key (a tie takes the later).
// False for an empty list, which leaves out unchanged.
bool EvaluateVector(const TREVectorAKL* list, int64_t time, TEVector3* out);
bool EvaluateRotation(TEQuaternion* out, int64_t time, const TREQuatAKL* list, bool interpolate);
// As above, with the key found through the float rate (or the search);
// rotations blend by the normalised linear interpolation.
bool EvaluateVectorSearched(int64_t time, const TREVectorAKL* list, TEVector3* out);
bool EvaluateQuatSearched(int64_t time, const TREQuatAKL* list, TEQuaternion* out);

// One animated frame: its name, duration and channels.
class TREAnimation : public TEObject {
  TE_CLASS_INFO(TREAnimation, TEObject, 0x410007)

 public:
  // 20 name, 21 duration ("q"), 22 scale, 23 rotation, 24 translation,
  // 25 compressed rotation. The name hash is recomputed either way.
  void SerializeFields(TEStorageStream* stream) override;
  void SetName(const char* text);
  const char* GetName() const { return name.CStr(); }
  uint32_t GetNameHash() const { return nameHash; }

  TEString name;
  uint32_t nameHash = 0;  // djb2 of the name, 0 stored as 1
  int64_t duration = 0;   // microseconds
  TREScaleAKL scale;
  TRERotationAKL rotation;
  TRETranslationAKL translation;
  TRECompressedRotationAKL compressed;  // replaces the rotation keys when it has samples
};

class TREAnimationList : public TEObjectList {
  TE_CLASS_INFO(TREAnimationList, TEObjectList, 0x410029)

 public:
  // A reader creates tracks only.
  void SerializeItems(TEStorageStream* stream) override;
  // The track at i; null when i is out of range or the item is no track.
  TREAnimation* GetAnimation(int32_t i) const;
};

// The rotation of the track at time b relative to time a (compressed samples
// when present, else the nearest rotation keys); the identity when either is
// missing.
void EvaluateRotationDelta(int64_t a, const TREAnimation* track, TEQuaternion* out, int64_t b);
// The index of the last track of that name (exact case); -1 when none. hash
// 0 hashes the name.
int32_t FindAnimation(const char* name, const TREAnimationList* tracks, uint32_t hash);
int64_t GetAnimationListDuration(const TREAnimationList* tracks);
int32_t GetAnimationListMemorySize(const TREAnimationList* tracks);

class TREAnimationResource : public TREResource {
  TE_CLASS_INFO(TREAnimationResource, TREResource, 0x410005)

 public:
  ~TREAnimationResource() override;
  // The resource fields, 30 sample rate, 31 duration, 32 compression.
  void SerializeFields(TEStorageStream* stream) override;
  // "Compression".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Marks the links resolved (E_FAIL when they were); the timing is computed
  // while the sample rate is 0 either way.
  HRESULT ResolveLinks() override;
  // 9 data object, 10 the tracks.
  void SerializeData(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "ANIM"; }
  int32_t GetDataSize() override { return GetAnimationListMemorySize(&animations); }
  int32_t GetMemoryUsage() override { return GetDataSize() + 112; }
  ResourceMemoryInfo* GetMemoryInfo(ResourceMemoryInfo* record) override;
  // The largest rate (n − 1) × 1,000,000 / d over the tracks, n the largest
  // key count of a track and d its duration (-1 for a track without either),
  // and the longest duration.
  void ComputeTiming();

  float sampleRate = 0.0f;  // keys per second
  int64_t duration = 0;     // microseconds
  uint32_t compression = 0;
  TREAnimationList animations;
};

void RegisterAnimationClasses();
