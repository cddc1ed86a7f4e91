/*
 * Checks the storage layer from raw streams up to the pack data trailer and the layout converter,
 * comparing returned codes, positions and bytes with expected values. Tests that touch disk write
 * through drive C: paths and read the result back from the host folder, so the stream code is not
 * its own witness. ByteFixture plays the same part for trailers, building expected bytes and CRCs
 * separately. ShortStream stands in for a source that runs dry early. Failure codes differ between
 * stream kinds and between calls (-1, 0, E_FAIL, S_FALSE), and callers can depend on the exact
 * one, so the tests pin each down.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/ECompressor.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using testsupport::ByteFixture;

namespace {

// Every test runs in a temporary folder mapped as drive C:.
class StreamFileTest : public ::testing::Test, protected testsupport::TempGameFolder {};

// A stream that claims more bytes than it delivers.
class ShortStream : public TEStream {
 public:
  ShortStream(int32_t claimed, int32_t delivered) : claimed_(claimed), delivered_(delivered) {}
  // Hands out the smaller of the request and what is left, then lowers the remainder. With claimed
  // 100 and delivered 40, a read of 100 returns 40 and the next returns 0. The count must not be
  // negative, as it reaches memset as an unsigned size.
  int32_t Read(void* buffer, int32_t count) override {
    const int32_t n = count < delivered_ ? count : delivered_;
    std::memset(buffer, 0x5A, static_cast<size_t>(n));
    delivered_ -= n;
    return n;
  }
  int32_t Write(const void*, int32_t) override { return -1; }
  HRESULT ReadFromStream(TEStream*, int32_t) override { return E_FAIL; }
  HRESULT WriteToStream(TEStream*, int32_t) override { return E_FAIL; }
  int32_t Seek(int32_t, int32_t) override { return 0; }
  // Stays at the claimed size however much has been read; the gap between this and Read is what
  // makes a caller see a short source.
  int32_t GetSize() override { return claimed_; }
  int32_t GetPosition() override { return 0; }
  bool IsMemoryOrigin() override { return true; }

 private:
  int32_t claimed_;
  int32_t delivered_;
};

// Builds bytes that step by 7 modulo 256: 3, 10, 17 and so on, with index 36 giving 255 and index
// 37 wrapping to 6. As 7 is odd, the values repeat only after 256 bytes, so a copy taken from a
// slightly wrong offset does not compare equal.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// ---------------------------------------------------------------------------
// File stream

struct OpenCase {
  int32_t mode;
  bool shared;
  bool fileExists;
  // Mode 0 reports E_FAIL on failure and the other modes -1, so a row must name the exact code and
  // not just a failure.
  HRESULT expected;
  // Judged by a result of zero or more, because a readable file that was just truncated returns 0
  // bytes.
  bool canRead;
  bool canWrite;
  // Also true where mode 0 creates the file, since the column really selects an expected size of 0
  // instead of 6.
  bool truncates;
  bool secondSharedReaderOpens;  // another reading open that shares reading
};

TEST_F(StreamFileTest, OpenModesFollowTheTable) {
  const OpenCase cases[] = {
      {0, false, true, S_OK, true, true, true, false},
      {0, true, true, S_OK, true, true, true, false},  // never shares
      {0, false, false, S_OK, true, true, true, false},
      {1, true, true, S_OK, true, false, false, true},
      {1, false, true, S_OK, true, false, false, false},
      {1, true, false, -1, false, false, false, true},
      {2, true, true, S_OK, false, true, false, false},  // shares reading, but writes
      {2, false, false, -1, false, false, false, true},
      {3, true, true, S_OK, true, true, false, false},
      {3, false, true, S_OK, true, true, false, false},
      {7, true, true, S_OK, false, false, false, true},  // no access
      {-1, false, false, -1, false, false, false, true},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " shared " << c.shared << " exists " << c.fileExists);
    ::remove(Host("f.bin").c_str());
    // The file is made anew for each row; otherwise the truncation or the "XY" written by one row
    // would change the size the next row expects.
    if (c.fileExists) MakeFile("f.bin", "abcdef");
    TEFileStream file;
    ASSERT_EQ(file.Open(c.mode, "C:\\f.bin", c.shared), c.expected);
    EXPECT_EQ(file.IsOpen(), c.expected == S_OK);
    // Rows that fail to open stop here, so their access and sharing columns are not compared.
    if (c.expected != S_OK) {
      EXPECT_EQ(file.GetHandle(), -1);
      continue;
    }
    EXPECT_EQ(file.GetSize(), c.truncates ? 0 : 6);
    char buffer[3] = {};
    EXPECT_EQ(file.Read(buffer, 2) >= 0, c.canRead);
    // The read above may have moved the position, so the write starts from a known place.
    file.SetPosition(0);
    EXPECT_EQ(file.Write("XY", 2) == 2, c.canWrite);

    // Opened while the first stream still holds the file, which is what brings the sharing rules
    // into play. Closing the first stream earlier would let this open succeed in every row.
    TEFileStream reader;
    EXPECT_EQ(reader.Open(TEFileStream::kModeRead, "C:\\f.bin", true) == S_OK, c.secondSharedReaderOpens);
  }
}

TEST_F(StreamFileTest, ModeZeroFailureIsEFailAndReadersMustShareWithEachOther) {
  TEFileStream file;
  // The folder itself is missing, so even the creating mode cannot make the file.
  EXPECT_EQ(file.Open(0, "C:\\missing\\f.bin", false), E_FAIL);

  MakeFile("f.bin", "abc");
  TEFileStream first;
  ASSERT_EQ(first.Open(1, "C:\\f.bin", true), S_OK);
  // A second reader that does not share reading cannot join the first.
  TEFileStream second;
  EXPECT_EQ(second.Open(1, "C:\\f.bin", false), -1);
  // Reopening closes the previous file first.
  ASSERT_EQ(first.Open(1, "C:\\f.bin", false), S_OK);
  // One Close must be enough after two opens. If the reopening had leaked the shared handle, the
  // unshared open below would still be refused.
  first.Close();
  EXPECT_EQ(second.Open(1, "C:\\f.bin", false), S_OK);
}

TEST_F(StreamFileTest, SeekOriginsAndFailures) {
  MakeFile("f.bin", "0123456789");
  TEFileStream file;
  ASSERT_EQ(file.Open(1, "C:\\f.bin", false), S_OK);
  // On ten bytes the three origins give 4, then 4 + 2 = 6, then 10 - 3 = 7.
  EXPECT_EQ(file.Seek(4, TEStream::kSeekBegin), 4);
  EXPECT_EQ(file.Seek(2, TEStream::kSeekCurrent), 6);
  EXPECT_EQ(file.Seek(-3, TEStream::kSeekEnd), 7);
  EXPECT_EQ(file.GetPosition(), 7);
  EXPECT_EQ(file.Seek(3, 9), 3);  // unknown origin counts as from the start
  EXPECT_EQ(file.Seek(-1, TEStream::kSeekBegin), -1);
  EXPECT_EQ(file.GetPosition(), 3);  // a failed seek keeps the position
  // Reading '3' shows that the real file position, not just the reported one, survived the failed
  // seek.
  char c = 0;
  EXPECT_EQ(file.Read(&c, 1), 1);
  EXPECT_EQ(c, '3');
  // File streams answer a negative count with -1, while memory streams answer 0.
  EXPECT_EQ(file.Read(&c, -1), -1);

  TEFileStream closed;
  EXPECT_EQ(closed.Read(&c, 1), -1);
  EXPECT_EQ(closed.GetSize(), -1);
  EXPECT_EQ(closed.Seek(0, 0), -1);
  EXPECT_FALSE(closed.IsMemoryOrigin());
}

TEST_F(StreamFileTest, FileStreamTransfers) {
  const std::vector<uint8_t> bytes = Pattern(5000);
  MakeFile("in.bin", std::string(bytes.begin(), bytes.end()));
  TEFileStream in;
  ASSERT_EQ(in.Open(1, "C:\\in.bin", true), S_OK);

  // SaveStream writes the whole file and keeps the position.
  in.SetPosition(123);
  TEMemoryStream memory;
  // The whole file is saved although the position is 123, so the result is 5000 and not 4877.
  EXPECT_EQ(in.SaveStream(&memory), 5000);
  EXPECT_EQ(in.GetPosition(), 123);
  ASSERT_EQ(memory.GetSize(), 5000);
  EXPECT_EQ(std::memcmp(memory.GetBuffer(), bytes.data(), 5000), 0);
  EXPECT_EQ(in.SaveStream(nullptr), -1);

  // WriteToStream from the position; asking for more than remains fails.
  in.SetPosition(4000);
  TEMemoryStream tail;
  EXPECT_EQ(in.WriteToStream(&tail, 1000), S_OK);
  EXPECT_EQ(std::memcmp(tail.GetBuffer(), bytes.data() + 4000, 1000), 0);
  // The transfer before this one ended at 4000 + 1000 = 5000, the end of the file, so not even one
  // byte remains. A file stream moves its position here, unlike a memory stream.
  EXPECT_EQ(in.WriteToStream(&tail, 1), E_FAIL);
  EXPECT_EQ(in.WriteToStream(nullptr, 1), E_FAIL);

  // ReadFromStream and LoadStream into a file.
  TEFileStream out;
  ASSERT_EQ(out.Open(0, "C:\\out.bin", false), S_OK);
  memory.SetPosition(10);
  EXPECT_EQ(out.ReadFromStream(&memory, 20), S_OK);
  EXPECT_EQ(out.ReadFromStream(nullptr, 20), E_FAIL);
  // Claims 100 bytes but delivers 50, so the size alone looks sufficient and only the read reveals
  // the shortage.
  ShortStream shortSource(100, 50);
  EXPECT_EQ(out.ReadFromStream(&shortSource, 100), E_FAIL);
  // The file holds just the 20 bytes from offsets 10 to 29. The 50 bytes that did arrive from the
  // short source were not written, so a failed transfer leaves no partial data.
  EXPECT_EQ(HostBytes("out.bin"), std::string(bytes.begin() + 10, bytes.begin() + 30));

  memory.SetPosition(0);
  // Replaces the content instead of adding to it: the comparison after Close finds exactly 5000
  // bytes, with the earlier 20 gone.
  EXPECT_EQ(out.LoadStream(&memory), 5000);
  EXPECT_EQ(out.LoadStream(nullptr), -1);
  out.Close();
  EXPECT_EQ(HostBytes("out.bin"), std::string(bytes.begin(), bytes.end()));
}

// ---------------------------------------------------------------------------
// Memory stream

TEST(StreamAllocation, AnExhaustedHeapGivesNullAndConstructsNothing) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);  // threads may install heaps
  {
    TEMemoryStream target;
    TEStackHeap heap(nullptr);
    // Takes most of the buffer in one block; the loop after it then uses up the rest a byte at a
    // time until Alloc returns null, so no object can fit.
    heap.Alloc(TEStackHeap::kBufferSize - 256);
    while (heap.Alloc(1)) {
    }
    // From here allocations on this thread go to the full heap. The guard is declared after the
    // heap and so is destroyed first, which means the thread never points at a dead heap.
    TEHeapScopeGuard scope(&heap);
    // The allocation must yield null without throwing, and the constructor must then be skipped,
    // as it would run on a null object.
    EXPECT_EQ(new TEMemoryStream, nullptr);
    EXPECT_EQ(new TEFileStream, nullptr);
    EXPECT_EQ(new TEWriteStorageStream(&target), nullptr);
    EXPECT_EQ(new TEReadStorageStream(&target), nullptr);
    EXPECT_EQ(new TEZipCompressor, nullptr);
    // Still empty, so the refused writer did not put anything into its target.
    EXPECT_EQ(target.GetSize(), 0);
  }
  // Runs after the inner block has closed, because the last shutdown frees the thread heap slot
  // that the guard relies on.
  ShutdownBaseLibrary();
}

TEST(MemoryStream, NewStreamIsEmptyAndMemoryOrigin) {
  TEMemoryStream s;
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(s.GetCapacity(), 0);
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_TRUE(s.IsMemoryOrigin());
  char c;
  // Reading an empty stream gives 0 bytes and is not an error, even with no buffer behind it.
  EXPECT_EQ(s.Read(&c, 1), 0);
}

TEST(MemoryStream, SetCapacityIsCutToTheLimit) {
  TEMemoryStream s;
  // The call reports success although it grants less than asked: the limit is 300 * 1024 * 1024 =
  // 314572800 bytes. Callers that need the full amount have to look at GetCapacity.
  ASSERT_TRUE(s.SetCapacity(400000000));
  EXPECT_EQ(s.GetCapacity(), 314572800);
  EXPECT_TRUE(s.SetCapacity(0));
  EXPECT_EQ(s.GetCapacity(), 0);
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_FALSE(s.SetCapacity(-1));

  // A capacity below the size cuts the size.
  ASSERT_EQ(s.Write("0123456789", 10), 10);
  ASSERT_TRUE(s.SetCapacity(4));
  EXPECT_EQ(s.GetSize(), 4);
  EXPECT_EQ(std::memcmp(s.GetBuffer(), "0123", 4), 0);
}

TEST(MemoryStream, WriteGrowsToTwiceTheEnd) {
  TEMemoryStream s;
  ASSERT_EQ(s.Write("abc", 3), 3);
  // Growth is twice the end of the write, not twice the old capacity: end 3 gives 6, then end 7
  // gives 14 where doubling the capacity would give 12.
  EXPECT_EQ(s.GetCapacity(), 6);
  ASSERT_EQ(s.Write("defg", 4), 4);  // end 7 > 6
  EXPECT_EQ(s.GetCapacity(), 14);
  EXPECT_EQ(s.GetSize(), 7);
  EXPECT_EQ(s.GetPosition(), 7);

  // Written at position 10 when empty: size 10 + count.
  TEMemoryStream gap;
  // A position past the content is accepted, and the next write moves the size to its own end, 10
  // + 2 = 12.
  gap.SetPosition(10);
  ASSERT_EQ(gap.Write("xy", 2), 2);
  EXPECT_EQ(gap.GetSize(), 12);
  EXPECT_EQ(gap.GetPosition(), 12);
  gap.SetPosition(20);  // an empty write still moves the end
  EXPECT_EQ(gap.Write(nullptr, 0), 0);
  EXPECT_EQ(gap.GetSize(), 20);

  // Overwriting inside the content keeps the size.
  s.SetPosition(1);
  ASSERT_EQ(s.Write("ZZ", 2), 2);
  EXPECT_EQ(s.GetSize(), 7);
  EXPECT_EQ(std::memcmp(s.GetBuffer(), "aZZdefg", 7), 0);
}

TEST(MemoryStream, OutOfRangePositionsAndCounts) {
  TEMemoryStream s;
  ASSERT_EQ(s.Write("0123456789", 10), 10);
  char buffer[16] = {};
  // A memory stream stores a negative position and returns it, where a file stream refuses the
  // seek. The reads and writes that follow then do nothing and return 0.
  EXPECT_EQ(s.Seek(-5, TEStream::kSeekBegin), -5);
  EXPECT_EQ(s.Read(buffer, 4), 0);
  EXPECT_EQ(s.Write("x", 1), 0);
  EXPECT_EQ(s.GetSize(), 10);

  EXPECT_EQ(s.Seek(-3, TEStream::kSeekEnd), 7);
  EXPECT_EQ(s.Read(buffer, 16), 3);  // only what remains
  EXPECT_EQ(std::memcmp(buffer, "789", 3), 0);
  EXPECT_EQ(s.Read(buffer, 1), 0);
  EXPECT_EQ(s.Seek(5, TEStream::kSeekCurrent), 15);  // not clamped
  EXPECT_EQ(s.Read(buffer, 1), 0);
  s.SetPosition(0);
  EXPECT_EQ(s.Read(buffer, -1), 0);
  EXPECT_EQ(s.Write("x", -1), 0);

  // Wrapping far seeks never overflow into a valid position silently.
  s.Seek(INT32_MAX, TEStream::kSeekBegin);
  // INT32_MAX + 10 wraps to INT32_MIN + 9. A negative position is harmless because reads there
  // return 0.
  EXPECT_LT(s.Seek(10, TEStream::kSeekCurrent), 0);
  EXPECT_EQ(s.Read(buffer, 1), 0);

  // A write that would pass the limit is refused without allocating.
  TEMemoryStream big;
  // One byte below the limit, so a two-byte write would end one byte past it. The capacity of 0
  // afterwards shows that the check comes before any growth.
  big.SetPosition(TEMemoryStream::kMaxCapacity - 1);
  EXPECT_EQ(big.Write("ab", 2), 0);
  EXPECT_EQ(big.GetCapacity(), 0);
  EXPECT_EQ(big.GetSize(), 0);
}

TEST(MemoryStream, StreamToStreamCopies) {
  TEMemoryStream source;
  ASSERT_EQ(source.Write("hello world", 11), 11);
  source.SetPosition(6);

  // ReadFromStream writes at this stream's position without moving it.
  TEMemoryStream target;
  target.SetPosition(2);
  EXPECT_EQ(target.ReadFromStream(&source, 5), S_OK);
  EXPECT_EQ(target.GetPosition(), 2);
  // Position 2 plus 5 bytes read gives size 7, while the position itself stays at 2.
  EXPECT_EQ(target.GetSize(), 7);
  EXPECT_EQ(std::memcmp(target.GetBuffer() + 2, "world", 5), 0);
  EXPECT_TRUE(target.IsMemoryOrigin());
  EXPECT_EQ(target.ReadFromStream(nullptr, 5), E_FAIL);

  // WriteToStream does not move the position either and never reads past the
  // content.
  TEMemoryStream copy;
  EXPECT_EQ(target.WriteToStream(&copy, 5), S_OK);
  EXPECT_EQ(target.GetPosition(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.GetBuffer()), 5), "world");
  // From position 2 only 5 of the 7 bytes remain, so 6 is refused, and the copy keeps its 5 bytes
  // with nothing partly added.
  EXPECT_EQ(target.WriteToStream(&copy, 6), E_FAIL);
  EXPECT_EQ(copy.GetSize(), 5);
  // A null target gives -1 here, while a null source for ReadFromStream gives E_FAIL.
  EXPECT_EQ(target.WriteToStream(nullptr, 1), -1);

  // SaveStream / LoadStream move the whole content.
  TEMemoryStream whole;
  EXPECT_EQ(source.SaveStream(&whole), 11);
  EXPECT_EQ(source.SaveStream(nullptr), -1);
  source.SetPosition(0);
  TEMemoryStream loaded;
  // A position that loading must discard: LoadStream starts again at 0 and allocates exactly 11
  // bytes, without the doubling that Write applies.
  loaded.SetPosition(5);
  EXPECT_EQ(loaded.LoadStream(&source), 11);
  EXPECT_EQ(loaded.GetPosition(), 0);
  EXPECT_EQ(loaded.GetSize(), 11);
  EXPECT_EQ(loaded.GetCapacity(), 11);
  EXPECT_EQ(std::memcmp(loaded.GetBuffer(), "hello world", 11), 0);
  EXPECT_EQ(loaded.LoadStream(nullptr), -1);

  // A source that delivers less than its size leaves only what arrived.
  ShortStream shortSource(100, 40);
  // The result and the new size follow the 40 bytes received, not the 100 claimed, and the former
  // 11 bytes are gone.
  EXPECT_EQ(loaded.LoadStream(&shortSource), 40);
  EXPECT_EQ(loaded.GetSize(), 40);
}

TEST_F(StreamFileTest, MemoryStreamFilesAndOrigin) {
  TEMemoryStream s;
  ASSERT_EQ(s.Write("file contents", 13), 13);
  EXPECT_EQ(s.SaveFile("C:\\saved.bin"), S_OK);
  EXPECT_EQ(HostBytes("saved.bin"), "file contents");

  TEMemoryStream loaded;
  // The different letter case shows that paths on the mapped drive match without regard to case.
  EXPECT_EQ(loaded.LoadFile("C:\\SAVED.BIN"), S_OK);
  EXPECT_EQ(loaded.GetSize(), 13);
  EXPECT_FALSE(loaded.IsMemoryOrigin());
  EXPECT_EQ(std::memcmp(loaded.GetBuffer(), "file contents", 13), 0);

  // Filling from a memory stream gives memory origin again.
  s.SetPosition(0);
  loaded.LoadStream(&s);
  EXPECT_TRUE(loaded.IsMemoryOrigin());
  TEFileStream file;
  ASSERT_EQ(file.Open(1, "C:\\saved.bin", true), S_OK);
  // Four bytes from a file are enough to end memory origin, although the rest of the content came
  // from memory.
  EXPECT_EQ(loaded.ReadFromStream(&file, 4), S_OK);
  EXPECT_FALSE(loaded.IsMemoryOrigin());

  // A failed load returns -1 and a failed save E_FAIL, so a caller comparing with one code would
  // miss the other.
  EXPECT_EQ(loaded.LoadFile("C:\\missing.bin"), -1);
  EXPECT_EQ(loaded.SaveFile("C:\\no\\such\\folder.bin"), E_FAIL);

  // A file that another stream holds without sharing cannot be loaded.
  TEFileStream holder;
  ASSERT_EQ(holder.Open(3, "C:\\saved.bin", false), -1);  // `file` reads with sharing only
  file.Close();
  ASSERT_EQ(holder.Open(3, "C:\\saved.bin", false), S_OK);
  EXPECT_EQ(loaded.LoadFile("C:\\saved.bin"), -1);
}

// ---------------------------------------------------------------------------
// Read stream over a foreign block

TEST(DataReadStream, ReadsWithinTheBlock) {
  const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
  TEDataReadStream s(block, 6);
  EXPECT_EQ(s.GetSize(), 6);
  EXPECT_TRUE(s.IsMemoryOrigin());
  uint8_t out[8] = {};
  EXPECT_EQ(s.Read(out, 4), 4);
  // Only bytes 5 and 6 remain, so the read is cut to 2 and they land at the start of the output.
  EXPECT_EQ(s.Read(out, 4), 2);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(s.Read(out, 4), 0);
  EXPECT_EQ(s.Seek(-7, TEStream::kSeekEnd), -1);
  EXPECT_EQ(s.Read(out, 1), 0);
  s.SetPosition(2);
  EXPECT_EQ(s.Read(out, -3), 0);

  // A const block is never written.
  s.SetPosition(0);
  // The block was passed as a const pointer, and that makes the stream refuse writes with 0
  // instead of an error code.
  EXPECT_EQ(s.Write("zz", 2), 0);
  TEMemoryStream source;
  source.Write("zz", 2);
  source.SetPosition(0);
  EXPECT_EQ(s.ReadFromStream(&source, 2), E_FAIL);
  EXPECT_EQ(block[0], 1);

  // Transfers out never read past the content.
  TEMemoryStream target;
  s.SetPosition(4);
  EXPECT_EQ(s.WriteToStream(&target, 2), S_OK);
  EXPECT_EQ(s.WriteToStream(&target, 3), E_FAIL);
  EXPECT_EQ(s.WriteToStream(nullptr, 1), -1);
  EXPECT_EQ(s.SaveStream(&target), 6);

  // A null block counts as empty whatever length is given, so the 100 is ignored. The cast settles
  // which constructor is chosen.
  TEDataReadStream empty(static_cast<const void*>(nullptr), 100);
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_EQ(empty.Read(out, 1), 0);
  TEDataReadStream negative(block, -4);
  EXPECT_EQ(negative.GetSize(), 0);
}

TEST(DataReadStream, WritesNeverPassTheBlock) {
  uint8_t block[8] = {};
  // The cast to a plain void pointer selects the constructor that permits writing.
  TEDataReadStream s(static_cast<void*>(block), 8);
  EXPECT_EQ(s.Write("abcdef", 6), 6);
  // 6 + 3 = 9 exceeds 8, so the write is refused whole: neither the 2 bytes that would fit nor the
  // position change.
  EXPECT_EQ(s.Write("ghi", 3), 0);  // would pass the block
  EXPECT_EQ(s.GetPosition(), 6);
  EXPECT_EQ(s.Write("gh", 2), 2);
  EXPECT_EQ(std::memcmp(block, "abcdefgh", 8), 0);
  s.SetPosition(-1);
  EXPECT_EQ(s.Write("x", 1), 0);

  TEMemoryStream source;
  source.Write("0123456789", 10);
  source.SetPosition(0);
  s.SetPosition(4);
  EXPECT_EQ(s.ReadFromStream(&source, 5), E_FAIL);  // 4 + 5 > 8
  EXPECT_EQ(s.ReadFromStream(&source, 4), S_OK);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(std::memcmp(block, "abcd0123", 8), 0);

  // LoadStream takes the whole source only when it fits.
  source.SetPosition(0);
  // The source holds 10 bytes and the block 8. Nothing is cut to fit, unlike a read.
  EXPECT_EQ(s.LoadStream(&source), -1);
  TEMemoryStream small;
  small.Write("XYZ", 3);
  small.SetPosition(0);
  // The size shrinks to the loaded 3 bytes, so the old bytes behind them can no longer be read
  // although the block still has room.
  EXPECT_EQ(s.LoadStream(&small), 3);
  EXPECT_EQ(s.GetSize(), 3);
  EXPECT_EQ(s.GetPosition(), 0);
  uint8_t out[8];
  EXPECT_EQ(s.Read(out, 8), 3);
  EXPECT_EQ(std::memcmp(out, "XYZ", 3), 0);
}

TEST(MemoryStream, HeapAllocatedStreamsUseTheThreadHeap) {
  TEStream* s = new TEMemoryStream;
  EXPECT_EQ(s->Write("abc", 3), 3);
  // Deletes through the base pointer, so this relies on a virtual destructor to reach the derived
  // class and its matching release of memory.
  delete s;
}

// ---------------------------------------------------------------------------
// Data buffer

TEST(DataBuffer, LoadsWholeStreams) {
  TEDataBuffer* buffer = new TEDataBuffer;
  EXPECT_EQ(buffer->GetClassId(), 0x400218u);
  EXPECT_EQ(buffer->GetBaseClassId(), 0x400009u);
  EXPECT_TRUE(buffer->IsKindOfName("TEDataBuffer"));

  TEMemoryStream s;
  s.Write("payload", 7);
  s.SetPosition(0);
  EXPECT_TRUE(buffer->LoadFromStream(&s));
  ASSERT_EQ(buffer->GetSize(), 7);
  EXPECT_EQ(std::memcmp(buffer->GetData(), "payload", 7), 0);

  TEMemoryStream empty;
  // Loading an empty stream is a success that drops the previous 7 bytes and leaves a null data
  // pointer, so callers must check the size before using the data.
  EXPECT_TRUE(buffer->LoadFromStream(&empty));
  EXPECT_EQ(buffer->GetSize(), 0);
  EXPECT_EQ(buffer->GetData(), nullptr);

  ShortStream shortSource(50, 20);
  // Only 20 of 50 bytes arrive. The load fails and the partial content is thrown away, not kept
  // with a smaller size.
  EXPECT_FALSE(buffer->LoadFromStream(&shortSource));
  EXPECT_EQ(buffer->GetSize(), 0);
  EXPECT_EQ(buffer->GetData(), nullptr);
  ShortStream unknownSize(-1, 0);
  EXPECT_FALSE(buffer->LoadFromStream(&unknownSize));
  EXPECT_FALSE(buffer->LoadFromStream(nullptr));

  EXPECT_TRUE(buffer->Allocate(3));
  EXPECT_EQ(buffer->GetSize(), 3);
  // A negative size fails and also discards the 3 bytes allocated just before, so a failed call
  // does not keep the old buffer.
  EXPECT_FALSE(buffer->Allocate(-3));
  EXPECT_EQ(buffer->GetSize(), 0);
  buffer->Release();
}

TEST_F(StreamFileTest, DataBufferLoadsFiles) {
  MakeFile("data.bin", "0123456789");
  TEDataBuffer buffer;
  EXPECT_TRUE(buffer.LoadFile("C:\\Data.bin"));
  EXPECT_EQ(buffer.GetSize(), 10);
  EXPECT_FALSE(buffer.LoadFile("C:\\missing.bin"));
  EXPECT_FALSE(buffer.LoadFile(nullptr));
}

// ---------------------------------------------------------------------------
// Pack data trailer

TEST(Trailer, BufferTrailerLayoutAndChecks) {
  ByteFixture body;
  body.Tag("some library bytes").LE32(0x12345678);
  // AppendBufferTrailer writes directly behind the body, so the caller has to reserve kTrailerSize
  // extra bytes.
  std::vector<uint8_t> block(body.size() + kTrailerSize);
  std::memcpy(block.data(), body.data(), body.size());
  AppendBufferTrailer(block.data(), body.size());
  ByteFixture expected = body;
  expected.Trailer();
  EXPECT_EQ(block, expected.Vector());
  // The CRC sits 8 bytes into the trailer in little-endian order and covers just the bytes before
  // the trailer.
  EXPECT_EQ(LoadLE32(block.data() + body.size() + 8), ByteFixture::CrcRegister(body.data(), body.size()));

  bool matches = false;
  EXPECT_EQ(VerifyBufferTrailer(expected.Size32(), expected.data(), &matches), S_OK);
  EXPECT_TRUE(matches);

  // Any changed byte before the trailer is a mismatch, not a failure.
  for (size_t i = 0; i < body.size(); ++i) {
    ByteFixture damaged = expected;
    damaged[i] ^= 0x01;
    // Set to the wrong answer before each call, so a verifier that never writes its result would
    // be caught.
    matches = true;
    EXPECT_EQ(VerifyBufferTrailer(damaged.Size32(), damaged.data(), &matches), S_OK);
    EXPECT_FALSE(matches) << "byte " << i;
  }

  // A changed magic word or a short block has no trailer.
  ByteFixture badMagic = expected;
  badMagic[body.size() + 4] ^= 0x80;
  EXPECT_EQ(VerifyBufferTrailer(badMagic.Size32(), badMagic.data(), &matches), E_FAIL);
  ByteFixture fifteen;
  fifteen.Zeros(15);
  EXPECT_FALSE(BufferHasTrailer(fifteen.data(), fifteen.size()));
  EXPECT_EQ(VerifyBufferTrailer(15, fifteen.data(), &matches), E_FAIL);
  // These are the last 15 bytes of a valid block: real trailer data, but one byte short of the 16
  // needed.
  EXPECT_EQ(VerifyBufferTrailer(15, expected.data() + expected.size() - 15, &matches), E_FAIL);
  EXPECT_EQ(VerifyBufferTrailer(-1, expected.data(), &matches), E_FAIL);
  EXPECT_EQ(VerifyBufferTrailer(16, nullptr, &matches), E_FAIL);

  // A trailer alone covers no bytes: the register is the start value.
  ByteFixture onlyTrailer;
  onlyTrailer.Trailer();
  EXPECT_EQ(VerifyBufferTrailer(16, onlyTrailer.data(), &matches), S_OK);
  EXPECT_TRUE(matches);
}

TEST(Trailer, StreamTrailer) {
  ByteFixture bytes;
  bytes.CString("abc").Trailer();
  TEDataReadStream s(bytes.data(), bytes.Size32());
  uint32_t crc = 0;
  EXPECT_EQ(ReadStreamTrailer(&s, &crc), S_OK);
  // The CRC covers 4 bytes because the terminating zero of "abc" is part of the body.
  EXPECT_EQ(crc, ByteFixture::CrcRegister("abc", 4));
  bool has = false;
  EXPECT_EQ(HasTrailer(&s, &has), S_OK);
  EXPECT_TRUE(has);

  // The full data is 4 + 16 = 20 bytes, and this window of 15 is too short for a trailer.
  // ReadStreamTrailer reports that as S_FALSE, while HasTrailer succeeds and answers false.
  TEDataReadStream shortStream(bytes.data() + 1, 15);
  EXPECT_EQ(ReadStreamTrailer(&shortStream, &crc), S_FALSE);
  EXPECT_EQ(HasTrailer(&shortStream, &has), S_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(HasTrailer(static_cast<TEStream*>(nullptr), &has), E_FAIL);
}

TEST_F(StreamFileTest, AppendedTrailerVerifiesAndDetectsDamage) {
  const std::vector<uint8_t> bytes = Pattern(25000);  // more than two CRC chunks
  MakeFile("pack.bin", std::string(bytes.begin(), bytes.end()));

  bool has = true;
  EXPECT_EQ(HasTrailer("C:\\pack.bin", &has), S_OK);
  EXPECT_FALSE(has);
  bool matches = false;
  // Without a trailer there is nothing to compare, so verification fails outright instead of
  // reporting a mismatch.
  EXPECT_EQ(VerifyFileTrailer("C:\\pack.bin", &matches), E_FAIL);

  uint32_t crc = 0;
  ASSERT_EQ(FileCrc("C:\\pack.bin", &crc, false), S_OK);
  EXPECT_EQ(crc, ByteFixture::CrcRegister(bytes.data(), bytes.size()));

  ASSERT_EQ(AppendTrailer("C:\\pack.bin"), S_OK);
  ByteFixture expected;
  expected.Bytes(bytes.data(), bytes.size()).Trailer();
  EXPECT_EQ(HostBytes("pack.bin"), expected.String());
  EXPECT_EQ(VerifyFileTrailer("C:\\PACK.BIN", &matches), S_OK);
  EXPECT_TRUE(matches);
  uint32_t stored = 0;
  EXPECT_EQ(ReadFileTrailer("C:\\pack.bin", &stored), S_OK);
  EXPECT_EQ(stored, crc);
  // Left out unless the whole file is asked for.
  uint32_t again = 0;
  EXPECT_EQ(FileCrc("C:\\pack.bin", &again, false), S_OK);
  EXPECT_EQ(again, crc);
  EXPECT_EQ(FileCrc("C:\\pack.bin", &again, true), S_OK);
  EXPECT_EQ(again, ByteFixture::CrcRegister(expected.data(), expected.size()));

  // One flipped byte before the trailer is a mismatch.
  for (size_t offset : {size_t{0}, size_t{9999}, size_t{10000}, bytes.size() - 1}) {
    // The offsets cover the first and last byte and both sides of the 10000-byte boundary, where
    // an error in carrying the CRC from one chunk to the next would show.
    ByteFixture damaged = expected;
    damaged[offset] ^= 0x40;
    ASSERT_TRUE(damaged.SaveToHostFile(Host("damaged.bin")));
    matches = true;
    EXPECT_EQ(VerifyFileTrailer("C:\\damaged.bin", &matches), S_OK);
    EXPECT_FALSE(matches) << "offset " << offset;
  }

  // A second trailer covers the whole file including the first.
  ASSERT_EQ(AppendTrailer("C:\\pack.bin"), S_OK);
  expected.Trailer();
  EXPECT_EQ(HostBytes("pack.bin"), expected.String());
  EXPECT_EQ(VerifyFileTrailer("C:\\pack.bin", &matches), S_OK);
  EXPECT_TRUE(matches);

  EXPECT_EQ(AppendTrailer("C:\\missing.bin"), E_FAIL);
  EXPECT_EQ(ReadFileTrailer("C:\\missing.bin", &stored), E_FAIL);
  EXPECT_EQ(HasTrailer("C:\\missing.bin", &has), E_FAIL);
  EXPECT_EQ(FileCrc("C:\\missing.bin", &crc, true), E_FAIL);
  EXPECT_EQ(VerifyFileTrailer("C:\\missing.bin", &matches), E_FAIL);

  // A 15-byte file has no trailer; an empty file has the start register.
  const std::string whole = expected.String();
  // One byte short of a trailer: the file can be read, so the answer is S_FALSE, unlike E_FAIL for
  // the missing file.
  MakeFile("fifteen.bin", whole.substr(whole.size() - 15));
  EXPECT_EQ(ReadFileTrailer("C:\\fifteen.bin", &stored), S_FALSE);
  MakeFile("empty.bin", "");
  EXPECT_EQ(FileCrc("C:\\empty.bin", &crc, false), S_OK);
  // The untouched start value comes back, which shows that no final inversion is applied; that
  // would give 0.
  EXPECT_EQ(crc, 0xFFFFFFFFu);
}

TEST_F(StreamFileTest, AppendTrailerNeedsExclusiveAccess) {
  MakeFile("busy.bin", "abc");
  TEFileStream reader;
  ASSERT_EQ(reader.Open(1, "C:\\busy.bin", true), S_OK);
  // The open reader shares reading only, and appending needs to write, so the call fails and the
  // file keeps its three bytes.
  EXPECT_EQ(AppendTrailer("C:\\busy.bin"), E_FAIL);
  EXPECT_EQ(HostBytes("busy.bin"), "abc");
}

// ---------------------------------------------------------------------------
// Layout conversion

struct SwapCase {
  // Letters name values in order: i and f reverse 4 bytes, s reverses 2, q reverses 8 and c skips
  // one. A number repeats the next item and brackets group items. In "2(sc)q" the group takes 2 *
  // 3 = 6 bytes and q the next 8.
  const char* layout;
  std::vector<uint8_t> input;
  std::vector<uint8_t> expected;
  size_t consumed;  // bytes the returned pointer moved past
};

TEST(SwapByLayout, ConvertsByLayout) {
  const SwapCase cases[] = {
      {"i", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9}, 12},
      {"2(sc)q",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       {2, 1, 3, 5, 4, 6, 14, 13, 12, 11, 10, 9, 8, 7},
       14},
      {"f", {1, 2, 3, 4}, {4, 3, 2, 1}, 4},
      {"2s", {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 4, 3, 6, 5, 8, 7}, 8},
      {"3c", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 6},
      {"c2x s", {1, 2, 3, 4, 5, 6}, {1, 3, 2, 4, 6, 5}, 6},  // unknown characters do nothing
      {"12c", {1, 2, 3}, {1, 2, 3}, 3},                      // a skip past the end stops there
      // A value that would cross the end is left alone.
      {"i", {1, 2, 3, 4, 5, 6}, {4, 3, 2, 1, 5, 6}, 4},
      {"q", {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
      // Passes that convert nothing end the repetition.
      {"", {1, 2}, {1, 2}, 0},
      {"x", {1, 2}, {1, 2}, 0},
      {"0i", {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
      {"5(x)", {1, 2}, {1, 2}, 0},
      {"99999999999(0s)", {1, 2}, {1, 2}, 0},
      {"()", {1, 2}, {1, 2}, 0},
      // A group stops at the end of the block.
      {"9(s)", {1, 2, 3, 4}, {2, 1, 4, 3}, 4},
      {"(s", {1, 2, 3, 4}, {2, 1, 4, 3}, 4},  // unclosed group
      {"s)i", {1, 2, 3, 4}, {2, 1, 4, 3}, 4},  // ")" ends the pass
      {"2(s(c))", {1, 2, 3, 4, 5, 6}, {2, 1, 3, 5, 4, 6}, 6},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.layout);
    std::vector<uint8_t> data = c.input;
    const char* layoutEnd = nullptr;
    // A repeat of 0 runs the layout over and over until the data ends or a pass converts nothing.
    // Thus "i" on 12 bytes converts three values, and on 6 bytes one, returning a pointer 4 bytes
    // in.
    uint8_t* after = SwapByLayout(data.data(), data.data() + data.size(), c.layout, 0, &layoutEnd);
    EXPECT_EQ(data, c.expected);
    EXPECT_EQ(static_cast<size_t>(after - data.data()), c.consumed);
    ASSERT_NE(layoutEnd, nullptr);
    EXPECT_TRUE(*layoutEnd == 0 || *layoutEnd == ')');
  }
}

TEST(SwapByLayout, RepeatAndLayoutEnd) {
  std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
  const char* layout = "s)i";
  const char* layoutEnd = nullptr;
  // A nested call: one pass, stopping at the group's ")".
  uint8_t* after = SwapByLayout(data.data(), data.data() + data.size(), layout, 1, &layoutEnd);
  EXPECT_EQ(after, data.data() + 2);
  // Points at the bracket itself and not past it, so an outer call can see that the group was
  // closed there.
  EXPECT_EQ(layoutEnd, layout + 1);
  EXPECT_EQ(data, (std::vector<uint8_t>{2, 1, 3, 4, 5, 6, 7, 8}));

  EXPECT_EQ(SwapByLayout(data.data(), data.data(), "i", 0, nullptr), data.data());
  EXPECT_EQ(SwapByLayout(nullptr, nullptr, "i", 0, nullptr), nullptr);
  // A null layout converts nothing and returns the start, even with data present.
  EXPECT_EQ(SwapByLayout(data.data(), data.data() + 8, nullptr, 0, &layoutEnd), data.data());

  // Groups nested deeper than the converter follows stop the conversion.
  std::string deep(200, '(');
  deep += "s";
  deep += std::string(200, ')');
  std::vector<uint8_t> four = {1, 2, 3, 4};
  // The 200 levels go beyond the nesting limit. The start pointer comes back and the data is
  // untouched, so very deep layouts cannot drive the recursion without bound.
  EXPECT_EQ(SwapByLayout(four.data(), four.data() + 4, deep.c_str(), 0, nullptr), four.data());
  EXPECT_EQ(four, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(ByteOrder, WordsAtUnalignedAddresses) {
  ByteFixture f;
  // The single leading byte pushes the words to offsets 1, 5 and 9, so none of them is aligned.
  f.U8(0).LE32(0x11223344).BE32(0x55667788).LE16(0xA1B2);
  EXPECT_EQ(LoadLE32(f.data() + 1), 0x11223344u);
  EXPECT_EQ(LoadBE32(f.data() + 5), 0x55667788u);
  EXPECT_EQ(LoadLE16(f.data() + 9), 0xA1B2u);
  uint8_t out[4];
  StoreBE32(out, 0x01020304);
  // Big-endian order puts the highest byte, 01, first; the little-endian store below puts the
  // lowest byte, 02, first.
  EXPECT_EQ(out[0], 1);
  StoreLE16(out, 0x0102);
  EXPECT_EQ(out[0], 2);
}

}  // namespace
