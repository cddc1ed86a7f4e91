// Lists of plain values in one contiguous array: uncounted words, integers,
// floats, weighted and keyed pairs, vectors, matrices and compressed
// rotations. The archived ones write their element count and then the whole
// array as one block; reading replaces the contents and refuses (leaving the
// list empty) a count that the archive cannot hold or an array it lacks.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"

// List of pointer-sized words stored as given: nothing is counted or freed,
// freeing what the words point to is the owner's business.
class TEList : public TEObject {
  TE_CLASS_INFO(TEList, TEObject, 0x40000D)

 public:
  TEList() = default;
  TEList(const TEList&) = delete;
  TEList& operator=(const TEList&) = delete;
  ~TEList() override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  // The entry at `index`, or 0 outside 0..count-1.
  uintptr_t GetAt(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : 0; }
  const uintptr_t* GetItems() const { return items_; }

  // Enlarges the capacity by the growth rule.
  void Grow();
  // Appends and returns the new index.
  int32_t Add(uintptr_t value);
  int32_t Add(const void* pointer) { return Add(reinterpret_cast<uintptr_t>(pointer)); }
  // Appends every value of `other`.
  void AddList(const TEList& other);
  // Removes the last entry equal to `value`; returns its former index or -1.
  int32_t Remove(uintptr_t value);
  int32_t Remove(const void* pointer) { return Remove(reinterpret_cast<uintptr_t>(pointer)); }
  // Sets the count to 0, keeping the array.
  void Empty() { count_ = 0; }
  // Empties the list and frees its array (to the heap it came from).
  void Clear() {
    count_ = 0;
    SetCapacity(0);
  }

 private:
  void SetCapacity(int32_t n);

  int32_t capacity_ = 0;
  int32_t count_ = 0;
  uintptr_t* items_ = nullptr;
};

// List of signed 32-bit integers. It reports the class id of TEList (archives
// know both by that id) but has its own name.
class TEIntList : public TEObject {
  TE_CLASS_INFO_WITH_BASE_ID(TEIntList, TEObject, 0x40000D, 0x400009)

 public:
  TEIntList() = default;
  TEIntList(const TEIntList&) = delete;
  TEIntList& operator=(const TEIntList&) = delete;
  ~TEIntList() override;

  // Count under id 22, then the array under id 23.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  // The entry at `index`, or 0 outside 0..count-1.
  int32_t GetAt(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : 0; }
  const int32_t* GetItems() const { return items_; }

  // Enlarges the capacity by the growth rule.
  void Grow();
  // Appends and returns the new index.
  int32_t Add(int32_t value);
  // Index of the last entry equal to `value`; appends it when absent.
  int32_t AddUnique(int32_t value);
  // Stores `value` at `index`, extending the list with zeros when the index is
  // at or past the count. A negative index does nothing.
  void SetAt(int32_t index, int32_t value);
  // Inserts before `index`, moving later entries up; an index at or past the
  // count extends the list as SetAt does. A negative index does nothing.
  void Insert(int32_t index, int32_t value);
  // Removes the entry, moving later entries down. Out of range: nothing.
  void RemoveAt(int32_t index);
  // Index of the last entry equal to `value`, or -1.
  int32_t IndexOf(int32_t value) const;
  // Makes this list a copy of `other`.
  void Copy(const TEIntList& other);
  // Raises the capacity to exactly n when smaller; entries added are 0.
  void SetCount(int32_t n);
  // Sorts the entries first..last (inclusive) ascending; equal values may
  // change order.
  void Sort(int32_t first, int32_t last);

 private:
  void SetCapacity(int32_t n);

  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t* items_ = nullptr;
};

// Timing list built empty at base-library start-up; nothing records into it.
class TEPerformanceTimerList : public TEList {
  TE_CLASS_INFO(TEPerformanceTimerList, TEList, 0x400025)

 public:
  int64_t reportIntervalMicroseconds = 500000;
};

// List of 16-bit words.
class TEWordList : public TEObject {
  TE_CLASS_INFO(TEWordList, TEObject, 0x40001E)

 public:
  TEWordList() = default;
  TEWordList(const TEWordList&) = delete;
  TEWordList& operator=(const TEWordList&) = delete;
  ~TEWordList() override;

  // Count under id 22, then the array under id 23.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  uint16_t GetAt(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : 0; }
  uint16_t* GetItems() { return items_; }
  const uint16_t* GetItems() const { return items_; }

  void Grow();
  int32_t Add(uint16_t value);
  // Raises the capacity to exactly n when smaller; entries added are 0.
  void SetCount(int32_t n);

 private:
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  uint16_t* items_ = nullptr;
};

// List of floats.
class TEFloatList : public TEObject {
  TE_CLASS_INFO(TEFloatList, TEObject, 0x40001C)

 public:
  TEFloatList() = default;
  TEFloatList(const TEFloatList&) = delete;
  TEFloatList& operator=(const TEFloatList&) = delete;
  ~TEFloatList() override;

