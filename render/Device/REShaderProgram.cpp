/*
 * Turns shader program names into dense ids and loads each program's compiled variants onto a
 * device. Names go into one of two append-only registries, and an entry's position there is also
 * its slot in the device's matching program table. Loading finds the shader resource by name,
 * creates a device shader from each usable variant's platform 0 block, and stores the resource in
 * the table once no creation has failed. Shader selection later goes from id to resource to
 * variant through the key index, so names must be registered before LoadRegisteredShaders runs,
 * and the index must be rebuilt whenever a list's variants change.
 */
#include "render/Device/REShaderProgram.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "render/Device/REDevice.h"
#include "render/Resources/REShaderResource.h"

// An id still at -1 does not make selection fail: SelectVertexShader and SelectPixelShader take -1
// as a request to unbind the shader.
TREEngineShaderIds g_engineShaders;

// ---------------------------------------------------------------------------
// Name registries: an entry's position is its id.

namespace {

// Function-local statics are constructed on the first call, so a name can be registered even while
// other globals are still being initialised.
std::vector<std::string>& Registry(bool pixel) {
  static std::vector<std::string> vertex;
  static std::vector<std::string> pixels;
  return pixel ? pixels : vertex;
}

int32_t Find(bool pixel, const char* name) {
  if (!name) return -1;
  const std::vector<std::string>& names = Registry(pixel);
  // Counts down without letting the unsigned index go below zero: with three names it visits 2, 1,
  // 0, and with none the body never runs.
  for (size_t i = names.size(); i-- > 0;)
    if (names[i] == name) return static_cast<int32_t>(i);
  return -1;
}

// Registering a known name again returns its old id. Entries are only ever appended, so an id
// handed out earlier keeps its meaning.
int32_t Register(bool pixel, const char* name) {
  if (!name) return -1;
  const int32_t found = Find(pixel, name);
  if (found >= 0) return found;
  Registry(pixel).emplace_back(name);
  // The new entry is the last one: with 7 names already present, the eighth gets id 7.
  return static_cast<int32_t>(Registry(pixel).size()) - 1;
}

// The returned pointer leads into the registry's own string. A later registration of the same kind
// can move the strings, so copy the name if it must outlive one.
const char* NameOf(bool pixel, int32_t id) {
  const std::vector<std::string>& names = Registry(pixel);
  return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)].c_str() : nullptr;
}

}  // namespace

int32_t RegisterVertexShaderName(const char* name) { return Register(false, name); }
int32_t RegisterPixelShaderName(const char* name) { return Register(true, name); }
int32_t FindVertexShaderName(const char* name) { return Find(false, name); }
int32_t FindPixelShaderName(const char* name) { return Find(true, name); }
const char* GetVertexShaderName(int32_t id) { return NameOf(false, id); }
const char* GetPixelShaderName(int32_t id) { return NameOf(true, id); }
int32_t GetVertexShaderNameCount() { return static_cast<int32_t>(Registry(false).size()); }
int32_t GetPixelShaderNameCount() { return static_cast<int32_t>(Registry(true).size()); }

