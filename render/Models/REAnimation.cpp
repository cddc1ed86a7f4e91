/*
 * Holds timed vector and quaternion keys, finds the value for a given time, and groups such lists
 * into named tracks that a loadable resource owns. The templates at the top work on a raw array
 * with its capacity and count, so the vector and quaternion lists share them. An evaluator clamps
 * the time, picks a key index from the list's rate or by bisection, then blends that key with the
 * next one. A list keeps its rate twice, as a float for the searched evaluators and in fixed point
 * for the fast ones, and zero in either form means bisection. Optimising or resampling changes the
 * keys first and then derives the rate from them.
 */
#include "render/Models/REAnimation.h"

#include <cstring>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"

namespace {

// F × (2^40 >> 8) stays inside 64 bits.
constexpr int64_t kIndexTimeLimit = int64_t{1} << 40;

// rate × 2^24 truncated; 0 when that is no 32-bit number (an unusable rate
// then selects the search).
int32_t FixedRateOf(float rate) {
  const double fixed = static_cast<double>(rate) * 16777216.0;
  // Written as a negated range test so that NaN fails it too. An infinite rate, such as 1 / 0 from
  // a zero step, also ends as 0. Rates below 2^-24 keys per time unit truncate to 0 on the next
  // line and use the search as well.
  if (!(fixed > -2147483648.0 && fixed < 2147483648.0)) return 0;
  return static_cast<int32_t>(fixed);
}

// Key times are 32-bit: a time beyond ±2^40 finds the same key and blend as
// ±2^40, and differences of such times stay far inside 64 bits.
int64_t ClampTime(int64_t t) {
  if (t > kIndexTimeLimit) return kIndexTimeLimit;
  if (t < -kIndexTimeLimit) return -kIndexTimeLimit;
  return t;
}

// Bisection for the last key at or before t; needs count >= 1 and times in ascending order. Among
// keys that share a time the last one wins: for times 0, 10, 10, 20 and t = 10, middle is 2 (low
// becomes 2), then 3 (high becomes 3), and the result is 2.
template <class Key>
int32_t SearchKey(const Key* keys, int32_t count, int64_t t) {
  // A time before the first key still yields key 0; KeyFraction then refuses to blend, so the
  // first value is held.
  if (t < keys[0].time) return 0;
  int32_t low = 0;  // keys[low].time <= t
  int32_t high = count;
  while (high - low > 1) {
    const int32_t middle = low + (high - low) / 2;
    if (keys[middle].time <= t)
      low = middle;
    else
      high = middle;
  }
  return low;
}

// Takes the index in 64 bits and clamps before narrowing, so times far outside the list land on an
// end key instead of wrapping.
int32_t ClampIndex(int64_t i, int32_t count) {
  if (i < 0) return 0;
  if (i > count - 1) return count - 1;
  return static_cast<int32_t>(i);
}

// The key through the fixed rate, multiplied in 64 bits (F × (t >> 8) leaves
// 32 bits for dense lists of a few tens of seconds), or the search.
template <class Key>
int32_t FastKeyIndex(const Key* keys, int32_t count, int32_t fixedRate, int64_t t) {
  if (fixedRate == 0) return SearchKey(keys, count, t);
  // The two shifts, 8 and 16, together remove the 2^24 scale. With keys every 1000 units, F =
  // 16777; t = 5000 gives 5000 >> 8 = 19, 16777 × 19 = 318763, and >> 16 gives key 4. Dropping the
  // low 8 bits of t can thus pick the key before the exact one; KeyFraction then returns 1 here,
  // which lands on key 5's value.
  return ClampIndex((static_cast<int64_t>(fixedRate) * (t >> 8)) >> 16, count);
}

// Does the same job as FastKeyIndex from the float rate in double precision, so the low bits of t
// count. The two can choose different keys close to a key's time.
template <class Key>
int32_t SearchedKeyIndex(const Key* keys, int32_t count, float rate, int64_t t) {
  if (rate == 0.0f) return SearchKey(keys, count, t);
  const double i = static_cast<double>(rate) * static_cast<double>(t);
  if (!(i > 0.0)) return 0;  // below the first key, or no number
  // Compared as doubles before the cast, because converting a value outside the int32_t range, or
  // infinity, is undefined.
  if (i >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<int32_t>(i);
}

// The fraction of the way from key i to key i + 1 at t; false when t is not
// past key i, key i is the last, or the two keys share a time.
template <class Key>
bool KeyFraction(const Key* keys, int32_t count, int32_t i, int64_t t, float* f) {
  // The last-key test comes first and guards the reads of keys[i + 1] below. When this returns
  // false, *f is left unset and callers use key i's value as it is.
  if (i >= count - 1 || keys[i].time >= t) return false;
  // Widened before subtracting, since two 32-bit times can lie further apart than 32 bits can
  // express.
  const int64_t span = static_cast<int64_t>(keys[i + 1].time) - keys[i].time;
  if (span <= 0) return false;
  *f = static_cast<float>(static_cast<double>(t - keys[i].time) / static_cast<double>(span));
  return true;
}

TEVector3 LerpVector(const TEVector3& a, const TEVector3& b, float f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

// Exact comparison without tolerance: values that differ in the last bit count as different, and a
// NaN component equals nothing, itself included.
bool SameValue(const TEVector3& a, const TEVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameValue(const TEQuaternion& a, const TEQuaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Reallocates the key array to exactly n keys; false (nothing changed) when
// the heap has no room.
template <class Key>
bool ResizeKeys(Key*& keys, int32_t& capacity, int32_t& count, int32_t n) {
  // Serves growing, shrinking and freeing: n = 0 releases the array, which is how the destructors
  // use it. Shrinking below the count drops the keys at the end.
  if (n < 0) return false;
  if (n == capacity) return true;
  if (n == 0) {
    ThreadHeapFree(keys);
    keys = nullptr;
  } else {
    // The result goes into a separate pointer first; assigning it straight to keys would lose the
    // old array when the heap returns null.
    auto* grown = static_cast<Key*>(ThreadHeapRealloc(keys, sizeof(Key) * static_cast<size_t>(n)));
    if (!grown) return false;
    keys = grown;
  }
  capacity = n;
  if (count > n) count = n;
  return true;
}

// Returns the new key's index, or -1 when the array can't grow. Capacity starts at 4 and then
// doubles: 4, 8, 16. The key goes to the end whatever its time, so callers must add keys in time
// order for SearchKey to work.
template <class Key>
int32_t AppendKey(Key*& keys, int32_t& capacity, int32_t& count, const Key& key) {
  if (count == capacity && !ResizeKeys(keys, capacity, count, capacity < 4 ? 4 : capacity * 2)) return -1;
  keys[count] = key;
  return count++;
}

// 20 rate, 21 count, 22 the keys. A reader sizes the array to the count,
// which must be neither negative nor larger than the block holds.
template <class Key>
void SerializeKeys(TEStorageStream* stream, Key*& keys, int32_t& capacity, int32_t& count, float& rate,
                   int32_t& fixedRate, const char* layout) {
  stream->SerializeFloat(rate, 20);
  // The stored count is read into a local so that an unchecked number never becomes the list's
  // count.
  int32_t n = count;
  stream->SerializeInt(n, 21);
  if (!stream->HasMode(kStorageModeRead)) {
    if (count > 0)
      stream->SerializeBytes(keys, static_cast<int32_t>(sizeof(Key)) * count, 22, layout);
    return;
  }
  // The fixed-point rate isn't stored; it is rebuilt from the float each time a list is read.
  fixedRate = FixedRateOf(rate);
  // The list counts as empty until its keys have arrived, so each early return below leaves a
  // usable empty list. The old array may stay allocated for reuse.
  count = 0;
  // Multiplied in 64 bits: a count of 2^28 with 16-byte keys is 2^32 bytes, which would wrap to 0
  // in 32 bits and pass the size test.
  const int64_t bytes = static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(Key));
  if (n < 0 || bytes > stream->GetAvailableBytes(22)) {
    DebugPrintf("Key list: stored count %d does not fit its block\n", 1, n);
    return;
  }
  if (n == 0 || !ResizeKeys(keys, capacity, count, n)) return;
  std::memset(static_cast<void*>(keys), 0, static_cast<size_t>(bytes));
  stream->SerializeBytes(keys, static_cast<int32_t>(bytes), 22, layout);
  // After a failed read the array stays allocated but the list reports no keys, so partly read
  // data isn't evaluated.
  count = stream->HasFailed() ? 0 : n;
}

// Steps 2 and 3 of optimising: even spacing gives the rate.
template <class Key>
float SpacingRate(const Key* keys, int32_t count, float rate) {
  // A list of one key has no spacing to measure and keeps the rate it had; lookups in it end at
  // key 0 whatever the rate.
  if (count <= 1) return rate;
  const int64_t first = static_cast<int64_t>(keys[1].time) - keys[0].time;
  for (int32_t i = 2; i < count; ++i) {
    // Each interval is compared with the first one, not with its neighbour, so slow drift can't
    // pass as even spacing. Times 0, 33, 67, 100 have intervals 33, 34, 33, within one unit, and
    // give 3 / 100 = 0.03. Intervals 10, 11, 12 give 0, which selects the search.
    const int64_t interval = static_cast<int64_t>(keys[i].time) - keys[i - 1].time;
    const int64_t difference = interval > first ? interval - first : first - interval;
    if (difference >= 2) return 0.0f;
  }
  return static_cast<float>(count - 1) / static_cast<float>(keys[count - 1].time);
}

// Copies n keys in, growing the array only when it is too small.
template <class Key>
bool CopyKeys(Key*& keys, int32_t& capacity, int32_t& count, const Key* from, int32_t n) {
  // On failure the list keeps its old keys, so callers return before touching the rates. The
  // source must not be this list's own array, because growing may move it.
  if (capacity < n && !ResizeKeys(keys, capacity, count, n)) return false;
  if (n > 0) std::memcpy(static_cast<void*>(keys), from, sizeof(Key) * static_cast<size_t>(n));
  count = n;
  return true;
}

template <class Key>
void SetKeyTimes(Key* keys, int32_t count, int32_t step) {
  // Multiplies in 64 bits so that the product itself can't overflow a signed 32-bit integer, which
  // would be undefined.
  for (int32_t i = 0; i < count; ++i) keys[i].time = static_cast<int32_t>(static_cast<int64_t>(i) * step);
}

// Step 1 of optimising: keys that all hold the first value become that key
// carrying the last key's time.
template <class Key>
void CollapseConstantKeys(Key* keys, int32_t& count) {
  // Needs at least one key, as keys[count - 1] is read below; both Optimize methods return early
  // on an empty list.
  for (int32_t i = 1; i < count; ++i)
    if (!SameValue(keys[i].value, keys[0].value)) return;
  // Keeping the last time preserves how far the list reached. The value isn't affected, since a
  // single key is held at every time.
  keys[0].time = keys[count - 1].time;
  count = 1;
}

// Resample's new keys: n evenly spaced samples of the old list, then its
// last key. n, or 0 when the list keeps its keys (fewer than 3).
template <class Key, class Evaluate>
int32_t ResampledKeys(const Key* keys, int32_t count, float density, std::vector<Key>& out, Evaluate evaluate) {
  if (count < 3) return 0;
  // Density scales the number of intervals, not of keys. Five keys ending at time 100 with density
  // 0.5 have 4 × 0.5 = 2 intervals, so step is 50: samples at 0 and 50, then the old last key at
  // 100, three keys in all.
  double wanted = static_cast<double>(count - 1) * static_cast<double>(density);
  // The negated test also turns a NaN density into one interval; together with the upper bound it
  // keeps the cast to int32_t defined and n above zero for the division.
  if (!(wanted >= 1.0)) wanted = 1.0;
  if (wanted > 16777216.0) wanted = 16777216.0;
  const int32_t n = static_cast<int32_t>(wanted);
  const float step = static_cast<float>(keys[count - 1].time) / static_cast<float>(n);
  out.resize(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i < n; ++i) {
    Key& key = out[static_cast<size_t>(i)];
    key.time = static_cast<int32_t>(step * static_cast<float>(i));
    // A starting value in case the evaluator returns false and writes nothing.
    key.value = keys[0].value;
    evaluate(key.time, &key.value);
  }
  // Copied rather than sampled, so rounding in step can't shift the end time or change the final
  // value.
  out[static_cast<size_t>(n)] = keys[count - 1];
  return n;
}

}  // namespace

// ---- Key lists ------------------------------------------------------------------

bool TREAnimationKeyList::ApplyToMatrix(TEMatrix4x4*, int64_t) { return false; }
void TREAnimationKeyList::SetUniformKeyTimes(int32_t) {}
void TREAnimationKeyList::Optimize() {}
void TREAnimationKeyList::Resample(float) {}

void TREAnimationKeyList::SetRate(float rate) {
  rate_ = rate;
  // Both forms of the rate must change together, or the fast and the searched evaluators would
  // index the same list differently.
  fixedRate_ = FixedRateOf(rate);
}

TREVectorAKL::~TREVectorAKL() { ResizeKeys(keys_, capacity_, count_, 0); }

void TREVectorAKL::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeKeys(stream, keys_, capacity_, count_, rate_, fixedRate_, "ifff");
}

bool TREVectorAKL::SetCapacity(int32_t n) { return ResizeKeys(keys_, capacity_, count_, n); }

int32_t TREVectorAKL::AddKey(int32_t time, const TEVector3& value) {
  return AppendKey(keys_, capacity_, count_, TREVectorKey{time, value});
}

bool TREVectorAKL::Assign(const TREVectorAKL& other) {
  // Assigning a list to itself has to stop here: memcpy must not be given overlapping ranges.
  if (&other == this) return true;
  if (!CopyKeys(keys_, capacity_, count_, other.keys_, other.count_)) return false;
  rate_ = other.rate_;
  fixedRate_ = other.fixedRate_;
  return true;
}

void TREVectorAKL::SetUniformKeyTimes(int32_t step) {
  SetKeyTimes(keys_, count_, step);
  SetRate(1.0f / static_cast<float>(step));
}

void TREVectorAKL::Optimize() {
  if (count_ <= 0) return;
  // Collapsing comes before the rate is measured, so that the rate belongs to the keys that
  // remain.
  CollapseConstantKeys(keys_, count_);
  SetRate(SpacingRate(keys_, count_, rate_));
}

// Removes a lone key that equals the given neutral value. The list then evaluates to false, which
// tells the caller that there is nothing to apply. The array stays allocated.
void TREVectorAKL::DropSingleKey(const TEVector3& value) {
  if (count_ == 1 && SameValue(keys_[0].value, value)) count_ = 0;
}

void TREVectorAKL::ResampleKeys(float density) {
  std::vector<TREVectorKey> resampled;
  // The samples go into a separate vector because the evaluator still reads this list's keys and
  // rates while they are made; the list changes only in CopyKeys.
  const int32_t n = ResampledKeys(keys_, count_, density, resampled,
                                  [this](int32_t t, TEVector3* value) { EvaluateVector(this, t, value); });
  if (n == 0 || !CopyKeys(keys_, capacity_, count_, resampled.data(), n + 1)) return;
  rate_ = static_cast<float>(n) / static_cast<float>(keys_[n].time);
  // Zero sends the fast evaluators to bisection, while the searched ones use rate_ for the new
  // spacing.
  fixedRate_ = 0;
}

bool TREScaleAKL::ApplyToMatrix(TEMatrix4x4* target, int64_t time) {
  TEVector3 value;
  // On false the target matrix is left untouched; it is reset to identity only once a value
  // exists.
  if (!target || !EvaluateVector(this, time, &value)) return false;
  MatrixIdentity(target);
  target->m[0][0] = value.x;
  target->m[1][1] = value.y;
  target->m[2][2] = value.z;
  return true;
}

void TREScaleAKL::Optimize() {
  TREVectorAKL::Optimize();
  DropSingleKey({1.0f, 1.0f, 1.0f});
}

bool TRETranslationAKL::ApplyToMatrix(TEMatrix4x4* target, int64_t time) {
  TEVector3 value;
  if (!target || !EvaluateVector(this, time, &value)) return false;
  MatrixIdentity(target);
  // Translation occupies row 3, the layout for row vectors multiplied from the left.
  target->m[3][0] = value.x;
  target->m[3][1] = value.y;
  target->m[3][2] = value.z;
  return true;
}

void TRETranslationAKL::Optimize() {
  TREVectorAKL::Optimize();
  DropSingleKey({0.0f, 0.0f, 0.0f});
}

TREQuatAKL::~TREQuatAKL() { ResizeKeys(keys_, capacity_, count_, 0); }

void TREQuatAKL::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeKeys(stream, keys_, capacity_, count_, rate_, fixedRate_, "i4f");
}

bool TREQuatAKL::SetCapacity(int32_t n) { return ResizeKeys(keys_, capacity_, count_, n); }

int32_t TREQuatAKL::AddKey(int32_t time, const TEQuaternion& value) {
  return AppendKey(keys_, capacity_, count_, TREQuatKey{time, value});
}

bool TREQuatAKL::Assign(const TREQuatAKL& other) {
  if (&other == this) return true;
  if (!CopyKeys(keys_, capacity_, count_, other.keys_, other.count_)) return false;
  rate_ = other.rate_;
  fixedRate_ = other.fixedRate_;
  return true;
}

void TREQuatAKL::SetUniformKeyTimes(int32_t step) {
  SetKeyTimes(keys_, count_, step);
  rate_ = 1.0f / static_cast<float>(step);
}

void TREQuatAKL::Optimize() {
  if (count_ <= 0) return;
  CollapseConstantKeys(keys_, count_);
  SetRate(SpacingRate(keys_, count_, rate_));
}

bool TRERotationAKL::ApplyToMatrix(TEMatrix4x4* target, int64_t time) {
  TEQuaternion value;
  if (!target || !EvaluateRotation(&value, time, this, true)) return false;
  MatrixRotateByQuaternion(value, target);
  return true;
}

void TRERotationAKL::Resample(float density) {
  std::vector<TREQuatKey> resampled;
  const int32_t n = ResampledKeys(keys_, count_, density, resampled,
                                  [this](int32_t t, TEQuaternion* value) { EvaluateRotation(value, t, this, true); });
  if (n == 0 || !CopyKeys(keys_, capacity_, count_, resampled.data(), n + 1)) return;
  rate_ = static_cast<float>(n) / static_cast<float>(keys_[n].time);
  fixedRate_ = 0;
}

void TRECompressedRotationAKL::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloat(sampleRate, 20);
  stream->SerializeEmbedded(&samples, this, 21);
}

