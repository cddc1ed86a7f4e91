/*
 * Holds the render resources in typed lists and brings each one's attachment in line with a single
 * policy. Attaching or detaching the manager's device walks the all-resources list, while
 * resolving or releasing links handles one resource; except for the release of links, these paths
 * end in ApplyDevicePolicy, which compares the wanted state with the resource's own device. Font
 * loading starts FreeType on first need, registers each new font and leaves the library running
 * until the destructor.
 */
#include "render/Resources/REResourceManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <strings.h>

#include "base/Storage/EFileName.h"
#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Text/EStrings.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REShaderResource.h"

namespace {

TREResource* AsRenderResource(TEObject* object) {
  return object && object->IsKindOf(TREResource::kClassId) ? static_cast<TREResource*>(object) : nullptr;
}

void ReleaseLinksOf(TEObject* object, void* manager) {
  if (TEResource* resource = AsResource(object))
    static_cast<TREResourceManager*>(manager)->ReleaseResourceLinks(resource);
}

}  // namespace

TREResourceManager::TREResourceManager() {
  // The order of the array is relied on elsewhere: the destructor and FindFont take the fonts from
  // GetList(11), so a list inserted before them would shift that index.
  allResources_ = new TREResourceList;
  // Selection order: all, animations, vertex, pixel and include shaders,
  // textures, meshes, models, images, materials, colliders, fonts.
  TEObject* lists[] = {allResources_,
                       new TREAnimationResourceList,
                       new TREVertexShaderResourceList,
                       new TREPixelShaderResourceList,
                       new TREIncludeShaderResourceList,
                       new TRETextureResourceList,
                       new TREMeshResourceList,
                       new TREModelResourceList,
                       new TREImageList,
                       new TREMaterialResourceList,
                       new TREColliderResourceList,
                       new TREFontList};
  for (TEObject* list : lists) {
    selectionSet_.Add(list);
    // Drops the reference from new, which leaves the selection list as the holder; allResources_
    // is a plain pointer and counts on that list staying filled.
    list->Release();
  }
}

TREResourceManager::~TREResourceManager() {
  // Runs before the links go, so the ReleaseResourceLinks calls below find deviceAttached_ clear
  // and only do the base class's part.
  DetachDevice();
  // The base destructor's release of links would not reach this class's
  // override any more.
  if (IsActive()) {
    flags_ &= ~kFlagActive;
    nameMap_.ForEach(&ReleaseLinksOf, this);
    libraries_.DeactivateAll();
  }
  device_ = nullptr;
  defaultFont_.ReleaseRef();
  // Faces go before the library that made them; the fonts themselves may
  // outlive the manager and must not reach it afterwards.
  if (TEResourceList* fonts = selectionSet_.GetList(11))
    for (int32_t i = 0; i < fonts->GetCount(); ++i)
      if (TEObject* font = fonts->GetItem(i); font && font->IsKindOf(TREFont::kClassId))
        static_cast<TREFont*>(font)->DetachFromManager();
  if (freeType_) FT_Done_FreeType(static_cast<FT_Library>(freeType_));
  freeType_ = nullptr;
}

HRESULT TREResourceManager::ResolveResourceLinks(TEResource* resource) {
  // Links are resolved first because attaching a resource in use creates its device objects at
  // once.
  const HRESULT result = TEResourceManager::ResolveResourceLinks(resource);
  if (deviceAttached_)
    if (TREResource* render = AsRenderResource(resource)) ApplyDevicePolicy(render);
  return result;
}

// The reverse of resolving: the device objects go while the links are still in place.
HRESULT TREResourceManager::ReleaseResourceLinks(TEResource* resource) {
  if (deviceAttached_)
    if (TREResource* render = AsRenderResource(resource); render && render->GetDevice()) render->DetachDevice();
  return TEResourceManager::ReleaseResourceLinks(resource);
}

