/*
 * Runs a repeating idle-then-damage cycle on a damage object and hurts what stands on its
 * footprint during the damage part. The resource holds the phase lengths, pulse delay and damage
 * values, and an entity may override both lengths and shift its place in the cycle. Update works
 * out the phase from world time at each tick and calls DealPulse whenever the countdown runs out.
 * The victims are found by a dealer function installed from outside, and a second installed
 * function decides how MarkFootprint marks the cells for a moving character.
 */
#include "game/Objects/States/DamageDealer.h"

#include <cmath>
#include <limits>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/World/KZWorld.h"

namespace {


constexpr uint32_t kDealerStreamReading = 0x1;

// Both hooks are shared by all dealers. While the first is null DealPulse deals nothing; while the
// second is null GetHazardMark answers with the secondary mark.
TDamageDealerOE::NodeDamageDealer g_nodeDamageDealer = nullptr;
TDamageDealerOE::HazardAvoidance g_hazardAvoidance = nullptr;

// Stored seconds: NaN and negatives count as 0.
float NonNegative(float value) { return value >= 0.0f ? value : 0.0f; }
// An override keeps -1 (use the resource's); NaN and other negatives are 0.
float Override(float value) { return value == TDamageDealerOE::kUseResource ? value : NonNegative(value); }

// A float stored without a default: always written, and a reader that
// misses it keeps the value held.
void SerializeKept(TEStorageStream* stream, float& field, int32_t id) {
  if (stream->GetMode() & kDealerStreamReading)
    stream->SerializeFloatDefault(field, field, id);
  else
    // The writer leaves out a value equal to the default it is given; no
    // stored time is NaN, so each is written, 0 too.
    stream->SerializeFloatDefault(field, std::numeric_limits<float>::quiet_NaN(), id);
}

// Both arguments are phase lengths of 0 or more, so an overflow can only be upwards and the
// largest value is the right limit.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<int64_t>::max() : sum;
}

// Null when the resource has no library or its manager is not a TResourceManager; ResolveLinks
// then leaves the source info as it is.
TSystemResourcePack* DealerSystemPack(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  auto* game = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  return game ? game->GetSystemPack() : nullptr;
}

}  // namespace

int64_t DealerSecondsToMicros(float seconds) {
  // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
  if (!(seconds > 0.0f)) return 0;
  const double micros = static_cast<double>(seconds) * 1000000.0;
  // 2^63 as a double: every value below it converts exactly enough.
  if (micros >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  // The fraction is cut off, not rounded; 0.5 seconds gives 500000.
  return static_cast<int64_t>(micros);
}

// --- Resource ----------------------------------------------------------------------------

void TDamageDealerOR::SerializeFields(TEStorageStream* stream) {
  TDamageOR::SerializeFields(stream);
  SerializeKept(stream, damageDuration, 250);
  SerializeKept(stream, idleDuration, 251);
  SerializeKept(stream, pulseDelay, 253);
  stream->SerializeEmbedded(&damageValues, this, 254);
  stream->SerializeByteDefault(resyncOnEnable, 0, 255);
  stream->SerializeEmbedded(&sourceInfo, this, 256);
  // Stored data is cleaned up just as AccessProperty does after an edit, so the length getters can
  // count on values that are neither NaN nor negative.
  if (stream->GetMode() & kDealerStreamReading) {
    damageDuration = NonNegative(damageDuration);
    idleDuration = NonNegative(idleDuration);
    pulseDelay = NonNegative(pulseDelay);
    resyncOnEnable = resyncOnEnable ? 1 : 0;
  }
}

void TDamageDealerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TDamageOR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Damage Duration (>=0.0 Sec)", "", &damageDuration);
  answer.Float("Idle Duration (>=0.0 Sec)", "", &idleDuration);
  answer.Float("Damage Pulse Delay (>=0.0 Sec)", "", &pulseDelay);
  answer.Object("Damage Type Strengths", "", &damageValues);
  answer.Bool("Resync Timer After (Re-)enable",
              "If set to true then the damage spawn timer will be synchronized each time the entity is "
              "(re-)enabled. This will make the damage spawner generate immediate damage.",
              &resyncOnEnable);
  answer.Member("SourceInfo", "Source Info for death type and stats", kPropertyTypeSettingsLink, &sourceInfo);
  if (answer.IsSet()) {
    damageDuration = NonNegative(damageDuration);
    idleDuration = NonNegative(idleDuration);
    pulseDelay = NonNegative(pulseDelay);
    resyncOnEnable = resyncOnEnable ? 1 : 0;
  }
}

HRESULT TDamageDealerOR::ResolveLinks() {
  const HRESULT result = TDamageOR::ResolveLinks();
  if (TSystemResourcePack* pack = DealerSystemPack(this))
    sourceInfo.Resolve(&pack->GetCombatSettings().sourceInfos);
  return result;
}