bool TRECompressedRotationAKL::Sample(TEQuaternion* out, int64_t time) const {
  if (samples.GetCount() <= 0) return false;
  // Time × rate gives a fractional sample position: time 500000 at a rate of 0.00003 is position
  // 15. The product is formed in double, so a large time isn't rounded before scaling.
  return samples.SampleCoarse(out, static_cast<float>(static_cast<double>(time) * sampleRate));
}

// ---- Evaluators -----------------------------------------------------------------

bool EvaluateVector(const TREVectorAKL* list, int64_t time, TEVector3* out) {
  time = ClampTime(time);
  const int32_t count = list ? list->GetCount() : 0;
  if (count <= 0) return false;
  const TREVectorKey* keys = list->GetKeys();
  // The time must already be clamped here: FastKeyIndex multiplies it by the fixed rate and relies
  // on that bound to stay inside 64 bits.
  const int32_t i = FastKeyIndex(keys, count, list->GetFixedRate(), time);
  float f;
  *out = KeyFraction(keys, count, i, time, &f) ? LerpVector(keys[i].value, keys[i + 1].value, f) : keys[i].value;
  return true;
}

// With interpolate set, blends between the two surrounding keys; without it, returns the nearer
// one, and a tie goes to the later. Between keys at 0 and 10, t = 4 gives the first (4 < 6) and t
// = 5 the second (5 >= 5). Returns false and leaves *out alone for a null or empty list.
bool EvaluateRotation(TEQuaternion* out, int64_t time, const TREQuatAKL* list, bool interpolate) {
  time = ClampTime(time);
  const int32_t count = list ? list->GetCount() : 0;
  if (count <= 0) return false;
  const TREQuatKey* keys = list->GetKeys();
  const int32_t i = FastKeyIndex(keys, count, list->GetFixedRate(), time);
  float f;
  if (!KeyFraction(keys, count, i, time, &f)) {
    *out = keys[i].value;
  } else if (interpolate) {
    QuaternionSlerpCoarse(keys[i].value, keys[i + 1].value, out, f);
  } else {
    *out = time - keys[i].time >= keys[i + 1].time - time ? keys[i + 1].value : keys[i].value;
  }
  return true;
}

