// The file thread runs on its own thread in every test here, so every suite is
// Threaded* (ThreadSanitizer runs them too).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/ECompressor.h"
#include "base/System/EDebug.h"
#include "base/Storage/EFileName.h"
#include "base/Memory/EHeap.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZFileThread.h"
#include "kz/Core/KZInflatePool.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using testsupport::ByteFixture;
using testsupport::TempGameFolder;

namespace {

// Text-like bytes that compress, different for each seed.
std::string SampleBytes(size_t n, uint32_t seed) {
  // The generator indexes this table with the top three bits of a 32-bit value, which gives 0 to
  // 7, so it must keep exactly eight entries. Each entry must also stay short: the longest, "tower
  // ", has six characters, and the spare room in the output buffer relies on that.
  static const char kWords[][8] = {"unit ", "tower ", "grid ", "pack ", "map ", "load ", "\n", "0x1F "};
  // Whole words into a plain buffer, cut at n: the containers' tests ask for
  // tens of megabytes, which byte-by-byte appends made most of their time.
  std::string bytes(n + 8, '\0');
  // Why eight spare bytes are enough: the last word starts at n - 1 at the latest, takes at most
  // six bytes and may be followed by one raw byte, so writing ends at n + 6 at most. A longer word
  // in the table needs more spare room here.
  char* out = bytes.data();
  char* const end = out + n;
  uint32_t x = seed;
  while (out < end) {
    // Unsigned arithmetic wraps, so a seed gives the same bytes on every run, and a shorter
    // request with the same seed is a prefix of a longer one.
    x = x * 1664525u + 1013904223u;
    const char* word = kWords[x >> 29];
    const size_t length = std::strlen(word);
    std::memcpy(out, word, length);
    out += length;
    // Bits 8 to 11 are all zero for about one value in sixteen; then a raw byte from bits 16 to 23
    // follows the word, so the text isn't purely a run of table words.
    if ((x & 0xF00) == 0) *out++ = static_cast<char>(x >> 16);
  }
  // Cuts the overshoot of the last word, so the result has exactly n bytes. For n = 0 the loop is
  // not entered and the result is empty.
  bytes.resize(n);
  return bytes;
}

// One zlib stream of the bytes.
std::string ZipStream(const std::string& input) {
  // The output is first sized for the worst case the compressor names, then cut to the length it
  // returns. Compressing in place of a guess at the size matters for small inputs such as "abc",
  // whose stream can be longer than the input.
  TEZipCompressor zip;
  std::string out(static_cast<size_t>(zip.GetMaxCompressedSize(static_cast<int32_t>(input.size()))), '\0');
  const int32_t n = zip.Compress(input.data(), static_cast<int32_t>(input.size()), out.data(),
                                 static_cast<int32_t>(out.size()), 2);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The ".rzm" container of the bytes, trailer included.
std::string MultiZip(const std::string& input) {
  TEMultiZipCompressor rzm;
  uint8_t* block = nullptr;
  int32_t size = 0;
  // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and this
  // helper has to return a string.
  EXPECT_EQ(CompressBuffer(&rzm, input.data(), static_cast<int32_t>(input.size()), &block, &size), S_OK);
  std::string out(reinterpret_cast<char*>(block), static_cast<size_t>(size));
  // The block CompressBuffer hands over belongs to the caller. It is copied into the string first
  // and then goes back through ThreadHeapFree, not delete or free.
  ThreadHeapFree(block);
  return out;
}

// A ".rzx" container of the given parts.
ByteFixture Rzx(const std::vector<std::string>& parts, int32_t count = -1) {
  // Header layout: three tag bytes, one count byte, one little-endian size per part, then zeros up
  // to byte 128, where the first part begins. There is no trailer. A count of -1 writes the true
  // number of parts; another value, such as 0, makes a header that contradicts its parts.
  ByteFixture f;
  f.Tag("rzx").U8(static_cast<uint8_t>(count < 0 ? parts.size() : count));
  for (const std::string& p : parts) f.LE32(static_cast<uint32_t>(p.size()));
  // With two parts the header so far has 4 + 2 * 4 = 12 bytes, so 116 zeros follow. At most 31
  // parts fit, since 4 + 31 * 4 = 128.
  f.Zeros(128 - f.size());
  for (const std::string& p : parts) f.Bytes(p.data(), p.size());
  return f;
}

// What a callback saw, copied out while the data was still there.
struct Completion {
  // Keeps the command itself within reach after the callback, so that a test can check later
  // whether its data, lock count and shared stream are gone. The tests clear the list before they
  // compare the number of live chains, so that no reference held here plays a part in it.
  TERef command;
  int32_t id = 0;
  int32_t status = 0;
  int32_t size = 0;
  int32_t tag = 0;
  int32_t kind = 0;
  int32_t partIndex = 0;
  std::string bytes;
  // True only if the callback took a lock and did not give it back itself, which means the test
  // still owes a ReleaseData.
  bool locked = false;
};

// The user data behind every callback in the fixture. Its list needs no mutex, because callbacks
// run inside ProcessCompletedCommands, which the tests call from their own thread. The bytes are
// copied during the callback, since data without a lock is freed right after it.
struct Recorder {
  TKZFileThread* thread = nullptr;
  bool lock = false;  // LockData in the callback
  int32_t releaseInCallback = -1;  // a ".rzx" part index released as soon as it is locked
  std::vector<Completion> seen;

  static void Callback(void* userData, TKZFileCommand* command) {
    auto* self = static_cast<Recorder*>(userData);
    Completion c;
    c.command = command;
    c.id = command->GetId();
    c.status = command->GetStatus();
    c.size = command->GetSize();
    c.tag = command->GetRequestTag();
    c.kind = command->GetKind();
    c.partIndex = command->GetPartIndex();
    // A failed command reports a size of -1, which would turn into a huge length when cast to
    // size_t, so bytes are copied only for a positive size.
    if (command->GetData() && command->GetSize() > 0)
      c.bytes.assign(reinterpret_cast<const char*>(command->GetData()), static_cast<size_t>(command->GetSize()));
    if (self->lock) {
      uint8_t* data = nullptr;
      int32_t size = 0;
      // The lock has to be taken here: once the callback has returned, the command no longer
      // counts as completed and LockData answers -1. Failed loads can be locked as well and must
      // hand out the same null pointer and size of -1 that the command shows.
      c.locked = self->thread->LockData(command->GetId(), &data, &size) == 0;
      EXPECT_EQ(data, command->GetData());
      EXPECT_EQ(size, command->GetSize());
      // The test for >= 0 keeps the default of -1 from matching plain loads, whose part index is
      // -1 too.
      if (c.locked && self->releaseInCallback >= 0 && c.partIndex == self->releaseInCallback) {
        EXPECT_EQ(self->thread->ReleaseData(command->GetId()), 0);
        c.locked = false;
      }
    }
    // Appended last, after any lock or release, so the entry shows the final state of the lock.
    // The append can move the list, so references into it don't survive further pumping that
    // delivers something.
    self->seen.push_back(std::move(c));
  }
};

// Captures the debug texts posted while it lives.
struct FileThreadLogCapture {
  std::vector<std::string> texts;
  // The object's own address is registered, so it must stay where it is while it lives, and the
  // destructor has to remove the same pair of pointer and handler.
  FileThreadLogCapture() { AddDebugHandler(this, &Handler); }
  ~FileThreadLogCapture() { RemoveDebugHandler(this, &Handler); }
  static void Handler(const TEDebugMessage* message, void* userData) {
    static_cast<FileThreadLogCapture*>(userData)->texts.emplace_back(message->text);
  }
  // Posted messages are drained first, so that texts sent from the file thread have reached the
  // handler before the search. The search covers everything since the capture began, so an early
  // text still matches later.
  bool Contains(const char* part) {
    DrainDebugMessages();
    for (const std::string& t : texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
};

// Each test gets its own temporary game folder, file thread and recorder. The thread is stopped in
// TearDown even if a test ends early on a fatal assertion.
class ThreadedFileThread : public ::testing::Test {
 protected:
  // The thread is not started here, so a test can first fill the queue, set the stop flag or leave
  // the files to be made before anything runs.
  void SetUp() override {
    StartupBaseLibrary();
    folder_ = std::make_unique<TempGameFolder>();
    recorder_.thread = &thread_;
  }
  void TearDown() override {
    // Stopping comes first, so that nothing uses the files, the recorder or the base library while
    // they are taken down. The recorded commands are dropped next, while the base library is still
    // up.
    thread_.StopAndWait();
    recorder_.seen.clear();
    // A test that swapped the creator may have left early on a failed assertion; without this the
    // next test would inherit the failing or gated one.
    TEThread::SetThreadCreator(nullptr);
    folder_.reset();
    ShutdownBaseLibrary();
  }

  void Start() { thread_.Start(1); }

  // Runs completions until `done` holds; false after 30 s.
  bool PumpUntil(const std::function<bool()>& done) {
    // The steady clock is not moved by changes to the system time, so the limit holds even if that
    // is set during a run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      // Completions are run before the condition is tested, so even a condition that holds from
      // the start gets one pass.
      thread_.ProcessCompletedCommands();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool PumpSeen(size_t n) {
    // Compares with >= because a single pass can deliver several completions, which leaves more
    // than n entries.
    return PumpUntil([&] { return recorder_.seen.size() >= n; });
  }

  // Returns the id, which is above zero, or -1 when the thread refuses the request. It touches no
  // fixture state apart from queueing, so the concurrency test can call it from several threads at
  // once.
  int32_t Load(const char* name, int32_t tag = -1) {
    TKZLoadRequest request;
    request.fileName = name;
    request.requestTag = tag;
    request.callback = &Recorder::Callback;
    request.userData = &recorder_;
    return thread_.QueueLoad(request);
  }
  // Loads one file and returns what the callback saw.
  Completion LoadOne(const char* name) {
    // The answer is the newest entry, so this suits only a file that yields one completion while
    // nothing else is queued. A ".rzx" file with more parts needs Load and PumpSeen instead. After
    // a time-out the caller gets an older entry or an empty one, and the test has already failed.
    const size_t before = recorder_.seen.size();
    const int32_t id = Load(name);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(PumpSeen(before + 1));
    return recorder_.seen.empty() ? Completion{} : recorder_.seen.back();
  }
  // Queues a hand-built command with a compressor extension.
  int32_t QueueWithCompressor(int32_t kind, const char* name, const char* second, const std::string& bytes) {
    // The command is built by hand because QueueLoad does not carry the compressor extension over.
    // For a copy, the first name is the destination and the second the source.
    TERef ref;
    TECreateObject<TKZFileCommand>(ref);
    auto* command = static_cast<TKZFileCommand*>(ref.Get());
    command->SetKind(kind);
    command->SetFileName(name);
    if (second) command->SetSecondFileName(second);
    command->SetCompressorExtension(".rzf");
    command->SetCallback(&Recorder::Callback, &recorder_);
    if (kind == kFileCommandWrite) {
      EXPECT_TRUE(command->SetWriteData(bytes.data(), static_cast<int32_t>(bytes.size())));
    }
    return thread_.QueueCommand(ref);
  }

  std::unique_ptr<TempGameFolder> folder_;
  TKZFileThread thread_;
  Recorder recorder_;
};

// ---------------------------------------------------------------------------
// Plain loads, writes, copies and deletes

TEST_F(ThreadedFileThread, LoadsCompleteInQueueOrderWithConsecutiveIds) {
  // The lengths differ widely, 100 and 70000 bytes and a single one, so a mix-up of order or sizes
  // between the commands shows at once.
  const std::string bytes[3] = {SampleBytes(100, 1), SampleBytes(70000, 2), "z"};
  folder_->MakeFile("a.bin", bytes[0]);
  folder_->MakeFile("sub/b.bin", bytes[1]);
  folder_->MakeFile("c.bin", bytes[2]);
  // Queued before the thread runs, so all three wait in the pending list.
  const int32_t first = Load("C:\\a.bin", 11);
  // The file was made as "sub/b.bin": names are found whatever their letter case, with
  // backslashes, and with or without the "C:\\" in front.
  const int32_t second = Load("sub\\B.BIN", 12);
  const int32_t third = Load("c.bin");
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, first + 2);
  EXPECT_EQ(thread_.GetPendingCount(), 3);
  EXPECT_EQ(thread_.GetLastLoadFinishedTime(), 0);
  Start();
  ASSERT_TRUE(PumpSeen(3));
  const int32_t tags[3] = {11, 12, -1};
  for (int i = 0; i < 3; ++i) {
    const Completion& c = recorder_.seen[static_cast<size_t>(i)];
    // Ids are handed out one after another at queue time, so finding first, first + 1 and first +
    // 2 in the list proves that completion kept the queue's order.
    EXPECT_EQ(c.id, first + i);
    EXPECT_EQ(c.kind, kFileCommandLoad);
    EXPECT_EQ(c.status, kFileStatusDone);
    EXPECT_EQ(c.tag, tags[i]);
    EXPECT_EQ(c.partIndex, -1);
    EXPECT_EQ(c.bytes, bytes[i]);
    EXPECT_GE(static_cast<const TKZFileCommand*>(c.command.Get())->GetExecutionTime(), 0);
  }
  EXPECT_GT(thread_.GetLastLoadFinishedTime(), 0);
  EXPECT_EQ(thread_.GetPendingCount(), 0);
  EXPECT_EQ(thread_.GetCompletedCount(), 0);
}

// An empty file counts as a failed load, just like a missing one or a folder, although writing an
// empty file succeeds. Callers that may meet an empty file have to treat it as absent.
TEST_F(ThreadedFileThread, FailedLoadsReportSizeMinusOneAndStillCallBack) {
  folder_->MakeFile("empty.bin", "");
  folder_->MakeFolder("folder");
  Start();
  for (const char* name : {"missing.bin", "empty.bin", "nofolder\\x.bin", "folder"}) {
    SCOPED_TRACE(name);
    const Completion c = LoadOne(name);
    EXPECT_EQ(c.status, kFileStatusFailed);
    EXPECT_EQ(c.size, -1);
    EXPECT_TRUE(c.bytes.empty());
    EXPECT_EQ(static_cast<const TKZFileCommand*>(c.command.Get())->GetData(), nullptr);
  }
}

TEST_F(ThreadedFileThread, WriteCopiesTheCallersBytesAndReportsFailure) {
  Start();
  std::string bytes = SampleBytes(5000, 3);
  const std::string expected = bytes;
  TKZWriteRequest request;
  request.fileName = "out.bin";
  request.requestTag = 21;
  request.data = bytes.data();
  request.size = static_cast<int32_t>(bytes.size());
  request.callback = &Recorder::Callback;
  request.userData = &recorder_;
  ASSERT_GT(thread_.QueueWrite(request), 0);
  bytes.assign(bytes.size(), 'X');  // the caller's buffer is free at once
  ASSERT_TRUE(PumpSeen(1));
  EXPECT_EQ(recorder_.seen[0].status, kFileStatusDone);
  EXPECT_EQ(recorder_.seen[0].tag, 21);
  EXPECT_EQ(recorder_.seen[0].kind, kFileCommandWrite);
  EXPECT_EQ(folder_->HostBytes("out.bin"), expected);

  // The same request is used again, so only the changed fields matter. The missing folder is not
  // created for the write: the command is accepted and its failure shows only in the callback.
  request.fileName = "nofolder\\out.bin";
  ASSERT_GT(thread_.QueueWrite(request), 0);
  request.fileName = "empty.bin";
  // No data together with a size of 0 is a valid request and creates an empty file. Only a null
  // pointer with a size above zero is refused.
  request.data = nullptr;
  request.size = 0;
  ASSERT_GT(thread_.QueueWrite(request), 0);
  ASSERT_TRUE(PumpSeen(3));
  EXPECT_EQ(recorder_.seen[1].status, kFileStatusFailed);
  EXPECT_EQ(recorder_.seen[1].size, -1);
  EXPECT_EQ(recorder_.seen[2].status, kFileStatusDone);
  EXPECT_EQ(folder_->HostBytes("empty.bin"), "");

  // Malformed requests queue nothing.
  request.size = -1;
  // A refused request answers -1 at once and gets no id, so a caller must not wait for a callback.
  // The cases cover a negative size, a size without data, and a missing file name for each kind of
  // request.
  EXPECT_EQ(thread_.QueueWrite(request), -1);
  request.size = 4;
  EXPECT_EQ(thread_.QueueWrite(request), -1);
  request.fileName = nullptr;
  request.size = 0;
  EXPECT_EQ(thread_.QueueWrite(request), -1);
  EXPECT_EQ(thread_.QueueLoad(TKZLoadRequest{}), -1);
  EXPECT_EQ(thread_.QueueDelete(TKZDeleteRequest{}), -1);
  EXPECT_EQ(thread_.QueueCopy(TKZCopyRequest{}), -1);
}

TEST_F(ThreadedFileThread, DeleteAndCopyReportSuccessAndFailure) {
  folder_->MakeFile("old.sav", "save bytes");
  Start();
  TKZDeleteRequest del;
  del.requestTag = 31;
  del.callback = &Recorder::Callback;
  del.userData = &recorder_;
  TKZCopyRequest copy;
  copy.requestTag = 41;
  copy.callback = &Recorder::Callback;
  copy.userData = &recorder_;

  // All four commands are queued before any completion is looked at, so the test leans on the
  // queue order: the copy has to read "old.sav" before the first delete removes it, and the second
  // delete then finds nothing.
  copy.source = "old.sav";
  copy.destination = "copy.sav";
  ASSERT_GT(thread_.QueueCopy(copy), 0);
  copy.source = "missing.sav";
  copy.destination = "copy2.sav";
  ASSERT_GT(thread_.QueueCopy(copy), 0);
  del.fileName = "old.sav";
  ASSERT_GT(thread_.QueueDelete(del), 0);
  del.fileName = "old.sav";  // gone by now
  del.requestTag = 32;
  ASSERT_GT(thread_.QueueDelete(del), 0);
  ASSERT_TRUE(PumpSeen(4));

  EXPECT_EQ(recorder_.seen[0].kind, kFileCommandCopy);
  EXPECT_EQ(recorder_.seen[0].status, kFileStatusDone);
  EXPECT_EQ(recorder_.seen[0].tag, 41);
  EXPECT_EQ(folder_->HostBytes("copy.sav"), "save bytes");
  EXPECT_EQ(recorder_.seen[1].status, kFileStatusFailed);  // a failed copy never looks like success
  EXPECT_EQ(recorder_.seen[1].size, -1);
  // A copy that fails for want of its source must not leave an empty destination behind.
  EXPECT_FALSE(FileExists("copy2.sav"));
  EXPECT_EQ(recorder_.seen[2].kind, kFileCommandDelete);
  EXPECT_EQ(recorder_.seen[2].status, kFileStatusDone);
  EXPECT_EQ(recorder_.seen[2].tag, 31);
  EXPECT_FALSE(FileExists("old.sav"));
  EXPECT_EQ(recorder_.seen[3].status, kFileStatusFailed);
  EXPECT_EQ(recorder_.seen[3].tag, 32);
}

TEST_F(ThreadedFileThread, QueueLoadDoesNotTakeTheCompressorExtensionOver) {
  const std::string plain = SampleBytes(300, 4);
  folder_->MakeFile("game.sav", plain);
  // This decoy is no valid compressed block, so if the extension were taken over, the load would
  // fail or give other bytes than the plain file.
  folder_->MakeFile("game.sav.rzf", "not what the plain name holds");
  Start();
  TKZLoadRequest request;
  request.fileName = "game.sav";
  request.compressorExtension = ".rzf";
  request.callback = &Recorder::Callback;
  request.userData = &recorder_;
  ASSERT_GT(thread_.QueueLoad(request), 0);
  ASSERT_TRUE(PumpSeen(1));
  EXPECT_EQ(recorder_.seen[0].bytes, plain);
  EXPECT_EQ(static_cast<const TKZFileCommand*>(recorder_.seen[0].command.Get())->GetCompressorExtension(), "");
}

TEST_F(ThreadedFileThread, CompressorExtensionWritesReadsCopiesAndDeletesTheCompressedForm) {
  const std::string bytes = SampleBytes(200000, 5);
  Start();
  ASSERT_GT(QueueWithCompressor(kFileCommandWrite, "data.bin", nullptr, bytes), 0);
  ASSERT_TRUE(PumpSeen(1));
  EXPECT_EQ(recorder_.seen[0].status, kFileStatusDone);
  EXPECT_FALSE(FileExists("data.bin"));
  const std::string packed = folder_->HostBytes("data.bin.rzf");
  // The compressed form holds a four-byte size, the stream and a 16-byte trailer, so only a file
  // above 20 bytes contains any stream at all.
  ASSERT_GT(packed.size(), 20u);
  EXPECT_LT(packed.size(), bytes.size());
  bool matches = false;
  // The return value says whether the trailer could be checked, and the flag whether it fits the
  // bytes, so both are needed.
  EXPECT_EQ(VerifyFileTrailer("data.bin.rzf", &matches), S_OK);
  EXPECT_TRUE(matches);

  ASSERT_GT(QueueWithCompressor(kFileCommandLoad, "data.bin", nullptr, ""), 0);
  ASSERT_TRUE(PumpSeen(2));
  EXPECT_EQ(recorder_.seen[1].status, kFileStatusDone);
  EXPECT_EQ(recorder_.seen[1].bytes, bytes);

  ASSERT_GT(QueueWithCompressor(kFileCommandCopy, "copy.bin", "data.bin", ""), 0);
  ASSERT_TRUE(PumpSeen(3));
  EXPECT_EQ(recorder_.seen[2].status, kFileStatusDone);
  // The copy equals the compressed file byte for byte, which shows that it is copied as it stands.
  // Both names get the extension.
  EXPECT_EQ(folder_->HostBytes("copy.bin.rzf"), packed);

  ASSERT_GT(QueueWithCompressor(kFileCommandDelete, "data.bin", nullptr, ""), 0);
  ASSERT_TRUE(PumpSeen(4));
  EXPECT_EQ(recorder_.seen[3].status, kFileStatusDone);
  EXPECT_FALSE(FileExists("data.bin.rzf"));
  EXPECT_TRUE(FileExists("copy.bin.rzf"));
}

TEST_F(ThreadedFileThread, CompressedLoadFallsBackToThePlainNameAndRefusesDamage) {
  const std::string bytes = SampleBytes(4000, 6);
  std::string packed = ZipStream(bytes);
  ByteFixture good;
  // Layout of the compressed form: the plain size in four bytes, then the zlib stream, then the
  // trailer. The order of the copies below matters, as each variant should have a single fault.
  good.LE32(static_cast<uint32_t>(bytes.size())).Bytes(packed.data(), packed.size());
  ByteFixture untrailed = good;
  good.Trailer();
  ByteFixture badCrc = good;
  // Offset 20 lies inside the stream, which begins at 4. The trailer was computed before the
  // change, so the checksum no longer fits.
  badCrc[20] ^= 0x01;
  ByteFixture badSize = untrailed;
  // Taken from the form without a trailer, so no checksum gets in the way: the load must fail only
  // because the header says 4001 bytes and the stream gives 4000.
  badSize.PatchLE32(0, static_cast<uint32_t>(bytes.size() + 1));
  folder_->MakeFile("plain.bin", "only the plain form");
  ASSERT_TRUE(good.SaveToHostFile(folder_->Host("good.bin.rzf")));
  ASSERT_TRUE(untrailed.SaveToHostFile(folder_->Host("untrailed.bin.rzf")));
  ASSERT_TRUE(badCrc.SaveToHostFile(folder_->Host("badcrc.bin.rzf")));
  ASSERT_TRUE(badSize.SaveToHostFile(folder_->Host("badsize.bin.rzf")));
  // Two bytes can't even hold the size field. As the compressed file exists, the load must fail on
  // it.
  ASSERT_TRUE((ByteFixture{1, 2}).SaveToHostFile(folder_->Host("short.bin.rzf")));
  Start();
  struct Case {
    const char* name;
    int32_t status;
    std::string bytes;
  } cases[] = {
      {"good.bin", kFileStatusDone, bytes},
      {"untrailed.bin", kFileStatusDone, bytes},  // without a trailer the block is taken whole
      {"plain.bin", kFileStatusDone, "only the plain form"},
      {"badcrc.bin", kFileStatusFailed, ""},
      {"badsize.bin", kFileStatusFailed, ""},
      {"short.bin", kFileStatusFailed, ""},
      {"missing.bin", kFileStatusFailed, ""},
  };
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(QueueWithCompressor(kFileCommandLoad, c.name, nullptr, ""), 0);
    ASSERT_TRUE(PumpSeen(++n));
    EXPECT_EQ(recorder_.seen.back().status, c.status);
    EXPECT_EQ(recorder_.seen.back().bytes, c.bytes);
    if (c.status == kFileStatusFailed) {
      EXPECT_EQ(recorder_.seen.back().size, -1);
    }
  }
}

// ---------------------------------------------------------------------------
// Data locks

TEST_F(ThreadedFileThread, UnlockedDataIsFreedAfterTheCallbackLockedDataAtRelease) {
  folder_->MakeFile("a.bin", "aaaa");
  folder_->MakeFile("b.bin", "bbbbbb");
  Start();
  const Completion unlocked = LoadOne("a.bin");
  auto* a = static_cast<TKZFileCommand*>(unlocked.command.Get());
  // Without a lock the data goes as soon as the callback has returned. The command object is still
  // there only because the recorded entry refers to it.
  EXPECT_EQ(a->GetData(), nullptr);
  EXPECT_EQ(a->GetDataHeap(), nullptr);
  EXPECT_EQ(thread_.LockData(unlocked.id, nullptr, nullptr), -1);  // no longer completed

  recorder_.lock = true;
  const Completion locked = LoadOne("b.bin");
  ASSERT_TRUE(locked.locked);
  auto* b = static_cast<TKZFileCommand*>(locked.command.Get());
  ASSERT_NE(b->GetData(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->GetData()), 6), "bbbbbb");
  EXPECT_EQ(b->GetLockCount(), 1);
  EXPECT_EQ(thread_.GetHeldCount(), 1);
  // Releasing an unknown id answers -1 and leaves the hold on the real one alone. The same answer
  // comes below for an id that was released already.
  EXPECT_EQ(thread_.ReleaseData(locked.id + 100), -1);
  EXPECT_EQ(thread_.ReleaseData(locked.id), 0);
  EXPECT_EQ(b->GetData(), nullptr);
  EXPECT_EQ(thread_.GetHeldCount(), 0);
  EXPECT_EQ(thread_.ReleaseData(locked.id), -1);

  // FreeData frees at once but keeps the hold.
  const Completion again = LoadOne("b.bin");
  auto* c = static_cast<TKZFileCommand*>(again.command.Get());
  ASSERT_NE(c->GetData(), nullptr);
  // Freeing the data and giving up the hold are separate steps: after FreeData the pointer is
  // null, yet the command stays counted as held until ReleaseData is called for it.
  thread_.FreeData(again.id);
  EXPECT_EQ(c->GetData(), nullptr);
  EXPECT_EQ(thread_.GetHeldCount(), 1);
  thread_.FreeData(again.id + 100);  // nothing
  EXPECT_EQ(thread_.ReleaseData(again.id), 0);
  EXPECT_EQ(thread_.GetHeldCount(), 0);
}

TEST_F(ThreadedFileThread, CommandsWithoutCallbackAreDroppedWithTheirData) {
  folder_->MakeFile("a.bin", "aaaa");
  Start();
  TKZLoadRequest request;
  request.fileName = "a.bin";
  const int32_t silent = thread_.QueueLoad(request);
  ASSERT_GT(silent, 0);
  const Completion c = LoadOne("a.bin");  // queued after it, so the first is done too
  // The ids are consecutive and commands finish in queue order, so when this load arrives the
  // silent one before it must be done as well.
  EXPECT_EQ(c.id, silent + 1);
  thread_.ProcessCompletedCommands();
  // Nobody could release a command without a callback, so it has to leave the completed list, with
  // its data, on its own.
  EXPECT_EQ(thread_.GetCompletedCount(), 0);
  EXPECT_EQ(recorder_.seen.size(), 1u);
}

// ---------------------------------------------------------------------------
// ".rzm" containers

TEST_F(ThreadedFileThread, MultiZipLoadsInflateEveryPartInPlace) {
  const std::string one = SampleBytes(100000, 7);
  // Two full parts and a rest of 12345 bytes make three parts, the last one shorter than the
  // others.
  const std::string three = SampleBytes(2 * size_t{kContainerPartSize} + 12345, 8);
  const std::string packedOne = MultiZip(one);
  ASSERT_TRUE(ByteFixture().Bytes(packedOne.data(), packedOne.size()).SaveToHostFile(folder_->Host("one.rzm")));
  const std::string packed = MultiZip(three);
  // The byte after the three tag letters holds the number of parts.
  ASSERT_EQ(static_cast<uint8_t>(packed[3]), 3);
  // The upper-case extension checks that the container is recognised whatever the letter case.
  ASSERT_TRUE(ByteFixture().Bytes(packed.data(), packed.size()).SaveToHostFile(folder_->Host("three.RZM")));
  Start();
  Completion c = LoadOne("one.rzm");
  EXPECT_EQ(c.status, kFileStatusDone);
  EXPECT_EQ(c.size, static_cast<int32_t>(one.size()));
  // Compared inside EXPECT_TRUE, so that a mismatch doesn't print the whole block.
  EXPECT_TRUE(c.bytes == one);
  c = LoadOne("three.RZM");
  EXPECT_EQ(c.status, kFileStatusDone);
  EXPECT_EQ(c.size, static_cast<int32_t>(three.size()));
  EXPECT_TRUE(c.bytes == three);
}

TEST_F(ThreadedFileThread, DamagedMultiZipFilesFail) {
  const std::string input = SampleBytes(5000, 9);
  const std::string good = MultiZip(input);
  const std::string stream = ZipStream(input);
  // A fatal assertion in a lambda leaves only the lambda, so the test goes on. A file that could
  // not be written would then fail to load as expected, but the test is already marked as failed.
  auto save = [&](const char* name, const std::string& bytes) {
    ASSERT_TRUE(ByteFixture().Bytes(bytes.data(), bytes.size()).SaveToHostFile(folder_->Host(name)));
  };
  save("good.rzm", good);
  save("long.rzm", good + "x");                          // 128 + part + 16 + 1
  save("short.rzm", good.substr(0, good.size() - 1));    // trailer cut
  save("header.rzm", good.substr(0, 128));               // exactly 128 bytes
  save("tiny.rzm", "rzm");
  std::string badTrailer = good;
  badTrailer[badTrailer.size() - 8] ^= 0x10;  // the stored CRC
  save("badtrailer.rzm", badTrailer);
  std::string badPart = good;
  // The header takes 128 bytes, so offset 130 is the third byte of the first part's stream. The
  // trailer is left as it was and no longer fits.
  badPart[130] ^= 0x55;
  save("badpart.rzm", badPart);

  // Valid checksum, but the part inflates to fewer bytes than the header
  // promises: the load must not count as complete.
  ByteFixture shortPart;
  // A ".rzm" header has the total size between the count and the part sizes. Here it promises 5100
  // bytes while the stream gives 5000. The trailer is computed last, over the changed header, so
  // only the size check can catch it.
  shortPart.Tag("rzm").U8(1).LE32(static_cast<uint32_t>(input.size() + 100)).LE32(static_cast<uint32_t>(stream.size()));
  shortPart.Zeros(128 - shortPart.size()).Bytes(stream.data(), stream.size()).Trailer();
  ASSERT_TRUE(shortPart.SaveToHostFile(folder_->Host("shortpart.rzm")));
  // Valid checksum over a stream that does not inflate.
  std::string broken = stream;
  broken[broken.size() / 2] ^= 0x7F;
  // Byte 2 is the first one after the two-byte zlib header, so the damage hits the start of the
  // compressed data as well as its middle.
  broken[2] ^= 0x3C;
  ByteFixture brokenPart;
  brokenPart.Tag("rzm").U8(1).LE32(static_cast<uint32_t>(input.size())).LE32(static_cast<uint32_t>(broken.size()));
  brokenPart.Zeros(128 - brokenPart.size()).Bytes(broken.data(), broken.size()).Trailer();
  ASSERT_TRUE(brokenPart.SaveToHostFile(folder_->Host("brokenpart.rzm")));
  // Part count 0, and one beyond what the header can hold.
  ByteFixture zeroParts = ByteFixture().Tag("rzm").U8(0).LE32(0);
  zeroParts.Zeros(128 - zeroParts.size()).Zeros(4).Trailer();
  ASSERT_TRUE(zeroParts.SaveToHostFile(folder_->Host("zero.rzm")));
  // With the total size, the header has 4 + 4 bytes before the part sizes, so 30 parts fill it
  // exactly: 8 + 30 * 4 = 128. A count of 31 would read four bytes past it.
  ByteFixture manyParts = ByteFixture().Tag("rzm").U8(31).LE32(31u * kContainerPartSize);
  manyParts.Zeros(128 - manyParts.size()).Zeros(4).Trailer();
  ASSERT_TRUE(manyParts.SaveToHostFile(folder_->Host("many.rzm")));

  Start();
  // The undamaged file is loaded first as a control: the failures that follow come from the damage
  // and not from the way the files are made.
  EXPECT_EQ(LoadOne("good.rzm").bytes, input);
  for (const char* name : {"long.rzm", "short.rzm", "header.rzm", "tiny.rzm", "badtrailer.rzm", "badpart.rzm",
                           "shortpart.rzm", "brokenpart.rzm", "zero.rzm", "many.rzm", "missing.rzm"}) {
    SCOPED_TRACE(name);
    const Completion c = LoadOne(name);
    EXPECT_EQ(c.status, kFileStatusFailed);
    EXPECT_EQ(c.size, -1);
    // The buffer already allocated for the inflated bytes must be gone after a failure, not left
    // with the command.
    EXPECT_EQ(static_cast<const TKZFileCommand*>(c.command.Get())->GetDataHeap(), nullptr);
  }
}

// Parts inflate side by side on the file thread's pool, each straight into
// its place: whatever the number of workers, the bytes equal the input and
// what inflating the parts one after another in memory gives. A part that
// does not inflate (its checksum intact) fails the load while others may still
// be inflating.
TEST_F(ThreadedFileThread, MultiZipPartsInflatedSideBySideMatchTheSerialPath) {
  const std::string input = SampleBytes(3 * size_t{kContainerPartSize} + 4321, 21);
  const std::string packed = MultiZip(input);
  // Three full parts and a rest of 4321 bytes give four parts, so with four workers each part can
  // have its own.
  ASSERT_EQ(static_cast<uint8_t>(packed[3]), 4);
  ASSERT_TRUE(ByteFixture().Bytes(packed.data(), packed.size()).SaveToHostFile(folder_->Host("four.rzm")));
  uint8_t* serial = nullptr;
  ASSERT_EQ(DecompressMultiZip(nullptr, packed.data(), static_cast<int32_t>(packed.size()), &serial),
            static_cast<int32_t>(input.size()));
  // The result is kept in a flag so that the block is freed before the assertion, which would
  // otherwise leave the test without freeing it.
  const bool serialMatches = std::memcmp(serial, input.data(), input.size()) == 0;
  ThreadHeapFree(serial);
  ASSERT_TRUE(serialMatches);

  // The third part's stream damaged, the container's checksum made anew.
  TEContainerHeader header;
  ASSERT_EQ(ParseMultiZipHeader(packed.data(), static_cast<int32_t>(packed.size()), &header), S_OK);
  std::string damaged = packed.substr(0, packed.size() - kTrailerSize);
  // Index 2 is the third part, and the changed byte lies in the middle of its stream. The old
  // trailer was cut off first and a new one is added, so the damage shows only while inflating.
  damaged[static_cast<size_t>(header.PartOffset(2) + header.partSizes[2] / 2)] ^= 0x5A;
  ASSERT_TRUE(ByteFixture().Bytes(damaged.data(), damaged.size()).Trailer().SaveToHostFile(folder_->Host("bad.rzm")));

  Start();
  for (const int32_t workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    // The number of workers is changed between loads only: LoadOne returns after its load has
    // completed, so no part is being inflated at this point.
    thread_.SetInflateWorkers(workers);
    const Completion c = LoadOne("four.rzm");
    EXPECT_EQ(c.status, kFileStatusDone);
    EXPECT_EQ(c.size, static_cast<int32_t>(input.size()));
    EXPECT_TRUE(c.bytes == input);
    // The damaged file comes after the good one in each round, so the next round's good load also
    // shows that a failure leaves nothing behind that spoils later loads.
    const Completion bad = LoadOne("bad.rzm");
    EXPECT_EQ(bad.status, kFileStatusFailed);
    EXPECT_EQ(bad.size, -1);
  }
}

// A creator whose threads never come into being.
plat::ThreadHandle* FailingCreator(plat::ThreadEntry, void*, uint32_t) { return nullptr; }

// A creator whose threads start their work only once the gate opens, so a
// wait for them runs out however the threads are scheduled. The bound only
// keeps a failed test from hanging.
plat::Event g_startGate;
// What the gated thread needs for its real work. It lives on the heap, because CreateThread can
// return before the new thread has read it.
struct GatedStart {
  plat::ThreadEntry entry;
  void* argument;
};
uint32_t GatedEntry(void* argument) {
  // The values are copied and the heap block freed before the wait, so the block doesn't depend on
  // when the gate opens. The thread owns the block from its start on.
  const GatedStart start = *static_cast<GatedStart*>(argument);
  delete static_cast<GatedStart*>(argument);
  g_startGate.Wait(60000);
  return start.entry(start.argument);
}
// Puts GatedEntry in front of the real entry. The thread does come into being, so its creator sees
// a success, but no work gets done until the gate opens.
plat::ThreadHandle* GatedCreator(plat::ThreadEntry entry, void* argument, uint32_t stackSize) {
  return plat::CreateThread(&GatedEntry, new GatedStart{entry, argument}, stackSize);
}
// Opens the gate when it goes, whatever the test did before.
struct GateOpener {
  // Needed when an assertion leaves the test early: a worker still held at the gate would keep its
  // load, and with it the stop in TearDown, waiting for up to 60 seconds.
  ~GateOpener() { g_startGate.Set(); }
};

TEST_F(ThreadedFileThread, MultiZipLoadFailsWhenTheInflaterDoesNotStartOrAnswer) {
  const std::string input = SampleBytes(5000, 10);
  const std::string packed = MultiZip(input);
  ASSERT_TRUE(ByteFixture().Bytes(packed.data(), packed.size()).SaveToHostFile(folder_->Host("a.rzm")));
  // The file thread has to exist before the creator is swapped, or it would not start itself. Only
  // the inflating threads made later meet the failing creator.
  Start();  // with the real creator
  FileThreadLogCapture log;

  TEThread::SetThreadCreator(&FailingCreator);
  Completion c = LoadOne("a.rzm");
  EXPECT_EQ(c.status, kFileStatusFailed);
  EXPECT_EQ(c.size, -1);
  // A pool used on its own lets the waiting thread do the work when no worker starts. A container
  // load gives up instead, and this text tells that failure from a damaged file.
  EXPECT_TRUE(log.Contains("no decompression thread"));

  TEThread::SetThreadCreator(&GatedCreator);
  // The limit appears in the log text awaited below, "within 20 ms", so the two have to change
  // together.
  thread_.SetPartTimeout(20);
  // The gate is shut before the load is queued, or the worker could run straight through and
  // finish in time.
  g_startGate.Reset();
  {
    GateOpener opener;
    const size_t before = recorder_.seen.size();
    ASSERT_GT(Load("a.rzm"), 0);
    // Waiting for the text goes on running completions, so a load that ended too early would
    // already be in the list when its size is checked next.
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("did not inflate within 20 ms"); }));
    // The part given up still inflates into the load's buffers: the load
    // ends only once its worker has let them go.
    EXPECT_EQ(recorder_.seen.size(), before);
    // From here the given-up worker can finish and let the buffers go. The load still has to end
    // as a failure, although its part inflates in the end. The second Set by the opener does no
    // harm.
    g_startGate.Set();
    ASSERT_TRUE(PumpSeen(before + 1));
  }
  c = recorder_.seen.back();
  EXPECT_EQ(c.status, kFileStatusFailed);
  EXPECT_EQ(c.size, -1);

  // With the real creator and the usual limit back, the same file loads, which shows that neither
  // failure left the file thread unable to inflate.
  TEThread::SetThreadCreator(nullptr);
  thread_.SetPartTimeout(TKZFileThread::kDefaultPartTimeoutMs);
  EXPECT_EQ(LoadOne("a.rzm").bytes, input);
}

