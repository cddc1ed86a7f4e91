// The render engine's resource link: the base of its typed links (meshes,
// materials, models, textures, animations, fonts, images, colliders) and of
// the game's. It adds only its class identity.
#pragma once
#include <cstdint>

#include "base/Resource/ELink.h"
#include "base/Resource/EResource.h"

class TREResourceLink : public TEResourceLink {
  TE_CLASS_INFO(TREResourceLink, TEResourceLink, 0x410041)
};

// A link to one render resource class, offering the manager's list of it.
class TRETypedRenderLink : public TREResourceLink {
 public:
  // The manager's list of the class appended; its count (0 without one).
  int32_t CollectCandidates(TEResourceList* list) override;
  // Resources of the link's class only.
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(GetTargetClassId());
  }

 protected:
  virtual uint32_t GetListClassId() const = 0;
};

// Texture resources (TRETextureResource and derived classes).
class TRETextureLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TRETextureLink, TREResourceLink, 0x41006a)

 public:
  uint32_t GetTargetClassId() override { return 0x41003d; }

 protected:
  uint32_t GetListClassId() const override { return 0x41003e; }
};

// Mesh resources.
class TREMeshLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREMeshLink, TREResourceLink, 0x410048)

 public:
  uint32_t GetTargetClassId() override { return 0x410035; }

 protected:
  uint32_t GetListClassId() const override { return 0x410044; }
};

void RegisterResourceLinkClasses();
