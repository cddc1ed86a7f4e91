// Vertex declarations and index lists. A declaration description lists, for
// each attribute a draw reads, its element code, its byte offset in the
// vertex and its stream; the device makes its declaration object from it. An
// index list holds 16-bit or 32-bit triangle indices in memory; the index
// buffer is the device object that holds them for drawing.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "render/Device/REDeviceResource.h"

class TREVertexFormat;

struct TREDeclarationElement {
  uint32_t code;
  int32_t offset;
  int32_t reserved;  // 0
  int32_t stream;
};

class TREVertexDeclarationDesc : public TEObject {
  TE_CLASS_INFO(TREVertexDeclarationDesc, TEObject, 0x41002e)

 public:
  TREVertexDeclarationDesc() = default;
  TREVertexDeclarationDesc(const TREVertexDeclarationDesc&) = delete;
  TREVertexDeclarationDesc& operator=(const TREVertexDeclarationDesc&) = delete;
  ~TREVertexDeclarationDesc() override { Free(); }

  // Appends {code, offset, 0, stream}; the index, -1 when the array cannot
  // grow.
  int32_t AddElement(uint32_t code, int32_t offset, int32_t stream);
  // One element per code of the format, in order, offsets accumulating the
  // code sizes from 0, all on stream 0.
  void FromFormat(const TREVertexFormat& format);
  using TEObject::CopyFrom;
  void CopyFrom(const TREVertexDeclarationDesc& other);
  // Same count and identical element words.
  bool Equals(const TREVertexDeclarationDesc& other) const;
  // Elements that are float blend weights (bits 8-23 equal to 0x0a00), of
  // any usage index.
  int32_t CountFloatWeights() const;
  // Exactly n elements of storage; the count is cut to n.
  void SetCapacity(int32_t n);
  void Free();

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  const TREDeclarationElement* GetElements() const { return elements_; }

 private:
  bool Reserve(int32_t n);

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  TREDeclarationElement* elements_ = nullptr;
};

// Asks the device for the declaration of a vertex of these element codes, in
// order, on stream 0; the device's result.
HRESULT CreateVertexDeclarationFromCodes(TREDevice* device, TERef& out, const uint32_t* codes, int32_t count);

// The device object made from a description; it keeps its own copy.
class TREVertexDeclaration : public TREDeviceResource {
  TE_CLASS_INFO(TREVertexDeclaration, TREDeviceResource, 0x410030)

 public:
  ~TREVertexDeclaration() override;

  TREVertexDeclarationDesc description;
};

// Triangle indices in memory. A new list is empty, owns its storage and holds
// 16-bit indices.
class TREIndexList : public TEObject {
  TE_CLASS_INFO(TREIndexList, TEObject, 0x41000e)

 public:
  static constexpr uint8_t kFormat16 = 1;
  static constexpr uint8_t kFormat32 = 2;

  TREIndexList() = default;
  TREIndexList(const TREIndexList&) = delete;
  TREIndexList& operator=(const TREIndexList&) = delete;
  ~TREIndexList() override { FreeData(); }

  // 20 the format, 21 the count, 22 the index bytes. Reading ends with owned
  // storage of the count read; a format other than 1 or 2, or a count the
  // archive cannot hold, reads as an empty list and marks the stream failed.
  void SerializeFields(TEStorageStream* stream) override;

  // Owned storage only, and only formats 1 and 2: storage for exactly n
  // indices; the count stays.
  void Resize(int32_t n);
  // Frees owned storage, then uses the caller's indices without owning them.
  void SetExternalData(void* data, int32_t count, uint8_t format);

  uint8_t* GetData() { return data_; }
  const uint8_t* GetData() const { return data_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetCount() const { return count_; }
  int32_t GetIndexSize() const { return indexSize_; }
  uint8_t GetFormat() const { return format_; }
  bool OwnsData() const { return ownsData_ != 0; }

 private:
  void FreeData();

  uint8_t* data_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t indexSize_ = 2;
  uint8_t format_ = kFormat16;
  uint8_t ownsData_ = 1;
};

// The device object holding indices for drawing. Locking belongs to the
// platform device's buffers.
class TREIndexBuffer : public TREDeviceResource {
  TE_CLASS_INFO(TREIndexBuffer, TREDeviceResource, 0x410011)

 public:
  // Code of the message the listener receives when the buffer goes.
  static constexpr int32_t kDestroyedCode = 0x20004;

  // Tells the listener, then leaves its device's index-buffer list.
  ~TREIndexBuffer() override;

  virtual HRESULT Lock(TREIndexBufferLock* lock);
  virtual HRESULT Unlock();

  TEObject* listener = nullptr;  // not counted
};