bool EvaluateVectorSearched(int64_t time, const TREVectorAKL* list, TEVector3* out) {
  time = ClampTime(time);
  const int32_t count = list ? list->GetCount() : 0;
  if (count <= 0) return false;
  const TREVectorKey* keys = list->GetKeys();
  const int32_t i = SearchedKeyIndex(keys, count, list->GetRate(), time);
  float f;
  *out = KeyFraction(keys, count, i, time, &f) ? LerpVector(keys[i].value, keys[i + 1].value, f) : keys[i].value;
  return true;
}

// Differs from EvaluateRotation in two ways: the index comes from the float rate, and the blend is
// QuaternionNlerp instead of the coarse slerp.
bool EvaluateQuatSearched(int64_t time, const TREQuatAKL* list, TEQuaternion* out) {
  time = ClampTime(time);
  const int32_t count = list ? list->GetCount() : 0;
  if (count <= 0) return false;
  const TREQuatKey* keys = list->GetKeys();
  const int32_t i = SearchedKeyIndex(keys, count, list->GetRate(), time);
  float f;
  if (KeyFraction(keys, count, i, time, &f))
    QuaternionNlerp(keys[i].value, keys[i + 1].value, out, f);
  else
    *out = keys[i].value;
  return true;
}

// ---- Tracks ---------------------------------------------------------------------

