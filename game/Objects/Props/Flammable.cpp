/*
 * Lets a placed object catch fire, burn for a set time and end up burnt, and pass its fire to
 * flammable neighbours. Messages arrive in Notify, which draws the chance and calls Ignite; the
 * change itself happens in the next Update, and later ones time the spread, the damage to nodes
 * and the end of the burn. SpreadFire closes the circle by sending messages to entities nearby. A
 * burning counter, reached through an installed hook, damps spread chances when many objects burn.
 * The view carries the burn state to the image, which runs its own burn clock.
 */
#include "game/Objects/Props/Flammable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include <cstring>
#include "game/Entity/Values/Damage.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kModelLinkType = 0x410801;
constexpr uint32_t kMultimediaType = 0x460753;
constexpr uint32_t kEffectListType = 0x46b00b;
constexpr uint32_t kColliderModeType = 0x466019;
constexpr uint32_t kInstanceScriptType = 0x400a006;
// The highest burning count at which BurningFactor still gives 1.
constexpr int32_t kFirstBurningDamped = 226;

// The four hooks are null until their setters run, and the code tests them before each call.
// Without the counter the burning count reads as 0 and nothing is damped; without the dealer a
// burning object deals no node damage; without the avoidance query characters get secondary
// footprint marks.
TFlammableObjectE::BurningCounter g_burningCounter = nullptr;
TFlammableObjectE::NodeDamageDealer g_nodeDamageDealer = nullptr;
TFlammableObjectE::HazardAvoidance g_hazardAvoidance = nullptr;
TFlammableObjectE::RedMinionQuery g_redMinionQuery = nullptr;

TREModelResource* ModelOf(TEResourceLink& link) {
  TEResource* target = link.GetResource();
  return target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target) : nullptr;
}

// The library's manager comes first. A resource without one falls back to its owner, if that is a
// resource manager; otherwise the result is null.
TEResourceManager* ManagerOf(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager && resource->GetOwner() && resource->GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(resource->GetOwner());
  return manager;
}

// A sum can overflow only when both terms have the same sign, so the sign of b tells which end to
// stop at. A huge duration, which FireSecondsToMicros turns into the largest int64, thus stays in
// the far future when added to a start time; a wrapped sum would lie in the past.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// A percentage the editor sets as an int: its low byte.
void PercentByte(TEPropertyAnswer& answer, const char* name, uint8_t* field) {
  if (!answer.Declare(name, "", kPropertyTypeInt)) return;
  if (answer.IsSet())
    *field = static_cast<uint8_t>(answer.Word() & 0xff);
  else
    answer.SetWord(*field);
  answer.Answered();
}

float DistanceBetween(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Gives whole microseconds and drops the fraction: 1.5 becomes 1500000. NaN becomes 0, and values
// beyond the int64 range go to its nearest end, because casting them would be undefined. The limit
// is 2 to the power of 63, one more than the largest int64, hence the test that includes equality.
int64_t FireSecondsToMicros(float seconds) {
  if (std::isnan(seconds)) return 0;
  const double micros = static_cast<double>(seconds) * 1000000.0;
  if (micros >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (micros <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(micros);
}

// --- Script control ----------------------------------------------------------------------

TFlammableObjectSC::TFlammableObjectSC() : onFire(this, "OnFire"), onExtinguish(this, "OnExtinguish") {
  AddTrigger(&onFire);
  AddTrigger(&onExtinguish);
}

// The base control's list points at the two trigger members, which are destroyed before the base
// part is. They are taken out here, after the control has left a script manager it may still be
// attached to.
TFlammableObjectSC::~TFlammableObjectSC() {
  if (GetScriptManager()) Detach();
  GetTriggers().Remove(&onFire);
  GetTriggers().Remove(&onExtinguish);
}

void TFlammableObjectSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onFire, this, 30);
  stream->SerializeEmbedded(&onExtinguish, this, 31);
}

// --- Footprint ---------------------------------------------------------------------------

void TFlammableFootprintR::SerializeFields(TEStorageStream* stream) {
  TOFootprintR::SerializeFields(stream);
  stream->SerializeInt(damageOutline, 50);
}

void TFlammableFootprintR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TOFootprintR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Damage Outline", "", &damageOutline);
}

// --- Resource ----------------------------------------------------------------------------

TFlammableObjectR::TFlammableObjectR() {
  // Only fire and burn reach the tracker by default, and it never destroys.
  lifeTrackerSettings.destroyOnDeath = 0;
  for (int32_t channel = 0; channel < kDamageChannelCount; ++channel)
    lifeTrackerSettings.resists.values[channel] = 1.0f;
  // These two must follow the loop, which has just set them to 1 with the other channels.
  lifeTrackerSettings.resists.values[kChannelFire] = 0.0f;
  lifeTrackerSettings.resists.values[kChannelBurn] = 0.0f;
  flammableFootprint.damageOutline = 0;
}