// The order of these calls fixes the ids, and vertex and pixel names count separately. Starting
// from empty registries, "Bloom" becomes pixel 0, "HeatDistortionParticle" vertex 0, and the
// returned "PS3ResolveDepthINV" pixel 18. "FillSimple" and "Interface" are registered in both,
// with unrelated ids. A second call finds every name and yields the same ids.
int32_t RegisterEngineShaderNames() {
  TREEngineShaderIds& ids = g_engineShaders;
  ids.bloomPixel = RegisterPixelShaderName("Bloom");
  ids.bloomClampPixel = RegisterPixelShaderName("BloomClamp");
  ids.texturePixel = RegisterPixelShaderName("Texture");
  ids.textureAndDepthPixel = RegisterPixelShaderName("TextureAndDepth");
  ids.minimapDisplayPixel = RegisterPixelShaderName("MinimapDisplay");
  ids.minimapOverlayPixel = RegisterPixelShaderName("MinimapOverlay");
  ids.minimapMarkerPixel = RegisterPixelShaderName("MinimapMarker");
  ids.heatDistortionPixel = RegisterPixelShaderName("HeatDistortion");
  ids.heatDistortionParticleVertex = RegisterVertexShaderName("HeatDistortionParticle");
  ids.overlayVertex = RegisterVertexShaderName("Overlay");
  ids.minimapVertex = RegisterVertexShaderName("Minimap");
  ids.colorPixel = RegisterPixelShaderName("Color");
  ids.colorTVertex = RegisterVertexShaderName("ColorT");
  ids.whitePixel = RegisterPixelShaderName("White");
  ids.fadePixel = RegisterPixelShaderName("Fade");
  ids.alphaPixel = RegisterPixelShaderName("Alpha");
  ids.fillSimplePixel = RegisterPixelShaderName("FillSimple");
  ids.fillSimpleVertex = RegisterVertexShaderName("FillSimple");
  ids.interfaceVertex = RegisterVertexShaderName("Interface");
  ids.interfacePixel = RegisterPixelShaderName("Interface");
  ids.interfaceTextPixel = RegisterPixelShaderName("InterfaceText");
  ids.interfaceTextBlurPixel = RegisterPixelShaderName("InterfaceTextBlur");
  ids.emptyPixel = RegisterPixelShaderName("Empty");
  ids.ps3ResolveDepthPixel = RegisterPixelShaderName("PS3ResolveDepth");
  ids.ps3ResolveDepthInvPixel = RegisterPixelShaderName("PS3ResolveDepthINV");
  return ids.ps3ResolveDepthInvPixel;
}

// ---------------------------------------------------------------------------
// TREShaderCode

TREShaderCode::~TREShaderCode() {
  for (uint8_t* block : code_) ThreadHeapFree(block);
}

void TREShaderCode::SetDeviceShader(TEObject* shader) { deviceShader_ = shader; }

// The size is recorded only after the block has been obtained, so code_ and size_ agree even when
// the reallocation fails.
bool TREShaderCode::SetCodeSize(int32_t size, int32_t platform) {
  if (platform < 0 || platform >= kPlatformCount || size < 0) return false;
  if (size == 0) {
    ThreadHeapFree(code_[platform]);
    code_[platform] = nullptr;
  } else if (size != size_[platform]) {
    // Held in a local first: overwriting code_ directly would lose the old block when the
    // reallocation returns null.
    void* block = ThreadHeapRealloc(code_[platform], static_cast<size_t>(size));
    if (!block) return false;
    code_[platform] = static_cast<uint8_t*>(block);
  }
  size_[platform] = size;
  return true;
}

const uint8_t* TREShaderCode::GetCode(int32_t platform) const {
  return platform >= 0 && platform < kPlatformCount ? code_[platform] : nullptr;
}

uint8_t* TREShaderCode::GetCode(int32_t platform) {
  return platform >= 0 && platform < kPlatformCount ? code_[platform] : nullptr;
}

int32_t TREShaderCode::GetCodeSize(int32_t platform) const {
  return platform >= 0 && platform < kPlatformCount ? size_[platform] : 0;
}

// One routine serves both directions. Writing starts from the stored size; reading replaces the
// local size, checks it and allocates the block before the bytes are read into it. For platform 2
// the size has id 120 and the bytes 121.
void TREShaderCode::SerializeFields(TEStorageStream* stream) {
  stream->SerializeUInt(key, 10);
  const bool reading = stream->HasMode(kStorageModeRead);
  for (int32_t platform = 0; platform < kPlatformCount; ++platform) {
    const int32_t sizeId = 100 + 10 * platform;
    int32_t size = size_[platform];
    stream->SerializeInt(size, sizeId);
    if (reading) {
      // The block is sized from the archive: only what the archive holds.
      if (size < 0 || size > stream->GetAvailableBytes(sizeId + 1) || !SetCodeSize(size, platform)) {
        // Drops any block from before the read, so a refused platform ends up empty rather than
        // with old code. The loop still goes on to the remaining platforms.
        SetCodeSize(0, platform);
        stream->SetFailed();
        continue;
      }
    }
    if (size > 0) stream->SerializeBytes(code_[platform], size, sizeId + 1);
  }
}

TREShaderCode* CreateShaderCode() { return new TREShaderCode; }

// ---------------------------------------------------------------------------
// TREShaderCodeList

TREShaderCodeList::~TREShaderCodeList() { ThreadHeapFree(table_); }

