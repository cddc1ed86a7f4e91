/*
 * Raises script events from geometric tests made by three kinds of placed trigger. Two of them put
 * a region on the region manager, which reports entities entering and leaving; the third tests
 * player view frustums in its own update. Each remembers a last known state (a side, a count or a
 * flag per player) and raises event 0 or 1 when that state changes. Events pass through one shared
 * function that runs the instance control's trigger and then the resource's scripts. Activation
 * has to come first: it attaches the control and sets up the region or the flags from the current
 * world.
 */
#include "game/Objects/Areas/Triggers.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/ObjectServices.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REFrustumRecord.h"

namespace {

constexpr uint32_t kTriggerFloatType = 0x400201;
const char* const kTwoZoneScriptsText = "Scripts to fire as entity moves through the trigger";
const char* const kOozeScriptsText = "Scripts to fire when entities move in/out of the trigger";
const char* const kVisibilityScriptsText = "Scripts to fire as the trigger becomes visible";

float TriggerDot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector3 TriggerMinus(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A float property whose set stores at least `least`.
void TriggerClampedFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field,
                         float least) {
  if (!answer.Declare(name, description, kTriggerFloatType)) return;
  if (answer.IsGet()) {
    // The float travels as its raw bit pattern, not converted to an integer. Starting from zero
    // keeps the remaining bytes defined where the word is wider than a float.
    uintptr_t word = 0;
    __builtin_memcpy(&word, field, sizeof(float));
    answer.SetWord(word);
  } else {
    // NaN fails every comparison, so the lower limit alone would let it through and it gets its
    // own test. With a least of 1, both 0.25 and NaN store 1, while 7.5 is kept.
    const uintptr_t word = answer.Word();
    float v;
    __builtin_memcpy(&v, &word, sizeof v);
    *field = v < least || std::isnan(v) ? least : v;
  }
  answer.Answered();
}

// The instance trigger with {trigger, other}, then the resource's scripts
// for the event with (trigger, other); the event reaches the out-of-sync
// check first.
void FireTriggerEvent(TLocalEntity* self, int32_t* events, TKZScriptTrigger* instance,
                      TKZResourceScriptTrigger* resource, TKZEntity* other) {
  // A script run below may drop the last other reference to the trigger. This one keeps self, and
  // with it the counter and the embedded instance trigger, alive until the function returns.
  TERef held(self);
  ++*events;
  // The recorder gets the count after the increment, so a trigger's first event reports 1. Objects
  // without the networked flag are not recorded.
  if (const TKZNetValueRecorder recorder = GetNetValueRecorder(); recorder && GetNetworkedFlag())
    recorder(self->id, self->GetClassId(), *events);
  const TKZScriptTriggerArgs args{self, other, nullptr};
  if (instance) instance->Execute(&args, nullptr);
  // The world is read after the instance trigger has run, so if there is no world or script
  // manager by then, the resource's scripts are skipped.
  TKZWorld* world = self->GetEntityWorld();
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (scripts && resource) {
    uint8_t result = 0;
    scripts->ExecuteScriptList(resource, self, other, &result, nullptr);
  }
}

// Without a world or script manager the control stays unattached. That is why the Deactivate
// methods test GetScriptManager before they detach.
void AttachTriggerControl(TKZEntity* self, TKZScriptControl* control) {
  TKZWorld* in = self->GetEntityWorld();
  if (in && in->GetScriptManager()) TKZScriptControl::Attach(in->GetScriptManager(), control, in);
}

// The answer points into the resource itself, so it must not outlive it. A null resource or one of
// another kind gives null, and the callers then bind nothing.
TKZResourceScriptList* ScriptsOfResource(TEObject* resource) {
  return resource && resource->IsKindOf(TKZLocalEntityResource::kClassId)
             ? &static_cast<TKZLocalEntityResource*>(resource)->helper.scripts
             : nullptr;
}

}  // namespace