// The pool's jobs inflate side by side into their own places; without a
// worker that could start, the waiting thread runs them itself.
TEST(ThreadedInflatePool, JobsInflateIntoTheirPlacesWithOrWithoutWorkers) {
  StartupBaseLibrary();
  std::vector<std::string> inputs;
  std::vector<std::string> streams;
  for (uint32_t i = 0; i < 6; ++i) {
    // Each job has its own length, 20000 to 35000 bytes, and its own seed, so output that lands in
    // another job's place can't pass the comparison.
    inputs.push_back(SampleBytes(20000 + 3000 * i, 50 + i));
    streams.push_back(ZipStream(inputs.back()));
  }
  streams[4][streams[4].size() / 2] ^= 0x7F;  // does not inflate
  streams[4][2] ^= 0x3C;
  for (const bool failingCreator : {false, true}) {
    SCOPED_TRACE(failingCreator);
    // Set before the pool starts, because Start is where the workers are created; its return value
    // is the number that came up, 0 in the second round.
    if (failingCreator) TEThread::SetThreadCreator(&FailingCreator);
    TKZInflatePool pool(3);
    EXPECT_EQ(pool.Start(), failingCreator ? 0 : 3);
    std::vector<std::string> outputs(inputs.size());
    TKZInflateJob jobs[6];
    for (size_t i = 0; i < inputs.size(); ++i) {
      // The output gets its full length before its address is taken, since a later resize could
      // move the bytes away from the pointer in the job.
      outputs[i].assign(inputs[i].size(), '\0');
      jobs[i].input = reinterpret_cast<const uint8_t*>(streams[i].data());
      jobs[i].length = static_cast<int32_t>(streams[i].size());
      jobs[i].output = reinterpret_cast<uint8_t*>(outputs[i].data());
      jobs[i].capacity = static_cast<int32_t>(outputs[i].size());
      // The pool is given the job's address, so the job, its stream and its output have to stay in
      // place until Wait has returned true for it.
      pool.Submit(&jobs[i]);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
      ASSERT_TRUE(pool.Wait(&jobs[i], 30000)) << i;
      if (i == 4) {
        // The damaged stream affects its own job only: the one after it and those before it must
        // still give their full lengths.
        EXPECT_EQ(jobs[i].result, -1);
      } else {
        EXPECT_EQ(jobs[i].result, static_cast<int32_t>(inputs[i].size())) << i;
        EXPECT_TRUE(outputs[i] == inputs[i]) << i;
      }
    }
    TEThread::SetThreadCreator(nullptr);
  }
  ShutdownBaseLibrary();
}

