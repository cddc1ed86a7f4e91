// The material base: the live material that queues a per-draw shader object
// for every draw of a mesh, the material resource that creates it, the
// texture links a material resource keeps in its register and the link
// through which a model component names its material resource. The material
// families (REMaterialFamilies.h) derive from these.
//
// Every material runs on the main (rendering) thread without locks; live
// materials are shared by reference counting only.
#pragma once
#include <cstdint>
#include <vector>

#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"

class TEObjectList;
class TRERenderer;
struct TREModelDrawInfo;

// Texture roles of material texture links.
constexpr int32_t kTextureRoleNone = 0;
constexpr int32_t kTextureRoleDiffuse = 1;
constexpr int32_t kTextureRoleNormalMap = 2;
constexpr int32_t kTextureRoleSpecular = 3;
constexpr int32_t kTextureRoleReflection = 4;
constexpr int32_t kTextureRoleMask = 5;
constexpr int32_t kTextureRoleGlow = 6;

// A live material: a counted object that the families fill.
class TREMaterial : public TEObject {
  TE_CLASS_INFO(TREMaterial, TEObject, 0x410601)

 public:
  // Creates the shader object of this draw in the renderer's render list
  // (or draws it at once with the renderer's immediate flag) as the draw
  // record describes it (render/Models/REModelDraw.h); the record is only
  // read. -1 when nothing was queued; the base queues nothing.
  virtual HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* mesh, const TREModelDrawInfo& params);
};

// A texture link of a material resource with the texture's role. The role
// is set by the owning resource and not saved; it pairs the textures of two
// materials in GetTextureLinks and SetTextureLinks.
class TREMaterialTextureLink : public TRETextureLink {
  TE_CLASS_INFO(TREMaterialTextureLink, TRETextureLink, 0x410634)

 public:
  int32_t role = kTextureRoleNone;
};

class TREMaterialResource : public TREResource {
  TE_CLASS_INFO(TREMaterialResource, TREResource, 0x410602)

 public:
  // Calls NotifyChanged on every registered texture link, in order.
  virtual void NotifyLinksChanged();
  // The family's display name; empty in the base.
  virtual const char* GetDisplayName() const { return ""; }
  // A fresh live material of the family into the holder, replacing what it
  // held; the holder keeps the only reference. The base makes a TREMaterial.
  virtual void NewMaterial(TERef& holder);
  // The live material made by NewMaterial and filled from the resource; 0,
  // or negative on failure (the material stays in the holder).
  virtual HRESULT CreateMaterial(TERef& holder);
  // Appends a new TREMaterialTextureLink with the reference text and role
  // of each registered link, in order.
  void GetTextureLinks(TEObjectList* list) const;
  // Each registered link takes the reference text of the list's last
  // TREMaterialTextureLink of its role; links without a match stay.
  void SetTextureLinks(const TEObjectList* list);

  const std::vector<TREMaterialTextureLink*>& GetTextureLinkRegister() const { return textureLinks_; }

 protected:
  // Enters an embedded link into the register with its role; the resource
  // becomes its owner and notify target. Constructors register their links
  // in declaration order.
  void RegisterTextureLink(TREMaterialTextureLink* link, int32_t role);

 private:
  std::vector<TREMaterialTextureLink*> textureLinks_;  // members, not owned
};

// Names a material resource; offers the manager's material list.
class TREMaterialLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREMaterialLink, TREResourceLink, 0x41060c)

 public:
  uint32_t GetTargetClassId() override { return TREMaterialResource::kClassId; }

 protected:
  uint32_t GetListClassId() const override { return TREMaterialResourceList::kClassId; }
};

// Every material class with a factory, and the families' program names.
void RegisterMaterialClasses();
