/*
 * Counts the accepted entities whose feet are inside an oriented box and turns that count into
 * timed plate movements and script events. The resource side stores the box, times, scripts and
 * filter; the live side keeps the occupants. Region calls add and remove occupants between passes,
 * while placing the box rebuilds the whole list. Each scheduled pass then counts the occupants
 * that press, fires "On Changed" if the number differs, and moves the state by at most one step.
 * Entering the world must place the box and register the region and the component before any of
 * this runs.
 */
#include "game/Components/PressurePlate.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kPlateCustomResourceId = 0x46461d;  // TCustomOR
constexpr uint32_t kCustomObjectClassId = 0x46461c;          // TCustomOE
constexpr uint32_t kBlockClassId = 0x461030;                 // TBlockE

// Order matters: the constructor adds the triggers in this sequence, and Fire and the saved ids
// address them by number, so it has to match kOnChanged to kOnUp.
const char* const kTriggerNames[TPressurePlateCRSC::kTriggerCount] = {"On Changed", "On Sink", "On Down",
                                                                        "On Rise", "On Up"};

// Times from packs: NaN counts as 0.
float Seconds(float value) { return std::isnan(value) ? 0.0f : value; }
// Editor times: not above 0 becomes 0.
float PositiveOrZero(float value) { return value > 0.0f ? value : 0.0f; }
// Unlike PositiveOrZero this lets NaN through, since NaN < 0 is false. A NaN half width or length
// is stored, and HasNaN then keeps the region from overlapping anything.
float PlateNotBelowZero(float value) { return value < 0.0f ? 0.0f : value; }

// Comparisons with NaN are false, so an overlap test on such a box would have no meaningful
// answer; Overlaps asks here first and reports no contact.
bool HasNaN(const TREOrientedBox& box) {
  for (float e : box.extents)
    if (std::isnan(e)) return true;
  return std::isnan(box.centre.x) || std::isnan(box.centre.y) || std::isnan(box.centre.z);
}

}  // namespace

// --- Script control -----------------------------------------------------------

TPressurePlateCRSC::TPressurePlateCRSC() {
  for (const char* name : kTriggerNames) AddTrigger(name);
}

// Calls TEObject's version directly, past the immediate base class. The id is 30 plus the trigger
// number, so "On Rise" (3) is stored under 33; a null trigger leaves its id unused.
void TPressurePlateCRSC::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  for (int32_t i = 0; i < kTriggerCount; ++i)
    if (TKZResourceScriptTrigger* trigger = GetTrigger(i)) stream->SerializeEmbedded(trigger, this, 30 + i);
}

// --- Resource -----------------------------------------------------------------

TPressurePlateCR::TPressurePlateCR() {
  // Extents are half sizes, so a new plate has a box of 2 by 2 by 2 around the owner's origin.
  box.box.extents[0] = box.box.extents[1] = box.box.extents[2] = 1.0f;
  box.box.centre = {0.0f, 0.0f, 0.0f};
  SetRotation(0.0f);
  filter.SetAcceptAll();
  filter.ResetCache();
}

// Keeps the angle and the box axes in step; writing rotation alone would turn nothing, because the
// overlap test reads only the box. The axes stay perpendicular: X dot Z is -cs + sc = 0. At angle
// 0, X is (-1, 0, 0), which spans the same box as (1, 0, 0) because a box reaches equally far both
// ways from its centre.
void TPressurePlateCR::SetRotation(float radians) {
  rotation = radians;
  const float c = std::cos(radians), s = std::sin(radians);
  box.box.axes[0] = {-c, 0.0f, s};
  box.box.axes[1] = {0.0f, 1.0f, 0.0f};
  box.box.axes[2] = {s, 0.0f, c};
}

