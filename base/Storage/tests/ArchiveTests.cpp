/*
 * Checks the storage archive format byte for byte and by round trips through the writer, the plain
 * reader and the byte-swapping reader. Values usually go through Write or ArchiveOf into a byte
 * vector, then through ReadInto or a reader built over it, either in place on a TEDataReadStream
 * or through OpaqueStream. Small record classes supply the values, with one SerializeFields
 * serving both directions. The last parts feed truncated, altered and deeply nested archives and
 * expect reported errors and bounded work. Classes that readers re-create must be registered
 * beforehand, which the Archive fixture does for the shared ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/DebugCapture.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EEmbeddedClasses.h"
#include "base/System/EDateTime.h"
#include "base/System/EDebug.h"
#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "testsupport/ByteFixture.h"

using testsupport::ByteFixture;

namespace {

// ---------------------------------------------------------------------------
// Helpers

std::vector<uint8_t> Bytes(TEMemoryStream& stream) {
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

using testsupport::DebugCapture;

// A byte stream that is not in memory as far as the readers can tell, so they
// seek and read through the stream interface.
class OpaqueStream : public TEStream {
 public:
  // Holds its own copy of the bytes, so the vector it was made from may change or go away.
  explicit OpaqueStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int32_t Read(void* buffer, int32_t count) override {
    if (count < 0 || position_ < 0 || position_ >= Size()) return 0;
    // The line above has ruled out a position at or past the end, so the difference is positive.
    const int32_t n = std::min(count, Size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  HRESULT ReadFromStream(TEStream*, int32_t) override { return E_FAIL; }
  HRESULT WriteToStream(TEStream* target, int32_t count) override {
    if (!target || count < 0 || position_ + count > Size()) return E_FAIL;
    return target->Write(bytes_.data() + position_, count) == count ? 0 : E_FAIL;
  }
  int32_t Seek(int32_t offset, int32_t origin) override {
    // The position is not clamped, just as in the memory streams; Read checks it instead.
    position_ = origin == kSeekEnd ? Size() + offset : origin == kSeekCurrent ? position_ + offset : offset;
    return position_;
  }
  int32_t GetSize() override { return Size(); }
  int32_t GetPosition() override { return position_; }
  bool IsMemoryOrigin() override { return false; }

 private:
  int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
  std::vector<uint8_t> bytes_;
  int32_t position_ = 0;
};

// ---------------------------------------------------------------------------
// Archived classes

// The object of the format's worked example.
class ExampleRecord : public TEObject {
  TE_CLASS_INFO(ExampleRecord, TEObject, 0x7FA101)

 public:
  // The ids are filed in call order (3, 20, 4, 200), not sorted. 200 is above 127, so its entry
  // needs the wide form.
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeInt(count, 3);
    stream->SerializeString(text, 20);
    stream->SerializeByte(flag, 4);
    stream->SerializeInt(big, 200);
  }
  int32_t count = 0;
  TEString text;
  uint8_t flag = 0;
  int32_t big = 0;
};

// Writes nothing.
class EmptyRecord : public TEObject {
  TE_CLASS_INFO(EmptyRecord, TEObject, 0x7FA102)
};

class Leaf : public TEObject {
  TE_CLASS_INFO(Leaf, TEObject, 0x7FA103)

 public:
  explicit Leaf(int32_t v = 0) : value(v) {}
  // Other tests rely on id 7: one files 7 both in the root and inside a Leaf to show that ids are
  // counted per chunk, and the depth-limit test reads 7 back from the root.
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeInt(value, 7);
    stream->SerializeString(name, 8);
  }
  int32_t value;
  TEString name;
};

// Never registered: a reader cannot re-create it.
class Stranger : public Leaf {
  // 0x7FA1FF is 8364543 in decimal, the number the unregistered-class message is compared with.
  TE_CLASS_INFO(Stranger, Leaf, 0x7FA1FF)

 public:
  using Leaf::Leaf;
};

// Registered, but re-created by no reader: it lives embedded only.
class EmbeddedOnly : public Leaf {
  // 0x7FA1E0 is 8364512 in decimal, as the messages print it. The class is registered and marked
  // in its own test, not in RegisterArchiveClasses.
  TE_CLASS_INFO(EmbeddedOnly, Leaf, 0x7FA1E0)

 public:
  using Leaf::Leaf;
};

// A class that archives one value of every kind.
class RichRecord : public TEObject {
  TE_CLASS_INFO(RichRecord, TEObject, 0x7FA104)

 public:
  // Serves writing and reading alike, so the order and ids here define the record's archive. The
  // hostile-length cases address these fields by number, for example 21 for the text and 23 for
  // the child, so changing an id means changing those cases too.
  void SerializeFields(TEStorageStream* stream) override {
    const bool reading = stream->HasMode(kStorageModeRead);
    stream->SerializeInt(i, 1);
    stream->SerializeIntDefault(iDefault, 5, 2);
    stream->SerializeUInt(u, 3);
    stream->SerializeByte(byte, 4);
    stream->SerializeByteDefault(byteDefault, 7, 5);
    stream->Serialize8Bytes(q, 6);
    stream->SerializeFloat(f, 7);
    stream->SerializeFloatDefault(fDefault, 1.5f, 8);
    stream->SerializeVector2(v2, 9);
    stream->SerializeVector3(v3, 10);
    const TEVector3 v3Base = {1.0f, 2.0f, 3.0f};
    stream->SerializeVector3Default(v3Default, &v3Base, 11);
    stream->SerializeQuat(quat, 12);
    stream->SerializeBool(flag, 13);
    stream->SerializeChar(letter, 14);
    stream->SerializeEnum(&e1, 1, 15);
    stream->SerializeEnum(&e2, 2, 16);
    stream->SerializeEnum(&e4, 4, 17);
    stream->SerializeEnumDefault(&e4Default, 4, 9, 18);
    // The layout string describes the eight bytes as two 4-byte integers. It matters to the
    // swapping reader, which reverses each integer by itself; the plain form stores the bytes as
    // they are.
    stream->SerializeBytes(raw, sizeof raw, 19, "ii");
    // Emptied before reading so that a record used twice keeps nothing of its earlier block,
    // whatever the read returns.
    if (reading) block.Clear();
    stream->SerializeBlock(&block, 20);
    stream->SerializeString(text, 21);
    stream->SerializeStringList(names, 22);
    stream->SerializeObject(child, this, 23);
    if (reading) items.SetCount(0);
    stream->SerializeObjectList(&items, this, 24);
    stream->SerializeEmbedded(&stamp, nullptr, 25);
    // While reading, BeginChunk fails when id 26 is absent. The two integers are then zeroed by
    // hand, since no Serialize call runs to reset them. EndChunk belongs to the successful branch
    // alone.
    if (Succeeded(stream->BeginChunk(this, 26))) {
      stream->SerializeInt(inChunk[0], 0);
      stream->SerializeInt(inChunk[1], 1);
      stream->EndChunk(26);
    } else if (reading) {
      inChunk[0] = inChunk[1] = 0;
    }
    const TEVector2 v2Base = {4.0f, 5.0f};
    stream->SerializeVector2Default(v2Default, &v2Base, 27);
    stream->SerializeEmbedded(&buffer, nullptr, 28);
    // The default is given as two halves, low then high: 1 and 2 make 0x200000001, the initial
    // value of qDefault.
    stream->Serialize8BytesDefault(qDefault, 1, 2, 29);
    stream->SerializeBoolDefault(flagDefault, true, 30);
  }

  // Every field set to a value that is stored.
  void Fill() {
    i = -12345;
    // Zero differs from this field's default of 5, so it is stored. The other fields with defaults
    // are likewise moved off them here, because a value equal to its default would be left out.
    iDefault = 0;
    u = 0xDEADBEEF;
    byte = 0xAB;
    byteDefault = 0;
    q = 0x0102030405060708ull;
    f = 3.25f;
    fDefault = -2.0f;
    v2 = {1.0f, -1.0f};
    v3 = {0.5f, 0.25f, -8.0f};
    v3Default = {0.0f, 0.0f, 0.0f};
    quat = {0.0f, 0.6f, 0.0f, 0.8f};
    flag = true;
    letter = 'Z';
    e1 = 0xF1;
    e2 = 0xBEEF;
    e4 = -7;
    e4Default = 0;
    const uint8_t rawBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(raw, rawBytes, sizeof raw);
    block.Write("BLOCK!", 6);
    text = "hello archive";
    names.Add("alpha", 0);
    // An empty string in the middle shows that the list keeps its entries and their order.
    names.Add("", 0);
    names.Add("gamma", 0);
    TERef leaf;
    // Adopt takes over the reference the new object starts with, so the object is not counted
    // twice.
    leaf.Adopt(new Leaf(41));
    static_cast<Leaf*>(leaf.Get())->name = "child";
    child = leaf;
    // These references end with the function; the list keeps the leaves alive through its own.
    TERef a, b;
    a.Adopt(new Leaf(1));
    b.Adopt(new Leaf(2));
    items.Add(a.Get());
    // The null sits between two leaves, so the round trip shows that it is dropped and the leaf
    // after it survives.
    items.Add(nullptr);
    items.Add(b.Get());
    stamp.year = 2024;
    stamp.month = 0;
    stamp.day = 29;
    stamp.millisecond = 999;
    inChunk[0] = 11;
    inChunk[1] = 22;
    v2Default = {0.0f, 0.0f};
    buffer.Allocate(5);
    std::memcpy(buffer.GetData(), "\x10\x20\x30\x40\x50", 5);
    qDefault = 0;
    flagDefault = false;
  }

  int32_t i = 0;
  // The initial values of the fields with defaults match the defaults passed in SerializeFields,
  // so they are left out when a fresh record is written.
  int32_t iDefault = 5;
  uint32_t u = 0;
  uint8_t byte = 0;
  uint8_t byteDefault = 7;
  uint64_t q = 0;
  float f = 0.0f;
  float fDefault = 1.5f;
  TEVector2 v2 = {0.0f, 0.0f};
  TEVector3 v3 = {0.0f, 0.0f, 0.0f};
  TEVector3 v3Default = {1.0f, 2.0f, 3.0f};
  TEQuaternion quat = {0.0f, 0.0f, 0.0f, 1.0f};
  bool flag = false;
  char letter = 0;
  uint8_t e1 = 0;
  uint16_t e2 = 0;
  int32_t e4 = 0;
  int32_t e4Default = 9;
  uint8_t raw[8] = {};
  TEMemoryStream block;
  TEString text;
  TEStringList names;
  TERef child;
  TEObjectList items;
  TEDateTime stamp;
  int32_t inChunk[2] = {0, 0};
  TEVector2 v2Default = {4.0f, 5.0f};
  TEDataBuffer buffer;
  uint64_t qDefault = 0x200000001ull;
  bool flagDefault = true;
};

// Compares the fields of two records, floats in vectors bit by bit through memcmp. The items list
// is not compared, because a written null is dropped on reading: 3 items become 2. The caller
// checks the list itself.
void ExpectSameRich(RichRecord& a, RichRecord& b) {
  EXPECT_EQ(a.i, b.i);
  EXPECT_EQ(a.iDefault, b.iDefault);
  EXPECT_EQ(a.u, b.u);
  EXPECT_EQ(a.byte, b.byte);
  EXPECT_EQ(a.byteDefault, b.byteDefault);
  EXPECT_EQ(a.q, b.q);
  EXPECT_EQ(a.f, b.f);
  EXPECT_EQ(a.fDefault, b.fDefault);
  EXPECT_EQ(std::memcmp(&a.v2, &b.v2, sizeof a.v2), 0);
  EXPECT_EQ(std::memcmp(&a.v3, &b.v3, sizeof a.v3), 0);
  EXPECT_EQ(std::memcmp(&a.v3Default, &b.v3Default, sizeof a.v3), 0);
  EXPECT_EQ(std::memcmp(&a.quat, &b.quat, sizeof a.quat), 0);
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.letter, b.letter);
  EXPECT_EQ(a.e1, b.e1);
  EXPECT_EQ(a.e2, b.e2);
  EXPECT_EQ(a.e4, b.e4);
  EXPECT_EQ(a.e4Default, b.e4Default);
  EXPECT_EQ(std::memcmp(a.raw, b.raw, sizeof a.raw), 0);
  // A fatal assertion leaves this helper but not the calling test. It guards the memcmp below,
  // which would read past the shorter buffer if the sizes differed.
  ASSERT_EQ(a.block.GetSize(), b.block.GetSize());
  EXPECT_EQ(std::memcmp(a.block.GetBuffer(), b.block.GetBuffer(), static_cast<size_t>(a.block.GetSize())), 0);
  EXPECT_STREQ(a.text.CStr(), b.text.CStr());
  ASSERT_EQ(a.names.GetCount(), b.names.GetCount());
  for (int32_t n = 0; n < a.names.GetCount(); ++n)
    EXPECT_STREQ(a.names.GetItem(n)->CStr(), b.names.GetItem(n)->CStr());
  // Both must be set or both empty before the objects are dereferenced.
  ASSERT_EQ(bool(a.child), bool(b.child));
  if (a.child) {
    EXPECT_EQ(a.child->GetClassId(), b.child->GetClassId());
    EXPECT_EQ(static_cast<Leaf*>(a.child.Get())->value, static_cast<Leaf*>(b.child.Get())->value);
  }
  EXPECT_EQ(a.stamp.year, b.stamp.year);
  EXPECT_EQ(a.stamp.day, b.stamp.day);
  EXPECT_EQ(a.stamp.millisecond, b.stamp.millisecond);
  EXPECT_EQ(a.inChunk[0], b.inChunk[0]);
  EXPECT_EQ(a.inChunk[1], b.inChunk[1]);
  EXPECT_EQ(std::memcmp(&a.v2Default, &b.v2Default, sizeof a.v2Default), 0);
  ASSERT_EQ(a.buffer.GetSize(), b.buffer.GetSize());
  if (a.buffer.GetSize()) {
    EXPECT_EQ(std::memcmp(a.buffer.GetData(), b.buffer.GetData(), static_cast<size_t>(a.buffer.GetSize())), 0);
  }
  EXPECT_EQ(a.qDefault, b.qDefault);
  EXPECT_EQ(a.flagDefault, b.flagDefault);
}

// One link of a chain: a value, the next link, and an embedded list that
// writing always files (as a saved game files its content packs).
class ChainLink : public TEObject {
  TE_CLASS_INFO(ChainLink, TEObject, 0x7FA105)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeInt(value, 1);
    stream->SerializeObject(next, this, 2);
    stream->SerializeEmbedded(&packs, this, 3);
  }
  int32_t value = 0;
  TERef next;
  TEIntList packs;
};

// Registers the classes that readers have to create from a class id. Stranger and EmbeddedOnly are
// missing on purpose: the one must stay unknown, and the other is registered by the test that uses
// it.
void RegisterArchiveClasses() {
  RegisterObjectClass<ExampleRecord>();
  RegisterObjectClass<EmptyRecord>();
  RegisterObjectClass<Leaf>();
  RegisterObjectClass<RichRecord>();
  RegisterObjectClass<TEObjectList>();
  RegisterObjectClass<TEDateTime>();
  RegisterObjectClass<TEDataBuffer>();
  RegisterObjectClass<ChainLink>();
}

class Archive : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so a test may rely on the registrations without
  // repeating them.
  static void SetUpTestSuite() { RegisterArchiveClasses(); }
};

// The archive of the object's own values (root chunk).
template <class Fn>
std::vector<uint8_t> Write(Fn fill) {
  // The stream is declared outside the inner block because the writer finishes the archive when it
  // is destroyed. Taking the bytes while the writer still lives could miss what it has not yet put
  // out.
  TEMemoryStream out;
  {
    TEWriteStorageStream writer(&out);
    fill(writer);
  }
  return Bytes(out);
}

std::vector<uint8_t> ArchiveOf(TEObject& object) {
  return Write([&](TEStorageStream& s) { object.Serialize(&s); });
}

// Reads the bytes into the object; the reader's error.
HRESULT ReadInto(TEObject& object, const std::vector<uint8_t>& bytes) {
  // The vector is const, so this picks the read-only constructor and the bytes cannot change
  // during the read.
  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  object.Serialize(&reader);
  return reader.GetError();
}

// ---------------------------------------------------------------------------
// Format

TEST_F(Archive, WorkedExampleIsByteExactAlsoAsObjectValue) {
  ExampleRecord record;
  record.count = 7;
  record.text = "abc";
  record.flag = 0;
  record.big = 300;
  // 0x82 means two narrow entries and, by the high bit, wide ones, whose count 1 follows in four
  // bytes. Then come the narrow pairs {3, 0} and {20, 4}, the wide pair {200, 11} and the data: 7
  // in four bytes, length 3 with "abc", and 300. Offsets count from the end of the directory: 4 +
  // 4 + 3 = 11. The flag is 0 and has no entry.
  const ByteFixture own{0x82, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x14, 0x04, 0xC8, 0x00, 0x00, 0x00,
                        0x0B, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x61,
                        0x62, 0x63, 0x2C, 0x01, 0x00, 0x00};
  EXPECT_EQ(ArchiveOf(record), own.Vector());

  // Under id 1 of another chunk: {1, 0} then the class id and the same bytes.
  TERef held(&record);
  // The object's archive is embedded unchanged because its offsets count from its own directory,
  // not from the start of the outer chunk.
  const auto nested = Write([&](TEStorageStream& s) { s.SerializeObject(held, nullptr, 1); });
  ByteFixture expected;
  expected.Bytes({0x01, 0x01, 0x00}).LE32(ExampleRecord::kClassId).Append(own);
  EXPECT_EQ(nested, expected.Vector());

  ExampleRecord back;
  // Set to something else first, so the check for 0 proves that the reader resets a value whose id
  // is absent.
  back.flag = 9;
  EXPECT_EQ(ReadInto(back, own.Vector()), S_OK);
  EXPECT_EQ(back.count, 7);
  EXPECT_STREQ(back.text.CStr(), "abc");
  EXPECT_EQ(back.flag, 0);
  EXPECT_EQ(back.big, 300);
}

TEST_F(Archive, EmptyRootAndEmptyObjectValue) {
  // A chunk without values is a single directory byte announcing zero entries.
  EXPECT_EQ(Write([](TEStorageStream&) {}), std::vector<uint8_t>{0x00});

  TERef empty;
  empty.Adopt(new EmptyRecord);
  const auto bytes = Write([&](TEStorageStream& s) { s.SerializeObject(empty, nullptr, 0); });
  // An object without fields still takes five bytes, the class id and an empty directory, which
  // sets it apart from a null reference, which files nothing.
  EXPECT_EQ(bytes, ByteFixture().Bytes({0x01, 0x00, 0x00}).LE32(EmptyRecord::kClassId).U8(0).Vector());

  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  TERef back;
  reader.SerializeObject(back, nullptr, 0);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetClassId(), EmptyRecord::kClassId);
  // The reader has kept no reference of its own: the one in back is all that is left.
  EXPECT_EQ(back->GetRefCount(), 1);
}

TEST_F(Archive, EntryIsNarrowUpToId127AndOffset255) {
  std::vector<uint8_t> pad(256, 0xEE);
  struct Case {
    int32_t padding;  // bytes in front of the integer
    int32_t id;
    ByteFixture directory;
  };
  // Ids up to 127 and offsets up to 255 fit a narrow pair. The first case sits on both limits; the
  // second passes the id limit and the third the offset limit, and either one alone makes the
  // entry wide.
  const Case cases[] = {
      {255, 127, ByteFixture{0x02, 0x00, 0x00, 0x7F, 0xFF}},
      {0, 128, ByteFixture{0x80}.LE32(1).LE32(128).LE32(0)},
      {256, 0x10, ByteFixture{0x81}.LE32(1).Bytes({0x00, 0x00}).LE32(0x10).LE32(256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int32_t value = 0x01020304;
    const auto bytes = Write([&](TEStorageStream& s) {
      // The padding sits under id 0 except when the integer is alone.
      if (c.padding) s.SerializeBytes(pad.data(), c.padding, 0);
      s.SerializeInt(value, c.id);
    });
    ByteFixture expected = c.directory;
    // The padding is appended after the directory, so the integer lands at the offset the
    // directory names.
    expected.Bytes(pad.data(), static_cast<size_t>(c.padding)).LE32(0x01020304);
    EXPECT_EQ(bytes, expected.Vector());
    int32_t back = 0;
    TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    TEReadStorageStream reader(&in);
    reader.SerializeInt(back, c.id);
    EXPECT_EQ(back, 0x01020304);
  }
}

TEST_F(Archive, MoreThan127NarrowEntriesSpillIntoWideForm) {
  uint8_t values[128];
  // Values run from 1 to 128: a byte of 0 would be left out and spoil the entry count.
  for (int32_t id = 0; id < 128; ++id) values[id] = static_cast<uint8_t>(id + 1);
  const auto bytes = Write([&](TEStorageStream& s) {
    for (int32_t id = 0; id < 128; ++id) s.SerializeByte(values[id], id);
  });
  // 127 narrow entries, then id 127 at offset 127 in the wide form.
  ASSERT_EQ(bytes.size(), 1u + 4 + 127 * 2 + 8 + 128);
  // The seven low bits hold at most 127 narrow entries. Id 127 at offset 127 would fit a narrow
  // pair, but as the 128th entry it has to go wide.
  EXPECT_EQ(bytes[0], 0x80 | 127);
  EXPECT_EQ(ByteFixture().Bytes(bytes.data() + 1, 4).Vector(), ByteFixture().LE32(1).Vector());
  // The wide entry follows the first byte, the 4-byte wide count and 254 bytes of narrow pairs, so
  // it begins at 259.
  EXPECT_EQ(ByteFixture().Bytes(bytes.data() + 5 + 254, 8).Vector(), ByteFixture().LE32(127).LE32(127).Vector());
  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  // Read from the top down, so the first lookup needs the wide entry and the later ones go back to
  // the narrow ones.
  for (int32_t id = 127; id >= 0; --id) {
    uint8_t back = 0;
    reader.SerializeByte(back, id);
    EXPECT_EQ(back, id + 1);
  }
  EXPECT_EQ(reader.GetError(), S_OK);
}

TEST_F(Archive, DefaultsAreLeftOutAndNaNIsAlwaysStored) {
  DebugCapture debug;
  const auto nothing = Write([](TEStorageStream& s) {
    int32_t zero = 0, five = 5;
    uint32_t uzero = 0;
    // Negative zero compares equal to zero, so it is left out as well, although its bits differ.
    float negativeZero = -0.0f, half = 0.5f;
    uint8_t byteZero = 0, byteSeven = 7;
    bool no = false, yes = true;
    char nul = 0;
    uint64_t q = 0, q12 = 0x200000001ull;
    TEVector2 v2 = {-0.0f, 0.0f};
    TEVector3 v3 = {0.0f, -0.0f, 0.0f}, v3d = {1, 2, 3};
    TEQuaternion identity = {0.0f, -0.0f, 0.0f, 1.0f};
    TEString empty;
    TEStringList noNames;
    TEMemoryStream noBlock;
    TERef noObject;
    uint32_t enumNine = 9;
    s.SerializeInt(zero, 1);
    s.SerializeIntDefault(five, 5, 2);
    s.SerializeUInt(uzero, 3);
    s.SerializeFloat(negativeZero, 4);
    s.SerializeFloatDefault(half, 0.5f, 5);
    s.SerializeByte(byteZero, 6);
    s.SerializeByteDefault(byteSeven, 7, 7);
    s.SerializeBool(no, 8);
    s.SerializeBoolDefault(yes, true, 9);
    s.SerializeChar(nul, 10);
    s.Serialize8Bytes(q, 11);
    s.Serialize8BytesDefault(q12, 1, 2, 12);
    s.SerializeVector2(v2, 13);
    s.SerializeVector3(v3, 14);
    s.SerializeVector3Default(v3d, &v3d, 15);
    s.SerializeQuat(identity, 16);
    s.SerializeString(empty, 17);
    s.SerializeStringList(noNames, 18);
    s.SerializeBlock(&noBlock, 19);
    s.SerializeObject(noObject, nullptr, 20);
    s.SerializeBytes(&zero, 0, 21);
    s.SerializeEnumDefault(&enumNine, 4, 9, 22);
  });
  // None of the values left an entry, so just the empty directory remains.
  EXPECT_EQ(nothing, std::vector<uint8_t>{0x00});

  const float nan = std::nanf("");
  // NaN equals nothing, itself included, so it is stored even when the default is the same NaN.
  // SerializeEnum, which takes no default, stores its zero too.
  const auto stored = Write([&](TEStorageStream& s) {
    float a = nan, b = nan;
    uint32_t zeroEnum = 0;
    s.SerializeFloat(a, 1);
    s.SerializeFloatDefault(b, nan, 2);
    s.SerializeEnum(&zeroEnum, 4, 3);
  });
  // One byte for the count, three narrow pairs and three 4-byte values make 19 bytes. The enum's
  // value is the last and starts at 1 + 6 + 8 = 15.
  EXPECT_EQ(stored.size(), 1u + 6 + 12);
  EXPECT_EQ(stored[0], 3);
  EXPECT_EQ(ByteFixture().Bytes(stored.data() + 15, 4).Vector(), ByteFixture().LE32(0).Vector());
  EXPECT_TRUE(debug.Messages().empty());
}

TEST_F(Archive, AbsentIdsGiveTheDocumentedValues) {
  const std::vector<uint8_t> empty{0x00};
  TEDataReadStream in(empty.data(), 1);
  TEReadStorageStream r(&in);
  // The variables start at values other than the expected ones, so an untouched variable would be
  // noticed. The exception is the byte array, which must stay as it is.
  int32_t i = 3, iDefault = 3;
  float f = -1.0f, fDefault = 0.0f;
  TEQuaternion quat = {1, 1, 1, 1};
  TEVector2 v2 = {1, 1}, v2d = {1, 1};
  TEVector3 v3 = {1, 1, 1}, v3d = {1, 1, 1};
  const TEVector2 v2Base = {6, 7};
  const TEVector3 v3Base = {6, 7, 8};
  uint8_t bytes[3] = {1, 2, 3};
  uint16_t e2 = 0xFFFF, e2d = 0;
  uint64_t q = 5;
  bool flag = false;
  TEString text("keep?");
  TEStringList names;
  names.Add("x", 1);
  TEMemoryStream block;
  r.SerializeInt(i, 1);
  r.SerializeIntDefault(iDefault, 42, 2);
  r.SerializeFloat(f, 3);
  r.SerializeFloatDefault(fDefault, 2.5f, 4);
  r.SerializeQuat(quat, 5);
  r.SerializeVector2(v2, 6);
  r.SerializeVector2Default(v2d, &v2Base, 7);
  r.SerializeVector3(v3, 8);
  r.SerializeVector3Default(v3d, &v3Base, 9);
  r.SerializeBytes(bytes, 3, 10);
  r.SerializeEnum(&e2, 2, 11);
  // The default is wider than the 2-byte enum and is cut to it: 0x12345 becomes 0x2345.
  r.SerializeEnumDefault(&e2d, 2, 0x12345, 12);
  r.Serialize8BytesDefault(q, 1, 2, 13);
  r.SerializeBoolDefault(flag, true, 14);
  r.SerializeString(text, 15);
  r.SerializeStringList(names, 16);
  // An absent block has its own result, -1, while the reader's error below stays S_OK.
  EXPECT_EQ(r.SerializeBlock(&block, 17), -1);
  EXPECT_EQ(r.BeginChunk(nullptr, 18), E_FAIL);
  EXPECT_EQ(r.EndChunk(18), E_FAIL);
  EXPECT_FALSE(r.HasValue(1));

  EXPECT_EQ(i, 0);
  EXPECT_EQ(iDefault, 42);
  EXPECT_FALSE(std::signbit(f));
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(fDefault, 2.5f);
  EXPECT_TRUE(IsIdentityQuat(quat));
  EXPECT_EQ(v2.x + v2.y, 0.0f);
  EXPECT_EQ(v2d.x, 6.0f);
  EXPECT_TRUE(IsZeroVector3(v3));
  EXPECT_FALSE(Vector3Differs(v3d, v3Base));
  // SerializeBytes leaves its target alone when the id is absent: 1 + 2 + 3 is still 6.
  EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 6);
  EXPECT_EQ(e2, 0);
  EXPECT_EQ(e2d, 0x2345);
  EXPECT_EQ(q, 0x200000001ull);
  EXPECT_TRUE(flag);
  EXPECT_EQ(text.GetCharacters(), nullptr);
  EXPECT_EQ(names.GetCount(), 0);
  EXPECT_EQ(block.GetSize(), 0);
  // Absent ids and the refused chunk calls are not errors of the archive, so none of them may have
  // set the error.
  EXPECT_EQ(r.GetError(), S_OK);
}

TEST_F(Archive, EveryKindRoundTripsInAnyReadOrderAndThroughAnOpaqueStream) {
  RichRecord source;
  source.Fill();
  const auto bytes = ArchiveOf(source);

  RichRecord back;
  ASSERT_EQ(ReadInto(back, bytes), S_OK);
  ExpectSameRich(source, back);
  ASSERT_EQ(back.items.GetCount(), 2);  // the null item is not kept
  EXPECT_EQ(static_cast<Leaf*>(back.items.GetItem(0))->value, 1);
  EXPECT_EQ(static_cast<Leaf*>(back.items.GetItem(1))->value, 2);

  // The same bytes read through the stream interface, by a reader whose values
  // are asked for backwards.
  OpaqueStream opaque(bytes);
  TEReadStorageStream reader(&opaque);
  TEString text;
  int32_t chunk1 = 0, chunk0 = 0;
  uint32_t u = 0;
  int32_t i = 0;
  // Inside the chunk, ids 1 and 0 mean its own two integers. Until EndChunk returns to the root,
  // id 1 does not reach the record's field i.
  ASSERT_EQ(reader.BeginChunk(nullptr, 26), S_OK);
  reader.SerializeInt(chunk1, 1);
  reader.SerializeInt(chunk0, 0);
  EXPECT_EQ(reader.EndChunk(26), S_OK);
  reader.SerializeString(text, 21);
  reader.SerializeUInt(u, 3);
  reader.SerializeInt(i, 1);
  EXPECT_EQ(chunk0, 11);
  EXPECT_EQ(chunk1, 22);
  EXPECT_STREQ(text.CStr(), "hello archive");
  EXPECT_EQ(u, 0xDEADBEEF);
  EXPECT_EQ(i, -12345);
  EXPECT_EQ(reader.GetError(), S_OK);

  // Written again, the read object gives the same archive except for the
  // list's end marker, which reading drops.
  RichRecord again;
  // Writes the record just read and reads that once more. The first archive is not compared byte
  // for byte, because it holds an end marker that the second lacks.
  ASSERT_EQ(ReadInto(again, ArchiveOf(back)), S_OK);
  ExpectSameRich(back, again);
}

TEST_F(Archive, ObjectListsKeepTheirIdsAndEndMarker) {
  TERef a, b;
  a.Adopt(new EmptyRecord);
  b.Adopt(new EmptyRecord);
  const uint32_t cid = EmptyRecord::kClassId;
  struct Case {
    std::vector<TEObject*> items;
    ByteFixture chunk;  // the nested chunk of the list under id 1
  };
  // An item's id is its index, so a null in the middle leaves a gap: ids 0 and 2. Each empty
  // object takes 5 bytes, which gives the offsets 5 and 10. A null at the end is filed as a zero
  // class id under its index, marking the list's length. An empty list still files an empty chunk.
  const Case cases[] = {
      {{a.Get(), nullptr, b.Get()}, ByteFixture{0x02, 0x00, 0x00, 0x02, 0x05}.LE32(cid).U8(0).LE32(cid).U8(0)},
      {{a.Get(), b.Get(), nullptr},
       ByteFixture{0x03, 0x00, 0x00, 0x01, 0x05, 0x02, 0x0A}.LE32(cid).U8(0).LE32(cid).U8(0).LE32(0)},
      {{}, ByteFixture{0x00}},
  };
  for (const Case& c : cases) {
    TEObjectList list;
    for (TEObject* item : c.items) list.Add(item);
    const auto bytes = Write([&](TEStorageStream& s) { s.SerializeObjectList(&list, nullptr, 1); });
    EXPECT_EQ(bytes, (ByteFixture{0x01, 0x01, 0x00}.Append(c.chunk).Vector()));

    TEObjectList back;
    TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    TEReadStorageStream reader(&in);
    reader.SerializeObjectList(&back, nullptr, 1);
    // Reading closes the gap and drops the end marker, so both filled lists come back with two
    // items.
    EXPECT_EQ(back.GetCount(), c.items.empty() ? 0 : 2);
    for (int32_t n = 0; n < back.GetCount(); ++n) {
      ASSERT_NE(back.GetItem(n), nullptr);
      EXPECT_EQ(back.GetItem(n)->GetRefCount(), 1);
    }
  }
}

TEST_F(Archive, ListSerializeReplacesContentsAndSkipsUnregisteredClasses) {
  TEObjectList list;
  TERef a, stranger, b;
  a.Adopt(new Leaf(1));
  stranger.Adopt(new Stranger(2));
  b.Adopt(new Leaf(3));
  list.Add(a.Get());
  list.Add(stranger.Get());
  list.Add(b.Get());
  const auto bytes = ArchiveOf(list);

  DebugCapture debug;
  TEObjectList back;
  TERef old;
  old.Adopt(new Leaf(99));
  // Put in beforehand to show that reading replaces the contents instead of appending to them.
  back.Add(old.Get());
  ASSERT_EQ(ReadInto(back, bytes), S_OK);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(static_cast<Leaf*>(back.GetItem(0))->value, 1);
  EXPECT_EQ(static_cast<Leaf*>(back.GetItem(1))->value, 3);
  // The list has released its reference to the item it replaced.
  EXPECT_EQ(old->GetRefCount(), 1);
  // The stranger in the middle is reported once and skipped, and the leaf behind it is still read.
  EXPECT_EQ(debug.Messages(), std::vector<std::string>{"4:Unregistered ClassID found(CID:8364543)"});
}

TEST_F(Archive, ObjectsOfAnUnexpectedKindAreNotCreated) {
  TEObjectList list;
  TERef leaf, empty;
  leaf.Adopt(new Leaf(5));
  empty.Adopt(new EmptyRecord);
  list.Add(leaf.Get());
  list.Add(empty.Get());
  const auto bytes = Write([&](TEStorageStream& s) {
    s.SerializeObjectList(&list, nullptr, 1);
    s.SerializeObject(empty, nullptr, 2);
  });
  DebugCapture debug;
  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  TEObjectList back;
  reader.SerializeObjectListOfKind(&back, Leaf::kClassId, nullptr, 1);
  // Starts out holding an object, so the check below shows that a refused one leaves the reference
  // empty, not unchanged.
  TERef single(leaf);
  reader.SerializeObjectOfKind(single, Leaf::kClassId, nullptr, 2);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetItem(0)->GetClassId(), Leaf::kClassId);
  EXPECT_FALSE(single);
  // 8364290 is EmptyRecord's id 0x7FA102. It appears twice, once for the list item and once for
  // the single object.
  EXPECT_EQ(debug.Messages(), (std::vector<std::string>{"4:Unexpected ClassID found(CID:8364290)",
                                                        "4:Unexpected ClassID found(CID:8364290)"}));
}

TEST_F(Archive, EmbeddedOnlyClassesAreReadOnlyInPlace) {
  RegisterObjectClass<EmbeddedOnly>();
  ASSERT_TRUE(MarkClassEmbeddedOnly(EmbeddedOnly::kClassId));
  // Marking a class a second time also succeeds.
  ASSERT_TRUE(MarkClassEmbeddedOnly(EmbeddedOnly::kClassId));
  EXPECT_FALSE(IsClassEmbeddedOnly(Leaf::kClassId));
  TEObjectList list;
  TERef leaf, owned;
  leaf.Adopt(new Leaf(5));
  owned.Adopt(new EmbeddedOnly(6));
  list.Add(owned.Get());
  list.Add(leaf.Get());
  // Writing does not care about the mark: the same object is filed as a list item, as a single
  // object and embedded. The restriction takes effect when a reader would have to create the
  // object.
  const auto bytes = Write([&](TEStorageStream& s) {
    s.SerializeObjectList(&list, nullptr, 1);
    s.SerializeObject(owned, nullptr, 2);
    s.SerializeEmbedded(owned.Get(), nullptr, 3);
  });
  DebugCapture debug;
  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  TEObjectList back;
  reader.SerializeObjectList(&back, nullptr, 1);
  TERef single;
  reader.SerializeObject(single, nullptr, 2);
  // Here the object already exists, so the reader has nothing to create and just fills in the
  // fields.
  EmbeddedOnly inPlace;
  reader.SerializeEmbedded(&inPlace, nullptr, 3);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetItem(0)->GetClassId(), Leaf::kClassId);
  EXPECT_FALSE(single);
  EXPECT_EQ(inPlace.value, 6);
  EXPECT_EQ(debug.Messages(), (std::vector<std::string>{"4:Unexpected ClassID found(CID:8364512)",
                                                        "4:Unexpected ClassID found(CID:8364512)"}));
}

TEST_F(Archive, DuplicateAndNegativeIdsAreRefused) {
  DebugCapture debug;
  int32_t first = 1, second = 2, nine = 9, three = 3, negative = 4;
  TERef leaf;
  leaf.Adopt(new Leaf(70));  // files id 7 in its own chunk
  const auto bytes = Write([&](TEStorageStream& s) {
    s.SerializeInt(first, 7);
    s.SerializeInt(second, 7);
    s.SerializeObject(leaf, nullptr, 1);
    s.SerializeInt(nine, 9);
    s.SerializeInt(three, 3);
    s.SerializeInt(three, 3);
    // A chunk needs a free id as well: 9 already belongs to an integer, so no chunk is opened and
    // the following values stay in the root.
    EXPECT_EQ(s.BeginChunk(nullptr, 9), E_FAIL);
    s.SerializeInt(negative, -1);
    EXPECT_EQ(s.BeginChunk(nullptr, -5), E_FAIL);
    EXPECT_EQ(s.GetError(), E_FAIL);
  });
  // The messages come in call order. Id 7 is reported once, for the second integer, and the 7
  // inside the leaf is not, because ids must be unique within one chunk and not across the
  // archive.
  EXPECT_EQ(debug.Messages(),
            (std::vector<std::string>{"1:Property Double Defined (ID:7)", "1:Property Double Defined (ID:3)",
                                      "1:Property Double Defined (ID:9)", "1:Invalid Property ID (ID:-1)",
                                      "1:Invalid Property ID (ID:-5)"}));
  EXPECT_EQ(bytes[0], 4);  // ids 7, 1, 9, 3
  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  int32_t back = 0;
  reader.SerializeInt(back, 7);
  // The first value filed under an id stays; the refused one does not replace it.
  EXPECT_EQ(back, 1);
}

TEST_F(Archive, ARepeatedIdIsTakenOnceWhenAllowedAndReadBackInWrittenOrder) {
  DebugCapture debug;
  int32_t first = 11, second = 22, third = 33, other = 5;
  const auto bytes = Write([&](TEStorageStream& s) {
    s.AllowRepeatedId(8);  // the next value under 8 is the first: it uses the permission
    s.SerializeInt(first, 8);
    s.AllowRepeatedId(8);
    s.SerializeInt(second, 8);
    s.SerializeInt(third, 8);  // the permission was used up
    s.AllowRepeatedId(4);
    s.SerializeInt(other, 6);  // another id does not take it
    s.SerializeInt(other, 6);
  });
  EXPECT_EQ(debug.Messages(), (std::vector<std::string>{"1:Property Double Defined (ID:8)",
                                                        "1:Property Double Defined (ID:6)"}));
  // Five values were offered and two refused, which leaves three entries.
  EXPECT_EQ(bytes[0], 3);  // ids 8, 8, 6
  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  int32_t a = 0, b = 0;
  // Two reads of the same id step through its entries: the first gives 11, the second 22.
  reader.SerializeInt(a, 8);
  reader.SerializeInt(b, 8);
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, 22);
}

// Directories whose ids are not in ascending order: values are found in any
// read order, ids between them are absent, and a repeated id whose second
// entry is wide (its value lies past byte 255, after the narrow entries) is
// read back in written order, in place and through a stream.
TEST_F(Archive, OutOfOrderDirectoriesAndASplitRepeatedIdReadInWrittenOrder) {
  // The directory puts id 9 before id 3, and the stored integers equal their ids.
  const std::vector<uint8_t> outOfOrder = {
      0x02,              // two narrow entries
      9, 0, 3, 4,        // id 9 at 0, id 3 at 4
      9, 0, 0, 0, 3, 0, 0, 0};
  // The values 1, 7 and 2 lie at offsets 0, 4 and 8. The two entries for 100 stand in different
  // parts of the directory, the narrow one first.
  const std::vector<uint8_t> split = {
      0x82, 1, 0, 0, 0,  // two narrow entries, one wide
      100, 0, 7, 4,      // id 100 at 0, id 7 at 4
      100, 0, 0, 0, 8, 0, 0, 0,  // id 100 again, at 8
      1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0};
  struct Case {
    const std::vector<uint8_t>* bytes;
    std::vector<int32_t> ids;       // read in this order
    std::vector<int32_t> expected;  // -1: absent
  };
  // Sets the order of reading against the order of filing. The repeated id is read at the start,
  // at the end and with another id in front, and gives 1 before 2 in all three.
  const Case cases[] = {
      {&outOfOrder, {3, 5, 9}, {3, -1, 9}},   {&outOfOrder, {9, 5, 3}, {9, -1, 3}},
      {&outOfOrder, {5, 9, 3, 10}, {-1, 9, 3, -1}}, {&split, {100, 100}, {1, 2}},
      {&split, {7, 100, 100, 50}, {7, 1, 2, -1}},  {&split, {100, 100, 7}, {1, 2, 7}},
  };
  for (const Case& c : cases) {
    // Runs the same reads over memory the reader can use in place and over a source it has to seek
    // in.
    for (bool inPlace : {true, false}) {
      TEDataReadStream memory(c.bytes->data(), static_cast<int32_t>(c.bytes->size()));
      OpaqueStream opaque(*c.bytes);
      TEReadStorageStream reader(inPlace ? static_cast<TEStream*>(&memory) : &opaque);
      std::vector<int32_t> got;
      for (int32_t id : c.ids) {
        int32_t value = 0;
        // With -1 as the default, an absent id can be told from a stored value.
        reader.SerializeIntDefault(value, -1, id);
        got.push_back(value);
      }
      EXPECT_EQ(got, c.expected) << "first id " << c.ids[0] << (inPlace ? " in place" : " through a stream");
      EXPECT_EQ(reader.GetError(), S_OK);
    }
  }
}

// Long directories out of order, pairs of equal ids each: nearly sorted (the
// two smallest ids filed last, as resources file their data place after their
// fields) and wholly reversed (past the insertion budget, so merged). Every
// id is found, each pair in filing order, ids between and around absent.
TEST_F(Archive, LongOutOfOrderDirectoriesKeepEqualIdsInFilingOrder) {
  constexpr int32_t kPairs = 150;
  // Builds the archive by hand with all entries wide: the byte 0x80, a 4-byte count, the id and
  // offset pairs, then the values. Each value is the entry's filing index, so a read tells which
  // entry it found.
  auto build = [](const std::vector<int32_t>& ids) {
    std::vector<uint8_t> bytes = {0x80};
    auto put32 = [&bytes](uint32_t v) {
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    put32(static_cast<uint32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
      put32(static_cast<uint32_t>(ids[i]));
      put32(static_cast<uint32_t>(4 * i));
    }
    for (size_t i = 0; i < ids.size(); ++i) put32(static_cast<uint32_t>(i));  // value: filing index
    return bytes;
  };
  // Both directories have 300 entries. The first runs 20, 20, 30, 30 up to 1490, 1490 and ends
  // with 10, 10, 0, 0; the second runs from 1490 down to 0.
  std::vector<int32_t> nearly, reversed;
  for (int32_t k = 2; k < kPairs; ++k) nearly.insert(nearly.end(), {10 * k, 10 * k});
  nearly.insert(nearly.end(), {10, 10, 0, 0});
  for (int32_t k = kPairs - 1; k >= 0; --k) reversed.insert(reversed.end(), {10 * k, 10 * k});
  for (const std::vector<int32_t>* ids : {&nearly, &reversed}) {
    const std::vector<uint8_t> bytes = build(*ids);
    for (bool inPlace : {true, false}) {
      TEDataReadStream memory(bytes.data(), static_cast<int32_t>(bytes.size()));
      OpaqueStream opaque(bytes);
      TEReadStorageStream reader(inPlace ? static_cast<TEStream*>(&memory) : &opaque);
      for (int32_t k = 0; k < kPairs; ++k) {
        int32_t first = -1, second = -1, between = 0;
        reader.SerializeIntDefault(first, -1, 10 * k);
        // An absent id is looked up between the two halves of a pair; it must not make the second
        // read start again at the first entry.
        reader.SerializeIntDefault(between, -1, 10 * k + 5);
        reader.SerializeIntDefault(second, -1, 10 * k);
        ASSERT_GE(first, 0) << "id " << 10 * k;
        EXPECT_EQ((*ids)[static_cast<size_t>(first)], 10 * k);
        // The two entries of a pair are filed next to each other, so their indices differ by one.
        // A sort that swapped equal ids would give first - 1.
        EXPECT_EQ(second, first + 1) << "id " << 10 * k;
        EXPECT_EQ(between, -1);
      }
      int32_t above = 0;
      reader.SerializeIntDefault(above, -1, 10 * kPairs);
      EXPECT_EQ(above, -1);
      EXPECT_EQ(reader.GetError(), S_OK);
    }
  }
}

TEST_F(Archive, WriterHasValueAndExplicitChunks) {
  int32_t x = 10, y = 20;
  const auto bytes = Write([&](TEStorageStream& s) {
    EXPECT_FALSE(s.HasValue(4));
    s.SerializeInt(x, 4);
    EXPECT_TRUE(s.HasValue(4));
    EXPECT_FALSE(s.HasValue(3));
    // No chunk is open yet, so there is nothing to end.
    EXPECT_EQ(s.EndChunk(5), E_FAIL);
    ASSERT_EQ(s.BeginChunk(nullptr, 5), S_OK);
    EXPECT_FALSE(s.HasValue(4));  // a new chunk
    s.SerializeInt(x, 0);
    s.SerializeInt(y, 1);
    EXPECT_EQ(s.EndChunk(5), S_OK);
    EXPECT_TRUE(s.HasValue(5));
  });
  // The root has two entries, 4 at offset 0 and 5 at offset 4. The chunk then carries its own
  // directory, whose offsets start again at 0.
  const ByteFixture expected =
      ByteFixture{0x02, 0x04, 0x00, 0x05, 0x04}.LE32(10).Bytes({0x02, 0x00, 0x00, 0x01, 0x04}).LE32(10).LE32(20);
  EXPECT_EQ(bytes, expected.Vector());
}

TEST_F(Archive, WriterClosesExplicitChunksLeftOpen) {
  // A value leaving a chunk open inside its own, and the writer destroyed with
  // one open.
  class Careless : public EmptyRecord {
   public:
    // Opens chunk 2 and returns without ending it, so the writer has to close it when the embedded
    // value is finished.
    void SerializeFields(TEStorageStream* stream) override {
      int32_t v = 8;
      stream->BeginChunk(nullptr, 2);
      stream->SerializeInt(v, 3);
    }
  };
  Careless careless;
  int32_t v = 6, w = 5;
  const auto bytes = Write([&](TEStorageStream& s) {
    s.SerializeEmbedded(&careless, nullptr, 0);
    // Must land in the root. Were chunk 2 still open, id 1 would be filed there and the read of id
    // 1 below would not find 6.
    s.SerializeInt(v, 1);
    s.BeginChunk(nullptr, 9);
    s.SerializeInt(w, 0);
  });
  TEDataReadStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&in);
  int32_t back = 0;
  reader.SerializeInt(back, 1);
  EXPECT_EQ(back, 6);
  // Follows the nesting the writer should have made: chunk 0 is the embedded value and chunk 2 the
  // one it left open, holding id 3.
  ASSERT_EQ(reader.BeginChunk(nullptr, 0), S_OK);
  ASSERT_EQ(reader.BeginChunk(nullptr, 2), S_OK);
  reader.SerializeInt(back, 3);
  EXPECT_EQ(back, 8);
  EXPECT_EQ(reader.EndChunk(2), S_OK);
  EXPECT_EQ(reader.EndChunk(0), S_OK);
  // Both chunks are closed by now, so a further EndChunk has nothing to match.
  EXPECT_EQ(reader.EndChunk(0), E_FAIL);
  ASSERT_EQ(reader.BeginChunk(nullptr, 9), S_OK);
  reader.SerializeInt(back, 0);
  EXPECT_EQ(back, 5);
  EXPECT_EQ(reader.EndChunk(9), S_OK);
  EXPECT_EQ(reader.GetError(), S_OK);
}

TEST_F(Archive, AnObjectHoldingItselfStopsAtTheDepthLimit) {
  class Looped : public Leaf {
   public:
    // Files the object within itself, so without a limit the writing would never end.
    void SerializeFields(TEStorageStream* stream) override {
      Leaf::SerializeFields(stream);
      stream->SerializeObject(self, nullptr, 9);
    }
    TERef self;
  };
  Looped looped;
  looped.value = 3;
  looped.self = &looped;
  TEMemoryStream out;
  TEWriteStorageStream writer(&out);
  looped.Serialize(&writer);
  // Complete returns the writer's result while the writer still exists; letting it be destroyed
  // would give no value to check.
  EXPECT_EQ(writer.Complete(), E_FAIL);
  // Breaks the cycle before the object goes out of scope, since its own member would otherwise
  // still hold a reference to it then.
  looped.self.ReleaseRef();
  // What was written is a valid archive: reading it ends cleanly.
  out.SetPosition(0);
  TEReadStorageStream reader(&out);
  int32_t value = 0;
  reader.SerializeInt(value, 7);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(reader.GetError(), S_OK);
}

// A root link holding `children` nested links through id 2, none of them
// holding its list: the archive a writer cannot make once the deepest list
// would lie past the depth limit.
ByteFixture ChainArchive(int32_t children) {
  // For two children the bytes are 01 02 00, class id, 01 02 00, class id, 00. Each link but the
  // last has one entry, id 2 at offset 0, and the last has an empty directory. It is meant for at
  // least one child, as the root names one in any case.
  ByteFixture f{0x01, 0x02, 0x00};
  for (int32_t level = 1; level <= children; ++level) {
    f.LE32(ChainLink::kClassId);
    if (level < children)
      f.Bytes({0x01, 0x02, 0x00});
    else
      f.U8(0x00);
  }
  return f;
}

// Counts the links below the root; the root itself is not included.
int32_t ChainLength(const ChainLink& root) {
  int32_t n = 0;
  for (TEObject* link = root.next.Get(); link; link = static_cast<ChainLink*>(link)->next.Get()) ++n;
  return n;
}

TEST_F(Archive, WhatAReaderAcceptsAWriterWritesAgain) {
  DebugCapture debug;
  // The cases lie on both sides of the limit, 255 being the longest chain that still reads.
  const struct {
    int32_t children;
    bool reads;
  } cases[] = {{254, true}, {255, true}, {256, false}, {257, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children);
    const ByteFixture bytes = ChainArchive(c.children);
    ChainLink root;
    const HRESULT read = ReadInto(root, std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()));
    EXPECT_EQ(Succeeded(read), c.reads);
    // Whatever was read, also after a refusal, writes again and reads back
    // to the same archive.
    TEMemoryStream out;
    {
      TEWriteStorageStream writer(&out);
      root.Serialize(&writer);
      // Asserted before the writer goes away, because the bytes are compared as a complete archive
      // below.
      ASSERT_EQ(writer.Complete(), S_OK);
    }
    const std::vector<uint8_t> written = Bytes(out);
    ChainLink again;
    ASSERT_EQ(ReadInto(again, written), S_OK);
    EXPECT_EQ(ArchiveOf(again), written);
    EXPECT_EQ(ChainLength(again), ChainLength(root));
    // A refused read keeps the links made before the limit was met, so the chain comes out
    // shortened, not empty.
    EXPECT_EQ(ChainLength(root), c.reads ? c.children : kMaxStorageChunkDepth - 1);
  }
  // The writer stops where the reader does: the deepest writable chain has
  // 255 children, and one more link makes writing fail.
  ChainLink root;
  ChainLink* tail = &root;
  // Hangs 256 links below the root, one more than can be written.
  for (int32_t i = 0; i < 256; ++i) {
    TERef link;
    link.Adopt(new ChainLink);
    tail->next = link;
    tail = static_cast<ChainLink*>(link.Get());
  }
  TEMemoryStream out;
  TEWriteStorageStream writer(&out);
  root.Serialize(&writer);
  EXPECT_EQ(writer.Complete(), E_FAIL);
}

TEST_F(Archive, BlockFollowedByAnIntegerAndReaderPosition) {
  TEMemoryStream block;
  block.Write("0123456789", 10);
  int32_t after = 77;
  TEMemoryStream out;
  out.Write("xy", 2);  // the archive starts at position 2
  {
    TEWriteStorageStream writer(&out);
    EXPECT_EQ(writer.SerializeBlock(&block, 1), S_OK);
    writer.SerializeInt(after, 2);
  }
  // The archive begins behind the two foreign bytes. A reader starts where its stream stands, so
  // the position has to be set before it is built.
  out.SetPosition(2);
  TEReadStorageStream reader(&out);
  TEMemoryStream back;
  int32_t afterBack = 0;
  EXPECT_EQ(reader.SerializeBlock(&back, 1), S_OK);
  reader.SerializeInt(afterBack, 2);
  EXPECT_EQ(back.GetSize(), 10);
  EXPECT_EQ(std::memcmp(back.GetBuffer(), "0123456789", 10), 0);
  EXPECT_EQ(afterBack, 77);
  EXPECT_EQ(reader.SerializeBlock(&out, 1), E_FAIL);  // never into its own source
}

TEST_F(Archive, ReadingAnAbsentObjectReleasesTheHeldOne) {
  TERef held;
  held.Adopt(new Leaf(1));
  TEObject* raw = held.Get();
  // A second reference keeps the object alive after the reader lets go of it, so its count can
  // still be read. The Release at the end gives it back.
  raw->AddRef();
  const std::vector<uint8_t> empty{0x00};
  TEDataReadStream in(empty.data(), 1);
  TEReadStorageStream reader(&in);
  reader.SerializeObject(held, nullptr, 3);
  EXPECT_FALSE(held);
  EXPECT_EQ(raw->GetRefCount(), 1);
  raw->Release();
}

TEST_F(Archive, DateTimeAndDataBufferFields) {
  TEDateTime stamp;
  stamp.year = 2001;
  stamp.day = 2;
  // The ids are 10, 11 and 12 for year, month and day at offsets 0, 4 and 8. The month is filed
  // although it is 0.
  const ByteFixture stampBytes = ByteFixture{0x03, 0x0A, 0x00, 0x0B, 0x04, 0x0C, 0x08}.LE32(2001).LE32(0).LE32(2);
  EXPECT_EQ(ArchiveOf(stamp), stampBytes.Vector());
  TEDataBuffer buffer;
  buffer.Allocate(3);
  std::memcpy(buffer.GetData(), "abc", 3);
  const auto bytes = ArchiveOf(buffer);
  EXPECT_EQ(bytes, (ByteFixture{0x02, 0x0A, 0x00, 0x0B, 0x04}.LE32(3).Tag("abc").Vector()));
  TEDataBuffer back;
  ASSERT_EQ(ReadInto(back, bytes), S_OK);
  ASSERT_EQ(back.GetSize(), 3);
  EXPECT_EQ(std::memcmp(back.GetData(), "abc", 3), 0);

  // A size larger than the archive holds allocates nothing.
  auto huge = bytes;
  // The size field starts after the 5-byte directory, at bytes 5 to 8 with the lowest first.
  // Clearing byte 5 and setting byte 8 to 0x40 turns 3 into 0x40000000.
  huge[5] = 0x00;
  huge[8] = 0x40;  // 0x40000000
  EXPECT_EQ(ReadInto(back, huge), E_FAIL);
  EXPECT_EQ(back.GetSize(), 0);
}

// ---------------------------------------------------------------------------
// Byte-swapped archives

// The root of a swapped archive: the flag under 5555, then one value of each
// converted kind.
ByteFixture SwappedArchive(bool withFlag) {
  ByteFixture data;
  std::vector<std::pair<int32_t, int32_t>> entries;
  // Records the id with the current length of the data as its offset, so it has to be called
  // before the value is appended.
  auto at = [&](int32_t id) { entries.push_back({id, static_cast<int32_t>(data.size())}); };
  at(1);
  data.BE32(300);
  at(2);
  data.BEF32(1.5f);
  at(3);
  data.BEF32(1.0f).BEF32(2.0f).BEF32(3.0f);
  at(4);
  data.BEF32(0.0f).BEF32(0.6f).BEF32(0.0f).BEF32(0.8f);
  at(5);
  data.BE64(0x0102030405060708ull);
  at(6);
  data.BE32(3).Tag("abc");
  at(7);
  data.BE32(2).BE32(1).Tag("a").BE32(2).Tag("bc");
  at(8);
  data.BE32(0x11223344);  // enum width 4
  at(9);
  data.U8(0x7A).Zeros(3);  // enum width 1: the byte at the offset
  at(10);
  data.BE32(0xBEEF);     // enum width 2
  at(11);
  data.BE32(0x01020304).BE32(0x05060708);  // bytes with layout "ii"
  at(12);
  data.LE32(2).Tag("ok");                  // block: length not converted
  at(13);
  data.BEF32(7.0f).BEF32(8.0f);
  if (withFlag) {
    at(kByteSwapFlagId);
    data.U8(1);
  }
  ByteFixture archive;
  int32_t narrow = 0;
  // The data stays well under 256 bytes, so the id alone decides the form of an entry here. With
  // the flag, 13 narrow entries and one wide one make the first byte 0x8D.
  for (auto& e : entries) narrow += e.first <= 127 ? 1 : 0;
  const int32_t wide = static_cast<int32_t>(entries.size()) - narrow;
  archive.U8(static_cast<uint8_t>(narrow | (wide ? 0x80 : 0)));
  if (wide) archive.LE32(static_cast<uint32_t>(wide));
  for (auto& e : entries)
    if (e.first <= 127) archive.U8(static_cast<uint8_t>(e.first)).U8(static_cast<uint8_t>(e.second));
  // Counts, ids and offsets are little-endian even in a swapped archive; the conversion applies to
  // the values.
  for (auto& e : entries)
    if (e.first > 127) archive.LE32(static_cast<uint32_t>(e.first)).LE32(static_cast<uint32_t>(e.second));
  return archive.Append(data);
}

TEST_F(Archive, SwappingReaderConvertsNumbersButNotBytesOrBlocks) {
  const ByteFixture archive = SwappedArchive(true);
  TEDataReadStream in(archive.data(), archive.Size32());
  TEReadSwapStorageStream r(&in);
  EXPECT_TRUE(r.IsByteSwapped());
  EXPECT_EQ(r.GetByteSwapFlag(), 1);
  int32_t i = 0;
  float f = 0;
  TEVector3 v3;
  TEQuaternion quat;
  uint64_t q = 0;
  TEString text;
  TEStringList names;
  uint32_t e4 = 0;
  uint8_t e1 = 0;
  uint16_t e2 = 0;
  uint8_t raw[8];
  uint8_t rawAbsent[4] = {1, 2, 3, 4};
  TEMemoryStream block;
  TEVector2 v2;
  r.SerializeInt(i, 1);
  r.SerializeFloat(f, 2);
  r.SerializeVector3InRange(v3, 0.0f, 512.0f, 3);
  r.SerializeQuat(quat, 4);
  r.Serialize8Bytes(q, 5);
  r.SerializeString(text, 6);
  r.SerializeStringList(names, 7);
  r.SerializeEnum(&e4, 4, 8);
  r.SerializeEnum(&e1, 1, 9);
  r.SerializeEnum(&e2, 2, 10);
  r.SerializeBytes(raw, 8, 11, "ii");
  // Id 99 is absent, so the four bytes must come back untouched, neither filled nor swapped.
  r.SerializeBytes(rawAbsent, 4, 99, "i");
  EXPECT_EQ(r.SerializeBlock(&block, 12), S_OK);
  r.SerializeVector2Alias(v2, 13);
  EXPECT_EQ(i, 300);
  EXPECT_EQ(f, 1.5f);
  // Weighting the components checks all three and their order at once: 1 + 2 * 10 + 3 * 100 = 321.
  EXPECT_EQ(v3.x + v3.y * 10 + v3.z * 100, 321.0f);
  EXPECT_EQ(quat.y, 0.6f);
  EXPECT_EQ(quat.w, 0.8f);
  EXPECT_EQ(q, 0x0102030405060708ull);
  EXPECT_STREQ(text.CStr(), "abc");
  ASSERT_EQ(names.GetCount(), 2);
  EXPECT_STREQ(names.GetItem(1)->CStr(), "bc");
  EXPECT_EQ(e4, 0x11223344u);
  EXPECT_EQ(e1, 0x7A);
  EXPECT_EQ(e2, 0xBEEF);
  // Each integer is reversed within its own four bytes, and the two keep their places.
  EXPECT_EQ(ByteFixture().Bytes(raw, 8).Vector(), ByteFixture().LE32(0x01020304).LE32(0x05060708).Vector());
  EXPECT_EQ(rawAbsent[0] * 1000 + rawAbsent[3], 1004);
  EXPECT_EQ(block.GetSize(), 2);
  EXPECT_EQ(v2.y, 8.0f);
  EXPECT_EQ(r.GetError(), S_OK);

  // Without the flag the swapping reader reads little-endian, like the plain one.
  const ByteFixture plain = SwappedArchive(false);
  TEDataReadStream in2(plain.data(), plain.Size32());
  TEReadSwapStorageStream r2(&in2);
  EXPECT_FALSE(r2.IsByteSwapped());
  r2.SerializeInt(i, 1);
  // 300 is 0x0000012C, stored big-endian as 00 00 01 2C. Taken as little-endian, those bytes give
  // 0x2C010000.
  EXPECT_EQ(i, 0x2C010000);
}

// ---------------------------------------------------------------------------
// Damaged archives

// Reads the bytes as a RichRecord through both kinds of source and both
// readers; returns whether every read reported failure.
bool ReadDamaged(const std::vector<uint8_t>& bytes) {
  bool allFailed = true;
  // The low bit of kind selects the source and the next one the reader, which gives all four
  // combinations.
  for (int kind = 0; kind < 4; ++kind) {
    RichRecord back;
    std::vector<uint8_t> copy = bytes;  // exact-size heap block: overreads trip the sanitizer
    TEDataReadStream block(copy.data(), static_cast<int32_t>(copy.size()));
    OpaqueStream opaque(bytes);
    TEStream* source = kind & 1 ? static_cast<TEStream*>(&opaque) : &block;
    if (kind & 2) {
      TEReadSwapStorageStream reader(source);
      back.Serialize(&reader);
      allFailed = allFailed && reader.HasFailed();
    } else {
      TEReadStorageStream reader(source);
      back.Serialize(&reader);
      allFailed = allFailed && reader.HasFailed();
    }
  }
  return allFailed;
}

TEST_F(Archive, TruncatedOrFlippedArchivesReadCleanly) {
  RichRecord source;
  source.Fill();
  const auto bytes = ArchiveOf(source);
  DebugCapture debug;  // keeps the unregistered-class reports of flipped ids out of the log
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    // A cut anywhere, even of the last byte alone, has to be reported by all four readings.
    EXPECT_TRUE(ReadDamaged(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut))));
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= flip;
      // The result is ignored because a changed byte may still give a valid archive, such as
      // another integer value. What counts is that reading ends without a crash.
      ReadDamaged(damaged);
    }
  }
}

TEST_F(Archive, HostileLengthsCountsAndOffsetsAreBounded) {
  DebugCapture debug;
  struct Case {
    const char* what;
    ByteFixture bytes;
  };
  // The second byte of the narrow cases is a field id of RichRecord: 0x0A the vector, 0x14 the
  // block, 0x15 the text, 0x16 the names, 0x17 the child, 0x18 the items, 0x19 the stamp and 0x1A
  // the explicit chunk. Each case breaks one length, count or offset, so the failure can be traced
  // to it.
  const Case cases[] = {
      {"wide count past the end", ByteFixture{0x80}.LE32(0x7FFFFFFF)},
      {"negative wide count", ByteFixture{0x80}.LE32(0x80000000u)},
      {"narrow entries past the end", ByteFixture{0x7F, 0x00, 0x00}},
      {"offset past the end", ByteFixture{0x01, 0x15, 0xF0}.LE32(1)},
      {"negative wide offset", ByteFixture{0x80}.LE32(1).LE32(21).LE32(0xFFFFFFFFu).Tag("abcd")},
      {"string length past the end", ByteFixture{0x01, 0x15, 0x00}.LE32(0x7FFFFFF0).Tag("abc")},
      {"negative string length", ByteFixture{0x01, 0x15, 0x00}.LE32(0xFFFFFFFFu).Tag("abc")},
      {"block length past the end", ByteFixture{0x01, 0x14, 0x00}.LE32(0x10000000).Tag("abc")},
      {"string list count past the end", ByteFixture{0x01, 0x16, 0x00}.LE32(0x40000000).LE32(1).Tag("a")},
      {"child directory past the end", ByteFixture{0x01, 0x17, 0x00}.LE32(Leaf::kClassId).U8(0x80).LE32(1000)},
      {"object list chunk past the end", ByteFixture{0x01, 0x18, 0x00}.U8(0x7F)},
      // Directories that lie outside the data: the archive ends where a
      // nested directory should start, or an entry points past its end.
      {"child cut before its directory", ByteFixture{0x01, 0x17, 0x00}.LE32(Leaf::kClassId)},
      {"object list cut before its directory", ByteFixture{0x01, 0x18, 0x00}},
      {"embedded entry offset past the end", ByteFixture{0x01, 0x19, 0x09}.Zeros(2)},
      {"explicit chunk offset past the end", ByteFixture{0x01, 0x1A, 0x04}.Zeros(4)},
      {"wide entry offset past the end", ByteFixture{0x80}.LE32(1).LE32(25).LE32(0x7FFFFFF0)},
      {"value that is cut short", ByteFixture{0x01, 0x0A, 0x00}.F32(1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RichRecord back;
    TEDataReadStream in(c.bytes.data(), c.bytes.Size32());
    TEReadStorageStream reader(&in);
    back.Serialize(&reader);
    EXPECT_EQ(reader.GetError(), E_FAIL);
    // A refused value ends up empty, not half filled, and fields without an entry have their usual
    // empty value.
    EXPECT_EQ(back.text.GetCharacters(), nullptr);
    EXPECT_EQ(back.names.GetCount(), 0);
    EXPECT_EQ(back.block.GetSize(), 0);
    EXPECT_FALSE(back.child);
    EXPECT_TRUE(IsZeroVector3(back.v3));
  }
}

TEST_F(Archive, SelfReferencingAndSharedChunksEndInBoundedWork) {
  DebugCapture debug;
  // Lists nested 300 deep: reading stops at the depth limit instead of
  // running out of stack.
  ByteFixture deep{0x01, 0x00, 0x00};
  // Each list level adds two chunks: the list's own fields, with its items under id 1, and the
  // chunk of the items, with the next list under id 0.
  for (int32_t level = 0; level < 300; ++level)
    deep.LE32(TEObjectList::kClassId).Bytes({0x01, 0x01, 0x00}).Bytes({0x01, 0x00, 0x00});
  deep.LE32(EmptyRecord::kClassId).U8(0);
  {
    TEDataReadStream in(deep.data(), deep.Size32());
    TEReadStorageStream reader(&in);
    TERef root;
    reader.SerializeObject(root, nullptr, 0);
    EXPECT_EQ(reader.GetError(), E_FAIL);
    int32_t depth = 0;
    // Follows the first item down through the lists that were made before the reader gave up.
    for (TEObject* list = root.Get(); list; list = static_cast<TEObjectList*>(list)->GetItem(0)) ++depth;
    EXPECT_GT(depth, 100);
    // Since a list uses two chunk levels, at most half the depth limit can be lists.
    EXPECT_LE(depth, kMaxStorageChunkDepth / 2);
  }
  // Twenty levels, each a list chunk of 100 entries that all name the next
  // level: 100^20 objects if every entry were followed.
  ByteFixture shared;
  const int32_t levels = 20;
  shared.Bytes({0x01, 0x00, 0x00});
  for (int32_t level = 0; level < levels; ++level) {
    shared.LE32(TEObjectList::kClassId).Bytes({0x01, 0x01, 0x00});
    shared.U8(100);
    // The ids 0 to 99 all have offset 0, so the hundred entries point at the same bytes, the class
    // id that starts the next level.
    for (int32_t n = 0; n < 100; ++n) shared.U8(static_cast<uint8_t>(n)).U8(0);
  }
  shared.LE32(EmptyRecord::kClassId).U8(0);
  {
    TEDataReadStream in(shared.data(), shared.Size32());
    TEReadStorageStream reader(&in);
    TERef root;
    reader.SerializeObject(root, nullptr, 0);
    // The nesting of twenty lists is far below the depth limit, so the error has to come from a
    // bound on the amount of work.
    EXPECT_EQ(reader.GetError(), E_FAIL);
  }
}

}  // namespace
