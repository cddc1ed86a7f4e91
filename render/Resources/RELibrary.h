// The render engine's containers: the library file class every pack library
// of the engine derives from, a render resource manager of a class of its
// own, and the clipboard bundle of textures, materials and meshes.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Resource/ELibrary.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceManager.h"

class TRELibrary : public TELibrary {
  TE_CLASS_INFO(TRELibrary, TELibrary, 0x410060)
};

// Ends a library held inside another object as its destructor would (see
// TELibrary::Dismantle), for the owner's destructor; the member's own
// destructor then finds nothing left. Nothing for null.
void DestroyEmbeddedLibrary(TRELibrary* library);

class TREResourceContainer : public TREResourceManager {
  TE_CLASS_INFO(TREResourceContainer, TREResourceManager, 0x410026)
};

class TREClipboardModelResource : public TEObject {
  TE_CLASS_INFO(TREClipboardModelResource, TEObject, 0x410088)

 public:
  // Releases the references (the second first), then empties the meshes,
  // materials and textures.
  ~TREClipboardModelResource() override;
  // 20 textures, 21 materials, 22 meshes (embedded lists), 23 and 24 the
  // two object references.
  void SerializeFields(TEStorageStream* stream) override;

  TRETextureResourceList textures;
  TREMaterialResourceList materials;
  TREMeshResourceList meshes;
  TERef first;
  TERef second;
};

class TREClipboardModelResourceList : public TEObjectList {
  TE_CLASS_INFO(TREClipboardModelResourceList, TEObjectList, 0x410089)
};

void RegisterLibraryClasses();