HRESULT TDamageDealerOR::ReleaseLinks() {
  // The link is cleared before the base class releases its own.
  sourceInfo.Resolve(nullptr);
  return TDamageOR::ReleaseLinks();
}

HRESULT TDamageDealerOR::CreateEntity(TERef& out) {
  TECreateObject<TDamageDealerOE>(out);
  return out ? S_OK : E_FAIL;
}

void TDamageDealerOR::CreatePreviewData(TERef& out) { TECreateObject<TDamageDealerORPD>(out); }

// --- Entity ------------------------------------------------------------------------------

void TDamageDealerOE::SetNodeDamageDealer(NodeDamageDealer dealer) { g_nodeDamageDealer = dealer; }
VT_HOOK("TDamageDealerOE::SetNodeDamageDealer", g_nodeDamageDealer != nullptr)
TDamageDealerOE::NodeDamageDealer TDamageDealerOE::GetNodeDamageDealer() { return g_nodeDamageDealer; }

void TDamageDealerOE::SetHazardAvoidance(HazardAvoidance query) { g_hazardAvoidance = query; }
VT_HOOK("TDamageDealerOE::SetHazardAvoidance", g_hazardAvoidance != nullptr)
TDamageDealerOE::HazardAvoidance TDamageDealerOE::GetHazardAvoidance() { return g_hazardAvoidance; }

TDamageDealerOR* TDamageDealerOE::GetDealerResource() const {
  // The kind is checked before the cast because the entity may hold another resource or none;
  // callers must handle null.
  return resource && resource->IsKindOf(TDamageDealerOR::kClassId) ? static_cast<TDamageDealerOR*>(resource)
                                                                   : nullptr;
}

uint32_t TDamageDealerOE::GetResourceClassId() { return TDamageDealerOR::kClassId; }

void TDamageDealerOE::SerializeFields(TEStorageStream* stream) {
  const bool reading = (stream->GetMode() & kDealerStreamReading) != 0;
  // The version is set before it is written. Its default is 0, so 1 is stored, and a reader that
  // finds no version gets 0 and takes the branch with the older field ids.
  if (!reading) dataVersion = 1;
  stream->SerializeUIntDefault(dataVersion, 0, 80);
  TDamageOE::SerializeFields(stream);
  if (reading && dataVersion == 0) {
    SerializeKept(stream, damageDurationOverride, 50);
    SerializeKept(stream, idleDurationOverride, 51);
    stream->SerializeFloatDefault(timeOffset, 0.0f, 52);
    dataVersion = 1;
  } else {
    SerializeKept(stream, damageDurationOverride, 81);
    SerializeKept(stream, idleDurationOverride, 82);
    stream->SerializeFloatDefault(timeOffset, 0.0f, 83);
  }
  if (reading) {
    // An override of -1 survives, while -2 or NaN becomes 0. The offset is held to 0..100, so 150
    // becomes 100 and NaN becomes 0.
    damageDurationOverride = Override(damageDurationOverride);
    idleDurationOverride = Override(idleDurationOverride);
    timeOffset = timeOffset >= 0.0f ? (timeOffset <= 100.0f ? timeOffset : 100.0f) : 0.0f;
  }
}

void TDamageDealerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TDamageOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Damage Duration (>=0.0 Sec) (-1.0 = Default)", "", &damageDurationOverride);
  answer.Float("Idle Duration (>=0.0 Sec) (-1.0 = Default)", "", &idleDurationOverride);
  answer.Float("Time Percentage Offset (0.0-100.0%)", "", &timeOffset);
  if (answer.IsSet()) {
    damageDurationOverride = Override(damageDurationOverride);
    idleDurationOverride = Override(idleDurationOverride);
    timeOffset = timeOffset >= 0.0f ? (timeOffset <= 100.0f ? timeOffset : 100.0f) : 0.0f;
  }
}

int64_t TDamageDealerOE::GetDamageLength() const {
  // The exact comparison is sound because Override lets -1 through unchanged. An override of 0 is
  // a real length of 0, not a request for the resource's value.
  if (damageDurationOverride != kUseResource) return DealerSecondsToMicros(damageDurationOverride);
  TDamageDealerOR* r = GetDealerResource();
  return r ? DealerSecondsToMicros(r->damageDuration) : 0;
}

int64_t TDamageDealerOE::GetIdleLength() const {
  if (idleDurationOverride != kUseResource) return DealerSecondsToMicros(idleDurationOverride);
  TDamageDealerOR* r = GetDealerResource();
  return r ? DealerSecondsToMicros(r->idleDuration) : 0;
}

int64_t TDamageDealerOE::GetPulseDelay() const {
  TDamageDealerOR* r = GetDealerResource();
  return r ? DealerSecondsToMicros(r->pulseDelay) : 0;
}