void TREShaderCodeList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TREShaderCode::kClassId, this, 1);
  // Keys are checked only on reading and only when the list has a table size. With 16 entries key
  // 15 passes and key 16 refuses the whole list.
  if (stream->HasMode(kStorageModeRead) && tableSize > 0) {
    for (int32_t i = 0; i < GetCount(); ++i) {
      const TREShaderCode* code = GetCode(i);
      if (code && code->key >= static_cast<uint32_t>(tableSize)) {
        DebugPrintf("Shader variant key 0x%x has no place in a table of %d variants: variants refused\n", 4,
                    code->key, tableSize);
        SetCount(0);
        stream->SetFailed();
        break;
      }
    }
  }
  // Runs after a refusal too, which clears entries that would otherwise point at the removed
  // variants.
  RebuildIndex();
}

// The table stores plain pointers and keeps no variant alive; the list's items do. After adding,
// removing or re-keying an item, call this before the next Find.
void TREShaderCodeList::RebuildIndex() {
  const int32_t entries = tableSize > 0 ? tableSize : 0;
  if (entries != tableEntries_) {
    void* block = entries > 0
                      ? ThreadHeapRealloc(table_, sizeof(TREShaderCode*) * static_cast<size_t>(entries))
                      : nullptr;
    if (entries == 0) ThreadHeapFree(table_);
    if (entries > 0 && !block) return;
    table_ = static_cast<TREShaderCode**>(block);
    tableEntries_ = entries;
  }
  if (table_) std::memset(table_, 0, sizeof(TREShaderCode*) * static_cast<size_t>(tableEntries_));
  presentKeys_ = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TREShaderCode* code = GetCode(i);
    if (!code) continue;
    // The OR tells which bits occur somewhere, not which keys exist: keys 2 and 4 give 6, though
    // no variant has key 6.
    presentKeys_ |= code->key;
    if (code->key < static_cast<uint32_t>(tableEntries_)) table_[code->key] = code;
  }
}

TREShaderCode* TREShaderCodeList::Find(uint32_t key) const {
  // Compares with the entries actually allocated, not with tableSize, which callers can change
  // without a rebuild. With no table every key fails the test and table_ is not touched.
  return key < static_cast<uint32_t>(tableEntries_) ? table_[key] : nullptr;
}

// ---------------------------------------------------------------------------
// Loading programs

namespace {

// The resource of the program in the render resource manager's list: the
// last whose second text is the name without its extension, case ignored.
TREShaderResource* FindProgramResource(uint32_t listClassId, const char* name) {
  TREResourceList* list = FindRenderResourceList(listClassId);
  if (!list || !name) return nullptr;
  std::string stem = name;
  // Cuts at the last dot only: "Glow.v2.fx" is looked up as "Glow.v2".
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.resize(dot);
  TEResource* resource = list->GetResource(list->IndexOfSecondName(stem.c_str()));
  return resource && resource->IsKindOf(TREShaderResource::kClassId)
             ? static_cast<TREShaderResource*>(resource)
             : nullptr;
}

void Report(TEStringList* report, const std::string& line) {
  if (report) report->Add(line.c_str(), 0);
}

}  // namespace

// Strict about its variants: one without platform 0 code, or one the device rejects, fails the
// whole program, and the table entry is left as it was.
int32_t LoadVertexShaderProgram(TREDevice* device, int32_t id, const char* name, TEStringList* report) {
  if (!device || device->vertexShaderMajor < 2) return -1;
  // Keeps the resource referenced through all the early returns below, until the table takes it.
  TERef hold(FindProgramResource(TREVertexShaderResourceList::kClassId, name));
  auto* resource = hold.As<TREShaderResource>();
  if (!resource) return -1;
  if (resource->AddUse() < 0) return -1;
  TREShaderCodeList& variants = resource->variants;
  if (variants.GetCount() == 0) return -1;
  for (int32_t i = 0; i < variants.GetCount(); ++i) {
    TREShaderCode* code = variants.GetCode(i);
    if (!code) continue;
    if (!code->GetCode(0) || code->GetCodeSize(0) <= 0) {
      Report(report, std::string("Failed to obtain shader byte code for vertex shader '") + name + "'!");
      return -1;
    }
    TERef shader;
    const HRESULT result = device->CreateVertexShader(shader, code->GetCode(0), code->GetCodeSize(0));
    if (result < 0) {
      Report(report, std::string("Error creating vertex shader: ") + name);
      return result;
    }
    // The variant keeps its own counted reference, so the device shader outlives the local one
    // that ends with this pass.
    code->SetDeviceShader(shader.Get());
  }
  // Reached only when every variant present has its device shader, so selection does not meet a
  // half-loaded program under a new entry.
  device->defaultVertexShaders.SetItem(id, resource);
  return 0;
}

