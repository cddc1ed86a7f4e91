/*
 * Checks the sound resource classes and the sound module's choice of driver. Most tests share a
 * fixture that registers the classes and owns a temporary game folder; they import small files,
 * archive a resource and read it back, or compare its stored form with hand-laid bytes. Others
 * cover the property list, the memory figures and the link that picks samples out of a manager.
 * The last test uses no fixture: it starts and stops the module under both headless settings and
 * counts log lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "platform/Audio/Audio.h"
#include "sound/SoundModule.h"
#include "sound/SoundResources.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/SoundWave.h"
#include "testsupport/TempGameFolder.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

struct SoundResources : ::testing::Test {
  void SetUp() override { RegisterSoundResourceClasses(); }
  // Builds the string from an iterator pair, so the zero bytes inside a wave header are written
  // too; a plain character pointer would end at the first one.
  void Write(const char* name, const std::vector<uint8_t>& bytes) {
    folder.MakeFile(name, std::string(bytes.begin(), bytes.end()));
  }
  // gtest makes a new fixture object for each test, so files written by one test are not there for
  // the next. The imports use bare names and rely on this folder being where relative names
  // resolve.
  testsupport::TempGameFolder folder;
};

TEST_F(SoundResources, ImportTakesTheFormatFromTheExtensionInAnyCase) {
  const std::vector<uint8_t> wave = soundtest::Wave(22050, 100);
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
  struct Case {
    const char* name;
    const std::vector<uint8_t>* bytes;
    // The format is 0 for wave, 1 for mp3, 2 for ogg and -1 for an unknown or absent extension.
    // The hint cannot tell 0 from -1, as both give ".wav", so the two are checked separately.
    HRESULT result;
    int32_t format;
    const char* hint;
  };
  // Five junk bytes pass as mp3, ogg or unknown because only the wave case needs a readable
  // header. The last row fails with -1 yet must still report format 0 and a data size of 5.
  const Case cases[] = {
      {"a.wav", &wave, 0, 0, ".wav"},         {"B.WAV", &wave, 0, 0, ".wav"},
      {"c.Mp3", &junk, 0, 1, ".mp3"},         {"d.MP3", &junk, 0, 1, ".mp3"},
      {"e.OGG", &junk, 0, 2, ".ogg"},         {"f.ogg", &junk, 0, 2, ".ogg"},
      {"g.xyz", &junk, 0, -1, ".wav"},        {"h", &junk, 0, -1, ".wav"},
      {"i.wav", &junk, -1, 0, ".wav"},  // no readable header: refused, data kept
  };
  for (const Case& c : cases) {
    Write(c.name, *c.bytes);
    TSESFXResource sample;
    // A new capture for each case, opened before the import, so the count below concerns this
    // file's messages alone.
    testsupport::DebugCapture log;
    EXPECT_EQ(sample.ImportFromFile(c.name), c.result) << c.name;
    EXPECT_EQ(sample.format, c.format) << c.name;
    EXPECT_STREQ(sample.GetHint(), c.hint) << c.name;
    EXPECT_EQ(sample.GetDataSize(), static_cast<int32_t>(c.bytes->size())) << c.name;
    // std::count compares whole strings, so the leading "1:" and the punctuation must match
    // exactly.
    const std::string message = std::string("1:Unable to read wave header from file '") + c.name + "'!";
    const std::vector<std::string> messages = log.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), message), c.result < 0 ? 1 : 0) << c.name;
    if (c.result == 0) {
      EXPECT_STREQ(sample.fileName.CStr(), c.name) << "relative to the current directory";
    }
  }
  // A file that cannot be read resets everything; no name is refused.
  TSESFXResource sample;
  // Starts from a successful import, so that there is data and a format for the failed one to
  // clear.
  ASSERT_EQ(sample.ImportFromFile("a.wav"), 0);
  sample.xma = 1;
  // The xma flag outranks the format, which is still 0 here and would give ".wav" by itself.
  EXPECT_STREQ(sample.GetHint(), ".xma");
  // Unlike a wave with a bad header, which keeps its bytes, a file that cannot be opened leaves no
  // data, format or xma flag behind.
  EXPECT_LT(sample.ImportFromFile("missing.wav"), 0);
  EXPECT_EQ(sample.GetDataSize(), 0);
  EXPECT_EQ(sample.format, -1);
  EXPECT_EQ(sample.xma, 0);
  EXPECT_EQ(sample.ImportFromFile(nullptr), -1);
  EXPECT_EQ(sample.ResetWaveInfo(), -1) << "no data left to free";
}

TEST_F(SoundResources, RatesAndTheEventFrequency) {
  Write("s.wav", soundtest::Wave(22050, 10));
  TSESFXResource sample;
  ASSERT_EQ(sample.ImportFromFile("s.wav"), 0);
  EXPECT_EQ(sample.GetSourceRate(), 22050) << "from the wave header";
  EXPECT_EQ(sample.GetStoredRate(), 22050);
  // The result is the frequency times stored rate over source rate. Both are 22050 here, so 30000
  // comes back unchanged.
  EXPECT_EQ(ScaleEventFrequency(&sample, 30000), 30000);
  sample.sourceRate = 44100;  // stored 22050 (the header), source 44100
  // 44100 * 22050 / 44100 = 22050.
  EXPECT_EQ(ScaleEventFrequency(&sample, 44100), 22050);
  // A stored rate set in the field wins over the one in the header: 44100 * 11025 / 44100 = 11025.
  sample.storedRate = 11025;
  EXPECT_EQ(ScaleEventFrequency(&sample, 44100), 11025);
  // Not wave: the stored rate follows the source rate; both unknown keep f.
  TSESFXResource mp3;
  mp3.format = TSESFXResource::kFormatMp3;
  EXPECT_EQ(mp3.GetSourceRate(), -1);
  EXPECT_EQ(mp3.GetStoredRate(), -1);
  EXPECT_EQ(ScaleEventFrequency(&mp3, 44100), 44100);
  // With only the source rate set the two rates are equal, so the ratio is 1 and 44100 stays as it
  // is, although the source rate is 32000.
  mp3.sourceRate = 32000;
  EXPECT_EQ(mp3.GetStoredRate(), 32000);
  EXPECT_EQ(ScaleEventFrequency(&mp3, 44100), 44100);
}

// Fields 100-107 (string, 32-bit, byte, byte, 4-byte enumeration, byte,
// 32-bit, 32-bit) after the resource's own: the data offset 19 and the
// inline data chunk 1 (empty).
TEST_F(SoundResources, StoredFormOfTheFields) {
  // The first byte counts ten directory entries, each an id and an offset from the end of the
  // directory. The name takes 4 length bytes and 5 characters, so 101 starts at 9; its 4 bytes put
  // 102 at 13, and so on up to the empty chunk at 32. Entries stand in the order written, which is
  // why 19 and 1 come last.
  const testsupport::ByteFixture fixture =
      testsupport::ByteFixture{10,  100, 0,  101, 9,  102, 13, 103, 14, 104, 15,
                               105, 19,  106, 20, 107, 24, 19,  28, 1,   32}
          .I32(5)
          .Tag("A.wav")
          .I32(2)
          .U8(7)
          .U8(1)
          .I32(3)
          .U8(1)
          .I32(44100)
          .I32(22050)
          .I32(-1)
          .U8(0);
  TSESFXResource sample;
  sample.fileName = "A.wav";
  sample.format = 2;
  sample.flagByte = 7;
  sample.xma = 1;
  sample.compressionLevel = 3;
  sample.frequentlyUsed = 1;
  sample.sourceRate = 44100;
  sample.storedRate = 22050;
  // Writing is compared with fixed bytes before anything is read back; a round trip alone would
  // miss a wrong id or order shared by reader and writer.
  EXPECT_EQ(WriteArchive(sample), fixture.Vector());
  TSESFXResource read;
  ASSERT_TRUE(ReadArchive(read, fixture.Vector()));
  EXPECT_EQ(WriteArchive(read), fixture.Vector());
  // Cut anywhere: never more than what was there, and no crash.
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    // A new object for each cut, so no field survives from an earlier read. The read's result is
    // left unchecked because only the bound on the name, 5 characters, matters here.
    TSESFXResource partial;
    ReadArchive(partial, fixture.data(), cut);
    EXPECT_LE(partial.fileName.Length(), 5) << cut;
  }
}

TEST_F(SoundResources, ArchiveKeepsTheFieldsAndAbsentOnesTakeTheirDefaults) {
  TSESFXResource sample;
  sample.SetName("Thunder");
  sample.fileName = "SFX\\Thunder.wav";
  sample.format = 2;
  sample.flagByte = 7;
  sample.xma = 1;
  sample.compressionLevel = 3;
  sample.frequentlyUsed = 1;
  sample.sourceRate = 44100;
  sample.storedRate = 22050;
  const uint8_t data[] = {9, 8, 7};
  sample.SetData(data, 3);
  TSESFXResource read;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(sample)));
  EXPECT_STREQ(read.fileName.CStr(), "SFX\\Thunder.wav");
  EXPECT_EQ(read.format, 2);
  EXPECT_EQ(read.flagByte, 7);
  EXPECT_EQ(read.xma, 1);
  EXPECT_EQ(read.compressionLevel, 3);
  EXPECT_EQ(read.frequentlyUsed, 1);
  EXPECT_EQ(read.sourceRate, 44100);
  EXPECT_EQ(read.storedRate, 22050);
  ASSERT_EQ(read.GetDataSize(), 3);
  EXPECT_EQ(std::memcmp(read.GetData(), data, 3), 0);

  // An archive of the data resource alone: 101-103 keep what they held,
  // 104-107 take their defaults.
  TEDataResource plain;
  plain.SetName("Old");
  TSESFXResource defaults;
  // The values for 104-107 differ from their defaults, so a field that is reset can be told from
  // one that is kept: compression level 4 must become 1, and the rates 8000 must become -1.
  defaults.format = 1;
  defaults.flagByte = 5;
  defaults.xma = 1;
  defaults.compressionLevel = 4;
  defaults.frequentlyUsed = 1;
  defaults.sourceRate = 8000;
  defaults.storedRate = 8000;
  ASSERT_TRUE(ReadArchive(defaults, WriteArchive(plain)));
  EXPECT_EQ(defaults.format, 1);
  EXPECT_EQ(defaults.flagByte, 5);
  EXPECT_EQ(defaults.xma, 1);
  EXPECT_EQ(defaults.compressionLevel, 1);
  EXPECT_EQ(defaults.frequentlyUsed, 0);
  EXPECT_EQ(defaults.sourceRate, -1);
  EXPECT_EQ(defaults.storedRate, -1);

  TSESFXResource wave;
  // An absent field 101 leaves the format as it was, so a writer that skipped the zero would leave
  // waveRead with its initial value.
  wave.format = TSESFXResource::kFormatWave;
  TSESFXResource waveRead;
  ASSERT_TRUE(ReadArchive(waveRead, WriteArchive(wave)));
  EXPECT_EQ(waveRead.format, 0) << "the wave format is written";

  TSESongResource song;
  song.fileName = "Songs\\A.mp3";
  song.format = 1;
  TSESongResource songRead;
  ASSERT_TRUE(ReadArchive(songRead, WriteArchive(song)));
  EXPECT_STREQ(songRead.fileName.CStr(), "Songs\\A.mp3");
  EXPECT_EQ(songRead.format, 1);
  EXPECT_STREQ(songRead.GetTypeTag(), "SONG");
  EXPECT_STREQ(sample.GetTypeTag(), "SFX");
}

TEST_F(SoundResources, PropertiesAndMemory) {
  TSESFXResource sample;
  TEPropertyInfoList list;
  // One entry point both lists and sets properties: the request selects the operation, and the
  // value object carries the list to fill here and a property word further down.
  TEPropertyRequest enumerate{kPropertyEnumerate, nullptr};
  TEPropertyValue descriptors;
  descriptors.descriptors = &list;
  sample.AccessProperty(&enumerate, &descriptors);
  // Fatal on a mismatch, because items 0 and 1 are read next.
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.items[0].name, "Compression Level");
  EXPECT_EQ(list.items[0].type, 0xa10005u);
  EXPECT_STREQ(list.items[1].name, "Frequently Used");
  EXPECT_EQ(list.items[1].type, kPropertyTypeBool);
  TEPropertyRequest set{kPropertySet, "Frequently Used"};
  TEPropertyValue five;
  five.value = PropertyWordFromInt(5);
  sample.AccessProperty(&set, &five);
  EXPECT_EQ(five.status, 0);
  EXPECT_EQ(sample.frequentlyUsed, 1) << "any non-zero value stores 1";

  const uint8_t data[40] = {};
  sample.SetData(data, 40);
  EXPECT_EQ(sample.GetMemoryUsage(), 140);
  ResourceMemoryInfo base, own;
  TEDataResource plain;
  plain.GetMemoryInfo(&base);
  sample.GetMemoryInfo(&own);
  // Measured against an empty data resource, so the check holds whatever the base total is: only
  // the 40 data bytes may be added.
  EXPECT_EQ(own.total, base.total + 40);
}

TEST_F(SoundResources, TheLinkTakesSamplesOnly) {
  TEResourceManager manager;
  TERef sample, song, other;
  sample.Adopt(new TSESFXResource);
  song.Adopt(new TSESongResource);
  other.Adopt(new TEDataResource);
  ASSERT_EQ(manager.RegisterResource(sample.As<TEResource>(), "Hit", -1), 0);
  ASSERT_EQ(manager.RegisterResource(song.As<TEResource>(), "Song", -1), 0);
  ASSERT_EQ(manager.RegisterResource(other.As<TEResource>(), "Other", -1), 0);
  TSESFXResourceLink link;
  TEResourceList candidates;
  EXPECT_EQ(link.CollectCandidates(&candidates), 0) << "unattached";
  link.Attach(nullptr, &manager, nullptr);
  // Three resources are registered, but only the sample counts; a song is refused although it is a
  // sound resource too.
  EXPECT_EQ(link.CollectCandidates(&candidates), 1);
  ASSERT_EQ(candidates.GetCount(), 1);
  EXPECT_EQ(candidates.GetItem(0), sample.Get());
  EXPECT_TRUE(link.AcceptsResource(sample.As<TEResource>()));
  EXPECT_FALSE(link.AcceptsResource(song.As<TEResource>()));
  EXPECT_FALSE(link.AcceptsResource(other.As<TEResource>()));
  // The link lets go and the resources are unregistered while the manager and the references still
  // exist.
  link.Detach();
  for (TERef* r : {&sample, &song, &other}) manager.UnregisterResource(r->As<TEResource>());
}

}  // namespace

namespace {

// The module plays on the null driver when headless, else on OpenAL's
// device, falling back to the null driver, logged once, when none answers.
TEST(SoundModuleDriver, HeadlessOrNoDeviceFallsBackLoggedOnce) {
  const std::string fallback = "No audio device answers: sounds play on the null driver";
  // Searches for the text anywhere in a line, so a prefix does not matter. The log is never
  // cleared, so the count covers every start so far.
  auto count = [&](testsupport::DebugCapture& log) {
    int found = 0;
    for (const std::string& line : log.Messages()) found += line.find(fallback) != std::string::npos ? 1 : 0;
    return found;
  };
  testsupport::DebugCapture log;
  SetSoundHeadless(true);
  ASSERT_GE(StartSoundModule(), 0);
  // The cast gives null for any other driver class, which makes it a test of the concrete type.
  EXPECT_NE(dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver()), nullptr);
  ShutdownSoundModule();
  EXPECT_EQ(count(log), 0) << "a headless run wants no device";
  SetSoundHeadless(false);
  // The machine may or may not have a device, so the expected driver and the expected log count
  // both follow from this probe.
  const bool device = plat::audio::OpenALDriver::DeviceAnswers();
  // Two starts show that the message is logged once over both, not once per start.
  for (int run = 0; run < 2; ++run) {
    ASSERT_GE(StartSoundModule(), 0);
    if (device) {
      EXPECT_NE(dynamic_cast<plat::audio::OpenALDriver*>(GetSoundDriver()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver()), nullptr);
    }
    ShutdownSoundModule();
  }
  EXPECT_EQ(GetSoundDriver(), nullptr);
  EXPECT_EQ(count(log), device ? 0 : 1) << "logged once";
}

}  // namespace