void TDamageDealerOE::Update(int64_t time, int64_t elapsed) {
  TDamageOE::Update(time, elapsed);
  if (enabled && GetDealerResource()) {
    // The first update while enabled becomes the zero point of the cycle. Time spent disabled
    // still counts afterwards, unless OnEnabled has reset the start to -1.
    if (cycleStart == -1) cycleStart = time;
    const int64_t idle = GetIdleLength();
    const int64_t cycle = SaturatingAdd(GetDamageLength(), idle);
    // A cycle of 0 has no damage phase.
    bool damagePhase = false;
    if (cycle > 0) {
      // With 3 seconds idle, 3 seconds damage and an offset of 50, the cycle is 6000000 and the
      // offset 3000000. At the start the position is therefore 3000000, which is not below the
      // idle length, so damage begins at once. The 128-bit type keeps the sum from overflowing
      // when a length has saturated.
      const auto offset = static_cast<__int128>(static_cast<double>(timeOffset) / 100.0 * static_cast<double>(cycle));
      __int128 position = (offset + time - cycleStart) % cycle;
      // The remainder takes the sign of the dividend, so a world time before the start is brought
      // back into 0..cycle.
      if (position < 0) position += cycle;
      damagePhase = position >= idle;
    }
    if (!damagePhase) {
      inDamagePhase = 0;
      SetState(0, true);
    } else {
      // Entering the phase loads a full delay, so the first pulse comes one delay into it, or in
      // the same update when the delay is 0. An update deals at most one pulse, and time past the
      // end of the countdown is not carried over: with a delay of 500000, an elapsed 1200000 still
      // gives one pulse.
      if (!inDamagePhase) pulseCountdown = GetPulseDelay();
      inDamagePhase = 1;
      pulseCountdown -= elapsed;
      if (pulseCountdown <= 0) {
        DealPulse();
        pulseCountdown = GetPulseDelay();
      }
      SetState(1, true);
    }
  }
  ScheduleNow();
}

void TDamageDealerOE::Activate(TKZWorld* world) {
  TDamageOE::Activate(world);
  ScheduleNow();
}

void TDamageDealerOE::OnEnabled() {
  TDamageOE::OnEnabled();
  // Clearing the phase flag makes the next update in a damage phase count as a new entry, with a
  // fresh countdown.
  inDamagePhase = 0;
  pulseCountdown = GetPulseDelay();
  TDamageDealerOR* r = GetDealerResource();
  if (r && r->resyncOnEnable) cycleStart = -1;
}

bool TDamageDealerOE::HurtsMover(TKZLocalEntity* mover) {
  TDamageDealerOR* r = GetDealerResource();
  if (!r || !mover || !mover->IsCharacter() || !mover->IsKindOf(TLocalEntity::kClassId)) return false;
  TLifeTrackerE* tracker = static_cast<TLocalEntity*>(mover)->GetOwnLifeTracker();
  // A character without a life tracker has no resists to check and counts as hurt.
  return !tracker || !r->damageValues.IsFullyResistedBy(tracker->resists);
}

TDamageDealerOE::HazardMark TDamageDealerOE::GetHazardMark(TKZLocalEntity* mover) {
  if (!enabled || !HurtsMover(mover)) return kMarkNone;
  return g_hazardAvoidance && g_hazardAvoidance(mover) ? kMarkBlocked : kMarkSecondary;
}

void TDamageDealerOE::MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) {
  TDamageOE::MarkFootprint(session, request);
  const HazardMark mark = session ? GetHazardMark(request.entity) : kMarkNone;
  // The base class has already put its own marks by now; leaving here adds nothing to them.
  if (mark == kMarkNone) return;
  TKZMoveNodeList cells;
  if (CollectFootprintCells(&cells) <= 0) return;
  if (mark == kMarkBlocked)
    session->MarkFootprintNodes(cells, 0);
  else
    session->MarkFootprintNodesSecondary(cells, 0);
}

int32_t TDamageDealerOE::DealPulse() {
  TKZWorld* world = GetEntityWorld();
  TDamageDealerOR* r = GetDealerResource();
  // A passive world (the core started without play) deals no damage.
  if (!world || !r || !g_nodeDamageDealer || (world->GetFlags() & TKZWorld::kFlagPassive)) return 0;
  TDamageEvent event;
  // The event must reach DestroyDamageEvent once initialised, so the early returns all stand
  // before this line.
  InitDamageEvent(&event);
  event.source = this;
  event.damage.Assign(r->damageValues);
  TKZNodeList nodes;
  // No nodes (off the grid) is an empty list: no victims.
  if (CollectFootprintNodes(&nodes, nullptr) < 0) nodes.ReplaceRange(0, nodes.GetCount(), TKZNodeList());
  const int32_t victims = g_nodeDamageDealer(nodes, world, &event);
  DestroyDamageEvent(&event);
  return victims;
}

