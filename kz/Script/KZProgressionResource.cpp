/*
 * Saves, edits and links the designed progression data. Attach runs from the data through its
 * groups to each event resource, which binds its scripts to the data's script table and collects
 * the IDs of the resources that depend on it; live events follow that list when they trigger. The
 * data must therefore be fully read before it is attached, and a later change to IDs or
 * dependencies needs a new Attach. Detach clears the uncounted pointers again.
 */
#include "kz/Script/KZProgressionResource.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Script/KZProgressionEvent.h"

namespace {

constexpr uint32_t kPropertyTypeScriptControl = 0x400A010;

// Trigger names in list order, and the saved id of each.
constexpr const char* kTriggerNames[TKZProgressionResourceSC::kTriggerCount] = {
    "OnTriggered",
    "OnPreLoad - Triggered",
    "OnPreLoad - Not Triggered",
    "OnPostLoad - Triggered",
    "OnPostLoad - Not Triggered",
    "OnLoadResourcePack - Triggered",
    "OnLoadResourcePack - Not Triggered",
    "OnValueModified"};
// Runs parallel to the names and to the Trigger enum, so all three must change together. Saved
// order differs from list order: "OnPreLoad - Triggered" is index 1 but has ID 33.
constexpr int32_t kTriggerFieldIds[TKZProgressionResourceSC::kTriggerCount] = {30, 33, 34, 31, 32, 35, 36, 37};

// Lower case is not accepted here. SetAlias converts its text beforehand, but an alias read from
// an archive is tested as it stands.
bool IsAliasStart(char c) { return (c >= 'A' && c <= 'Z') || c == '_' || c == '@'; }
bool IsAliasChar(char c) { return IsAliasStart(c) || (c >= '0' && c <= '9'); }

template <class Event>
void CreateEventOf(TERef& out) {
  TECreateObject<Event>(out);
}

}  // namespace

// Lists all eight triggers. A kind's constructor runs after this one and can then withdraw those
// it does not offer.
TKZProgressionResourceSC::TKZProgressionResourceSC() {
  for (int32_t i = 0; i < kTriggerCount; ++i) {
    members[i].owner = this;
    members[i].name = kTriggerNames[i];
    triggers.Add(&members[i]);
  }
}

// The list belongs to the base class and outlives the member array during destruction, so it must
// not still point to the members by then.
TKZProgressionResourceSC::~TKZProgressionResourceSC() {
  // The members go with the control, not with the list's references.
  for (auto& member : members) triggers.Remove(&member);
}

// The outer loop visits list indices 0, 3, 4, 1, 2, 5, 6, 7. It goes through the members rather
// than the list, so withdrawn triggers keep their place in the archive.
void TKZProgressionResourceSC::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // By saved id, so that the archive's order is 30 to 37.
  for (int32_t id = 30; id <= 37; ++id)
    for (int32_t i = 0; i < kTriggerCount; ++i)
      if (kTriggerFieldIds[i] == id) stream->SerializeEmbedded(&members[i], this, id);
}

// The dependents are not saved, since Attach derives them from the other resources' dependencies.
void TKZProgressionEventResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(id, -1, 21);
  stream->SerializeEmbedded(&scripts, this, 24);
  stream->SerializeEmbedded(&dependencies, this, 25);
  stream->SerializeString(alias, 26);
}

void TKZProgressionEventResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Alias", "Alias used to identify.", kPropertyTypeText)) {
    // Reading hands out a pointer into the alias itself, good only until the alias changes.
    // Writing counts as answered even when SetAlias refuses the text.
    if (answer.IsGet()) answer.SetWord(PropertyWordFromPointer(alias.CStr()));
    else SetAlias(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  answer.Member("Scripts", "", kPropertyTypeScriptControl, &scripts);
}

// Reads the other resources' saved dependencies, not their attached state, so the order in which
// groups attach does not matter. If resource 7 lists 5, -1, 6, then both 5 and 6 get 7 as a
// dependent, whichever group it is in. Each call scans the whole data.
void TKZProgressionEventResource::Attach(TKZProgressionResourceData* data) {
  data_ = data;
  attached_ = true;
  if (data) scripts.Bind(&data->scripts);
  const TEIntList none;
  // Copying an empty list clears the old entries; without it a second Attach would list every
  // dependent twice.
  dependents.Copy(none);
  if (!data) return;
  for (int32_t g = 0; g < data->groups.GetCount(); ++g) {
    TKZProgressionGroupResource* group = data->groups.GetGroup(g);
    if (!group) continue;
    for (int32_t r = 0; r < group->resources.GetCount(); ++r)
      if (TKZProgressionEventResource* other = group->resources.GetResource(r); other && other->DependsOn(id))
        dependents.Add(other->id);
  }
}

void TKZProgressionEventResource::Detach() {
  scripts.Unbind();
  data_ = nullptr;
  attached_ = false;
}

// -1 separates groups in the list and is also the ID of a resource that was given none, so it
// never counts as a match. An ID named in several groups still gives one answer, and the dependent
// is added once.
bool TKZProgressionEventResource::DependsOn(int32_t wanted) const {
  for (int32_t i = 0; i < dependencies.GetCount(); ++i)
    if (dependencies.GetAt(i) == wanted && wanted != -1) return true;
  return false;
}

