/*
 * Turns a resource's stored surfaces into device textures and keeps track of the textures made.
 * GetTexture hands out the first texture already made, or asks the device for a new one, copies
 * the surfaces in level by level and records it through Keep, which points the texture back at its
 * resource. The destructor clears that back pointer, and ReleaseDeviceTexture does so when it runs
 * off the render thread. Attaching makes the texture before the base class attaches, and detaching
 * releases it before the base class detaches. The texture detail is one process-wide value, read
 * when a plain texture is made.
 */
#include "render/Resources/RETextureResource.h"

#include <cctype>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/D3D9/DXResources.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/RERenderTarget.h"
#include "render/Resources/REResourceManager.h"
#include "render/Surface/RECustomSurface.h"
#include "render/Surface/REPixels.h"

namespace {

int32_t g_textureDetail = 2;

constexpr uint32_t kPropertyTypeQualityLevel = 0x410806;
constexpr uint32_t kPropertyTypeUsageType = 0x410809;
constexpr const char* kQualityText =
    "Low:    Throw away the highest mip map level by default.\n"
    "Normal: Keep the texture as it is, but apply platform-specific size optimizations based on the texture "
    "type.\n"
    "High:   Keep the texture as it is, and don't apply any platform-specific size optimizations.";

// The particle atlas, named exactly "[PARTICLES]TX" (any case): the text
// with its terminating zero.
bool IsParticleAtlas(const TEString& name) {
  const char* text = name.CStr() ? name.CStr() : "";
  const char atlas[] = "[PARTICLES]TX";
  // The count includes the terminating zero, so a longer name such as "[PARTICLES]TX2" fails at
  // its last character, and a shorter one fails at its own zero before anything past it is read.
  for (size_t i = 0; i < sizeof atlas; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != atlas[i]) return false;
  return true;
}

// A text shorter than the prefix ends the loop at its zero, which matches no prefix character, so
// nothing past its end is read. An empty prefix matches every text.
bool BeginsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

TRESurface* SurfaceAt(const TRESurfaceList& list, int32_t index) {
  TEObject* object = list.GetItem(index);
  return object && object->IsKindOf(TRESurface::kClassId) ? static_cast<TRESurface*>(object) : nullptr;
}

// The manager's device comes first because AttachDevice makes the texture while the resource's own
// device is still null. Without the manager's device that first request would find no device and
// fail.
TREDevice* ManagerDevice(TREResource* resource) {
  TEObject* owner = resource->GetOwner();
  if (owner && owner->IsKindOf(TREResourceManager::kClassId))
    if (TREDevice* device = static_cast<TREResourceManager*>(owner)->GetDevice()) return device;
  return resource->GetDevice();
}

// Copies surface `from` into level `level` of the texture; the lock result.
HRESULT CopyLevel(TRETexture* texture, int32_t level, TRESurface* from) {
  TRESurfaceRecord target;
  HRESULT result = texture->Lock(&target, level);
  if (Failed(result)) return result;
  TRESurfaceRecord source;
  // A missing surface, or one that can't be locked, leaves the level unfilled and isn't reported:
  // the result tells only whether the texture level was locked. The source is locked second, so a
  // refused target leaves nothing to unlock.
  if (from && Succeeded(from->Lock(&source))) {
    CopyWholeSurface(source, target);
    from->Unlock(&source);
  }
  texture->Unlock(&target, level);
  return result;
}

}  // namespace

// Changes only the value. Textures already made keep their levels, since GetTexture reads the
// detail just when it makes a new one.
void SetTextureDetail(int32_t detail) { g_textureDetail = detail >= 0 && detail <= 2 ? detail : 2; }

int32_t GetTextureDetail() { return g_textureDetail; }

// ---------------------------------------------------------------------------

void TREPlatformTextureQualityLevel::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeEnum(&pc, 4, 10);
  stream->SerializeEnum(&x360, 4, 11);
  stream->SerializeEnum(&ps3, 4, 12);
}

