#include "base/Object/EVersion.h"

#include "base/Storage/EStorageStream.h"

// A build may name its builder with -DVT_BUILDER_TEXT="\"account@machine\"";
// a fixed text keeps builds reproducible otherwise.
#ifndef VT_BUILDER_TEXT
#define VT_BUILDER_TEXT "vorthane@build"
#endif

const char* GetOwnBuilderText() { return VT_BUILDER_TEXT; }

// ---------------------------------------------------------------------------
// TEVersionData

void TEVersionData::SetToOwnBuild() {
  buildNumber = kOwnBuildNumber;
  extraNumber1 = kOwnBuildExtraNumber1;
  extraNumber2 = kOwnBuildExtraNumber2;
  builder.Assign(GetOwnBuilderText());
  buildStamp = kOwnBuildStamp;
  flag = 0;
}

void TEVersionData::SerializeFields(TEStorageStream* stream) {
  if (stream->GetMode() == kStorageModeWrite) SetToOwnBuild();
  stream->SerializeInt(buildNumber, 20);
  stream->SerializeInt(extraNumber1, 21);
  stream->SerializeInt(extraNumber2, 22);
  stream->SerializeString(builder, 23);
  stream->Serialize8Bytes(buildStamp, 24);
  stream->SerializeByte(flag, 25);
}

// ---------------------------------------------------------------------------
// Build records

void TEBuildFileData::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(fileName, 20);
  stream->SerializeEmbedded(&dateTime, nullptr, 21);
}

void TEBuildFileList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TEBuildFileData::kClassId, this, 1);
}

TEBuildFileData* TEBuildFileList::GetFile(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TEBuildFileData::kClassId) ? static_cast<TEBuildFileData*>(item) : nullptr;
}

void TEBuildData::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&files, nullptr, 20);
  stream->SerializeInt(number, 21);
  stream->SerializeString(text, 22);
}

// ---------------------------------------------------------------------------
// Verification reports

void TEBDVerificationFileReport::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&file, nullptr, 20);
  stream->SerializeByte(result, 21);
  stream->SerializeEnum(&state, 4, 22);
}

void TEBDVerifFileList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TEBDVerificationFileReport::kClassId, this, 1);
}

TEBDVerificationFileReport* TEBDVerifFileList::GetReport(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TEBDVerificationFileReport::kClassId)
             ? static_cast<TEBDVerificationFileReport*>(item)
             : nullptr;
}

void TEBDVerificationBuildReport::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&files, nullptr, 20);
  stream->SerializeByte(result, 21);
  stream->SerializeInt(number, 22);
  stream->SerializeString(text, 23);
}

#undef VT_BUILDER_TEXT