void TREAnimation::SetName(const char* text) {
  name = text ? text : "";
  nameHash = HashStringDjb2(name.CStr());
  // Zero is reserved: FindAnimation reads a hash of 0 as "not given". A name that hashes to 0
  // therefore gets 1, and the same replacement has to be made wherever the hash is computed.
  if (nameHash == 0) nameHash = 1;
}

void TREAnimation::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 20);
  // The hash isn't stored, so it is derived again from the name just read; when writing, this
  // recomputes it from the current name.
  nameHash = HashStringDjb2(name.CStr());
  if (nameHash == 0) nameHash = 1;
  // Serialize8Bytes works on an unsigned value, so duration goes through a copy and back. Writing
  // leaves it unchanged.
  uint64_t stored = static_cast<uint64_t>(duration);
  stream->Serialize8Bytes(stored, 21);
  duration = static_cast<int64_t>(stored);
  stream->SerializeEmbedded(&scale, this, 22);
  stream->SerializeEmbedded(&rotation, this, 23);
  stream->SerializeEmbedded(&translation, this, 24);
  stream->SerializeEmbedded(&compressed, this, 25);
}

void TREAnimationList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TREAnimation::kClassId, this, 1);
}

// Returns null for an index out of range, an empty slot or an object of another class, so loops
// over a track list must test each result.
TREAnimation* TREAnimationList::GetAnimation(int32_t i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  TEObject* item = GetItem(i);
  return item && item->IsKindOf(TREAnimation::kClassId) ? static_cast<TREAnimation*>(item) : nullptr;
}