// Measures the point along the frustum's own axes, which must be unit length, and compares it with
// the cross-section at that depth. fieldOfView is the full vertical angle in radians: at 90
// degrees and depth 10 the half height is 10 * tan(45 degrees) = 10, and an aspect of 1.5 makes
// the half width 15.
bool FrustumContainsPoint(const TREFrustumRecord& f, const TEVector3& point) {
  if (!f.valid) return false;
  const TEVector3 d = TriggerMinus(point, f.position);
  const float depth = TriggerDot(d, f.forward);
  // Written as a negated range so that a NaN depth is rejected too. Points exactly on the near or
  // far plane count as inside.
  if (!(depth >= f.nearDistance && depth <= f.farDistance)) return false;
  const float halfHeight = depth * std::tan(0.5f * f.fieldOfView);
  const float halfWidth = halfHeight * f.aspect;
  return std::fabs(TriggerDot(d, f.up)) <= halfHeight && std::fabs(TriggerDot(d, f.right)) <= halfWidth;
}

// --- Controls ------------------------------------------------------------------------------

TPairedTriggerSC::TPairedTriggerSC(const char* firstName, const char* secondName)
    : first(this, firstName), second(this, secondName) {
  // The list holds the addresses of these two members, so the destructor has to take them out
  // again.
  AddTrigger(&first);
  AddTrigger(&second);
}

// Members are destroyed before the base class destructor runs, so entries left in the base's list
// would dangle there. Detaching comes first, while both triggers are still listed.
TPairedTriggerSC::~TPairedTriggerSC() {
  if (GetScriptManager()) Detach();
  GetTriggers().Remove(&first);
  GetTriggers().Remove(&second);
}

void TPairedTriggerSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&first, this, 30);
  stream->SerializeEmbedded(&second, this, 31);
}

// The order of adding gives the index: GetTrigger(0) is firstName and GetTrigger(1) is secondName.
// It must agree with the 0 and 1 the FireEvent methods pass, or instance and resource would answer
// different events.
TPairedTriggerRSC::TPairedTriggerRSC(const char* firstName, const char* secondName) {
  AddTrigger(firstName);
  AddTrigger(secondName);
}

void TPairedTriggerRSC::SerializeFields(TEStorageStream* stream) {
  // Calls TEObject directly rather than the immediate base, so the triggers are stored by the loop
  // below alone, index 0 as 30 and index 1 as 31.
  TEObject::SerializeFields(stream);
  for (int32_t i = 0; i < 2; ++i)
    if (TKZResourceScriptTrigger* trigger = GetTrigger(i)) stream->SerializeEmbedded(trigger, this, 30 + i);
}

// Each override makes a default control of its own concrete class; nothing of the object it is
// called on is carried over.
void TTwoZoneTriggerSC::CreateInstance(TERef& out) { TECreateObject<TTwoZoneTriggerSC>(out); }
void TOozeTriggerSC::CreateInstance(TERef& out) { TECreateObject<TOozeTriggerSC>(out); }
void TVisibilityTriggerOSC::CreateInstance(TERef& out) { TECreateObject<TVisibilityTriggerOSC>(out); }

// --- Shared resource -----------------------------------------------------------------------

void TScriptedMarkerR::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(GetScripts(), this, 80);
}

HRESULT TScriptedMarkerR::ResolveLinks() {
  // Binding happens before the base resolves and whatever the base then answers. The ooze resource
  // does the reverse and binds only once its base has succeeded.
  if (TKZResourceScriptList* list = ScriptsOfResource(this)) GetScripts()->Bind(list);
  return TMarkerObjectR::ResolveLinks();
}

HRESULT TScriptedMarkerR::ReleaseLinks() {
  // Unbinds before the base lets go of its links, and without asking whether a list was ever
  // bound.
  GetScripts()->Unbind();
  return TMarkerObjectR::ReleaseLinks();
}

// --- Two-zone trigger ----------------------------------------------------------------------

void TTwoZoneTriggerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Scripts", kTwoZoneScriptsText, &scripts);
}

HRESULT TTwoZoneTriggerOR::CreateEntity(TERef& out) {
  TECreateObject<TTwoZoneTriggerOE>(out);
  // Success is judged by whether out holds an object after the creation.
  return out ? S_OK : E_FAIL;
}

bool TTwoZoneTriggerRegion::Overlaps(const TKZERegionSphere& sphere) {
  // The filter is asked here, so a rejected entity is never reported as entering. The ooze region
  // leaves that question to its trigger instead.
  if (!trigger || !sphere.entity || sphere.IsNone() || !trigger->filter.Accepts(sphere.entity)) return false;
  auto* local = dynamic_cast<TKZLocalEntity*>(sphere.entity);
  if (!local) return false;
  const TEVector3 at = local->GetWorldTransform().position;
  // A NaN height would make every comparison in the loop below false, and the entity would then
  // count as inside the box. Such positions are turned away first.
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) return false;
  TEVector3 p = sphere.centre;
  // Shifts the query point by an offset instead of taking the entity's position, so the test
  // follows the query. With a query height of 5.9, a sphere centre at 5.9 and a position at 5.0,
  // the tested height is 5.0.
  p.y -= local->GetEntityBoundingSphere().centre.y - at.y;
  const TEVector3 d = TriggerMinus(p, box.centre);
  // Projects the offset on each box axis and compares it with the half size along that axis; a
  // point on a face is inside.
  for (int32_t i = 0; i < 3; ++i)
    if (std::fabs(TriggerDot(d, box.axes[i])) > box.extents[i]) return false;
  return true;
}

void TTwoZoneTriggerRegion::OnEnter(TKZEntity* entity) {
  if (trigger) trigger->TrackEnter(entity);
}

void TTwoZoneTriggerRegion::OnLeave(TKZEntity* entity) {
  if (trigger) trigger->TrackLeave(entity);
}

TTwoZoneTriggerOE::TTwoZoneTriggerOE() {
  // A new trigger detects every entity until a filter is loaded or edited.
  filter.SetAcceptAll();
  region.trigger = this;
}

TTwoZoneTriggerOE::~TTwoZoneTriggerOE() {
  // The region is embedded in this object, so the manager must not keep its address past this
  // point. The owner test covers a trigger that was never added or has already been removed.
  if (region.owner) region.owner->RemoveRegion(&region);
  region.trigger = nullptr;
}

void TTwoZoneTriggerOE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeEmbedded(&control, this, 70);
  stream->SerializeFloatDefault(width, 10.0f, 71);
  stream->SerializeFloatDefault(height, 3.0f, 72);
  stream->SerializeEmbedded(&filter, this, 73);
  // The negated comparison also catches NaN, so a stored 0.2 or NaN becomes 1, the same floor the
  // property setter keeps.
  if (!(width >= 1.0f)) width = 1.0f;
  if (!(height >= 1.0f)) height = 1.0f;
}

void TTwoZoneTriggerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Scripts", kTwoZoneScriptsText, &control);
  // A new width or height only changes the stored number; the box follows when ComputePlane next
  // runs, as it does on activation.
  TriggerClampedFloat(answer, "Width", "Width of the two zones", &width, 1.0f);
  TriggerClampedFloat(answer, "Height", "Height of the two zones", &height, 1.0f);
  answer.Object("Entity Filter", "Entity filter to decide what the trigger detects", &filter);
}