// More lenient than the vertex loader: variants without platform 0 code are skipped, and selection
// can fall back to a simpler variant for them. A creation error still ends the load, and it is
// written to the debug output as well as the report.
int32_t LoadPixelShaderProgram(TREDevice* device, int32_t id, const char* name, TEStringList* report) {
  if (!device || device->pixelShaderMajor < 2) return -1;
  TERef hold(FindProgramResource(TREPixelShaderResourceList::kClassId, name));
  auto* resource = hold.As<TREShaderResource>();
  if (!resource) return -1;
  resource->AddUse();
  TREShaderCodeList& variants = resource->variants;
  if (variants.GetCount() == 0) return -1;
  for (int32_t i = 0; i < variants.GetCount(); ++i) {
    TREShaderCode* code = variants.GetCode(i);
    if (!code || !code->GetCode(0) || code->GetCodeSize(0) <= 0) continue;
    TERef shader;
    const HRESULT result = device->CreatePixelShader(shader, code->GetCode(0), code->GetCodeSize(0));
    if (result < 0) {
      const std::string line = std::string("Error creating pixel shader: ") + name;
      DebugWrite(3, line.c_str());
      Report(report, line);
      return result;
    }
    code->SetDeviceShader(shader.Get());
  }
  device->defaultPixelShaders.SetItem(id, resource);
  return 0;
}

namespace {

// Works only on names already registered, matched case-sensitively, and reuses their id, so ids
// held by drawing code stay valid.
int32_t Reload(bool pixel, const char* name, TREDevice* device, TEStringList* report) {
  const int32_t id = Find(pixel, name);
  if (id < 0 || !device) return -1;
  TEObjectList& table = pixel ? static_cast<TEObjectList&>(device->defaultPixelShaders)
                              : static_cast<TEObjectList&>(device->defaultVertexShaders);
  // The entry is cleared before loading, so a failed reload leaves the program absent instead of
  // keeping the old one. The table may be shorter than the registry, hence the range check.
  if (id < table.GetCount()) table.SetItem(id, nullptr);
  const char* registered = NameOf(pixel, id);
  return pixel ? LoadPixelShaderProgram(device, id, registered, report)
               : LoadVertexShaderProgram(device, id, registered, report);
}

}  // namespace

int32_t ReloadVertexShaderProgram(const char* name, TREDevice* device, TEStringList* report) {
  return Reload(false, name, device, report);
}

int32_t ReloadPixelShaderProgram(const char* name, TREDevice* device, TEStringList* report) {
  return Reload(true, name, device, report);
}

// A program that fails to load does not stop the others; each success adds 1. With 6 vertex and 19
// pixel names and one failure, the result is 24.
int32_t LoadRegisteredShaders(TEStringList* report, TREDevice* device) {
  if (!device) return -1;
  int32_t loaded = 0;
  // Loading may register no names, but copies keep the loop independent of it.
  const std::vector<std::string> vertex = Registry(false);
  for (size_t id = 0; id < vertex.size(); ++id)
    loaded += LoadVertexShaderProgram(device, static_cast<int32_t>(id), vertex[id].c_str(), report) >= 0;
  const std::vector<std::string> pixel = Registry(true);
  for (size_t id = 0; id < pixel.size(); ++id)
    loaded += LoadPixelShaderProgram(device, static_cast<int32_t>(id), pixel[id].c_str(), report) >= 0;
  Report(report, std::to_string(loaded) + " shaders loaded");
  return loaded;
}

// The name registries are left alone, so LoadRegisteredShaders can fill the tables again under the
// same ids.
void UnloadShaderPrograms(TREDevice* device) {
  if (!device) return;
  device->defaultPixelShaders.SetCount(0);
  device->defaultVertexShaders.SetCount(0);
}
