// Reads arbitrary bytes as the archive of a settings list, a settings link, a
// version record, a build record or a verification report. The first byte
// picks the record (low three bits) and the byte-swapping reader (bit 3).
// What reads must hold only records of the expected classes, keep its next
// record number ahead of every record, and write an archive that reads back
// and writes again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Object/ESettings.h"
#include "base/Object/EVersion.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

namespace {

void RegisterClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterObjectClass<TEObjectList>();
  RegisterObjectClass<TESettingsLink>();
  RegisterObjectClass<TESettings>();
  RegisterObjectClass<TESettingsList>();
  RegisterObjectClass<TEVersionData>();
  RegisterObjectClass<TEBuildFileData>();
  RegisterObjectClass<TEBuildFileList>();
  RegisterObjectClass<TEBuildData>();
  RegisterObjectClass<TEBDVerificationBuildReport>();
  RegisterObjectClass<TEBDVerifFileList>();
  RegisterObjectClass<TEBDVerificationFileReport>();
}

void Read(TEObject& object, const uint8_t* data, size_t size, bool swapping) {
  TEDataReadStream source(data, static_cast<int32_t>(size));
  if (swapping) {
    TEReadSwapStorageStream reader(&source);
    object.Serialize(&reader);
  } else {
    TEReadStorageStream reader(&source);
    object.Serialize(&reader);
  }
}

std::vector<uint8_t> Write(TEObject& object) {
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    object.Serialize(&writer);
  }
  return std::vector<uint8_t>(target.GetBuffer(), target.GetBuffer() + target.GetSize());
}

void CheckSettings(const TESettingsList& list) {
  if (list.GetNextId() < 1) abort();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TESettings* item = list.GetSettings(i);
    if (!item) abort();
    if (item->id >= list.GetNextId() && list.GetNextId() != INT32_MAX) abort();
  }
}

void CheckBuild(const TEBuildData& build) {
  for (int32_t i = 0; i < build.files.GetCount(); ++i)
    if (!build.files.GetFile(i)) abort();
}

void CheckReport(const TEBDVerificationBuildReport& report) {
  for (int32_t i = 0; i < report.files.GetCount(); ++i)
    if (!report.files.GetReport(i)) abort();
}

template <class Record, class Check>
void Run(const uint8_t* data, size_t size, bool swapping, Check check) {
  Record record;
  Read(record, data, size, swapping);
  check(record);
  const std::vector<uint8_t> first = Write(record);
  Record again;
  Read(again, first.data(), first.size(), false);
  check(again);
  if (Write(again) != first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  RegisterClasses();
  const bool swapping = (data[0] & 8) != 0;
  const uint8_t* archive = data + 1;
  const size_t length = size - 1;
  switch (data[0] & 7) {
    case 0:
    case 5:
      Run<TESettingsList>(archive, length, swapping, CheckSettings);
      break;
    case 1:
      Run<TESettingsLink>(archive, length, swapping, [](const TESettingsLink&) {});
      break;
    case 2:
    case 6:
      Run<TEVersionData>(archive, length, swapping, [](const TEVersionData&) {});
      break;
    case 3:
    case 7:
      Run<TEBuildData>(archive, length, swapping, CheckBuild);
      break;
    default:
      Run<TEBDVerificationBuildReport>(archive, length, swapping, CheckReport);
      break;
  }
  return 0;
}
