/*
 * Owns one thread-heap block and its size, filled by a plain allocation, from a stream or file, or
 * from an archive. Each way of filling goes through Free before new bytes arrive, so old contents
 * are lost even when the load then fails. An empty buffer has a null pointer and size 0.
 */
#include "base/Storage/EDataBuffer.h"

#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

TEDataBuffer::~TEDataBuffer() { Free(); }

void TEDataBuffer::Free() {
  size_ = 0;
  if (data_) ThreadHeapFree(data_);
  data_ = nullptr;
}

bool TEDataBuffer::Allocate(int32_t size) {
  Free();
  if (size < 0) return false;
  if (size == 0) return true;
  data_ = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size)));
  if (!data_) return false;
  size_ = size;
  return true;
}

bool TEDataBuffer::LoadFromStream(TEStream* stream) {
  Free();
  if (!stream) return false;
  const int32_t size = stream->GetSize();
  if (size == 0) return true;
  // A negative size from the stream is refused by Allocate.
  if (!Allocate(size)) return false;
  if (stream->Read(data_, size) != size) {
    Free();
    return false;
  }
  return true;
}

bool TEDataBuffer::LoadFile(const char* path) {
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) return false;
  return LoadFromStream(&file);
}

void TEDataBuffer::SerializeFields(TEStorageStream* stream) {
  if (stream->HasMode(kStorageModeRead)) {
    int32_t size = 0;
    stream->SerializeInt(size, 10);
    // The size comes from the archive: the bytes must be there before the
    // block is allocated.
    if (size < 0 || size > stream->GetAvailableBytes(11)) {
      Free();
      // A size of 0 needs no bytes, so it is not a failure even when the available count is
      // negative.
      if (size != 0) stream->SetFailed();
      return;
    }
    if (!Allocate(size)) {
      stream->SetFailed();
      return;
    }
    stream->SerializeBytes(data_, size_, 11);
    return;
  }
  stream->SerializeInt(size_, 10);
  stream->SerializeBytes(data_, size_, 11);
}
