/*
 * Exercises vertex formats, the conversion of vertex data between formats, vertex lists, their
 * archives and the teardown of a vertex buffer. A format is an ordered row of 32-bit element
 * codes, and that order decides the byte offsets. Conversion tests mostly fill one Vertices block,
 * convert it into another through SpanOf and read the outcome back with Get or as raw bytes. Some
 * destinations are preset to a marker byte such as 0xAB or 0xEE, so that skipped or stray writes
 * show up. Archive tests write to memory and read into a fresh object, also from damaged input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Object/EList.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Device/REDevice.h"
#include "render/Device/REVertexFormat.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Adds the codes outside a batch, so the vertex size is already up to date when the format is
// returned.
TREVertexFormat VertexFormatFormatOf(std::initializer_list<uint32_t> codes) {
  TREVertexFormat format;
  for (uint32_t code : codes) format.AddElement(code);
  return format;
}

// Copies the codes in format order, so comparing two results also checks the order of the
// elements.
std::vector<uint32_t> CodesOf(const TREVertexFormat& format) {
  return std::vector<uint32_t>(format.GetCodes(), format.GetCodes() + format.GetCount());
}

// A list of n vertices in the format, its bytes set by the caller.
struct Vertices {
  // The format goes in first, because the stride it gives decides how much storage AddVertices
  // needs for n vertices.
  explicit Vertices(const TREVertexFormat& format, int32_t n) {
    list.SetFormat(format);
    list.AddVertices(n);
  }
  // T must have the size of the element, as sizeof(T) bytes are written whatever the code. The
  // copy goes through memcpy because an element can start at an odd offset: 0x02010000 behind the
  // one-byte 0x070a0100 starts at 1.
  template <class T>
  void Put(int32_t vertex, uint32_t code, const T& value) {
    std::memcpy(At(vertex, code), &value, sizeof(T));
  }
  template <class T>
  T Get(int32_t vertex, uint32_t code) {
    T value;
    std::memcpy(&value, At(vertex, code), sizeof(T));
    return value;
  }
  // Vertex start plus element offset: with kind 2 (stride 32), code 0x01050000 of vertex 1 is at 1
  // * 32 + 24 = 56. The code has to be in the format, since OffsetOf gives -1 for one that is not.
  uint8_t* At(int32_t vertex, uint32_t code) {
    return list.GetData() + vertex * list.GetStride() + list.GetFormat().OffsetOf(code);
  }
  TREVertexList list;
};

// SetKind replaces the whole code list. Kind 2 takes 12 + 12 + 8 = 32 bytes; going on to kind 3
// drops the extra 0x0f060000 along with the old codes and leaves 12 + 4 + 8 = 24.
TEST(VertexFormat, KindsSetTheirCodesOnce) {
  TREVertexFormat format;
  EXPECT_EQ(format.GetKind(), 1);
  EXPECT_EQ(format.GetVertexSize(), 0);

  EXPECT_EQ(format.SetKind(2), 0);
  EXPECT_EQ(CodesOf(format), (std::vector<uint32_t>{0x02010000, 0x02040000, 0x01050000}));
  EXPECT_EQ(format.GetVertexSize(), 32);
  format.AddElement(0x0f060000);
  format.SetKind(3);
  EXPECT_EQ(CodesOf(format), (std::vector<uint32_t>{0x02010000, 0x00030000, 0x01050000}));
  EXPECT_EQ(format.GetVertexSize(), 24);

  // Already of that kind: nothing changes, even codes added meanwhile stay.
  TREVertexFormat twice;
  twice.SetKind(2);
  twice.BeginBatch();
  twice.EndBatch();
  EXPECT_EQ(twice.SetKind(2), 0);
  EXPECT_EQ(twice.GetCount(), 3);

  // An unknown kind is not a no-op: it returns -1 and also empties the format, which falls back to
  // kind 1 and size 0.
  EXPECT_EQ(format.SetKind(4), -1);
  EXPECT_EQ(format.GetCount(), 0);
  EXPECT_EQ(format.GetVertexSize(), 0);
  EXPECT_EQ(format.GetKind(), 1);
}

// Inside a batch AddElement leaves the vertex size alone, here at 0. ComputeStride brings it up to
// date even while the batch is open: 12 + 4 = 16.
TEST(VertexFormat, BatchHoldsTheVertexSizeUntilComputed) {
  TREVertexFormat format;
  format.BeginBatch();
  format.AddElement(0x02010000);
  format.AddElement(0x0f060000);
  EXPECT_EQ(format.GetVertexSize(), 0);
  format.ComputeStride();
  EXPECT_EQ(format.GetVertexSize(), 16);
  format.EndBatch();
}

// The meaning is the third byte of the code from the right, here 05. So 0x01050000, 0x11050100 and
// 0x01050001 all go, although their encodings or last bytes differ, and 12 + 12 + 4 = 28 bytes
// remain. A second call finds nothing and returns 0.
TEST(VertexFormat, RemoveSemanticTakesEveryCodeOfItsMeaning) {
  TREVertexFormat format = VertexFormatFormatOf({0x02010000, 0x01050000, 0x02040000, 0x11050100, 0x01050001, 0x0f060000});
  EXPECT_EQ(format.RemoveSemantic(0x01050000), 3);
  EXPECT_EQ(CodesOf(format), (std::vector<uint32_t>{0x02010000, 0x02040000, 0x0f060000}));
  EXPECT_EQ(format.GetVertexSize(), 28);
  EXPECT_EQ(format.RemoveSemantic(0x01050000), 0);
}

TEST(VertexFormat, Lookups) {
  TREVertexFormat format;
  format.SetKind(2);
  // Kind 2 lays out 12, 12 and 8 bytes, so its elements start at 0, 12 and 24. Absent codes give
  // -1, from OffsetOf and IndexOf alike.
  EXPECT_EQ(format.OffsetOf(0x01050000), 24);
  EXPECT_EQ(format.OffsetOf(0x02040000), 12);
  EXPECT_EQ(format.OffsetOf(0x0f060000), -1);
  EXPECT_EQ(format.IndexOf(0x02040000), 1);
  // IndexOf compares the full code: 0x01050001 differs from the present 0x01050000 in the last
  // byte only and is not found.
  EXPECT_EQ(format.IndexOf(0x01050001), -1);
  // Indices outside the list give code 0 instead of reading past it; 3 is one past the last
  // element.
  EXPECT_EQ(format.ElementAt(3), 0u);
  EXPECT_EQ(format.ElementAt(-1), 0u);
  // CountMatching compares only the bits in the mask: one code has 01 in its meaning byte, two
  // have 02 in the top byte.
  EXPECT_EQ(format.CountMatching(0x00010000, 0x00FF0000), 1);
  EXPECT_EQ(format.CountMatching(0x02000000, 0xFF000000), 2);

  // Equality depends on the order, because the same codes in another order put the elements at
  // other offsets.
  TREVertexFormat swapped = VertexFormatFormatOf({0x02040000, 0x02010000, 0x01050000});
  EXPECT_FALSE(format.Equals(swapped));
  TREVertexFormat same = VertexFormatFormatOf({0x02010000, 0x02040000, 0x01050000});
  EXPECT_TRUE(format.Equals(same));
}

TEST(VertexFormat, TypeSignatureNamesTheUnitsOfEachElement) {
  char text[64];
  TREVertexFormat format;
  format.SetKind(2);
  format.GetTypeSignature(text, sizeof(text));
  EXPECT_STREQ(text, "3f3f2f");

  TREVertexFormat packed = VertexFormatFormatOf(
      {0x0f060000, 0x06040100, 0x40180000, 0x21050200, 0x070a0100, 0x17040200, 0x11050100, 0x1b090300});
  // Eight codes give seven units (i, i, 2s, c, i, 2s, i), so one of the codes adds no text. The
  // result is the length without the terminator.
  EXPECT_EQ(packed.GetTypeSignature(text, sizeof(text)), 9);
  EXPECT_STREQ(text, "ii2sci2si");

  // The text is cut to the buffer.
  EXPECT_EQ(format.GetTypeSignature(text, 3), 2);
  EXPECT_STREQ(text, "3f");
}

TEST(VertexConversion, MissingElementsAreFilledAndColoursWhite) {
  TREVertexFormat source;
  source.SetKind(2);
  Vertices in(source, 2);
  in.Put(1, 0x02010000, TEVector3{1.0f, 2.0f, 3.0f});
  in.Put(1, 0x01050000, TEVector2{0.5f, 0.25f});
  Vertices out(VertexFormatFormatOf({0x0f060000, 0x02010000, 0x02070000, 0x01050000}), 2);
  // The marker bytes make sure that zeros and whites found afterwards were written by the
  // conversion and were not there before.
  std::memset(out.list.GetData(), 0xAB, 2 * out.list.GetStride());

  // The source has neither 0x0f060000 nor 0x02070000: the first is filled with 0xFFFFFFFF, the
  // second with zeros. The shared elements move to their new offsets, 0x02010000 from 0 to 4 and
  // 0x01050000 from 24 to 28.
  EXPECT_EQ(ConvertVertices(SpanOf(out.list), SpanOf(in.list)), 0);
  EXPECT_EQ(out.Get<uint32_t>(1, 0x0f060000), 0xFFFFFFFFu);
  const TEVector3 p = out.Get<TEVector3>(1, 0x02010000);
  EXPECT_EQ(p.y, 2.0f);
  EXPECT_EQ(out.Get<TEVector2>(1, 0x01050000).y, 0.25f);
  EXPECT_EQ(out.Get<TEVector3>(0, 0x02070000).x, 0.0f);
}

// The source has two of the four weights. The first missing one receives what is left up to 255,
// and the one after it gets 0.
TEST(VertexConversion, ByteWeightsAreCompletedTo255) {
  Vertices in(VertexFormatFormatOf({0x070a0100, 0x070a0101}), 2);
  in.Put<uint8_t>(1, 0x070a0100, 64);
  in.Put<uint8_t>(1, 0x070a0101, 64);
  Vertices out(VertexFormatFormatOf({0x070a0100, 0x070a0101, 0x070a0102, 0x070a0103}), 2);
  std::memset(out.list.GetData(), 0xAB, 2 * out.list.GetStride());

  ASSERT_EQ(ConvertVertices(SpanOf(out.list), SpanOf(in.list)), 0);
  const uint8_t* v0 = out.list.GetData();
  // Four one-byte elements make a stride of 4, so vertex 1 starts 4 bytes on. Vertex 0 was never
  // written through Put and is expected to hold zero weights, which leaves the full 255 for the
  // third.
  const uint8_t* v1 = v0 + 4;
  EXPECT_EQ(std::vector<int>(v0, v0 + 4), (std::vector<int>{0, 0, 255, 0}));
  // 255 x (1 - 128 / 255) computed in single precision truncates to 126.
  EXPECT_EQ(std::vector<int>(v1, v1 + 4), (std::vector<int>{64, 64, 126, 0}));
}

// One direction rotates the word left by 8 bits, 0xAABBCCDD to 0xBBCCDDAA, and the other rotates
// it right, so a round trip gives back the first value.
TEST(VertexConversion, ColourBytesRotateBetweenTheTwoOrders) {
  Vertices in(VertexFormatFormatOf({0x0f060000}), 1);
  in.Put<uint32_t>(0, 0x0f060000, 0xAABBCCDD);
  Vertices out(VertexFormatFormatOf({0x1b060000}), 1);
  EXPECT_EQ(ConvertElement(0x1b060000, SpanOf(out.list), 0x0f060000, SpanOf(in.list)), 0);
  EXPECT_EQ(out.Get<uint32_t>(0, 0x1b060000), 0xBBCCDDAAu);
  EXPECT_EQ(ConvertElement(0x0f060000, SpanOf(in.list), 0x1b060000, SpanOf(out.list)), 0);
  EXPECT_EQ(in.Get<uint32_t>(0, 0x0f060000), 0xAABBCCDDu);
}

// Each case feeds raw source bytes to one conversion and compares raw destination bytes, so float
// results must match to the bit. The rows fix the rounding of each encoding: 0.5 becomes 128 in
// 0x070a0100, while 0x11050100 wraps 1.25 to 0.25 and truncates 0.25 * 65535 to 16383, or 0x3FFF.
TEST(VertexConversion, EncodingsOfOneMeaning) {
  struct Case {
    uint32_t source;
    std::vector<uint8_t> in;
    uint32_t destination;
    std::vector<uint8_t> expected;
  };
  auto floats = [](std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
  };
  auto word = [](uint32_t v) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &v, 4);
    return bytes;
  };
  // Zero has no common image: 0x06040100 stores it as 128, 0x17040200 as 0, and 0x1b090300 as
  // 0x7F, with the first component in the highest byte. In 0x1c040300 the fields have 11, 11 and
  // 10 bits, so -1 in the last one is -511, or 0x201.
  const Case cases[] = {
      {0x000a0000, floats({0.5f}), 0x070a0100, {128}},
      {0x070a0100, {51}, 0x000a0000, floats({0.2f})},
      {0x01050000, floats({1.25f, 0.5f}), 0x11050100, {0xFF, 0x3F, 0xFF, 0x7F}},
      {0x11050100, {0xFF, 0xFF, 0, 0}, 0x01050000, floats({1.0f, 0.0f})},
      {0x01050000, floats({1.0f, -2.0f}), 0x21050200, {0x00, 0x3C, 0x00, 0xC0}},
      {0x02040000, floats({1.0f, 0.0f, -1.0f}), 0x06040100, {255, 128, 0}},
      {0x02040000, floats({1.0f, 0.0f, -1.0f}), 0x17040200, {127, 0, 0x81, 127}},
      {0x02040000, floats({1.0f, 0.0f, -1.0f}), 0x1c040300, word(0x3FFu | (0x201u << 22))},
      {0x03090000, floats({1.0f, 0.0f, -1.0f, 1.0f}), 0x17090200, {127, 0, 0x81, 127}},
      {0x03090000, floats({1.0f, 0.0f, -1.0f, 1.0f}), 0x1b090300, word(0xFF7F00FFu)},
      {0x06040100, {255, 0, 0}, 0x02040000, floats({1.0f, -1.0f, -1.0f})},
      {0x06040100, {255, 0, 0}, 0x17040200, {127, 0x81, 0x81, 127}},
      {0x17040200, {127, 0x81, 0, 0}, 0x02040000, floats({1.0f, -1.0f, 0.0f})},
      {0x17040200, {127, 0x81, 0, 0}, 0x06040100, {255, 0, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.source << " -> " << c.destination);
    Vertices in(VertexFormatFormatOf({c.source}), 1);
    std::memcpy(in.list.GetData(), c.in.data(), c.in.size());
    Vertices out(VertexFormatFormatOf({c.destination}), 1);
    ASSERT_EQ(ConvertElement(c.destination, SpanOf(out.list), c.source, SpanOf(in.list)), 0);
    // Only as many bytes as the case lists are compared; the rest of the vertex is left open.
    EXPECT_EQ(std::vector<uint8_t>(out.list.GetData(), out.list.GetData() + c.expected.size()), c.expected);
  }
}

TEST(VertexConversion, RefusedConversions) {
  Vertices one(VertexFormatFormatOf({0x02040000}), 1);
  Vertices two(VertexFormatFormatOf({0x02040000, 0x1c040300}), 2);
  // Fewer destination vertices than source ones.
  EXPECT_EQ(ConvertElement(0x02040000, SpanOf(one.list), 0x02040000, SpanOf(two.list)), -1);
  // A code the format lacks, and a pair without a conversion.
  EXPECT_EQ(ConvertElement(0x0f060000, SpanOf(two.list), 0x02040000, SpanOf(one.list)), -1);
  // Conversions need not exist both ways: 0x02040000 to 0x1c040300 works in the table above, the
  // reverse is refused.
  EXPECT_EQ(ConvertElement(0x02040000, SpanOf(two.list), 0x1c040300, SpanOf(two.list)), -1);
  EXPECT_EQ(CopyMatchingElements(SpanOf(one.list), SpanOf(two.list)), -1);

  // A code without a size ahead of a known one puts it at no valid offset;
  // an element longer than the vertex does not fit either.
  TREVertexFormat unknown = VertexFormatFormatOf({0x12345678, 0x0f060000});
  std::vector<uint8_t> block(64, 0xEE);
  const uint32_t white = 0xFFFFFFFF;
  // The span starts 16 bytes into the block, so an offset of -1 taken at face value would hit
  // block[15], which is checked below.
  EXPECT_EQ(FillElement(0x0f060000, TREVertexSpan{2, block.data() + 16, &unknown}, &white), -1);
  TREVertexFormat shortened = VertexFormatFormatOf({0x02010000});
  shortened.BeginBatch();
  shortened.AddElement(0x02040000);
  shortened.EndBatch();  // the vertex size still says 12
  // The element would take bytes 12 to 23 of a 12-byte vertex. For the second vertex that starts
  // at 12 + 12 = 24 from the span, just past its end, where block[16 + 24] stands guard.
  EXPECT_EQ(ZeroElement(0x02040000, TREVertexSpan{2, block.data() + 16, &shortened}), -1);
  EXPECT_EQ(block[15], 0xEE);
  EXPECT_EQ(block[16 + 24], 0xEE);
}

TEST(VertexConversion, AShorterDestinationIsRefusedAndKeptIntact) {
  TREVertexFormat format;
  format.SetKind(2);
  Vertices in(format, 4);
  std::memset(in.list.GetData(), 0x11, 4 * in.list.GetStride());
  // Two destination vertices inside a larger block whose tail must stay.
  std::vector<uint8_t> block(4 * 32, 0xEE);
  TREVertexSpan out{2, block.data(), &format};
  EXPECT_EQ(ConvertVertices(out, SpanOf(in.list)), -1);
  // The first byte shows that the refusal comes before any vertex is written, rather than after
  // the two that would fit.
  EXPECT_EQ(block[0], 0xEE);
  EXPECT_EQ(block[2 * 32], 0xEE);
}

// Elements pair up by meaning, not by full code or position: 0x000a0000 feeds 0x070a0100, turning
// 1.0 into 255. The source's 0x0f060000 has no partner and is passed over without an error.
TEST(VertexConversion, CopyMatchingElementsConvertsWhatBothHave) {
  Vertices in(VertexFormatFormatOf({0x02010000, 0x000a0000, 0x0f060000}), 1);
  in.Put(0, 0x02010000, TEVector3{4.0f, 5.0f, 6.0f});
  in.Put(0, 0x000a0000, 1.0f);
  Vertices out(VertexFormatFormatOf({0x070a0100, 0x02010000}), 1);
  EXPECT_EQ(CopyMatchingElements(SpanOf(out.list), SpanOf(in.list)), 0);
  EXPECT_EQ(out.Get<uint8_t>(0, 0x070a0100), 255);
  EXPECT_EQ(out.Get<TEVector3>(0, 0x02010000).z, 6.0f);
}

TEST(VertexList, StorageFollowsOwnership) {
  TREVertexList list;
  EXPECT_TRUE(list.OwnsData());
  EXPECT_EQ(list.GetFormat().GetKind(), 2);
  EXPECT_EQ(list.AddVertices(0), nullptr);  // nothing to add, no storage yet
  EXPECT_EQ(list.AddVertices(-1), nullptr);
  list.AddVertices(3);
  // Reserving less than the count cuts the list: of three vertices two remain, and the capacity
  // shrinks with them.
  list.Reserve(2);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetCapacity(), 2);

  float external[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  TREVertexFormat positions = VertexFormatFormatOf({0x02010000, 0x00030000});
  TREVertexList borrowed;
  // Two vertices of 12 + 4 = 16 bytes match the eight floats. The list only points at the array,
  // so it can neither grow nor change its capacity.
  borrowed.SetExternalData(external, 2, positions);
  EXPECT_FALSE(borrowed.OwnsData());
  borrowed.Reserve(10);  // not owned: nothing
  EXPECT_EQ(borrowed.GetCapacity(), 2);
  EXPECT_EQ(borrowed.AddVertices(1), nullptr);

  // Copying from a borrowed list takes over its format and bytes but puts them in storage of its
  // own, hence the differing addresses.
  list.CopyFrom(borrowed);
  EXPECT_TRUE(list.GetFormat().Equals(positions));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(std::memcmp(list.GetData(), external, sizeof(external)), 0);
  EXPECT_NE(static_cast<void*>(list.GetData()), static_cast<void*>(external));
}

TEST(VertexList, NearestVertexIgnoresInfiniteComponents) {
  TREVertexFormat format;
  format.SetKind(2);
  Vertices v(format, 3);
  v.Put(0, 0x02010000, TEVector3{0.0f, 100.0f, 0.0f});
  v.Put(1, 0x02010000, TEVector3{5.0f, 0.0f, 5.0f});
  v.Put(2, 0x02010000, TEVector3{1.0f, 0.0f, 1.0f});
  // Squared distances from the origin are 10000, 50 and 2, so vertex 2 wins.
  EXPECT_EQ(v.list.FindNearestVertex({0.0f, 0.0f, 0.0f}), 2);
  TEVector3 point{0.0f, 0.0f, 0.0f};
  // With y infinite only x and z count, and vertex 0 lies at distance 0. Without this rule every
  // distance would be infinite and no vertex could win.
  point.y = __builtin_huge_valf();
  EXPECT_EQ(v.list.FindNearestVertex(point), 0);

  Vertices colours(VertexFormatFormatOf({0x0f060000}), 2);
  // A format without 0x02010000 has nothing to measure, which gives -1 rather than index 0.
  EXPECT_EQ(colours.list.FindNearestVertex(point), -1);
}

TEST(VertexList, CollectVerticesAndPositions) {
  TREVertexFormat format;
  format.SetKind(2);
  Vertices v(format, 3);
  for (int i = 0; i < 3; ++i) v.Put(i, 0x02010000, TEVector3{static_cast<float>(i), 0.0f, 0.0f});
  TREVertexList out;
  // The predicate sees the position of a vertex; x runs 0, 1, 2, so vertices 1 and 2 pass and keep
  // their order.
  auto aboveHalf = [](const float* p, void*) { return p[0] > 0.5f; };
  EXPECT_EQ(CollectVertices(&out, v.list, aboveHalf, nullptr), 2);
  ASSERT_EQ(out.GetCount(), 2);
  float x;
  std::memcpy(&x, out.GetData() + out.GetStride(), 4);
  EXPECT_EQ(x, 2.0f);

  TEVectorList3 positions;
  CollectPositions(v.list, &positions);
  ASSERT_EQ(positions.GetCount(), 3);
  EXPECT_EQ(positions.GetItems()[1].x, 1.0f);

  Vertices colours(VertexFormatFormatOf({0x0f060000}), 1);
  EXPECT_EQ(CollectVertices(&out, colours.list, aboveHalf, nullptr), -1);

  // Into narrower vertices only what fits is copied.
  TREVertexList narrow;
  narrow.SetFormat(VertexFormatFormatOf({0x02010000}));
  auto every = [](const float*, void*) { return true; };
  EXPECT_EQ(CollectVertices(&narrow, v.list, every, nullptr), 3);
  ASSERT_EQ(narrow.GetCount(), 3);
  // Narrow vertices are 12 bytes long, so the third one starts at 24.
  std::memcpy(&x, narrow.GetData() + 24, 4);
  EXPECT_EQ(x, 2.0f);
}

// --- Archives ------------------------------------------------------------------

using testsupport::ReadArchive;

TEST(VertexListArchive, RoundTrip) {
  TREVertexFormat format = VertexFormatFormatOf({0x02010000, 0x0f060000});
  Vertices v(format, 3);
  for (int i = 0; i < 3; ++i) {
    v.Put(i, 0x02010000, TEVector3{1.0f * i, 2.0f, 3.0f});
    v.Put<uint32_t>(i, 0x0f060000, 0x11223300u + i);
  }
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(v.list);

  TREVertexList back;
  ASSERT_TRUE(ReadArchive(back, bytes));
  EXPECT_TRUE(back.GetFormat().Equals(format));
  ASSERT_EQ(back.GetCount(), 3);
  // The stride is 12 + 4 = 16, so the comparison covers all three vertices.
  EXPECT_EQ(std::memcmp(back.GetData(), v.list.GetData(), 3 * 16), 0);
}

TEST(VertexListArchive, DamagedArchivesReadAsEmpty) {
  TREVertexFormat format = VertexFormatFormatOf({0x02010000, 0x0f060000});
  Vertices v(format, 40);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(v.list);
  // Every truncation reads without touching memory it does not own.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TREVertexList back;
    // The result is ignored on purpose: whether a cut archive reads or fails, the list must stay
    // consistent and must not claim more vertex bytes than the input had.
    ReadArchive(back, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    EXPECT_LE(back.GetCount(), back.GetCapacity());
    EXPECT_LE(static_cast<int64_t>(back.GetCount()) * back.GetStride(), static_cast<int64_t>(cut));
  }
  // A vertex count the archive cannot hold.
  TEMemoryStream target;
  {
    // A list record written by hand: format, count, then only 16 bytes of vertices. The count
    // times the stride of 16 does not fit 32 bits, so a size check done in 32 bits could be
    // fooled.
    TEWriteStorageStream writer(&target);
    TREVertexFormat copy = format;
    writer.SerializeEmbedded(&copy, nullptr, 20);
    int32_t n = 0x7FFFFFF0;
    writer.SerializeInt(n, 21);
    uint8_t some[16] = {};
    writer.SerializeBytes(some, 16, 22);
  }
  TREVertexList back;
  TEDataReadStream source(target.GetBuffer(), target.GetSize());
  TEReadStorageStream reader(&source);
  back.Serialize(&reader);
  EXPECT_TRUE(reader.HasFailed());
  EXPECT_EQ(back.GetCount(), 0);
}

TEST(VertexListArchive, FormatsWithUnknownCodesAreRefused) {
  // One code outside the size table, alone (vertex size -1) or beside known
  // ones (a positive size that describes nothing); with and without vertices.
  for (const auto& codes : {std::vector<uint32_t>{0x7F7F0000}, std::vector<uint32_t>{0x02010000, 0x7F7F0000, 0x0f060000}}) {
    TREVertexFormat format;
    for (uint32_t code : codes) format.AddElement(code);
    for (int32_t n : {0, 2}) {
      TREVertexList list;
      list.SetFormat(format);
      // The lone unknown code gives a vertex size of -1, so no vertices can be added and only the
      // empty list is tested.
      if (n > 0 && format.GetVertexSize() <= 0) continue;
      if (n > 0) list.AddVertices(n);
      TREVertexList back;
      EXPECT_FALSE(ReadArchive(back, testsupport::WriteArchive(list))) << codes.size() << " " << n;
      EXPECT_EQ(back.GetCount(), 0);
      // A refused read must not leave the unknown code behind in the target's format either.
      EXPECT_FALSE(back.GetFormat().HasUnsizedElement());
    }
  }
}

TEST(VertexFormatArchive, CodesReadBackAndSizeIsRecomputed) {
  TREVertexFormat format = VertexFormatFormatOf({0x02010000, 0x070a0100});
  TREVertexFormat back;
  ASSERT_TRUE(ReadArchive(back, testsupport::WriteArchive(format)));
  EXPECT_TRUE(back.Equals(format));
  // The size follows from the codes that were read: 12 + 1 = 13.
  EXPECT_EQ(back.GetVertexSize(), 13);
}

// --- Vertex buffers -------------------------------------------------------------

class Listener : public TEObject {
 public:
  // Keeps only the latest message; a further one overwrites code and sender.
  void Notify(TENotifyMessage* message) override {
    code = message->code;
    sender = message->sender;
  }
  int32_t code = 0;
  TEObject* sender = nullptr;
};

// Release drops the last reference, so the entry in vertexBuffers must not count as one. Listener
// and device are declared before the buffer and outlive it, as its destruction reaches both.
TEST(VertexBuffer, DestructionTellsTheListenerAndLeavesTheDevice) {
  TREDevice device;
  Listener listener;
  TREVertexBuffer* buffer = new TREVertexBuffer;
  buffer->listener = &listener;
  buffer->device = &device;
  device.vertexBuffers.Add(buffer);
  EXPECT_EQ(buffer->Lock(nullptr), E_FAIL);
  // Taken before Release, since afterwards the address may only be compared, not followed.
  TEObject* sent = buffer;
  buffer->Release();
  EXPECT_EQ(listener.code, 0x20003);
  EXPECT_EQ(listener.sender, sent);
  EXPECT_EQ(device.vertexBuffers.GetCount(), 0);
}

}  // namespace
