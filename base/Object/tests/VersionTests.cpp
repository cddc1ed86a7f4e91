#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "base/Object/EVersion.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "testsupport/ByteFixture.h"

using testsupport::ByteFixture;

namespace {

std::vector<uint8_t> VersionArchiveOf(TEObject& object) {
  TEMemoryStream out;
  EXPECT_EQ(WriteObjectToStream(&object, &out), S_OK);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

HRESULT ReadInto(TEObject& object, const std::vector<uint8_t>& bytes, size_t size) {
  return ReadObjectFromMemory(&object, bytes.data(), static_cast<int32_t>(size));
}

void SetDate(TEDateTime& date, int32_t year, int32_t month, int32_t day, int32_t second) {
  date.year = year;
  date.month = month;
  date.day = day;
  date.second = second;
}

bool SameDate(const TEDateTime& a, const TEDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

class Version : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterObjectClass<TEObjectList>();
    RegisterObjectClass<TEVersionData>();
    RegisterObjectClass<TEBuildFileData>();
    RegisterObjectClass<TEBuildFileList>();
    RegisterObjectClass<TEBuildData>();
    RegisterObjectClass<TEBDVerificationBuildReport>();
    RegisterObjectClass<TEBDVerifFileList>();
    RegisterObjectClass<TEBDVerificationFileReport>();
  }

  // A build record of two files.
  static void FillBuild(TEBuildData& build) {
    for (int i = 0; i < 2; ++i) {
      TERef file(new TEBuildFileData);
      file->Release();
      auto* data = file.As<TEBuildFileData>();
      data->fileName.Assign(i == 0 ? "Data\\Maps\\Valley.map" : "Bin\\Game.exe");
      SetDate(data->dateTime, 2009, 6, 2 + i, 33);
      build.files.Add(data);
    }
    build.number = 7;
    build.text.Assign("Nightly");
  }

  static void FillReport(TEBDVerificationBuildReport& report) {
    for (int i = 0; i < 3; ++i) {
      TERef item(new TEBDVerificationFileReport);
      item->Release();
      auto* file = item.As<TEBDVerificationFileReport>();
      file->file.fileName.Assign(i == 1 ? "" : "Sounds\\Wind.wav");
      SetDate(file->file.dateTime, 2010, 1 + i, 5, 0);
      file->result = static_cast<uint8_t>(i);
      file->state = i == 2 ? 0xFFFFFFFFu : static_cast<uint32_t>(i);
      report.files.Add(file);
    }
    report.result = 4;
    report.number = 12;
    report.text.Assign("Verified");
    report.note.Assign("kept in memory");
  }
};

TEST_F(Version, ClassAnswers) {
  struct Case {
    uint32_t id, baseId;
    const char* name;
    const char* baseName;
  };
  const Case cases[] = {
      {0x400043, 0x400009, "TEVersionData", "TEObject"},
      {0x400044, 0x400009, "TEBuildFileData", "TEObject"},
      {0x400045, 0x40000A, "TEBuildFileList", "TEObjectList"},
      {0x400046, 0x400009, "TEBuildData", "TEObject"},
      {0x400048, 0x400009, "TEBDVerificationBuildReport", "TEObject"},
      {0x400049, 0x40000A, "TEBDVerifFileList", "TEObjectList"},
      {0x40004A, 0x400009, "TEBDVerificationFileReport", "TEObject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TERef object;
    ASSERT_EQ(CreateObjectByClassId(c.id, object), S_OK);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->GetClassId(), c.id);
    EXPECT_EQ(object->GetBaseClassId(), c.baseId);
    EXPECT_STREQ(object->GetClassName(), c.name);
    EXPECT_TRUE(object->IsKindOf(c.id));
    EXPECT_TRUE(object->IsKindOf(c.baseId));
    EXPECT_TRUE(object->IsKindOf(0x400009));
    EXPECT_TRUE(object->IsKindOfName(c.name));
    EXPECT_TRUE(object->IsKindOfName(c.baseName));
    EXPECT_TRUE(object->IsKindOfName("teobject"));
    EXPECT_FALSE(object->IsKindOfName("TESettings"));
    TEString name;
    EXPECT_EQ(GetClassNameById(c.id, name), S_OK);
    EXPECT_STREQ(name.CStr(), c.name);
  }
}

TEST_F(Version, NewRecordsHoldTheirDefaults) {
  TERef object;
  ASSERT_EQ(CreateObjectByClassId(TEVersionData::kClassId, object), S_OK);
  const auto* version = object.As<TEVersionData>();
  EXPECT_EQ(version->buildNumber, 2607);
  EXPECT_EQ(version->extraNumber1, 0);
  EXPECT_EQ(version->extraNumber2, 1);
  EXPECT_TRUE(version->builder.IsEmpty());
  EXPECT_EQ(static_cast<uint32_t>(version->buildStamp), 0u);
  EXPECT_EQ(static_cast<uint32_t>(version->buildStamp >> 32), 0x4A2546E1u);
  EXPECT_EQ(version->flag, 0);

  TEBuildData build;
  EXPECT_EQ(build.number, -1);
  EXPECT_EQ(build.files.GetCount(), 0);
  EXPECT_TRUE(build.text.IsEmpty());
  TEBuildFileData file;
  EXPECT_TRUE(file.fileName.IsEmpty());
  EXPECT_TRUE(SameDate(file.dateTime, TEDateTime()));
  TEBDVerificationBuildReport report;
  EXPECT_EQ(report.number, -1);
  EXPECT_EQ(report.result, 0);
  TEBDVerificationFileReport fileReport;
  EXPECT_EQ(fileReport.result, 0);
  EXPECT_EQ(fileReport.state, 0u);
}

TEST_F(Version, WritingAlwaysDescribesTheWritingBuild) {
  TEVersionData version;
  version.buildNumber = 1;
  version.extraNumber1 = 9;
  version.extraNumber2 = 0;
  version.builder.Assign("someone@elsewhere");
  version.buildStamp = 0x1234;
  version.flag = 3;

  const char* builder = GetOwnBuilderText();
  const uint32_t length = static_cast<uint32_t>(std::strlen(builder));
  ASSERT_GT(length, 0u);
  ASSERT_LT(length + 12, 256u);
  const ByteFixture expected = ByteFixture{0x04, 20, 0, 22, 4, 23, 8, 24, static_cast<uint8_t>(12 + length)}
                                   .LE32(2607)
                                   .LE32(1)
                                   .LE32(length)
                                   .Tag(builder)
                                   .LE32(0)
                                   .LE32(0x4A2546E1);
  EXPECT_EQ(VersionArchiveOf(version), expected.Vector());
  // The record itself now describes this build.
  EXPECT_EQ(version.buildNumber, 2607);
  EXPECT_EQ(version.extraNumber1, 0);
  EXPECT_EQ(version.extraNumber2, 1);
  EXPECT_STREQ(version.builder.CStr(), builder);
  EXPECT_EQ(version.buildStamp, kOwnBuildStamp);
  EXPECT_EQ(version.flag, 0);
}

TEST_F(Version, ReadingKeepsAnotherBuildsValues) {
  const ByteFixture other = ByteFixture{0x06, 20, 0, 21, 4, 22, 8, 23, 12, 24, 33, 25, 41}
                                .I32(1234)
                                .I32(5)
                                .I32(-6)
                                .LE32(17)
                                .Tag("someone@elsewhere")
                                .LE32(0x01020304)
                                .LE32(0x4B000000)
                                .U8(1);
  TEVersionData version;
  ASSERT_EQ(ReadObjectFromMemory(&version, other.data(), other.Size32()), S_OK);
  EXPECT_EQ(version.buildNumber, 1234);
  EXPECT_EQ(version.extraNumber1, 5);
  EXPECT_EQ(version.extraNumber2, -6);
  EXPECT_STREQ(version.builder.CStr(), "someone@elsewhere");
  EXPECT_EQ(version.buildStamp, 0x4B00000001020304ull);
  EXPECT_EQ(version.flag, 1);

  // Values the archive lacks read as zero and empty.
  const ByteFixture empty{0x00};
  ASSERT_EQ(ReadObjectFromMemory(&version, empty.data(), empty.Size32()), S_OK);
  EXPECT_EQ(version.buildNumber, 0);
  EXPECT_EQ(version.extraNumber2, 0);
  EXPECT_TRUE(version.builder.IsEmpty());
  EXPECT_EQ(version.buildStamp, 0u);
  EXPECT_EQ(version.flag, 0);
}

TEST_F(Version, BuildRecordsAreByteExact) {
  TEBuildFileData file;
  file.fileName.Assign("a.txt");
  file.dateTime.year = 2009;
  file.dateTime.month = 6;
  EXPECT_EQ(VersionArchiveOf(file), (ByteFixture{0x02, 20, 0, 21, 9}
                                  .LE32(5)
                                  .Tag("a.txt")
                                  .U8(0x02)
                                  .U8(10)
                                  .U8(0)
                                  .U8(11)
                                  .U8(4)
                                  .LE32(2009)
                                  .LE32(6)
                                  .Vector()));

  // The state is stored also when 0; the empty date still files its month.
  TEBDVerificationFileReport report;
  const ByteFixture fileChunk = ByteFixture{0x01, 21, 0}.U8(0x01).U8(11).U8(0).LE32(0);
  EXPECT_EQ(VersionArchiveOf(report), (ByteFixture{0x02, 20, 0, 22, 10}.Append(fileChunk).LE32(0).Vector()));

  TEBuildData build;  // number -1 is stored, the empty list as an empty chunk
  EXPECT_EQ(VersionArchiveOf(build),
            (ByteFixture{0x02, 20, 0, 21, 4}.U8(0x01).U8(1).U8(0).U8(0x00).I32(-1).Vector()));
}

TEST_F(Version, BuildDataRoundTripsAndReadingReplacesTheFiles) {
  TEBuildData build;
  FillBuild(build);
  TERef clone;
  ASSERT_EQ(CloneObject(&build, clone), S_OK);
  const auto* copy = clone.As<TEBuildData>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->number, 7);
  EXPECT_STREQ(copy->text.CStr(), "Nightly");
  ASSERT_EQ(copy->files.GetCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const TEBuildFileData* a = build.files.GetFile(i);
    const TEBuildFileData* b = copy->files.GetFile(i);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->fileName.CStr(), a->fileName.CStr());
    EXPECT_TRUE(SameDate(b->dateTime, a->dateTime));
  }

  // Reading into a record that already holds files replaces them.
  const std::vector<uint8_t> bytes = VersionArchiveOf(build);
  TEBuildData target;
  FillBuild(target);
  FillBuild(target);
  ASSERT_EQ(ReadInto(target, bytes, bytes.size()), S_OK);
  EXPECT_EQ(target.files.GetCount(), 2);
  EXPECT_EQ(VersionArchiveOf(target), bytes);
}