void TREPlatformTextureQualityLevel::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  struct Level {
    const char* name;
    int32_t* field;
  } levels[] = {{"PC quality level", &pc}, {"X360 quality level", &x360}, {"PS3 quality level", &ps3}};
  // Pairing each name with the address of its field lets one loop serve both reading and writing.
  // A request that Declare doesn't accept for this name moves on to the next one.
  for (const Level& level : levels) {
    if (!answer.Declare(level.name, kQualityText, kPropertyTypeQualityLevel)) continue;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromInt(*level.field));
    else
      *level.field = IntFromPropertyWord(answer.Word());
    answer.Answered();
  }
}

// ---------------------------------------------------------------------------

TRETextureResource::~TRETextureResource() {
  // Textures handed out earlier may be held elsewhere and outlive the resource, so their back
  // pointers are cleared while made_ still lists them.
  for (int32_t i = 0; i < made_.GetCount(); ++i)
    if (auto* texture = reinterpret_cast<TRETexture*>(made_.GetAt(i))) texture->ownerResource = nullptr;
  consoleTexture.ReleaseRef();
  ReleaseDeviceTexture();
}

void TRETextureResource::ReleaseDeviceTexture() {
  auto* texture = static_cast<TRETexture*>(deviceTexture_.Get());
  if (texture && texture->device && !texture->device->IsRenderThread()) {
    // The render thread releases it later: it forgets the resource now, so
    // neither reaches the other from its own thread afterwards.
    made_.Remove(texture);
    texture->ownerResource = nullptr;
  }
  ReleaseDeviceObject(deviceTexture_);
}

void TRETextureResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Usage type", "Type of this texture, used for platform-specific size optimizations.",
                     kPropertyTypeUsageType)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromInt(usageType));
    else
      usageType = IntFromPropertyWord(answer.Word());
    answer.Answered();
  }
  answer.Object("Quality level", "Quality level for each platform.", &quality);
}

void TRETextureResource::ResolveUsageType() {
  // -1 stands for undecided; a value that was set or loaded is kept. Otherwise a first surface of
  // format 11 gives 1, while the particle atlas, another format or no surface gives 0.
  if (usageType != -1) return;
  TRESurface* first = SurfaceAt(surfaces, 0);
  usageType = !IsParticleAtlas(GetName()) && first && first->GetFormat() == 11 ? 1 : 0;
}

HRESULT TRETextureResource::ResolveLinks() {
  if (GetFlags() & kFlagLinksResolved) return E_FAIL;
  ResolveUsageType();
  return TREResource::ResolveLinks();
}

void TRETextureResource::SerializeData(TEStorageStream* stream) {
  const bool reading = stream->HasMode(kStorageModeRead);
  TREResource::SerializeData(stream);
  stream->SerializeEmbedded(&surfaces, this, 20);
  stream->SerializeEnum(&legacyQuality, 4, 21);
  stream->SerializeObject(consoleTexture, this, 22);
  // When writing, the usage type is settled first so that -1 isn't stored. When reading, it is
  // settled only after property 23, because the choice needs the surfaces read above and must not
  // override a stored value.
  if (!reading) ResolveUsageType();
  stream->SerializeEnumDefault(&usageType, 4, static_cast<uint32_t>(-1), 23);
  if (reading) ResolveUsageType();
  // Data without property 24 takes its levels from the legacy flag: 0 gives Normal (1) on all
  // three platforms, any other value gives Low (0).
  if (reading && !stream->HasValue(24)) {
    quality.SetAll(legacyQuality == 0 ? 1 : 0);
    return;
  }
  stream->SerializeEmbedded(&quality, this, 24);
}

int32_t TRETextureResource::GetSurfacesSize() const {
  // Summed in 64 bits and capped: two surfaces of 0x60000000 bytes add up to 0xC0000000, which
  // would be negative as int32_t, so 0x7FFFFFFF is returned.
  int64_t total = 0;
  for (int32_t i = 0; i < surfaces.GetCount(); ++i)
    if (TRESurface* surface = SurfaceAt(surfaces, i)) total += surface->GetMemorySize();
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(total);
}

