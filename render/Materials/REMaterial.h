// The material base: the live material that draws meshes, the material
// resource that creates it and the link through which a model component
// names its material resource. The material families derive from these.
#pragma once
#include <cstdint>

#include "render/Models/REModelLinks.h"
#include "render/Resources/REResource.h"

// A live material: a counted object that the families fill.
class TREMaterial : public TEObject {
  TE_CLASS_INFO(TREMaterial, TEObject, 0x410601)
};

class TREMaterialResource : public TREResource {
  TE_CLASS_INFO(TREMaterialResource, TREResource, 0x410602)

 public:
  // A fresh live material of the family into the holder, replacing what it
  // held; the holder keeps the only reference. The base makes a TREMaterial.
  virtual void NewMaterial(TERef& holder);
  // The live material made by NewMaterial and filled from the resource; 0,
  // or negative on failure.
  virtual HRESULT CreateMaterial(TERef& holder);
};

// Names a material resource; offers the manager's material list.
class TREMaterialLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREMaterialLink, TREResourceLink, 0x41060c)

 public:
  uint32_t GetTargetClassId() override { return TREMaterialResource::kClassId; }

 protected:
  uint32_t GetListClassId() const override { return TREMaterialResourceList::kClassId; }
};

void RegisterMaterialClasses();
