/*
 * Implements the base entity of a world: its component chain, the binding of components to a
 * resource, its update times, its life cycle, its alias, its copies and its list of member
 * entities. Life-cycle calls set or clear a flag on the entity and pass the same call down the
 * chain, so flags, chain and manager pointer are the state that nearly all methods share. The
 * scheduler calls Tick, which runs Update, picks the next update time, then ticks the components
 * and the owned members. The alias table and the scheduler are reached through the manager, so an
 * entity has to leave the world before it is unregistered.
 */
#include "kz/Entity/KZEntity.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <strings.h>
#include <utility>

#include "base/System/EDebug.h"
#include "kz/Entity/KZEntityIDList.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Object/EObjectList.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityContainer.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Entity/KZResourceChangeRequest.h"
#include "kz/World/KZResourceScript.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"

namespace {

// The cast is unchecked, so a component link may hold nothing but a TKZEComponentE. An empty
// reference gives null.
TKZEComponentE* AsComponent(const TERef& ref) { return static_cast<TKZEComponentE*>(ref.Get()); }

// Calls fn(component) for every component of the chain (enabled ones only
// when asked). The walk holds the component it visits and the one after it,
// so fn may take either out of the chain: a component that left is skipped.
template <class Fn>
void ForEachComponent(TKZEntity* entity, bool enabledOnly, Fn&& fn) {
  TERef ref = entity->firstComponent;
  while (ref) {
    TKZEComponentE* component = AsComponent(ref);
    // Read before fn runs, because RemoveComponent empties the next link of the component it takes
    // out. A component that fn appends while the last one is being visited is not reached, since
    // the empty link was read already.
    TERef next = component->next;
    if (component->entity == entity && (!enabledOnly || component->IsEnabled())) fn(component);
    ref = std::move(next);
  }
}

// Two resource names match without regard to case; a missing or empty name
// matches only another missing or empty one.
bool ComponentNamesMatch(const char* a, const char* b) {
  // Empty names are folded into null first, so the pointer comparison below is true only when both
  // are missing. "Fire" matches "FIRE", "" matches null, and "Fire" does not match "".
  if (a && !*a) a = nullptr;
  if (b && !*b) b = nullptr;
  if (!a || !b) return a == b;
  return strcasecmp(a, b) == 0;
}

// The linked flag mirrors membership in the scheduler, which makes a second call do nothing.
// Without a manager the flag stays clear, so a later call can still link the entity.
void LinkInScheduler(TKZEntity* entity) {
  if ((entity->flags & TKZEntity::kFlagLinked) || !entity->manager) return;
  entity->manager->GetScheduler().LinkEntity(entity);
  entity->flags |= TKZEntity::kFlagLinked;
}

// Counterpart of LinkInScheduler, also harmless when repeated. The scheduler is reached only
// through the manager, so an entity that has already lost its manager just drops the flag.
void UnlinkFromScheduler(TKZEntity* entity) {
  if (!(entity->flags & TKZEntity::kFlagLinked)) return;
  if (entity->manager) entity->manager->GetScheduler().UnlinkEntity(entity);
  entity->flags &= ~TKZEntity::kFlagLinked;
}

void ReportAliasInUse(const char* text) {
  TEString message("The alias name '");
  message.AppendCString(text);
  message.AppendCString("' is already used by an other entity!");
  DebugWrite(kDebugError, message.CStr());
}

// Enters the entity's alias in its manager's alias table; an alias the table
// refuses (another entity holds it) is reported and dropped, so that no two
// entities of a manager hold one alias.
void EnterAliasOrDropIt(TKZEntity* entity) {
  // Three outcomes: the table takes the alias, the table already files it for this very entity, or
  // another entity holds it and the text is freed, which leaves this entity without an alias.
  if (!entity->alias || !entity->manager) return;
  TKZEntityAliasTable* table = &entity->manager->GetAliasTable();
  if (RegisterEntityAlias(entity, table)) return;
  if (FindEntityByAliasText(table, entity->alias) == entity) return;  // entered already
  ReportAliasInUse(entity->alias);
  FreeAllocatedText(entity->alias);
}

void DescribeNode(TKZEntity* entity, int32_t* x, int32_t* z, int32_t* layer) {
  *x = *z = *layer = 0;
  // The class is tested before the cast because only local entities have node fields. Null and
  // other kinds of entity are reported at 0, 0, 0.
  if (entity && entity->IsKindOf(TKZLocalEntity::kClassId)) {
    auto* local = static_cast<TKZLocalEntity*>(entity);
    *x = local->nodeX;
    *z = local->nodeZ;
    *layer = local->nodeLayer;
  }
}

}  // namespace

TKZEntity::~TKZEntity() {
  FreeAllocatedText(alias);
  // Released link by link, so a long chain does not recurse; a component
  // that outlives the entity forgets it.
  while (firstComponent) {
    TERef component = firstComponent;
    TKZEComponentE* c = AsComponent(component);
    firstComponent = c->next;
    // The link is emptied once firstComponent has taken it over. The local reference keeps the
    // component alive until its entity pointer and the count are dealt with.
    c->next.ReleaseRef();
    c->entity = nullptr;
    if (c->IsKindOf(TKZLocalEntityComponentE::kClassId)) --localComponentCount;
  }
}