// The defaults repeat the members' initial values, so change both together. Rotation is read
// straight into its field without SetRotation; the axes in use are those of the embedded box.
void TPressurePlateCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&box, this, 45);
  stream->SerializeFloatDefault(rotation, 0.0f, 46);
  stream->SerializeEnumDefault(&type, 4, 1, 47);
  stream->SerializeFloatDefault(downTime, 1.0f, 48);
  stream->SerializeFloatDefault(upTime, 1.0f, 49);
  stream->SerializeFloatDefault(stayDownTime, 1.0f, 50);
  stream->SerializeEmbedded(&scripts, this, 51);
  stream->SerializeEmbedded(&filter, this, 52);
  stream->SerializeIntDefault(entitiesNeeded, 1, 53);
  stream->SerializeByteDefault(startsDown, 0, 54);
  stream->SerializeFloatDefault(stayUpTime, 1.0f, 55);
}

void TPressurePlateCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector3("Box Offset", "Offset of the box from the center of the object", &box.box.centre);
  // The rule runs only when a value is set through the editor. A value read from a stream is kept
  // as it came, and a get returns it unchanged.
  const auto clampedFloat = [&](const char* name, const char* description, float* field, float (*rule)(float)) {
    if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(*field));
    else
      *field = rule(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  };
  clampedFloat("Box Half Width", "Half the width of the box", &box.box.extents[0], PlateNotBelowZero);
  clampedFloat("Box Half Length", "Half the length of the box", &box.box.extents[2], PlateNotBelowZero);
  // Shown in degrees, stored in radians. Setting 90 gives 90 / 180 * pi, about 1.5708, and goes
  // through SetRotation so that the axes turn too.
  if (answer.Declare("Box Rotation", "Rotate the box around the Y axis", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(rotation * 0.31830987f * 180.0f));
    else
      SetRotation(FloatFromPropertyWord(answer.Word()) * 0.0055555557f * 3.1415927f);
    answer.Answered();
  }
  answer.Enum("Type", "Type of pressure plate", kPropertyTypeType, &type);
  clampedFloat("Up Time", "Time it takes for the pressure plate to go back up", &upTime, PositiveOrZero);
  clampedFloat("Stay Down Time",
               "Time that the pressure plate stays down after we lose enough people to stay down", &stayDownTime,
               PositiveOrZero);
  clampedFloat("Stay Up Time",
               "Time that the pressure plate stays up after we get enough people to start going down", &stayUpTime,
               PositiveOrZero);
  clampedFloat("Down Time", "Time it takes for the pressure plate to go down", &downTime, PositiveOrZero);
  answer.Member("Scripts", "Scripts for the component", kPropertyTypeScriptControl, &scripts);
  answer.Object("Entity Filter", "Filter that controls which entities can set off the pressure plate", &filter);
  if (answer.Declare("Num Entities Needed", "Number of entities who have to stand on the plate to set it off",
                     kPropertyTypeInt)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(entitiesNeeded));
    } else {
      const int32_t wanted = IntFromPropertyWord(answer.Word());
      entitiesNeeded = wanted < 1 ? 1 : wanted;
    }
    answer.Answered();
  }
  answer.Bool("Starts Down",
              "Should the plate start off in the \"Down\" position, ignored for One Shot type plates", &startsDown);
}

HRESULT TPressurePlateCR::CreateComponent(TERef& out) {
  out.Adopt(new TPressurePlateCE);
  return out ? 0 : -1;
}

void TPressurePlateCR::GetTypeText(TEString& out) { out = "Pressure Plate"; }

// The filter's cache is reset and the triggers are bound whatever the base call returned; its
// result is only passed on. An owner that is not a local entity resource leaves the triggers
// unbound.
HRESULT TPressurePlateCR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  const HRESULT result = TLocalEntityComponentR::ResolveLinks(library, owner);
  filter.ResetCache();
  if (owner && owner->IsKindOf(TKZLocalEntityResource::kClassId))
    scripts.Bind(&static_cast<TKZLocalEntityResource*>(owner)->helper.scripts);
  return result;
}

HRESULT TPressurePlateCR::ReleaseLinks() {
  scripts.Unbind();
  return TLocalEntityComponentR::ReleaseLinks();
}

