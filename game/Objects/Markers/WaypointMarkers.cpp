/*
 * Links markers into patrol paths of up to four successors each, one of which may be open, and
 * passes the positions along those links to the views and images. Plain waypoints resolve their
 * links in Activate. Smooth ones do so in StartSimulation and then queue with the world's linker,
 * whose LinkAll fills the predecessor lists that FindPredecessor and the smooth view read. Script
 * commands and the property editor change the open index through the same setters, which bound it
 * and refresh the view. Both kinds release their links on deactivation.
 */
#include "game/Objects/Markers/WaypointMarkers.h"

#include <limits>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kEditorWorldFlag = 0x8;
constexpr uint32_t kPropertyTypeEntityLink = 0x40000a8;
// The four links take 70 to 73, link i being stored at 70 + i.
constexpr int32_t kFirstLinkField = 70;
constexpr int32_t kOpenIndexField = 80;
constexpr int32_t kDelayField = 81;
// Infinity stands for "no position". It compares equal to itself, which the test in
// IsAbsentPosition relies on; a NaN would not.
constexpr float kAbsent = std::numeric_limits<float>::infinity();

const char* const kLinkNames[4] = {"Next Waypoint #0", "Next Waypoint #1", "Next Waypoint #2", "Next Waypoint #3"};
const char* const kLinkDescriptions[4] = {
    "Next waypoint #0 of a (patrol) path", "Next waypoint #1 of a (patrol) path",
    "Next waypoint #2 of a (patrol) path", "Next waypoint #3 of a (patrol) path"};
constexpr const char* kOpenIndexName = "Default Open Waypoint Index";
constexpr const char* kOpenIndexDescription = "The index of the next way-point that is opened (-1 if none).";

// Any index outside 0 to 3 becomes -1, meaning none open: 3 stays 3, while 4 and -7 both give -1.
int32_t StoredIndex(int32_t index) { return index >= 0 && index < 4 ? index : -1; }

bool InWorld(const TKZEntity* entity) { return entity && entity->IsOwned(); }

// The link's target while it is in a world; the target is let go otherwise.
template <class T>
T* LiveTarget(TKZELink& link) {
  TKZEntity* target = link.GetTarget();
  // A target of another class gives null, just as an empty link does.
  return target && target->IsKindOf(T::kClassId) ? static_cast<T*>(target) : nullptr;
}

TEVector3 PositionOf(TKZEntity* entity) {
  // Null, out of a world and not a local entity all give the absent position, so callers can pass
  // a link's target unchecked.
  if (!InWorld(entity) || !entity->IsKindOf(TKZLocalEntity::kClassId)) return AbsentPosition();
  return static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
}

void OpenIndexProperty(TEPropertyAnswer& answer, TKZEntity* marker, int32_t* field) {
  if (!answer.Declare(kOpenIndexName, kOpenIndexDescription, 0x400200)) return;
  if (answer.IsGet()) {
    // The step through uint32_t keeps the sign from spreading into a wider word: -1 goes out as
    // 0xFFFFFFFF, and the set below turns that back into -1.
    answer.SetWord(static_cast<uintptr_t>(static_cast<uint32_t>(*field)));
  } else {
    // The set goes through the script command and not through the field, so the index is bounded
    // and the view refreshed.
    SetOpenWaypointIndex(marker, static_cast<int32_t>(static_cast<uint32_t>(answer.Word())));
  }
  answer.Answered();
}

// Clears the link's fields directly, without SetTarget. The link holds neither target nor manager
// until it is resolved again.
void ReleaseLink(TKZELink& link) {
  link.target.ReleaseRef();
  link.manager = nullptr;
}

}  // namespace

TEVector3 AbsentPosition() { return {kAbsent, kAbsent, kAbsent}; }
// One infinite component is enough, so (infinity, 0, 0) counts as absent. Negative infinity does
// not.
bool IsAbsentPosition(const TEVector3& p) { return p.x == kAbsent || p.y == kAbsent || p.z == kAbsent; }

// ---- Links -------------------------------------------------------------------------------

const uint32_t* TWPMarkerOELink::GetClassFilter() {
  // Static, because the caller gets a pointer to the array; kFilterEnd closes the list.
  static const uint32_t kWaypoints[] = {TWaypointMarkerOE::kClassId, kFilterEnd};
  return kWaypoints;
}

const uint32_t* TSWPMarkerOELink::GetClassFilter() {
  static const uint32_t kSmooth[] = {TSmoothWaypointMarkerOE::kClassId, kFilterEnd};
  return kSmooth;
}

// ---- Waypoint markers --------------------------------------------------------------------

