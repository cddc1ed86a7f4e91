/*
 * Pins the exact bit layout that the network storage stream puts on the wire, and what comes back
 * from it. Most tests pass a lambda of Serialize calls to Write, check the bit count or raw bytes,
 * then pass a matching lambda to Read, which works on a copy of those bytes. The stream carries no
 * field names or types here, so both lambdas must make their calls in the same order and with the
 * same widths. Lossy encodings, values outside their range, operations that write nothing and
 * reads past the end each have their own test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "base/Text/EStrings.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetStorageStream.h"
#include "kz/Network/tests/NetTestCommands.h"

namespace {

using Fields = std::function<void(TEStorageStream&)>;

class NetStorageStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { StartupBaseLibrary(); }
  void TearDown() override { ShutdownBaseLibrary(); }

  // Writes the fields into a fresh buffer, then loads its bytes for reading.
  TKZNetBitBuffer* Write(const Fields& fields) {
    // Each Write replaces the buffer, so a pointer returned by an earlier Write must not be used
    // after the next one.
    written_.Adopt(new TKZNetBitBuffer);
    TKZNetBitBuffer* buffer = static_cast<TKZNetBitBuffer*>(written_.Get());
    TKZNetBitBufferStream stream(buffer, kStorageModeWrite);
    fields(stream);
    EXPECT_FALSE(stream.HasFailed());
    return buffer;
  }
  // Reads the fields back from what Write produced.
  void Read(const Fields& fields, bool expectFailure = false) {
    // Reading goes through a second buffer loaded from the bytes, so the written buffer keeps its
    // state and Read can run several times after one Write. The final check covers both outcomes:
    // a read that should fail but does not is an error too.
    TKZNetBitBuffer* source = static_cast<TKZNetBitBuffer*>(written_.Get());
    TERef held;
    held.Adopt(new TKZNetBitBuffer);
    TKZNetBitBuffer* buffer = static_cast<TKZNetBitBuffer*>(held.Get());
    buffer->LoadFromBuffer(source->GetBytes());
    TKZNetBitBufferStream stream(buffer, kStorageModeRead);
    fields(stream);
    EXPECT_EQ(expectFailure, stream.HasFailed());
  }
  TKZNetBitBuffer* Written() { return static_cast<TKZNetBitBuffer*>(written_.Get()); }
  std::vector<uint8_t> WrittenBytes() {
    return std::vector<uint8_t>(Written()->GetData(), Written()->GetData() + Written()->GetByteCount());
  }

  TERef written_;
};

// A unit vector sends all but its last component as a signed byte of the value times 127, cut
// toward zero, plus one sign bit for the last. That gives 8 + 8 + 1 bits for three components and
// 8 + 1 for two. The reader rebuilds the last component from the unit length.
TEST_F(NetStorageStreamTest, UnitVectorsTravelInSeventeenAndNineBits) {
  TEVector3 v{0.6f, 0.8f, 0.0f};
  TEVector2 w{-0.5f, -0.866f};
  TKZNetBitBuffer* buffer = Write([&](TEStorageStream& s) {
    s.SerializeVector3Alias(v, 1);
    s.SerializeVector2Alias(w, 2);
  });
  EXPECT_EQ(17 + 9, buffer->GetBitsWritten());
  const std::vector<uint8_t> bytes = WrittenBytes();
  // 0.6 * 127 = 76.2 gives 76, and 0.8 * 127 = 101.6 gives 101.
  EXPECT_EQ(76, bytes[0]);
  EXPECT_EQ(101, bytes[1]);
  EXPECT_EQ(1, bytes[2] & 1) << "z >= 0";
  // The second vector starts at bit 17, so its x byte straddles two bytes: seven bits from
  // bytes[2] and one from bytes[3]. -0.5 * 127 = -63.5 is cut to -63, which is 0xC1.
  EXPECT_EQ(0xC1, (bytes[2] >> 1) | ((bytes[3] & 1) << 7)) << "-63";
  EXPECT_EQ(0, (bytes[3] >> 1) & 1) << "y < 0";

  // The targets start at 9, a value no unit vector can hold, so a component the reader left alone
  // would show up.
  TEVector3 v2{9, 9, 9};
  TEVector2 w2{9, 9};
  Read([&](TEStorageStream& s) {
    s.SerializeVector3Alias(v2, 1);
    s.SerializeVector2Alias(w2, 2);
  });
  // 76 / 127 = 0.5984252 and 101 / 127 = 0.7952756. The root of 1 minus their squares is
  // 0.0970774, so a z sent as 0 comes back near 0.1: the cut in x and y ends up in z.
  EXPECT_FLOAT_EQ(0.5984252f, v2.x);
  EXPECT_FLOAT_EQ(0.7952756f, v2.y);
  EXPECT_NEAR(0.0970774f, v2.z, 1e-6f);
  EXPECT_FLOAT_EQ(-0.496063f, w2.x);
  EXPECT_LT(w2.y, 0.0f);

  // Vectors that are not unit, or not numbers, still read back as numbers.
  TEVector3 odd{1.0f, -1.0f, -2.0f};
  // x is not a number, so its byte is 0 and y is rebuilt as the root of 1 - 0, which is 1.
  TEVector2 nan{std::numeric_limits<float>::quiet_NaN(), 1.0f};
  TEVector3 huge{1e30f, -1e30f, 0.0f};
  Write([&](TEStorageStream& s) {
    s.SerializeVector3Alias(odd, 1);
    s.SerializeVector2Alias(nan, 2);
    s.SerializeVector3Alias(huge, 3);
  });
  TEVector3 odd2, huge2;
  TEVector2 nan2;
  Read([&](TEStorageStream& s) {
    s.SerializeVector3Alias(odd2, 1);
    s.SerializeVector2Alias(nan2, 2);
    s.SerializeVector3Alias(huge2, 3);
  });
  EXPECT_FLOAT_EQ(1.0f, odd2.x);
  EXPECT_FLOAT_EQ(-1.0f, odd2.y);
  // x = 1 and y = -1 leave 1 - 1 - 1 = -1 under the root, which has to be held at 0.
  EXPECT_EQ(0.0f, odd2.z) << "no NaN from a negative root";
  EXPECT_EQ(0.0f, nan2.x) << "out-of-range conversions give 0x80000000, low byte 0";
  EXPECT_FLOAT_EQ(1.0f, nan2.y);
  EXPECT_EQ(0.0f, huge2.x);
  EXPECT_FALSE(std::isnan(huge2.z));
}

// The value times 255 is cut to an integer and only its low byte is sent, so values outside 0 to 1
// wrap and are not clamped. 1.2 gives 306, and 306 - 256 = 50; -0.1 gives -25, which is 231 as a
// byte. A caller that needs clamping must do it before the call.
TEST_F(NetStorageStreamTest, UnitFloatsTakeTheLowEightBitsOfTimes255) {
  struct Case {
    float value;
    uint8_t wire;
    float back;
  };
  const Case cases[] = {{0.5f, 127, 0.4980392f}, {1.0f, 255, 1.0f},  {1.2f, 50, 50.0f / 255.0f},
                        {-0.1f, 231, 0.9058824f}, {0.0f, 0, 0.0f},    {std::numeric_limits<float>::infinity(), 0, 0.0f}};
  for (const Case& c : cases) {
    float value = c.value;
    Write([&](TEStorageStream& s) { s.SerializeFloatAlias(value, 1); });
    ASSERT_EQ(1, Written()->GetByteCount());
    EXPECT_EQ(c.wire, Written()->GetData()[0]) << c.value;
    float back = -1.0f;
    Read([&](TEStorageStream& s) { s.SerializeFloatAlias(back, 1); });
    EXPECT_FLOAT_EQ(c.back, back) << c.value;
  }
  // The second alias sends all 32 bits, so the comparison can be exact.
  float full = -123.456f;
  Write([&](TEStorageStream& s) { s.SerializeFloatAlias2(full, 1); });
  EXPECT_EQ(32, Written()->GetBitsWritten());
  float fullBack = 0;
  Read([&](TEStorageStream& s) { s.SerializeFloatAlias2(fullBack, 1); });
  EXPECT_EQ(full, fullBack);
}

// Vector components are clamped to the range and cut to whole numbers, while integers are sent as
// the offset from the minimum in just enough bits and wrap when out of range. A range of 0 to 512
// has 513 values and needs 10 bits per component; 0 to 63 needs 6 and -8 to 7 needs 4.
TEST_F(NetStorageStreamTest, RangedValuesClampVectorsButNotIntegers) {
  TEVector3 v{12.9f, -3.0f, 600.0f};
  int32_t ranged = 70;
  int32_t negative = -5;
  Write([&](TEStorageStream& s) {
    s.SerializeVector3InRange(v, 0.0f, 512.0f, 1);
    s.SerializeIntInRange(ranged, 0, 63, 2);
    s.SerializeIntInRange(negative, -8, 7, 3);
  });
  EXPECT_EQ(30 + 6 + 4, Written()->GetBitsWritten());
  TKZNetBitBuffer raw;
  raw.LoadFromBuffer(Written()->GetBytes());
  // 12.9 is cut to 12, -3 is raised to 0 and 600 is lowered to 512.
  EXPECT_EQ(12u, raw.ReadValue(10));
  EXPECT_EQ(0u, raw.ReadValue(10));
  EXPECT_EQ(512u, raw.ReadValue(10));
  // 70 does not fit in 6 bits: 70 - 64 = 6 is sent and read back as a valid-looking 6.
  EXPECT_EQ(6u, raw.ReadValue(6));
  // -5 travels as -5 - (-8) = 3, and the reader adds the minimum again.
  EXPECT_EQ(3u, raw.ReadValue(4));

  TEVector3 v2{};
  int32_t ranged2 = 0, negative2 = 0;
  Read([&](TEStorageStream& s) {
    s.SerializeVector3InRange(v2, 0.0f, 512.0f, 1);
    s.SerializeIntInRange(ranged2, 0, 63, 2);
    s.SerializeIntInRange(negative2, -8, 7, 3);
  });
  EXPECT_EQ(12.0f, v2.x);
  EXPECT_EQ(0.0f, v2.y);
  EXPECT_EQ(512.0f, v2.z);
  EXPECT_EQ(6, ranged2);
  EXPECT_EQ(-5, negative2);
}

TEST_F(NetStorageStreamTest, PlainValuesTakeTheirWidths) {
  uint8_t enum1 = 0xAB;
  uint16_t enum2 = 0xBEEF;
  uint32_t enum4 = 0x12345678;
  // An enum of 8 bytes is not one of the sizes the stream carries, so it adds no bits and the
  // reader's own value survives.
  uint64_t enum8 = 77;
  bool two = false;
  const uint8_t byteTwo = 2;
  std::memcpy(&two, &byteTwo, 1);  // a flag byte holding 2: its lowest bit travels
  bool yes = true;
  uint64_t eight = 0x0102030405060708ull;
  int32_t integer = -2;
  uint32_t unsignedInt = 0xFFFFFFF0u;
  float real = 3.5f;
  uint8_t byte = 0x81;
  char character = 'q';
  uint8_t bytes[3] = {1, 2, 3};
  TEString text("a string that is longer than the 255 characters a field may carry, so the rest is dropped: "
                "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123"
                "4567890123456789012345678901234567890123456789012345678901234567890123456789");
  TEVector3 vector{1, 2, 3};
  TEVector2 vector2{4, 5};
  TEQuaternion quat{6, 7, 8, 9};
  Write([&](TEStorageStream& s) {
    s.SerializeEnum(&enum1, 1, 1);
    s.SerializeEnumDefault(&enum2, 2, 7, 2);
    s.SerializeEnum(&enum4, 4, 3);
    s.SerializeEnum(&enum8, 8, 4);
    s.SerializeBool(two, 5);
    s.SerializeBoolDefault(yes, false, 6);
    s.Serialize8BytesDefault(eight, 1, 2, 7);
    s.SerializeIntDefault(integer, 3, 8);
    s.SerializeUInt(unsignedInt, 9);
    s.SerializeFloatDefault(real, 0.0f, 10);
    s.SerializeByteDefault(byte, 0, 11);
    s.SerializeChar(character, 12);
    s.SerializeBytes(bytes, 3, 13);
    s.SerializeString(text, 14);
    s.SerializeVector3Default(vector, nullptr, 15);
    s.SerializeVector2(vector2, 16);
    s.SerializeQuat(quat, 17);
  });
  // One term for each call, in call order. The 0 is the 8-byte enum, and the string is a 32-bit
  // length followed by at most 255 characters.
  EXPECT_EQ(8 + 16 + 32 + 0 + 1 + 1 + 64 + 32 + 32 + 32 + 8 + 8 + 24 + (32 + 255 * 8) + 96 + 64 + 128,
            Written()->GetBitsWritten());

  uint8_t e1 = 0;
  uint16_t e2 = 0;
  uint32_t e4 = 0;
  uint64_t e8 = 99;
  bool b1 = true, b2 = false;
  uint64_t eight2 = 0;
  int32_t integer2 = 0;
  uint32_t unsigned2 = 0;
  float real2 = 0;
  uint8_t byte2 = 0;
  char character2 = 0;
  uint8_t bytes2[3] = {};
  TEString text2;
  TEVector3 vector3{};
  TEVector2 vector4{};
  TEQuaternion quat2{};
  // Plain and Default calls are swapped on purpose against the writing side: enum2 is written with
  // a default and read without one, enum4 the other way round. The values only line up if both
  // forms use the same bits.
  Read([&](TEStorageStream& s) {
    s.SerializeEnum(&e1, 1, 1);
    s.SerializeEnum(&e2, 2, 2);
    s.SerializeEnumDefault(&e4, 4, 0, 3);
    s.SerializeEnum(&e8, 8, 4);
    s.SerializeBool(b1, 5);
    s.SerializeBool(b2, 6);
    s.Serialize8Bytes(eight2, 7);
    s.SerializeInt(integer2, 8);
    s.SerializeUIntDefault(unsigned2, 0, 9);
    s.SerializeFloat(real2, 10);
    s.SerializeByte(byte2, 11);
    s.SerializeChar(character2, 12);
    s.SerializeBytes(bytes2, 3, 13);
    s.SerializeString(text2, 14);
    s.SerializeVector3(vector3, 15);
    s.SerializeVector2Default(vector4, nullptr, 16);
    s.SerializeQuat(quat2, 17);
  });
  EXPECT_EQ(0xAB, e1);
  EXPECT_EQ(0xBEEF, e2);
  EXPECT_EQ(0x12345678u, e4);
  EXPECT_EQ(99u, e8) << "other sizes travel not at all";
  EXPECT_FALSE(b1);
  EXPECT_TRUE(b2);
  EXPECT_EQ(eight, eight2);
  EXPECT_EQ(-2, integer2);
  EXPECT_EQ(0xFFFFFFF0u, unsigned2);
  EXPECT_EQ(3.5f, real2);
  EXPECT_EQ(0x81, byte2);
  EXPECT_EQ('q', character2);
  EXPECT_EQ(0, std::memcmp(bytes, bytes2, 3));
  // The text comes back cut to its first 255 characters, and the fields after it still read
  // correctly because the length sent is the cut one.
  EXPECT_EQ(std::string(text.CStr()).substr(0, 255), text2.CStr());
  EXPECT_EQ(3.0f, vector3.z);
  EXPECT_EQ(5.0f, vector4.y);
  EXPECT_EQ(9.0f, quat2.w);
}

// Chunks answer E_FAIL, while a block answers S_OK though it is not sent. None of these calls
// marks the stream as failed, which Write checks, and none adds a bit, so a class that relies on
// them loses that data silently on this stream.
TEST_F(NetStorageStreamTest, ChunksFailAndObjectsBlocksAndListsAreSkipped) {
  TERef object;
  TEObjectList list;
  TEMemoryStream block;
  TEStringList strings;
  Write([&](TEStorageStream& s) {
    EXPECT_EQ(E_FAIL, s.BeginChunk(nullptr, 1));
    EXPECT_EQ(E_FAIL, s.EndChunk(1));
    s.SerializeObject(object, nullptr, 2);
    s.SerializeObjectList(&list, nullptr, 3);
    s.SerializeEmbedded(&list, nullptr, 4);
    s.SerializeEmbeddedList(&list, nullptr, 5);
    s.SerializeObjectOfKind(object, 0, nullptr, 6);
    s.SerializeObjectListOfKind(&list, 0, nullptr, 7);
    EXPECT_EQ(S_OK, s.SerializeBlock(&block, 8));
    s.SerializeStringList(strings, 9);
    EXPECT_FALSE(s.HasValue(1));
    EXPECT_EQ(kStorageModeWrite, s.GetMode());
    EXPECT_TRUE(s.HasMode(kStorageModeWrite));
  });
  EXPECT_EQ(0, Written()->GetBitsWritten());
}

TEST_F(NetStorageStreamTest, CommandListsCarryCountClassIndexAndFields) {
  const int32_t count = nettest::RegisterWireClasses();
  // The class index takes just enough bits for the largest index, count - 1. Its width depends on
  // how many classes are registered, so both ends need the same table.
  const int32_t indexBits = TKZNetBitBuffer::BitsForRange(count - 1, 0);

  // An empty list is its six-bit count.
  TKZClientCommandList empty;
  Write([&](TEStorageStream& s) { EXPECT_EQ(S_OK, WriteCommandList(&empty, &s)); });
  EXPECT_EQ(6, Written()->GetBitsWritten());
  // Six bits still fill one whole byte when taken as bytes.
  EXPECT_EQ((std::vector<uint8_t>{0x00}), WrittenBytes());

  TKZClientCommandList list;
  TERef a, b;
  a.Adopt(new nettest::WireCommand);
  b.Adopt(new TKZGameEndsCommand);
  auto* wire = a.As<nettest::WireCommand>();
  wire->number = 42;
  wire->text = "hello";
  list.Add(a.Get());
  list.Add(b.Get());
  Write([&](TEStorageStream& s) { EXPECT_EQ(S_OK, WriteCommandList(&list, &s)); });
  // The list is picked apart by hand: 6 bits of count, then the first command's class index. A
  // lower-level read like this catches a layout change that a round trip would hide.
  TKZNetBitBuffer raw;
  raw.LoadFromBuffer(Written()->GetBytes());
  EXPECT_EQ(2u, raw.ReadValue(6));
  EXPECT_EQ(static_cast<uint64_t>(GetNetCommandClassIndex(nettest::WireCommand::kClassId)), raw.ReadValue(indexBits));

  TKZClientCommandList back;
  Read([&](TEStorageStream& s) { EXPECT_EQ(S_OK, ReadCommandList(&back, &s)); });
  ASSERT_EQ(2, back.GetCount());
  auto* wire2 = static_cast<nettest::WireCommand*>(back.GetItem(0));
  // The reader creates each command from its index, so the class is checked before the cast
  // pointer's own fields are trusted.
  ASSERT_EQ(nettest::WireCommand::kClassId, wire2->GetClassId());
  EXPECT_EQ(42, wire2->number);
  EXPECT_STREQ("hello", wire2->text.CStr());
  EXPECT_EQ(TKZGameEndsCommand::kClassId, back.GetItem(1)->GetClassId());

  // A class outside the table has no index to travel under.
  TKZClientCommandList stray;
  TERef local;
  local.Adopt(new nettest::WireCommand);
  stray.Add(local.Get());
  // This id is not in the class table. The stream fails and writes nothing, so no reader can
  // mistake part of it for an index.
  int32_t strayId = 0x7F0EFF;
  TERef strayBuffer;
  strayBuffer.Adopt(new TKZNetBitBuffer);
  TKZNetBitBufferStream stream(static_cast<TKZNetBitBuffer*>(strayBuffer.Get()), kStorageModeWrite);
  stream.SerializeIntAlias(strayId, 0);
  EXPECT_TRUE(stream.HasFailed());
  EXPECT_EQ(0, static_cast<TKZNetBitBuffer*>(strayBuffer.Get())->GetBitsWritten());
}

TEST_F(NetStorageStreamTest, ReadsPastTheEndFailTheStream) {
  int32_t value = 7;
  Write([&](TEStorageStream& s) { s.SerializeInt(value, 1); });
  // The buffer holds exactly one 32-bit integer. The first read uses it up; the second yields 0,
  // not stale data, and marks the stream as failed.
  Read(
      [&](TEStorageStream& s) {
        int32_t first = 0, second = 0;
        s.SerializeInt(first, 1);
        EXPECT_EQ(7, first);
        EXPECT_EQ(0, s.GetAvailableBytes(2));
        s.SerializeInt(second, 2);
        EXPECT_EQ(0, second);
      },
      true);
  // A byte run longer than what is left reads as zeros without reading.
  Read(
      [&](TEStorageStream& s) {
        uint8_t run[8];
        // Filled with 0xEE so that bytes the stream left untouched would be noticed. 8 bytes are
        // asked for and 4 are there, and even those 4 are not handed out: the whole run is zeroed.
        std::memset(run, 0xEE, sizeof run);
        EXPECT_EQ(4, s.GetAvailableBytes(1));
        s.SerializeBytes(run, 8, 1);
        for (uint8_t byte : run) EXPECT_EQ(0, byte);
      },
      true);
}

}  // namespace
