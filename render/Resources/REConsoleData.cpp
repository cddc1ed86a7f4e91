/*
 * Reads and writes the console data blocks through the same SerializeFields methods, with the
 * stream's mode deciding the direction. A block takes two steps: SerializeSize handles the stored
 * size and, when reading, gives the vector that length; SerializeBlock then moves the bytes.
 * Classes derived from a block class run its fields first and then add their own.
 */
#include "render/Resources/REConsoleData.h"

#include "base/Storage/EStorageStream.h"

namespace {

// A block stored as its size (sizeId, default 0) and, when not empty, its
// bytes (bytesId). A reader refuses a size the stream cannot hold.
void SerializeSize(TEStorageStream* stream, std::vector<uint8_t>& block, int32_t sizeId, int32_t bytesId,
                   bool reading) {
  int32_t size = static_cast<int32_t>(block.size());
  stream->SerializeIntDefault(size, 0, sizeId);
  if (!reading) return;
  // Checked before anything is allocated, so a damaged size of 2000000000 in a short stream costs
  // no memory. A size of 0 passes without asking, as no bytes field goes with it.
  if (size < 0 || (size > 0 && size > stream->GetAvailableBytes(bytesId))) {
    stream->SetFailed();
    size = 0;
  }
  // The swap drops the old content together with its capacity and leaves zeros for SerializeBlock
  // to fill.
  std::vector<uint8_t>(static_cast<size_t>(size)).swap(block);
}

void SerializeBlock(TEStorageStream* stream, std::vector<uint8_t>& block, int32_t bytesId) {
  // Writer and reader both skip the bytes field of an empty block, which keeps them in step.
  if (block.empty()) return;
  stream->SerializeBytes(block.data(), static_cast<int32_t>(block.size()), bytesId);
  if (stream->HasFailed()) block.clear();
}

bool Reading(TEStorageStream* stream) { return stream->HasMode(kStorageModeRead); }

}  // namespace

bool ConsoleBlockHolds(int32_t size, int32_t count, int32_t stride) {
  if (size < 0 || count < 0 || stride < 0) return false;
  // Multiplied in 64 bits, because 65536 items of 65536 bytes make 4294967296, more than 32 bits
  // can hold.
  return static_cast<int64_t>(count) * stride <= size;
}

void TREPS3VRAMResource::SerializeFields(TEStorageStream* stream) {
  SerializeSize(stream, data, 21, 23, Reading(stream));
  SerializeBlock(stream, data, 23);
}

void TREPS3TextureResource::SerializeFields(TEStorageStream* stream) {
  TREPS3VRAMResource::SerializeFields(stream);
  for (int32_t i = 0; i < 5; ++i) stream->SerializeInt(values[i], 30 + i);
}

void TREPS3VertexBufferResource::SerializeFields(TEStorageStream* stream) {
  TREPS3VRAMResource::SerializeFields(stream);
  stream->SerializeEmbedded(&format, this, 50);
  stream->SerializeInt(vertexCount, 51);
}

void TREPS3IndexBufferResource::SerializeFields(TEStorageStream* stream) {
  TREPS3VRAMResource::SerializeFields(stream);
  stream->SerializeBool(indexSize, 40);
  stream->SerializeInt(indexCount, 41);
  stream->SerializeBytes(&indexKind, 4, 42, "i");
}

void TREPS3MeshResource::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&indices, this, 20);
  stream->SerializeEmbedded(&vertices, this, 21);
}

void TREX360Data::SerializeFields(TEStorageStream* stream) {
  const bool reading = Reading(stream);
  // Taken only when reading, so writing leaves the word from the last read alone.
  if (reading) streamWord = stream->GetMode();
  // Both sizes go before both blocks, which gives the field order 20, 21, 22, 23.
  SerializeSize(stream, first, 20, 22, reading);
  SerializeSize(stream, second, 21, 23, reading);
  SerializeBlock(stream, first, 22);
  SerializeBlock(stream, second, 23);
}

void TREX360IndexData::SerializeFields(TEStorageStream* stream) {
  TREX360Data::SerializeFields(stream);
  stream->SerializeInt(indexCount, 30);
  stream->SerializeBool(indexSize, 31);
  stream->SerializeBytes(&indexKind, 4, 32, "i");
}

void TREMeshX360Data::SerializeFields(TEStorageStream* stream) {
  TREX360Data::SerializeFields(stream);
  stream->SerializeInt(vertexCount, 30);
  stream->SerializeEmbedded(&format, this, 31);
}

void RegisterConsoleDataClasses() {
  // Within this function each base is registered ahead of the classes derived from it.
  RegisterObjectClass<TREPS3VRAMResource>();
  RegisterObjectClass<TREPS3TextureResource>();
  RegisterObjectClass<TREPS3VertexBufferResource>();
  RegisterObjectClass<TREPS3IndexBufferResource>();
  RegisterObjectClass<TREPS3MeshResource>();
  RegisterObjectClass<TREX360Data>();
  RegisterObjectClass<TREX360IndexData>();
  RegisterObjectClass<TREMeshX360Data>();
}