  // Count under id 22, then the array under id 23.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  float GetAt(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : 0.0f; }
  float* GetItems() { return items_; }
  const float* GetItems() const { return items_; }

  void Grow();
  int32_t Add(float value);
  // Raises the capacity to exactly n when smaller; entries added are 0.
  void SetCount(int32_t n);
  // Appends every value of `other`.
  void AddList(const TEFloatList& other);
  // Removes the entry, moving later entries down. Out of range: nothing.
  void RemoveAt(int32_t index);

 private:
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  float* items_ = nullptr;
};

// {value, weight} pairs from which PickRandom draws an index with a
// probability proportional to its weight. Values are stored as given.
struct TEChancePair {
  uintptr_t value;
  int32_t weight;
};

class TEChanceList : public TEObject {
  TE_CLASS_INFO(TEChanceList, TEObject, 0x400020)

 public:
  TEChanceList() = default;
  TEChanceList(const TEChanceList&) = delete;
  TEChanceList& operator=(const TEChanceList&) = delete;
  ~TEChanceList() override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  const TEChancePair* GetItems() const { return items_; }

  void Grow();
  // Appends the pair; returns its index.
  int32_t Add(uintptr_t value, int32_t weight);
  // Removes the first pair holding `value`; nothing when absent.
  void Remove(uintptr_t value);
  // Replaces the weight of the pair at the index; nothing outside the list.
  void SetWeight(int32_t index, int32_t weight) {
    if (index >= 0 && index < count_) items_[index].weight = weight;
  }
  // An index drawn from the calling thread's generator: pairs with a weight
  // of 0 or below are never picked. -1 for an empty list or one without a
  // positive weight.
  int32_t PickRandom() const;
  // The index PickRandom gives for the draw r in 0..sum-1 of the weights
  // that are not negative; -1 when r is outside.
  int32_t PickIndex(int64_t r) const;
  // Total of the weights that are not negative.
  int64_t GetWeightSum() const;

 private:
  TEChancePair* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// {value, key} pairs sorted by key, largest first.
struct TESortPair {
  uintptr_t value;
  int32_t key;
};

class TESortList : public TEObject {
  TE_CLASS_INFO(TESortList, TEObject, 0x40020D)

 public:
  TESortList() = default;
  TESortList(const TESortList&) = delete;
  TESortList& operator=(const TESortList&) = delete;
  ~TESortList() override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  const TESortPair* GetItems() const { return items_; }

  void Grow();
  int32_t Add(uintptr_t value, int32_t key);
  // Removes the first pair holding `value`; nothing when absent.
  void Remove(uintptr_t value);
  // Sorts the pairs first..last (inclusive) by key, largest first; equal keys
  // may change order.
  void Sort(int32_t first, int32_t last);

 private:
  TESortPair* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

struct TEFloatSortPair {
  uintptr_t value;
  float key;
};

class TEFloatSortList : public TEObject {
  TE_CLASS_INFO(TEFloatSortList, TEObject, 0x400027)

 public:
  TEFloatSortList() = default;
  TEFloatSortList(const TEFloatSortList&) = delete;
  TEFloatSortList& operator=(const TEFloatSortList&) = delete;
  ~TEFloatSortList() override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  const TEFloatSortPair* GetItems() const { return items_; }

  void Grow();
  int32_t Add(uintptr_t value, float key);
  // Sorts the pairs first..last (inclusive) by key, largest first; equal keys
  // may change order.
  void Sort(int32_t first, int32_t last);

 private:
  TEFloatSortPair* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// List of 2D vectors.
class TEVectorList2 : public TEObject {
  TE_CLASS_INFO(TEVectorList2, TEObject, 0x400028)

 public:
  TEVectorList2() = default;
  TEVectorList2(const TEVectorList2&) = delete;
  TEVectorList2& operator=(const TEVectorList2&) = delete;
  ~TEVectorList2() override;

  // Count under id 22, then the array under id 23.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  TEVector2* GetItems() { return items_; }
  const TEVector2* GetItems() const { return items_; }

  void Grow();
  int32_t Add(const TEVector2& v);
  // Raises the capacity to exactly n when smaller; entries added are zero.
  void SetCount(int32_t n);

 private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  TEVector2* items_ = nullptr;
};

// List of 3D vectors.
class TEVectorList3 : public TEObject {
  TE_CLASS_INFO(TEVectorList3, TEObject, 0x40000B)

 public:
  TEVectorList3() = default;
  TEVectorList3(const TEVectorList3&) = delete;
  TEVectorList3& operator=(const TEVectorList3&) = delete;
  ~TEVectorList3() override;

  // Count under id 22, then the array under id 23.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  TEVector3* GetItems() { return items_; }
  const TEVector3* GetItems() const { return items_; }
  // The entry at `index`, or null outside 0..count-1.
  const TEVector3* GetAt(int32_t index) const {
    return index >= 0 && index < count_ ? &items_[index] : nullptr;
  }

