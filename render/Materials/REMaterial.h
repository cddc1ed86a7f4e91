// The material base: the live material that draws meshes, the material
// resource that creates it and the link through which a model component
// names its material resource. The material families derive from these.
#pragma once
#include <cstdint>

#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"

class TRERenderList;
struct TREModelDrawInfo;

// A live material: a counted object that the families fill.
class TREMaterial : public TEObject {
  TE_CLASS_INFO(TREMaterial, TEObject, 0x410601)

 public:
  // Submits the mesh's draw object into the render list as the draw info
  // describes it (render/Models/REModelDraw.h); the info is only read. The
  // families file their per-draw objects; the base has nothing to draw and
  // answers 0.
  virtual HRESULT DrawMesh(TRERenderList* list, TEObject* meshInstance, const TREModelDrawInfo& info);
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
