/*
 * Tests a store that maps 32-bit keys to typed entries, each made of a type and two 32-bit words,
 * where a data entry also owns a heap block. The tests start with single values, then go on to
 * comparing and copying, the byte form, locking across threads, and finally the store that the
 * network control thread fills with its own keys. Tests mostly write by name and read back by the
 * key computed from that name, so both routes must reach one entry. Declaring an entry clears it,
 * which is why the tests declare first and set values afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "testsupport/ByteFixture.h"

namespace {

using Store = TKZPropertyStore;
using testsupport::ByteFixture;

uint32_t PropertyStoreKey(const char* name) { return Store::KeyOf(name); }

// The text starts as "stale" so that an empty result proves GetString overwrote it, rather than
// leaving it alone for an absent key or a missing block.
std::string StringOf(Store& store, uint32_t key) {
  TEString text("stale");
  store.GetString(key, text);
  return text.CStr();
}

// Copies the bytes into a vector because the stream, and the buffer it owns, end with this call.
// EXPECT is used since gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
std::vector<uint8_t> PropertyStoreSerialised(Store& store) {
  TEMemoryStream stream;
  EXPECT_EQ(store.WriteToStream(&stream), S_OK);
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Hands the result code back unchecked, because some callers expect S_OK and others feed damaged
// bytes and expect E_FAIL.
HRESULT ReadBytes(Store& store, const std::vector<uint8_t>& bytes) {
  TEDataReadStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
  return store.ReadFromStream(&stream);
}

// Installs the thread heap slot so that the store's heap scopes take effect,
// and puts the thread back on the C runtime afterwards.
class PropertyStoreHeap : public ::testing::Test {
 protected:
  // The order matters: the old heap is saved before the slot is cleared, so TearDown has the right
  // one to restore. If the first assertion fails, gtest still runs TearDown, which then installs
  // the null that previous_ starts with.
  void SetUp() override {
    ASSERT_TRUE(AllocThreadHeapSlot());
    previous_ = GetThreadHeap();
    SetThreadHeap(nullptr);
    ASSERT_EQ(heap_.CreateDefault(), S_OK);
  }
  void TearDown() override { SetThreadHeap(previous_); }

  TEDLHeap heap_;

 private:
  TEHeap* previous_ = nullptr;
};

// ---------------------------------------------------------------------------
// Typed access

TEST(PropertyStore, KeysAreTheCaseSensitiveCrcOfTheName) {
  // 0xCBF43926 is the well-known check value of standard CRC-32 over these nine digits, so it
  // fixes the polynomial, the bit order and the final inversion at once. Serialised data stores
  // keys rather than names, so a different hash would no longer match it.
  EXPECT_EQ(PropertyStoreKey("123456789"), 0xCBF43926u);
  EXPECT_NE(PropertyStoreKey("GameSpeed"), PropertyStoreKey("gamespeed"));
}

// Setters and getters work on the raw words and do not convert. 1.5f has the bits 0x3FC00000, and
// GetInt returns just those. Set64 puts the low half in the first word and the high half in the
// second, which is also the word that GetLength reports.
TEST(PropertyStore, GettersReadTheWordsWhateverTheDeclaredType) {
  Store store;
  const uint32_t key = PropertyStoreKey("GameSpeed");
  store.Declare(key, Store::kTypeFloat);
  store.SetFloat(1.5f, key);
  EXPECT_EQ(static_cast<uint32_t>(store.GetInt(key)), 0x3FC00000u);
  EXPECT_EQ(store.GetFloat(key), 1.5f);
  EXPECT_EQ(store.GetType(key), Store::kTypeFloat);

  store.SetInt(0x12345601, key);
  EXPECT_TRUE(store.GetBool(key));
  store.SetBool(false, key);  // the lowest byte only
  EXPECT_EQ(store.GetInt(key), 0x12345600);

  store.Set64(0x0123456789ABCDEFull, key);
  EXPECT_EQ(store.Get64(key), 0x0123456789ABCDEFull);
  EXPECT_EQ(static_cast<uint32_t>(store.GetInt(key)), 0x89ABCDEFu);
  EXPECT_EQ(store.GetLength(key), 0x01234567u) << "the second word";
}

TEST(PropertyStore, UndeclaredKeysReadAsZeroAndAreCreatedUntyped) {
  Store store;
  // GetType and GetCount only look, so the store is still empty after them. The value getters
  // below do insert an entry for a missing key: five reads and one write by name make the count 6,
  // all with type 0.
  EXPECT_EQ(store.GetType(7), -1);
  EXPECT_EQ(store.GetCount(), 0);
  EXPECT_EQ(store.GetInt(7), 0);
  EXPECT_EQ(store.GetFloat(8), 0.0f);
  EXPECT_FALSE(store.GetBool(9));
  EXPECT_EQ(store.Get64(10), 0u);
  EXPECT_EQ(StringOf(store, 11), "");
  store.SetIntByName("Written", 4);
  EXPECT_EQ(store.GetCount(), 6);
  for (uint32_t key : {7u, 8u, 9u, 10u, 11u, PropertyStoreKey("Written")}) EXPECT_EQ(store.GetType(key), 0) << key;
}

TEST(PropertyStore, DeclareResetsTheValueAndFreesTheBlock) {
  Store store;
  const uint32_t flag = PropertyStoreKey("GameIsPaused");
  // 0x101 sets a bit above the lowest byte as well. GetBool alone would not notice if Declare
  // cleared just that byte, so the whole word is checked too.
  store.SetInt(0x101, flag);
  store.Declare(flag, Store::kTypeBool);
  EXPECT_FALSE(store.GetBool(flag));
  EXPECT_EQ(store.GetInt(flag), 0);

  const uint32_t text = PropertyStoreKey("ChatMessage");
  store.Declare(text, Store::kTypeData);
  store.SetStringByName("ChatMessage", "hello");
  // The stored length counts the terminating zero: five letters give 6.
  EXPECT_EQ(store.GetLength(text), 6u);
  store.Declare(text, Store::kTypeData);
  EXPECT_EQ(store.GetLength(text), 0u);
  EXPECT_EQ(StringOf(store, text), "");
}

// The size argument of GetData goes both ways: the caller passes the room in its buffer and gets
// back the number of bytes copied. It must therefore be set again before each call, or the last
// result would limit the next read.
TEST(PropertyStore, DataBlocksFollowTheirLength) {
  Store store;
  const uint32_t key = PropertyStoreKey("GameSettings");
  store.Declare(key, Store::kTypeData);
  const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t same[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  const uint8_t longer[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint8_t out[16] = {};

  store.SetData(first, 8, key);
  // A second write of equal length must still replace the contents, which the read below confirms
  // by finding the nines.
  store.SetData(same, 8, key);
  int32_t size = 16;
  store.GetData(out, &size, key);
  ASSERT_EQ(size, 8);
  EXPECT_EQ(std::memcmp(out, same, 8), 0);

  store.SetData(longer, 12, key);
  size = 5;  // a smaller buffer gets what fits
  std::memset(out, 0, sizeof out);
  store.GetData(out, &size, key);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(std::memcmp(out, longer, 5), 0);
  EXPECT_EQ(out[5], 0);
  EXPECT_EQ(store.GetLength(key), 12u);

  // Zero and negative lengths both leave the entry with no block and length 0, so a negative count
  // never reaches the length word.
  for (int32_t length : {0, -3}) {
    store.SetData(first, length, key);
    size = 16;
    store.GetData(out, &size, key);
    EXPECT_EQ(size, 0) << length;
    EXPECT_EQ(store.GetLength(key), 0u) << length;
  }
}

TEST(PropertyStore, Set64OnABlockFreesTheBlockSoItsLengthCannotLie) {
  Store store;
  const uint32_t key = PropertyStoreKey("LastError");
  store.SetStringByName("LastError", "Game States Went Out Of Sync!");
  // The second word doubles as the block length, so this value puts 0xFFFFFFFF there while the
  // first word becomes 0. GetData must report 0 bytes instead of trusting that length.
  store.Set64(0xFFFFFFFF00000000ull, key);
  int32_t size = 64;
  char out[64];
  store.GetData(out, &size, key);
  EXPECT_EQ(size, 0);
  Store copy;
  copy.Declare(key, Store::kTypeData);
  store.Declare(key, Store::kTypeData);
  store.Set64(0xFFFFFFFF00000000ull, key);  // a data entry whose length word is huge
  const std::vector<uint8_t> bytes = PropertyStoreSerialised(store);
  // The 16 bytes are the entry count, then the key, the type and a block length of 0, with no
  // payload after them.
  EXPECT_EQ(bytes.size(), 4u + 4 + 4 + 4) << "written as an empty block";
  EXPECT_EQ(ReadBytes(copy, bytes), S_OK);
}

TEST(PropertyStore, GetStringYieldsAtMost255Characters) {
  Store store;
  const uint32_t key = PropertyStoreKey("SessionURL");
  EXPECT_EQ(StringOf(store, PropertyStoreKey("Absent")), "");
  store.Declare(key, Store::kTypeData);
  EXPECT_EQ(StringOf(store, key), "") << "declared, no block";

  struct Case {
    size_t length;
    size_t expected;
  };
  // The cases stand on both sides of the limit: 255 characters come back whole, while 256 lose
  // their last one.
  for (const Case& c : {Case{1, 1}, Case{254, 254}, Case{255, 255}, Case{256, 255}, Case{300, 255}}) {
    const std::string text(c.length, 'u');
    store.SetStringByName("SessionURL", text.c_str());
    EXPECT_EQ(StringOf(store, key), text.substr(0, c.expected)) << c.length;
  }
  store.SetStringByName("SessionURL", "");
  EXPECT_EQ(store.GetLength(key), 0u);
  store.SetStringByName("SessionURL", nullptr);
  EXPECT_EQ(StringOf(store, key), "");

  const char unterminated[4] = {'a', 'b', 'c', 'd'};  // a data block that is no text
  // These four bytes have no terminator, so GetString has to stop at the block length rather than
  // search for a zero.
  store.SetData(unterminated, 4, key);
  EXPECT_EQ(StringOf(store, key), "abcd");
}

TEST_F(PropertyStoreHeap, EntriesAndBlocksComeFromTheStoresHeap) {
  TEDLHeap other;
  ASSERT_EQ(other.CreateDefault(), S_OK);
  SetThreadHeap(&other);  // whatever heap the caller has installed
  {
    Store store(&heap_);
    store.SetStringByName("ChatMessage", "hi");
    EXPECT_EQ(heap_.GetLiveBlockCount(), 2) << "the entry array and the block";
    EXPECT_EQ(other.GetLiveBlockCount(), 0);
    EXPECT_EQ(GetThreadHeap(), &other) << "the caller's heap comes back";
    // Clear frees the data block but keeps the entry array, so one live block remains until the
    // store itself is destroyed at the end of this scope.
    store.Clear();
    EXPECT_EQ(heap_.GetLiveBlockCount(), 1);
  }
  EXPECT_EQ(heap_.GetLiveBlockCount(), 0);
  // The local heap is destroyed when the test body ends, before TearDown runs, so the thread slot
  // must stop pointing at it here.
  SetThreadHeap(nullptr);
}

// ---------------------------------------------------------------------------
// Comparing and copying

TEST(PropertyStore, EqualsComparesByType) {
  // Builds an entry directly from its words, without a store, so that types and bit patterns can
  // be paired freely. For floats the comparison is numeric: zero equals minus zero although the
  // bits differ, and a NaN differs from itself although the bits match. Type 0 and the unknown
  // type 9 never compare equal, even with identical words.
  auto value = [](int32_t type, uint32_t first, uint32_t second = 0) {
    TKZStoreValue v;
    v.type = type;
    v.first = first;
    v.second = second;
    return v;
  };
  const uint32_t minusZero = 0x80000000u;
  struct Case {
    TKZStoreValue a;
    TKZStoreValue b;
    bool equal;
  };
  const Case cases[] = {
      {value(1, 5), value(1, 5), true},
      {value(1, 5), value(3, 5), false},
      {value(2, 1, 2), value(2, 1, 3), false},
      {value(2, 1, 2), value(2, 1, 2), true},
      {value(3, 0), value(3, minusZero), true},  // as floats
      {value(3, 0x7FC00000u), value(3, 0x7FC00000u), false},
      {value(4, 0x101), value(4, 0x201), true},  // lowest bytes
      {value(4, 0), value(4, 1), false},
      {value(5, 0), value(5, 0), true},  // two empty blocks
      {value(0, 0), value(0, 0), false},
      {value(9, 0), value(9, 0), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Store::Equals(&cases[i].a, &cases[i].b), cases[i].equal) << i;
  const TKZStoreValue one = value(1, 1);
  EXPECT_FALSE(Store::Equals(&one, nullptr));
  EXPECT_FALSE(Store::Equals(nullptr, &one));
}

TEST(PropertyStore, EqualsByNameComparesBlocksWithoutCreatingEntries) {
  Store a;
  Store b;
  for (Store* s : {&a, &b}) s->DeclareByName("VexilLogin", Store::kTypeData);
  a.SetStringByName("VexilLogin", "player");
  EXPECT_FALSE(Store::EqualsByName("VexilLogin", a, b));
  b.SetStringByName("VexilLogin", "player");
  EXPECT_TRUE(Store::EqualsByName("VexilLogin", a, b));
  // The length stays the same and only the last letter differs, so the comparison has to go
  // through the bytes up to the end.
  b.SetStringByName("VexilLogin", "playes");
  EXPECT_FALSE(Store::EqualsByName("VexilLogin", a, b));
  // A name absent from both stores counts as unequal. The counts below show that asking did not
  // insert it, unlike a read through a getter.
  EXPECT_FALSE(Store::EqualsByName("Missing", a, b));
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(b.GetCount(), 1);
}

TEST_F(PropertyStoreHeap, CopyDuplicatesBlocksIntoTheDestinationsHeap) {
  TEDLHeap destinationHeap;
  ASSERT_EQ(destinationHeap.CreateDefault(), S_OK);
  Store source(&heap_);
  Store destination(&destinationHeap);
  source.DeclareByName("Music Volume", Store::kTypeFloat);
  source.SetFloat(0.25f, PropertyStoreKey("Music Volume"));
  source.DeclareByName("VexilLogin", Store::kTypeData);
  source.SetStringByName("VexilLogin", "name");
  source.DeclareByName("Subtitles", Store::kTypeBool);

  // CopyAll takes the source first, while CopyEntry below takes the destination first. Both return
  // whether anything was copied, not whether the call succeeded, so false here means that nothing
  // had to change.
  EXPECT_TRUE(Store::CopyAll(source, destination));
  EXPECT_EQ(destination.GetCount(), 3);
  EXPECT_EQ(destination.GetFloat(PropertyStoreKey("Music Volume")), 0.25f);
  EXPECT_EQ(destination.GetType(PropertyStoreKey("VexilLogin")), Store::kTypeData);
  EXPECT_EQ(StringOf(destination, PropertyStoreKey("VexilLogin")), "name");
  // The float and the flag live inside the entry array, so only the string needs a block of its
  // own.
  EXPECT_EQ(destinationHeap.GetLiveBlockCount(), 2) << "entry array and the block copy";
  EXPECT_FALSE(Store::CopyAll(source, destination)) << "already equal";
  EXPECT_FALSE(Store::CopyEntry(destination, source, PropertyStoreKey("VexilLogin")));

  source.SetStringByName("VexilLogin", "other");
  EXPECT_TRUE(Store::CopyEntry(destination, source, PropertyStoreKey("VexilLogin")));
  EXPECT_EQ(StringOf(destination, PropertyStoreKey("VexilLogin")), "other");
  source.Clear();  // the copies are the destination's own
  EXPECT_EQ(StringOf(destination, PropertyStoreKey("VexilLogin")), "other");
  EXPECT_FALSE(Store::CopyEntry(destination, source, PropertyStoreKey("VexilLogin"))) << "absent in the source";
}

TEST(PropertyStore, UndeclaredEntriesAlwaysCopyButNeverOntoThemselves) {
  Store source;
  Store destination;
  source.SetData("xy", 2, 42);  // undeclared, with a block
  EXPECT_TRUE(Store::CopyAll(source, destination));
  EXPECT_TRUE(Store::CopyAll(source, destination)) << "undeclared values are never equal";
  // Type 0 never compares equal, so an equality check alone would not stop this self-copy. The
  // block must survive it, as the read below shows; replacing the destination's block first would
  // destroy the source.
  EXPECT_FALSE(Store::CopyEntry(source, source, 42));
  EXPECT_FALSE(Store::CopyAll(source, source));
  char out[2];
  int32_t size = 2;
  source.GetData(out, &size, 42);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(std::memcmp(out, "xy", 2), 0);
}

// ---------------------------------------------------------------------------
// Serialised form

// One entry of every type, declared out of key order.
void FillEveryType(Store& store) {
  // Keys 1 to 5 equal their type numbers, which lets other tests declare matching entries in a
  // loop. Key 6 has type 0 and carries no value.
  store.Declare(6, Store::kTypeUndeclared);
  store.Declare(5, Store::kTypeData);
  store.Declare(4, Store::kTypeBool);
  store.Declare(3, Store::kTypeFloat);
  store.Declare(2, Store::kType64);
  store.Declare(1, Store::kTypeInt);
  store.SetInt(-2, 1);
  store.Set64(0x1122334455667788ull, 2);
  store.SetFloat(0.5f, 3);
  store.SetBool(true, 4);
  store.SetData("abc", 3, 5);
}

// The expected form is a count, then key, type and value for each entry in rising key order. A
// flag takes one byte, a 64-bit value is written low word first, and a block is preceded by its
// length. Entries end at offsets 16, 32, 44, 53, 68 and 76, which the truncation test relies on.
ByteFixture EveryTypeBytes() {
  ByteFixture f;
  f.LE32(6);
  f.LE32(1).LE32(1).I32(-2);
  f.LE32(2).LE32(2).LE32(0x55667788).LE32(0x11223344);
  f.LE32(3).LE32(3).F32(0.5f);
  f.LE32(4).LE32(4).U8(1);
  f.LE32(5).LE32(5).LE32(3).Tag("abc");
  f.LE32(6).LE32(0);
  return f;
}

TEST(PropertyStoreSerialised, WritesEveryTypeInKeyOrder) {
  Store store;
  FillEveryType(store);
  const ByteFixture expected = EveryTypeBytes();
  EXPECT_EQ(PropertyStoreSerialised(store), std::vector<uint8_t>(expected.data(), expected.data() + expected.size()));
}

TEST(PropertyStoreSerialised, RoundTripsEveryDeclaredValue) {
  Store source;
  FillEveryType(source);
  Store target;
  for (uint32_t key = 1; key <= 5; ++key) target.Declare(key, static_cast<int32_t>(key));
  // The target starts with a longer block, so reading "abc" must shrink it from 11 bytes to 3 and
  // leave no old tail behind.
  target.SetData("longer text", 11, 5);
  EXPECT_EQ(ReadBytes(target, PropertyStoreSerialised(source)), S_OK);
  EXPECT_EQ(target.GetInt(1), -2);
  EXPECT_EQ(target.Get64(2), 0x1122334455667788ull);
  EXPECT_EQ(target.GetFloat(3), 0.5f);
  EXPECT_TRUE(target.GetBool(4));
  EXPECT_EQ(StringOf(target, 5), "abc");
  EXPECT_EQ(target.GetLength(5), 3u);
  EXPECT_EQ(target.GetType(6), -1) << "keys unknown to the target are not created";
  // The target lacks key 6, whose key and type take 8 bytes and have no value after them.
  EXPECT_EQ(PropertyStoreSerialised(target).size(), PropertyStoreSerialised(source).size() - 8);
}

// An entry is applied only if the target already has its key with the same type. The reader must
// still step over the value of a skipped entry by the size its type in the data implies. Key 4
// comes after a retyped entry and two unknown ones, so it is read correctly only if all three were
// passed exactly.
TEST(PropertyStoreSerialised, UnknownAndRetypedKeysAreSkipped) {
  Store target;
  target.Declare(1, Store::kTypeFloat);  // the data holds an integer under this key
  target.SetFloat(2.0f, 1);
  target.Declare(5, Store::kTypeInt);  // and a block under this one
  target.SetInt(77, 5);
  target.Declare(6, Store::kTypeUndeclared);
  target.SetInt(9, 6);
  target.Declare(4, Store::kTypeBool);
  EXPECT_EQ(ReadBytes(target, EveryTypeBytes().Vector()), S_OK);
  EXPECT_EQ(target.GetFloat(1), 2.0f);
  EXPECT_EQ(target.GetInt(5), 77);
  EXPECT_EQ(target.GetLength(5), 0u);
  EXPECT_EQ(target.GetInt(6), 9) << "undeclared entries are never updated";
  EXPECT_TRUE(target.GetBool(4)) << "the matching key is still applied";
  EXPECT_EQ(target.GetType(2), -1);
}

TEST(PropertyStoreSerialised, ShortOrOversizedDataFailsKeepingWhatWasApplied) {
  const std::vector<uint8_t> whole = EveryTypeBytes().Vector();
  // Every cut inside the data fails; entries complete before the cut stay.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    Store target;
    FillEveryType(target);
    // Both values are changed away from those in the data, so that the checks below can tell an
    // applied entry from an untouched one.
    target.SetInt(0, 1);
    target.SetBool(false, 4);
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(ReadBytes(target, part), E_FAIL) << cut;
    // The count and the first entry take 4 + 12 = 16 bytes, so a cut at 15 leaves 0 and a cut at
    // 16 gives -2. The flag's single byte is the 53rd, so it is applied from a cut of 53 onwards.
    // Reading is not undone on failure, and a caller that gets E_FAIL may hold a partly updated
    // store.
    EXPECT_EQ(target.GetInt(1), cut >= 16 ? -2 : 0) << cut;
    EXPECT_EQ(target.GetBool(4), cut >= 53) << cut;
  }
  struct Case {
    const char* what;
    ByteFixture bytes;
  };
  // Each case claims more than it holds: a count far above the single entry present, a block of 4
  // bytes with 3 left, and a length that would be -16 as a signed 32-bit number. The reader has to
  // check against the bytes that remain, and key 5 keeps its text in all three.
  const Case cases[] = {
      {"huge count", ByteFixture().LE32(0xFFFFFFFFu).LE32(1).LE32(1).I32(3)},
      {"length past the end", ByteFixture().LE32(1).LE32(5).LE32(5).LE32(4).Tag("abc")},
      {"giant length", ByteFixture().LE32(1).LE32(5).LE32(5).LE32(0xFFFFFFF0u).Zeros(8)},
  };
  for (const Case& c : cases) {
    Store target;
    FillEveryType(target);
    EXPECT_EQ(ReadBytes(target, c.bytes.Vector()), E_FAIL) << c.what;
    EXPECT_EQ(StringOf(target, 5), "abc") << c.what;
  }
  Store target;
  EXPECT_EQ(target.ReadFromStream(nullptr), E_FAIL);
  EXPECT_EQ(target.WriteToStream(nullptr), E_FAIL);
}

TEST(PropertyStoreSerialised, ReportsAWriteThatFellShort) {
  Store store;
  FillEveryType(store);
  // The full form needs 76 bytes. The count and first entry fill 16 of these 20, and the next
  // entry needs another 16, so the write must fail partway.
  uint8_t small[20];
  TEDataReadStream stream(static_cast<void*>(small), static_cast<int32_t>(sizeof small));
  EXPECT_EQ(store.WriteToStream(&stream), E_FAIL);
}

// ---------------------------------------------------------------------------
// Locking

TEST(PropertyStore, ExplicitLockNestsAndAStrayUnlockDoesNothing) {
  Store store;
  EXPECT_FALSE(store.IsLockHeld());
  store.Unlock();  // not held: nothing to release
  EXPECT_FALSE(store.IsLockHeld());
  store.Lock();
  // The lock counts its depth for the owning thread: after two Lock calls the first Unlock leaves
  // it held and the second releases it. SetBool in between must not block on the lock its own
  // thread holds.
  store.Lock();
  store.SetBool(true, 1);
  store.Unlock();
  EXPECT_TRUE(store.IsLockHeld());
  store.Unlock();
  EXPECT_FALSE(store.IsLockHeld());
  EXPECT_TRUE(store.GetResetFlag());
  store.SetResetFlag(false);
  EXPECT_FALSE(store.GetResetFlag());
}

// Waits until `done` holds, for at most ten seconds.
template <class Condition>
bool WaitFor(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(ThreadedPropertyStore, AnotherThreadWaitsWhileOneHoldsTheLock) {
  Store store;
  const uint32_t key = PropertyStoreKey("AllPlayersReady");
  store.Declare(key, Store::kTypeBool);
  store.Lock();
  store.SetBool(true, key);  // runs inside the held lock
  std::atomic<int> phase{0};
  std::atomic<bool> seen{false};
  std::thread other([&] {
    phase.store(1);
    // Unlock has to check which thread owns the lock. If this call released it, GetBool would go
    // through at once and phase would reach 2 too early.
    store.Unlock();  // this thread holds nothing: the holder keeps the lock
    seen.store(store.GetBool(key));
    phase.store(2);
  });
  ASSERT_TRUE(WaitFor([&] { return phase.load() >= 1; }));
  // Phase 1 only says that the other thread has started. The pause gives it time to reach phase 2
  // if the lock failed to stop it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(phase.load(), 1) << "GetBool must wait for Unlock";
  store.SetBool(false, key);
  store.SetBool(true, key);
  store.Unlock();
  const bool finished = WaitFor([&] { return phase.load() == 2; });
  // The join comes before the assertion because ASSERT returns from the test on failure, and
  // destroying a thread that is still joinable ends the program.
  other.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(seen.load());
  EXPECT_FALSE(store.IsLockHeld());
}

// Each thread alone writes its own counter and data key, so after 400 rounds every counter must be
// exactly 400. The contention comes from sharing both stores: blocks are replaced in one while
// other threads copy from it, and the other is serialised and read while it is being written.
TEST(ThreadedPropertyStore, ConcurrentWritersCopiersAndSerialisers) {
  Store a;
  Store b;
  constexpr int kThreads = 4;
  constexpr int kRounds = 400;
  for (int t = 0; t < kThreads; ++t) {
    a.Declare(100 + t, Store::kTypeInt);
    a.Declare(200 + t, Store::kTypeData);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const uint32_t counter = 100 + t;
      const uint32_t text = 200 + t;
      for (int i = 0; i < kRounds; ++i) {
        a.Lock();
        a.SetInt(a.GetInt(counter) + 1, counter);
        const int32_t data[3] = {i, t, i};
        // The size cycles through 4, 8 and 12 bytes, so the block's length changes from round to
        // round and copies meet blocks of differing size.
        a.SetData(data, static_cast<int32_t>(sizeof(int32_t)) * (1 + i % 3), text);
        a.Unlock();
        Store::CopyAll(a, b);
        TEMemoryStream stream;
        b.WriteToStream(&stream);
        TEString out;
        b.GetString(text, out);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(a.GetInt(100 + t), kRounds) << t;
  // With the writers joined, this last copy brings the second store level with the first before
  // its counters are checked.
  Store::CopyAll(a, b);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(b.GetInt(100 + t), kRounds) << t;
}

// ---------------------------------------------------------------------------
// The engine's store

TEST(NetworkPropertyStore, DeclaresEveryEngineKeyWithItsInitialValue) {
  TKZNetworkControlThread network;
  Store& store = network.GetPropertyStore();
  EXPECT_STREQ(network.GetHeap()->GetName(), "Network");
  EXPECT_EQ(store.GetHeap(), network.GetHeap());
  EXPECT_FALSE(store.IsLockHeld());
  struct Expected {
    const char* name;
    int32_t type;
  };
  // The numbers are the store's type values, from 1 for an integer to 5 for data. The count check
  // below, together with the lookup of each name, also means that a key added to the engine's
  // store must be added here.
  const Expected keys[] = {
      {"AllPlayersReady", 4}, {"ClientIDsAssigned", 4}, {"GameSpeed", 3}, {"GameIsPaused", 4},
      {"ChatMessage", 5}, {"WaitingOnThreadShutdown", 4}, {"LastTickDuration", 2}, {"LastError", 5},
      {"AvgPing", 3}, {"SessionURL", 5}, {"SessionSearchResults", 5}, {"SessionPlayers", 5},
      {"RichPresenceSimText", 5}, {"SessionTimer", 3}, {"360UserIndex", 1}, {"WaitingOnClientForget", 4},
      {"WaitingOnSetup", 4}, {"360XUID", 5}, {"AbortGameMessage", 5}, {"LeaderboardReadResults", 5},
      {"InviteInfo", 5}, {"InviteeIndex", 1}, {"GameSettings", 5}, {"ConnectionQuality", 1},
  };
  ASSERT_EQ(store.GetCount(), static_cast<int32_t>(std::size(keys)));
  for (const Expected& k : keys) {
    const uint32_t key = PropertyStoreKey(k.name);
    EXPECT_EQ(store.GetType(key), k.type) << k.name;
    const bool minusOne = std::string(k.name) == "360UserIndex" || std::string(k.name) == "InviteeIndex";
    // Get64 checks both words at once. An initial -1 fills only the first word, hence 0xFFFFFFFF
    // and not 64 set bits. GameSpeed also starts at zero here and becomes 1.0 only through the
    // reset below.
    EXPECT_EQ(store.Get64(key), minusOne ? 0xFFFFFFFFull : 0u) << k.name;
  }

  store.SetFloat(0.5f, PropertyStoreKey("GameSpeed"));
  store.SetFloat(12.0f, PropertyStoreKey("SessionTimer"));
  for (const char* flag : {"GameIsPaused", "ClientIDsAssigned", "WaitingOnSetup", "AllPlayersReady"})
    store.SetBoolByName(flag, true);
  // The values set above all differ from what a reset would write, so the checks below separate
  // the entries that ResetPropertyStore touches from those it leaves alone.
  network.ResetPropertyStore();
  EXPECT_EQ(store.GetFloat(PropertyStoreKey("GameSpeed")), 1.0f);
  EXPECT_EQ(store.GetFloat(PropertyStoreKey("SessionTimer")), 0.0f);
  for (const char* flag : {"GameIsPaused", "ClientIDsAssigned"}) EXPECT_FALSE(store.GetBool(PropertyStoreKey(flag))) << flag;
  EXPECT_TRUE(store.GetBool(PropertyStoreKey("AllPlayersReady"))) << "not a match value";
  EXPECT_TRUE(store.GetBool(PropertyStoreKey("WaitingOnSetup"))) << "the last step of the whole reset clears it";
  EXPECT_FALSE(store.IsLockHeld());
}

TEST(NetworkPropertyStore, TheProcessWideStoreIsTheNetworkThreads) {
  Store* store = GetEnginePropertyStore();
  ASSERT_NE(store, nullptr);
  // Compares addresses, not contents: both access routes must lead to one store, or a value
  // written through one would not be seen through the other.
  EXPECT_EQ(store, &GetNetworkControlThread().GetPropertyStore());
  EXPECT_EQ(store->GetType(PropertyStoreKey("LastTickDuration")), Store::kType64);
  EXPECT_EQ(GetNetworkControlThread().GetClassId(), 0x400024u);
}

}  // namespace