  void Grow();
  int32_t Add(const TEVector3& v);
  // Stores v at index; an index at or past the count extends the list to
  // index + 1 (capacity exactly that when smaller), the entries between
  // becoming zero. A negative index does nothing.
  void SetAt(int32_t index, const TEVector3& v);
  // Raises the capacity to exactly n when smaller; entries added are zero.
  void SetCount(int32_t n);
  // Makes this list a copy of `other`.
  void Copy(const TEVectorList3& other);
  // Appends every vector of `other`.
  void AddList(const TEVectorList3& other);
  // Count 0 and the array freed.
  void Clear();
  // Replaces every vector by the point transformed by m (row vectors, w = 1,
  // no division).
  void TransformPoints(const TEMatrix4x4& m);

 private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  TEVector3* items_ = nullptr;
};

// Storage of exactly n elements of `size` bytes starting on the first 16-byte
// boundary inside a heap block of n * size + 15 bytes: `block` is the heap
// block, `aligned` the first element. Keeps the first min(count, n) elements;
// n of 0 frees the block. False, nothing changed, for a negative n or a failed
// allocation. The aligned lists below and the render engine's register lists
// keep their storage this way.
bool ResizeAlignedBlock(void*& block, void*& aligned, int32_t& capacity, int32_t& count, int32_t n, size_t size);

// List of 4x4 matrices starting on a 16-byte boundary.
class TEMatrixList4x4 : public TEObject {
  TE_CLASS_INFO(TEMatrixList4x4, TEObject, 0x400010)

 public:
  TEMatrixList4x4() = default;
  TEMatrixList4x4(const TEMatrixList4x4&) = delete;
  TEMatrixList4x4& operator=(const TEMatrixList4x4&) = delete;
  ~TEMatrixList4x4() override;

  // Count under id 21, then the matrices under id 22.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  TEMatrix4x4* GetMatrices() { return matrices_; }
  const TEMatrix4x4* GetMatrices() const { return matrices_; }
  const TEMatrix4x4* GetAt(int32_t index) const {
    return index >= 0 && index < count_ ? &matrices_[index] : nullptr;
  }

  // Storage for exactly n matrices, keeping the first min(count, n); 0 frees
  // it. On a failed allocation nothing changes.
  void SetCapacity(int32_t n);
  // Raises the capacity to n when smaller; matrices added are zero.
  void SetCount(int32_t n);
  // Appends a copy; grows by 4 while the capacity is at most 8, else by 16.
  int32_t Add(const TEMatrix4x4& m);

 private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  void* block_ = nullptr;
  TEMatrix4x4* matrices_ = nullptr;
};

// A unit rotation stored as four signed 16-bit numbers; c stands for c / 32767.
struct TECompressedQuat {
  int16_t x, y, z, w;
};

// List of compressed rotations sampled with spherical interpolation.
class TECompressedQuatList : public TEObject {
  TE_CLASS_INFO(TECompressedQuatList, TEObject, 0x400040)

 public:
  // Decoding factor of a stored component: the float nearest 1/32767.
  static constexpr float kComponentScale = 3.0518509e-5f;

  TECompressedQuatList() = default;
  TECompressedQuatList(const TECompressedQuatList&) = delete;
  TECompressedQuatList& operator=(const TECompressedQuatList&) = delete;
  ~TECompressedQuatList() override;

  // Writes a 0 under id 22 (nothing is stored), the count under id 30 and
  // the rotations under id 31. Reading also accepts the compressed form: a
  // count under id 22, three components per rotation under id 23 and the
  // sign bits of w under id 24.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  TECompressedQuat* GetRotations() { return rotations_; }
  const TECompressedQuat* GetRotations() const { return rotations_; }

  // Storage for exactly n rotations, keeping the first min(count, n); 0 frees
  // it. On a failed allocation nothing changes.
  void SetCapacity(int32_t n);
  // Raises the capacity to n when smaller; rotations added are zero.
  void SetCount(int32_t n);
  int32_t Add(const TECompressedQuat& q);

  // The rotation at the fractional index t: the first for t < 0 (or NaN), the
  // last for t >= count - 1, else the spherical blend of the two neighbours.
  // False for an empty list.
  bool Sample(TEQuaternion* out, float t) const;
  // As Sample with the coarse interpolation (linear from a cosine of 0.9).
  bool SampleCoarse(TEQuaternion* out, float t) const;
  // Sets the list to n rotations from their x, y, z (three little-endian
  // 16-bit numbers each) and one sign bit of w per rotation (least
  // significant bit first); w is rebuilt from unit length.
  void DecodeCompressed(const void* data, const uint8_t* signBits, int32_t n);

  static void Decode(const TECompressedQuat& c, TEQuaternion* out) {
    *out = {c.x * kComponentScale, c.y * kComponentScale, c.z * kComponentScale, c.w * kComponentScale};
  }

 private:
  bool SampleWith(TEQuaternion* out, float t, bool coarse) const;

  void* block_ = nullptr;
  TECompressedQuat* rotations_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};