// The text is stored before the test because IsValidAlias looks at the member, hence the copy to
// go back to. "door_1" becomes "DOOR_1"; "1DOOR" is refused for its first character. Null becomes
// an empty text and is refused without a log entry.
void TKZProgressionEventResource::SetAlias(const char* text) {
  TEString old = alias;
  alias.AssignUpper(text ? text : "");
  if (!IsValidAlias()) alias = old;
}

bool TKZProgressionEventResource::IsValidAlias() const {
  const char* text = alias.CStr();
  if (!text || !*text) return false;
  bool valid = IsAliasStart(text[0]);
  for (const char* c = text + 1; valid && *c; ++c) valid = IsAliasChar(*c);
  if (!valid) {
    DebugWrite(kDebugError,
               "Invalid Progression Alias. Identifiers must be alpha-numeric and can not start with a number and must "
               "be ALL-CAPS.");
    return false;
  }
  // Only attached resources have data to search, so before Attach a duplicate alias passes and
  // just the spelling is tested.
  if (data_ && data_->FindOtherResourceByAlias(text, this)) {
    DebugWrite(kDebugError, "Alias already exists");
    return false;
  }
  return true;
}

void TKZProgressionEventResource::GetDescription(TEString* out) {
  if (!out) return;
  // An alias from an archive has not gone through SetAlias, so it is tested here. Asking for the
  // description of such a resource can therefore write to the log.
  if (IsValidAlias()) *out = alias;
  else *out = "No Alias!";
}

void TKZProgressionEventResourceList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TKZProgressionEventResource::kClassId, this, 1);
}

void TKZProgressionGroupResourceList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TKZProgressionGroupResource::kClassId, this, 1);
}

// The class made here must be one the event list accepts on reading, or the event is lost when its
// archive is loaded.
void TKZBooleanEventPER::CreateEvent(TERef& out) { CreateEventOf<TKZBooleanEventPE>(out); }
void TKZDependencyEventPER::CreateEvent(TERef& out) { CreateEventOf<TKZDependencyEventPE>(out); }
void TKZAchievementPER::CreateEvent(TERef& out) { CreateEventOf<TKZAchievementPE>(out); }
void TKZQuestPER::CreateEvent(TERef& out) { CreateEventOf<TKZQuestPE>(out); }
void TKZCounterEventPER::CreateEvent(TERef& out) { CreateEventOf<TKZCounterEventPE>(out); }

void TKZCounterEventPER::SerializeFields(TEStorageStream* stream) {
  TKZProgressionEventResource::SerializeFields(stream);
  // The default equals the member's initial value, so the two should be changed together.
  stream->SerializeIntDefault(countThreshold, 5, 40);
}

void TKZCounterEventPER::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZProgressionEventResource::AccessProperty(request, value);
  // A threshold of 0 or less is already reached by a new counter of 0, but the event still
  // triggers only when something evaluates it.
  TEPropertyAnswer(request, value)
      .Int("Count Treshold", "When the counter reached this value it will become active", &countThreshold);
}

void TKZProgressionGroupResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&resources, this, 20);
  stream->SerializeString(name, 21);
  stream->SerializeIntDefault(id, -1, 22);
  stream->SerializeByteDefault(activeAtStart, 0, 23);
}

void TKZProgressionGroupResource::Attach(TKZProgressionResourceData* data) {
  data_ = data;
  attached_ = true;
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    if (TKZProgressionEventResource* resource = resources.GetResource(i)) {
      // The group is set first so that it is known while the resource attaches.
      resource->SetGroup(this);
      resource->Attach(data);
    }
  }
}

void TKZProgressionGroupResource::Detach() {
  data_ = nullptr;
  attached_ = false;
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    if (TKZProgressionEventResource* resource = resources.GetResource(i)) {
      resource->ClearGroup();
      resource->Detach();
    }
  }
}

void TKZProgressionResourceData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&groups, this, 31);
  stream->SerializeEmbedded(&scripts, this, 32);
}

int32_t TKZProgressionResourceData::Attach(TEObject* owner) {
  owner_ = owner;
  attached_ = true;
  for (int32_t i = 0; i < groups.GetCount(); ++i)
    if (TKZProgressionGroupResource* group = groups.GetGroup(i)) group->Attach(this);
  return 0;
}

// The groups go first, while the owner is still set; each resource then drops its pointers to the
// data and to its group.
int32_t TKZProgressionResourceData::Detach() {
  for (int32_t i = 0; i < groups.GetCount(); ++i)
    if (TKZProgressionGroupResource* group = groups.GetGroup(i)) group->Detach();
  attached_ = false;
  owner_ = nullptr;
  return 0;
}

bool TKZProgressionResourceData::FindOtherResourceByAlias(const char* alias,
                                                          const TKZProgressionEventResource* self) const {
  if (!alias) return false;
  for (int32_t g = 0; g < groups.GetCount(); ++g) {
    TKZProgressionGroupResource* group = groups.GetGroup(g);
    if (!group) continue;
    for (int32_t r = 0; r < group->resources.GetCount(); ++r) {
      TKZProgressionEventResource* resource = group->resources.GetResource(r);
      // The resource asking is left out by address, otherwise its own alias would count as taken.
      // The comparison needs no case folding for aliases set through SetAlias, which are upper
      // case.
      if (resource && resource != self && resource->alias == alias) return true;
    }
  }
  return false;
}
