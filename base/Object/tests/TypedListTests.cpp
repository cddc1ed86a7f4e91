#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EList.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "testsupport/ByteFixture.h"

using testsupport::ByteFixture;

namespace {

// The archive of the object's fields as a root chunk.
std::vector<uint8_t> Archive(TEObject& object) {
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    object.Serialize(&writer);
  }
  const uint8_t* bytes = target.GetBuffer();
  return std::vector<uint8_t>(bytes, bytes + target.GetSize());
}

// Reads the object's fields from an archive; the reader's error state.
HRESULT ReadFrom(TEObject& object, const void* data, size_t size, bool swapping = false) {
  TEDataReadStream source(data, static_cast<int32_t>(size));
  if (swapping) {
    TEReadSwapStorageStream reader(&source);
    object.Serialize(&reader);
    return reader.GetError();
  }
  TEReadStorageStream reader(&source);
  object.Serialize(&reader);
  return reader.GetError();
}
HRESULT ReadFrom(TEObject& object, const std::vector<uint8_t>& bytes) {
  return ReadFrom(object, bytes.data(), bytes.size());
}
HRESULT ReadFrom(TEObject& object, const ByteFixture& fixture, bool swapping = false) {
  return ReadFrom(object, fixture.data(), fixture.size(), swapping);
}

template <class T>
bool SameBytes(const T* a, const T* b, int32_t n) {
  return n == 0 || std::memcmp(a, b, sizeof(T) * static_cast<size_t>(n)) == 0;
}

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// Root chunk holding a count under countId (offset 0) and `array` under
// arrayId (offset 4), both narrow.
ByteFixture CountAndArray(int32_t countId, int32_t count, int32_t arrayId, const ByteFixture& array) {
  ByteFixture f;
  f.U8(2).U8(static_cast<uint8_t>(countId)).U8(0).U8(static_cast<uint8_t>(arrayId)).U8(4).I32(count);
  return f.Append(array);
}

}  // namespace

// ---------------------------------------------------------------------------
// Weighted and keyed pairs

TEST(ChanceList, PicksByWeightSkippingZeroAndNegativeWeights) {
  TEChanceList list;
  for (int32_t w : {0, -5, 3, 1}) list.Add(static_cast<uintptr_t>(100 + w), w);
  EXPECT_EQ(list.GetWeightSum(), 4);
  const int32_t expected[] = {2, 2, 2, 3};
  for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(list.PickIndex(r), expected[r]) << r;
  EXPECT_EQ(list.PickIndex(4), -1);
  EXPECT_EQ(list.PickIndex(-1), -1);

  // Draws need the per-thread generator slot; restored afterwards.
  const bool hadSlot = GetRandomSlotIndex() != -1;
  ASSERT_TRUE(AllocRandomSlot());
  const uint32_t saved = GetRandomState();
  SeedRandom(12345);
  std::set<int32_t> picked;
  for (int i = 0; i < 400; ++i) picked.insert(list.PickRandom());
  EXPECT_EQ(picked, (std::set<int32_t>{2, 3}));

  TEChanceList none;
  EXPECT_EQ(none.PickRandom(), -1);
  none.Add(1, 0);
  none.Add(2, -1);
  EXPECT_EQ(none.PickRandom(), -1);

  // Weights whose total passes 32 bits still give a valid index.
  TEChanceList heavy;
  heavy.Add(1, INT32_MAX);
  heavy.Add(2, INT32_MAX);
  EXPECT_EQ(heavy.GetWeightSum(), int64_t{2} * INT32_MAX);
  for (int i = 0; i < 20; ++i) EXPECT_GE(heavy.PickRandom(), 0);
  EXPECT_EQ(heavy.PickIndex(int64_t{INT32_MAX} + 5), 1);
  SeedRandom(saved);
  if (!hadSlot) FreeRandomSlot();
}

TEST(ChanceList, RemoveTakesTheFirstEqualValue) {
  TEChanceList list;
  for (uintptr_t v : {7u, 8u, 7u, 9u, 10u}) list.Add(v, static_cast<int32_t>(v));
  list.Remove(7);
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetItems()[0].value, 8u);
  EXPECT_EQ(list.GetItems()[1].value, 7u);
  EXPECT_EQ(list.GetItems()[1].weight, 7);
  list.Remove(99);
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetCapacity(), 8);
}