void TFlammableObjectR::SerializeFields(TEStorageStream* stream) {
  TCustomOR::SerializeFields(stream);
  stream->SerializeFloatDefault(lifespan, -1.0f, 55);
  stream->SerializeFloatDefault(despawnDuration, 3.0f, 56);
  stream->SerializeByteDefault(lifeTrackerEnabled, 0, 57);
  stream->SerializeEmbedded(&lifeTrackerSettings, this, 58);
  stream->SerializeByte(flammability, 60);
  stream->SerializeFloat(ignitionTime, 61);
  stream->SerializeFloat(burnTime, 62);
  stream->SerializeFloat(fireRadius, 63);
  stream->SerializeByte(transformMesh, 64);
  stream->SerializeEmbedded(&burntModelLink, this, 65);
  stream->SerializeEmbedded(&burnMultimedia, this, 66);
  stream->SerializeByte(spreadRate, 67);
  stream->SerializeByte(spreadRequired, 68);
  stream->SerializeByte(redNodesDisabled, 69);
  stream->SerializeEmbedded(&damageEffects, this, 70);
  stream->SerializeEmbedded(&flammableFootprint, this, 71);
  stream->SerializeFloat(transformFadeBegin, 72);
  stream->SerializeFloat(transformFadeStop, 73);
  stream->SerializeFloatDefault(burnBaseDamage, 0.01f, 74);
  stream->SerializeFloatDefault(burnDamageDelay, 1.0f, 75);
  stream->SerializeFloat(ignitionVariation, 76);
  stream->SerializeEnumDefault(&colliderMode, 4, 0, 77);
  stream->SerializeFloatDefault(colliderRadius, 1.0f, 78);
  stream->SerializeVector3(colliderOffset, 79);
  stream->SerializeByteDefault(disableOcclusionWhenBurning, 1, 80);
}

void TFlammableObjectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Transform Mesh", "", &transformMesh);
  answer.Member("Object Intact", "", kModelLinkType, &modelLink);
  answer.Member("Object Burnt", "", kModelLinkType, &burntModelLink);
  answer.Float("Transform Fade Begin", "", &transformFadeBegin);
  answer.Float("Transform Fade Stop", "", &transformFadeStop);
  answer.Member("Burn Multimedia", "", kMultimediaType, &burnMultimedia);
  PercentByte(answer, "Flammability 0-100%", &flammability);
  answer.Float("Fire Radius [m]", "", &fireRadius);
  answer.Float("Burn Base Damage", "", &burnBaseDamage);
  answer.Float("Burn Damage Delay", "", &burnDamageDelay);
  answer.Member("Damage Effects", "", kEffectListType, &damageEffects);
  answer.Float("Ignition time [s]", "", &ignitionTime);
  answer.Float("Ignition Time +/-", "", &ignitionVariation);
  answer.Float("Burn Time [s]", "", &burnTime);
  PercentByte(answer, "Spread Rate 0-100%", &spreadRate);
  PercentByte(answer, "Spread Required 0-100%", &spreadRequired);
  answer.Bool("Red Nodes Disabled", "", &redNodesDisabled);
  answer.Enum("Flammable Collider Detect Mode", "", kColliderModeType, &colliderMode);
  // Spelled out here so that a negative or NaN radius is stored as 0: -2 becomes 0, 2.5 stays.
  if (answer.Declare("Flammable Collider Detect Sphere Radius (m)", "", kPropertyTypeFloat)) {
    if (answer.IsSet()) {
      float set = 0.0f;
      const uint32_t bits = static_cast<uint32_t>(answer.Word());
      std::memcpy(&set, &bits, sizeof set);
      colliderRadius = set > 0.0f ? set : 0.0f;
    } else {
      uint32_t bits = 0;
      std::memcpy(&bits, &colliderRadius, sizeof bits);
      answer.SetWord(bits);
    }
    answer.Answered();
  }
  answer.Vector3("Flammable Collider Detect Sphere Offset (m)", "", &colliderOffset);
  answer.Bool("LifeTracker - Enabled", "If this is true then we listen to the lifetracker..", &lifeTrackerEnabled);
  answer.Member("LifeTracker - Settings", "The lifetracker is used if Life Tracker - Enabled is true.",
                kPropertyTypeObject, &lifeTrackerSettings);
  answer.Float("Lifespan (s)",
               "Time before this objects gets de-spawned after being burnt, if -1, the item will not be despawned.",
               &lifespan);
  answer.Float("Despawn Duration (s)", "How long it takes for this object to fade out.", &despawnDuration);
  answer.Bool("Disable Extra Occlusion Volumes When Burning",
              "When set to true then the extra occlusion fade volumes will be disabled as soon as the object starts "
              "burning.",
              &disableOcclusionWhenBurning);
}

HRESULT TFlammableObjectR::ResolveLinks() {
  // The caller gets the base's result, but the links of this class are resolved even when that is
  // a failure.
  const HRESULT result = TCustomOR::ResolveLinks();
  TEResourceManager* manager = ManagerOf(this);
  burntModelLink.Attach(this, manager, nullptr);
  // Caches the link's target; null when it isn't a model, and the draw plan then keeps to the
  // intact model.
  burntModel = ModelOf(burntModelLink);
  flammableFootprint.ResolveLinks(this, manager);
  lifeTrackerSettings.AttachToResource(this);
  return result;
}

