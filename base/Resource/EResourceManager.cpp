/*
 * Keeps the tables through which resources are found by name, second name or id, and carries
 * libraries and links through activation and teardown. Registering files a resource in the tables,
 * attaches it and offers it to the selection lists; its links are then resolved at once, when the
 * use count returns to 0, or on activation. Unregistering undoes these steps with the links first,
 * while the tables are still complete. Loading a library picks a class by the file, reads it and
 * adds it under its file title. One manager can serve the whole process through an uncounted
 * global pointer.
 */
#include "base/Resource/EResourceManager.h"

#include <strings.h>

#include <cstring>

#include "base/Resource/ELibrary.h"
#include "base/Resource/ELink.h"
#include "base/Storage/EFileName.h"
#include "base/System/EDebug.h"

namespace {

// Not counted: the references handed out keep the manager alive, and its destructor clears this
// pointer.
TEResourceManager* g_processManager = nullptr;

// Byte-wise text equality in which null and "" are equal.
bool EResourceManagerSameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// Callbacks for ForEach take the manager as an untyped pointer, so the calls must pass a
// TEResourceManager.
void ResolveOne(TEObject* object, void* manager) {
  if (TEResource* resource = AsResource(object))
    static_cast<TEResourceManager*>(manager)->ResolveResourceLinks(resource);
}

void ReleaseOne(TEObject* object, void* manager) {
  if (TEResource* resource = AsResource(object))
    static_cast<TEResourceManager*>(manager)->ReleaseResourceLinks(resource);
}

void DetachOne(TEObject* object, void* manager) {
  TEResource* resource = AsResource(object);
  // DetachOwner does not look at its argument, so the owner is compared here to leave resources of
  // another owner alone.
  if (resource && resource->GetOwner() == manager) resource->DetachOwner(static_cast<TEObject*>(manager));
}

// Debug texts longer than the queue takes would be dropped whole.
void WriteCut(int32_t level, TEString& text) {
  // A text of exactly kDebugMaxLength characters is already too long and loses its last one.
  if (text.Length() >= kDebugMaxLength) text.Truncate(kDebugMaxLength - 1);
  DebugWrite(level, text.CStr());
}

}  // namespace

// ---------------------------------------------------------------------------
// Selection set and library list

TEResourceList* TEResourceSelectionList::GetList(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TEResourceList::kClassId) ? static_cast<TEResourceList*>(item) : nullptr;
}

TELibrary* TELibraryList::GetLibrary(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TELibrary::kClassId) ? static_cast<TELibrary*>(item) : nullptr;
}

HRESULT TELibraryList::ActivateAll(TEResourceManager*) {
  for (int32_t i = 0; i < count_; ++i) {
    TELibrary* library = GetLibrary(i);
    if (!library) continue;
    const HRESULT result = library->Activate();
    // The first failure ends the walk: libraries before it stay activated and those after it are
    // not tried.
    if (result < 0) return result;
  }
  return S_OK;
}