TEST(SortList, SortsByKeyLargestFirstAndRemovesByValue) {
  struct Case {
    std::vector<int32_t> keys;
    int32_t first, last;
    std::vector<int32_t> sorted;
  };
  const Case cases[] = {
      {{1, 5, 3}, 0, 2, {5, 3, 1}},
      {{}, 0, -1, {}},
      {{4, 4, 9, 4}, 0, 3, {9, 4, 4, 4}},
      {{1, 2, 3, 4, 5}, 1, 3, {1, 4, 3, 2, 5}},
      {{INT32_MIN, INT32_MAX, 0, -1}, 0, 3, {INT32_MAX, 0, -1, INT32_MIN}},  // differences overflow
      {{2, 8, 5}, -3, 99, {8, 5, 2}},
  };
  for (const Case& c : cases) {
    TESortList list;
    for (int32_t k : c.keys) list.Add(static_cast<uintptr_t>(k) * 3, k);
    list.Sort(c.first, c.last);
    ASSERT_EQ(list.GetCount(), static_cast<int32_t>(c.sorted.size()));
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      EXPECT_EQ(list.GetItems()[i].key, c.sorted[i]);
      EXPECT_EQ(list.GetItems()[i].value, static_cast<uintptr_t>(c.sorted[i]) * 3);  // pairs move whole
    }
  }

  // A large random list ends in order.
  TESortList big;
  std::mt19937 random(5);
  for (int i = 0; i < 5000; ++i) big.Add(static_cast<uintptr_t>(i), static_cast<int32_t>(random() % 100));
  big.Sort(0, big.GetCount() - 1);
  for (int i = 1; i < big.GetCount(); ++i) ASSERT_GE(big.GetItems()[i - 1].key, big.GetItems()[i].key);

  TESortList list;
  for (int32_t k : {1, 2, 1}) list.Add(static_cast<uintptr_t>(k), k * 10);
  list.Remove(1);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItems()[0].key, 20);
  EXPECT_EQ(list.GetItems()[1].key, 10);
}

TEST(FloatSortList, SortsByFloatKeyLargestFirstAndStaysInBoundsWithNaN) {
  TEFloatSortList list;
  const float keys[] = {0.5f, -2.0f, 3.25f, 0.5f, 1e30f, -1e30f};
  for (int i = 0; i < 6; ++i) list.Add(static_cast<uintptr_t>(i), keys[i]);
  list.Sort(0, list.GetCount() - 1);
  const float sorted[] = {1e30f, 3.25f, 0.5f, 0.5f, -2.0f, -1e30f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.GetItems()[i].key, sorted[i]);
  EXPECT_EQ(list.GetItems()[0].value, 4u);

  // NaN keys have no place in the order; sorting must still end and keep
  // every pair.
  TEFloatSortList odd;
  for (int i = 0; i < 40; ++i) odd.Add(static_cast<uintptr_t>(i), i % 3 == 0 ? NAN : static_cast<float>(i));
  odd.Sort(0, odd.GetCount() - 1);
  std::set<uintptr_t> values;
  for (int i = 0; i < odd.GetCount(); ++i) values.insert(odd.GetItems()[i].value);
  EXPECT_EQ(values.size(), 40u);
}

// ---------------------------------------------------------------------------
// Value lists in memory

TEST(FloatList, EditsLikeTheIntegerList) {
  TEFloatList list;
  list.SetCount(3);
  EXPECT_EQ(list.GetCapacity(), 3);
  EXPECT_EQ(list.GetAt(2), 0.0f);
  list.GetItems()[1] = 1.5f;
  list.Add(2.5f);
  list.RemoveAt(0);
  list.RemoveAt(-1);
  list.RemoveAt(3);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetAt(0), 1.5f);
  EXPECT_EQ(list.GetAt(2), 2.5f);
  list.AddList(list);  // itself: doubles
  EXPECT_EQ(list.GetCount(), 6);
  EXPECT_EQ(list.GetCapacity(), 7);
  list.AddList(list);  // raised to exactly the sum
  EXPECT_EQ(list.GetCount(), 12);
  EXPECT_EQ(list.GetCapacity(), 12);
  EXPECT_EQ(list.GetAt(11), 2.5f);
}