bool TPressurePlateCR::AcceptsResource(TKZEntityResource* resource) {
  if (!resource || !resource->IsKindOf(TLocalEntityResource::kClassId)) return false;
  if (!resource->IsKindOf(kPlateCustomResourceId) && !resource->IsKindOf(kBlockResourceClassId)) return false;
  return TLocalEntityComponentR::AcceptsResource(resource);
}

// A null list or an object of another kind holds nothing to compare with and is accepted. This
// component is skipped, so a list that already contains it does not count it as a second plate.
bool TPressurePlateCR::AcceptsComponentList(TEObject* list) {
  if (!list || !list->IsKindOf(TEObjectList::kClassId)) return true;
  const auto* components = static_cast<TEObjectList*>(list);
  for (int32_t i = 0; i < components->GetCount(); ++i) {
    TEObject* item = components->GetItem(i);
    if (item && item != this && item->IsKindOf(kClassId)) return false;
  }
  return true;
}

// --- Region -------------------------------------------------------------------

bool TPressurePlateRegion::Overlaps(const TKZERegionSphere& sphere) {
  if (!sphere.entity || sphere.IsNone() || HasNaN(box)) return false;
  // Moves the sphere down to the feet. With a bounding centre at height 11 and the entity's
  // position at 10, the centre drops by 1 to 10. Only the centre is taken from the given sphere;
  // its radius is replaced by kFeetRadius, so an entity's bulk does not press the plate from
  // beside it. Entities of other kinds are tested at their sphere's centre.
  TEVector3 feet = sphere.centre;
  if (sphere.entity->IsKindOf(TKZLocalEntity::kClassId)) {
    auto* local = static_cast<TKZLocalEntity*>(sphere.entity);
    feet.y -= local->boundingSphere.centre.y - local->GetWorldTransform().position.y;
  }
  return OrientedBoxIntersectsSphere(box, TRESphere{feet, kFeetRadius});
}

void TPressurePlateRegion::OnEnter(TKZEntity* entity) {
  if (!plate || !plate->Accepts(entity)) return;
  // PlaceBox may already have collected this entity; a second entry would make it count twice.
  if (plate->occupants.IndexOf(entity) < 0) plate->occupants.Add(entity);
}

void TPressurePlateRegion::OnLeave(TKZEntity* entity) {
  if (!plate || !plate->Accepts(entity)) return;
  plate->occupants.Remove(entity);
}

// --- Live component -----------------------------------------------------------

TPressurePlateCE::TPressurePlateCE() { region.plate = this; }

// The region is a member of this component, so the manager must let go of it before it is
// destroyed. The owner test covers a region that was never added or has already been removed.
TPressurePlateCE::~TPressurePlateCE() {
  if (region.owner) region.owner->RemoveRegion(&region);
  region.plate = nullptr;
}

TPressurePlateCR* TPressurePlateCE::GetPlateResource() const {
  return resource && resource->IsKindOf(TPressurePlateCR::kClassId) ? static_cast<TPressurePlateCR*>(resource)
                                                                     : nullptr;
}

bool TPressurePlateCE::Accepts(TKZEntity* entity) const {
  TPressurePlateCR* plate = GetPlateResource();
  return entity && plate && plate->filter.Accepts(entity);
}

// Asked anew each pass rather than on entering: an occupant that dies in the box stays listed but
// stops counting at the next pass.
bool TPressurePlateCE::Presses(TKZEntity* occupant) {
  if (!occupant) return false;
  if (!occupant->IsKindOf(TLocalEntity::kClassId)) return true;
  auto* local = static_cast<TLocalEntity*>(occupant);
  TLifeTrackerE* life = local->GetLifeTracker();
  return life && life->GetTotalLife() > 0.0f && local->snapState == 0;
}