namespace {

// Compressed samples take precedence; the plain rotation keys are used only when there are none,
// and then without blending.
bool RotationForDelta(const TREAnimation* track, int64_t time, TEQuaternion* out) {
  if (track->compressed.Sample(out, time)) return true;
  return EvaluateRotation(out, time, &track->rotation, false);
}

}  // namespace

// Gives the rotation from time a to time b as the inverse of the first combined with the second.
// The identity written first is the answer when the track is null or either time has no rotation.
void EvaluateRotationDelta(int64_t a, const TREAnimation* track, TEQuaternion* out, int64_t b) {
  *out = {0.0f, 0.0f, 0.0f, 1.0f};
  TEQuaternion atA;
  TEQuaternion atB;
  if (!track || !RotationForDelta(track, a, &atA) || !RotationForDelta(track, b, &atB)) return;
  QuaternionInvert(&atA);
  *out = atA;
  QuaternionMultiply(out, atB);
}

// Scans from the end, so the last of several tracks with one name is found. Comparing hashes first
// skips most string compares, and strcmp then rules out collisions. A hash passed in must follow
// the 0-becomes-1 rule used for nameHash.
int32_t FindAnimation(const char* name, const TREAnimationList* tracks, uint32_t hash) {
  if (!name || !tracks) return -1;
  if (hash == 0) {
    hash = HashStringDjb2(name);
    if (hash == 0) hash = 1;
  }
  for (int32_t i = tracks->GetCount() - 1; i >= 0; --i) {
    const TREAnimation* track = tracks->GetAnimation(i);
    if (track && track->nameHash == hash && std::strcmp(track->GetName(), name) == 0) return i;
  }
  return -1;
}