TEST(VectorList3, SetAtSetCountCopyAddListClearAndTransform) {
  TEVectorList3 list;
  list.SetAt(3, {1, 2, 3});
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetCapacity(), 4);
  EXPECT_EQ(list.GetAt(1)->y, 0.0f);  // entries in between read as zero
  EXPECT_EQ(list.GetAt(4), nullptr);
  list.SetAt(-1, {9, 9, 9});
  EXPECT_EQ(list.Add({4, 5, 6}), 4);
  EXPECT_EQ(list.GetCapacity(), 8);

  TEVectorList3 copy;
  copy.Add({7, 7, 7});
  copy.Copy(list);
  EXPECT_EQ(copy.GetCount(), 5);
  EXPECT_EQ(copy.GetCapacity(), 5);
  EXPECT_TRUE(SameBytes(copy.GetItems(), list.GetItems(), 5));
  copy.AddList(copy);
  EXPECT_EQ(copy.GetCount(), 10);
  EXPECT_EQ(copy.GetItems()[8].z, 3.0f);

  TEMatrix4x4 m;
  MatrixIdentity(&m);
  MatrixScale(&m, 2, 3, 4);
  MatrixTranslate(&m, 10, 20, 30);
  list.TransformPoints(m);
  EXPECT_EQ(list.GetAt(3)->x, 12.0f);
  EXPECT_EQ(list.GetAt(3)->y, 26.0f);
  EXPECT_EQ(list.GetAt(3)->z, 42.0f);
  EXPECT_EQ(list.GetAt(0)->x, 10.0f);

  list.SetCount(2);
  list.SetCount(3);
  EXPECT_EQ(list.GetAt(2)->x, 0.0f);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.GetItems(), nullptr);
}

TEST(MatrixList4x4, GrowsByFourThenSixteenOnAlignedStorage) {
  TEMatrixList4x4 list;
  std::vector<int32_t> capacities;
  TEMatrix4x4 m;
  for (int i = 0; i < 30; ++i) {
    MatrixIdentity(&m);
    m.m[3][0] = static_cast<float>(i);
    EXPECT_EQ(list.Add(m), i);
    ASSERT_TRUE(Aligned16(list.GetMatrices()));
    if (capacities.empty() || capacities.back() != list.GetCapacity())
      capacities.push_back(list.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44}));
  for (int i = 0; i < 30; ++i) EXPECT_EQ(list.GetAt(i)->m[3][0], static_cast<float>(i));

  list.Add(*list.GetAt(3));  // its own matrix, while a grow moves the storage
  EXPECT_EQ(list.GetAt(30)->m[3][0], 3.0f);

  list.SetCapacity(10);  // below the count: the count follows
  EXPECT_EQ(list.GetCount(), 10);
  EXPECT_EQ(list.GetAt(9)->m[3][0], 9.0f);
  list.SetCount(12);
  EXPECT_EQ(list.GetCapacity(), 12);
  EXPECT_EQ(list.GetAt(11)->m[0][0], 0.0f);
  list.SetCapacity(0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetMatrices(), nullptr);
}

// ---------------------------------------------------------------------------
// Compressed rotations

TEST(CompressedQuatList, DecodesWFromUnitLengthAndItsSignBit) {
  // Rotations (0, 0, 0) twice, the second with its sign bit set, then one
  // with x = 0.6, and one past unit length (w clamps to 0).
  ByteFixture data;
  data.LE16(0).LE16(0).LE16(0);
  data.LE16(0).LE16(0).LE16(0);
  data.LE16(19660).LE16(0).LE16(0);
  data.LE16(32767).LE16(32767).LE16(0);
  const uint8_t signs[] = {0x02};
  TECompressedQuatList list;
  list.DecodeCompressed(data.data(), signs, 4);
  ASSERT_EQ(list.GetCount(), 4);
  ASSERT_TRUE(Aligned16(list.GetRotations()));
  EXPECT_EQ(list.GetRotations()[0].w, 32767);
  EXPECT_EQ(list.GetRotations()[1].w, -32767);
  const float x = 19660 * TECompressedQuatList::kComponentScale;
  EXPECT_EQ(list.GetRotations()[2].w, static_cast<int16_t>(std::sqrt(1.0f - x * x) * 32767.0f));
  EXPECT_EQ(list.GetRotations()[2].x, 19660);
  EXPECT_EQ(list.GetRotations()[3].w, 0);

  // Sign bits past the first byte: bit (i mod 8) of byte i / 8.
  std::vector<uint8_t> zeros(6 * 10, 0);
  const uint8_t signs2[] = {0x00, 0x02};
  list.DecodeCompressed(zeros.data(), signs2, 10);
  EXPECT_EQ(list.GetRotations()[9].w, -32767);
  EXPECT_EQ(list.GetRotations()[8].w, 32767);
  EXPECT_EQ(list.GetCapacity(), 10);
}

