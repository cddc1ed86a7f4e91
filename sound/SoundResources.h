// The sound resources: a sample holds one whole sound file (wave, MP3, Ogg
// or XMA data) in its data block and is what sample play records point to;
// a song names a piece of music by file; the sample link is the named
// reference through which settings reach a sample.
#pragma once
#include <cstdint>

#include "base/Resource/EResource.h"
#include "base/Text/EString.h"
#include "render/Resources/REResourceLink.h"

class TSESFXResource : public TEDataResource {
  TE_CLASS_INFO(TSESFXResource, TEDataResource, 0xa10000)

 public:
  // Format codes.
  static constexpr int32_t kFormatUnknown = -1;
  static constexpr int32_t kFormatWave = 0;
  static constexpr int32_t kFormatMp3 = 1;
  static constexpr int32_t kFormatOgg = 2;
  // The editor's type code of the compression level.
  static constexpr uint32_t kCompressionLevelType = 0xa10005;

  TSESFXResource() = default;

  // The data resource's fields, then 100 file name, 101 format, 102 flag
  // byte, 103 XMA flag (the three keep their value when absent), 104
  // compression level (1), 105 frequently used (0), 106 source rate and 107
  // stored rate (-1).
  void SerializeFields(TEStorageStream* stream) override;
  // "Compression Level" and "Frequently Used".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeTag() override { return "SFX"; }
  // The data size + 100.
  int32_t GetMemoryUsage() override;
  // The data resource's report with the data size added to the total.
  ResourceMemoryInfo* GetMemoryInfo(ResourceMemoryInfo* record) override;

  // Reads the file whole into the data block and takes its format from the
  // extension (".mp3" 1, ".wav" 0, ".ogg" 2, any case; else -1). A wave file
  // whose header cannot be read is logged ("Unable to read wave header from
  // file '<name>'!") and refused with -1, its data kept; a file that cannot
  // be read leaves the resource reset and returns the failure. No name: -1.
  HRESULT ImportFromFile(const char* fileName);
  // Format -1, XMA flag 0, compression level 1, both rates -1, the data
  // freed. -1 when there was no data, else 0.
  int32_t ResetWaveInfo();
  // Hz or -1: the recorded rate, else (wave data only) the header's.
  int32_t GetSourceRate();
  int32_t GetStoredRate();
  // The driver's file-kind hint: ".xma" with the XMA flag, else by format.
  const char* GetHint() const;

  TEString fileName;
  int32_t format = kFormatUnknown;
  uint8_t flagByte = 0;
  uint8_t xma = 0;
  int32_t compressionLevel = 1;
  uint8_t frequentlyUsed = 0;
  int32_t sourceRate = -1;
  int32_t storedRate = -1;

 private:
  // The rate in the data's wave header; -1 when it cannot be read.
  int32_t HeaderRate();
};

class TSESongResource : public TEDataResource {
  TE_CLASS_INFO(TSESongResource, TEDataResource, 0xa10002)

 public:
  // The data resource's fields, then 100 file name and 101 format (kept
  // when absent).
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "SONG"; }

  TEString fileName;
  int32_t format = TSESFXResource::kFormatUnknown;
};

// A link that takes samples only; its candidates are the samples registered
// with the manager it is attached to.
class TSESFXResourceLink : public TREResourceLink {
  TE_CLASS_INFO(TSESFXResourceLink, TREResourceLink, 0xa10004)

 public:
  int32_t CollectCandidates(TEResourceList* list) override;
  bool AcceptsResource(TEResource* resource) override;
  uint32_t GetTargetClassId() override { return TSESFXResource::kClassId; }
};

// The rate a sound event's frequency plays at: against the source rate, so
// f x stored rate / source rate when both are known and differ; else f.
int32_t ScaleEventFrequency(TSESFXResource* sample, int32_t frequency);

// Registers the three classes (the sound module's start does).
void RegisterSoundResourceClasses();