HRESULT TWaypointMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TWaypointMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

HRESULT TRallyPointMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TRallyPointMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

void TWaypointMarkerOE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  for (int32_t i = 0; i < kNextCount; ++i) stream->SerializeEmbedded(&nextWaypoints[i], this, kFirstLinkField + i);
  // The index is read straight into the field, without StoredIndex, so readers check its range
  // themselves.
  stream->SerializeIntDefault(openIndex, 0, kOpenIndexField);
  stream->SerializeFloatDefault(nextDelay, 0.0f, kDelayField);
}

void TWaypointMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Next WP Delay", "Delay before movement to Next waypoint of a patrol path", &nextDelay);
  OpenIndexProperty(answer, this, &openIndex);
  for (int32_t i = 0; i < kNextCount; ++i)
    answer.Member(kLinkNames[i], kLinkDescriptions[i], kPropertyTypeEntityLink, &nextWaypoints[i]);
}

void TWaypointMarkerOE::CreateView(TERef& out) { TECreateObject<TWaypointMarkerOV>(out); }

void TWaypointMarkerOE::Update(int64_t time, int64_t elapsed) {
  TMarkerObjectE::Update(time, elapsed);
  TKZWorld* world = GetEntityWorld();
  // The view holds the positions of the linked markers, which can move without this one changing,
  // so in an editor world each update copies them afresh.
  if (world && (world->GetFlags() & kEditorWorldFlag)) QueueEntityView();
}

void TWaypointMarkerOE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  for (TWPMarkerOELink& link : nextWaypoints) link.Resolve(manager);
  // A mark left by an earlier walk must not carry over into a new activation.
  visitMark = nullptr;
}

void TWaypointMarkerOE::Deactivate() {
  for (TWPMarkerOELink& link : nextWaypoints) ReleaseLink(link);
  visitMark = nullptr;
  TMarkerObjectE::Deactivate();
}

TWaypointMarkerOE* TWaypointMarkerOE::GetOpenNextWaypoint() const {
  // Covers -1 for none open as well as a loaded value outside the range.
  if (openIndex < 0 || openIndex >= kNextCount) return nullptr;
  auto* next = nextWaypoints[openIndex].target.As<TWaypointMarkerOE>();
  // A target that is linked but not in a world is treated as no next waypoint.
  return InWorld(next) ? next : nullptr;
}

void TWaypointMarkerOE::SetOpenWaypointIndex(int32_t index) {
  openIndex = StoredIndex(index);
  // The view shows the open index, so a change needs a refresh; without a world there is none to
  // queue.
  if (GetEntityWorld()) QueueEntityView();
}

// Walks the links depth first with its own stack, so long paths do not deepen the call stack. Only
// markers carrying the given mark are entered, and the walk stops at the rest. The mark must not
// be null: a cleared marker would then still match and a closed path would never end.
void ClearVisitMarks(TWaypointMarkerOE* marker, const TEObject* mark) {
  std::vector<TWaypointMarkerOE*> pending;
  if (marker) pending.push_back(marker);
  while (!pending.empty()) {
    TWaypointMarkerOE* at = pending.back();
    pending.pop_back();
    if (at->visitMark != mark) continue;
    // Cleared before its successors are pushed, which is what ends loops. With A to B to A, A is
    // cleared, B is cleared and pushes A again, and A is then skipped because its mark no longer
    // matches.
    at->visitMark = nullptr;
    // The first link is walked next, the others after it, as they come.
    for (int32_t i = TWaypointMarkerOE::kNextCount - 1; i >= 0; --i) {
      TWPMarkerOELink& link = at->nextWaypoints[i];
      if (!link.target) continue;
      if (auto* next = LiveTarget<TWaypointMarkerOE>(link)) {
        pending.push_back(next);
      } else {
        // A target that is set but no longer usable is dropped here, so the link is empty for
        // later walks.
        link.target.ReleaseRef();
      }
    }
  }
}

// ---- Smooth-waypoint markers -------------------------------------------------------------

TSmoothWaypointMarkerOE* TSmoothWaypointMarkerOEList::GetMarker(int32_t i) const {
  // The cast is unchecked, so the list must hold nothing but smooth waypoint markers; LinkAll adds
  // only those.
  return static_cast<TSmoothWaypointMarkerOE*>(GetItem(i));
}

void TSmoothWaypointMarkerOEList::RemoveMarker(const TSmoothWaypointMarkerOE* marker) {
  // Takes out one entry per call and does nothing if the marker is not listed.
  const int32_t at = IndexOf(marker);
  if (at >= 0) RemoveAt(at);
}