HRESULT TELibraryList::DeactivateAll() {
  for (int32_t i = 0; i < count_; ++i) {
    TELibrary* library = GetLibrary(i);
    if (!library) continue;
    const HRESULT result = library->Deactivate();
    if (result < 0) return result;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// TEResourceManager

TEResourceManager::TEResourceManager() { ListClassesDerivedFrom(&libraryClasses_, TELibrary::kClassId); }

TEResourceManager::~TEResourceManager() {
  // The flag goes first, so the unregistering further down finds the manager inactive and does not
  // release the same links a second time.
  if (IsActive()) {
    flags_ &= ~kFlagActive;
    nameMap_.ForEach(&ReleaseOne, this);
    libraries_.DeactivateAll();
  }
  if (g_processManager == this) g_processManager = nullptr;
  // Nothing that outlives the manager may keep a pointer to it: every
  // library attached to it, also one attached by itself and not in the list,
  // is detached (which unregisters its resources), then every resource still
  // registered.
  while (TELibrary* library = attachedHead_) {
    // Detaching may drop the last other reference, and the library is still examined afterwards.
    // The loop ends because each pass takes the head out of the chain, by force if need be.
    TERef hold(library);
    library->DetachFromManager();
    // A library class whose detaching left it in the chain is cut loose.
    if (attachedHead_ == library) {
      library->flags_ &= ~TELibrary::kFlagAttached;
      library->UnlinkFromManager();
    }
  }
  // Runs after the libraries have unregistered their own resources, so it meets what is still in
  // the name table.
  nameMap_.ForEach(&DetachOne, this);
  while (linkHead_) linkHead_->Detach();
}

HRESULT TEResourceManager::ResolveResourceLinks(TEResource* resource) {
  return resource ? resource->ResolveLinks() : E_FAIL;
}

HRESULT TEResourceManager::ReleaseResourceLinks(TEResource* resource) {
  return resource ? resource->ReleaseLinks() : E_FAIL;
}

HRESULT TEResourceManager::Activate() {
  if (IsActive()) return E_FAIL;
  // Set before the libraries start, so a resource they register now is resolved at once. The pass
  // over the name table then reaches it again; the base ResolveLinks answers E_FAIL and changes
  // nothing, and overrides must tolerate that repeat as well.
  flags_ |= kFlagActive;
  libraries_.ActivateAll(this);
  nameMap_.ForEach(&ResolveOne, this);
  return S_OK;
}

HRESULT TEResourceManager::Deactivate() {
  if (!IsActive()) return E_FAIL;
  flags_ &= ~kFlagActive;
  // Links are released before the libraries are deactivated, the reverse of Activate.
  nameMap_.ForEach(&ReleaseOne, this);
  libraries_.DeactivateAll();
  return S_OK;
}

// While the count is above 0, newly registered resources wait in pending_, so a group that refers
// to each other can be registered completely before any link is looked up.
int32_t TEResourceManager::AddUse() { return ++useCount_; }

int32_t TEResourceManager::ReleaseUse() {
  if (useCount_ <= 0) return useCount_;
  // With two uses open and three resources registered, the first release resolves nothing and the
  // second resolves all three. On an inactive manager the batch is simply dropped, since Activate
  // walks the whole name table.
  if (--useCount_ == 0) {
    // Taken out first: resolving may register further resources.
    TEResourceList batch;
    batch.AddList(pending_);
    pending_.SetCount(0);
    if (IsActive())
      for (int32_t i = 0; i < batch.GetCount(); ++i)
        if (TEResource* resource = batch.GetResource(i)) ResolveResourceLinks(resource);
  }
  return useCount_;
}

void TEResourceManager::AddToSelection(TEResource* resource) {
  for (int32_t i = 0; i < selectionSet_.GetCount(); ++i) {
    // The reference keeps the list alive while its virtual methods run, even if they change the
    // selection set.
    TERef hold(selectionSet_.GetList(i));
    auto* list = static_cast<TEResourceList*>(hold.Get());
    if (list && list->Accepts(resource)) list->Add(resource);
  }
}

void TEResourceManager::RemoveFromSelection(TEResource* resource) {
  for (int32_t i = 0; i < selectionSet_.GetCount(); ++i) {
    TERef hold(selectionSet_.GetList(i));
    auto* list = static_cast<TEResourceList*>(hold.Get());
    if (list && list->Accepts(resource)) list->Remove(resource);
  }
}

HRESULT TEResourceManager::RegisterResource(TEResource* resource, const char* name, int32_t id) {
  if (!resource || !name || resource->IsAttached() || FindResource(name)) return E_FAIL;
  // An id of -1 means none; any number of resources may have it, and they are not filed in the id
  // table.
  if (id != -1) {
    if (TEResource* existing = AsResource(idMap_.Find(id))) {
      TEString message(resource->GetSecondName());
      message.AppendCString(": Double Resource ID found! (existing:");
      message.Append(existing->GetSecondName());
      message.AppendCString(" / ");
      message.Append(existing->GetName());
      message.AppendCString(" ID:");
      message.AppendInt(id);
      message.AppendCString(")");
      if (existing->GetClassId() != resource->GetClassId()) {
        message.AppendCString(" Oh, and they also are from total different classes! This is nuts, homes!");
        message.AppendCString("existing:");
        message.AppendCString(existing->GetClassName());
        message.AppendCString(", new one: ");
        message.AppendCString(resource->GetClassName());
      }
      WriteCut(kDebugWarning, message);
      return E_FAIL;
    }
  }
  TERef hold(resource);
  resource->SetId(id);
  if (!EResourceManagerSameText(resource->GetName().CStr(), name)) {
    const TEString copy(name);  // the text may live inside the resource
    resource->SetName(copy.CStr());
  }
  // The table gets just the resource and takes the key from it, so the name must be set before
  // this.
  nameMap_.Insert(resource);
  if (id != -1) idMap_.Insert(id, resource);
  resource->AttachOwner(this);
  AddToSelection(resource);
  // Resolving comes last, when the resource can already be found by name and has its owner.
  if (useCount_ > 0)
    pending_.Add(resource);
  else if (IsActive())
    ResolveResourceLinks(resource);
  return S_OK;
}

HRESULT TEResourceManager::UnregisterResource(TEResource* resource) {
  if (!resource || !resource->IsAttached() || resource->GetOwner() != this) return E_FAIL;
  TERef hold(resource);  // the tables may hold the last other reference
  // Done while the resource is still filed and attached.
  if (IsActive()) ReleaseResourceLinks(resource);
  if (Succeeded(nameMap_.Remove(resource))) {
    // The id may have been changed since registration: never leave a stale
    // pointer in the id table.
    if (idMap_.Find(resource->GetId()) == resource)
      idMap_.Erase(resource->GetId());
    else
      idMap_.EraseResource(resource);
    RemoveFromSelection(resource);
  }
  resource->DetachOwner(this);
  // Otherwise the final ReleaseUse would resolve the links of a resource that is no longer
  // registered.
  pending_.Remove(resource);
  return S_OK;
}

HRESULT TEResourceManager::RenameResource(TEResource* resource, const char* newName) {
  // A registered resource cannot be renamed to the name it already has, because the lookup finds
  // the resource itself.
  if (!resource || FindResource(newName)) return E_FAIL;
  const TEString copy(newName);  // the text may live inside the resource
  if (!resource->IsAttached()) {
    resource->SetName(copy.GetCharacters());
    return S_OK;
  }
  if (resource->GetOwner() != this) return E_FAIL;
  TERef hold(resource);
  // The resource leaves the table before its name changes, as it would otherwise stay filed under
  // the old one. The selection lists are asked again under the new name. Links are not refreshed
  // here.
  if (Succeeded(nameMap_.Remove(resource))) {
    RemoveFromSelection(resource);
    resource->SetName(copy.GetCharacters());
    nameMap_.Insert(resource);
    AddToSelection(resource);
  }
  return S_OK;
}

TEResource* TEResourceManager::FindResource(const char* name) const {
  return name ? AsResource(nameMap_.Find(name)) : nullptr;
}

TEResource* TEResourceManager::FindResourceById(int32_t id) const {
  return static_cast<TEResource*>(idMap_.Find(id));  // only resources are filed here
}

TEResource* TEResourceManager::FindResourceBySecondName(const char* text) const {
  return AsResource(nameMap_.FindBySecondName(text));
}

TEResource* TEResourceManager::FindResourceOfKind(const char* name, uint32_t classId) const {
  if (!name) return nullptr;
  // A resource found by name but of another class does not end the search; the second names are
  // tried next, limited to the wanted class.
  if (TEResource* found = FindResource(name); found && found->IsKindOf(classId)) return found;
  return AsResource(nameMap_.FindBySecondName(name, classId));
}

TELibrary* TEResourceManager::FindLibrary(const char* name) const {
  for (int32_t i = libraries_.GetCount() - 1; i >= 0; --i) {
    TELibrary* library = libraries_.GetLibrary(i);
    if (!library) continue;
    const char* own = library->GetName().GetCharacters();
    // When either text is missing, the two match just if both are; strcasecmp is reached with two
    // real texts.
    if (!own || !name ? own == name : strcasecmp(own, name) == 0) return library;
  }
  return nullptr;
}

HRESULT TEResourceManager::AddLibrary(const char* name, TELibrary* library) {
  if (!library || libraries_.IndexOf(library) >= 0 || FindLibrary(name)) return E_FAIL;
  if (library->IsAttached()) return E_FAIL;  // it belongs to another manager
  TERef hold(library);
  if (!EResourceManagerSameText(library->GetName().CStr(), name)) {
    const TEString copy(name);
    library->SetName(this, copy.CStr());
  }
  // Listed and attached before it is activated, so activation runs with the manager already set.
  // If the manager is inactive, its later Activate does this step.
  libraries_.Add(library);
  library->AttachToManager(this);
  if (IsActive()) library->Activate();
  return S_OK;
}

TELibrary* TEResourceManager::LoadLibrary(const char* path) {
  TEString extension;
  // The extension itself is not used further; a path from which none can be extracted is refused.
  if (!path || Failed(ExtractFileExtension(path, extension))) return nullptr;

  TERef created;
  // IsMyFileType is a member, so an object of each class is created to ask it. The search runs
  // from the last class listed and stops at the first that accepts the path.
  for (int32_t i = libraryClasses_.count - 1; i >= 0 && !created; --i) {
    TERef candidate;
    if (Failed(CreateObjectByClassId(libraryClasses_.items[i].classId, candidate))) continue;
    TELibrary* library = candidate.As<TELibrary>();
    if (library && library->IsMyFileType(path)) created = candidate;
  }
  TELibrary* library = created.As<TELibrary>();
  if (!library) return nullptr;

  // The library's name is the file title in upper case.
  const char* title = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') title = p + 1;
  // Searched in the title, so a dot in a folder name does not count. For example,
  // "D:\data.old/system.tx.lib" gives the title "system.tx.lib" and the name "SYSTEM.TX".
  const char* dot = std::strrchr(title, '.');
  TEString fileTitle;
  fileTitle.AssignN(title, static_cast<int32_t>(dot ? dot - title : std::strlen(title)));
  TEString name;
  name.AssignUpper(fileTitle.CStr());

  // AddLibrary would refuse the duplicate too, but checking here saves reading the file and allows
  // a message with both paths.
  if (TELibrary* loaded = FindLibrary(name.CStr())) {
    TEString message("Error loading libary: ");
    message.AppendCString(path);
    message.AppendCString(" A library with an identical name is alread loaded: ");
    message.Append(loaded->GetPath());
    WriteCut(kDebugError, message);
    return nullptr;
  }
  // Read first and added second, so a library that fails to load never enters the list. The
  // pointer returned is not counted.
  if (Failed(library->Load(path)) || Failed(AddLibrary(name.CStr(), library))) return nullptr;
  return library;
}

void TEResourceManager::RefreshLinks() {
  // The next link is read after the refresh, so Refresh must leave the link in the chain.
  for (TEResourceLink* link = linkHead_; link; link = link->GetNext()) link->Refresh();
}

// ---------------------------------------------------------------------------
// Process-wide manager

HRESULT GetResourceManager(uint32_t classId, TERef& reference) {
  // The first successful call fixes the class of the manager; later calls succeed if that manager
  // is of the class they ask for. Once it is destroyed, the next call creates a new one.
  if (!g_processManager) {
    TERef created;
    const HRESULT result = CreateObjectByClassId(classId, created);
    if (Failed(result)) return result;
    TEResourceManager* manager = created.As<TEResourceManager>();
    if (!manager) return E_FAIL;
    reference = created;
    g_processManager = manager;
    return S_OK;
  }
  if (!g_processManager->IsKindOf(classId)) return E_FAIL;
  reference = g_processManager;
  return S_OK;
}

// Null until GetResourceManager has created one; the caller gets no reference and must not keep
// the pointer past the manager's life.
TEResourceManager* GetProcessResourceManager() { return g_processManager; }
