// Shader programs. Every vertex and pixel program is known by a name that a
// process-wide registry turns into a small dense id, once (vertex and pixel
// names are counted apart). The code of a program lives in a shader resource
// read from the packs: its compiled variants, one per variant key. When the
// renderer starts on a device every registered program is loaded: its
// resource is found by name, a device shader is made from each variant's
// byte code and the resource goes into the device's program table at the
// program's id, where shader selection finds it.
//
// Variant keys: each bit from 0x2 up stands for one define; key 1 is the
// basic variant. Vertex bits 0x2 "NUM_BONES=1", 0x4 "NUM_BONES=3",
// 0x8 "DO_DITHER"; pixel bits 0x2 "DO_DITHER", 0x4 "ENABLE_LODDING",
// 0x8 "DISABLE_ALPHA_TEST", 0x10 "DO_GBUFFER1", 0x20 "DO_GBUFFER2",
// 0x40 "GLOW_ENABLED", 0x80 "GLOW_DISABLED". Vertex lookup tables have 16
// entries, pixel ones 256.
//
// Main thread only; nothing here is locked.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"

class TREDevice;
class TEStringList;

constexpr int32_t kVertexVariantTableSize = 16;
constexpr int32_t kPixelVariantTableSize = 256;

// Pixel variant bits.
constexpr uint32_t kVariantBasic = 0x01;
constexpr uint32_t kVariantDither = 0x02;
constexpr uint32_t kVariantLodding = 0x04;
constexpr uint32_t kVariantDisableAlphaTest = 0x08;
constexpr uint32_t kVariantGBuffer1 = 0x10;
constexpr uint32_t kVariantGBuffer2 = 0x20;
constexpr uint32_t kVariantGlowEnabled = 0x40;
constexpr uint32_t kVariantGlowDisabled = 0x80;

// --- Name registries ---------------------------------------------------------

// The id of the name: -1 for a null name; the registered id when the name
// (compared case-sensitively) is known; else the next id.
int32_t RegisterVertexShaderName(const char* name);
int32_t RegisterPixelShaderName(const char* name);
// The registered id, or -1 (nothing registered).
int32_t FindVertexShaderName(const char* name);
int32_t FindPixelShaderName(const char* name);
// The name of an id, or null.
const char* GetVertexShaderName(int32_t id);
const char* GetPixelShaderName(int32_t id);
int32_t GetVertexShaderNameCount();
int32_t GetPixelShaderNameCount();

// The ids of the engine's own programs, kept when their names are
// registered; -1 until then.
struct TREEngineShaderIds {
  int32_t bloomPixel = -1;
  int32_t bloomClampPixel = -1;
  int32_t texturePixel = -1;
  int32_t textureAndDepthPixel = -1;
  int32_t minimapDisplayPixel = -1;
  int32_t minimapOverlayPixel = -1;
  int32_t minimapMarkerPixel = -1;
  int32_t heatDistortionPixel = -1;
  int32_t heatDistortionParticleVertex = -1;
  int32_t overlayVertex = -1;
  int32_t minimapVertex = -1;
  int32_t colorPixel = -1;
  int32_t colorTVertex = -1;
  int32_t whitePixel = -1;
  int32_t fadePixel = -1;
  int32_t alphaPixel = -1;
  int32_t fillSimplePixel = -1;
  int32_t fillSimpleVertex = -1;
  int32_t interfaceVertex = -1;
  int32_t interfacePixel = -1;
  int32_t interfaceTextPixel = -1;
  int32_t interfaceTextBlurPixel = -1;
  int32_t emptyPixel = -1;
  int32_t ps3ResolveDepthPixel = -1;
  int32_t ps3ResolveDepthInvPixel = -1;
  // "Filter4", registered by the device's InitializeAdapter.
  int32_t filter4Vertex = -1;
  int32_t filter4Pixel = -1;
};
extern TREEngineShaderIds g_engineShaders;

// Registers the engine's program names in their fixed order and keeps their
// ids; the last id registered.
int32_t RegisterEngineShaderNames();

// --- Variants ----------------------------------------------------------------

