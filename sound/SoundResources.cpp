/*
 * Stores and imports sample and song resources and answers what playback needs to know about them.
 * An import loads the raw data, takes the format from the file extension and requires a readable
 * header of wave files. The rate getters prefer the serialized rates and fall back on that header,
 * and ScaleEventFrequency combines both to correct a frequency. GetHint turns the format into the
 * extension that the sound module's lookup passes on with the data.
 */
#include "sound/SoundResources.h"

#include <strings.h>

#include <climits>
#include <cstring>

#include "base/Object/EHashMap.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "sound/Multimedia.h"
#include "platform/Audio/Audio.h"

void TSESFXResource::SerializeFields(TEStorageStream* stream) {
  TEDataResource::SerializeFields(stream);
  stream->SerializeString(fileName, 100);
  // Absent, the format and the two flags keep what they held; they are
  // written unless they hold a fresh resource's value.
  const bool reading = stream->HasMode(kStorageModeRead);
  stream->SerializeIntDefault(format, reading ? format : kFormatUnknown, 101);
  stream->SerializeByteDefault(flagByte, reading ? flagByte : uint8_t{0}, 102);
  stream->SerializeByteDefault(xma, reading ? xma : uint8_t{0}, 103);
  // From here the defaults are fixed for reading too, so an absent field does not keep its old
  // value: the level becomes 1 and the rates -1, which means not known.
  stream->SerializeEnumDefault(&compressionLevel, 4, 1, 104);
  stream->SerializeByteDefault(frequentlyUsed, 0, 105);
  stream->SerializeIntDefault(sourceRate, -1, 106);
  stream->SerializeIntDefault(storedRate, -1, 107);
}

void TSESFXResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Enum("Compression Level", "Level of compression of SFX", kCompressionLevelType, &compressionLevel);
  answer.Bool("Frequently Used",
              "This value influences the compression method used, as MP might be to slow for frequently used samples.",
              &frequentlyUsed);
}

int32_t TSESFXResource::GetMemoryUsage() { return GetDataSize() + 100; }

ResourceMemoryInfo* TSESFXResource::GetMemoryInfo(ResourceMemoryInfo* record) {
  TEDataResource::GetMemoryInfo(record);
  if (record) record->total += GetDataSize();
  return record;
}

// Leaves fileName, flagByte and frequentlyUsed alone. The -1 only says that there was no data to
// drop; the fields are reset either way.
int32_t TSESFXResource::ResetWaveInfo() {
  format = kFormatUnknown;
  xma = 0;
  compressionLevel = 1;
  sourceRate = -1;
  storedRate = -1;
  if (GetDataSize() <= 0 && !GetData()) return -1;
  SetDataSize(0);
  return 0;
}

// The old data and rates go before the name is even checked, so a refused name still empties the
// resource. Clearing the rates also makes the getters read the new file's header.
HRESULT TSESFXResource::ImportFromFile(const char* name) {
  ResetWaveInfo();
  if (!name || !*name) return -1;
  const HRESULT read = LoadDataFromFile(name);
  if (read < 0) {
    ResetWaveInfo();
    return read;
  }
  const char* dot = std::strrchr(name, '.');
  // For "a.b/clip" the last dot starts ".b/clip", which holds a separator, so the file counts as
  // having no extension.
  if (dot && std::strpbrk(dot, "\\/")) dot = nullptr;  // a dot of a folder name
  format = !dot                           ? kFormatUnknown
           : strcasecmp(dot, ".mp3") == 0 ? kFormatMp3
           : strcasecmp(dot, ".wav") == 0 ? kFormatWave
           : strcasecmp(dot, ".ogg") == 0 ? kFormatOgg
                                          : kFormatUnknown;
  // Only wave files are checked; an unknown extension imports too and later gets the ".wav" hint.
  // fileName changes only when this check passes.
  if (format != kFormatWave || HeaderRate() > 0) return MakeRelativePath(fileName, name);
  DebugPrintf("Unable to read wave header from file '%s'!", kDebugError, name);
  return -1;
}

int32_t TSESFXResource::HeaderRate() {
  plat::audio::WaveInfo info;
  return plat::audio::ReadWaveInfo(GetData(), GetDataSize(), &info) ? info.rate : -1;
}

int32_t TSESFXResource::GetSourceRate() {
  if (sourceRate != -1) return sourceRate;
  if (format != kFormatWave) return -1;
  return HeaderRate();
}

// Without a stored rate, a sample that is not a wave counts as stored at its source rate, so
// ScaleEventFrequency leaves its frequency unchanged.
int32_t TSESFXResource::GetStoredRate() {
  if (storedRate != -1) return storedRate;
  if (format != kFormatWave) return GetSourceRate();
  return HeaderRate();
}

const char* TSESFXResource::GetHint() const {
  if (xma) return ".xma";
  if (format == kFormatMp3) return ".mp3";
  if (format == kFormatOgg) return ".ogg";
  return ".wav";
}

// With a source rate of 44100 and a stored rate of 22050, a frequency of 30000 becomes 15000. The
// product needs 64 bits, since 48000 * 48000 already exceeds an int32_t; the result is clamped to
// that range. An unknown rate leaves the frequency as it is.
int32_t ScaleEventFrequency(TSESFXResource* sample, int32_t frequency) {
  if (!sample) return frequency;
  const int32_t source = sample->GetSourceRate();
  const int32_t stored = sample->GetStoredRate();
  if (source <= 0 || stored <= 0 || source == stored) return frequency;
  const int64_t scaled = static_cast<int64_t>(frequency) * stored / source;
  return scaled > INT32_MAX ? INT32_MAX : scaled < INT32_MIN ? INT32_MIN : static_cast<int32_t>(scaled);
}

void TSESongResource::SerializeFields(TEStorageStream* stream) {
  TEDataResource::SerializeFields(stream);
  stream->SerializeString(fileName, 100);
  const int32_t unknown = TSESFXResource::kFormatUnknown;
  stream->SerializeIntDefault(format, stream->HasMode(kStorageModeRead) ? format : unknown, 101);
}

// Tests for the same class as AcceptsResource; keep the two alike, or the list offers resources
// that the link then refuses.
int32_t TSESFXResourceLink::CollectCandidates(TEResourceList* list) {
  TEResourceManager* manager = GetManager();
  if (!list || !manager) return 0;
  return manager->GetNameMap().CollectKindOf(*list, TSESFXResource::kClassId);
}

bool TSESFXResourceLink::AcceptsResource(TEResource* resource) {
  return resource && resource->IsKindOf(TSESFXResource::kClassId);
}

// Runs at each start from a count of 0, so a restart after a full shutdown registers the classes
// again.
void RegisterSoundResourceClasses() {
  RegisterObjectClass<TSESFXResource>();
  RegisterObjectClass<TSESongResource>();
  RegisterObjectClass<TSESFXResourceLink>();
  RegisterMultimediaClasses();
}