TEST(CompressedQuatList, SamplesTheEndsDecodedAndSlerpsBetween) {
  TECompressedQuatList list;
  TEQuaternion q;
  EXPECT_FALSE(list.Sample(&q, 0.0f));
  EXPECT_FALSE(list.SampleCoarse(&q, 0.0f));

  list.Add({0, 0, 0, 32767});
  list.Add({0, 23170, 0, 23170});  // 90 degrees about y
  list.Add({0, 32767, 0, 0});      // 180 degrees about y
  const TEQuaternion first = {0, 0, 0, 1.0f};
  const TEQuaternion last = {0, 1.0f, 0, 0};
  struct Case {
    float t;
    TEQuaternion expected;
  };
  for (const Case& c :
       {Case{-1.0f, first}, Case{NAN, first}, Case{2.0f, last}, Case{2.5f, last}, Case{1e9f, last}}) {
    ASSERT_TRUE(list.Sample(&q, c.t));
    EXPECT_EQ(q.x, c.expected.x) << c.t;
    EXPECT_EQ(q.y, c.expected.y) << c.t;
    EXPECT_EQ(q.w, c.expected.w) << c.t;
  }

  // A quarter of the way from the first to the second rotation.
  TEQuaternion from;
  TEQuaternion to;
  TECompressedQuatList::Decode(list.GetRotations()[0], &from);
  TECompressedQuatList::Decode(list.GetRotations()[1], &to);
  TEQuaternion expected;
  QuaternionSlerp(from, to, &expected, 0.25f);
  ASSERT_TRUE(list.Sample(&q, 0.25f));
  EXPECT_EQ(std::memcmp(&q, &expected, sizeof q), 0);
  EXPECT_NEAR(q.y, std::sin(3.14159265 / 16), 1e-4);
  QuaternionSlerpCoarse(from, to, &expected, 0.25f);
  ASSERT_TRUE(list.SampleCoarse(&q, 0.25f));
  EXPECT_EQ(std::memcmp(&q, &expected, sizeof q), 0);

  // Between the second and the third.
  ASSERT_TRUE(list.Sample(&q, 1.5f));
  EXPECT_NEAR(q.y, std::sin(3.14159265 * 3 / 8), 1e-4);
}

// ---------------------------------------------------------------------------
// Archiving

TEST(TypedListArchive, EveryArchivedListRoundTripsBitForBit) {
  TEIntList ints;
  for (int32_t v : {5, -1, INT32_MIN, 0, 77}) ints.Add(v);
  TEWordList words;
  for (uint16_t v : {1, 0xFFFF, 0x1234}) words.Add(v);
  TEFloatList floats;
  for (float v : {1.5f, -0.0f, 3e38f, NAN}) floats.Add(v);
  TEVectorList2 v2;
  v2.Add({1, 2});
  v2.Add({-3, 4e-30f});
  TEVectorList3 v3;
  for (int i = 0; i < 9; ++i) v3.Add({i * 1.0f, i * -2.0f, i * 0.5f});
  TEMatrixList4x4 matrices;
  TEMatrix4x4 m;
  for (int i = 0; i < 5; ++i) {
    MatrixFromEuler(&m, 0.1f * i, 0.2f, -0.3f * i);
    matrices.Add(m);
  }
  TECompressedQuatList quats;
  quats.Add({1, -2, 3, 32000});
  quats.Add({-32767, 0, 0, 0});
  quats.Add({100, 200, -300, -400});

  auto check = [](auto& original, auto& copy, auto items) {
    const std::vector<uint8_t> bytes = Archive(original);
    copy.SetCount(2);  // reading replaces what was there
    EXPECT_EQ(ReadFrom(copy, bytes), S_OK);
    ASSERT_EQ(copy.GetCount(), original.GetCount());
    EXPECT_EQ(copy.GetCapacity(), original.GetCount());
    EXPECT_TRUE(SameBytes(items(copy), items(original), original.GetCount()));
    EXPECT_EQ(Archive(copy), bytes);
  };
  {
    TEIntList copy;
    check(ints, copy, [](TEIntList& l) { return l.GetItems(); });
  }
  {
    TEWordList copy;
    check(words, copy, [](TEWordList& l) { return l.GetItems(); });
  }
  {
    TEFloatList copy;
    check(floats, copy, [](TEFloatList& l) { return l.GetItems(); });
  }
  {
    TEVectorList2 copy;
    check(v2, copy, [](TEVectorList2& l) { return l.GetItems(); });
  }
  {
    TEVectorList3 copy;
    check(v3, copy, [](TEVectorList3& l) { return l.GetItems(); });
  }
  {
    TEMatrixList4x4 copy;
    check(matrices, copy, [](TEMatrixList4x4& l) { return l.GetMatrices(); });
    EXPECT_TRUE(Aligned16(copy.GetMatrices()));
  }
  {
    TECompressedQuatList copy;
    check(quats, copy, [](TECompressedQuatList& l) { return l.GetRotations(); });
    EXPECT_TRUE(Aligned16(copy.GetRotations()));
  }
}