// ---------------------------------------------------------------------------
// Archive and properties.

void TKZEntity::SerializeFields(TEStorageStream* stream) {
  const bool reading = stream->HasMode(kStorageModeRead);
  // An archive read into a registered entity keeps the manager's books
  // straight: the ID stays the key the manager files it under, and the alias
  // leaves the alias table before it changes and enters it again after.
  const int32_t registeredId = id;
  stream->SerializeInt(id, 10);
  // The stream has overwritten the ID by now. If entity 12 is registered and the archive says 40,
  // the message is written and the ID goes back to 12; an unregistered entity takes 40.
  if (reading && registrationCount > 0 && id != registeredId) {
    DebugPrintf("Entity #%d is registered: the archive's ID %d is not taken.", kDebugError, registeredId, id);
    id = registeredId;
  }
  stream->SerializeInt(resourceId, 11);
  // Has to come before the alias is read, as the entry is taken out while the entity still carries
  // the text it was filed under.
  if (reading && manager && alias) UnregisterEntityAlias(this, &manager->GetAliasTable());
  SerializeAlias(stream, alias, 12);
  if (reading) EnterAliasOrDropIt(this);

  if (stream->BeginChunk(this, 13) == S_OK) {
    ForEachComponent(this, false, [&](TKZEComponentE* component) {
      // Built-in components are not created from the archive: each is stored in place under its
      // own component ID, so reading needs the same IDs to be present. One with a negative ID has
      // no slot and is left out.
      if (component->IsBuiltIn() && component->componentId >= 0)
        stream->SerializeEmbedded(component, this, component->componentId);
    });
    stream->EndChunk(13);
  }

  // The remaining components are stored as whole objects. Slot 0 of the chunk holds their count
  // and slots 1 to count hold them in chain order, so three components use slots 0 to 3, and
  // reading appends them in the same order.
  if (!reading) {
    int32_t count = 0;
    ForEachComponent(this, false, [&](TKZEComponentE* component) { count += component->IsBuiltIn() ? 0 : 1; });
    if (stream->BeginChunk(this, 14) == S_OK) {
      stream->SerializeInt(count, 0);
      int32_t index = 1;
      ForEachComponent(this, false, [&](TKZEComponentE* component) {
        if (component->IsBuiltIn()) return;
        TERef held(component);
        stream->SerializeObject(held, this, index++);
      });
      stream->EndChunk(14);
    }
  } else if (stream->HasValue(14) && stream->BeginChunk(this, 14) == S_OK) {
    int32_t count = 0;
    stream->SerializeInt(count, 0);
    // Every archived component takes at least its class id: a count beyond
    // what the chunk can hold is damaged data.
    const int32_t most = stream->GetAvailableBytes(0) / 4;
    // Example: with 40 bytes left at most 10 components can follow, so a count of 50 marks the
    // stream as failed and is cut to 10, and a count of -1 becomes 0.
    if (count < 0 || count > most) {
      stream->SetFailed();
      count = count < 0 ? 0 : most;
    }
    // The components replaced here give up what the entity's state gave
    // them (a live entity's leave the world and the component scheduler),
    // and the ones read take it on.
    ForEachComponent(this, false, [&](TKZEComponentE* component) {
      if (component->IsBuiltIn()) return;
      // The entity's state is withdrawn while the component still belongs to the entity, since
      // RemoveComponent clears that pointer.
      if (component->IsEnabled()) WithdrawEntityState(component);
      RemoveComponent(component);
    });
    for (int32_t i = 1; i <= count && !stream->HasFailed(); ++i) {
      TERef object;
      stream->SerializeObjectOfKind(object, TKZEComponentE::kClassId, this, i);
      auto* component = object.As<TKZEComponentE>();
      // An object that could not be read as a component, or that another entity already carries,
      // is passed over without ending the loop.
      if (!component || component->entity) continue;
      // The built-in bit may come in with the archive. It is cleared because components of this
      // chunk count as dynamic, and RemoveDynamicComponents and BindComponents tell the two kinds
      // apart by this bit.
      component->flags &= static_cast<uint8_t>(~TKZEComponentE::kFlagBuiltIn);
      AddComponent(component);
      if (component->IsEnabled()) ApplyEntityState(component);
    }
    stream->EndChunk(14);
  }

  stream->SerializeIntDefault(resourceStamp, 0, 15);
}

void TKZEntity::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The property's value word carries a pointer to text. A read hands out the entity's own alias
  // buffer, which SetAlias may replace, and a write goes through SetAlias with all its checks.
  if (answer.Declare("Alias", "", kPropertyTypeText)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(alias));
    else
      SetAlias(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
}

// Messages reach disabled components as well, unlike the life-cycle calls, which visit enabled
// ones only.
void TKZEntity::Notify(TENotifyMessage* message) {
  ForEachComponent(this, false, [&](TKZEComponentE* component) { component->Notify(message); });
}

void TKZEntity::CopyFrom(TERef&) {}

// ---------------------------------------------------------------------------
// Views and resource.

