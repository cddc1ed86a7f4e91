/*
 * Converts maps, saved games and the save index to and from byte images: a fixed tagged header
 * followed by the object's own serialized archive. Map headers are little-endian and carry an
 * optional header block, which can be read without loading the map; the save headers are
 * big-endian. The file-level functions build or read a whole image in memory and leave the format
 * to the stream-level ones. Readers that return a new object clear the caller's reference first
 * and set it only after the archive has been read without failure.
 */
#include "kz/Core/KZMapFile.h"

#include <cstring>

#include "base/Object/EObject.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/EFileReplace.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr char kMapTag[4] = {'V', 'M', 'P', 0};
constexpr char kSaveGameTag[4] = {'V', 'S', 'G', 0};
constexpr char kSaveIndexTag[4] = {'V', 'S', 'I', 0};

// Both class checks run on an id taken from the data, before an object is created from it, so a
// file cannot have some unrelated registered class instantiated.
bool IsMapClass(uint32_t classId) {
  return classId == TKZMap::kClassId || IsClassDerivedFrom(classId, TKZMap::kClassId);
}

// TKZGame or a registered class deriving from it.
bool IsGameClass(uint32_t classId) { return IsClassDerivedFrom(classId, TKZGame::kClassId); }

// Writes the object's own archive at the stream's position. 0 or -1.
int32_t WriteOwnArchive(TEObject* object, TEStream* stream) {
  TEWriteStorageStream writer(stream);
  object->Serialize(&writer);
  // Serialize returns nothing that is checked here; a failed write shows up only in the result of
  // Complete.
  return Failed(writer.Complete()) ? -1 : 0;
}

// Reads the 36-byte map header and returns the header block's length, which
// is bounded by the bytes that follow it; -1 for a short or foreign header.
int32_t ReadMapFileHeader(TEStream* stream, uint8_t (&header)[kMapFileHeaderSize]) {
  if (!stream) return -1;
  if (stream->Read(header, kMapFileHeaderSize) != kMapFileHeaderSize) return -1;
  if (std::memcmp(header, kMapTag, 4) != 0) return -1;
  const int32_t blockLength = static_cast<int32_t>(LoadLE32(header + 12));
  const int32_t position = stream->GetPosition();
  const int32_t size = stream->GetSize();
  // Comparing with the bytes left, rather than adding the length to the position, cannot overflow.
  // With the stream at 36 of 100 bytes, a block of 64 passes and 65 fails. A stored length above
  // INT32_MAX turns negative in the cast and is refused too.
  if (blockLength < 0 || position < 0 || size < position || blockLength > size - position) return -1;
  return blockLength;
}

// Checks the 8 leading bytes {int32 1 big-endian, tag} of a save file.
bool HasSaveHeader(const void* data, int32_t size, const char (&tag)[4], int32_t headerSize) {
  if (!data || size < headerSize) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return static_cast<int32_t>(LoadBE32(bytes)) == kSaveFileVersion && std::memcmp(bytes + 4, tag, 4) == 0;
}

int32_t AppendAll(TEMemoryStream* out, const void* data, int32_t size) {
  // Appends whatever the current position is, so bytes already in the stream stay, and leaves the
  // position where the archive must follow.
  out->Seek(0, TEStream::kSeekEnd);
  return out->Write(data, size) == size ? 0 : -1;
}

}  // namespace

int32_t WriteMapImage(TKZMap* map, TEStream* stream) {
  if (!map || !stream) return -1;
  TERef header;
  map->CreateHeader(header);
  // The block is built in memory first because its length goes into the fixed header, which is
  // written before it. A map whose header object is not a TKZMapHeader gets length 0 and no block.
  TEMemoryStream block;
  if (TKZMapHeader* mapHeader = header.As<TKZMapHeader>()) {
    map->FillHeader(mapHeader);
    if (Failed(WriteObjectWithClassToStream(&block, header))) return -1;
  }
  uint8_t bytes[kMapFileHeaderSize] = {};
  std::memcpy(bytes, kMapTag, 4);
  StoreLE32(bytes + 4, kMapFileHeaderSize);
  StoreLE32(bytes + 12, static_cast<uint32_t>(block.GetSize()));
  StoreLE32(bytes + 16, map->GetClassId());
  if (stream->Write(bytes, kMapFileHeaderSize) != kMapFileHeaderSize) return -1;
  if (block.GetSize() > 0 && stream->Write(block.GetBuffer(), block.GetSize()) != block.GetSize()) return -1;
  return WriteOwnArchive(map, stream);
}

int32_t ReadMapImage(TEStream* stream, TERef& out) {
  out.ReleaseRef();
  uint8_t header[kMapFileHeaderSize];
  const int32_t blockLength = ReadMapFileHeader(stream, header);
  if (blockLength < 0) return -1;
  // Steps over the header block unread: with a 50-byte block the archive starts 86 bytes after the
  // start of the map header.
  if (blockLength > 0 && stream->Seek(blockLength, TEStream::kSeekCurrent) < 0) return -1;
  const uint32_t classId = LoadLE32(header + 16);
  if (!IsMapClass(classId)) return -1;
  TERef created;
  if (Failed(CreateObjectByClassId(classId, created)) || !created) return -1;
  TEReadStorageStream reader(stream);
  created->Serialize(&reader);
  if (reader.HasFailed()) return -1;
  out = created;
  return 0;
}