int64_t GetAnimationListDuration(const TREAnimationList* tracks) {
  // Starting at 0 makes a null or empty list, or one with only negative durations, report 0.
  int64_t longest = 0;
  for (int32_t i = 0; tracks && i < tracks->GetCount(); ++i) {
    const TREAnimation* track = tracks->GetAnimation(i);
    if (track && track->duration > longest) longest = track->duration;
  }
  return longest;
}

int32_t GetAnimationListMemorySize(const TREAnimationList* tracks) {
  int64_t total = 0;
  for (int32_t i = 0; tracks && i < tracks->GetCount(); ++i) {
    const TREAnimation* track = tracks->GetAnimation(i);
    if (!track) continue;
    // Counts allocated capacity, not keys in use. A track with capacity for 4 scale and 10
    // rotation keys and nothing else adds 88 + 64 + 200 = 352.
    total += 88 + 16 * static_cast<int64_t>(track->scale.GetCapacity()) +
             20 * static_cast<int64_t>(track->rotation.GetCapacity()) +
             16 * static_cast<int64_t>(track->translation.GetCapacity()) +
             8 * static_cast<int64_t>(track->compressed.samples.GetCapacity());
  }
  // Summed in 64 bits and capped at the largest int32_t, so a huge list can't report a negative
  // size.
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(total);
}