HRESULT TSmoothWaypointMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TSmoothWaypointMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

TSmoothWaypointMarkerOE::TSmoothWaypointMarkerOE() {
  // Makes the marker the listener of its own links; Notify handles their target-changed message.
  for (TSWPMarkerOELink& link : nextWaypoints) link.listener = this;
}

TSmoothWaypointMarkerOE::~TSmoothWaypointMarkerOE() {
  // The target lists are reached through the links, so this comes first. The listeners are then
  // cleared so that no link can report to a marker being destroyed while the members go down.
  LeaveTargetLists();
  for (TSWPMarkerOELink& link : nextWaypoints) link.listener = nullptr;
}

void TSmoothWaypointMarkerOE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  for (int32_t i = 0; i < kNextCount; ++i) stream->SerializeEmbedded(&nextWaypoints[i], this, kFirstLinkField + i);
  stream->SerializeIntDefault(openIndex, 0, kOpenIndexField);
}

void TSmoothWaypointMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  OpenIndexProperty(answer, this, &openIndex);
  for (int32_t i = 0; i < kNextCount; ++i)
    answer.Member(kLinkNames[i], kLinkDescriptions[i], kPropertyTypeEntityLink, &nextWaypoints[i]);
}

void TSmoothWaypointMarkerOE::Notify(TENotifyMessage* message) {
  TMarkerObjectE::Notify(message);
  // Other messages end here, as do target changes while the marker is inactive.
  if (!message || message->code != TKZELink::kTargetChangedCode || !IsActive()) return;
  if (TSmoothWaypointMarkerLinker* linker = GetWorldWaypointLinker(GetEntityWorld())) linker->LinkAll();
}

void TSmoothWaypointMarkerOE::CreateView(TERef& out) { TECreateObject<TSmoothWaypointMarkerOV>(out); }

void TSmoothWaypointMarkerOE::Update(int64_t time, int64_t elapsed) {
  TMarkerObjectE::Update(time, elapsed);
  TKZWorld* world = GetEntityWorld();
  if (!world || !(world->GetFlags() & kEditorWorldFlag)) return;
  QueueEntityView();
  // Asks for the next update at once, so the view keeps following the linked markers. In other
  // worlds the return above leaves this out.
  ScheduleNow();
}

void TSmoothWaypointMarkerOE::StartSimulation(TKZWorld* world) {
  TMarkerObjectE::StartSimulation(world);
  // Links are resolved before the marker joins the linker, because LinkAll reads their targets.
  for (TSWPMarkerOELink& link : nextWaypoints) link.Resolve(manager);
  visitMark = nullptr;
  if (TSmoothWaypointMarkerLinker* linker = GetWorldWaypointLinker(world)) linker->AddMarker(this);
}

void TSmoothWaypointMarkerOE::Deactivate() {
  // Must run before the links are released: without their targets the predecessor lists could not
  // be found, and this marker would stay in them.
  LeaveTargetLists();
  for (TSWPMarkerOELink& link : nextWaypoints) ReleaseLink(link);
  visitMark = nullptr;
  TMarkerObjectE::Deactivate();
}

void TSmoothWaypointMarkerOE::LeaveTargetLists() {
  // Removes one entry per link, matching LinkAll, which adds one per link. A marker with two links
  // to the same target is listed there twice and removed twice.
  for (TSWPMarkerOELink& link : nextWaypoints)
    if (auto* next = link.target.As<TSmoothWaypointMarkerOE>()) next->predecessors.RemoveMarker(this);
}

TSmoothWaypointMarkerOE* TSmoothWaypointMarkerOE::GetOpenNextWaypoint() const {
  if (openIndex < 0 || openIndex >= kNextCount) return nullptr;
  auto* next = nextWaypoints[openIndex].target.As<TSmoothWaypointMarkerOE>();
  return InWorld(next) ? next : nullptr;
}

void TSmoothWaypointMarkerOE::SetOpenWaypointIndex(int32_t index) {
  openIndex = StoredIndex(index);
  if (GetEntityWorld()) QueueEntityView();
}

// Being linked is not enough: the predecessor's open link must lead here. If A links here through
// #0 but has #1 open and leading elsewhere, A is passed over. With several matches the first in
// the list wins.
TSmoothWaypointMarkerOE* TSmoothWaypointMarkerOE::FindPredecessor() const {
  for (int32_t i = 0; i < predecessors.GetCount(); ++i) {
    TSmoothWaypointMarkerOE* before = predecessors.GetMarker(i);
    if (before && before->GetOpenNextWaypoint() == this) return before;
  }
  return nullptr;
}

// ---- The linker --------------------------------------------------------------------------