HRESULT TFlammableObjectR::ReleaseLinks() {
  // The cached pointer is cleared together with its link, so burntModel isn't used after the link
  // has let go.
  burntModelLink.Detach();
  burntModel = nullptr;
  flammableFootprint.ReleaseLinks();
  return TCustomOR::ReleaseLinks();
}

HRESULT TFlammableObjectR::CreateEntity(TERef& out) {
  TECreateObject<TFlammableObjectE>(out);
  return out ? S_OK : E_FAIL;
}

// --- Entity ------------------------------------------------------------------------------

void TFlammableObjectE::SetBurningCounter(BurningCounter counter) { g_burningCounter = counter; }
VT_HOOK("TFlammableObjectE::SetBurningCounter", g_burningCounter != nullptr)
void TFlammableObjectE::SetNodeDamageDealer(NodeDamageDealer dealer) { g_nodeDamageDealer = dealer; }
VT_HOOK("TFlammableObjectE::SetNodeDamageDealer", g_nodeDamageDealer != nullptr)
void TFlammableObjectE::SetHazardAvoidance(HazardAvoidance query) { g_hazardAvoidance = query; }
VT_HOOK("TFlammableObjectE::SetHazardAvoidance", g_hazardAvoidance != nullptr)
void TFlammableObjectE::SetRedMinionQuery(RedMinionQuery query) { g_redMinionQuery = query; }
VT_HOOK("TFlammableObjectE::SetRedMinionQuery", g_redMinionQuery != nullptr)

float TFlammableObjectE::BurningFactor(int32_t burning) {
  // Full chance up to 226 burning objects, then a straight line down to 0 at 256. With 227 it is
  // 29/30, with 241 it is 15/30 = 0.5. The clamp holds the result at 0 for counts above 256.
  if (burning <= kFirstBurningDamped) return 1.0f;
  const int32_t left = std::clamp(256 - burning, 0, 30);
  return static_cast<float>(left) * 0.033333335f;
}

TFlammableObjectE::TFlammableObjectE() { lifeTracker.owner = this; }

TFlammableObjectE::~TFlammableObjectE() {
  // The controls are members, so one that is still attached must leave its script manager before
  // it is destroyed with the object.
  if (fireScripts.GetScriptManager()) fireScripts.Detach();
  if (lifeTracker.scriptControl.GetScriptManager()) lifeTracker.scriptControl.Detach();
}

TFlammableObjectR* TFlammableObjectE::GetFlammableResource() const {
  return resource && resource->IsKindOf(TFlammableObjectR::kClassId) ? static_cast<TFlammableObjectR*>(resource)
                                                                       : nullptr;
}

int32_t TFlammableObjectE::GetBurningCount() const {
  TKZWorld* world = GetEntityWorld();
  // The hook returns a pointer to the count, the same one ChangeCount writes through. With no
  // hook, no world or a null pointer the count reads as 0.
  const int32_t* count = g_burningCounter && world ? g_burningCounter(world) : nullptr;
  return count ? *count : 0;
}

// The count doesn't fall below 0. Callers keep the counted flag in step with it, 1 after adding
// and 0 after subtracting, so that an object gives its place back once.
void TFlammableObjectE::ChangeCount(int32_t delta) {
  TKZWorld* world = GetEntityWorld();
  int32_t* count = g_burningCounter && world ? g_burningCounter(world) : nullptr;
  if (count) *count = std::max(0, *count + delta);
}

void TFlammableObjectE::SerializeFields(TEStorageStream* stream) {
  TCustomOE::SerializeFields(stream);
  stream->SerializeEmbedded(&fireScripts, this, 30);
}

void TFlammableObjectE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Scripts", "", kInstanceScriptType, &fireScripts);
}

void TFlammableObjectE::CreateView(TERef& out) { TECreateObject<TFlammableObjectV>(out); }

HRESULT TFlammableObjectE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TCustomOE::BindResource(newResource);
  // A failed bind leaves the tracker untouched. After a good one the tracker uses the settings
  // held inside the resource, even if lifeTrackerEnabled is off.
  if (result < 0) return result;
  lifeTracker.owner = this;
  if (TFlammableObjectR* r = GetFlammableResource()) lifeTracker.Bind(&r->lifeTrackerSettings);
  return result;
}

// Null while the resource has the tracker switched off, although the member exists and is bound,
// so callers must test the result.
TLifeTrackerE* TFlammableObjectE::GetLifeTracker() {
  TFlammableObjectR* r = GetFlammableResource();
  return r && r->lifeTrackerEnabled ? &lifeTracker : nullptr;
}

TLifeTrackerE* TFlammableObjectE::GetOwnLifeTracker() { return GetLifeTracker(); }

bool TFlammableObjectE::CanBeTargetedBy(const DamageQuery* query) { return query && burnState == kIntact; }