// ---- Animation resources ------------------------------------------------------------

TREAnimationResource::~TREAnimationResource() { animations.SetCount(0); }

void TREAnimationResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeFloat(sampleRate, 30);
  uint64_t stored = static_cast<uint64_t>(duration);
  stream->Serialize8Bytes(stored, 31);
  duration = static_cast<int64_t>(stored);
  stream->SerializeBytes(&compression, 4, 32, "i");
}

void TREAnimationResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  if (!answer.Declare("Compression", "Enable / disable compression for this animation", 0x410116)) return;
  if (answer.IsGet())
    answer.SetWord(static_cast<uintptr_t>(compression));
  else
    compression = static_cast<uint32_t>(answer.Word());
  answer.Answered();
}

HRESULT TREAnimationResource::ResolveLinks() {
  const HRESULT result = TREResource::ResolveLinks();
  // A sample rate of 0 means the timing hasn't been computed; a nonzero stored rate is kept
  // together with its stored duration.
  if (sampleRate == 0.0f) ComputeTiming();
  return result;
}

void TREAnimationResource::SerializeData(TEStorageStream* stream) {
  TREResource::SerializeData(stream);
  stream->SerializeEmbedded(&animations, this, 10);
}

ResourceMemoryInfo* TREAnimationResource::GetMemoryInfo(ResourceMemoryInfo* record) {
  if (!TREResource::GetMemoryInfo(record)) return record;
  ResourceMemoryCounter data;
  data.sum = GetDataSize();
  for (int32_t i : {1, 3, 4}) record->counters[i].Add(data);
  return record;
}

void TREAnimationResource::ComputeTiming() {
  // Holds a use on the resource while its tracks are read. Nothing may return between this and
  // ReleaseUse below, or the use count would stay raised.
  AddUse();
  sampleRate = 0.0f;
  duration = 0;
  for (int32_t i = 0; i < animations.GetCount(); ++i) {
    const TREAnimation* track = animations.GetAnimation(i);
    if (!track) continue;
    int32_t keys = track->translation.GetCount();
    if (track->rotation.GetCount() > keys) keys = track->rotation.GetCount();
    if (track->scale.GetCount() > keys) keys = track->scale.GetCount();
    // The rate is intervals per million time units, taken from the longest of the three key lists:
    // 31 keys over 1000000 units give 30. A track without keys or duration gets -1, which can't
    // exceed the starting 0, so a resource without usable tracks keeps rate 0.
    const float rate = keys <= 0 || track->duration <= 0
                           ? -1.0f
                           : static_cast<float>(static_cast<double>(keys - 1) * 1000000.0 /
                                                static_cast<double>(track->duration));
    if (rate > sampleRate) sampleRate = rate;
    if (track->duration > duration) duration = track->duration;
  }
  ReleaseUse();
}

void RegisterAnimationClasses() {
  RegisterObjectClass<TREAnimationKeyList>();
  RegisterObjectClass<TREScaleAKL>();
  RegisterObjectClass<TRERotationAKL>();
  RegisterObjectClass<TRETranslationAKL>();
  RegisterObjectClass<TREVectorAKL>();
  RegisterObjectClass<TREQuatAKL>();
  RegisterObjectClass<TRECompressedRotationAKL>();
  RegisterObjectClass<TREAnimation>();
  RegisterObjectClass<TREAnimationList>();
  RegisterObjectClass<TREAnimationResource>();
}