void TTwoZoneTriggerOE::ComputePlane() {
  TEMatrix4x4 m;
  const TKZTransform at = GetWorldTransform();
  MatrixFromQuaternionTranslation(at.rotation, at.position, &m);
  // The matrix rows are the object's axes in world space: row 0 runs along the width, row 1 is up
  // and row 2 is the normal of the dividing plane.
  for (int32_t i = 0; i < 3; ++i) plane.axes[i] = {m.m[i][0], m.m[i][1], m.m[i][2]};
  // Extents are half sizes: the default 10 by 3 gives 5 and 1.5, with a fixed reach of 4 on either
  // side of the plane.
  plane.extents[0] = 0.5f * width;
  plane.extents[1] = 0.5f * height;
  plane.extents[2] = 4.0f;
  // Raises the centre so that the box bottom lies 0.25 below the object's position. For a height
  // of 3 the lift is 1.25, and the box spans -0.25 to 2.75 along up.
  const float lift = 0.5f * height - 0.25f;
  const TEVector3& up = plane.axes[1];
  plane.centre = {at.position.x + up.x * lift, at.position.y + up.y * lift, at.position.z + up.z * lift};
}

void TTwoZoneTriggerOE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  AttachTriggerControl(this, &control);
  filter.ResetCache();
  ComputePlane();
  // The region uses a taller copy, while plane stays as computed for the side test. For an upright
  // trigger of height 3 the copy spans -1.75 to 3.25 around the position, instead of -0.25 to
  // 2.75.
  region.box = plane;
  region.box.centre.y -= 0.5f;
  region.box.extents[1] += 1.0f;
  const float* e = region.box.extents;
  // The bounding sphere's radius is the half diagonal of the box: extents 5, 2.5 and 4 give the
  // root of 47.25, about 6.87. Box and bounds are both set before the region is added.
  region.bounds = {region.box.centre, std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2])};
  if (manager && !region.owner) manager->GetRegionManager().AddRegion(&region);
  ScheduleNow();
}

void TTwoZoneTriggerOE::Deactivate() {
  if (region.owner) region.owner->RemoveRegion(&region);
  if (control.GetScriptManager()) control.Detach();
  TMarkerObjectE::Deactivate();
}

bool TTwoZoneTriggerOE::InFront(TKZEntity* entity) const {
  auto* local = dynamic_cast<TKZLocalEntity*>(entity);
  if (!local) return false;
  // The sign of the distance along the plane's normal decides the side. An entity exactly on the
  // plane counts as behind, and one that is not a local entity is always behind, so it never
  // crosses.
  return TriggerDot(TriggerMinus(local->GetWorldTransform().position, plane.centre), plane.axes[2]) > 0.0f;
}

void TTwoZoneTriggerOE::TrackEnter(TKZEntity* entity) {
  if (!entity) return;
  // A repeated enter is ignored; a second entry would restart the remembered side.
  for (const Tracked& t : tracked)
    if (t.entity.Get() == entity) return;
  // The side at entry is stored without an event, so walking in from the front raises nothing
  // until the entity crosses.
  tracked.push_back({TERef(entity), static_cast<uint8_t>(InFront(entity) ? 1 : 0)});
  ScheduleNow();
}

