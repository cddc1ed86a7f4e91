// Console-format resource data: blocks of console video memory (geometry and
// textures laid out for the two consoles) with a few describing numbers. The
// PC program reads them from archives, keeps them byte for byte and writes
// them back; meshes can draw from the geometry blocks without copying them.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "render/Device/REVertexFormat.h"

// One owned block of bytes with its stored size.
class TREPS3VRAMResource : public TEObject {
  TE_CLASS_INFO(TREPS3VRAMResource, TEObject, 0x41064C)

 public:
  // 21 data size (default 0), 23 the bytes (only when the size is not 0).
  void SerializeFields(TEStorageStream* stream) override;
  virtual int32_t GetVRAMType() const { return 0; }

  int32_t GetDataSize() const { return static_cast<int32_t>(data.size()); }
  std::vector<uint8_t> data;
};

class TREPS3TextureResource : public TREPS3VRAMResource {
  TE_CLASS_INFO(TREPS3TextureResource, TREPS3VRAMResource, 0x41064D)

 public:
  // The base's fields, then the five values as 30-34.
  void SerializeFields(TEStorageStream* stream) override;
  int32_t GetVRAMType() const override { return 1; }

  int32_t values[5] = {0, 0, 0, 0, 0};
};

class TREPS3VertexBufferResource : public TREPS3VRAMResource {
  TE_CLASS_INFO(TREPS3VertexBufferResource, TREPS3VRAMResource, 0x41064E)

 public:
  // The base's fields, 50 vertex format (embedded), 51 vertex count.
  void SerializeFields(TEStorageStream* stream) override;
  int32_t GetVRAMType() const override { return 4; }

  int32_t vertexCount = 0;
  TREVertexFormat format;
};

class TREPS3IndexBufferResource : public TREPS3VRAMResource {
  TE_CLASS_INFO(TREPS3IndexBufferResource, TREPS3VRAMResource, 0x41064F)

 public:
  // The base's fields, 40 index-size byte, 41 index count, 42 index kind.
  void SerializeFields(TEStorageStream* stream) override;
  int32_t GetVRAMType() const override { return 5; }

  int32_t indexCount = 0;
  bool indexSize = false;  // 32-bit indices when set
  uint32_t indexKind = 0;
};

class TREPS3MeshResource : public TEObject {
  TE_CLASS_INFO(TREPS3MeshResource, TEObject, 0x410650)

 public:
  // 20 index buffer, 21 vertex buffer (both embedded).
  void SerializeFields(TEStorageStream* stream) override;

  TREPS3IndexBufferResource indices;
  TREPS3VertexBufferResource vertices;
};

// Two owned blocks with their sizes.
class TREX360Data : public TEObject {
  TE_CLASS_INFO(TREX360Data, TEObject, 0x41062F)

 public:
  // 20 and 21 the block sizes (default 0), 22 and 23 the blocks (only when
  // not empty). Reading records the stream's mode word.
  void SerializeFields(TEStorageStream* stream) override;

  uint32_t streamWord = 0;
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
};

class TREX360IndexData : public TREX360Data {
  TE_CLASS_INFO(TREX360IndexData, TREX360Data, 0x410110)

 public:
  // The base's fields, 30 index count, 31 index-size byte, 32 index kind.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t indexCount = 0;
  bool indexSize = false;
  uint32_t indexKind = 0;
};

class TREMeshX360Data : public TREX360Data {
  TE_CLASS_INFO(TREMeshX360Data, TREX360Data, 0x41010F)

 public:
  // The base's fields, 30 vertex count, 31 vertex format (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  int32_t vertexCount = 0;
  TREVertexFormat format;
};

// Whether a block of `size` bytes holds `count` items of `stride` bytes; false
// for negative values.
bool ConsoleBlockHolds(int32_t size, int32_t count, int32_t stride);

void RegisterConsoleDataClasses();