bool TFlammableObjectE::TestFireCollider(const TRECapsule& capsule) {
  TFlammableObjectR* r = GetFlammableResource();
  if (!r) return false;
  if (r->colliderMode == 0) {
    const TEVector3& at = GetWorldTransform().position;
    // The offset is added along the world axes, without the object's rotation: an object at (10,
    // 0, 5) with offset (0, 1, 0) tests a sphere around (10, 1, 5).
    const TEVector3 centre = {at.x + r->colliderOffset.x, at.y + r->colliderOffset.y, at.z + r->colliderOffset.z};
    return CapsuleIntersectsSphere(capsule, centre, r->colliderRadius);
  }
  if (r->colliderMode == 1) {
    const TRESphere& sphere = GetEntityBoundingSphere();
    // A bounding sphere without a radius isn't hit, and modes other than 0 and 1 report no hit at
    // all.
    return sphere.radius > 0.0f && CapsuleIntersectsSphere(capsule, sphere.centre, sphere.radius);
  }
  return false;
}

// Marks the object to catch fire and asks for the Update that does the rest. burnState stays
// intact until then, which is why Notify also wants ignitionStage 0: otherwise a second hit before
// that Update would draw again.
void TFlammableObjectE::Ignite() {
  ignitionStage = 1;
  ScheduleNow();
}

void TFlammableObjectE::Notify(TENotifyMessage* message) {
  TCustomOE::Notify(message);
  TFlammableObjectR* r = GetFlammableResource();
  // With flammability 0 messages still reach the base class, but cause no ignition and don't reach
  // the life tracker.
  if (!message || !r || r->flammability == 0) return;
  const bool tracking = r->lifeTrackerEnabled != 0;
  auto* sender = dynamic_cast<TKZEntity*>(message->sender);
  switch (message->code) {
    case TLifeTrackerE::kMessageDamaged:
      // When the tracker has no life left, the object sends itself a spread message with the full
      // chance of 100, keeping the sender and the kind of damage. The nested call applies the
      // usual checks: distance from a flammable sender, damping and spreadRequired. The return
      // keeps the damage message itself from the tracker.
      if (tracking && lifeTracker.life <= 0.0f) {
        // The landed tracker hands its record in word 0.
        const auto* record = reinterpret_cast<const TDamageRecord*>(message->words[0]);
        TENotifyMessage spread;
        InitNotifyMessage(&spread);
        spread.sender = message->sender;
        spread.code = kMessageFireSpread;
        spread.words[2] = 100;
        spread.words[3] = record ? record->sourceKind : 0;
        Notify(&spread);
        return;
      }
      break;
    case kMessageFireHit:
      if (sender && (sender->IsKindOf(kProjectileClassId) || sender->IsKindOf(kStagedSpellClassId)) &&
          burnState == kIntact && ignitionStage == 0) {
        // The damped figure is kept for SpreadFire to send on: flammability 80 with 241 objects
        // burning gives 80 * 0.5 = 40. The draw below uses the plain flammability.
        spreadChance = static_cast<uint8_t>(
            std::clamp(static_cast<int32_t>(static_cast<float>(r->flammability) * BurningFactor(GetBurningCount())),
                       0, 255));
        if (RandomIndex(100) <= r->flammability) Ignite();
      }
      break;
    case kMessageFireSpread: {
      TFlammableObjectE* from = sender && sender->IsKindOf(kClassId) ? static_cast<TFlammableObjectE*>(sender) : nullptr;
      TFlammableObjectR* fromResource = from ? from->GetFlammableResource() : nullptr;
      // A flammable sender reaches as far as its own fireRadius, whatever the receiver's is. For
      // other senders no distance is checked here.
      if (from) {
        const float reach = fromResource ? fromResource->fireRadius : 0.0f;
        if (DistanceBetween(from->GetWorldTransform().position, GetWorldTransform().position) > reach) return;
      }
      if (burnState == kIntact && ignitionStage == 0) {
        // The chance weakens on its way. A message with 80 from a sender whose spreadRate is 50
        // becomes 40, and 241 burning objects damp that to 20. The result is kept as the start
        // value for this object's own spreading, so at a rate of 50 and without damping a chain
        // runs 100, 50, 25, 12.
        int64_t chance = static_cast<int64_t>(message->words[2]);
        if (fromResource)
          chance = static_cast<int64_t>(static_cast<float>(fromResource->spreadRate) * 0.01f * static_cast<float>(chance));
        if (message->words[3] != kSpreadBypassingLimit)
          chance = static_cast<int64_t>(static_cast<float>(chance) * BurningFactor(GetBurningCount()));
        // spreadChance is a byte, so the value is held to 0 to 255 before it is stored.
        chance = std::clamp<int64_t>(chance, 0, 255);
        spreadChance = static_cast<uint8_t>(chance);
        // Both tests must pass, the draw and the receiver's own threshold: a chance of 20 can't
        // light an object with spreadRequired 30, whatever is drawn.
        if (RandomIndex(100) <= chance && chance >= r->spreadRequired) Ignite();
      }
      break;
    }
    default:
      break;
  }
  // Messages without an entity as sender, or from an object of this one's class, stop here, so a
  // neighbour's fire message doesn't reach the tracker.
  if (tracking && sender && !sender->IsKindOf(GetClassId())) lifeTracker.Notify(message);
}