TEST(TypedListArchive, LayoutOfTheArchivedForms) {
  // Count under 22, array under 23.
  TEIntList ints;
  ints.Add(7);
  ints.Add(-2);
  EXPECT_EQ(Archive(ints), CountAndArray(22, 2, 23, ByteFixture().I32(7).I32(-2)).Vector());

  // Matrices: count under 21, array under 22.
  TEMatrixList4x4 matrices;
  TEMatrix4x4 m{};
  m.m[0][0] = 1.0f;
  matrices.Add(m);
  ByteFixture matrix;
  matrix.F32(1.0f).Zeros(60);
  EXPECT_EQ(Archive(matrices), CountAndArray(21, 1, 22, matrix).Vector());

  // Rotations: the writer files nothing for id 22, then 30 and 31.
  TECompressedQuatList quats;
  quats.Add({1, 2, 3, 4});
  EXPECT_EQ(Archive(quats), CountAndArray(30, 1, 31, ByteFixture().LE16(1).LE16(2).LE16(3).LE16(4)).Vector());

  // An empty list files nothing and reads back empty.
  TEIntList empty;
  EXPECT_EQ(Archive(empty), std::vector<uint8_t>{0});
  const uint8_t root[] = {0};
  EXPECT_EQ(ReadFrom(ints, root, 1), S_OK);
  EXPECT_EQ(ints.GetCount(), 0);
  EXPECT_EQ(ints.GetItems(), nullptr);
}

TEST(TypedListArchive, ReadsTheCompressedRotationForm) {
  // Two rotations: (0, 0, 0) with its sign bit set, and (0.6, 0, 0).
  ByteFixture f;
  f.U8(3).U8(22).U8(0).U8(23).U8(4).U8(24).U8(16);
  f.I32(2).LE16(0).LE16(0).LE16(0).LE16(19660).LE16(0).LE16(0).U8(0x01);
  TECompressedQuatList list;
  list.Add({5, 5, 5, 5});
  EXPECT_EQ(ReadFrom(list, f), S_OK);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetRotations()[0].w, -32767);
  EXPECT_EQ(list.GetRotations()[1].x, 19660);
  EXPECT_GT(list.GetRotations()[1].w, 26000);

  // The byte-swapped variant of the same archive: components big-endian,
  // sign bytes as they are.
  ByteFixture s;
  s.U8(0x83).I32(1).U8(22).U8(0).U8(23).U8(4).U8(24).U8(16).I32(5555).I32(17);
  s.BE32(2).BE16(0).BE16(0).BE16(0).BE16(19660).BE16(0).BE16(0).U8(0x01).U8(1);
  TECompressedQuatList swapped;
  EXPECT_EQ(ReadFrom(swapped, s, true), S_OK);
  ASSERT_EQ(swapped.GetCount(), 2);
  EXPECT_TRUE(SameBytes(swapped.GetRotations(), list.GetRotations(), 2));
}

