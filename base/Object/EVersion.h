// Archivable records that describe a build of the content and its
// verification: the version record every resource pack carries, a build record
// with its list of files, and verification reports per file and per build.
//
// Their only behaviour is their archived fields; they exist so that archives
// holding them can be read and written through the class registry.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EDateTime.h"
#include "base/Text/EString.h"

// The build that this program is: written into every version record.
constexpr int32_t kOwnBuildNumber = 2607;
constexpr int32_t kOwnBuildExtraNumber1 = 0;
constexpr int32_t kOwnBuildExtraNumber2 = 1;
// Build stamp: first word 0, second word the build time in seconds since
// 1 January 1970.
constexpr uint32_t kOwnBuildStampLow = 0;
constexpr uint32_t kOwnBuildStampHigh = 0x4A2546E1;
constexpr uint64_t kOwnBuildStamp = (static_cast<uint64_t>(kOwnBuildStampHigh) << 32) | kOwnBuildStampLow;
// The account and machine that built the program ("account@machine").
const char* GetOwnBuilderText();

class TEVersionData : public TEObject {
  TE_CLASS_INFO(TEVersionData, TEObject, 0x400043)

 public:
  TEVersionData() = default;

  // Properties 20 to 25 in that order. A writer first resets the record to
  // this program's own build (SetToOwnBuild), so a written version record
  // always describes the program that wrote it; a reader replaces the fields
  // with the stored values.
  void SerializeFields(TEStorageStream* stream) override;
  // Every field to this program's own build, builder text included.
  void SetToOwnBuild();

  int32_t buildNumber = kOwnBuildNumber;
  int32_t extraNumber1 = kOwnBuildExtraNumber1;
  int32_t extraNumber2 = kOwnBuildExtraNumber2;
  TEString builder;                      // empty until written or read
  uint64_t buildStamp = kOwnBuildStamp;  // low word first in the archive
  uint8_t flag = 0;
};

class TEBuildFileData : public TEObject {
  TE_CLASS_INFO(TEBuildFileData, TEObject, 0x400044)

 public:
  // 20: file name; 21: date and time (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  TEString fileName;
  TEDateTime dateTime;
};

// List of TEBuildFileData; a reader keeps only items of that class.
class TEBuildFileList : public TEObjectList {
  TE_CLASS_INFO(TEBuildFileList, TEObjectList, 0x400045)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  // The item at the index when it is a TEBuildFileData, else null.
  TEBuildFileData* GetFile(int32_t index) const;
};

class TEBuildData : public TEObject {
  TE_CLASS_INFO(TEBuildData, TEObject, 0x400046)

 public:
  // 20: file list (embedded); 21: number; 22: text.
  void SerializeFields(TEStorageStream* stream) override;

  TEBuildFileList files;
  int32_t number = -1;
  TEString text;
};

class TEBDVerificationFileReport : public TEObject {
  TE_CLASS_INFO(TEBDVerificationFileReport, TEObject, 0x40004A)

 public:
  // 20: the file's data (embedded); 21: result (byte); 22: state (4 bytes).
  void SerializeFields(TEStorageStream* stream) override;

  TEBuildFileData file;
  uint8_t result = 0;
  uint32_t state = 0;
};

// List of TEBDVerificationFileReport; a reader keeps only items of that class.
class TEBDVerifFileList : public TEObjectList {
  TE_CLASS_INFO(TEBDVerifFileList, TEObjectList, 0x400049)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  // The item at the index when it is a TEBDVerificationFileReport, else null.
  TEBDVerificationFileReport* GetReport(int32_t index) const;
};

class TEBDVerificationBuildReport : public TEObject {
  TE_CLASS_INFO(TEBDVerificationBuildReport, TEObject, 0x400048)

 public:
  // 20: file reports (embedded); 21: result (byte); 22: number; 23: text.
  // The note is not archived.
  void SerializeFields(TEStorageStream* stream) override;

  TEBDVerifFileList files;
  uint8_t result = 0;
  int32_t number = -1;
  TEString text;
  TEString note;  // kept in memory only
};