void TKZEntity::CreateView(TERef&) {}
void TKZEntity::MakeView() { CreateView(view); }
void TKZEntity::DetachView() { view.ReleaseRef(); }
uint32_t TKZEntity::GetPresenceFlags() { return 0; }
void TKZEntity::OnSpawned() {}
uint32_t TKZEntity::GetResourceClassId() { return kAnyResourceClass; }

HRESULT TKZEntity::BindResource(TKZEntityResource* newResource) {
  // A bound entity refuses a second resource, so UnbindResource has to come first.
  if (!newResource || (flags & kFlagBound)) return -1;
  // A stamp of 0 on either side matches anything. An entity with stamp 7 accepts a resource with
  // stamp 7 or 0 and refuses one with stamp 9.
  if (resourceStamp != 0 && newResource->stamp != 0 && resourceStamp != newResource->stamp) return -1;
  resourceStamp = newResource->stamp;
  const uint32_t resourceClass = GetResourceClassId();
  if (resourceClass != kAnyResourceClass && !newResource->IsKindOf(resourceClass)) return -1;
  flags |= kFlagBound;
  resource = newResource;
  resourceId = newResource->GetId();
  // Comes last because BindComponents reads the resource field set above and does nothing while it
  // is null.
  BindComponents();
  return 0;
}

// Works in three passes. With dynamic components 1 and 3 and component resources 1 and 2,
// component 1 is bound, component 3 leaves the chain, and a component 2 is created and bound. The
// creating pass runs last, so new components do not go through the matching pass.
void TKZEntity::BindComponents() {
  if (!resource) return;
  TKZEComponentListR& builtIns = resource->builtInComponents;
  TKZEComponentListR& dynamics = resource->dynamicComponents;

  // Built-in components take the component resource of their index. A data
  // error without a matching built-in component leaves that resource unused.
  for (int32_t i = 0; i < builtIns.GetCount(); ++i) {
    TKZEComponentR* componentResource = builtIns.GetComponent(i);
    if (!componentResource) continue;
    if (TKZEComponentE* component = FindComponentById(componentResource->index, true))
      component->BindResource(componentResource);
  }

  // The other components keep their resource or leave the chain.
  ForEachComponent(this, false, [&](TKZEComponentE* component) {
    if (component->IsBuiltIn()) return;
    // Searched from the end, so when two component resources share an index an existing component
    // gets the later one.
    for (int32_t i = dynamics.GetCount() - 1; i >= 0; --i) {
      TKZEComponentR* componentResource = dynamics.GetComponent(i);
      if (componentResource && componentResource->index == component->componentId) {
        component->BindResource(componentResource);
        return;
      }
    }
    RemoveComponent(component);
  });

  // Component resources that no component carries yet create theirs.
  for (int32_t i = 0; i < dynamics.GetCount(); ++i) {
    TKZEComponentR* componentResource = dynamics.GetComponent(i);
    if (!componentResource) continue;
    // Also covers a repeated index within the list: the second resource finds the component the
    // first one created and adds none.
    if (FindComponentById(componentResource->index, false)) continue;
    TERef created;
    if (Failed(componentResource->CreateComponent(created))) continue;
    auto* component = created.As<TKZEComponentE>();
    if (!component || component->entity) continue;
    // The ID has to be set by hand, because FindComponentById matches on it in this loop and in
    // any later binding.
    component->componentId = componentResource->index;
    AddComponent(component);
    component->BindResource(componentResource);
  }
}

// The resource ID and stamp stay behind, so a later BindResource still compares stamps.
// ChangeResource clears the stamp for that reason.
void TKZEntity::UnbindResource() {
  if (!(flags & kFlagBound)) return;
  flags &= ~kFlagBound;
  ForEachComponent(this, false, [](TKZEComponentE* component) { component->UnbindResource(); });
  resource = nullptr;
}

// Returns the request it was given, with an empty name and the three options off, or null for
// null.
TKZResourceChangeRequest* InitResourceChangeRequest(TKZResourceChangeRequest* request) {
  if (!request) return nullptr;
  request->name.Clear();
  request->keepLife = 0;
  request->takeResists = 0;
  request->keepMana = 0;
  return request;
}

HRESULT TKZEntity::ChangeResource(const TKZResourceChangeRequest* request, TKZWorld* world,
                                  TKZEntityResource* newResource) {
  if (!request || !world || !newResource) return -1;
  // Asking for the resource already in use succeeds without touching a component, and does so even
  // for an inactive entity, since this test comes first.
  if (newResource == resource) return 0;
  if (!IsActive()) return -1;
  KZ_ASSERT_SIMULATION_THREAD();
  // Enabled components leave the world and stop while they still have their old resource. After
  // the binding they start and enter again in the opposite order, as in EnterWorld.
  ForEachComponent(this, true, [](TKZEComponentE* component) {
    component->LeaveWorld();
    component->StopSimulation();
  });
  RemoveDynamicComponents();
  UnbindResource();
  // With the old stamp cleared, BindResource cannot refuse the new resource over a stamp that
  // belonged to the old one.
  resourceStamp = 0;
  const HRESULT result = BindResource(newResource);
  if (Failed(result)) return result;
  ForEachComponent(this, true, [](TKZEComponentE* component) {
    component->StartSimulation();
    component->EnterWorld();
  });
  QueueEntityView();
  return result;
}

// ---------------------------------------------------------------------------
// Updates.