TEST(ThreadedDecompressionThread, InflatesOnePartPerStartAndSignalsDone) {
  StartupBaseLibrary();
  const std::string input = SampleBytes(50000, 11);
  const std::string stream = ZipStream(input);
  std::string out(input.size(), '\0');
  {
    TKZDecompressionThread inflater;
    // A new inflater is already signalled and has a result of 0, so waiting on one that was not
    // started returns at once.
    EXPECT_TRUE(inflater.GetDoneEvent().IsSignalled());
    EXPECT_EQ(inflater.GetResult(), 0);
    inflater.SetWork(stream.data(), static_cast<int32_t>(stream.size()), reinterpret_cast<uint8_t*>(out.data()),
                     static_cast<int32_t>(out.size()));
    // The event has to be reset before every start. It is still signalled from construction or
    // from the part before, so the wait would otherwise end at once and read an old result.
    inflater.GetDoneEvent().Reset();
    inflater.Start(0);
    ASSERT_TRUE(inflater.GetDoneEvent().Wait(30000));
    EXPECT_EQ(inflater.GetResult(), static_cast<int32_t>(input.size()));
    EXPECT_EQ(out, input);

    // Without an output buffer one of the capacity is allocated.
    inflater.SetWork(stream.data(), static_cast<int32_t>(stream.size()), nullptr, static_cast<int32_t>(input.size()));
    inflater.GetDoneEvent().Reset();
    inflater.Start(0);
    ASSERT_TRUE(inflater.GetDoneEvent().Wait(30000));
    // Taking the block passes it to the caller, who has to free it with ThreadHeapFree.
    uint8_t* block = inflater.TakeAllocatedOutput();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), input.size()), input);
    ThreadHeapFree(block);

    // A damaged stream reports -1.
    std::string damaged = stream;
    damaged[damaged.size() / 2] ^= 0x7F;
    damaged[2] ^= 0x3C;
    inflater.SetWork(damaged.data(), static_cast<int32_t>(damaged.size()), reinterpret_cast<uint8_t*>(out.data()),
                     static_cast<int32_t>(out.size()));
    inflater.GetDoneEvent().Reset();
    inflater.Start(0);
    ASSERT_TRUE(inflater.GetDoneEvent().Wait(30000));
    EXPECT_EQ(inflater.GetResult(), -1);
  }
  ShutdownBaseLibrary();
}