void TTwoZoneTriggerOE::TrackLeave(TKZEntity* entity) {
  for (size_t i = 0; i < tracked.size(); ++i)
    if (tracked[i].entity.Get() == entity) {
      // Erasing drops the list's reference, which may be the last one; this keeps the entity alive
      // until the entry is gone.
      TERef held(entity);
      tracked.erase(tracked.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void TTwoZoneTriggerOE::Update(int64_t time, int64_t elapsed) {
  TMarkerObjectE::Update(time, elapsed);
  // Sides are not refreshed while disabled. An entity that crossed once meanwhile raises its event
  // on the first update after enabling, and one that crossed and came back raises none.
  if (enabled) {
    // A script may change the list while it runs: walk a copy, storing
    // sides into the entries that remain.
    const std::vector<Tracked> walk = tracked;
    for (const Tracked& entry : walk) {
      auto* entity = static_cast<TKZEntity*>(entry.entity.Get());
      const uint8_t front = InFront(entity) ? 1 : 0;
      // Looked up anew for each entity, because an earlier event may have removed the entry or
      // moved the vector's storage. An entity no longer tracked is skipped.
      Tracked* live = nullptr;
      for (Tracked& t : tracked)
        if (t.entity.Get() == entity) live = &t;
      if (!live || live->front == front) continue;
      // Stored before the event runs: afterwards live may point to freed storage. A change from 0
      // to 1 raises event 0, and from 1 to 0 raises event 1.
      live->front = front;
      FireEvent(front ? 0 : 1, entity);
    }
  }
  // With nothing tracked the trigger stops asking for updates; TrackEnter starts them again.
  if (!tracked.empty()) ScheduleNow();
}

void TTwoZoneTriggerOE::FireEvent(int32_t which, TKZEntity* other) {
  auto* r = resource && resource->IsKindOf(TTwoZoneTriggerOR::kClassId) ? static_cast<TTwoZoneTriggerOR*>(resource)
                                                                        : nullptr;
  // The class is checked before the cast above, so with a missing or different resource just the
  // instance trigger runs.
  FireTriggerEvent(this, &events, which == 0 ? &control.first : &control.second,
                   r ? r->scripts.GetTrigger(which) : nullptr, other);
}

// --- Ooze trigger --------------------------------------------------------------------------

TOozeTriggerOR::TOozeTriggerOR() = default;

void TOozeTriggerOR::SerializeFields(TEStorageStream* stream) {
  TStateOR::SerializeFields(stream);
  stream->SerializeEmbedded(&scripts, this, 90);
  stream->SerializeFloatDefault(radius, 2.0f, 91);
  stream->SerializeEmbedded(&filter, this, 92);
  // Unlike the two-zone sizes, zero is allowed here; negative values and NaN become 0.
  if (!(radius >= 0.0f)) radius = 0.0f;
}

void TOozeTriggerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TStateOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Scripts", kOozeScriptsText, &scripts);
  TriggerClampedFloat(answer, "Radius", "Radius of the trigger area", &radius, 0.0f);
  answer.Object("Entity Filter", "Entity filter that defines what entities we detect", &filter);
}

HRESULT TOozeTriggerOR::ResolveLinks() {
  const HRESULT result = TStateOR::ResolveLinks();
  // On failure nothing is bound and the filter's cache is left as it was.
  if (result < 0) return result;
  if (TKZResourceScriptList* list = ScriptsOfResource(this)) scripts.Bind(list);
  filter.ResetCache();
  return result;
}

HRESULT TOozeTriggerOR::ReleaseLinks() {
  scripts.Unbind();
  return TStateOR::ReleaseLinks();
}

HRESULT TOozeTriggerOR::CreateEntity(TERef& out) {
  TECreateObject<TOozeTriggerOE>(out);
  return out ? S_OK : E_FAIL;
}

bool TOozeTriggerRegion::Overlaps(const TKZERegionSphere& record) {
  // Deliberately leaves the filter out: the trigger also counts characters the filter rejects, so
  // it has to hear of every entity in the sphere.
  return record.entity && SphereRegionOverlaps(sphere.centre, sphere.radius, record);
}

void TOozeTriggerRegion::OnEnter(TKZEntity* entity) {
  if (trigger) trigger->OozeEnter(entity);
}

void TOozeTriggerRegion::OnLeave(TKZEntity* entity) {
  if (trigger) trigger->OozeLeave(entity);
}

TOozeTriggerOE::TOozeTriggerOE() { region.trigger = this; }

TOozeTriggerOE::~TOozeTriggerOE() {
  if (region.owner) region.owner->RemoveRegion(&region);
  region.trigger = nullptr;
}

TOozeTriggerOR* TOozeTriggerOE::GetOozeResource() const {
  // Callers must cope with null: activation then uses radius 0, Detects answers false and events
  // run without resource scripts.
  return resource && resource->IsKindOf(TOozeTriggerOR::kClassId) ? static_cast<TOozeTriggerOR*>(resource) : nullptr;
}

void TOozeTriggerOE::SerializeFields(TEStorageStream* stream) {
  TStateOE::SerializeFields(stream);
  stream->SerializeEmbedded(&control, this, 60);
}

void TOozeTriggerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TStateOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Scripts", kOozeScriptsText, &control);
}

void TOozeTriggerOE::Activate(TKZWorld* world) {
  TStateOE::Activate(world);
  AttachTriggerControl(this, &control);
  TOozeTriggerOR* r = GetOozeResource();
  // The sphere is placed from the position at activation; the region keeps that centre until
  // SetSphere is called again.
  const TEVector3 at = GetWorldTransform().position;
  const float radius = r && r->radius > 0.0f ? r->radius : 0.0f;
  region.SetSphere(&at, radius);
  if (manager && !region.owner) manager->GetRegionManager().AddRegion(&region);
}

void TOozeTriggerOE::Deactivate() {
  if (control.GetScriptManager()) control.Detach();
  if (region.owner) region.owner->RemoveRegion(&region);
  TStateOE::Deactivate();
}

bool TOozeTriggerOE::Detects(TKZEntity* entity) const {
  // The filter's own rule: a match in include mode, no match in exclude
  // mode; no entity never counts.
  TOozeTriggerOR* r = GetOozeResource();
  return r && entity && r->filter.Accepts(entity);
}

void TOozeTriggerOE::TellComponents(bool inside) {
  TENotifyMessage message;
  // Initialise first, then fill in; the fields set below would otherwise be at the mercy of the
  // initialisation.
  InitNotifyMessage(&message);
  message.sender = this;
  message.code = TOozeTriggerOR::kMessageCharactersInside;
  message.words[2] = inside ? 1 : 0;
  Notify(&message);
}

void TOozeTriggerOE::FireEvent(int32_t which) {
  TOozeTriggerOR* r = GetOozeResource();
  // No entity is passed on, since these events are about the group becoming non-empty or empty,
  // not about one member.
  FireTriggerEvent(this, &events, which == 0 ? &control.first : &control.second,
                   r ? r->scripts.GetTrigger(which) : nullptr, nullptr);
}

void TOozeTriggerOE::OozeEnter(TKZEntity* entity) {
  if (!entity) return;
  // A script run by the event may release this trigger, and both counters are still used
  // afterwards.
  TERef held(this);
  if (Detects(entity)) {
    // The event runs before the count rises, so its scripts still find detected at 0. If A and B
    // enter, then A and B leave, event 0 comes with A's entry and event 1 with B's exit.
    if (detected == 0) FireEvent(0);
    ++detected;
  }
  // Characters are counted whether or not the filter accepts them. The test sees the old count, so
  // the message goes out on the step from 0 to 1.
  if (entity->IsCharacter() && characters++ == 0) TellComponents(true);
}

void TOozeTriggerOE::OozeLeave(TKZEntity* entity) {
  if (!entity) return;
  TERef held(this);
  // The filter is asked again on leaving, and the short-circuit order lowers the count only for
  // accepted entities and never below zero. Here the count has already dropped when the event
  // runs.
  if (Detects(entity) && detected > 0 && --detected == 0) FireEvent(1);
  if (entity->IsCharacter() && characters > 0 && --characters == 0) TellComponents(false);
}

// --- Visibility trigger --------------------------------------------------------------------

void TVisibilityTriggerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Scripts", kVisibilityScriptsText, &scripts);
}

