/*
 * Checks how data is compressed into three block layouts and read back: one zlib stream behind a
 * 4-byte size, a ".rzm" container of 8 MiB parts and a ".rzx" container of separate streams.
 * Helpers at the top build reproducible input, compress it and hand the block to the matching
 * reader, and a damage sweep runs such a reader over truncated and altered copies. Containers
 * built by hand cover headers the compressors would not write. The later tests load blocks into
 * memory streams, look compressors up by file extension and share them between threads. The
 * compressor list and the thread heap are state shared between tests, so a test that changes
 * either puts it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/ECompressor.h"
#include "base/Memory/EHeap.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "platform/Path.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using testsupport::ByteFixture;

namespace {

// Short name for the number of input bytes one ".rzm" part covers; each part but the last must
// inflate to exactly this many.
constexpr int32_t kPart = kContainerPartSize;

// Text-like bytes that compress somewhat, reproducible.
std::vector<uint8_t> SampleBytes(size_t n, uint32_t seed = 1) {
  // Eight entries, because the index below is the top three bits of a 32-bit value. The longest
  // word has 6 characters; with one odd byte after it, a pass writes at most 7 bytes. The last
  // pass starts at n - 1 or earlier, so it ends within the 8 spare bytes of the buffer. A longer
  // word needs more spare room.
  static const char kWords[][8] = {"unit ", "tower ", "grid ", "pack ", "map ", "load ", "\n", "0x1F "};
  // Whole words into a plain buffer, cut at n: a part's worth of bytes
  // appended one at a time took most of the boundary tests' time.
  std::vector<uint8_t> bytes(n + 8);
  uint8_t* out = bytes.data();
  uint8_t* const end = out + n;
  uint32_t x = seed;
  while (out < end) {
    // Unsigned arithmetic wraps modulo 2^32, so one seed gives the same bytes on every run.
    x = x * 1664525u + 1013904223u;
    const char* word = kWords[x >> 29];
    const size_t length = std::strlen(word);
    std::memcpy(out, word, length);
    out += length;
    // About one pass in sixteen adds a byte taken from the generator, so the text is not purely a
    // repetition of eight words.
    if ((x & 0xF00) == 0) *out++ = static_cast<uint8_t>(x >> 16);
  }
  // Drops the spare bytes and whatever part of the last word ran past n.
  bytes.resize(n);
  return bytes;
}

// Computes the checksum without zlib, so a test can compare it with the one at the end of a
// stream. With no input a stays 1 and b stays 0, giving 1, which is why an empty stream ends in 00
// 00 00 01.
uint32_t Adler32(const std::vector<uint8_t>& bytes) {
  uint32_t a = 1, b = 0;
  for (uint8_t v : bytes) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// A block from CompressBuffer as a vector; the thread-heap block is freed.
std::vector<uint8_t> Compressed(TECompressor* compressor, const std::vector<uint8_t>& input) {
  // Null and zero are the values a refused call leaves behind, so after a failure the vector below
  // is built from an empty range. The check has to be an EXPECT, as gtest's ASSERT macros cannot
  // be used in a function that returns a value.
  uint8_t* block = nullptr;
  int32_t size = 0;
  EXPECT_EQ(CompressBuffer(compressor, input.data(), static_cast<int32_t>(input.size()), &block, &size),
            S_OK);
  std::vector<uint8_t> out(block, block + size);
  ThreadHeapFree(block);
  return out;
}

// Inflates a single-stream block; nullopt-like: false when the read fails.
bool ReadSingleStream(const std::vector<uint8_t>& block, std::vector<uint8_t>* out) {
  TEZipCompressor zip;
  uint8_t* inflated = nullptr;
  // An exact-size heap copy, so any read past the end is caught.
  std::vector<uint8_t> copy(block);
  const int32_t n =
      DecompressSingleStream(nullptr, copy.data(), static_cast<int32_t>(copy.size()), &zip, &inflated);
  // A failed read must also leave the output pointer null. Otherwise a caller could not tell
  // whether it has a block to free.
  if (n < 0) {
    EXPECT_EQ(inflated, nullptr);
    return false;
  }
  // The bytes are copied out before the block is freed; a caller that just wants the verdict
  // passes null.
  if (out) out->assign(inflated, inflated + n);
  ThreadHeapFree(inflated);
  return true;
}

// Counterpart of ReadSingleStream for ".rzm" blocks, with the same result and ownership rules. It
// takes no compressor, since DecompressMultiZip needs none from its caller.
bool ReadMultiZip(const std::vector<uint8_t>& block, std::vector<uint8_t>* out) {
  uint8_t* inflated = nullptr;
  std::vector<uint8_t> copy(block);
  const int32_t n = DecompressMultiZip(nullptr, copy.data(), static_cast<int32_t>(copy.size()), &inflated);
  if (n < 0) {
    EXPECT_EQ(inflated, nullptr);
    return false;
  }
  if (out) out->assign(inflated, inflated + n);
  ThreadHeapFree(inflated);
  return true;
}

// Reads a ".rzx" container whose parts are zlib streams of known sizes; out
// receives the parts' bytes back to back.
bool ReadRzx(const std::vector<uint8_t>& file, const std::vector<int32_t>& inflatedSizes,
             std::vector<uint8_t>* out = nullptr) {
  // A ".rzx" header holds the compressed part sizes but no inflated ones, so the caller has to
  // supply those.
  TEContainerHeader h;
  // The slices taken in the loop rely on this check: a header is accepted only if its part sizes
  // add up to the file's length.
  if (Failed(ParseRzxHeader(file.data(), static_cast<int64_t>(file.size()), &h))) return false;
  if (h.partCount != static_cast<int32_t>(inflatedSizes.size())) return false;
  TEZipCompressor zip;
  std::vector<uint8_t> all;
  for (int32_t i = 0; i < h.partCount; ++i) {
    const int64_t offset = h.PartOffset(i);
    std::vector<uint8_t> part(file.begin() + offset, file.begin() + offset + h.partSizes[i]);
    std::vector<uint8_t> inflated(static_cast<size_t>(inflatedSizes[i]));
    // Compares with the exact size, so a part that inflates to fewer bytes counts as a failure
    // just like one that reports -1.
    if (zip.Decompress(part.data(), static_cast<int32_t>(part.size()), inflated.data(), inflatedSizes[i]) !=
        inflatedSizes[i])
      return false;
    all.insert(all.end(), inflated.begin(), inflated.end());
  }
  // Assigned only after the last part has inflated, so a failed read leaves the caller's vector
  // untouched.
  if (out) *out = all;
  return true;
}

// Gives a bare zlib stream, without size prefix or trailer, for building containers by hand. The
// buffer has the compressor's own upper bound as its size, and the result is then cut to the bytes
// written.
std::vector<uint8_t> ZlibStream(const std::vector<uint8_t>& input) {
  TEZipCompressor zip;
  std::vector<uint8_t> out(static_cast<size_t>(zip.GetMaxCompressedSize(static_cast<int32_t>(input.size()))));
  const int32_t n = zip.Compress(input.data(), static_cast<int32_t>(input.size()), out.data(),
                                 static_cast<int32_t>(out.size()), 2);
  EXPECT_GT(n, 0);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Every truncation and every single-byte flip must make the read fail, with
// these exceptions: flips in the byte ranges `ignored` (fields readers do not
// read) and truncations to the lengths `validCuts` (which leave a well-formed
// block) must read the original bytes; with `sameOrFail` any damage may also
// read the original bytes (damage no check covers, but that changes nothing).
struct DamageRules {
  // Half-open ranges: first is the first byte offset that may change, second is one past the last.
  std::vector<std::pair<size_t, size_t>> ignored;
  std::vector<size_t> validCuts;
  // Loosens both directions: damage elsewhere may read, and damage in an ignored range may fail.
  // What stays forbidden is a successful read that returns different bytes.
  bool sameOrFail = false;
};

// Runs read on each shorter copy and on three altered copies per byte, so a block of N bytes costs
// 4 * N reads: 200 bytes mean 800. Keep the input small. The callable takes a block and an output
// vector and returns false on failure.
template <class Read>
void ExpectEveryDamageFails(const std::vector<uint8_t>& good, Read read, const DamageRules& rules = {}) {
  std::vector<uint8_t> original;
  // The intact block has to read first: its result is the reference for all later comparisons, and
  // without it a reader that refuses everything would pass.
  ASSERT_TRUE(read(good, &original));
  const auto check = [&](const std::vector<uint8_t>& bad, bool mayRead, const std::string& what) {
    std::vector<uint8_t> out;
    if (!read(bad, &out)) {
      EXPECT_FALSE(mayRead && !rules.sameOrFail) << what << " should still read";
      return;
    }
    EXPECT_TRUE(mayRead || rules.sameOrFail) << what << " was not detected";
    EXPECT_TRUE(out == original) << what << " read different bytes";
  };
  // Starts at length 0, so the empty block is covered, and stops one short of the full length.
  for (size_t n = 0; n < good.size(); ++n) {
    const bool valid = std::find(rules.validCuts.begin(), rules.validCuts.end(), n) != rules.validCuts.end();
    check(std::vector<uint8_t>(good.begin(), good.begin() + n), valid, "truncated to " + std::to_string(n));
  }
  for (size_t i = 0; i < good.size(); ++i) {
    bool ignored = false;
    for (const auto& range : rules.ignored) ignored = ignored || (i >= range.first && i < range.second);
    // Flips the lowest bit, the highest bit and then all eight, so a check that looks at part of a
    // byte still meets a change it should notice.
    for (uint8_t mask : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> bad(good);
      bad[i] ^= mask;
      check(bad, ignored, "byte " + std::to_string(i) + " ^ " + std::to_string(mask));
    }
  }
}

// Registers the compressors for the test when the list is empty and empties it
// again afterwards.
class CompressorListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before registering, because afterwards the count no longer tells who filled the
    // list.
    registeredHere_ = GetCompressorCount() == 0;
    RegisterCompressors();
  }
  void TearDown() override {
    // Leaves the list as SetUp found it, whatever the test did: a list filled here is emptied, and
    // one that was filled before but emptied by the test is filled again.
    if (registeredHere_) {
      ReleaseCompressors();
    } else if (GetCompressorCount() == 0) {
      RegisterCompressors();
    }
  }
  bool registeredHere_ = false;
};


}  // namespace

// ---------------------------------------------------------------------------
// Compressor classes

TEST(Compressor, ClassAnswers) {
  TEZipCompressor zip;
  TEMultiZipCompressor multi;
  TERZXCompressor rzx;
  struct Row {
    TECompressor* compressor;
    const char* extension;
    bool prefix;
    bool multiPart;
  } rows[] = {{&zip, ".rzf", true, false}, {&multi, ".rzm", false, true}, {&rzx, ".rzx", true, false}};
  for (const Row& row : rows) {
    EXPECT_STREQ(row.compressor->GetExtension(), row.extension);
    EXPECT_EQ(row.compressor->HasSizePrefix(), row.prefix) << row.extension;
    EXPECT_EQ(row.compressor->IsMultiPart(), row.multiPart) << row.extension;
  }
}

// Pins the exact bounds. A single stream gets 2 * n + 65664, so 100 bytes give 200 + 65664 =
// 65864. The ".rzm" bound is 128 header bytes plus 16842880 for each started part, which is why 1
// byte and a full part give the same number and one byte more adds a whole second part. Negative
// lengths give -1.
TEST(Compressor, MaxCompressedSizes) {
  TEZipCompressor zip;
  TEMultiZipCompressor multi;
  TERZXCompressor rzx;
  EXPECT_EQ(zip.GetMaxCompressedSize(100), 65864);
  EXPECT_EQ(zip.GetMaxCompressedSize(0), 65664);
  EXPECT_EQ(rzx.GetMaxCompressedSize(100), 65864);
  EXPECT_EQ(multi.GetMaxCompressedSize(0), 128);
  EXPECT_EQ(multi.GetMaxCompressedSize(1), 16843008);
  EXPECT_EQ(multi.GetMaxCompressedSize(kPart), 16843008);
  EXPECT_EQ(multi.GetMaxCompressedSize(kPart + 1), 2 * 16842880 + 128);
  EXPECT_EQ(zip.GetMaxCompressedSize(-1), -1);
  EXPECT_EQ(multi.GetMaxCompressedSize(-1), -1);
}

TEST(Compressor, LevelsZeroToTwoAreLevelTwo) {
  TEZipCompressor zip;
  const std::vector<uint8_t> input = SampleBytes(5000);
  std::vector<uint8_t> reference;
  for (int32_t level : {0, 1, 2}) {
    std::vector<uint8_t> out(70000);
    const int32_t n = zip.Compress(input.data(), 5000, out.data(), 70000, level);
    ASSERT_GT(n, 0);
    out.resize(static_cast<size_t>(n));
    EXPECT_EQ(out[0], 0x78);
    EXPECT_EQ(out[1], 0x5E);  // FLEVEL 1: zlib levels 2 to 5
    // The first level fills the reference and so matches itself; levels 1 and 2 are then compared
    // with it byte for byte.
    if (reference.empty()) reference = out;
    EXPECT_EQ(out, reference) << "level " << level;
  }
  std::vector<uint8_t> out(70000);
  ASSERT_GT(zip.Compress(input.data(), 5000, out.data(), 70000, 9), 0);
  // The second zlib header byte carries the level class in its top two bits: 0x5E has 1 there,
  // 0xDA has 3.
  EXPECT_EQ(out[1], 0xDA);  // other levels reach zlib unchanged
}

// Pins -1 as the single failure value for both directions, and shows that a stream must end
// exactly where its input ends.
TEST(Compressor, ZlibFailuresReportMinusOne) {
  TEZipCompressor zip;
  const std::vector<uint8_t> input = SampleBytes(1000);
  std::vector<uint8_t> out(2000);
  // Too little room, a level zlib refuses, negative lengths: never the capacity.
  EXPECT_EQ(zip.Compress(input.data(), 1000, out.data(), 10, 2), -1);
  EXPECT_EQ(zip.Compress(input.data(), 1000, out.data(), 2000, 10), -1);
  EXPECT_EQ(zip.Compress(input.data(), -1, out.data(), 2000, 2), -1);

  const std::vector<uint8_t> stream = ZlibStream(input);
  std::vector<uint8_t> back(1000);
  EXPECT_EQ(zip.Decompress(stream.data(), static_cast<int32_t>(stream.size()), back.data(), 1000), 1000);
  EXPECT_EQ(back, input);
  const int32_t length = static_cast<int32_t>(stream.size());
  // The stream holds 1000 bytes, so a capacity one byte smaller must fail instead of returning the
  // first 999.
  EXPECT_EQ(zip.Decompress(stream.data(), length, back.data(), 999), -1);       // no room
  EXPECT_EQ(zip.Decompress(stream.data(), length - 1, back.data(), 1000), -1);  // cut short
  EXPECT_EQ(zip.Decompress(stream.data(), 0, back.data(), 1000), -1);
  std::vector<uint8_t> longer(stream);
  longer.push_back(0);
  EXPECT_EQ(zip.Decompress(longer.data(), length + 1, back.data(), 1000), -1);  // bytes after the end
  const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(zip.Decompress(garbage, sizeof garbage, back.data(), 1000), -1);
  // A larger capacity is fine: the result is what the stream holds.
  std::vector<uint8_t> roomy(5000);
  EXPECT_EQ(zip.Decompress(stream.data(), length, roomy.data(), 5000), 1000);
}

// ---------------------------------------------------------------------------
// Single-stream form

TEST(CompressBuffer, EmptyInputGivesPrefixEmptyStreamAndTrailer) {
  TEZipCompressor zip;
  const std::vector<uint8_t> block = Compressed(&zip, {});
  // Four zero bytes of size prefix, the two header bytes 78 5E, the empty deflate block 03 00 and
  // the Adler-32 value 1 in big-endian order. That makes 12 bytes, and 28 with the 16-byte
  // trailer.
  ByteFixture expected{0x00, 0x00, 0x00, 0x00, 0x78, 0x5E, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  expected.Trailer();
  ASSERT_EQ(block.size(), 28u);
  // The trailer's reserved word is not defined.
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end() - 4),
            std::vector<uint8_t>(expected.Vector().begin(), expected.Vector().end() - 4));
  // Starts with one element, so an empty vector afterwards shows that the read really assigned its
  // result.
  std::vector<uint8_t> back{1};
  ASSERT_TRUE(ReadSingleStream(block, &back));
  EXPECT_TRUE(back.empty());
}

TEST(CompressBuffer, SingleStreamRoundTripsWithPrefixHeaderAdlerAndTrailer) {
  TEZipCompressor zip;
  TERZXCompressor rzx;
  // Both classes write the same layout when they go through CompressBuffer; ".rzx" containers have
  // no writer here and are put together by MakeRzx.
  for (TECompressor* compressor : {static_cast<TECompressor*>(&zip), static_cast<TECompressor*>(&rzx)}) {
    for (size_t n : {size_t{1}, size_t{1000}, size_t{300000}}) {
      const std::vector<uint8_t> input = SampleBytes(n, static_cast<uint32_t>(n));
      const std::vector<uint8_t> block = Compressed(compressor, input);
      // The smallest block this layout allows: 4 bytes of prefix, 2 of zlib header, 4 of Adler-32
      // and 16 of trailer. It guards the fixed offsets read below.
      ASSERT_GE(block.size(), 4u + 6u + 16u);
      const size_t end = block.size() - 16;
      EXPECT_EQ(LoadLE32(block.data()), n);
      EXPECT_EQ(block[4], 0x78);
      EXPECT_EQ(block[5], 0x5E);
      // zlib stores its checksum big-endian, while the prefix and the trailer words are
      // little-endian.
      EXPECT_EQ(LoadBE32(block.data() + end - 4), Adler32(input));
      EXPECT_EQ(LoadLE32(block.data() + end), 0xDEADBEEFu);
      EXPECT_EQ(LoadLE32(block.data() + end + 4), 0xFEEDDEAFu);
      // The checksum in the trailer runs over everything in front of it, prefix included, so
      // damage to the size word is noticed too.
      EXPECT_EQ(LoadLE32(block.data() + end + 8), ByteFixture::CrcRegister(block.data(), end));
      std::vector<uint8_t> back;
      ASSERT_TRUE(ReadSingleStream(block, &back)) << n;
      EXPECT_EQ(back, input);
      // Without its trailer the block reads as well.
      ASSERT_TRUE(ReadSingleStream(std::vector<uint8_t>(block.begin(), block.begin() + end), &back));
      EXPECT_EQ(back, input);
    }
  }
}

TEST(CompressBuffer, RefusesBadArguments) {
  TEZipCompressor zip;
  // Any non-null pointer will do; it is never followed. Together with size = 7 it shows that a
  // refused call resets both outputs.
  uint8_t* block = reinterpret_cast<uint8_t*>(&zip);
  int32_t size = 7;
  const uint8_t byte = 0;
  EXPECT_EQ(CompressBuffer(nullptr, &byte, 1, &block, &size), E_FAIL);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(CompressBuffer(&zip, &byte, -1, &block, &size), E_FAIL);
  EXPECT_EQ(CompressBuffer(&zip, nullptr, 1, &block, &size), E_FAIL);
  EXPECT_EQ(CompressBuffer(&zip, &byte, 1, nullptr, &size), E_FAIL);
  // A bound that does not fit a 32-bit size.
  EXPECT_EQ(CompressBuffer(&zip, &byte, INT32_MAX / 2, &block, &size), E_FAIL);
}

TEST(DecompressBuffer, PrefixGivesTheExactSizeAndSizeArgumentIsIgnored) {
  TEZipCompressor zip;
  const std::vector<uint8_t> input = SampleBytes(4000);
  std::vector<uint8_t> block = Compressed(&zip, input);
  // Leaves prefix and stream alone. The 16 trailer bytes would count as bytes after the stream's
  // end, which the zlib compressor refuses.
  block.resize(block.size() - 16);
  const int32_t length = static_cast<int32_t>(block.size());

  uint8_t* out = nullptr;
  int32_t size = 12345;  // never read with a prefix
  EXPECT_EQ(DecompressBuffer(nullptr, &out, &zip, block.data(), length, &size, true), 4000);
  EXPECT_EQ(size, 4000);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4000), input);
  ThreadHeapFree(out);

  // A prefix above or below the stream's size is damage.
  for (uint32_t prefix : {3999u, 4001u, 1000000u}) {
    std::vector<uint8_t> bad(block);
    StoreLE32(bad.data(), prefix);
    out = nullptr;
    EXPECT_EQ(DecompressBuffer(nullptr, &out, &zip, bad.data(), length, &size, true), -1) << prefix;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, -1);
  }

  // Without a prefix the size is the capacity of the destination.
  std::vector<uint8_t> dest(5000);
  out = dest.data();
  size = 5000;
  // Skips the 4-byte prefix, so the call starts at the zlib header. The size argument now works
  // both ways: capacity going in, inflated size coming out.
  EXPECT_EQ(DecompressBuffer(nullptr, &out, &zip, block.data() + 4, length - 4, &size, false), 4000);
  EXPECT_EQ(out, dest.data());
  size = 3999;
  EXPECT_EQ(DecompressBuffer(nullptr, &out, &zip, block.data() + 4, length - 4, &size, false), -1);
  EXPECT_EQ(out, dest.data());  // the caller's block stays the caller's
  out = nullptr;
  size = 1 << 30;  // a capacity far beyond the stream: allocated only as needed
  EXPECT_EQ(DecompressBuffer(nullptr, &out, &zip, block.data() + 4, length - 4, &size, false), 4000);
  ThreadHeapFree(out);

  out = nullptr;
  // Three bytes cannot hold the 4-byte prefix.
  EXPECT_EQ(DecompressBuffer(nullptr, &out, &zip, block.data(), 3, nullptr, true), -1);
  out = nullptr;
  // With neither a prefix nor a size pointer there is no capacity to work with, so the call is
  // refused.
  EXPECT_EQ(DecompressBuffer(nullptr, &out, &zip, block.data() + 4, length - 4, nullptr, false), -1);
}

TEST(DecompressBuffer, AllocatesFromTheGivenHeapAndCapsThePrefixFirst) {
  ASSERT_TRUE(AllocThreadHeapSlot());
  TEHeap* previous = GetThreadHeap();
  // With no heap set for the thread, a block owned by the local heap can only come from the heap
  // argument. The old setting is put back at the end.
  SetThreadHeap(nullptr);
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  TEZipCompressor zip;
  const std::vector<uint8_t> input = SampleBytes(3000);
  std::vector<uint8_t> block = Compressed(&zip, input);
  block.resize(block.size() - 16);

  uint8_t* out = nullptr;
  ASSERT_EQ(
      DecompressBuffer(&heap, &out, &zip, block.data(), static_cast<int32_t>(block.size()), nullptr, true),
      3000);
  EXPECT_EQ(ThreadHeapOwner(out), &heap);
  // The call must leave the thread's own heap setting as it was, here null.
  EXPECT_EQ(GetThreadHeap(), nullptr);
  ThreadHeapFree(out);

  // A size word no stream of this length could fill allocates nothing.
  const int32_t requests = heap.GetRequestCount();
  // The third value sits just past the limit. Deflate yields at most 1032 bytes per input byte,
  // and block.size() still counts the 4 prefix bytes, so the stream could reach at most
  // (block.size() - 4) * 1032, which is 4128 less.
  for (uint32_t prefix : {0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(block.size() * 1032)}) {
    StoreLE32(block.data(), prefix);
    out = nullptr;
    EXPECT_EQ(
        DecompressBuffer(&heap, &out, &zip, block.data(), static_cast<int32_t>(block.size()), nullptr, true),
        -1);
    EXPECT_EQ(out, nullptr);
  }
  // An unchanged request count shows that the prefix was rejected before allocation, not allocated
  // for and freed again.
  EXPECT_EQ(heap.GetRequestCount(), requests);
  SetThreadHeap(previous);
}

TEST(DecompressSingleStream, EveryTruncationAndFlipFails) {
  TEZipCompressor zip;
  const std::vector<uint8_t> block = Compressed(&zip, SampleBytes(300, 7));
  // Readers ignore the trailer's reserved word, and take a block without a
  // trailer whole: cutting off exactly the trailer leaves a good block.
  ExpectEveryDamageFails(block, ReadSingleStream, {{{block.size() - 4, block.size()}}, {block.size() - 16}});
}

// ---------------------------------------------------------------------------
// ".rzm"

TEST(MultiZip, EmptyInputGivesAnEmptyHeaderThatReadersRefuse) {
  TEMultiZipCompressor multi;
  const std::vector<uint8_t> block = Compressed(&multi, {});
  ByteFixture expected;
  expected.Tag("rzm").U8(0).LE32(0).Zeros(120).Trailer();
  ASSERT_EQ(block.size(), 144u);
  EXPECT_TRUE(std::equal(block.begin(), block.end() - 4, expected.data()));
  EXPECT_FALSE(ReadMultiZip(block, nullptr));
}

TEST(MultiZip, PartCountsAtThePartBoundary) {
  TEMultiZipCompressor multi;
  std::vector<uint8_t> input = SampleBytes(kPart + 1, 3);
  for (int32_t n : {kPart, kPart + 1}) {
    // The first round cuts the last sample byte off and the second grows the vector again, so the
    // single byte in the second part is a zero.
    input.resize(static_cast<size_t>(n));
    const std::vector<uint8_t> block = Compressed(&multi, input);
    const int32_t parts = n == kPart ? 1 : 2;
    TEContainerHeader h;
    ASSERT_EQ(ParseMultiZipHeader(block.data(), static_cast<int64_t>(block.size()), &h), S_OK) << n;
    EXPECT_EQ(std::string(block.begin(), block.begin() + 3), "rzm");
    EXPECT_EQ(block[3], parts);
    EXPECT_EQ(LoadLE32(block.data() + 4), static_cast<uint32_t>(n));
    EXPECT_EQ(h.partCount, parts);
    EXPECT_EQ(static_cast<int64_t>(block.size()), 128 + h.partsSize + 16);
    // Size words end at 8 + 4 * parts: offset 12 for one part, 16 for two. The rest of the 128
    // bytes must be zero, since the header parser refuses anything else.
    for (size_t i = 8 + 4 * parts; i < 128; ++i) EXPECT_EQ(block[i], 0) << i;
    // The checksum is the third of the trailer's four words, hence 8 bytes before the end.
    EXPECT_EQ(LoadLE32(block.data() + block.size() - 8),
              ByteFixture::CrcRegister(block.data(), block.size() - 16));
    // Each part is one zlib stream of its share of the input.
    TEZipCompressor zip;
    for (int32_t i = 0; i < parts; ++i) {
      const int32_t share = h.PartInflatedSize(i);
      EXPECT_EQ(share, i == 0 ? kPart : 1);
      std::vector<uint8_t> out(static_cast<size_t>(share));
      EXPECT_EQ(zip.Decompress(block.data() + h.PartOffset(i), static_cast<int32_t>(h.partSizes[i]),
                               out.data(), share),
                share);
      // Part i starts at i * kPart in the input; the product is widened to 64 bits first.
      EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin() + int64_t{i} * kPart));
    }
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadMultiZip(block, &back));
    EXPECT_TRUE(back == input);
  }
}

// A header has 128 - 8 = 120 bytes for size words, enough for 30 of 4 bytes each. One byte more
// than 30 full parts would need a 31st word, so both Compress and CompressBuffer must refuse it.
TEST(MultiZip, ThirtyPartsFitAndThirtyOneAreRefused) {
  TEMultiZipCompressor multi;
  const int32_t thirty = kMaxMultiZipParts * kPart;
  std::vector<uint8_t> input(static_cast<size_t>(thirty) + 1, 0);
  // One marker near the start of part 0 and one on the last byte of part 29, so parts that are
  // lost or swapped would show among the zeros.
  input[12345] = 1;
  input[static_cast<size_t>(thirty) - 1] = 2;
  // Zeros need far less than the bound.
  const int32_t capacity = 4 << 20;
  uint8_t* out = static_cast<uint8_t*>(std::malloc(capacity));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(multi.Compress(input.data(), thirty + 1, out, capacity, 2), -1);
  uint8_t* block = nullptr;
  EXPECT_EQ(CompressBuffer(&multi, input.data(), thirty + 1, &block, nullptr), E_FAIL);
  EXPECT_EQ(block, nullptr);

  // Holds back 16 bytes of the buffer, because AppendBufferTrailer writes the trailer directly
  // behind the n bytes produced.
  const int32_t n = multi.Compress(input.data(), thirty, out, capacity - 16, 2);
  ASSERT_GT(n, 128);
  EXPECT_EQ(out[3], 30);
  for (int32_t i = 0; i < 30; ++i) EXPECT_GT(LoadLE32(out + 8 + 4 * i), 0u);  // fills the header exactly
  AppendBufferTrailer(out, static_cast<size_t>(n));
  uint8_t* inflated = nullptr;
  ASSERT_EQ(DecompressMultiZip(nullptr, out, n + 16, &inflated), thirty);
  EXPECT_EQ(inflated[12345], 1);
  EXPECT_EQ(inflated[thirty - 1], 2);
  EXPECT_EQ(std::memcmp(inflated, input.data(), static_cast<size_t>(thirty)), 0);
  ThreadHeapFree(inflated);
  // This block came from malloc, so it goes back through free, unlike the inflated one from the
  // thread heap.
  std::free(out);
}

namespace {

// A ".rzm" header built by hand: tag, count, total, part sizes, zeros.
ByteFixture RzmHeader(const char* tag, uint8_t count, uint32_t total, const std::vector<uint32_t>& sizes) {
  // The fields before the sizes take 8 bytes and the zeros fill up to 128, so sizes may hold at
  // most 30 entries. Nothing is checked for consistency; the tests pass contradictory values on
  // purpose.
  ByteFixture f;
  f.Tag(tag).U8(count).LE32(total);
  for (uint32_t s : sizes) f.LE32(s);
  f.Zeros(128 - f.size());
  return f;
}

}  // namespace

// The parser gets a 128-byte header and a claimed file size, so no case needs real part data. A
// good file is exactly 128 + the part sizes + 16 bytes long: 128 + 9020 + 16 = 9164. The count
// must also be the total divided by 8 MiB, rounded up, so kPart + 5 needs two parts. For the ratio
// limit, 8128 * 1032 = 8388096 falls short of 8388608, while 8129 * 1032 = 8389128 reaches it. In
// the "huge parts" case the sum cut to 32 bits is 0x80, which the claimed file size matches.
TEST(MultiZip, HeaderChecks) {
  struct Case {
    const char* what;
    ByteFixture header;
    int64_t fileSize;
    bool good;
  } cases[] = {
      {"good", RzmHeader("rzm", 2, kPart + 5, {9000, 20}), 128 + 9020 + 16, true},
      {"tag", RzmHeader("rzx", 2, kPart + 5, {9000, 20}), 9164, false},
      {"tag case", RzmHeader("RZM", 2, kPart + 5, {9000, 20}), 9164, false},
      {"no parts", RzmHeader("rzm", 0, 0, {}), 144, false},
      {"count above total", RzmHeader("rzm", 2, kPart, {9000, 20}), 9164, false},
      {"count below total", RzmHeader("rzm", 1, kPart + 5, {9000}), 9144, false},
      {"size one short", RzmHeader("rzm", 2, kPart + 5, {9000, 20}), 9163, false},
      {"size one over", RzmHeader("rzm", 2, kPart + 5, {9000, 20}), 9165, false},
      {"without trailer", RzmHeader("rzm", 2, kPart + 5, {9000, 20}), 9148, false},
      {"header only", RzmHeader("rzm", 1, 1, {0}), 128, false},
      // 8 MiB cannot come out of 8,000 bytes (at most 1032 bytes per byte).
      {"part too small", RzmHeader("rzm", 1, kPart, {8000}), 128 + 8000 + 16, false},
      {"part just big enough", RzmHeader("rzm", 1, kPart, {8129}), 128 + 8129 + 16, true},
      // Sizes that would add up past 32 bits.
      {"huge parts", RzmHeader("rzm", 2, kPart + 5, {0xFFFFFFFFu, 0x81u}), 128 + 0x80 + 16, false},
  };
  {
    ByteFixture padded = RzmHeader("rzm", 2, kPart + 5, {9000, 20});
    // Two size words end at offset 16, so byte 127 is padding, and a nonzero byte there makes the
    // header bad.
    padded[127] = 1;
    // The output header may be null when just the verdict is wanted.
    EXPECT_EQ(ParseMultiZipHeader(padded.data(), 9164, nullptr), E_FAIL);
    TEContainerHeader h;
    EXPECT_EQ(ParseMultiZipHeader(padded.data(), 9164, &h), E_FAIL) << "padding";
    // A refused header leaves no parts behind, so a loop over partCount does nothing.
    EXPECT_EQ(h.partCount, 0);
  }
  for (Case& c : cases) {
    TEContainerHeader h;
    EXPECT_EQ(ParseMultiZipHeader(c.header.data(), c.fileSize, &h), c.good ? S_OK : E_FAIL) << c.what;
  }
  // More parts than the header holds.
  for (uint8_t count : {31, 32, 255}) {
    ByteFixture f;
    f.Tag("rzm").U8(count).LE32(static_cast<uint32_t>(count) * kPart).Fill(0x40, 120);
    TEContainerHeader h;
    EXPECT_EQ(ParseMultiZipHeader(f.data(), 128 + 30 * 0x40404040LL + 16, &h), E_FAIL) << int(count);
  }
  TEContainerHeader h;
  ASSERT_EQ(ParseMultiZipHeader(cases[0].header.data(), 9164, &h), S_OK);
  EXPECT_EQ(h.partCount, 2);
  EXPECT_EQ(h.inflatedSize, static_cast<uint32_t>(kPart + 5));
  EXPECT_EQ(h.partsSize, 9020);
  EXPECT_EQ(h.largestPart, 9000u);
  EXPECT_EQ(h.PartOffset(1), 9128);
  EXPECT_EQ(h.PartInflatedSize(0), kPart);
  // The last part covers what remains: kPart + 5 minus one full part.
  EXPECT_EQ(h.PartInflatedSize(1), 5);
}

TEST(MultiZip, EveryTruncationAndFlipFails) {
  TEMultiZipCompressor multi;
  // There are no valid cuts in the rules here: a ".rzm" block without its trailer is refused,
  // while a single stream reads without one.
  const std::vector<uint8_t> block = Compressed(&multi, SampleBytes(200, 9));
  ExpectEveryDamageFails(block, ReadMultiZip, {{{block.size() - 4, block.size()}}, {}});
}

TEST(MultiZip, APartThatInflatesShortFailsDespiteAGoodTrailer) {
  // Two parts whose lengths, header and trailer agree; part 0 must inflate to
  // a full 8 MiB.
  const std::vector<uint8_t> part1 = ZlibStream({7});
  // Fills in the true part lengths and appends a fitting trailer, so the content of part 0 is the
  // one thing that varies between the calls.
  const auto container = [&](const std::vector<uint8_t>& part0) {
    ByteFixture f = RzmHeader("rzm", 2, kPart + 1,
                              {static_cast<uint32_t>(part0.size()), static_cast<uint32_t>(part1.size())});
    f.Bytes(part0.data(), part0.size()).Bytes(part1.data(), part1.size()).Trailer();
    return f.Vector();
  };
  std::vector<uint8_t> back;
  // A full first part must read, which shows that the container itself is well formed and the
  // failure below comes from the short part.
  ASSERT_TRUE(
      ReadMultiZip(container(ZlibStream(std::vector<uint8_t>(static_cast<size_t>(kPart), 0))), &back));
  EXPECT_EQ(back.size(), static_cast<size_t>(kPart + 1));
  EXPECT_EQ(back.back(), 7);

  // Random bytes hardly compress: a part long enough for 8 MiB by its size,
  // holding only 9,000 bytes.
  std::vector<uint8_t> noise(9000);
  uint32_t x = 99;
  // Takes the top byte of the generator, since the low bits of such a sequence repeat after short
  // periods and would compress.
  for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  const std::vector<uint8_t> shortPart = ZlibStream(noise);
  // The part must be at least 8129 bytes long. A shorter one would already fail the header's ratio
  // check, and the test would not reach the inflated length.
  ASSERT_GE(shortPart.size() * 1032, static_cast<size_t>(kPart));
  EXPECT_FALSE(ReadMultiZip(container(shortPart), nullptr));
}

// ---------------------------------------------------------------------------
// ".rzx"

namespace {

// A ".rzx" file together with the inflated size of each part, in order, as ReadRzx expects them.
struct RzxFixture {
  std::vector<uint8_t> file;
  std::vector<int32_t> sizes;
};

// The size words follow the count directly at offset 4, as this layout has no total. Inputs are
// 50, 80, 110 and more bytes with different seeds, so parts read in the wrong order or at the
// wrong offset do not pass. At most 31 parts fit.
RzxFixture MakeRzx(int32_t parts) {
  RzxFixture r;
  ByteFixture header;
  header.Tag("rzx").U8(static_cast<uint8_t>(parts));
  std::vector<uint8_t> body;
  for (int32_t i = 0; i < parts; ++i) {
    const std::vector<uint8_t> input =
        SampleBytes(static_cast<size_t>(50 + 30 * i), static_cast<uint32_t>(i + 11));
    const std::vector<uint8_t> stream = ZlibStream(input);
    header.LE32(static_cast<uint32_t>(stream.size()));
    body.insert(body.end(), stream.begin(), stream.end());
    r.sizes.push_back(static_cast<int32_t>(input.size()));
  }
  // Nonzero filler on purpose: if a reader began to check these bytes the way the ".rzm" parser
  // does, the tests would fail.
  header.Fill(0xA5, 128 - header.size());  // the rest of the header is not read
  r.file = header.Vector();
  r.file.insert(r.file.end(), body.begin(), body.end());
  return r;
}

}  // namespace

TEST(Rzx, HeaderChecks) {
  const RzxFixture three = MakeRzx(3);
  TEContainerHeader h;
  const int64_t size = static_cast<int64_t>(three.file.size());
  ASSERT_EQ(ParseRzxHeader(three.file.data(), size, &h), S_OK);
  EXPECT_EQ(h.partCount, 3);
  EXPECT_EQ(h.PartOffset(0), 128);
  // Offsets are running sums: the third part starts behind the header and the first two parts.
  EXPECT_EQ(h.PartOffset(2), 128 + h.partSizes[0] + h.partSizes[1]);
  EXPECT_EQ(128 + h.partsSize, size);
  EXPECT_TRUE(ReadRzx(three.file, three.sizes));

  EXPECT_EQ(ParseRzxHeader(three.file.data(), size - 1, &h), E_FAIL);
  EXPECT_EQ(ParseRzxHeader(three.file.data(), size + 16, &h), E_FAIL);  // no trailer in ".rzx"
  EXPECT_EQ(ParseRzxHeader(three.file.data(), 128, &h), E_FAIL);
  // Each pair is a byte offset and its new value: a wrong tag letter case, the ".rzm" tag, then
  // counts of 0, 32 and 255, which lie outside 1 to 31.
  for (auto patch : std::vector<std::pair<size_t, uint8_t>>{{0, 'R'}, {2, 'm'}, {3, 0}, {3, 32}, {3, 255}}) {
    std::vector<uint8_t> bad(three.file);
    bad[patch.first] = patch.second;
    EXPECT_EQ(ParseRzxHeader(bad.data(), size, &h), E_FAIL) << patch.first << "=" << int(patch.second);
  }
  // 31 part sizes fill the header exactly.
  ByteFixture full;
  // 4 + 31 * 4 = 128, one part more than ".rzm" can hold, because there is no total in the header.
  full.Tag("rzx").U8(31);
  for (int i = 0; i < 31; ++i) full.LE32(10);
  ASSERT_EQ(full.size(), 128u);
  EXPECT_EQ(ParseRzxHeader(full.data(), 128 + 310, &h), S_OK);
  EXPECT_EQ(h.PartOffset(30), 128 + 300);
}

TEST(Rzx, EveryTruncationAndFlipOfWhatIsReadFails) {
  const RzxFixture two = MakeRzx(2);
  const auto read = [&](const std::vector<uint8_t>& b, std::vector<uint8_t>* out) {
    return ReadRzx(b, two.sizes, out);
  };
  // The header's rest is not read, and no checksum covers the unused bits
  // after a stream's last deflate code: flipping those reads the same bytes.
  ExpectEveryDamageFails(two.file, read, {{{4 + 4 * 2, 128}}, {}, true});
}

// ---------------------------------------------------------------------------
// Memory stream loads

TEST(MemoryStreamCompressed, LoadCompressedWithAndWithoutTrailer) {
  TEZipCompressor zip;
  const std::vector<uint8_t> input = SampleBytes(20000);
  const std::vector<uint8_t> block = Compressed(&zip, input);
  for (size_t length : {block.size(), block.size() - 16}) {
    TEMemoryStream stream;
    // Older content that the load has to replace, not append to.
    stream.Write("old", 3);
    ASSERT_EQ(stream.LoadCompressed(block.data(), static_cast<int32_t>(length), &zip, nullptr), 20000);
    EXPECT_EQ(stream.GetSize(), 20000);
    // The capacity equals the inflated size, so the buffer is allocated to fit without spare room.
    EXPECT_EQ(stream.GetCapacity(), 20000);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_TRUE(stream.IsMemoryOrigin());
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), input.data(), input.size()), 0);
  }
}

TEST(MemoryStreamCompressed, LoadCompressedRefusesDamageAndOversizedPrefixes) {
  TEZipCompressor zip;
  const std::vector<uint8_t> block = Compressed(&zip, SampleBytes(2000));
  std::vector<uint8_t> badCrc(block);
  // Offset 10 lies behind the 4-byte prefix and the 2-byte zlib header, so the damage hits the
  // compressed data.
  badCrc[10] ^= 0x20;
  TEMemoryStream stream;
  stream.Write("old", 3);
  EXPECT_EQ(stream.LoadCompressed(badCrc.data(), static_cast<int32_t>(badCrc.size()), &zip, nullptr), -1);
  // A failed load leaves the stream empty and its old content gone. DecompressInPlace behaves
  // differently and keeps what was there.
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetBuffer(), nullptr);

  // Larger than any memory stream may hold, even if the stream could.
  std::vector<uint8_t> big = ZlibStream(std::vector<uint8_t>(1 << 20, 0));
  ByteFixture huge;
  // The unsigned 1 makes the sum unsigned, so it cannot overflow a signed type.
  huge.LE32(TEMemoryStream::kMaxCapacity + 1u).Bytes(big.data(), big.size());
  EXPECT_EQ(stream.LoadCompressed(huge.data(), huge.Size32(), &zip, nullptr), -1);
  EXPECT_EQ(stream.LoadCompressed(block.data(), 3, &zip, nullptr), -1);
  EXPECT_EQ(stream.LoadCompressed(block.data(), static_cast<int32_t>(block.size()), nullptr, nullptr), -1);
}

TEST(MemoryStreamCompressed, LoadCompressedTakesTheBufferFromTheGivenHeap) {
  ASSERT_TRUE(AllocThreadHeapSlot());
  TEHeap* previous = GetThreadHeap();
  SetThreadHeap(nullptr);
  TEDLHeap heap;
  ASSERT_EQ(heap.CreateDefault(), S_OK);
  TEZipCompressor zip;
  const std::vector<uint8_t> block = Compressed(&zip, SampleBytes(500));
  {
    // Both streams live in this inner scope, so their buffers are released before the heap's live
    // blocks are counted.
    TEMemoryStream stream;
    ASSERT_EQ(stream.LoadCompressed(block.data(), static_cast<int32_t>(block.size()), &zip, &heap), 500);
    EXPECT_EQ(ThreadHeapOwner(stream.GetBuffer()), &heap);
    // Its own block loaded again: read before the old buffer goes.
    std::vector<uint8_t> again(block);
    TEMemoryStream self;
    self.Write(again.data(), static_cast<int32_t>(again.size()));
    // Source and destination are the same stream, so releasing the old buffer before inflating
    // would read freed memory.
    EXPECT_EQ(self.LoadCompressed(self.GetBuffer(), self.GetSize(), &zip, nullptr), 500);
  }
  // Zero live blocks show that the stream gave its buffer back to the heap it came from, though
  // another heap setting was active.
  EXPECT_EQ(heap.GetLiveBlockCount(), 0);
  SetThreadHeap(previous);
}

TEST(MemoryStreamCompressed, DecompressInPlace) {
  TEZipCompressor zip;
  const std::vector<uint8_t> input = SampleBytes(7000);
  const std::vector<uint8_t> block = Compressed(&zip, input);

  TEMemoryStream stream;
  stream.Write(block.data(), static_cast<int32_t>(block.size()));
  ASSERT_EQ(stream.DecompressInPlace(nullptr, &zip), 7000);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_EQ(stream.GetSize(), 7000);
  EXPECT_EQ(stream.GetCapacity(), 7000);
  EXPECT_EQ(std::memcmp(stream.GetBuffer(), input.data(), input.size()), 0);

  // Into the caller's block, which the stream then owns.
  TEMemoryStream other;
  other.Write(block.data(), static_cast<int32_t>(block.size() - 16));
  // Must come from the thread heap and hold the inflated size, as the stream takes it over. The
  // test therefore does not free it.
  uint8_t* destination = static_cast<uint8_t*>(ThreadHeapAlloc(7000));
  ASSERT_EQ(other.DecompressInPlace(destination, &zip), 7000);
  EXPECT_EQ(other.GetBuffer(), destination);
  EXPECT_EQ(std::memcmp(destination, input.data(), input.size()), 0);

  // Damage leaves the stream as it was.
  TEMemoryStream damaged;
  std::vector<uint8_t> bad(block);
  // 20 bytes from the end is the first byte of the stream's Adler-32, just before the 16-byte
  // trailer, so the compressed data itself is intact.
  bad[block.size() - 20] ^= 1;
  damaged.Write(bad.data(), static_cast<int32_t>(bad.size()));
  // A position other than 0 makes it visible if a failed call were to rewind the stream.
  damaged.SetPosition(5);
  EXPECT_EQ(damaged.DecompressInPlace(nullptr, &zip), -1);
  EXPECT_EQ(damaged.GetSize(), static_cast<int32_t>(bad.size()));
  EXPECT_EQ(damaged.GetPosition(), 5);
  EXPECT_EQ(std::memcmp(damaged.GetBuffer(), bad.data(), bad.size()), 0);
  TEMemoryStream empty;
  EXPECT_EQ(empty.DecompressInPlace(nullptr, &zip), -1);
}

// ---------------------------------------------------------------------------
// The compressor list

TEST_F(CompressorListTest, RegistersInLookupOrderOnce) {
  RegisterCompressors();  // a second call adds nothing
  ASSERT_EQ(GetCompressorCount(), 3);
  EXPECT_STREQ(GetCompressor(0)->GetExtension(), ".rzx");
  EXPECT_STREQ(GetCompressor(1)->GetExtension(), ".rzm");
  EXPECT_STREQ(GetCompressor(2)->GetExtension(), ".rzf");
  EXPECT_NE(dynamic_cast<TERZXCompressor*>(GetCompressor(0)), nullptr);
  EXPECT_NE(dynamic_cast<TEMultiZipCompressor*>(GetCompressor(1)), nullptr);
  EXPECT_EQ(GetCompressor(3), nullptr);
  EXPECT_EQ(GetCompressor(-1), nullptr);

  ReleaseCompressors();
  EXPECT_EQ(GetCompressorCount(), 0);
  // With an empty list no name matches, not even one with a known extension.
  EXPECT_EQ(FindCompressor("a.rzf"), nullptr);
  RegisterCompressors();
  EXPECT_EQ(GetCompressorCount(), 3);
}

// The extension from the last dot to the end must match as a whole, without regard to case. So
// ".RZF" alone counts, "rzf" without a dot does not, and "a.rzf.txt" and "a.rzff" find nothing. An
// earlier extension, as in "pack.rpk.rzx", does no harm.
TEST_F(CompressorListTest, FindCompressorByExtension) {
  TECompressor* rzx = GetCompressor(0);
  TECompressor* rzm = GetCompressor(1);
  TECompressor* rzf = GetCompressor(2);
  const struct {
    const char* name;
    TECompressor* expected;
  } cases[] = {
      {"Saves\\game.rzf", rzf}, {".RZF", rzf},       {"x.Rzm", rzm},
      {"pack.rpk.rzx", rzx},    {"rzf", nullptr},    {"RZF", nullptr},
      {"a.rzf.txt", nullptr},   {"a.rpk", nullptr},  {"", nullptr},
      {"a.", nullptr},          {"a.rzff", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(FindCompressor(c.name), c.expected) << c.name;
  EXPECT_EQ(FindCompressor(nullptr), nullptr);
}

// Runs in a temporary folder mapped as drive C:.
class CompressedFileTest : public CompressorListTest, protected testsupport::TempGameFolder {};

// The files pile up during the test: ".rzf" is found while it is alone, then ".rzm" takes over and
// finally ".rzx", each standing earlier in the list than the one before.
TEST_F(CompressedFileTest, TriesTheExtensionsInListOrder) {
  TEString out;
  // Old content, so that the failed lookup shows it clears the output string.
  out = "junk";
  EXPECT_EQ(FindCompressedFile(out, "a.rpk"), nullptr);
  EXPECT_TRUE(out.IsEmpty());

  MakeFile("a.rpk.rzf");
  EXPECT_EQ(FindCompressedFile(out, "a.rpk"), GetCompressor(2));
  EXPECT_STREQ(out.CStr(), "a.rpk.rzf");

  MakeFile("a.rpk.rzm");
  EXPECT_EQ(FindCompressedFile(out, "a.rpk"), GetCompressor(1));
  EXPECT_STREQ(out.CStr(), "a.rpk.rzm");

  MakeFile("A.RPK.RZX");  // names match without regard to case
  EXPECT_EQ(FindCompressedFile(out, "C:\\a.rpk"), GetCompressor(0));
  // The result is the requested name plus the list's own extension, not the spelling on disk,
  // which is upper case here.
  EXPECT_STREQ(out.CStr(), "C:\\a.rpk.rzx");

  EXPECT_EQ(FindCompressedFile(out, nullptr), nullptr);
  EXPECT_TRUE(out.IsEmpty());
}

// ---------------------------------------------------------------------------
// Threads

TEST(ThreadedCompressor, OneCompressorServesManyThreads) {
  TEZipCompressor zip;
  TEMultiZipCompressor multi;
  std::vector<std::thread> threads;
  // Sized before the threads start, so the vector never reallocates, and each thread writes just
  // its own element.
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      int good = 0;
      for (int round = 0; round < 8; ++round) {
        const std::vector<uint8_t> input =
            SampleBytes(static_cast<size_t>(1000 + 977 * round), t * 100u + round);
        std::vector<uint8_t> back;
        uint8_t* block = nullptr;
        int32_t size = 0;
        // Odd rounds use the ".rzm" compressor and even rounds the single-stream one, so at a
        // given moment threads may share either object. The reader chosen below has to follow the
        // same rule.
        TECompressor* compressor = round % 2 ? static_cast<TECompressor*>(&multi) : &zip;
        if (CompressBuffer(compressor, input.data(), static_cast<int32_t>(input.size()), &block, &size) !=
            S_OK)
          continue;
        uint8_t* inflated = nullptr;
        const int32_t n = round % 2 ? DecompressMultiZip(nullptr, block, size, &inflated)
                                    : DecompressSingleStream(nullptr, block, size, &zip, &inflated);
        // The size is compared first, so memcmp does not run on the null pointer a failed read
        // leaves.
        if (n == static_cast<int32_t>(input.size()) && std::memcmp(inflated, input.data(), input.size()) == 0)
          ++good;
        ThreadHeapFree(inflated);
        ThreadHeapFree(block);
      }
      ok[t] = good;
    });
  }
  // All threads must be joined before the counts are read; a round that failed anywhere leaves its
  // thread's count below 8.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(ok[t], 8) << t;
}