void TFlammableObjectE::RaiseFireEvent(TKZScriptTrigger& trigger) {
  // A script may take the object out of the world while it runs.
  TERef self(this);
  if (trigger.links.GetCount() == 0) return;
  const TKZScriptTriggerArgs args{this, nullptr, nullptr};
  trigger.Execute(&args, nullptr);
}

// Sends one message to the entities within fireRadius, with the chance stored when this object was
// lit. Flammable receivers check the distance again and apply this object's spreadRate. If the
// sphere takes in the sender too, its own Notify doesn't light it again, because it is no longer
// intact.
void TFlammableObjectE::SpreadFire() {
  TKZWorld* world = GetEntityWorld();
  TFlammableObjectR* r = GetFlammableResource();
  if (!world || !r) return;
  TRESphere sphere;
  sphere.centre = GetWorldTransform().position;
  sphere.radius = r->fireRadius;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = this;
  message.code = kMessageFireSpread;
  message.words[2] = spreadChance;
  message.words[3] = kSpreadBetweenFlammables;
  TERef self(this);
  world->NotifyEntitiesInSphere(&sphere, &message);
}

int32_t TFlammableObjectE::DealBurnDamage() {
  TKZWorld* world = GetEntityWorld();
  TFlammableObjectR* r = GetFlammableResource();
  // Without a world, a resource or the dealer hook, or in a passive world, nothing is dealt and
  // the result is 0.
  if (!world || !r || !g_nodeDamageDealer || (world->GetFlags() & TKZWorld::kFlagPassive)) return 0;
  TDamageEvent event;
  InitDamageEvent(&event);
  event.source = this;
  // std::clamp would pass NaN through, so that is tested first; other values are held to 0 to
  // 1000000.
  const float fire = std::isnan(r->burnBaseDamage) ? 0.0f : std::clamp(r->burnBaseDamage, 0.0f, 1000000.0f);
  event.damage.Set(kChannelFire, fire);
  event.effects = &r->damageEffects;
  TKZNodeList nodes;
  // If collecting fails, whatever the list holds is dropped and the dealer gets an empty one.
  if (footprint.CollectNodes(&nodes, std::max(0, r->flammableFootprint.damageOutline)) < 0)
    nodes.ReplaceRange(0, nodes.GetCount(), TKZNodeList());
  const int32_t victims = g_nodeDamageDealer(nodes, world, &event);
  // Pairs with InitDamageEvent above; a return added between the two would skip it.
  DestroyDamageEvent(&event);
  return victims;
}

void TFlammableObjectE::Update(int64_t time, int64_t elapsed) {
  TERef self(this);
  TCustomOE::Update(time, elapsed);
  TFlammableObjectR* r = GetFlammableResource();
  // A despawned object has left the world in the base update.
  if (!r || !IsActive()) return;
  if (r->lifeTrackerEnabled) lifeTracker.Regenerate(elapsed);
  const int64_t now = time;
  if (burnState == kIntact && ignitionStage == 1) {
    // The count and its flag are set before the script runs. Should the script take the object out
    // of the world, Deactivate finds counted set and gives the place back.
    ChangeCount(1);
    counted = 1;
    burnState = kBurning;
    RaiseFireEvent(fireScripts.onFire);
    multimedia.Start(&r->burnMultimedia, this, 0);
    burnStart = now;
    footprint.flags |= TOFootprint::kOwnCells | TOFootprint::kPending;
    footprint.Update();
    ScheduleNow();
    QueueViewInWorld();
  } else if (burnState == kBurning) {
    if (ignitionStage == 1) {
      // The variation is counted in steps of 10000 microseconds, so 0.5 s gives a bound of 50. The
      // clamp makes it fit the 32-bit bound.
      const int64_t variation = FireSecondsToMicros(r->ignitionVariation) / 10000;
      const int32_t bound = static_cast<int32_t>(std::clamp<int64_t>(variation, 0, std::numeric_limits<int32_t>::max()));
      const int32_t drawn = RandomIndex(bound);
      const int64_t offset = static_cast<int64_t>(drawn - drawn / 2) * 10000;
      const int64_t due = SaturatingAdd(SaturatingAdd(burnStart, FireSecondsToMicros(r->ignitionTime)), offset);
      if (due <= now) {
        // Moving to stage 2 closes this branch for later Updates, so a burning object spreads its
        // fire once.
        ignitionStage = 2;
        SpreadFire();
      }
    }
    // A lastDamageTime of 0 means no damage yet, so the first Update in the burning state deals it
    // at once. After that, damage at 4000000 with a delay of 1 s is followed by the next in the
    // first Update later than 5000000.
    if (now > SaturatingAdd(lastDamageTime, FireSecondsToMicros(r->burnDamageDelay)) || lastDamageTime == 0) {
      DealBurnDamage();
      lastDamageTime = now;
    }
    if (now >= SaturatingAdd(burnStart, FireSecondsToMicros(r->burnTime))) {
      // Clearing the flag with the count keeps Deactivate from subtracting a second time.
      ChangeCount(-1);
      counted = 0;
      burnState = kBurnt;
      RaiseFireEvent(fireScripts.onExtinguish);
      // The fade-out starts a lifespan later and lasts the despawn duration;
      // the local entity's update then takes the object out of the world.
      if (r->lifespan > 0.0f) StartFadeOut(r->lifespan, r->despawnDuration);
      QueueViewInWorld();
    }
    // Needed after the change to burnt as well: it takes one more Update to reach the branch
    // below, which stops the multimedia and gives up the footprint's own nodes.
    ScheduleNow();
  } else if (burnState == kBurnt) {
    counted = 0;
    footprint.ownNodes.ReplaceRange(0, footprint.ownNodes.GetCount(), TKZNodeList());
    footprint.flags = static_cast<uint8_t>(footprint.flags & ~TOFootprint::kOwnCells);
    multimedia.Stop(&r->burnMultimedia, 0);
    QueueViewInWorld();
    // A despawning object ticks on until its removal.
    if (removalTime <= 0) Unschedule();
  }
  multimedia.DriveByTime(&r->burnMultimedia);
  // The flag is cleared the first time through, so later ticks don't queue the view for this
  // again.
  if (burnState != kIntact && r->disableOcclusionWhenBurning && (occlusionFlags & kExtraOcclusion)) {
    occlusionFlags = static_cast<uint8_t>(occlusionFlags & ~kExtraOcclusion);
    QueueViewInWorld();
  }
}

