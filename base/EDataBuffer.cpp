/*
 * Owns one block of thread-heap memory and fills it from a stream or file. LoadFromStream frees
 * the former contents first, so its failure leaves the buffer empty, whereas a file that cannot be
 * opened leaves them in place.
 */
#include "base/EDataBuffer.h"

#include "base/EStream.h"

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
  // An empty stream is a success without a block: data_ stays null.
  if (size == 0) return true;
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