HRESULT TVisibilityTriggerOR::CreateEntity(TERef& out) {
  TECreateObject<TVisibilityTriggerOE>(out);
  return out ? S_OK : E_FAIL;
}

TVisibilityTriggerOE::~TVisibilityTriggerOE() = default;

void TVisibilityTriggerOE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeEmbedded(&control, this, 70);
}

void TVisibilityTriggerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Scripts", kVisibilityScriptsText, &control);
}

void TVisibilityTriggerOE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  AttachTriggerControl(this, &control);
  const TObjectServices& services = GetObjectServices();
  TKZWorld* in = GetEntityWorld();
  // A missing player service or world counts as no players, which leaves the flag list empty and
  // the trigger silent.
  const int32_t players = services.playerCount && in ? services.playerCount(in) : 0;
  // Starting from not visible means a trigger already in a player's view raises event 0 on its
  // first enabled update.
  visible.assign(static_cast<size_t>(players > 0 ? players : 0), 0);
  ScheduleNow();
}

void TVisibilityTriggerOE::Deactivate() {
  if (control.GetScriptManager()) control.Detach();
  visible.clear();
  visible.shrink_to_fit();
  TMarkerObjectE::Deactivate();
}

void TVisibilityTriggerOE::Update(int64_t time, int64_t elapsed) {
  TMarkerObjectE::Update(time, elapsed);
  // Asked for before the early returns, so a disabled trigger keeps ticking and notices when it is
  // enabled again.
  ScheduleNow();
  if (!enabled) return;
  const TObjectServices& services = GetObjectServices();
  TKZWorld* in = GetEntityWorld();
  if (!in || !services.playerCount || !services.playerFrustum) return;
  const int32_t players = services.playerCount(in);
  const TEVector3 at = GetWorldTransform().position;
  // The size is read on each pass because a script may have changed the list.
  for (int32_t i = 0; i < players && i < static_cast<int32_t>(visible.size()); ++i) {
    const TREFrustumRecord* frustum = services.playerFrustum(in, i);
    // A player without a frustum counts as not seeing the trigger, so losing the frustum while it
    // was in view raises event 1.
    const uint8_t now = frustum && FrustumContainsPoint(*frustum, at) ? 1 : 0;
    if (now == visible[static_cast<size_t>(i)]) continue;
    // Stored before the event, so the script runs with the new state and the change is not raised
    // again next tick.
    visible[static_cast<size_t>(i)] = now;
    // The player may be null; the event is raised all the same.
    TKZEntity* player = services.player ? services.player(in, i) : nullptr;
    FireEvent(now ? 0 : 1, player);
    // A script may deactivate the trigger, which empties the flags; the remaining players are then
    // not tested.
    if (!IsActive()) return;
  }
}