void TFlammableObjectE::ClearRecordMasks(void* unused, TKZEntityMaskRecord* record) {
  const TFlammableObjectR* r = GetFlammableResource();
  // With redNodesDisabled the base isn't called and the record's masks stay as they are.
  if (r && r->redNodesDisabled) return;
  TCustomOE::ClearRecordMasks(unused, record);
}

void TFlammableObjectE::Activate(TKZWorld* world) {
  TCustomOE::Activate(world);
  // A burn isn't resumed by a new activation: an object that was burning comes back burnt, isn't
  // counted again, and the Update scheduled below does the clean-up for the burnt state.
  if (burnState == kBurning) burnState = kBurnt;
  TKZWorld* in = world ? world : GetEntityWorld();
  TKZScriptManager* scripts = in ? in->GetScriptManager() : nullptr;
  if (scripts) {
    TKZScriptControl::Attach(scripts, &fireScripts, in);
    TKZScriptControl::Attach(scripts, &lifeTracker.scriptControl, in);
  }
  lifeTracker.lastAttackerName = TEString();
  ScheduleNow();
}

void TFlammableObjectE::Deactivate() {
  TCustomOE::Deactivate();
  // Meant for an object removed in the middle of its burn; one that burnt out was already taken
  // off the count in Update.
  if (counted) {
    ChangeCount(-1);
    counted = 0;
  }
  if (lifeTracker.scriptControl.GetScriptManager()) lifeTracker.scriptControl.Detach();
  lifeTracker.ClearDeathState();
  if (fireScripts.GetScriptManager()) fireScripts.Detach();
}

void TFlammableObjectE::MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) {
  TCustomOE::MarkFootprint(session, request);
  TFlammableObjectR* r = GetFlammableResource();
  TKZWorld* world = GetEntityWorld();
  if (!session || !r || !world || burnState != kBurning) return;
  TKZMoveSystem* moves = world->GetNodeManagerObject().GetMoveSystem();
  if (!moves) return;
  TKZNodeList nodes;
  // Uses the same outline as DealBurnDamage, so the marks cover the nodes that take the damage.
  if (footprint.CollectNodes(&nodes, std::max(0, r->flammableFootprint.damageOutline)) < 0) return;
  TKZMoveNodeList cells;
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TKZCellRef cell;
    // Nodes for which the move system has no cell are left out.
    if (moves->GetCell(nodes[i], &cell)) cells.Add(cell);
  }
  if (cells.GetCount() == 0) return;
  bool secondary = false;
  if (TKZLocalEntity* mover = request.entity; mover && mover->IsCharacter()) {
    TDamageValues fire;
    // Damage of 1 on the fire channel alone is the probe for full fire resistance. A character
    // gets secondary marks if the avoidance query doesn't say yes, if it resists fire fully or if
    // the red minion query says yes. Other movers, and requests without an entity, get the
    // ordinary marks.
    fire.Set(kChannelFire, 1.0f);
    TLifeTrackerE* tracker = mover->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(mover)->GetOwnLifeTracker()
                                                                      : nullptr;
    secondary = !(g_hazardAvoidance && g_hazardAvoidance(mover)) ||
                (tracker && fire.IsFullyResistedBy(tracker->resists)) || (g_redMinionQuery && g_redMinionQuery(mover));
  }
  if (secondary)
    session->MarkFootprintNodesSecondary(cells, 0);
  else
    session->MarkFootprintNodes(cells, 0);
}