TEST_F(Version, VerificationReportRoundTripsWithoutItsNote) {
  TEBDVerificationBuildReport report;
  FillReport(report);
  TERef clone;
  ASSERT_EQ(CloneObject(&report, clone), S_OK);
  const auto* copy = clone.As<TEBDVerificationBuildReport>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->result, 4);
  EXPECT_EQ(copy->number, 12);
  EXPECT_STREQ(copy->text.CStr(), "Verified");
  EXPECT_TRUE(copy->note.IsEmpty());
  ASSERT_EQ(copy->files.GetCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    const TEBDVerificationFileReport* a = report.files.GetReport(i);
    const TEBDVerificationFileReport* b = copy->files.GetReport(i);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->file.fileName.CStr(), a->file.fileName.CStr());
    EXPECT_TRUE(SameDate(b->file.dateTime, a->file.dateTime));
    EXPECT_EQ(b->result, a->result);
    EXPECT_EQ(b->state, a->state);
  }
}

TEST_F(Version, TypedListsKeepOnlyTheirItemClass) {
  TEBuildFileList files;
  TERef wrong(new TEBDVerificationFileReport), right(new TEBuildFileData);
  wrong->Release();
  right->Release();
  files.Add(wrong.Get());
  files.Add(right.Get());
  EXPECT_EQ(files.GetFile(0), nullptr);
  const std::vector<uint8_t> bytes = VersionArchiveOf(files);
  TEBuildFileList read;
  ASSERT_EQ(ReadInto(read, bytes, bytes.size()), S_OK);
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_NE(read.GetFile(0), nullptr);

  TEBDVerifFileList reports;
  reports.Add(right.Get());
  reports.Add(wrong.Get());
  const std::vector<uint8_t> reportBytes = VersionArchiveOf(reports);
  TEBDVerifFileList readReports;
  ASSERT_EQ(ReadInto(readReports, reportBytes, reportBytes.size()), S_OK);
  ASSERT_EQ(readReports.GetCount(), 1);
  EXPECT_NE(readReports.GetReport(0), nullptr);
}