void TPressurePlateCE::PlaceBox() {
  TPressurePlateCR* plate = GetPlateResource();
  if (!plate || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return;
  auto* owner = static_cast<TKZLocalEntity*>(entity);
  // A copy, because the transform works in place and the resource's box has to stay in the owner's
  // space.
  TREOrientedBox world = plate->box.box;
  TEMatrix4x4 matrix;
  owner->GetWorldMatrix(&matrix);
  OrientedBoxTransform(&world, matrix);
  region.SetBox(world);
  // Entities may have been left behind by the move, so the list is rebuilt from nothing. The count
  // is untouched: "On Changed" follows only if the next pass finds a different number.
  occupants.SetCount(0);
  if (!entity->manager) return;
  TEObjectList found;
  // The octree gives a coarse choice by the box's bounding sphere; the filter and the exact feet
  // test below narrow it down.
  entity->manager->GetEntityOctree().CollectSphere(region.bounds, &found, nullptr);
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    auto* candidate = static_cast<TKZEntity*>(found.GetItem(i));
    if (!Accepts(candidate)) continue;
    if (region.Overlaps(MakeRegionSphere(candidate, true)) && occupants.IndexOf(candidate) < 0)
      occupants.Add(candidate);
  }
}

void TPressurePlateCE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  TPressurePlateCR* plate = GetPlateResource();
  timer = 0.0f;
  activated = 1;
  // The timer is 0 here, so a plate that starts down and is not loaded at its first pass begins to
  // rise in that pass. If enough entities stand on it, it goes to kDown without an event.
  state = plate && plate->startsDown && !plate->IsOneShot() ? kDownUnloaded : kUp;
  lastPass = GetComponentWorldTime(this);
  if (!entity || !entity->manager) return;
  // Placed before the region is added, so the manager receives it with its world box already set.
  PlaceBox();
  entity->manager->GetRegionManager().AddRegion(&region);
  entity->manager->GetScheduler().GetComponentScheduler().AddComponent(this);
}

void TPressurePlateCE::LeaveWorld() {
  TLocalEntityComponentE::LeaveWorld();  // off the scheduler
  activated = 0;
  if (region.owner) region.owner->RemoveRegion(&region);
  state = kInactive;
  occupants.SetCapacity(0);
}

void TPressurePlateCE::OnTransformChanged() {
  TLocalEntityComponentE::OnTransformChanged();
  // The owner can also move while the plate is out of the world, when there is no registered
  // region to follow it.
  if (activated) PlaceBox();
}

double TPressurePlateCE::TakeElapsed(int64_t time) {
  // The difference is cut to 32 bits: 250000 gives 0.25 seconds, while gaps of 2^32 microseconds,
  // about 71.6 minutes, or more wrap around.
  const uint32_t elapsed = static_cast<uint32_t>(time - lastPass);
  lastPass = time;
  return static_cast<double>(elapsed) * 0.000001;
}

// The number selects the counter, the trigger and the owner's event alike, so it must lie within 0
// to 4; "On Down" (2) raises event 70. The counter grows even when there is no world or script
// manager to run anything.
void TPressurePlateCE::Fire(int32_t which) {
  ++fired[which];
  TPressurePlateCR* plate = GetPlateResource();
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (plate && scripts) {
    uint8_t result = 0;
    scripts->ExecuteScriptList(plate->scripts.GetTrigger(which), entity, nullptr, &result, nullptr);
  }
  // Blocks and custom objects raise the event through their script control.
  if (entity && (entity->IsKindOf(kCustomObjectClassId) || entity->IsKindOf(kBlockClassId)))
    static_cast<TLocalEntity*>(entity)->RaiseScriptEvent(TPressurePlateCRSC::kFirstOwnerEvent + which, nullptr);
}

