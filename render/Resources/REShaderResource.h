// Shader resources: the stored form of one shader program in a pack, found
// by its second text (the program's registered name). The variants with
// their byte code are embedded in the data block under property 152. What
// exists here is what loading programs onto a device needs: the variants,
// the program kind and the typed lists of the render resource manager; the
// sources, defines and compiler settings come with the shader resources.
#pragma once
#include <cstdint>

#include "render/Device/REShaderProgram.h"
#include "render/Resources/REResource.h"

class TREShaderResource : public TREResource {
  TE_CLASS_INFO(TREShaderResource, TREResource, 0x41004e)

 public:
  TREShaderResource() = default;
  explicit TREShaderResource(int32_t tableSize) : variants(tableSize) {}

  // The data object (9), then the variants embedded under 152.
  void SerializeData(TEStorageStream* stream) override;
  // -1 here, 0 for vertex, 1 for pixel programs.
  virtual int32_t GetShaderKind() const { return -1; }

  TREShaderCodeList variants;
};

class TREVertexShaderResource : public TREShaderResource {
  TE_CLASS_INFO(TREVertexShaderResource, TREShaderResource, 0x410002)

 public:
  TREVertexShaderResource() : TREShaderResource(kVertexVariantTableSize) {}
  int32_t GetShaderKind() const override { return 0; }
};

class TREPixelShaderResource : public TREShaderResource {
  TE_CLASS_INFO(TREPixelShaderResource, TREShaderResource, 0x410003)

 public:
  TREPixelShaderResource() : TREShaderResource(kPixelVariantTableSize) {}
  int32_t GetShaderKind() const override { return 1; }
};

// The text of a file that shader sources name in their #include lines,
// found by its second text (the name the source uses).
class TREIncludeShaderResource : public TREResource {
  TE_CLASS_INFO(TREIncludeShaderResource, TREResource, 0x4100bb)

 public:
  TERef object;
  TEString includeText;
};

class TREVertexShaderResourceList : public TREResourceList {
  TE_CLASS_INFO(TREVertexShaderResourceList, TREResourceList, 0x41002c)

 public:
  uint32_t GetItemClassId() const override { return TREVertexShaderResource::kClassId; }
};

class TREPixelShaderResourceList : public TREResourceList {
  TE_CLASS_INFO(TREPixelShaderResourceList, TREResourceList, 0x41005c)

 public:
  uint32_t GetItemClassId() const override { return TREPixelShaderResource::kClassId; }
};

class TREIncludeShaderResourceList : public TREResourceList {
  TE_CLASS_INFO(TREIncludeShaderResourceList, TREResourceList, 0x4100bd)

 public:
  uint32_t GetItemClassId() const override { return TREIncludeShaderResource::kClassId; }
};