int32_t TRETextureResource::GetDataSize() {
  if (consoleTexture) return 0;
  return GetSurfacesSize() + 4;
}

// Counter 0 takes the device texture's bytes, counter 1 the stored data, and 2 to 4 both together:
// 100 on the device and 60 of data add 160 to each of those three. When the base class returns
// null, nothing is added here.
ResourceMemoryInfo* TRETextureResource::GetMemoryInfo(ResourceMemoryInfo* record) {
  if (!TREResource::GetMemoryInfo(record)) return record;
  ResourceMemoryCounter device, data, sum;
  device.sum = GetDeviceTexture() ? static_cast<int32_t>(GetDeviceTexture()->GetMemorySize()) : 0;
  data.sum = GetDataSize();
  sum.sum = device.sum + data.sum;
  record->counters[0].Add(device);
  record->counters[1].Add(data);
  for (int32_t i : {2, 3, 4}) record->counters[i].Add(sum);
  return record;
}

int32_t TRETextureResource::GetMemoryUsage() { return GetSurfacesSize() + 216; }

HRESULT TRETextureResource::AttachDevice(TREDevice* device) {
  if (GetDevice()) return -1;
  // A failed first try is repeated once and the second result is ignored, so the resource attaches
  // even without a device texture.
  if (Failed(GetTexture(deviceTexture_))) GetTexture(deviceTexture_);
  return TREResource::AttachDevice(device);
}

HRESULT TRETextureResource::DetachDevice() {
  ReleaseDeviceTexture();
  return TREResource::DetachDevice();
}

void TRETextureResource::RemoveTexture(TRETexture* texture) { made_.Remove(texture); }

void TRETextureResource::KeepFirstSurface() {
  if (surfaces.GetCount() > 1) surfaces.SetCount(1);
}

// The last surface is never removed, so the list can't become empty here. Textures already made
// are not rebuilt.
void TRETextureResource::DropFirstSurface() {
  if (surfaces.GetCount() > 1) surfaces.RemoveAt(0);
}

TRETexture* TRETextureResource::GetDeviceTexture() const { return static_cast<TRETexture*>(deviceTexture_.Get()); }

int32_t TRETextureResource::LevelsToDrop(int32_t detail) const {
  TRESurface* first = SurfaceAt(surfaces, 0);
  const char* name = GetName().CStr() ? GetName().CStr() : "";
  // These keep their full size at every detail: single-level images, the particle atlas, names
  // containing "_MINIMAP]" (case matters) or starting with "[Terrain]" (case ignored), and images
  // 2048 or more wide.
  if (detail >= 2 || surfaces.GetCount() <= 1 || !first || IsParticleAtlas(GetName()) ||
      std::strstr(name, "_MINIMAP]") || BeginsWithNoCase(name, "[Terrain]") || first->GetWidth() >= 2048)
    return 0;
  int32_t drop = 1;
  TRESurface* next = SurfaceAt(surfaces, 1);
  // Two levels go only if one is left after them and the second is wider than 4. At detail 0,
  // widths 256, 128, 64 drop two and start at 64; widths 8, 4, 2 drop one and start at 4. At least
  // one level therefore always remains.
  if (detail == 0 && surfaces.GetCount() - 1 >= 2 && next && next->GetWidth() > 4) drop = 2;
  return drop;
}

void TRETextureResource::Keep(TRETexture* texture, TERef& out) {
  texture->ownerResource = this;
  made_.Add(texture);
  out = texture;
}

