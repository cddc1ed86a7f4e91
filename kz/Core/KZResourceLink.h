// The engine's resource link, and the activation counts packs keep on render
// resources.
//
// TKZResourceLink finds
// its target by resource id in the resource manager's id table instead of by
// reference text, and holds the target it found; the game's typed links
// derive from it and name the class they accept (GetTargetClassId).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Resource/EResource.h"
#include "base/Resource/ELink.h"
#include "base/Text/EString.h"
#include "kz/World/KZResource.h"

class TEResourceList;
class TEResourceManager;
class TEStorageStream;
class TEStrings;

// Adds delta (+1 or -1) to a render resource's activation count, then lets
// its render resource manager decide again whether it is attached to the
// device. Nothing for a resource that is not a render resource.
void ChangeRenderNeedCount(TEResource* resource, int32_t delta);

class TKZResourceLink : public TEResourceLink {
  TE_CLASS_INFO(TKZResourceLink, TEResourceLink, 0x400008C)

 public:
  // Code of the message NotifyChanged sends.
  static constexpr int32_t kChangedCode = 0x50007;

  TKZResourceLink() = default;
  ~TKZResourceLink() override;

  // 19 resource id (default -1), 20 name, 21 kind (default 0).
  void SerializeFields(TEStorageStream* stream) override;
  // Sends {sender: the link, code 0x50007} to the notify target, if any.
  void NotifyChanged() override;
  // djb2 of the target's name, class name and decimal id run together; 0
  // without a target.
  uint32_t GetTargetHash() override;
  // Appends every resource registered with the manager that is of the class
  // the link accepts; the count appended.
  int32_t CollectCandidates(TEResourceList* list) override;
  // Adds each candidate's name with value 0 to the visitor; the visitor's
  // count (0 without a visitor).
  int32_t ForEachCandidate(TEStrings* visitor) override;
  // Releases the target. A link that the inherited Attach put into the
  // manager's chain also leaves it. 0.
  HRESULT Detach() override;

  // Sets the owner and remembers the manager; with an id other than -1 holds
  // the manager's resource of that id as target when it is of the accepted
  // class, taking over its kind when the kinds agree (either one 0, or equal).
  // An id the manager does not hold leaves the link without a target. 0.
  virtual HRESULT AttachById(TEObject* owner, TEResourceManager* manager);
  // Nothing without a target; otherwise forgets it, resets id (-1), name and
  // kind (0) and notifies.
  void Clear();

  int32_t GetResourceId() const { return resourceId_; }
  void SetResourceId(int32_t id) { resourceId_ = id; }
  int32_t GetKind() const { return kind_; }
  void SetKind(int32_t kind) { kind_ = kind; }
  const TEString& GetTargetName() const { return name_; }
  void SetTargetName(const char* name) { name_ = name; }
  TEResource* GetTarget() const { return static_cast<TEResource*>(target_.Get()); }
  TEResourceManager* GetAttachedManager() const { return idManager_; }

 private:
  int32_t resourceId_ = -1;
  int32_t kind_ = 0;
  TERef target_;
  TEString name_;
  TEResourceManager* idManager_ = nullptr;  // not held
};