namespace {

// The time an interval after now, held at the largest time (an interval
// read from data may be as long as the 64-bit range).
int64_t UpdateTimeAfter(int64_t now, int64_t interval) {
  int64_t at;
  // The builtin returns true on overflow. 100 plus 50 gives 150, while 100 plus the largest 64-bit
  // value gives that largest value instead of wrapping to a negative time that would look long
  // past.
  if (!__builtin_add_overflow(now, interval, &at)) return at;
  return interval > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

// An interval of 0 means no periodic update: Tick then unschedules the entity unless its Update
// asked for a time itself.
int64_t TKZEntity::GetUpdateInterval() { return 0; }
void TKZEntity::Update(int64_t, int64_t) {}

void TKZEntity::Tick(int64_t time) {
  KZ_ASSERT_SIMULATION_THREAD();
  // A last tick time of 0 means there was none, so elapsed is 0. With a last tick at 1000 and a
  // time of 1050, Update receives 50.
  const int64_t elapsed = lastTickTime != 0 ? time - lastTickTime : 0;
  lastTickTime = time;
  // Cleared before Update so that the flag afterwards tells whether Update called ScheduleUpdate.
  // If it did, its choice stands; otherwise the interval decides.
  flags &= ~kFlagRescheduled;
  if (IsActive()) Update(time, elapsed);
  if (!(flags & kFlagRescheduled)) {
    const int64_t interval = GetUpdateInterval();
    if (interval != 0)
      ScheduleUpdate(UpdateTimeAfter(GetEntityWorldTime(), interval));
    else
      Unschedule();
  }
  // Components receive the same elapsed time as Update. The active test above covers Update alone,
  // not the components or the members.
  ForEachComponent(this, true, [&](TKZEComponentE* component) { component->Tick(time, elapsed); });
  if (TKZEntityMemberList* members = GetMemberList()) TickMembers(members, time);
}

void TKZEntity::ScheduleUpdate(int64_t time) {
  // While leaving or paused the request is dropped entirely and the stored time stays. This keeps
  // components from scheduling the entity again during LeaveWorld, and lets Unpause resume with
  // the old time.
  if (flags & (kFlagLeaving | kFlagPaused)) return;
  // The scheduler is touched only when the entity changes between having a time and having none.
  // Moving from 200 to 300 just stores 300. An inactive entity also just stores the time, and
  // EnterWorld links it later.
  if (time != nextUpdateTime && IsActive()) {
    if (nextUpdateTime == kNotScheduled)
      LinkInScheduler(this);
    else if (time == kNotScheduled)
      UnlinkFromScheduler(this);
  }
  nextUpdateTime = time;
  // Set even when the time is unchanged or is kNotScheduled, as Tick needs to know that a choice
  // was made.
  flags |= kFlagRescheduled;
}

// ---------------------------------------------------------------------------
// Life cycle.

void TKZEntity::SetOwner(TKZEntityManager* owner) {
  flags |= kFlagOwned;
  manager = owner;
}

// From here on neither the scheduler nor the alias table can be reached: UnlinkFromScheduler would
// only drop its flag and Deactivate would skip the alias. LeaveWorld therefore has to run earlier.
void TKZEntity::ClearOwner() {
  flags &= ~kFlagOwned;
  manager = nullptr;
}

// The manager is set before the components register and, in Unregister, cleared after they are
// done, so they can reach it through the entity in both calls.
void TKZEntity::Register(TKZEntityManager* owner) {
  SetOwner(owner);
  ForEachComponent(this, true, [&](TKZEComponentE* component) { component->Register(owner); });
}

void TKZEntity::Unregister(TKZEntityManager*) {
  ForEachComponent(this, true, [](TKZEComponentE* component) { component->Unregister(); });
  ClearOwner();
}

void TKZEntity::MarkSuspended() { flags |= kFlagSuspended; }
void TKZEntity::ClearSuspended() { flags &= ~kFlagSuspended; }

// The entity is marked before its components suspend and unmarked only after they resume, so
// during both walks it counts as suspended.
void TKZEntity::Suspend() {
  MarkSuspended();
  ForEachComponent(this, true, [](TKZEComponentE* component) { component->Suspend(); });
}

void TKZEntity::Resume() {
  ForEachComponent(this, true, [](TKZEComponentE* component) { component->Resume(); });
  ClearSuspended();
}

void TKZEntity::MarkSimulating(TKZWorld*) { flags |= kFlagSimulating; }
void TKZEntity::ClearSimulating() { flags &= ~kFlagSimulating; }

void TKZEntity::StartSimulation(TKZWorld* world) {
  // Initialisation happens once: the flag survives StopSimulation, and CloneDetached sets it
  // directly on its copy.
  if (!(flags & kFlagInitialised)) MarkInitialised();
  MarkSimulating(world);
  ForEachComponent(this, true, [](TKZEComponentE* component) { component->StartSimulation(); });
}

void TKZEntity::StopSimulation() {
  ForEachComponent(this, true, [](TKZEComponentE* component) { component->StopSimulation(); });
  ClearSimulating();
}

void TKZEntity::Activate(TKZWorld*) {
  flags |= kFlagActive;
  if (!alias || !manager) return;
  TKZEntityAliasTable& table = manager->GetAliasTable();
  // A refusal has two causes. Either the entity's own alias is already entered, in which case
  // nothing needs doing, or another entity holds it; then both are logged and this one, the later
  // arrival, loses its alias.
  if (RegisterEntityAlias(this, &table)) return;
  TKZEntity* holder = FindEntityByAliasText(&table, alias);
  if (!holder || holder == this) return;
  int32_t x, z, layer;
  TEString text;
  text.Format("Entity #%d failed to register its alias (\"%s\") because it already exists.\r\n", id, alias);
  DebugWrite(kDebugError, text.CStr());
  DescribeNode(holder, &x, &z, &layer);
  text.Format("Entity 1: ID: %d, LID: %d, XZL: %d:%d:%d\r\n", holder->id, holder->layerId, x, z, layer);
  DebugWrite(kDebugError, text.CStr());
  DescribeNode(this, &x, &z, &layer);
  text.Format("Entity 2: ID: %d, LID: %d, XZL: %d:%d:%d\r\n", id, layerId, x, z, layer);
  DebugWrite(kDebugError, text.CStr());
  text.Format("Alias of Entity \"%s\" has been cleared.\n", alias);
  DebugWrite(kDebugError, text.CStr());
  FreeAllocatedText(alias);
}

void TKZEntity::Deactivate() {
  // Members only lose their owner here. Telling the entity that its members changed is left to
  // LeaveWorld.
  if (TKZEntityMemberList* members = GetMemberList()) ClearEntityMembers(members);
  flags &= ~kFlagActive;
  // The alias text itself is kept, so a later Activate can enter it again.
  if (alias && manager) UnregisterEntityAlias(this, &manager->GetAliasTable());
}

void TKZEntity::EnterWorld() {
  KZ_ASSERT_SIMULATION_THREAD();
  flags |= kFlagEntering;
  // An entity can arrive with a stored update time, set while inactive or kept from an earlier
  // stay. ScheduleUpdate links only when the stored time was kNotScheduled, so such an entity has
  // to be linked here.
  if (IsScheduled() && !(flags & kFlagPaused)) LinkInScheduler(this);
  TKZWorld* world = GetEntityWorld();
  // Starts the clock at the moment of entry, so the first Tick does not count the time spent
  // outside the world.
  lastTickTime = GetEntityWorldTime();
  Activate(world);
  flags &= ~kFlagEntering;
  ForEachComponent(this, true, [](TKZEComponentE* component) {
    component->StartSimulation();
    component->EnterWorld();
  });
  const uint32_t presence = GetPresenceFlags();
  // With an interval of 0 this asks for an update at the current time, not for none; Tick decides
  // afterwards whether another follows.
  if (presence & kPresenceScheduled) ScheduleUpdate(UpdateTimeAfter(GetEntityWorldTime(), GetUpdateInterval()));
  if ((presence & kPresenceView) && view && manager) QueueEntityView();
}

void TKZEntity::LeaveWorld() {
  KZ_ASSERT_SIMULATION_THREAD();
  // While this flag is set ScheduleUpdate ignores requests, so a component that asks for an update
  // as it leaves cannot change the entity's schedule.
  flags |= kFlagLeaving;
  ForEachComponent(this, true, [](TKZEComponentE* component) {
    component->LeaveWorld();
    component->StopSimulation();
  });
  // Runs after the components have left, so they still find the entity active and its alias
  // registered.
  Deactivate();
  if (TKZEntityMemberList* members = GetMemberList()) {
    ClearEntityMembers(members);
    OnMembersChanged();
  }
  // By the linked flag, not by the next update time: whatever that says, an
  // entity that leaves must not stay in the scheduler's lists.
  UnlinkFromScheduler(this);
  flags &= ~kFlagLeaving;
}

// ---------------------------------------------------------------------------
// Movement grid.

bool TKZEntity::RefreshNodesOnGridRemoval() { return true; }

void TKZEntity::ClearRecordMasks(void*, TKZEntityMaskRecord* record) {
  if (!record || !record->descriptor) return;
  // Clears exactly the bits named by the descriptor: a maskA of 7 with a first descriptor word of
  // 2 becomes 5. The second word does the same for maskB.
  record->maskA &= ~record->descriptor[0];
  record->maskB &= ~record->descriptor[1];
}

void TKZEntity::OnGridChanged() {}
bool TKZEntity::IsBlockNodeOpen(const void*) { return true; }
void TKZEntity::SetBlockNodeOpen(const void*, bool) {}
void TKZEntity::MarkInGrid(TEObject*) { flags |= kFlagInGrid; }
void TKZEntity::ClearInGrid() { flags &= ~kFlagInGrid; }

void TKZEntity::AddToGrid(TEObject* nodeManager) {
  MarkInGrid(nodeManager);
  ForEachComponent(this, true, [&](TKZEComponentE* component) { component->AddToGrid(nodeManager); });
}

// Mirrors AddToGrid: the entity is marked before its components are added and unmarked after they
// are removed.
void TKZEntity::RemoveFromGrid() {
  ForEachComponent(this, true, [](TKZEComponentE* component) { component->RemoveFromGrid(); });
  ClearInGrid();
}

void TKZEntity::MarkInitialised() { flags |= kFlagInitialised; }

void TKZEntity::Pause() {
  flags |= kFlagPaused;
  // Only the link is dropped. The next update time stays, and Unpause uses it to tell whether the
  // entity has to be linked again.
  if (IsActive() && IsScheduled()) UnlinkFromScheduler(this);
}

void TKZEntity::Unpause() {
  if (!(flags & kFlagPaused)) return;
  flags &= ~kFlagPaused;
  if (IsActive() && IsScheduled()) LinkInScheduler(this);
}

// The entity pauses before its components, and UnpauseAll releases it after them, so no component
// runs unpaused by these calls under an entity that is still scheduled to start first.
void TKZEntity::PauseAll() {
  Pause();
  ForEachComponent(this, true, [](TKZEComponentE* component) { component->Pause(); });
}

void TKZEntity::UnpauseAll() {
  if (flags & kFlagSuspended) ClearSuspended();
  ForEachComponent(this, true, [](TKZEComponentE* component) { component->Unpause(); });
  Unpause();
}

// ---------------------------------------------------------------------------
// Copies.

HRESULT TKZEntity::Clone(TERef& out) {
  const HRESULT result = CloneObject(this, out);
  if (Failed(result)) return result;
  auto* copy = out.As<TKZEntity>();
  if (!copy) {
    out.ReleaseRef();
    return E_FAIL;
  }
  // No two entities of a manager may hold one alias, so the copy starts without one.
  FreeAllocatedText(copy->alias);
  if (resource) copy->BindResource(resource);
  copy->flags |= kFlagCopy;
  return result;
}

void TKZEntity::OnMembersChanged() {}

HRESULT TKZEntity::CloneDetached(TERef& out) {
  // An active entity must be paused before it can be copied this way. Once the copy exists, such
  // an original is also suspended, unless it already was.
  if (IsActive() && !(flags & kFlagPaused)) return -1;
  const HRESULT result = Clone(out);
  if (Failed(result)) return result;
  static_cast<TKZEntity*>(out.Get())->flags |= kFlagInitialised;
  if (IsActive() && !(flags & kFlagSuspended)) Suspend();
  return result;
}

HRESULT TKZEntity::CloneBound(TERef& out) {
  const HRESULT result = CloneObject(this, out);
  if (Failed(result)) return result;
  auto* copy = out.As<TKZEntity>();
  // Unlike Clone, a copy that cannot take the resource is discarded, so on success a source with a
  // resource yields a bound copy.
  if (!copy || (resource && Failed(copy->BindResource(resource)))) {
    out.ReleaseRef();
    return -1;
  }
  copy->flags |= kFlagBoundCopy;
  return result;
}

TKZEntityResource* TKZEntity::GetResource() { return resource; }
void TKZEntity::HandleEntityEvent(int32_t, const void*, int32_t) {}

void TKZEntity::SetAlias(const char* text) {
  TEString upper;
  upper.AssignUpper(text);
  // The whole text is validated; what is stored, compared and looked up is
  // the alias cut to its longest form.
  const TEString error = ValidateAlias(upper.CStr());
  TEString cut;
  cut.AssignN(upper.CStr(), std::min(upper.Length(), kMaxAliasLength));
  const char* candidate = cut.CStr();
  // Setting the same alias again, or an empty one where there is none, ends here before any error
  // is reported or the table is touched.
  if (alias ? strcmp(alias, candidate) == 0 : *candidate == 0) return;
  if (!error.IsEmpty()) {
    DebugWrite(kDebugError, error.CStr());
    return;
  }
  // The holder is looked up before the present alias is given up, so a refused name leaves the
  // entity with the alias it had.
  if (manager && *candidate) {
    TKZEntity* holder = FindEntityByAliasText(&manager->GetAliasTable(), candidate);
    if (holder && holder != this) {
      ReportAliasInUse(candidate);
      return;
    }
  }
  // The old entry goes while the old text is still in place, as SetAliasText replaces it on the
  // next line.
  if (alias && manager) UnregisterEntityAlias(this, &manager->GetAliasTable());
  SetAliasText(alias, candidate);
  EnterAliasOrDropIt(this);
}

TEObject* TKZEntity::GetScriptControl() { return nullptr; }

// Gives text of the form [resource name]:alias or ID {Class: class name}. Without a resource the
// brackets stay empty.
void TKZEntity::Describe(TEString& out) {
  out = "[";
  if (resource) out.Append(resource->GetName());
  out.AppendCString("]:");
  out.Append(AliasOrIdText(this));
  out.AppendCString(" {Class: ");
  out.AppendCString(GetClassName());
  out.AppendCString("}");
}

void TKZEntity::DescribeDetails(TEStringList* lines) {
  if (!lines) return;
  TEString text;
  Describe(text);
  lines->Add(text.CStr(), 0);
  char layer[51];
  // The label takes 10 characters and a 32-bit number at most 11, so 22 bytes with the terminator
  // fit the buffer.
  std::snprintf(layer, sizeof layer, "Layer ID: %d", layerId);
  lines->Add(layer, 0);
}

TKZEntityMemberList* TKZEntity::GetMemberList() { return nullptr; }

void TKZEntity::Unschedule() {
  // An entity with mayUnschedule off keeps its stored time and its place in the scheduler, even
  // when its interval is 0.
  if (mayUnschedule) ScheduleUpdate(kNotScheduled);
}

void TKZEntity::ScheduleNow() { ScheduleUpdate(0); }
void TKZEntity::AuxiliaryHook() {}
bool TKZEntity::HandleClientCommand(TEObject*, TEObject*) { return true; }
bool TKZEntity::IsCharacter() { return false; }

// ---------------------------------------------------------------------------
// Operations on one entity.

int32_t TKZEntity::RaiseEvent(TEObject* sender) {
  // Guards against a component that, while handling the event, raises it on the same entity again,
  // which could recurse without end. The inner call returns -1 and the outer one carries on.
  if (eventGuard) {
    DebugWrite(kDebugError, "Recursive trigger event detected and aborted!");
    return -1;
  }
  // A handler may drop the last other reference to this entity. The local one keeps it alive until
  // the guard is cleared.
  TERef keep(this);
  eventGuard = 1;
  TENotifyMessage message;
  message.sender = sender;
  message.code = kRaiseEventCode;
  Notify(&message);
  eventGuard = 0;
  // The result is whatever the handlers left in this word of the message.
  return static_cast<int32_t>(message.words[8]);
}

int32_t TKZEntity::SendImageCommand(int32_t command, const void* data, int32_t size) {
  // An entity without a view can still send when the low two presence bits equal kPresenceView
  // exactly; with both bits set it is refused.
  if (!view && (GetPresenceFlags() & 3) != kPresenceView) return -1;
  if (size < 0 || (size > 0 && !data)) return -1;
  return PostEntityCommand(this, command, data, size);
}

void TKZEntity::QueueEntityView() {
  if (view && manager) QueueViewUpdate(this);
}

TKZWorld* TKZEntity::GetEntityWorld() const { return manager ? manager->GetWorld() : nullptr; }

int64_t TKZEntity::GetEntityWorldTime() const {
  // Without a manager there is no clock and the time is 0, which Tick also reads as "no earlier
  // tick" when it is stored in lastTickTime.
  if (!manager) return 0;
  if (HasWorldTimeHook()) return GetWorldCurrentTime(manager->GetWorld());
  return manager->GetCurrentTime();
}

TKZEComponentE* TKZEntity::GetFirstComponent() const { return AsComponent(firstComponent); }

void TKZEntity::AddComponent(TKZEComponentE* component) {
  // A component that has an entity is refused, so it sits in one chain at most. New ones go to the
  // end, which keeps the order in which components are visited and archived.
  if (!component || component->entity) return;
  TERef* tail = &firstComponent;
  while (*tail) tail = &AsComponent(*tail)->next;
  *tail = component;
  component->entity = this;
  if (component->IsKindOf(TKZLocalEntityComponentE::kClassId)) ++localComponentCount;
}

void TKZEntity::RemoveComponent(TKZEComponentE* component) {
  if (!component || component->entity != this) return;
  for (TERef* link = &firstComponent; *link; link = &AsComponent(*link)->next) {
    if (link->Get() != component) continue;
    // Relinking may release the chain's only reference to the component, and the lines below still
    // use it.
    TERef keep(component);
    *link = component->next;
    // Without this the removed component would keep holding the rest of the old chain, and adding
    // it elsewhere would bring that chain along.
    component->next.ReleaseRef();
    component->entity = nullptr;
    if (component->IsKindOf(TKZLocalEntityComponentE::kClassId)) --localComponentCount;
    return;
  }
}

void TKZEntity::RemoveDynamicComponents() {
  ForEachComponent(this, false, [&](TKZEComponentE* component) {
    if (!component->IsBuiltIn()) RemoveComponent(component);
  });
}

// Built-in and dynamic components are numbered separately: a built-in 2 and a dynamic 2 can exist
// side by side, so the kind has to be given with the ID.
TKZEComponentE* TKZEntity::FindComponentById(int32_t componentId, bool builtIn) const {
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext())
    if (c->IsBuiltIn() == builtIn && c->componentId == componentId) return c;
  return nullptr;
}

TKZEComponentE* TKZEntity::FindComponentByClass(uint32_t classId) const {
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext())
    if (c->IsKindOf(classId)) return c;
  return nullptr;
}