void TSmoothWaypointMarkerLinker::AddMarker(TSmoothWaypointMarkerOE* marker) {
  // Only queues the marker; its links enter the predecessor lists at the next LinkAll.
  if (marker) markers.Add(marker);
}

void TSmoothWaypointMarkerLinker::UnlinkAll() {
  for (int32_t i = 0; i < markers.GetCount(); ++i)
    static_cast<TSmoothWaypointMarkerOE*>(markers.GetItem(i))->predecessors.SetCount(0);
}

void TSmoothWaypointMarkerLinker::LinkAll() {
  // All lists are emptied before any is filled. Emptying each marker's list on its own turn would
  // lose entries: with A to B, A's turn adds A to B's list and B's turn would wipe it.
  UnlinkAll();
  for (int32_t i = 0; i < markers.GetCount(); ++i) {
    auto* marker = static_cast<TSmoothWaypointMarkerOE*>(markers.GetItem(i));
    for (TSWPMarkerOELink& link : marker->nextWaypoints) {
      auto* next = link.target.As<TSmoothWaypointMarkerOE>();
      // The entry goes into the target's list, so the link can be followed backwards. Targets
      // outside a world get none.
      if (InWorld(next)) next->predecessors.Add(marker);
    }
  }
  // The pass uses up the queue; a marker waits in it from AddMarker until the next LinkAll.
  markers.SetCount(0);
  markers.SetCapacity(0);
}

TSmoothWaypointMarkerLinker* GetWorldWaypointLinker(TKZWorld* world) {
  return world ? world->waypointLinker.As<TSmoothWaypointMarkerLinker>() : nullptr;
}

// ---- Script commands ---------------------------------------------------------------------

int32_t GetOpenWaypointIndex(TKZEntity* marker) {
  // -1 has two meanings here: no open waypoint, or an entity that is no waypoint marker at all.
  if (!marker) return -1;
  if (marker->IsKindOf(TWaypointMarkerOE::kClassId)) return static_cast<TWaypointMarkerOE*>(marker)->openIndex;
  if (marker->IsKindOf(TSmoothWaypointMarkerOE::kClassId))
    return static_cast<TSmoothWaypointMarkerOE*>(marker)->openIndex;
  return -1;
}

// The result tells only whether the entity is a waypoint marker. An index of 9 still returns 0 and
// leaves none open.
int32_t SetOpenWaypointIndex(TKZEntity* marker, int32_t index) {
  if (!marker) return -1;
  if (marker->IsKindOf(TWaypointMarkerOE::kClassId)) {
    static_cast<TWaypointMarkerOE*>(marker)->SetOpenWaypointIndex(index);
    return 0;
  }
  if (marker->IsKindOf(TSmoothWaypointMarkerOE::kClassId)) {
    static_cast<TSmoothWaypointMarkerOE*>(marker)->SetOpenWaypointIndex(index);
    return 0;
  }
  return -1;
}

int32_t SetWaypointLink(TKZEntity* marker, int32_t index, TKZEntity* target) {
  // Unlike the open index, a link index outside 0 to 3 is refused and nothing changes.
  if (!marker || index < 0 || index >= 4) return -1;
  TKZELink* link = nullptr;
  if (marker->IsKindOf(TWaypointMarkerOE::kClassId)) {
    // Plain markers link only to plain ones and smooth only to smooth. The check precedes
    // SetTarget, so a refused target leaves the old link in place. A null target passes and is
    // handed on.
    if (target && !target->IsKindOf(TWaypointMarkerOE::kClassId)) return -1;
    link = &static_cast<TWaypointMarkerOE*>(marker)->nextWaypoints[index];
  } else if (marker->IsKindOf(TSmoothWaypointMarkerOE::kClassId)) {
    if (target && !target->IsKindOf(TSmoothWaypointMarkerOE::kClassId)) return -1;
    link = &static_cast<TSmoothWaypointMarkerOE*>(marker)->nextWaypoints[index];
  } else {
    return -1;
  }
  link->SetTarget(target);
  return 0;
}

// ---- Views and images --------------------------------------------------------------------

void TWaypointMarkerOV::CreateImage(TERef& out) { TECreateObject<TWaypointMarkerOI>(out); }

void TWaypointMarkerOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TMarkerObjectV::CopyFromEntity(refresh, entity);
  if (!entity || !entity->IsKindOf(TWaypointMarkerOE::kClassId)) return;
  auto* marker = static_cast<TWaypointMarkerOE*>(entity);
  // Links without a usable target give the absent position, so slot i still belongs to link i.
  for (int32_t i = 0; i < 4; ++i) nextPositions[i] = PositionOf(marker->nextWaypoints[i].GetTarget());
  openIndex = marker->openIndex;
}

