/*
 * Holds references to resources as text such as "[lib]door" and resolves them through a manager.
 * Attach supplies the manager and, with caching on, looks the target up at once; before that
 * GetResource returns null. A link can sit in three doubly linked lists, headed by the manager, a
 * library and the cached resource, so each of these can reach the links that point at it. Setting
 * a target updates the cache before the text, and the notify target hears of it only when the text
 * differs.
 */
#include "base/Resource/ELink.h"

#include <cassert>
#include <cstring>

#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"

// ---------------------------------------------------------------------------
// TELink

void TELink::NotifyChanged() {}

uint32_t TELink::GetTargetHash() { return 0; }

void TELink::SetOwner(TEObject* owner) { owner_ = owner; }

TEObject* TELink::GetOwner() { return owner_; }

const TEObject* TELink::GetOwner() const { return owner_; }

void TELink::SetNotifyTarget(TEObject* target) {
  notifyTarget_ = target;
  // The notify target becomes the owner only when there is none yet. Clearing the target later
  // leaves the owner as it is.
  if (!GetOwner() && target) SetOwner(target);
}

TEObject* TELink::GetNotifyTarget() { return notifyTarget_; }

const TEObject* TELink::GetNotifyTarget() const { return notifyTarget_; }

uint32_t TELink::GetTargetClassId() { return TEObject::kClassId; }

// ---------------------------------------------------------------------------
// TEResourceLink

namespace {

// Null and empty text count as equal.
bool SameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// "[]rest" of more than two characters.
bool IsOwnLibraryForm(const TEString& text) {
  // "[]a" is the shortest text that passes; "[]" alone names no resource and is treated as plain
  // text.
  return text.Length() > 2 && std::strncmp(text.CStr(), "[]", 2) == 0;
}

}  // namespace

TEResourceLink::~TEResourceLink() {
  // Neighbours in the lists hold plain pointers to this link, so it must leave all of them before
  // it goes.
  Detach();
  SetCachedTarget(nullptr);
  SetLibrary(nullptr);
}

void TEResourceLink::SerializeFields(TEStorageStream* stream) { stream->SerializeString(text_, 20); }

void TEResourceLink::NotifyChanged() {
  if (!notifyTarget_) return;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = this;
  message.code = kChangedCode;
  notifyTarget_->Notify(&message);
}

uint32_t TEResourceLink::GetTargetHash() {
  TEResource* target = GetResource();
  if (!target) return 0;
  // Built from the resource found and not from text_, so "[]door" and "[lib]door" leading to the
  // same resource give the same hash.
  TEString text(target->GetName());
  text.AppendCString(target->GetClassName());
  text.AppendInt(target->GetId());
  return HashStringDjb2(text.CStr());
}

int32_t TEResourceLink::CollectCandidates(TEResourceList*) { return 0; }

int32_t TEResourceLink::ForEachCandidate(TEStrings* visitor) {
  // The list is filled by CollectCandidates, which finds nothing here until a derived link
  // overrides it. A null visitor still yields its result.
  TEResourceList candidates;
  const int32_t result = CollectCandidates(&candidates);
  if (visitor)
    for (int32_t i = 0; i < candidates.GetCount(); ++i)
      if (TEResource* candidate = candidates.GetResource(i))
        visitor->Add(candidate->GetName().CStr(), candidate->GetId());
  return result;
}

bool TEResourceLink::AcceptsResource(TEResource*) { return false; }

HRESULT TEResourceLink::Attach(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  if (IsAttached()) Detach();
  SetOwner(owner);
  manager_ = manager;
  SetLibrary(library);
  // The library serves only to spell out the text: with library "lib", "[]door" becomes
  // "[lib]door". The link then lets go of it, so library_ is null after Attach.
  if (library_) {
    TEString full;
    GetFullReference(full);
    text_ = full;
    SetLibrary(nullptr);
  }
  // Comes after the expansion and after manager_ is set, since the search uses both.
  if (caching_) SetCachedTarget(FindResource());
  if (manager_) {
    next_ = manager_->linkHead_;
    previous_ = nullptr;
    if (next_) next_->previous_ = this;
    manager_->linkHead_ = this;
  }
  return S_OK;
}

HRESULT TEResourceLink::Detach() {
  // Leaving the chain needs manager_, which is therefore cleared last. Text and owner stay, so the
  // link can be attached again.
  if (manager_) {
    if (previous_)
      previous_->next_ = next_;
    else if (manager_->linkHead_ == this)
      manager_->linkHead_ = next_;
    if (next_) next_->previous_ = previous_;
  }
  next_ = nullptr;
  previous_ = nullptr;
  SetLibrary(nullptr);
  SetCachedTarget(nullptr);
  manager_ = nullptr;
  return S_OK;
}