HRESULT TREResourceManager::AttachDevice(TREDevice* device) {
  if (deviceAttached_) return -1;
  // Flag and device are both set before the loop, since ApplyDevicePolicy reads the one and passes
  // on the other.
  deviceAttached_ = 1;
  device_ = device;
  for (int32_t i = 0; i < allResources_->GetCount(); ++i)
    if (TREResource* resource = AsRenderResource(allResources_->GetItem(i))) ApplyDevicePolicy(resource);
  return S_OK;
}

HRESULT TREResourceManager::DetachDevice() {
  if (!deviceAttached_) return S_OK;
  // The policy reads the flag: clearing it first detaches every resource.
  deviceAttached_ = 0;
  for (int32_t i = 0; i < allResources_->GetCount(); ++i)
    if (TREResource* resource = AsRenderResource(allResources_->GetItem(i))) ApplyDevicePolicy(resource);
  // Forgotten only after the loop, so GetDevice() of the manager still answers while the resources
  // release their device objects.
  device_ = nullptr;
  return S_OK;
}

void TREResourceManager::ApplyDevicePolicy(TREResource* resource) {
  if (!resource) return;
  // With a device attached and attachAll_ at 0, an activation count of 0 means detached and a
  // count of 1 means attached. The calls below happen only when state and wish differ, so applying
  // the policy again changes nothing.
  const bool wanted = deviceAttached_ && (attachAll_ || resource->GetActivationCount() != 0);
  if (resource->GetDevice() && !wanted)
    resource->DetachDevice();
  else if (!resource->GetDevice() && wanted)
    resource->AttachDevice(device_);
}

TREFont* TREResourceManager::GetDefaultFont() const { return static_cast<TREFont*>(defaultFont_.Get()); }

TREFont* TREResourceManager::FindFont(const char* name) const {
  const TEResourceList* fonts = selectionSet_.GetList(11);
  for (int32_t i = 0; fonts && name && i < fonts->GetCount(); ++i)
    if (TEObject* font = fonts->GetItem(i); font && font->IsKindOf(TREFont::kClassId)) {
      // A font without a name is passed over; a null name argument ends the loop before its first
      // step.
      const char* known = static_cast<TREFont*>(font)->GetSecondName().CStr();
      if (known && strcasecmp(known, name) == 0) return static_cast<TREFont*>(font);
    }
  return nullptr;
}

HRESULT TREResourceManager::LoadFonts() {
  if (!freeType_) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
      DebugWrite(1, "TREResourceManager::LoadFonts: FreeType could not start; no fonts loaded\n");
      return E_FAIL;
    }
    freeType_ = library;
  }
  // A base path of "Data\" and a language of "english" give "Data\Language\english\".
  TEString folder(basePath_);
  folder.AppendCString("Language\\");
  folder.Append(TEDictionaryManager::GetInstance()->GetLanguage());
  folder.AppendCString("\\");
  TEStringList files;
  FindFilesToList(files, folder.CStr(), "", "*.ttf", false);
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    TEString path(folder);
    path.Append(*files.GetItem(i));
    TERef font(new TREFont);
    // The TERef keeps its own reference, so a font that is not registered below goes away at the
    // end of the loop step.
    font.Get()->Release();
    const int32_t result = LoadFont(static_cast<TREFont*>(font.Get()), this, freeType_, path.CStr());
    // Fonts registered by earlier steps stay in the list, and the default font stays at the last
    // one handled.
    if (result != 0) return result;
    auto* loaded = static_cast<TREFont*>(font.Get());
    // A font of that name loaded before (by an earlier call) stays the one.
    if (TREFont* known = FindFont(loaded->GetSecondName().CStr())) {
      // The default moves to the known font as well, so the last file found decides it on a
      // repeated call too.
      defaultFont_ = known;
      continue;
    }
    RegisterResource(loaded, loaded->GetSecondName().CStr(), -1);
    defaultFont_ = loaded;
  }
  return S_OK;
}