TEST(TypedListArchive, ByteSwappedArraysAreConvertedPerElement) {
  ByteFixture f;
  f.U8(0x82).I32(1).U8(22).U8(0).U8(23).U8(4).I32(5555).I32(28);
  f.BE32(2).BEF32(1.5f).BEF32(-2.0f).BEF32(3.0f).BEF32(4.0f).BEF32(5.0f).BEF32(6.0f).U8(1);
  TEVectorList3 list;
  EXPECT_EQ(ReadFrom(list, f, true), S_OK);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0)->x, 1.5f);
  EXPECT_EQ(list.GetAt(0)->y, -2.0f);
  EXPECT_EQ(list.GetAt(1)->z, 6.0f);
}

TEST(TypedListArchive, MalformedListsAreRefusedAndLeftEmpty) {
  struct Case {
    const char* what;
    ByteFixture archive;
  };
  const Case cases[] = {
      {"count past the data", CountAndArray(22, 3, 23, ByteFixture().I32(1))},
      {"huge count", CountAndArray(22, 0x7FFFFFFF, 23, ByteFixture().I32(1))},
      {"count whose bytes pass 32 bits", CountAndArray(22, 0x40000001, 23, ByteFixture().I32(1))},
      {"negative count", CountAndArray(22, -4, 23, ByteFixture().I32(1))},
      {"count without array", ByteFixture().U8(1).U8(22).U8(0).I32(2)},
      {"array offset past the end", ByteFixture().U8(2).U8(22).U8(0).U8(23).U8(200).I32(1).I32(9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEIntList ints;
    ints.Add(1);
    ReadFrom(ints, c.archive);
    EXPECT_EQ(ints.GetCount(), 0);
    EXPECT_EQ(ints.GetCapacity(), 0);

    TEFloatList floats;
    ReadFrom(floats, c.archive);
    EXPECT_EQ(floats.GetCount(), 0);
    TEVectorList3 vectors;
    ReadFrom(vectors, c.archive);
    EXPECT_EQ(vectors.GetCount(), 0);
  }

  // The same faults in the matrix and rotation lists.
  TEMatrixList4x4 matrices;
  ReadFrom(matrices, CountAndArray(21, 0x7FFFFFFF, 22, ByteFixture().Zeros(64)));
  EXPECT_EQ(matrices.GetCount(), 0);
  ReadFrom(matrices, CountAndArray(21, 2, 22, ByteFixture().Zeros(64)));
  EXPECT_EQ(matrices.GetCount(), 0);
  EXPECT_EQ(matrices.GetMatrices(), nullptr);

  TECompressedQuatList quats;
  ReadFrom(quats, CountAndArray(30, 3, 31, ByteFixture().Zeros(16)));
  EXPECT_EQ(quats.GetCount(), 0);
  ReadFrom(quats, CountAndArray(30, 0x20000000, 31, ByteFixture().Zeros(16)));
  EXPECT_EQ(quats.GetCount(), 0);
  // Compressed form: huge, negative and past-the-data counts, missing sign bits.
  for (int32_t n : {0x7FFFFFFF, -1, 5}) {
    ByteFixture f;
    f.U8(3).U8(22).U8(0).U8(23).U8(4).U8(24).U8(10).I32(n).Zeros(6).U8(0);
    quats.Add({1, 1, 1, 1});
    ReadFrom(quats, f);
    EXPECT_EQ(quats.GetCount(), 0) << n;
  }
  ByteFixture noSigns;
  noSigns.U8(2).U8(22).U8(0).U8(23).U8(4).I32(1).Zeros(6);
  quats.Add({1, 1, 1, 1});
  ReadFrom(quats, noSigns);
  EXPECT_EQ(quats.GetCount(), 0);
}

TEST(TypedListArchive, TruncatedArchivesNeverReadOutOfBounds) {
  TEVectorList3 list;
  for (int i = 0; i < 6; ++i) list.Add({1.0f * i, 2.0f, 3.0f});
  const std::vector<uint8_t> bytes = Archive(list);
  for (size_t n = 0; n < bytes.size(); ++n) {
    // An exact-size heap copy, so that reading past it is caught.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    TEVectorList3 copy;
    ReadFrom(copy, cut.data(), cut.size());
    EXPECT_EQ(copy.GetCount(), 0) << n;
  }
}