// Returns the first match in chain order. A null or empty name finds an enabled component whose
// resource name is missing or empty.
TKZEComponentE* TKZEntity::FindEnabledComponentByName(const char* name) const {
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext())
    if (c->IsEnabled() && ComponentNamesMatch(c->GetResourceName(), name)) return c;
  return nullptr;
}

// Success means that at least one name matched, whether or not that component was already enabled.
// The walk includes disabled components, as those are the ones to reach.
HRESULT TKZEntity::EnableComponentsByName(const char* name) {
  bool matched = false;
  ForEachComponent(this, false, [&](TKZEComponentE* component) {
    if (!ComponentNamesMatch(component->GetResourceName(), name)) return;
    matched = true;
    Enable(component);
  });
  return matched ? 0 : E_FAIL;
}

HRESULT TKZEntity::DisableComponentsByName(const char* name) {
  bool matched = false;
  ForEachComponent(this, false, [&](TKZEComponentE* component) {
    if (!ComponentNamesMatch(component->GetResourceName(), name)) return;
    matched = true;
    Disable(component);
  });
  return matched ? 0 : E_FAIL;
}

void TKZEntity::TriggerComponentsByName(const char* name) {
  // The enabled test is made as each component's turn comes, so one that an earlier trigger
  // disabled is not triggered.
  ForEachComponent(this, true, [&](TKZEComponentE* component) {
    if (ComponentNamesMatch(component->GetResourceName(), name)) component->Trigger();
  });
}