// ---------------------------------------------------------------------------
// ".rzx" containers

TEST_F(ThreadedFileThread, RzxChainQueuesPartOneAtOnceAndPartTwoOnRelease) {
  const std::string inputs[3] = {SampleBytes(3000, 12), SampleBytes(4000, 13), SampleBytes(100, 14)};
  const std::vector<std::string> parts = {ZipStream(inputs[0]), ZipStream(inputs[1]), ZipStream(inputs[2])};
  ASSERT_TRUE(Rzx(parts).SaveToHostFile(folder_->Host("chain.rzx")));
  // The live count belongs to the class and not to one file thread, so the tests compare it with
  // its value at the start and not with zero.
  const int32_t chainsBefore = TKZRzxChain::GetLiveCount();
  recorder_.lock = true;
  Start();
  const int32_t id = Load("chain.rzx", 5);
  ASSERT_TRUE(PumpSeen(2));
  // The part at index 2 waits until the one at index 0 is released.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  thread_.ProcessCompletedCommands();
  ASSERT_EQ(recorder_.seen.size(), 2u);
  EXPECT_EQ(thread_.GetPendingCount(), 0);
  // The last id shows more than an empty queue does: no third command was even created.
  EXPECT_EQ(thread_.GetLastId(), id + 1);

  for (int32_t i = 0; i < 2; ++i) {
    const Completion& c = recorder_.seen[static_cast<size_t>(i)];
    EXPECT_EQ(c.id, id + i);
    EXPECT_EQ(c.partIndex, i);
    // Only the first part carries the tag of the request. A requester has to know the later parts
    // by the continuation tag and their part index.
    EXPECT_EQ(c.tag, i == 0 ? 5 : kRzxContinuationTag);
    EXPECT_EQ(c.status, kFileStatusDone);
    EXPECT_EQ(c.bytes, parts[static_cast<size_t>(i)]);  // the part stays compressed
  }
  auto* part0 = static_cast<TKZFileCommand*>(recorder_.seen[0].command.Get());
  auto* part1 = static_cast<TKZFileCommand*>(recorder_.seen[1].command.Get());
  // Each part carries a copy of the whole 128-byte header, so a receiver can find its sizes
  // without the first part.
  EXPECT_EQ(std::memcmp(part0->GetContainerHeader(), Rzx(parts).data(), 128), 0);
  EXPECT_EQ(std::memcmp(part1->GetContainerHeader(), Rzx(parts).data(), 128), 0);
  ASSERT_NE(part1->GetSharedCompressor(), nullptr);
  EXPECT_EQ(part1->GetSharedCompressor(), part0->GetSharedCompressor());
  EXPECT_EQ(part1->GetSharedStream(), part0->GetSharedStream());
  std::string inflated(inputs[1].size(), '\0');
  // The file thread leaves the parts compressed. The receiver inflates them with the compressor
  // the chain shares, which is usable as long as a part of the chain is held.
  EXPECT_EQ(part1->GetSharedCompressor()->Decompress(part1->GetData(), part1->GetSize(), inflated.data(),
                                                      static_cast<int32_t>(inflated.size())),
            static_cast<int32_t>(inputs[1].size()));
  EXPECT_EQ(inflated, inputs[1]);

  // Releasing the part at index i queues the one at i + 2, here index 2. Two parts are queued at
  // the start and each release adds at most one, so no more than two are out at a time.
  ASSERT_EQ(thread_.ReleaseData(id), 0);
  EXPECT_EQ(part0->GetSharedStream(), nullptr);  // a released part forgets the chain
  ASSERT_TRUE(PumpSeen(3));
  const Completion& last = recorder_.seen[2];
  EXPECT_EQ(last.id, id + 2);
  EXPECT_EQ(last.partIndex, 2);
  EXPECT_EQ(last.tag, kRzxContinuationTag);
  EXPECT_EQ(last.bytes, parts[2]);

  // The container stays open while a part of the chain is held; its
  // compressor stays usable. Releasing the last part of the chain closes it.
  ASSERT_EQ(thread_.ReleaseData(last.id), 0);
  EXPECT_NE(part1->GetSharedStream(), nullptr);
  EXPECT_NE(part1->GetSharedCompressor(), nullptr);
  // This ends the life of the entry that `last` refers to. The part at index 1 is still held by
  // the file thread, which is what keeps the chain alive in the next check.
  recorder_.seen.clear();
  EXPECT_EQ(TKZRzxChain::GetLiveCount(), chainsBefore + 1);
  // Index 1 would call for index 3, but there are only three parts. As this was the last part
  // still held, its release closes the chain.
  ASSERT_EQ(thread_.ReleaseData(id + 1), 0);  // last but one: nothing queued
  EXPECT_EQ(thread_.GetPendingCount(), 0);
  EXPECT_EQ(TKZRzxChain::GetLiveCount(), chainsBefore);
}