void TVisibilityTriggerOE::FireEvent(int32_t which, TKZEntity* player) {
  auto* r = resource && resource->IsKindOf(TVisibilityTriggerOR::kClassId) ? static_cast<TVisibilityTriggerOR*>(resource)
                                                                           : nullptr;
  FireTriggerEvent(this, &events, which == 0 ? &control.first : &control.second,
                   r ? r->scripts.GetTrigger(which) : nullptr, player);
}

// --- Registration --------------------------------------------------------------------------

void RegisterTriggerMarkerSupportClasses() {
  // TOozeTriggerRegion answers the same class id as TOozeTriggerRSC; the control is the one
  // registered under it.
  RegisterObjectClass<TOozeTriggerSC>();
  RegisterObjectClass<TOozeTriggerRSC>();
  RegisterObjectClass<TVisibilityTriggerOSC>();
  RegisterObjectClass<TVisibilityTriggerORSC>();
}

void RegisterTriggerMarkerClasses() {
  RegisterObjectClass<TTwoZoneTriggerOR>();
  RegisterObjectClass<TTwoZoneTriggerOE>();
  RegisterObjectClass<TTwoZoneTriggerSC>();
  RegisterObjectClass<TTwoZoneTriggerRSC>();
  RegisterObjectClass<TTwoZoneTriggerRegion>();
  RegisterObjectClass<TOozeTriggerOR>();
  RegisterObjectClass<TOozeTriggerOE>();
  RegisterObjectClass<TVisibilityTriggerOR>();
  RegisterObjectClass<TVisibilityTriggerOE>();
  // Ends with the support classes, so a caller of this function need not register them separately.
  RegisterTriggerMarkerSupportClasses();
}