HRESULT TRETextureResource::GetTexture(TERef& out) {
  if (made_.GetCount() > 0) {
    flags |= 2;
    out = reinterpret_cast<TRETexture*>(made_.GetAt(0));
    return S_OK;
  }
  // Every return from here on must give this use back with ReleaseUse.
  AddUse();
  TREDevice* device = ManagerDevice(this);
  if (!device || (surfaces.GetCount() == 0 && !dataObject && !consoleTexture)) {
    ReleaseUse();
    return -1;
  }
  if (surfaces.GetCount() == 0) {
    // Console data: a request of no size and format, which this platform's
    // device refuses with its failure.
    TRETextureRequest request;
    request.width = -1;
    request.height = -1;
    TERef made;
    HRESULT result = device->CreateTexture(made, request);
    // Success without an object is turned into -1, so that a caller never gets a success code with
    // no texture behind it.
    if (Succeeded(result) && made)
      Keep(static_cast<TRETexture*>(made.Get()), out);
    else if (Succeeded(result))
      result = -1;
    ReleaseUse();
    return result;
  }
  const int32_t drop = LevelsToDrop(g_textureDetail);
  TRESurface* top = SurfaceAt(surfaces, drop);
  if (!top) {
    ReleaseUse();
    return -1;
  }
  TRETextureRequest request;
  request.width = top->GetWidth();
  request.height = top->GetHeight();
  // The request describes the first kept surface: with 9 surfaces and a drop of 2, surface 2 sets
  // the size and 7 levels are asked for. Level 0 of the texture is then filled from surface 2.
  request.levels = surfaces.GetCount() - drop;
  HRESULT result = device->AdjustTextureFormat(&request.format, top->GetFormat());
  if (Succeeded(result)) {
    TERef made;
    result = device->CreateTexture(made, request);
    if (Succeeded(result) && made) {
      auto* texture = static_cast<TRETexture*>(made.Get());
      if (texture->IsLockable())
        for (int32_t level = 0; level < request.levels; ++level)
          result = CopyLevel(texture, level, SurfaceAt(surfaces, drop + level));
      Keep(texture, out);
    } else if (Succeeded(result)) {
      result = -1;
    }
  }
  ReleaseUse();
  return result;
}

HRESULT TRECubeTextureResource::GetTexture(TERef& out) {
  // With a texture already made, the base method returns it at once and never reaches its own code
  // for flat textures.
  if (GetMadeTextures().GetCount() > 0) return TRETextureResource::GetTexture(out);
  AddUse();
  TREDevice* device = ManagerDevice(this);
  TRESurface* first = SurfaceAt(surfaces, 0);
  // Surfaces beyond a multiple of six are left out: 20 surfaces give 3 levels a face and use the
  // first 18. Fewer than six give 0 levels and fail below.
  const int32_t levels = surfaces.GetCount() / 6;
  if (!first || !device || levels < 1) {
    ReleaseUse();
    return -1;
  }
  int32_t format = 0;
  HRESULT result = device->AdjustTextureFormat(&format, first->GetFormat());
  TERef made;
  if (Succeeded(result)) result = device->CreateCubeTexture(made, first->GetWidth(), first->GetHeight(), levels, format);
  if (Succeeded(result) && made) {
    auto* texture = static_cast<TRETexture*>(made.Get());
    for (int32_t face = 0; face < 6; ++face) {
      // Lock takes a level but no face, so the face has to be chosen before its levels are copied.
      // With 3 levels a face, face 2 level 1 comes from surface 2 * 3 + 1 = 7.
      if (texture->IsKindOf(TDXCubeTexture::kClassId)) static_cast<TDXCubeTexture*>(texture)->currentFace = face;
      for (int32_t level = 0; level < levels; ++level)
        result = CopyLevel(texture, level, SurfaceAt(surfaces, face * levels + level));
    }
    Keep(texture, out);
  } else if (Succeeded(result)) {
    result = -1;
  }
  ReleaseUse();
  return result;
}

void RegisterTextureResourceClasses() {
  RegisterObjectClass<TRESurfaceList>();
  RegisterObjectClass<TREPlatformTextureQualityLevel>();
  RegisterObjectClass<TRETextureResource>();
  RegisterObjectClass<TRECubeTextureResource>();
}
