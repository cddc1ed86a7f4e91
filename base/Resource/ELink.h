// Links: small objects by which one object refers to another.
//
// TELink knows its owner and the object it notifies when it changes.
// TEResourceLink refers to a resource by its reference text, the resource's
// full registered name "[LIBRARY]rest" (for example "[SYSTEM]TX\5"); "[]rest"
// stands for the library of the object that owns the link. Attached to the
// resource manager, a link finds its target by that text and usually caches
// it.
//
// Every pointer a link holds without counting is kept safe from the other
// side: the manager detaches the links of its chain when it goes, a resource
// clears the caches of the links that cache it, and a library clears itself
// from the links that name it. A link that goes detaches itself.
//
// No lock: links are attached, detached and refreshed on the thread that owns
// the resource manager.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Text/EString.h"

class TELibrary;
class TEResource;
class TEResourceList;
class TEResourceManager;
class TEStorageStream;
class TEStrings;

class TELink : public TEObject {
  TE_CLASS_INFO(TELink, TEObject, 0x400042)

 public:
  TELink() = default;
  TELink(const TELink&) = delete;
  TELink& operator=(const TELink&) = delete;

  // Tells the notify target that the link changed; nothing here.
  virtual void NotifyChanged();
  // A hash that identifies the target; 0 here.
  virtual uint32_t GetTargetHash();
  virtual void SetOwner(TEObject* owner);
  virtual TEObject* GetOwner();
  virtual const TEObject* GetOwner() const;
  // Stores the target; a link without an owner takes a non-null target as
  // its owner too.
  virtual void SetNotifyTarget(TEObject* target);
  virtual TEObject* GetNotifyTarget();
  virtual const TEObject* GetNotifyTarget() const;
  // The class of object the link accepts: any object (0x400009) here.
  virtual uint32_t GetTargetClassId();

 protected:
  TEObject* owner_ = nullptr;         // not counted
  TEObject* notifyTarget_ = nullptr;  // not counted
};

class TEResourceLink : public TELink {
  TE_CLASS_INFO(TEResourceLink, TELink, 0x405947)

 public:
  // Code of the message NotifyChanged sends.
  static constexpr int32_t kChangedCode = 0x10001;

  TEResourceLink() = default;
  // Detaches and lets go of its library.
  ~TEResourceLink() override;

  // The reference text as property 20.
  void SerializeFields(TEStorageStream* stream) override;
  // Notifies the notify target with {sender: the link, code 0x10001}.
  void NotifyChanged() override;
  // djb2 of the target's name, class name and id in decimal, run together;
  // 0 without a target.
  uint32_t GetTargetHash() override;

  // Appends the resources the link could point to; the count appended. None
  // here; typed links collect the registered resources of their class.
  virtual int32_t CollectCandidates(TEResourceList* list);
  // Collects the candidates, then adds each one's name to the visitor with
  // the resource's id as the value. Returns what CollectCandidates returned.
  virtual int32_t ForEachCandidate(TEStrings* visitor);
  // Whether the link may point to the resource; false here.
  virtual bool AcceptsResource(TEResource* resource);
  // Sets the owner, stores manager and library, expands a "[]" text to name
  // the library (then forgets the library), looks the target up when caching
  // and enters the manager's chain. A link already attached is detached
  // first. 0.
  virtual HRESULT Attach(TEObject* owner, TEResourceManager* manager, TELibrary* library);
  // Leaves the manager's chain and clears library, cached target and
  // manager; 0.
  virtual HRESULT Detach();

  // Null when not attached; the cached target when caching; else a lookup.
  TEResource* GetResource();
  // Looks the text up in the manager's name table ("[]rest" as the library's
  // full name when the library is known). Null when not attached or for an
  // empty text.
  TEResource* FindResource();
  // Points the link at the resource (null clears it). The text is the
  // resource's name, cut to "[]rest" when its library part is exactly the
  // link's library's name. A change of text notifies.
  void SetTarget(TEResource* resource);
  // As SetTarget with a name; the target is the manager's entry for the name
  // as given.
  void SetTargetByName(const char* name);
  // The text with a "[]" prefix expanded to the library's name when the
  // library is known; otherwise the text.
  void GetFullReference(TEString& out) const;
  // Replaces a "[]rest" text by its full form when the library is known.
  void ExpandOwnLibrary();
  // Looks the target up again (caching, attached links); the manager's
  // RefreshLinks calls it.
  void Refresh();

  const TEString& GetReference() const { return text_; }
  // The library of the object that owns the link (not counted).
  TELibrary* GetLibrary() const { return library_; }
  void SetLibrary(TELibrary* library);
  TEResourceManager* GetManager() const { return manager_; }
  bool IsAttached() const { return manager_ != nullptr; }
  bool IsCaching() const { return caching_ != 0; }
  void SetCaching(bool caching) { caching_ = caching ? 1 : 0; }
  TEResource* GetCachedTarget() const { return cached_; }
  TEResourceLink* GetNext() const { return next_; }
  TEResourceLink* GetPrevious() const { return previous_; }

 private:
  friend class TEResource;
  friend class TELibrary;
  friend class TEResourceManager;

  // Caches the resource and moves the link into that resource's list of
  // caching links.
  void SetCachedTarget(TEResource* resource);
  // The name cut to "[]rest" when its library part is the library's name.
  TEString CutOwnLibrary(const char* name) const;
  // Replaces the text when it differs (null and "" are equal) and notifies.
  bool ChangeText(const TEString& text);

  TELibrary* library_ = nullptr;
  TEResourceManager* manager_ = nullptr;
  uint8_t caching_ = 1;
  TEResource* cached_ = nullptr;
  TEString text_;
  // The manager's chain of attached links.
  TEResourceLink* next_ = nullptr;
  TEResourceLink* previous_ = nullptr;
  // The links caching the same resource, and the links naming the same
  // library; they let the resource and the library clear these pointers.
  TEResourceLink* nextCaching_ = nullptr;
  TEResourceLink* previousCaching_ = nullptr;
  TEResourceLink* nextOfLibrary_ = nullptr;
  TEResourceLink* previousOfLibrary_ = nullptr;
};