// --- View and image ----------------------------------------------------------------------

void TFlammableObjectV::CreateImage(TERef& out) { TECreateObject<TFlammableObjectI>(out); }

// Takes a snapshot of what drawing needs. ApplyToImage hands it on, so the image doesn't read the
// entity for it.
void TFlammableObjectV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TCustomOV::CopyFromEntity(refresh, entity);
  if (!entity || !entity->IsKindOf(TFlammableObjectE::kClassId)) return;
  auto* object = static_cast<TFlammableObjectE*>(entity);
  burnState = object->burnState;
  TKZWorld* world = object->GetEntityWorld();
  worldFlag8 = world && (world->GetFlags() & 0x8) ? 1 : 0;
  tintColour = object->tintColour;
  imageFlag = object->imageFlag;
  occlusionFlags = object->occlusionFlags;
}

void TFlammableObjectV::ApplyToImage(int32_t update, TKZImage* image) {
  TCustomOV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TFlammableObjectI::kClassId)) return;
  auto* flames = static_cast<TFlammableObjectI*>(image);
  flames->worldFlag8 = worldFlag8;
  flames->tintColour = tintColour;
  flames->imageFlag = imageFlag;
  flames->extraOcclusionVolumes = (occlusionFlags & TFlammableObjectE::kExtraOcclusion) ? 1 : 0;
  flames->SetBurnState(burnState);
}

void TFlammableObjectI::SetBurnState(int32_t state) {
  // ApplyToImage calls this each time it runs, so an unchanged state must leave the clock alone;
  // otherwise the burn would start over in the picture.
  if (state == burnState) return;
  burnState = state;
  if (state == TFlammableObjectE::kBurning) {
    auto* r = resource && resource->IsKindOf(TFlammableObjectR::kClassId) ? static_cast<TFlammableObjectR*>(resource)
                                                                          : nullptr;
    remainingBurn = r ? FireSecondsToMicros(r->burnTime) : 0;
    // With -1 the next RenderFrame just notes its time, so nothing from before the burn is
    // charged.
    lastFrameTime = -1;
  }
}

float TFlammableObjectI::BurnProgress() const {
  auto* r = resource && resource->IsKindOf(TFlammableObjectR::kClassId) ? static_cast<TFlammableObjectR*>(resource)
                                                                        : nullptr;
  const int64_t whole = r ? FireSecondsToMicros(r->burnTime) : 0;
  // Without a positive burn time the progress stays 0. Otherwise it is the share already burnt: 10
  // s in all with 7.5 s remaining gives 0.25.
  if (whole <= 0) return 0.0f;
  if (remainingBurn < 0) return 1.0f;
  return std::clamp(1.0f - static_cast<float>(static_cast<double>(remainingBurn) / static_cast<double>(whole)), 0.0f,
                    1.0f);
}

float TFlammableObjectI::TransformFade() const {
  auto* r = resource && resource->IsKindOf(TFlammableObjectR::kClassId) ? static_cast<TFlammableObjectR*>(resource)
                                                                        : nullptr;
  if (!r) return 1.0f;
  const float p = BurnProgress();
  if (p < r->transformFadeBegin) return 1.0f;
  if (p >= r->transformFadeStop) return 0.0f;
  // Begin 0.4, stop 0.8 and progress 0.5 give 1 - 0.1 / 0.4 = 0.75. This line is reached only with
  // the progress at or past begin and below stop, so the divisor can't be 0.
  return 1.0f - (p - r->transformFadeBegin) / (r->transformFadeStop - r->transformFadeBegin);
}

TREModelResource* TFlammableObjectI::GetDrawnModel(TCustomOR* custom) {
  // Once the object has caught fire, the model Render drew last is the answer. Until such a frame
  // has been drawn, the choice below decides.
  if (burnState != TFlammableObjectE::kIntact && lastDrawn) return lastDrawn;
  auto* r = custom && custom->IsKindOf(TFlammableObjectR::kClassId) ? static_cast<TFlammableObjectR*>(custom) : nullptr;
  if (r && r->transformMesh && r->GetBurntModel()) {
    if (burnState == TFlammableObjectE::kBurnt) return r->GetBurntModel();
    if (burnState == TFlammableObjectE::kBurning && TransformFade() <= 0.0f) return r->GetBurntModel();
  }
  return TCustomOI::GetDrawnModel(custom);
}