// Parts released out of order: part 1 before part 0 queues part 3 before
// part 2, and part 3, the last, is released in its own callback while part 2
// is still to be read. Every part still arrives whole.
TEST_F(ThreadedFileThread, RzxPartsReleasedOutOfOrderAllArrive) {
  const std::vector<std::string> parts = {ZipStream(SampleBytes(2000, 31)), ZipStream(SampleBytes(3000, 32)),
                                          ZipStream(SampleBytes(500, 33)), ZipStream(SampleBytes(800, 34))};
  ASSERT_TRUE(Rzx(parts).SaveToHostFile(folder_->Host("chain.rzx")));
  const int32_t chainsBefore = TKZRzxChain::GetLiveCount();
  recorder_.lock = true;
  Start();
  const int32_t id = Load("chain.rzx");
  ASSERT_TRUE(PumpSeen(2));
  // Index 1 calls for index 3, so part 3 is queued while part 2 has not been asked for yet.
  ASSERT_EQ(thread_.ReleaseData(id + 1), 0);  // queues part 3
  // Set only now, after the first two callbacks have run, so that it applies to the part about to
  // arrive. Releasing the highest part must not close the file, because part 2 is still to be read
  // from it.
  recorder_.releaseInCallback = 3;
  ASSERT_TRUE(PumpSeen(3));
  EXPECT_EQ(recorder_.seen[2].partIndex, 3);
  EXPECT_EQ(recorder_.seen[2].bytes, parts[3]);
  // Part 0 was held all along and so kept the chain open. Its release has to hand the open
  // container on to part 2.
  ASSERT_EQ(thread_.ReleaseData(id), 0);  // queues part 2
  ASSERT_TRUE(PumpSeen(4));
  const Completion& part2 = recorder_.seen[3];
  EXPECT_EQ(part2.partIndex, 2);
  EXPECT_EQ(part2.status, kFileStatusDone);
  EXPECT_EQ(part2.bytes, parts[2]);
  ASSERT_EQ(thread_.ReleaseData(part2.id), 0);
  EXPECT_EQ(thread_.GetPendingCount(), 0);
  EXPECT_EQ(thread_.GetHeldCount(), 0);
  recorder_.seen.clear();
  EXPECT_EQ(TKZRzxChain::GetLiveCount(), chainsBefore);
}

