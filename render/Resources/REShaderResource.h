// Shader resources: the stored form of one shader program in a pack, found
// by its second text (the program's registered name). The variants with
// their byte code are embedded in the data block under property 152. The
// resource also keeps what a build needs to compile its variants again:
// source paths per platform, entry point, defines and compiler switches.
#pragma once
#include <cstdint>

#include "base/Text/EStrings.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/REVertexFormat.h"
#include "render/Resources/REResource.h"

class TREShaderResource : public TREResource {
  TE_CLASS_INFO(TREShaderResource, TREResource, 0x41004e)

 public:
  static constexpr int32_t kPlatforms = 3;  // 0 PC, 1 X360, 2 PS3

  TREShaderResource() = default;
  explicit TREShaderResource(int32_t tableSize) : variants(tableSize) {}

  // The resource fields, then 62/67/72 source paths, 150 entry point, 151
  // defines, 153 no fast precision, 154 debug build, 155 variant keys, 156
  // compiler options, 157 options set by hand. Reading makes an empty entry
  // point "main" and, unless set by hand, resets the options from the kind.
  void SerializeFields(TEStorageStream* stream) override;
  // 9 data object; 60/65/70 sizes of the older layout (written as 0; a
  // non-zero size read becomes a key-0 variant from 61/66/71); 152 the
  // variants. The variant keys become the OR of the stored keys.
  void SerializeData(TEStorageStream* stream) override;
  // 184 plus every variant's code blocks.
  int32_t GetMemoryUsage() override;

  virtual bool IsValidVariantKey(uint32_t) const { return true; }
  // The define of one key bit; "" for other values.
  virtual const char* GetVariantDefine(uint32_t) const { return ""; }
  // -1 here, 0 for vertex, 1 for pixel programs.
  virtual int32_t GetShaderKind() const { return -1; }
  // The name parts of the key's bits in increasing order; "" here.
  virtual TEString GetVariantName(uint32_t) const { return TEString(); }

  TREShaderCodeList variants;
  TEString sourcePaths[kPlatforms];
  TEString entryPoint;
  TEStringList defines;
  uint8_t noFastPrecision = 0;
  uint8_t debugBuild = 0;
  uint32_t variantKeys = 0;
  TEString compilerOptions;
  uint8_t optionsSetByHand = 0;

 protected:
  // The options from the kind: "" for vertex, the fp16 switches for pixel
  // programs; other kinds keep them and answer kind - 1.
  int32_t ResetCompilerOptions();
  // As AttachOwner, warning about a second program of the name in the
  // manager's list of that class (level 4; -1, attached anyway).
  HRESULT AttachProgramOwner(TEObject* owner, uint32_t listClassId, const char* kindText);
};

class TREVertexShaderResource : public TREShaderResource {
  TE_CLASS_INFO(TREVertexShaderResource, TREShaderResource, 0x410002)

 public:
  TREVertexShaderResource() : TREShaderResource(kVertexVariantTableSize) {}
  HRESULT AttachOwner(TEObject* owner) override;
  const char* GetTypeTag() override { return "VS"; }
  // The low three bits 0, 1, 2 or 4.
  bool IsValidVariantKey(uint32_t key) const override;
  const char* GetVariantDefine(uint32_t bit) const override;
  int32_t GetShaderKind() const override { return 0; }
  TEString GetVariantName(uint32_t key) const override;

  TREVertexFormat format;
  TEString text;
};

class TREPixelShaderResource : public TREShaderResource {
  TE_CLASS_INFO(TREPixelShaderResource, TREShaderResource, 0x410003)

 public:
  TREPixelShaderResource() : TREShaderResource(kPixelVariantTableSize) {}
  HRESULT AttachOwner(TEObject* owner) override;
  const char* GetTypeTag() override { return "PS"; }
  // Not 0x20 without 0x10, not 0x40 with 0x80.
  bool IsValidVariantKey(uint32_t key) const override;
  const char* GetVariantDefine(uint32_t bit) const override;
  int32_t GetShaderKind() const override { return 1; }
  TEString GetVariantName(uint32_t key) const override;

  // The file's lines joined by CR LF; -1 for a null path, the read's failure.
  HRESULT LoadSourceText(const char* path);
  void SetSourceText(const char* text) { sourceText_ = text ? text : ""; }
  const char* GetSourceText() const { return sourceText_.CStr() ? sourceText_.CStr() : ""; }

 private:
  TEString sourceText_;
};

// The text of a file that shader sources name in their #include lines,
// found by its second text (the name the source uses).
class TREIncludeShaderResource : public TREResource {
  TE_CLASS_INFO(TREIncludeShaderResource, TREResource, 0x4100bb)

 public:
  // The resource fields, then 50 the include text.
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "IS"; }
  int32_t GetMemoryUsage() override { return 184; }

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
