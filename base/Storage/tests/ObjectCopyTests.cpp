/*
 * Checks copying of objects by way of archives: fields are written to a stream in memory and read
 * back into a new or an existing object. Small test classes stand for the normal case, for a class
 * whose archive is refused on reading, and for one that is not registered. Registration matters
 * wherever an object has to be created from its class id, so the fixture does it before the tests
 * run. Besides the field values, the tests watch reference counts and whether an output survives a
 * failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "testsupport/ByteFixture.h"

using testsupport::ByteFixture;

namespace {

// A message-like object: a few fields, a child object and a record of the
// CopyFrom calls it received.
class Note : public TEObject {
  TE_CLASS_INFO(Note, TEObject, 0x7FA201)

 public:
  // One method serves both directions, with the stream's mode deciding whether a field is written
  // or read. The ids 1 to 4 identify the fields in the archive, so writer and reader agree on them
  // by construction.
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeInt(number, 1);
    stream->SerializeString(text, 2);
    stream->SerializeFloat(weight, 3);
    stream->SerializeObject(child, nullptr, 4);
  }
  void CopyFrom(TERef& source) override {
    // Records what the archive had already delivered when CopyFrom ran.
    copiedNumber = number;
    copiedFrom = source.Get();
  }

  int32_t number = 0;
  TEString text;
  float weight = 0.0f;
  TERef child;
  // The values -1 and null mean that CopyFrom has not run. The pointer holds no reference and is
  // meant for comparison only.
  int32_t copiedNumber = -1;
  TEObject* copiedFrom = nullptr;
};

// Refuses, when read, an archive whose number is negative.
class Picky : public Note {
  TE_CLASS_INFO(Picky, Note, 0x7FA202)

 public:
  // The base call comes first because the number has to be read before it can be judged. The mode
  // check lets a negative number be written, so a note with -3 fails only when its archive is read
  // back.
  void SerializeFields(TEStorageStream* stream) override {
    Note::SerializeFields(stream);
    if (stream->HasMode(kStorageModeRead) && number < 0) stream->SetFailed();
  }
};

// Archivable but never registered.
class Unlisted : public Note {
  // The class has an id of its own, so registering Note does not make it creatable, although its
  // fields are the same.
  TE_CLASS_INFO(Unlisted, Note, 0x7FA2FF)
};

class ObjectCopy : public ::testing::Test {
 protected:
  // GoogleTest runs this once per suite, and ThreadedObjectCopy inherits it, so the same classes
  // may be registered twice in one process.
  static void SetUpTestSuite() {
    RegisterObjectClass<Note>();
    RegisterObjectClass<Picky>();
  }

  // Builds a note with a child whose number is one higher, so 7 gives a child with 8. Adopt takes
  // over the reference that the new object starts with, which leaves the returned reference as the
  // sole owner.
  static TERef MakeNote(int32_t number, const char* text) {
    TERef ref;
    Note* note = new Note;
    ref.Adopt(note);
    note->number = number;
    note->text = text;
    note->weight = 0.5f;
    TERef child;
    child.Adopt(new Note);
    static_cast<Note*>(child.Get())->number = number + 1;
    note->child = child;
    return ref;
  }
  // The cast is unchecked, so pass only references that hold a Note or a class derived from it.
  static Note* AsNote(const TERef& ref) { return static_cast<Note*>(ref.Get()); }
};

TEST_F(ObjectCopy, CloneCreatesAnEqualObjectOfTheSameClass) {
  TERef source = MakeNote(7, "seven");
  TERef clone;
  ASSERT_EQ(CloneObject(source.Get(), clone), S_OK);
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.Get(), source.Get());
  EXPECT_EQ(clone->GetClassId(), Note::kClassId);
  // A count of 1 shows that the output is the only owner and that the cloning left no reference
  // behind.
  EXPECT_EQ(clone->GetRefCount(), 1);
  EXPECT_EQ(AsNote(clone)->number, 7);
  EXPECT_STREQ(AsNote(clone)->text.CStr(), "seven");
  EXPECT_EQ(AsNote(clone)->weight, 0.5f);
  ASSERT_TRUE(AsNote(clone)->child);
  // The child is cloned too. Sharing it would let a change to the clone show up in the source.
  EXPECT_NE(AsNote(clone)->child.Get(), AsNote(source)->child.Get());
  EXPECT_EQ(AsNote(AsNote(clone)->child)->number, 8);
  EXPECT_EQ(AsNote(clone)->copiedFrom, nullptr);  // CopyFrom is not called
}

TEST_F(ObjectCopy, CloneFailsForNullAndUnregisteredSources) {
  TERef out = MakeNote(1, "kept");
  // Both failing calls must leave this object in the output, so callers keep their old value when
  // a clone fails.
  TEObject* before = out.Get();
  EXPECT_EQ(CloneObject(nullptr, out), E_FAIL);
  TERef unlisted;
  unlisted.Adopt(new Unlisted);
  EXPECT_EQ(CloneObject(unlisted.Get(), out), E_FAIL);
  EXPECT_EQ(out.Get(), before);
  // The unregistered object itself archives fine.
  TEMemoryStream archive;
  EXPECT_EQ(WriteObjectToStream(unlisted.Get(), &archive), S_OK);
}

TEST_F(ObjectCopy, CloneReturnsAFailedWriteOrReadAndNoHalfCopy) {
  // An object that holds itself cannot be archived.
  TERef loop = MakeNote(1, "loop");
  AsNote(loop)->child = loop;
  // One whose archive does not read back.
  TERef picky;
  picky.Adopt(new Picky);
  AsNote(picky)->number = -3;
  for (TEObject* source : {loop.Get(), picky.Get()}) {
    TERef kept = MakeNote(9, "kept");
    // Two references to one object make the check precise: the same pointer and a count of 2 show
    // that the output was neither replaced nor released on the way.
    TERef out = kept;
    EXPECT_TRUE(Failed(CloneObject(source, out))) << source->GetClassName();
    EXPECT_EQ(out.Get(), kept.Get());
    EXPECT_EQ(kept->GetRefCount(), 2);
  }
  // The object holds a reference to itself, so its count would never drop to zero. Releasing the
  // child breaks the cycle before the test ends.
  AsNote(loop)->child.ReleaseRef();
}

TEST_F(ObjectCopy, CopyObjectFillsTheTargetThenCallsCopyFrom) {
  TERef source = MakeNote(21, "source");
  TERef target = MakeNote(99, "target");
  ASSERT_EQ(CopyObject(target.Get(), source.Get()), S_OK);
  Note* note = AsNote(target);
  EXPECT_EQ(note->number, 21);
  EXPECT_STREQ(note->text.CStr(), "source");
  // CopyFrom noted 21 and not the target's old 99, so the fields had been read before it was
  // called.
  EXPECT_EQ(note->copiedNumber, 21);
  EXPECT_EQ(note->copiedFrom, source.Get());
  EXPECT_EQ(source->GetRefCount(), 1);  // the temporary reference is gone

  // A target that cannot be read into is reported and not copied from.
  EXPECT_EQ(CopyObject(nullptr, source.Get()), E_FAIL);
}

TEST_F(ObjectCopy, ObjectsWithClassTravelAsOneEntryUnderIdZero) {
  TERef note;
  note.Adopt(new Note);
  TEMemoryStream archive;
  ASSERT_EQ(WriteObjectWithClassToStream(&archive, note), S_OK);
  // A note with default values pins the exact bytes of the entry, so a change to the archive
  // format shows up here.
  EXPECT_EQ(std::vector<uint8_t>(archive.GetBuffer(), archive.GetBuffer() + archive.GetSize()),
            (ByteFixture{0x01, 0x00, 0x00}.LE32(Note::kClassId).U8(0).Vector()));

  TERef full = MakeNote(3, "three");
  TEMemoryStream second;
  ASSERT_EQ(WriteObjectWithClassToStream(&second, full), S_OK);
  // Writing leaves the position at the end of the stream, so it has to go back to the start before
  // each read.
  second.SetPosition(0);
  TERef out = MakeNote(0, "old");
  ASSERT_EQ(ReadObjectWithClassFromStream(out, &second), S_OK);
  ASSERT_TRUE(out);
  EXPECT_EQ(AsNote(out)->number, 3);
  EXPECT_EQ(AsNote(AsNote(out)->child)->number, 4);

  // Only classes of the expected kind are created.
  second.SetPosition(0);
  // An object of the wrong kind is no error: the call returns S_OK and empties the output. Callers
  // must therefore test the reference and not just the result.
  EXPECT_EQ(ReadObjectWithClassFromStream(out, &second, TEObjectList::kClassId), S_OK);
  EXPECT_FALSE(out);
}

TEST_F(ObjectCopy, UnregisteredClassLeavesTheOutputEmpty) {
  TERef unlisted;
  unlisted.Adopt(new Unlisted);
  TEMemoryStream archive;
  ASSERT_EQ(WriteObjectWithClassToStream(&archive, unlisted), S_OK);
  archive.SetPosition(0);
  // A fresh queue makes the count below belong to this read alone. The archive is written before
  // it, so messages from the writing do not count.
  FreeDebugQueue();
  InitDebugQueue(kDebugQueueEntries, kDebugQueueBytes, kDebugMaxLength);
  TERef out = MakeNote(1, "x");
  EXPECT_EQ(ReadObjectWithClassFromStream(out, &archive), S_OK);
  EXPECT_FALSE(out);
  EXPECT_EQ(GetDebugQueueCount(), 1);
  FreeDebugQueue();
}

TEST_F(ObjectCopy, ReadFromMemoryAndDamagedArchives) {
  TERef source = MakeNote(12, "twelve");
  TEMemoryStream archive;
  ASSERT_EQ(WriteObjectToStream(source.Get(), &archive), S_OK);
  const std::vector<uint8_t> bytes(archive.GetBuffer(), archive.GetBuffer() + archive.GetSize());

  TERef target = MakeNote(0, "");
  EXPECT_EQ(ReadObjectFromMemory(target.Get(), bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_EQ(AsNote(target)->number, 12);
  EXPECT_STREQ(AsNote(target)->text.CStr(), "twelve");

  // Cut short: the read reports failure and the lost values take defaults.
  TERef cut = MakeNote(5, "five");
  // One missing byte is enough for E_FAIL, yet the target is not left alone. After the two failed
  // reads its number is 0, neither its own 5 nor the 12 from the archive.
  EXPECT_EQ(ReadObjectFromMemory(cut.Get(), bytes.data(), static_cast<int32_t>(bytes.size()) - 1), E_FAIL);
  EXPECT_EQ(ReadObjectFromMemory(cut.Get(), nullptr, 0), E_FAIL);
  EXPECT_EQ(AsNote(cut)->number, 0);
  EXPECT_EQ(ReadObjectFromStream(nullptr, &archive), E_FAIL);
  EXPECT_EQ(WriteObjectToStream(source.Get(), nullptr), E_FAIL);

  // A target that cannot take the whole archive is reported.
  std::vector<uint8_t> small(bytes.size() - 1);
  TEDataReadStream tooSmall(small.data(), static_cast<int32_t>(small.size()));
  EXPECT_EQ(WriteObjectToStream(source.Get(), &tooSmall), E_FAIL);
}

// Commands carried between threads: every thread archives its own objects and
// a consumer thread re-creates them from the bytes.
class ThreadedObjectCopy : public ObjectCopy {};

TEST_F(ThreadedObjectCopy, ObjectsCrossThreadsAsArchives) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  // All slots exist before the threads start, and each writer fills only its own, so no lock is
  // needed. Thread 2 puts its note 5 into slot 2 * 200 + 5 = 405 with the number 2005. Growing the
  // vector inside the threads would break this.
  std::vector<std::vector<uint8_t>> archives(kThreads * kPerThread);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int n = 0; n < kPerThread; ++n) {
        TERef note = MakeNote(t * 1000 + n, "cmd");
        TEMemoryStream stream;
        WriteObjectWithClassToStream(&stream, note);
        archives[t * kPerThread + n].assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
        // Cloning in every writer also has the threads create objects by class at the same time.
        TERef clone;
        CloneObject(note.Get(), clone);
      }
    });
  }
  // The reader may start only after all writers have ended, because nothing else guards the
  // archives.
  for (std::thread& w : writers) w.join();
  int checked = 0;
  std::thread reader([&] {
    // The expected number is worked out from the slot: 405 / 200 is 2 and 405 % 200 is 5, which
    // gives 2005 again. The counter needs no lock, as the reader alone changes it and it is
    // checked after the join.
    for (int i = 0; i < kThreads * kPerThread; ++i) {
      TEDataReadStream stream(archives[i].data(), static_cast<int32_t>(archives[i].size()));
      TERef out;
      if (ReadObjectWithClassFromStream(out, &stream) == S_OK && out &&
          AsNote(out)->number == (i / kPerThread) * 1000 + i % kPerThread)
        ++checked;
    }
  });
  reader.join();
  EXPECT_EQ(checked, kThreads * kPerThread);
}

}  // namespace