TEST_F(Version, TruncatedAndDamagedArchivesReadCleanly) {
  TEBuildData build;
  FillBuild(build);
  TEBDVerificationBuildReport report;
  FillReport(report);
  TEVersionData version;

  struct Subject {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<void(const std::vector<uint8_t>&, size_t, bool)> read;
  };
  auto readBuild = [](const std::vector<uint8_t>& bytes, size_t n, bool whole) {
    TEBuildData read;
    const HRESULT result = ReadInto(read, bytes, n);
    if (whole) {
      EXPECT_EQ(result, S_OK);
    }
    for (int32_t i = 0; i < read.files.GetCount(); ++i) EXPECT_NE(read.files.GetFile(i), nullptr);
  };
  auto readReport = [](const std::vector<uint8_t>& bytes, size_t n, bool whole) {
    TEBDVerificationBuildReport read;
    const HRESULT result = ReadInto(read, bytes, n);
    if (whole) {
      EXPECT_EQ(result, S_OK);
    }
    for (int32_t i = 0; i < read.files.GetCount(); ++i) EXPECT_NE(read.files.GetReport(i), nullptr);
  };
  auto readVersion = [](const std::vector<uint8_t>& bytes, size_t n, bool whole) {
    TEVersionData read;
    const HRESULT result = ReadInto(read, bytes, n);
    if (whole) {
      EXPECT_EQ(result, S_OK);
    } else if (n < bytes.size() && Succeeded(result)) {
      // A cut archive that reads without failure lost its last value.
      EXPECT_FALSE(read.buildNumber == 2607 && read.buildStamp == kOwnBuildStamp &&
                   std::strcmp(read.builder.CStr(), GetOwnBuilderText()) == 0);
    }
  };
  Subject subjects[] = {
      {"build", VersionArchiveOf(build), readBuild},
      {"report", VersionArchiveOf(report), readReport},
      {"version", VersionArchiveOf(version), readVersion},
  };
  for (Subject& s : subjects) {
    SCOPED_TRACE(s.name);
    s.read(s.bytes, s.bytes.size(), true);
    for (size_t n = 0; n < s.bytes.size(); ++n) s.read(s.bytes, n, false);
    for (size_t at = 0; at < s.bytes.size(); ++at) {
      std::vector<uint8_t> damaged = s.bytes;
      damaged[at] ^= 0xFF;
      s.read(damaged, damaged.size(), false);
    }
  }
}

}  // namespace
