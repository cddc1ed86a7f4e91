// Render resources: every render-engine asset derives from TREResource, and
// the render resource manager keeps them in typed lists. What exists here is
// the class identity, the data object and the typed-list pattern; device
// attachment and the manager come with the render resources.
#pragma once
#include <cstdint>

#include "base/Resource/EResource.h"

class TREResource : public TEResource {
  TE_CLASS_INFO(TREResource, TEResource, 0x410025)

 public:
  TREResource() = default;

  // The data object as property 9.
  void SerializeData(TEStorageStream* stream) override;
  int32_t GetDataSize() override { return 0; }

  TERef dataObject;
};

// A list of render resources of one class (and its derived classes).
class TREResourceList : public TEResourceList {
  TE_CLASS_INFO(TREResourceList, TEResourceList, 0x410027)

 public:
  bool Accepts(TEResource* resource) override;
  bool AcceptsClass(uint32_t classId) override;
  virtual uint32_t GetItemClassId() const { return TREResource::kClassId; }
};

// The typed list of that class among the process-wide resource manager's
// lists (the render resource manager's), or null.
TREResourceList* FindRenderResourceList(uint32_t listClassId);