void TPressurePlateCE::ScheduledTick(int64_t time) {
  // Taken before the early return, so time spent without a resource is not charged to the timer
  // later.
  const double dt = TakeElapsed(time);
  if (!activated || !GetPlateResource()) return;
  int32_t now = 0;
  for (int32_t i = 0; i < occupants.GetCount(); ++i)
    if (Presses(static_cast<TKZEntity*>(occupants.GetItem(i)))) ++now;
  if (now != count) {
    // Stored before the scripts run, so a status query made from them sees the new number.
    count = now;
    Fire(TPressurePlateCRSC::kOnChanged);
  }
  if (entity && entity->IsKindOf(TLocalEntity::kClassId))
    static_cast<TLocalEntity*>(entity)->ReportStatusToAllPlayers(kStatusKind, 0);
  AdvanceState(dt);
}

// Needs a plate resource, which it uses without a null test. Time left over when a timer runs out
// is dropped. With the default times and passes of 0.25 seconds, the first loaded pass starts the
// stay-up time, the fifth fires "On Sink" and the ninth "On Down".
void TPressurePlateCE::AdvanceState(double dt) {
  TPressurePlateCR* plate = GetPlateResource();
  const int32_t needed = plate->GetNeeded();
  const bool loaded = count >= needed;
  const auto spend = [&] {
    timer = static_cast<float>(timer - dt);
    return !(timer > 0.0f);  // NaN counts as run out
  };
  switch (state) {
    case kUp:
      if (loaded) {
        state = kUpLoaded;
        timer = Seconds(plate->stayUpTime);
      }
      break;
    case kUpLoaded:
      // The load is tested before the time: stepping off returns to kUp without an event, and the
      // next attempt waits the full stay-up time again.
      if (!loaded) {
        state = kUp;
      } else if (spend()) {
        state = kSinking;
        timer = Seconds(plate->downTime);
        Fire(TPressurePlateCRSC::kOnSink);
      }
      break;
    // The load is not looked at while sinking. A plate left by everyone still reaches the bottom
    // and starts its stay-down time from kDown at the next pass.
    case kSinking:
      if (spend()) {
        Fire(TPressurePlateCRSC::kOnDown);
        if (!plate->IsOneShot()) {
          state = kDown;
        } else {
          // Through the entity's disabling: off the scheduler, out of the
          // region manager, unregistered.
          Disable(this);
        }
      }
      break;
    case kDown:
      if (!loaded) {
        state = kDownUnloaded;
        timer = Seconds(plate->stayDownTime);
      }
      break;
    case kDownUnloaded:
      // Enough weight in time cancels the rise silently; the stay-down time starts from its full
      // length when the plate is next unloaded.
      if (loaded) {
        state = kDown;
      } else if (spend()) {
        Fire(TPressurePlateCRSC::kOnRise);
        state = kRising;
        timer = Seconds(plate->upTime);
      }
      break;
    // As with sinking, the movement finishes whatever stands on the plate; a load is noticed again
    // from kUp.
    case kRising:
      if (spend()) {
        Fire(TPressurePlateCRSC::kOnUp);
        state = kUp;
      }
      break;
    default:
      break;
  }
}

int32_t TPressurePlateCE::GetStatusBarInfo(StatusBarRecord* record, TEObject*) {
  TPressurePlateCR* plate = GetPlateResource();
  if (!activated || !plate || !record) return 0;
  const int32_t needed = plate->GetNeeded();
  record->barOffset = {0.0f, kBarHeight, 0.0f};
  // With 4 needed, 1 entity gives value 1 and a bar of 0.25, and 6 are capped to 4 and a full bar.
  // An empty plate gives the needed number, 4, with an empty bar. GetNeeded is at least 1, so the
  // division never meets zero.
  if (count > 0) {
    const int32_t shown = count < needed ? count : needed;
    record->value = shown;
    record->lifeFraction = static_cast<float>(shown) / static_cast<float>(needed);
  } else {
    record->value = needed;
    record->lifeFraction = 0.0f;
  }
  return 1;
}

void RegisterPressurePlateClasses() {
  RegisterObjectClass<TPressurePlateCRSC>();
  RegisterObjectClass<TPressurePlateCR>();
  RegisterObjectClass<TPressurePlateRegion>();
  RegisterObjectClass<TPressurePlateCE>();
}