// Looks into the containers carried directly by this entity, disabled ones included, and does not
// descend into the containers of the entities found there.
TKZEntity* TKZEntity::FindEntityInContainers(int32_t entityId) const {
  for (TKZEComponentE* c = GetFirstComponent(); c; c = c->GetNext()) {
    if (!c->IsKindOf(TKZEntityContainer::kClassId)) continue;
    if (TKZEntity* found = FindEntityInListById(&static_cast<TKZEntityContainer*>(c)->entities, entityId))
      return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Member lists. A member has one owner: joining an owner takes it out of the
// previous owner's list, and an owner clears only the owner fields that still
// point at it.

void AddEntityMember(TKZEntityMemberList* list, TKZEntity* member) {
  if (!list || !member) return;
  // The owner, its owner and so on up: joining any of them would close a
  // cycle, and ticking the members would then never end.
  for (const TKZEntity* above = list->owner; above; above = above->memberOwner) {
    // If A owns B and B owns C, adding A to C's list walks C, B, A and is refused with a message.
    // Adding an entity to its own list is refused silently.
    if (above != member) continue;
    if (member != list->owner) {
      DebugPrintf("Entity #%d cannot become a member of entity #%d, which it owns.", kDebugError, member->id,
                  list->owner->id);
    }
    return;
  }
  bool added = false;
  list->members.AddUnique(member, &added);
  // A member already in the list changes nothing, its owner field included.
  if (!added) return;
  TKZEntity* previous = member->memberOwner;
  // When M moves from A to B, B lists it first, then A drops it and is told of the change while M
  // has no owner, and B becomes its owner last.
  if (previous && previous != list->owner) RemoveEntityMember(member, previous);
  if (member->GetMemberList()) member->OnMembersChanged();
  member->memberOwner = list->owner;
}

void RemoveEntityMember(TKZEntity* member, TKZEntity* owner) {
  if (!member || !owner) return;
  TKZEntityMemberList* list = owner->GetMemberList();
  if (!list) return;
  // The list may hold the last reference to the member, so it is kept until the owner has been
  // notified.
  TERef keep(member);
  if (member->memberOwner == owner) member->memberOwner = nullptr;
  list->members.Remove(member);
  owner->OnMembersChanged();
}

void ClearEntityMembers(TKZEntityMemberList* list) {
  if (!list) return;
  TEObjectList& members = list->members;
  for (int32_t i = 0; i < members.GetCount(); ++i) {
    auto* member = static_cast<TKZEntity*>(members.GetItem(i));
    // A member may be listed here yet owned by another entity. Its owner field is left alone then,
    // or it would stop ticking with its real owner.
    if (member && member->memberOwner == list->owner) member->memberOwner = nullptr;
  }
  members.SetCount(0);
  members.SetCapacity(0);
}

void TickMembers(TKZEntityMemberList* list, int64_t time) {
  if (!list || list->members.GetCount() == 0) return;
  // A member's tick may change the list: tick a counted copy.
  TKZEntityList copy;
  copy.AddList(list->members);
  for (int32_t i = 0; i < copy.GetCount(); ++i) {
    auto* member = static_cast<TKZEntity*>(copy.GetItem(i));
    // An entity listed without being owned ticks in the scheduler.
    if (!member || member->memberOwner != list->owner) continue;
    if (member->manager)
      member->manager->TickEntityGuarded(member, time);
    else
      member->Tick(time);
  }
}

TKZEntity* FindEntityInListById(const TEObjectList* list, int32_t entityId) {
  if (!list) return nullptr;
  // Searches from the end, so with duplicate IDs the entity added last is found. FindAliasIndex
  // does the same for aliases.
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    auto* entity = static_cast<TKZEntity*>(list->GetItem(i));
    if (entity && entity->id == entityId) return entity;
  }
  return nullptr;
}

int32_t FindAliasIndex(const TEObjectList* list, const char* aliasText) {
  if (!list) return -1;
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    auto* entity = static_cast<TKZEntity*>(list->GetItem(i));
    if (entity && AliasTextsEqual(entity->alias, aliasText)) return i;
  }
  return -1;
}

void RegisterEntityClasses() {
  RegisterObjectClass<TKZEntity>();
  RegisterObjectClass<TKZEntityList>();
  RegisterObjectClass<TKZEntityIDList>();
  RegisterObjectClass<TKZEntityResource>();
  RegisterObjectClass<TKZLocalEntity>();
  RegisterObjectClass<TKZLocalEntityList>();
  RegisterObjectClass<TKZLocalEntityResource>();
  RegisterObjectClass<TKZELink>();
  RegisterEntityComponentClasses();
  RegisterEntityResourceClasses();
  RegisterResourceScriptClasses();
}
