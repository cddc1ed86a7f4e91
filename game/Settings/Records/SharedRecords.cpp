/*
 * Serializes and edits a sphere, filters which resources a link takes, and prepares two
 * plain-memory records. InitSpeechCommand zeroes a speech record and then sets the fields that
 * start at something else; StoreShortName has to come after it, since initialising again would
 * wipe the name. The instance block is a single allocation, a header followed directly by its
 * entries.
 */
#include "game/Settings/Records/SharedRecords.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

void TEditSphere::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(radius, 0.0f, 20);
  stream->SerializeVector3(centre, 21);
}

void TEditSphere::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector3("XYZ", nullptr, &centre);
  answer.Float("Radius", nullptr, &radius);
}

bool TSuckablePropOLinkR::AcceptsResource(TEResource* resource) {
  return resource && resource->IsKindOf(kSuckablePropClassId);
}

void InitSpeechCommand(TSpeechCommandRecord* record) {
  if (!record) return;
  std::memset(record, 0, sizeof(*record));
  record->speechId = -1;
  record->volume = 1.0f;
  for (uint8_t& flag : record->flags) flag = 1;
  record->distance = -1.0f;
  for (uint8_t& flag : record->moreFlags) flag = 1;
  record->target = -1;
}

const char* StoreShortName(const char* name, TSpeechCommandRecord* record) {
  if (!name || !record) return name;
  const size_t length = strnlen(name, TSpeechCommandRecord::kNameSize);
  // strnlen stops at 40, so a length of 40 means no terminator was met; 39 characters is the
  // longest name copied.
  if (length >= static_cast<size_t>(TSpeechCommandRecord::kNameSize)) return name;
  std::memcpy(record->speakerName, name, length + 1);
  return name + length + 1;
}

TMultimediaInstanceBlock* AllocMultimediaInstanceBlock(int32_t capacity, TEObject* itemResource) {
  if (capacity < 0) return nullptr;
  const uint64_t entries = capacity > 1 ? static_cast<uint64_t>(capacity) : 1;
  // Worked out in 64 bits so the product cannot wrap: 268435456 entries of 16 bytes already pass
  // the limit tested below.
  const uint64_t size = sizeof(TMultimediaInstanceBlock) + entries * sizeof(TMultimediaInstanceEntry);
  if (size > UINT32_MAX) return nullptr;
  auto* block = static_cast<TMultimediaInstanceBlock*>(ThreadHeapAlloc(static_cast<size_t>(size)));
  if (!block) return nullptr;
  std::memset(block, 0, static_cast<size_t>(size));
  block->itemResource = itemResource;
  // Keeps the requested number: 0 stays 0 although there is room for one entry.
  block->capacity = capacity;
  return block;
}
