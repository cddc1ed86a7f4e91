/*
 * Runs two kinds of area marker: one that reports how near a character is to an exit, one that
 * narrows its area to machines and carries script triggers. For the first, the border region's
 * enter report stores the character and posts a begin message, Update then posts an amount and
 * reschedules itself, and the leave report posts the end. The held character reference is the
 * state these steps share: it admits one character at a time and tells Update whether there is
 * work. Activation places the sphere and registers it, so no border reports come before that.
 * Views carry the border radius from entity to image.
 */
#include "game/Objects/Areas/TransitionMarkers.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kTransitionAvatarClassId = 0x46401A;
constexpr uint32_t kTransitionFloatType = 0x400201;
constexpr uint32_t kTransitionIntType = 0x400200;
constexpr uint32_t kDockingScriptType = 0x466008;
// The filter's kind bits a single-kind marker replaces: 0-4 and 6-17.
constexpr uint32_t kReplacedKinds = 0x3FFDF;

float TransitionFloatOf(uintptr_t word) {
  float v;
  __builtin_memcpy(&v, &word, sizeof v);
  return v;
}
// The word is zeroed first because the float fills only part of a wider uintptr_t; the remaining
// bytes would otherwise be indeterminate.
uintptr_t TransitionWordOf(float v) {
  uintptr_t word = 0;
  __builtin_memcpy(&word, &v, sizeof v);
  return word;
}

// Gives 0 both when the world is not a campaign world and when it has no current location; the
// location is read only after the call succeeds.
int32_t CampaignDomainOf(TKZWorld* world) {
  TLocationData location;
  auto* campaign = dynamic_cast<ICampaignWorld*>(world);
  return campaign && campaign->GetCurrentLocation(&location) ? location.domain : 0;
}

}  // namespace

// The new kind is not masked, so a bit outside the replaced set would be added to those kept. For
// example, kindBits 0x3F with kind 0x40 becomes 0x20 | 0x40 = 0x60. The cache reset must follow
// the change, since it is derived from the bits.
void ReplaceFilterKinds(TEntityFilter* filter, uint32_t kind) {
  filter->kindBits = (filter->kindBits & ~kReplacedKinds) | kind;
  filter->ResetCache();
}

// --- Transition area marker ----------------------------------------------------------------

HRESULT TTransitionAreaMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TTransitionAreaMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

void TTransitionAreaMarkerRegion::OnEnter(TKZEntity* entity) {
  if (marker && entity && entity->IsKindOf(kTransitionAvatarClassId)) marker->BeginTransition(entity);
}

void TTransitionAreaMarkerRegion::OnLeave(TKZEntity* entity) {
  if (marker && entity && entity->IsKindOf(kTransitionAvatarClassId)) marker->EndTransition(entity);
}

TTransitionAreaMarkerOE::TTransitionAreaMarkerOE() { border.marker = this; }

// The region is a member, so it has to leave its owner before it is destroyed, or the owner would
// keep a dangling pointer.
TTransitionAreaMarkerOE::~TTransitionAreaMarkerOE() {
  if (border.owner) border.owner->RemoveRegion(&border);
  border.marker = nullptr;
}

void TTransitionAreaMarkerOE::SerializeFields(TEStorageStream* stream) {
  TAreaMarkerOE::SerializeFields(stream);
  // The defaults 15 and -1 equal the member initialisers in the header; change them together.
  stream->SerializeFloatDefault(borderRadius, 15.0f, 100);
  stream->SerializeIntDefault(mapIndex, -1, 101);
}

void TTransitionAreaMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAreaMarkerOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Border radius", "The radius of the sphere that makes the cut scene borders appear.",
                     kTransitionFloatType)) {
    if (answer.IsGet()) {
      answer.SetWord(TransitionWordOf(borderRadius));
    } else {
      const float v = TransitionFloatOf(answer.Word());
      // With a radius of 5, an entered 3 is stored as 5. The limit applies only to this edit: a
      // loaded value, or a later change of the radius, can still leave the border smaller, which
      // BorderAmount allows for. An edit reaches the registered sphere at the next Activate.
      borderRadius = v < area.radius ? area.radius : v;
    }
    answer.Answered();
  }
  if (answer.Declare("Map index",
                     "The index of the Map we're going to jump to (and which is to be displayed); -1 if no text it "
                     "to be displayed.",
                     kTransitionIntType)) {
    if (answer.IsGet()) {
      // Going through uint32_t keeps -1 as 0xFFFFFFFF without sign extension into a wider word;
      // the setter narrows it back to -1.
      answer.SetWord(static_cast<uintptr_t>(static_cast<uint32_t>(mapIndex)));
    } else {
      mapIndex = static_cast<int32_t>(static_cast<uint32_t>(answer.Word()));
    }
    answer.Answered();
  }
}

void TTransitionAreaMarkerOE::CreateView(TERef& out) { TECreateObject<TTransitionAreaMarkerOV>(out); }

void TTransitionAreaMarkerOE::Activate(TKZWorld* world) {
  TAreaMarkerOE::Activate(world);
  const TEVector3 at = GetWorldTransform().position;
  border.SetSphere(&at, borderRadius);
  // The owner test keeps the region from being added twice; without a manager the marker stays
  // unregistered.
  if (manager && !border.owner) manager->GetRegionManager().AddRegion(&border);
}

void TTransitionAreaMarkerOE::Deactivate() {
  TAreaMarkerOE::Deactivate();
  if (border.owner) border.owner->RemoveRegion(&border);
}

void TTransitionAreaMarkerOE::BeginTransition(TKZEntity* entering) {
  // A second character entering while one is held is ignored, as is anyone entering a disabled
  // marker.
  if (character || !enabled) return;
  character = entering;
  if (TKZWorld* in = GetEntityWorld()) {
    const int32_t data[2] = {CampaignDomainOf(in), mapIndex};
    in->PostSceneMessage(kMessageBegin, data, static_cast<int32_t>(sizeof data));
  }
  // Starts the chain of updates, which Update then keeps going by itself.
  ScheduleNow();
}

void TTransitionAreaMarkerOE::EndTransition(TKZEntity* leaving) {
  // The enabled flag is not tested here, so a transition begun before the marker was disabled
  // still ends. A character that was never held changes nothing.
  if (!character || character.Get() != leaving) return;
  character.ReleaseRef();
  if (TKZWorld* in = GetEntityWorld()) in->PostSceneMessage(kMessageEnd, nullptr, 0);
}

// Takes the squared distance, which saves a square root but bends the fade. With radius 5 and
// border 15, a character 10 away gives d = 100 and 1 - (100 - 25) / (225 - 25) = 0.625, not the
// 0.5 of a fade linear in distance.
float TTransitionAreaMarkerOE::BorderAmount(float d) const {
  const float r2 = area.radius * area.radius;
  const float b2 = borderRadius * borderRadius;
  if (d < r2) d = r2;
  if (d > b2) d = b2;
  // A border that is not beyond the radius: the clamped distance is the
  // border's, so the amount is 0 below it; equal to it, 0 / 0 is taken as 1
  // (the character stands at the radius).
  if (!(b2 > r2)) return b2 < r2 ? 0.0f : 1.0f;
  return 1.0f - (d - r2) / (b2 - r2);
}

void TTransitionAreaMarkerOE::Update(int64_t time, int64_t elapsed) {
  TAreaMarkerOE::Update(time, elapsed);
  auto* held = character.As<TLocalEntity>();
  // Returning before ScheduleNow ends the chain of updates; a dead character stays held until
  // EndTransition releases it.
  if (!held || held->IsDead()) return;
  const TEVector3 a = held->GetWorldTransform().position;
  const TEVector3 b = GetWorldTransform().position;
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  const float amount = BorderAmount(dx * dx + dy * dy + dz * dz);
  if (TKZWorld* in = GetEntityWorld()) in->PostSceneMessage(kMessageAmount, &amount, 4);
  ScheduleNow();
}

void TTransitionAreaMarkerOV::CreateImage(TERef& out) { TECreateObject<TTransitionAreaMarkerOI>(out); }

void TTransitionAreaMarkerOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TAreaMarkerOV::CopyFromEntity(refresh, entity);
  // An entity of another class leaves the view's radius as it was.
  if (auto* marker = dynamic_cast<TTransitionAreaMarkerOE*>(entity)) borderRadius = marker->borderRadius;
}

void TTransitionAreaMarkerOV::ApplyToImage(int32_t update, TKZImage* image) {
  TAreaMarkerOV::ApplyToImage(update, image);
  if (auto* marker = dynamic_cast<TTransitionAreaMarkerOI*>(image)) marker->borderRadius = borderRadius;
}

// --- Docking area marker -------------------------------------------------------------------

TDockingAreaMarkerSC::TDockingAreaMarkerSC()
    : onMachineDocking(this, "OnMachineDocking"), onMachineStart(this, "OnMachineStart") {
  AddTrigger(&onMachineDocking);
  AddTrigger(&onMachineStart);
}

TDockingAreaMarkerSC::~TDockingAreaMarkerSC() {
  // Detaching comes first, while both triggers are still listed; they are members, so they must
  // also leave the list before they are destroyed.
  if (GetScriptManager()) Detach();
  GetTriggers().Remove(&onMachineDocking);
  GetTriggers().Remove(&onMachineStart);
}

void TDockingAreaMarkerSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onMachineDocking, this, 30);
  stream->SerializeEmbedded(&onMachineStart, this, 31);
}

void TDockingAreaMarkerOR::SerializeFields(TEStorageStream* stream) {
  TAreaMarkerOR::SerializeFields(stream);
  stream->SerializeEmbedded(&dockingScript, this, 90);
  stream->SerializeEmbedded(&startScript, this, 91);
}

void TDockingAreaMarkerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAreaMarkerOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Global Script OnMachineDocking", "", kDockingScriptType, &dockingScript);
  answer.Member("Global Script OnMachineStart", "", kDockingScriptType, &startScript);
}

HRESULT TDockingAreaMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TDockingAreaMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

TDockingAreaMarkerOE::TDockingAreaMarkerOE() = default;

TDockingAreaMarkerOE::~TDockingAreaMarkerOE() {
  if (docking.GetScriptManager()) docking.Detach();
}

void TDockingAreaMarkerOE::SerializeFields(TEStorageStream* stream) {
  TAreaMarkerOE::SerializeFields(stream);
  stream->SerializeEmbedded(&docking, this, 102);
}

void TDockingAreaMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAreaMarkerOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Docking Triggers", "", &docking);
}

void TDockingAreaMarkerOE::CreateView(TERef& out) { TECreateObject<TDockingAreaMarkerOV>(out); }

void TDockingAreaMarkerOE::Activate(TKZWorld* world) {
  TAreaMarkerOE::Activate(world);
  // Done at each activation, so kinds loaded or edited earlier are overwritten before the marker
  // goes to work.
  ReplaceFilterKinds(&area.filter, TEntityFilter::kMachine);
  AttachControl(&docking);
}

void TDockingAreaMarkerOE::Deactivate() {
  // Undoes Activate in reverse order: the control is detached before the base marker shuts down.
  if (docking.GetScriptManager()) docking.Detach();
  TAreaMarkerOE::Deactivate();
}

void TDockingAreaMarkerOV::CreateImage(TERef& out) { TECreateObject<TDockingAreaMarkerOI>(out); }

void RegisterTransitionMarkerSupportClasses() {
  RegisterObjectClass<TTransitionAreaMarkerOV>();
  RegisterObjectClass<TTransitionAreaMarkerOI>();
  RegisterObjectClass<TDockingAreaMarkerOV>();
  RegisterObjectClass<TDockingAreaMarkerOI>();
}

void RegisterTransitionMarkerClasses() {
  RegisterObjectClass<TTransitionAreaMarkerOR>();
  RegisterObjectClass<TTransitionAreaMarkerOE>();
  RegisterObjectClass<TDockingAreaMarkerOR>();
  RegisterObjectClass<TDockingAreaMarkerOE>();
  // Views and images are registered from here too, so a caller of this function need not call the
  // support function itself.
  RegisterTransitionMarkerSupportClasses();
}
