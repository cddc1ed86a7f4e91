// The resource manager: the registry through which every resource is found at
// run time. It owns the loaded libraries, a table of the registered resources
// by name and one by id, a set of typed selection lists it keeps filled with
// the resources each accepts, and the chain of resource links attached to it.
//
// Names are keyed by the djb2 hash of their exact bytes and compared without
// regard to case within that key, so a lookup in another letter case finds a
// resource only when its key happens to be equal.
//
// No lock: the manager is used from one thread at a time.
#pragma once
#include <cstdint>

#include "base/Object/EHashMap.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Resource/EResource.h"
#include "base/Text/EString.h"

class TELibrary;
class TEResourceLink;
class TEResourceManager;

// The typed resource lists (TEResourceList or derived) of a manager.
class TEResourceSelectionList : public TEObjectList {
  TE_CLASS_INFO(TEResourceSelectionList, TEObjectList, 0x405949)

 public:
  // The item as a resource list; null when absent or of another kind.
  TEResourceList* GetList(int32_t index) const;
};

// The libraries a manager has loaded.
class TELibraryList : public TEObjectList {
  TE_CLASS_INFO(TELibraryList, TEObjectList, 0x405948)

 public:
  // Activate / Deactivate of every library in list order, stopping at the
  // first negative result, which is returned; 0 otherwise.
  virtual HRESULT ActivateAll(TEResourceManager* manager);
  virtual HRESULT DeactivateAll();

  // The item as a library; null when absent or of another kind.
  TELibrary* GetLibrary(int32_t index) const;
};

class TEResourceManager : public TEObject {
  TE_CLASS_INFO(TEResourceManager, TEObject, 0x909544)

 public:
  static constexpr uint32_t kFlagActive = 1;

  TEResourceManager();
  TEResourceManager(const TEResourceManager&) = delete;
  TEResourceManager& operator=(const TEResourceManager&) = delete;
  // Deactivates when active, stops being the process-wide manager, detaches
  // every library attached to it (in its list or not), its registered
  // resources and the links attached to it (none keeps a pointer to it), then
  // releases its members.
  ~TEResourceManager() override;

  // The resource's ResolveLinks / ReleaseLinks.
  virtual HRESULT ResolveResourceLinks(TEResource* resource);
  virtual HRESULT ReleaseResourceLinks(TEResource* resource);
  // E_FAIL when active; else activates the libraries and resolves the links
  // of every registered resource; 0.
  virtual HRESULT Activate();
  // E_FAIL when not active; else releases the links of every registered
  // resource and deactivates the libraries; 0.
  virtual HRESULT Deactivate();
  // Brackets a batch of registrations: while the use count is above 0,
  // registered resources wait in the pending list and are resolved (when
  // active), in registration order, when ReleaseUse brings it back to 0.
  // Both return the new count; ReleaseUse at 0 changes nothing.
  virtual int32_t AddUse();
  virtual int32_t ReleaseUse();

  // Registers the resource under the name and id: E_FAIL for a null resource
  // or name, a resource already attached, a name already registered (silent)
  // or an id other than -1 already registered (with a level-4 message).
  // Otherwise sets the id and name, files it in both tables, attaches itself
  // as owner, adds it to every accepting selection list and resolves its
  // links (when active and no batch is open) or queues it; 0.
  HRESULT RegisterResource(TEResource* resource, const char* name, int32_t id);
  // E_FAIL for a null resource or one not attached to this manager;
  // otherwise releases its links (when active), removes it from the tables,
  // the selection lists and the pending list and detaches it; 0.
  HRESULT UnregisterResource(TEResource* resource);
  // E_FAIL when the new name is registered already or the resource is
  // attached to another owner. A registered resource moves to the key of its
  // new name; an unattached one is only renamed. 0.
  HRESULT RenameResource(TEResource* resource, const char* newName);
  // The registered resource of that name (see above); null for a null name.
  TEResource* FindResource(const char* name) const;
  TEResource* FindResourceById(int32_t id) const;
  TEResource* FindResourceBySecondName(const char* text) const;
  // The resource of the kind by its full name, else by its second name among
  // the resources of the kind: a name shared with resources of other kinds
  // (a shader program, a material) still finds it.
  TEResource* FindResourceOfKind(const char* name, uint32_t classId) const;
  // The last loaded library whose name equals the text without regard to
  // case (two texts without characters match too).
  TELibrary* FindLibrary(const char* name) const;
  // E_FAIL for a null library, one already in the list or a name already
  // loaded. Renames the library (and its resources) when the name differs,
  // appends it, attaches it and activates it when the manager is active; 0.
  HRESULT AddLibrary(const char* name, TELibrary* library);
  // Loads the file with the registered library class that claims its
  // extension and adds it under its upper-cased file title. Null when no class
  // claims it, the title is loaded already (level-1 message), or loading or
  // adding fails. The library list holds the result.
  TELibrary* LoadLibrary(const char* path);
  // Looks the target of every attached, caching link of the chain up again.
  void RefreshLinks();
  // The most recently attached link; the others follow through GetNext.
  TEResourceLink* GetLinkHead() const { return linkHead_; }

  uint32_t GetFlags() const { return flags_; }
  bool IsActive() const { return (flags_ & kFlagActive) != 0; }
  int32_t GetUseCount() const { return useCount_; }
  // The tables hold only resources registered here: they are filled only by
  // the manager.
  const TEResourceNameHashMap& GetNameMap() const { return nameMap_; }
  const TEResourceIDHashMap& GetIdMap() const { return idMap_; }
  TEResourceList& GetPendingList() { return pending_; }
  TELibraryList& GetLibraries() { return libraries_; }
  // Derived managers add their typed lists here in their constructors.
  TEResourceSelectionList& GetSelectionSet() { return selectionSet_; }
  const TEClassCreatorList& GetLibraryClasses() const { return libraryClasses_; }

 protected:
  uint32_t flags_ = 0;
  TEString text_;
  TEResourceNameHashMap nameMap_;
  TEResourceIDHashMap idMap_;
  int32_t useCount_ = 0;
  TEResourceList pending_;
  TEString secondText_;
  // Every registered class derived from TELibrary, listed at construction.
  TEClassCreatorList libraryClasses_;
  TELibraryList libraries_;
  TEResourceLink* linkHead_ = nullptr;
  TEResourceSelectionList selectionSet_;

 private:
  friend class TEResourceLink;
  friend class TELibrary;

  // Every library attached to this manager (through AddLibrary or its own
  // AttachToManager), most recent first; not counted.
  TELibrary* attachedHead_ = nullptr;

  void AddToSelection(TEResource* resource);
  void RemoveFromSelection(TEResource* resource);
};

// The process-wide manager: when there is none, creates one by class id
// through the class registry into `reference` and makes it the process-wide
// manager (the registry's failure when the id is not registered, E_FAIL when
// it creates no manager). Otherwise E_FAIL, `reference` untouched, when the
// existing manager is not of the class; else `reference` takes a counted
// reference to it. 0 on success.
HRESULT GetResourceManager(uint32_t classId, TERef& reference);
// The process-wide manager (not counted), or null.
TEResourceManager* GetProcessResourceManager();