int32_t ReadMapHeader(TEStream* stream, TERef& out) {
  out.ReleaseRef();
  uint8_t header[kMapFileHeaderSize];
  const int32_t blockLength = ReadMapFileHeader(stream, header);
  // Length 0 fails here because there is no header object to return, while ReadMapImage accepts
  // it.
  if (blockLength <= 0) return -1;
  // Only the header block is handed to the archive reader.
  TEMemoryStream block;
  if (Failed(block.ReadFromStream(stream, blockLength)) || block.GetSize() != blockLength) return -1;
  block.SetPosition(0);
  TERef created;
  if (Failed(ReadObjectWithClassFromStream(created, &block, TKZMapHeader::kClassId)) || !created) return -1;
  out = created;
  return 0;
}

int32_t SaveMapFile(TKZMap* map, const char* path) {
  if (!map || !path || !*path) return -1;
  TEMemoryStream image;
  // The image is complete before the path is touched, so a map that fails to serialize leaves an
  // existing file as it was.
  if (WriteMapImage(map, &image) < 0) return -1;
  return Failed(ReplaceFileContentsWithTrailer(path, image.GetBuffer(), image.GetSize())) ? -1 : 0;
}

// fileProblem separates the two kinds of failure: true when the file cannot be opened, read whole,
// or is no longer than the fixed header; false when the bytes were read but ReadMapImage refused
// them.
int32_t LoadMapFile(const char* path, TERef& out, bool* fileProblem) {
  out.ReleaseRef();
  if (fileProblem) *fileProblem = false;
  TEMemoryStream image;
  {
    TEFileStream file;
    const bool opened = path && Succeeded(file.Open(TEFileStream::kModeRead, path, true));
    const int32_t size = opened ? file.GetSize() : -1;
    // A failed open gives size -1, which ends the test before the unopened file is read.
    if (size <= kMapFileHeaderSize || Failed(image.ReadFromStream(&file, size)) || image.GetSize() != size) {
      if (fileProblem) *fileProblem = true;
      return -1;
    }
  }
  image.SetPosition(0);
  return ReadMapImage(&image, out);
}

int32_t BuildSaveGameImage(TEObject* root, TEMemoryStream* out) {
  if (!root || !out) return -1;
  uint8_t header[kSaveGameHeaderSize];
  StoreBE32(header, kSaveFileVersion);
  std::memcpy(header + 4, kSaveGameTag, 4);
  StoreBE32(header + 8, root->GetClassId());
  if (AppendAll(out, header, kSaveGameHeaderSize) < 0) return -1;
  return WriteOwnArchive(root, out);
}

int32_t ParseSaveGameImage(const void* data, int32_t size, TERef& out) {
  out.ReleaseRef();
  if (!HasSaveHeader(data, size, kSaveGameTag, kSaveGameHeaderSize)) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Only saved-game classes come out of a save file.
  const uint32_t classId = LoadBE32(bytes + 8);
  if (!IsGameClass(classId)) return -1;
  TERef created;
  const HRESULT made = CreateObjectByClassId(classId, created);
  // A creation failure passes its own HRESULT on, so callers must test for a negative result, not
  // for -1 alone.
  if (Failed(made) || !created) return Failed(made) ? made : -1;
  TEDataReadStream archive(bytes + kSaveGameHeaderSize, size - kSaveGameHeaderSize);
  TEReadSwapStorageStream reader(&archive);
  created->Serialize(&reader);
  if (reader.HasFailed()) return -1;
  out = created;
  return 0;
}

int32_t BuildSaveIndexImage(TEObject* list, TEMemoryStream* out) {
  if (!list || !out) return -1;
  uint8_t header[kSaveIndexHeaderSize];
  StoreBE32(header, kSaveFileVersion);
  std::memcpy(header + 4, kSaveIndexTag, 4);
  if (AppendAll(out, header, kSaveIndexHeaderSize) < 0) return -1;
  return WriteOwnArchive(list, out);
}

// Fills the caller's list in place. A bad header leaves it untouched, but a failure during
// Serialize can leave it partly filled.
int32_t ParseSaveIndexImage(const void* data, int32_t size, TEObject* list) {
  if (!list || !HasSaveHeader(data, size, kSaveIndexTag, kSaveIndexHeaderSize)) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  TEDataReadStream archive(bytes + kSaveIndexHeaderSize, size - kSaveIndexHeaderSize);
  TEReadSwapStorageStream reader(&archive);
  list->Serialize(&reader);
  return reader.HasFailed() ? -1 : 0;
}

int32_t WriteSaveGameFile(TEObject* root, const char* path) {
  TEMemoryStream image;
  if (BuildSaveGameImage(root, &image) < 0) return -1;
  return Failed(ReplaceFileContents(path, image.GetBuffer(), image.GetSize())) ? -1 : 0;
}

void RegisterMapFileClasses() { RegisterObjectClass<TKZMapHeader>(); }