// One compiled variant of a program: its key, byte code for three platforms
// (0 "PC", the one used here; 1 "X360" and 2 "PS3" are kept as stored) and
// the device shader made from block 0 once the program is loaded.
class TREShaderCode : public TEObject {
  TE_CLASS_INFO(TREShaderCode, TEObject, 0x411310)

 public:
  static constexpr int32_t kPlatformCount = 3;

  TREShaderCode() = default;
  TREShaderCode(const TREShaderCode&) = delete;
  TREShaderCode& operator=(const TREShaderCode&) = delete;
  // Releases the device shader and frees the code blocks.
  ~TREShaderCode() override;

  // 10 the key; per platform p the size under 100 + 10p and the bytes under
  // 101 + 10p. A size below 0 or beyond the bytes the archive holds reads as
  // an empty block and marks the stream failed.
  void SerializeFields(TEStorageStream* stream) override;

  // Counted; the held shader again changes nothing.
  void SetDeviceShader(TEObject* shader);
  TEObject* GetDeviceShader() const { return deviceShader_.Get(); }
  // Reallocates the platform's block to size bytes, keeping what fits; 0
  // frees it. False, nothing changed, for a platform outside 0-2, a negative
  // size or when memory runs out.
  bool SetCodeSize(int32_t size, int32_t platform);
  const uint8_t* GetCode(int32_t platform) const;
  uint8_t* GetCode(int32_t platform);
  int32_t GetCodeSize(int32_t platform) const;

  uint32_t key = 0;

 private:
  uint8_t* code_[kPlatformCount] = {};
  int32_t size_[kPlatformCount] = {};
  TERef deviceShader_;
};

// A new empty variant (count 1, the caller's).
TREShaderCode* CreateShaderCode();

// The variants of one program with a lookup table by key.
class TREShaderCodeList : public TEObjectList {
  TE_CLASS_INFO(TREShaderCodeList, TEObjectList, 0x411311)

 public:
  TREShaderCodeList() = default;
  explicit TREShaderCodeList(int32_t lookupTableSize) : tableSize(lookupTableSize) {}
  ~TREShaderCodeList() override;

  // The items, each a TREShaderCode with its class id; the lookup table is
  // rebuilt after. Reading refuses a list with a key that has no place in a
  // lookup table of this list (logged): the list reads as empty and the
  // stream is marked failed.
  void SerializeItems(TEStorageStream* stream) override;

  // The table gets `tableSize` entries: each item at its key (a later item
  // of the same key wins; keys outside the table have no entry); the present
  // keys become the OR of all keys.
  void RebuildIndex();
  // The variant of the key, or null (also outside the table).
  TREShaderCode* Find(uint32_t key) const;
  TREShaderCode* GetCode(int32_t index) const { return static_cast<TREShaderCode*>(GetItem(index)); }
  uint32_t GetPresentKeys() const { return presentKeys_; }

  int32_t tableSize = 0;

 private:
  uint32_t presentKeys_ = 0;
  TREShaderCode** table_ = nullptr;
  int32_t tableEntries_ = 0;
};

// --- Loading onto a device -----------------------------------------------------

// Loads one program: the shader resource whose second text is the name
// without its extension (letter case ignored), a device shader from every
// variant, the resource into the device's table at the id. 0 or a negative
// result; report lines (optional) say what failed.
int32_t LoadVertexShaderProgram(TREDevice* device, int32_t id, const char* name, TEStringList* report);
int32_t LoadPixelShaderProgram(TREDevice* device, int32_t id, const char* name, TEStringList* report);
// Clears the program's table entry and loads it again; -1 for a name that is
// not registered.
int32_t ReloadVertexShaderProgram(const char* name, TREDevice* device, TEStringList* report);
int32_t ReloadPixelShaderProgram(const char* name, TREDevice* device, TEStringList* report);
// Every registered vertex program, then every pixel program; the number
// loaded (and the line "<n> shaders loaded"), -1 without a device.
int32_t LoadRegisteredShaders(TEStringList* report, TREDevice* device);
// Empties the pixel, then the vertex program table.
void UnloadShaderPrograms(TREDevice* device);