TEST_F(ThreadedFileThread, RzxWithOnePartQueuesNothingAndReleaseClosesIt) {
  const std::string part = ZipStream(SampleBytes(1000, 15));
  ASSERT_TRUE(Rzx({part}).SaveToHostFile(folder_->Host("one.rzx")));
  const int32_t chainsBefore = TKZRzxChain::GetLiveCount();
  recorder_.lock = true;
  Start();
  const Completion c = LoadOne("one.rzx");
  EXPECT_EQ(c.status, kFileStatusDone);
  EXPECT_EQ(c.bytes, part);
  EXPECT_EQ(thread_.GetPendingCount(), 0);
  // The id of the load is still the last one given out, so no continuation was made for a part
  // that does not exist.
  EXPECT_EQ(thread_.GetLastId(), c.id);
  auto* command = static_cast<TKZFileCommand*>(c.command.Get());
  ASSERT_NE(command->GetSharedStream(), nullptr);
  ASSERT_EQ(thread_.ReleaseData(c.id), 0);
  EXPECT_EQ(command->GetSharedStream(), nullptr);
  recorder_.seen.clear();
  EXPECT_EQ(TKZRzxChain::GetLiveCount(), chainsBefore);
}

TEST_F(ThreadedFileThread, MalformedRzxHeadersFailLikeMissingFiles) {
  const std::string a = ZipStream("abc"), b = ZipStream("defg");
  // The file must be exactly as long as the header plus all parts say. This one is a byte short
  // and the next a byte too long, which covers both sides of that check.
  ASSERT_TRUE(Rzx({a, b}).Truncate(128 + a.size() + b.size() - 1).SaveToHostFile(folder_->Host("short.rzx")));
  ASSERT_TRUE(Rzx({a, b}).U8(0).SaveToHostFile(folder_->Host("long.rzx")));
  // The two parts are there, but the count byte says 0.
  ASSERT_TRUE(Rzx({a, b}, 0).SaveToHostFile(folder_->Host("zero.rzx")));
  // Changes the third tag letter, so a file named ".rzx" begins with "rzm". The extension alone
  // must not be enough.
  ASSERT_TRUE(Rzx({a, b}).PatchU8(2, 'm').SaveToHostFile(folder_->Host("tag.rzx")));
  ASSERT_TRUE(Rzx({a}).Truncate(128).SaveToHostFile(folder_->Host("header.rzx")));
  // 32 part sizes would run past the header.
  ByteFixture many = ByteFixture().Tag("rzx").U8(32);
  // The sizes would take 4 + 32 * 4 = 132 bytes, four more than the header has. One byte follows
  // the header, so the file can't be refused merely for ending there.
  many.Zeros(128 - many.size()).Zeros(1);
  ASSERT_TRUE(many.SaveToHostFile(folder_->Host("many.rzx")));
  const int32_t chainsBefore = TKZRzxChain::GetLiveCount();
  recorder_.lock = true;
  Start();
  for (const char* name : {"short.rzx", "long.rzx", "zero.rzx", "tag.rzx", "header.rzx", "many.rzx", "missing.rzx"}) {
    SCOPED_TRACE(name);
    const Completion c = LoadOne(name);
    EXPECT_EQ(c.status, kFileStatusFailed);
    EXPECT_EQ(c.size, -1);
    EXPECT_EQ(static_cast<const TKZFileCommand*>(c.command.Get())->GetSharedStream(), nullptr);
    EXPECT_EQ(thread_.GetPendingCount(), 0);
    // Locking works for a failed load too, so its hold has to be released like that of a good one,
    // though there is no data behind it.
    EXPECT_EQ(thread_.ReleaseData(c.id), 0);
  }
  recorder_.seen.clear();
  EXPECT_EQ(TKZRzxChain::GetLiveCount(), chainsBefore);
}