TBurnDrawPlan TFlammableObjectI::PlanBurnDraws(const TFlammableObjectR& r, int32_t state, float progress,
                                               uint32_t clock) {
  TBurnDrawPlan plan;
  const bool changes = r.transformMesh && r.GetBurntModel();
  auto add = [&plan](int32_t model, float colour, float alpha, float transition) {
    plan.draws[plan.count++] = TBurnDraw{model, colour, alpha, transition};
  };
  if (state == TFlammableObjectE::kBurning) {
    const float p = std::clamp(std::isnan(progress) ? 0.0f : progress, 0.0f, 1.0f);
    if (!changes) {
      // With no burnt model to change to, the intact one darkens with the progress: colour 0.75 at
      // a quarter of the burn, black at the end.
      add(TBurnDrawPlan::kIntactModel, 1.0f - p, 1.0f, 1.0f);
      return plan;
    }
    float c = 1.0f;
    if (p >= r.transformFadeStop)
      c = 0.0f;
    else if (p >= r.transformFadeBegin)
      c = 1.0f - (p - r.transformFadeBegin) / (r.transformFadeStop - r.transformFadeBegin);
    // The two transitions share the change between them: c = 0.75 gives 0.75 for the intact model
    // and -0.25 for the burnt one. Their sizes add up to 1, and the burnt model's is never
    // positive.
    add(TBurnDrawPlan::kIntactModel, 1.0f - p, 1.0f, c);
    add(TBurnDrawPlan::kBurntModel, 1.0f, 1.0f, c - 1.0f);
    return plan;
  }
  if (state != TFlammableObjectE::kBurnt) return plan;
  // With transformMesh off the blackened intact model stays for as long as the object is burnt.
  if (!r.transformMesh) {
    add(TBurnDrawPlan::kIntactModel, 0.0f, 1.0f, 1.0f);
  } else if (changes) {
    add(TBurnDrawPlan::kBurntModel, 1.0f, 1.0f, 1.0f);
  } else if (!(r.transformFadeStop > 0.0f)) {
    add(TBurnDrawPlan::kIntactModel, 0.0f, 1.0f, 1.0f);
  } else {
    // Without a burnt model the blackened object fades away by the clock.
    const float t = static_cast<float>(static_cast<double>(clock) / 1000000.0);
    if (t < r.transformFadeStop) add(TBurnDrawPlan::kIntactModel, 0.0f, 1.0f - t / r.transformFadeStop, 1.0f);
  }
  return plan;
}

void TFlammableObjectI::Render(void* argument) {
  auto* r = resource && resource->IsKindOf(TFlammableObjectR::kClassId) ? static_cast<TFlammableObjectR*>(resource)
                                                                        : nullptr;
  if (!r || burnState == TFlammableObjectE::kIntact) {
    lastDrawn = nullptr;
    TCustomOI::Render(argument);
    return;
  }
  // Goes past TCustomOI::Render, which the intact case uses, straight to TObjectI; the models
  // drawn from here on come from the plan.
  TObjectI::Render(argument);
  const TBurnDrawPlan plan =
      PlanBurnDraws(*r, burnState, BurnProgress(), static_cast<uint32_t>(static_cast<uint64_t>(GetSceneTime())));
  TEMatrix4x4 world;
  GetMatrix(&world);
  const TREModelPose pose = PlacedModelPose(world, scale);
  auto* renderer = static_cast<TRERenderer*>(argument);
  // A negative distanceAlpha counts as fully visible, so the plan's alpha is used unchanged.
  const float fade = distanceAlpha < 0.0f ? 1.0f : distanceAlpha;
  for (int32_t i = 0; i < plan.count; ++i) {
    const TBurnDraw& draw = plan.draws[i];
    TREModelResource* model = draw.model == TBurnDrawPlan::kBurntModel ? r->GetBurntModel() : r->GetModel();
    if (!model) continue;
    // In a plan with two draws the burnt model comes second, so it ends up here if it exists and
    // GetDrawnModel reports it from then on.
    lastDrawn = model;
    TImageRenderRecord record;
    record.flags = kDrawCamera | (disableShadow ? 0u : kDrawShadow) | (waterReflect ? kDrawWaterReflect : 0u);
    record.colour[0] = record.colour[1] = record.colour[2] = draw.colour;
    record.alpha = draw.alpha * fade;
    record.weight = draw.transition;
    record.model = model;
    record.pose = &pose;
    record.list = renderer ? &renderer->GetRenderList() : nullptr;
    RenderModel(&record);
  }
}

void TFlammableObjectI::RenderFrame(void* argument) {
  if (burnState == TFlammableObjectE::kBurning) {
    const int64_t frame = GetSceneTime();
    // The image counts its burn down in scene time: frames at 1000000 and 1016000 take off 16000.
    // A frame time that stands still or goes back takes off nothing.
    if (lastFrameTime >= 0 && frame > lastFrameTime) remainingBurn -= frame - lastFrameTime;
    lastFrameTime = frame;
  }
  TCustomOI::RenderFrame(argument);
}

void RegisterFlammableSupportClasses() {
  RegisterObjectClass<TFlammableFootprintR>();
  RegisterObjectClass<TFlammableObjectV>();
  RegisterObjectClass<TFlammableObjectI>();
}

void RegisterFlammableClasses() {
  RegisterObjectClass<TFlammableObjectR>();
  RegisterObjectClass<TFlammableObjectE>();
  RegisterObjectClass<TFlammableObjectSC>();
}