TEResource* TEResourceLink::GetResource() {
  if (!manager_) return nullptr;
  // With caching on, null can mean that the last search found nothing; Refresh searches again.
  if (caching_) {
    // A cached target always knows this link (its destructor clears it).
    assert(!cached_ || previousCaching_ || cached_->cachingLinks_ == this);
    return cached_;
  }
  return FindResource();
}

TEResource* TEResourceLink::FindResource() {
  if (!manager_ || text_.IsEmpty()) return nullptr;
  if (IsOwnLibraryForm(text_) && library_) {
    TEString full;
    GetFullReference(full);
    return manager_->FindResource(full.CStr());
  }
  return manager_->FindResource(text_.CStr());
}

TEString TEResourceLink::CutOwnLibrary(const char* name) const {
  TEString text(name);
  TEString part;
  // With library "lib", "[lib]door" becomes "[]door", while "[other]door" stays whole. The
  // comparison respects case. GetFullReference turns the short form back.
  if (library_ && name && Succeeded(ParseBracketName(part, name)) &&
      std::strcmp(part.CStr(), library_->GetName().CStr()) == 0) {
    text = "[]";
    text.AppendCString(std::strchr(name, ']') + 1);
  }
  return text;
}

bool TEResourceLink::ChangeText(const TEString& text) {
  if (SameText(text.CStr(), text_.CStr())) return false;
  // Stored before the notification, so a receiver that asks the link back sees the new text.
  text_ = text;
  NotifyChanged();
  return true;
}

void TEResourceLink::SetTarget(TEResource* resource) {
  if (!resource) {
    if (text_.IsEmpty()) return;
    if (caching_) SetCachedTarget(nullptr);
    text_ = "";
    NotifyChanged();
    return;
  }
  const TEString text = CutOwnLibrary(resource->GetName().CStr());
  // Set even when the text stays the same, because a different resource may carry the same name.
  if (caching_) SetCachedTarget(resource);
  ChangeText(text);
}

void TEResourceLink::SetTargetByName(const char* name) {
  const TEString text = CutOwnLibrary(name);
  // The search uses the name as given, before the library part is cut. A name that is not found
  // still becomes the link's text, with no cached target.
  TEResource* target = manager_ && name ? manager_->FindResource(name) : nullptr;
  // The same text leaves the cache alone too, unlike SetTarget.
  if (SameText(text.CStr(), text_.CStr())) return;
  if (caching_) SetCachedTarget(target);
  ChangeText(text);
}

void TEResourceLink::GetFullReference(TEString& out) const {
  if (library_ && IsOwnLibraryForm(text_)) {
    TEString full("[");
    full.Append(library_->GetName());
    full.AppendChar(']');
    // Skips the two characters of "[]".
    full.AppendCString(text_.CStr() + 2);
    out = full;
    return;
  }
  out = text_;
}

void TEResourceLink::ExpandOwnLibrary() {
  if (!library_ || !IsOwnLibraryForm(text_)) return;
  TEString full;
  GetFullReference(full);
  // Written directly and not through ChangeText, as the reference still means the same and nobody
  // needs to be told.
  text_ = full;
}

void TEResourceLink::Refresh() {
  // A link without caching searches on each request and has nothing to refresh. The cache may
  // become null here if the name is gone.
  if (caching_ && manager_) SetCachedTarget(FindResource());
}

void TEResourceLink::SetLibrary(TELibrary* library) {
  if (library_ == library) return;
  if (library_) {
    // A link with no previous one is the head, so the library's own pointer moves on.
    // TELibrary::Dismantle relies on this to empty the list.
    if (previousOfLibrary_)
      previousOfLibrary_->nextOfLibrary_ = nextOfLibrary_;
    else
      library_->links_ = nextOfLibrary_;
    if (nextOfLibrary_) nextOfLibrary_->previousOfLibrary_ = previousOfLibrary_;
    nextOfLibrary_ = nullptr;
    previousOfLibrary_ = nullptr;
  }
  library_ = library;
  if (library_) {
    nextOfLibrary_ = library_->links_;
    if (nextOfLibrary_) nextOfLibrary_->previousOfLibrary_ = this;
    library_->links_ = this;
  }
}

void TEResourceLink::SetCachedTarget(TEResource* resource) {
  if (cached_ == resource) return;
  if (cached_) {
    // The same scheme as in SetLibrary, on the list headed by the cached resource. New links go in
    // at the front, so one without a previous link is the head, which the assertion in GetResource
    // checks.
    if (previousCaching_)
      previousCaching_->nextCaching_ = nextCaching_;
    else
      cached_->cachingLinks_ = nextCaching_;
    if (nextCaching_) nextCaching_->previousCaching_ = previousCaching_;
    nextCaching_ = nullptr;
    previousCaching_ = nullptr;
  }
  cached_ = resource;
  if (cached_) {
    nextCaching_ = cached_->cachingLinks_;
    if (nextCaching_) nextCaching_->previousCaching_ = this;
    cached_->cachingLinks_ = this;
  }
}