TEST_F(ThreadedFileThread, RzxPartNotLockedStopsTheChainWithoutLeaking) {
  const std::vector<std::string> parts = {ZipStream("one"), ZipStream("two"), ZipStream("three")};
  ASSERT_TRUE(Rzx(parts).SaveToHostFile(folder_->Host("chain.rzx")));
  const int32_t chainsBefore = TKZRzxChain::GetLiveCount();
  Start();
  Load("chain.rzx");
  // The first two parts come without a release. With no lock taken there is nothing to release, so
  // the third part is not queued and the chain ends here.
  ASSERT_TRUE(PumpSeen(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  thread_.ProcessCompletedCommands();
  EXPECT_EQ(recorder_.seen.size(), 2u);
  recorder_.seen.clear();
  EXPECT_EQ(TKZRzxChain::GetLiveCount(), chainsBefore);
}

// ---------------------------------------------------------------------------
// Life cycle and concurrency

TEST_F(ThreadedFileThread, StopAndWaitReturnsWhenIdleOrNeverStarted) {
  {
    TKZFileThread idle;
    idle.StopAndWait();  // never started: returns at once
    EXPECT_FALSE(idle.IsRunning());
  }
  {
    // Commands still pending when the thread goes are released with it.
    TKZFileThread unstarted;
    Recorder recorder;
    TKZLoadRequest request;
    request.fileName = "x.bin";
    request.callback = &Recorder::Callback;
    request.userData = &recorder;
    // Ids count from 1 for each file thread, and a thread that was not started still accepts
    // requests. The concurrency test sizes its table on this start value.
    EXPECT_EQ(unstarted.QueueLoad(request), 1);
    EXPECT_EQ(unstarted.QueueLoad(request), 2);
  }
  Start();
  // Gives the thread time to run out of work and go idle, so the stop has to end a thread that is
  // waiting and not one that is just starting.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(thread_.IsRunning());
  thread_.StopAndWait();
  EXPECT_FALSE(thread_.IsRunning());
  thread_.StopAndWait();  // a second stop is harmless
}

// Commands still queued when the thread is told to stop: writes, copies and
// deletes run to their end, loads complete with a failure, every callback runs
// with its status, and a stopped thread refuses new commands.
TEST_F(ThreadedFileThread, StopFinishesQueuedChangesAndFailsQueuedLoads) {
  folder_->MakeFile("old.bin", "old");
  folder_->MakeFile("source.bin", "copy me");
  folder_->MakeFile("doomed.bin", "x");
  const std::string bytes = SampleBytes(5000, 41);
  TKZWriteRequest write;
  write.fileName = "save.bin";
  write.data = bytes.data();
  write.size = static_cast<int32_t>(bytes.size());
  write.callback = &Recorder::Callback;
  write.userData = &recorder_;
  ASSERT_GT(thread_.QueueWrite(write), 0);
  ASSERT_GT(Load("old.bin"), 0);
  TKZCopyRequest copy;
  copy.destination = "copied.bin";
  copy.source = "source.bin";
  copy.callback = &Recorder::Callback;
  copy.userData = &recorder_;
  ASSERT_GT(thread_.QueueCopy(copy), 0);
  TKZDeleteRequest remove;
  remove.fileName = "doomed.bin";
  remove.callback = &Recorder::Callback;
  remove.userData = &recorder_;
  ASSERT_GT(thread_.QueueDelete(remove), 0);
  // Told to stop before it ever looked at its queue.
  thread_.SetStopFlag();
  // Started with the stop flag already up, the thread finds the full queue and the order to stop
  // together. This makes the outcome independent of timing.
  Start();
  thread_.StopAndWait();
  EXPECT_EQ(thread_.GetPendingCount(), 0);
  // A stopped thread answers -1, so no callback will follow. The four entries counted below
  // confirm that the two refused requests left no trace.
  EXPECT_EQ(Load("late.bin"), -1);
  EXPECT_EQ(thread_.QueueWrite(write), -1);

  // The callbacks have not run yet: a stop completes the commands, but they are delivered only
  // when the owner pumps, which still works after the thread has gone.
  thread_.ProcessCompletedCommands();
  ASSERT_EQ(recorder_.seen.size(), 4u);
  EXPECT_EQ(recorder_.seen[0].kind, kFileCommandWrite);
  EXPECT_EQ(recorder_.seen[0].status, kFileStatusDone);
  EXPECT_EQ(recorder_.seen[1].kind, kFileCommandLoad);
  // The file exists, so this load fails only because of the stop. Changes to files are carried
  // out, while a load has no lasting effect to lose.
  EXPECT_EQ(recorder_.seen[1].status, kFileStatusFailed);
  EXPECT_EQ(recorder_.seen[1].size, -1);
  EXPECT_EQ(recorder_.seen[2].status, kFileStatusDone);
  EXPECT_EQ(recorder_.seen[3].status, kFileStatusDone);
  EXPECT_EQ(folder_->HostBytes("save.bin"), bytes);
  EXPECT_EQ(folder_->HostBytes("copied.bin"), "copy me");
  EXPECT_FALSE(std::ifstream(folder_->Host("doomed.bin")).good());
}

TEST_F(ThreadedFileThread, RequestersOnSeveralThreadsGetUniqueIdsAndEveryCompletion) {
  folder_->MakeFile("a.bin", "shared");
  Start();
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<int32_t> ids[kThreads];
  std::vector<std::thread> requesters;
  for (int t = 0; t < kThreads; ++t) {
    requesters.emplace_back([&, t] {
      // Each requester writes only to its own list, and the lists are read after the join, so they
      // need no lock.
      for (int i = 0; i < kEach; ++i) ids[t].push_back(Load("a.bin", t));
    });
  }
  for (std::thread& r : requesters) r.join();
  ASSERT_TRUE(PumpSeen(kThreads * kEach));
  // 4 requesters with 25 loads each give ids 1 to 100, so the table has 101 places and index 0
  // stays unused.
  std::vector<bool> seenIds(kThreads * kEach + 1, false);
  int32_t previous = 0;
  for (const Completion& c : recorder_.seen) {
    // A strictly rising order also rules out duplicates. Together with the range check and the
    // table this proves that each of the 100 ids arrived exactly once.
    EXPECT_GT(c.id, previous);  // completion order is queue order
    previous = c.id;
    ASSERT_GE(c.id, 1);
    ASSERT_LE(c.id, kThreads * kEach);
    seenIds[static_cast<size_t>(c.id)] = true;
    EXPECT_EQ(c.bytes, "shared");
  }
  for (int t = 0; t < kThreads; ++t)
    for (size_t i = 1; i < ids[t].size(); ++i) EXPECT_GT(ids[t][i], ids[t][i - 1]);
  for (int32_t id = 1; id <= kThreads * kEach; ++id) EXPECT_TRUE(seenIds[static_cast<size_t>(id)]) << id;
}

}  // namespace
