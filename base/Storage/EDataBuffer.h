// A counted block of bytes owned by an object.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TEStream;

// Size and bytes of a block from the thread heap. Archived as field 10 = the
// size and field 11 = the bytes.
class TEDataBuffer : public TEObject {
  TE_CLASS_INFO(TEDataBuffer, TEObject, 0x400218)

 public:
  TEDataBuffer() = default;
  TEDataBuffer(const TEDataBuffer&) = delete;
  TEDataBuffer& operator=(const TEDataBuffer&) = delete;
  ~TEDataBuffer() override;

  // Reading allocates the block with the size read before the bytes are read;
  // a negative size, or one the archive cannot hold, leaves the buffer empty.
  void SerializeFields(TEStorageStream* stream) override;

  // Releases the block; size 0.
  void Free();
  // Replaces the block by a new one of size bytes (null for 0), contents
  // undefined. False, the buffer left empty, for a negative size or when the
  // allocation fails.
  bool Allocate(int32_t size);
  // The whole stream from its current position: size = the stream's size.
  // True at once for an empty stream; false, the buffer left empty, when the
  // size is unknown or fewer bytes arrive.
  bool LoadFromStream(TEStream* stream);
  // The whole file (opened for reading, shared); false when it cannot be opened
  // or read.
  bool LoadFile(const char* path);

  // Exchanges the blocks (bytes and sizes) of the two buffers.
  void Swap(TEDataBuffer& other) {
    const int32_t size = size_;
    uint8_t* data = data_;
    size_ = other.size_;
    data_ = other.data_;
    other.size_ = size;
    other.data_ = data;
  }

  int32_t GetSize() const { return size_; }
  uint8_t* GetData() { return data_; }
  const uint8_t* GetData() const { return data_; }

 private:
  int32_t size_ = 0;
  uint8_t* data_ = nullptr;
};