void TWaypointMarkerOV::ApplyToImage(int32_t update, TKZImage* image) {
  TMarkerObjectV::ApplyToImage(update, image);
  // With an image of another class the view's own data is not passed on.
  if (!image || !image->IsKindOf(TWaypointMarkerOI::kClassId)) return;
  auto* shown = static_cast<TWaypointMarkerOI*>(image);
  for (int32_t i = 0; i < 4; ++i) shown->nextPositions[i] = nextPositions[i];
  shown->openIndex = openIndex;
}

TSmoothMarkerPathView::TSmoothMarkerPathView() {
  // Until the first copy from an entity each slot reads as absent and not as the world's origin.
  for (auto& link : next)
    for (TEVector3& p : link) p = AbsentPosition();
}

void TSmoothWaypointMarkerOV::CreateImage(TERef& out) { TECreateObject<TSmoothWaypointMarkerOI>(out); }

void TSmoothWaypointMarkerOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TMarkerObjectV::CopyFromEntity(refresh, entity);
  if (!entity || !entity->IsKindOf(TSmoothWaypointMarkerOE::kClassId)) return;
  auto* marker = static_cast<TSmoothWaypointMarkerOE*>(entity);
  for (int32_t i = 0; i < 4; ++i) {
    auto* next = marker->nextWaypoints[i].target.As<TSmoothWaypointMarkerOE>();
    // Slot 0 is the position of target i, and slots 1 to 4 are the positions of that target's own
    // links, so next[2][3] is where link #2 of target #2 leads. A curve to a target can thus take
    // account of what follows it.
    path.next[i][0] = PositionOf(next);
    for (int32_t j = 0; j < 4; ++j)
      path.next[i][j + 1] =
          InWorld(next) ? PositionOf(next->nextWaypoints[j].target.As<TKZEntity>()) : AbsentPosition();
  }
  path.openIndex = marker->openIndex;
  // The view is copied into repeatedly, and without this the predecessors would pile up.
  path.predecessors.clear();
  for (int32_t i = 0; i < marker->predecessors.GetCount(); ++i) {
    TSmoothWaypointMarkerOE* before = marker->predecessors.GetMarker(i);
    // The flag tells whether the predecessor's open link leads to this marker. A null entry gives
    // an absent position and false.
    path.predecessors.push_back({PositionOf(before), before && before->GetOpenNextWaypoint() == marker});
  }
}

void TSmoothWaypointMarkerOV::ApplyToImage(int32_t update, TKZImage* image) {
  TMarkerObjectV::ApplyToImage(update, image);
  // Replaces the whole path, predecessors included, so nothing of the previous one remains in the
  // image.
  if (image && image->IsKindOf(TSmoothWaypointMarkerOI::kClassId))
    static_cast<TSmoothWaypointMarkerOI*>(image)->path = path;
}

HRESULT BuildPathSegment(TRECatmullRomSegment* segment, const TEVector3& previous, const TEVector3& from,
                         const TEVector3& to, const TEVector3& next) {
  if (!segment) return -1;
  // An absent neighbour goes in as a null pointer, so infinity never enters the curve's
  // arithmetic. For the first stretch of A to B to C, previous is absent and next is C.
  return SetCatmullRomSegment(IsAbsentPosition(previous) ? nullptr : &previous, segment, from, to,
                              IsAbsentPosition(next) ? nullptr : &next);
}

void RegisterWaypointMarkerClasses() {
  RegisterObjectClass<TWPMarkerOELink>();
  RegisterObjectClass<TSWPMarkerOELink>();
  RegisterObjectClass<TWaypointMarkerOR>();
  RegisterObjectClass<TWaypointMarkerOE>();
  RegisterObjectClass<TRallyPointMarkerOR>();
  RegisterObjectClass<TRallyPointMarkerOE>();
  RegisterObjectClass<TSmoothWaypointMarkerOR>();
  RegisterObjectClass<TSmoothWaypointMarkerOE>();
  RegisterObjectClass<TSmoothWaypointMarkerLinker>();
}

// The classes that CreateView and CreateImage make, and the smooth markers' list class.
void RegisterWaypointMarkerSupportClasses() {
  RegisterObjectClass<TWaypointMarkerOV>();
  RegisterObjectClass<TWaypointMarkerOI>();
  RegisterObjectClass<TSmoothWaypointMarkerOV>();
  RegisterObjectClass<TSmoothWaypointMarkerOI>();
  RegisterObjectClass<TSmoothWaypointMarkerOEList>();
}
