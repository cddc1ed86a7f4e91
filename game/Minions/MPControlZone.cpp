/*
 * Runs a capturable zone as a state machine that reschedules itself after each update. Update
 * collects the coloured minions in the sphere, Presence sorts them into holders and others and
 * settles player, state and conflict events, and Countdown then advances an uncontested capture.
 * The timer has a second role: once it has dropped below zero it marks the zone as captured, until
 * a new capture refills it. The lists, the player, the timer and the state describe one situation
 * and have to be changed together.
 */
#include "game/Minions/MPControlZone.h"

#include <algorithm>
#include <cstring>

#include "base/Object/EObjectList.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Minions/Minion.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Layers 0 and 127 count as the same ground in Counts, whereas a minion on 128 matches a zone on
// 128 and no other.
constexpr int32_t kGroundLayerTop = 127;  // above: moving walk planes

bool Contains(const std::vector<TERef>& list, const TEObject* object) {
  return std::any_of(list.begin(), list.end(), [object](const TERef& held) { return held.Get() == object; });
}

TKZEntity* PlayerOf(TMinionE* minion) { return minion ? minion->GetOwningPlayerGroup() : nullptr; }

// The red, green, blue and brown minions.
bool IsColouredMinion(TKZLocalEntity* entity, void*) {
  // The query may offer entities of other kinds, so the kind is checked before the cast.
  if (!entity || !entity->IsKindOf(TMinionE::kClassId)) return false;
  return static_cast<TMinionE*>(entity)->GetColourIndex() <= 3;
}

}  // namespace

// --- Resource ----------------------------------------------------------------------------

TMPControlZoneR::TMPControlZoneR() { buff.damageBonus = 1.5f; }

void TMPControlZoneR::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectR::SerializeFields(stream);
  stream->SerializeFloatDefault(timeToCapture, 5.0f, 80);
  stream->SerializeEmbedded(&buff, this, 81);
}

void TMPControlZoneR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.NonNegativeFloat("Time To Capture", "Time it takes for minions to capture the control point", &timeToCapture);
  answer.Member("Buff Effect", "Buff effect applied to minions in the zone when it's controlled", kPropertyTypeObject,
                &buff);
}

HRESULT TMPControlZoneR::CreateEntity(TERef& out) {
  TECreateObject<TMPControlZoneE>(out);
  // A creation that left the reference empty is reported as a failure.
  return out ? S_OK : E_FAIL;
}

// --- Entity ------------------------------------------------------------------------------

TMPControlZoneE::~TMPControlZoneE() {
  holders.clear();
  others.clear();
  controllingPlayer = nullptr;
}

TMPControlZoneR* TMPControlZoneE::GetZoneResource() const {
  // Gives null for a missing resource or one of another class. TimeToCapture then returns 0 and
  // GiveBuff does nothing.
  return resource && resource->IsKindOf(TMPControlZoneR::kClassId) ? static_cast<TMPControlZoneR*>(resource) : nullptr;
}

void TMPControlZoneE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeFloatDefault(radius, 5.0f, 70);
  stream->SerializeString(playerAlias, 71);
}

void TMPControlZoneE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Radius", "Radius of the control zone", &radius);
  // The negated test also turns NaN into 1; a set of 0.3 becomes 1 as well.
  if (answer.IsSetOf("Radius") && !(radius >= 1.0f)) radius = 1.0f;
  answer.Text("Player Alias", "If set, then only players with this alias can use the control zone", &playerAlias);
}

void TMPControlZoneE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  // Starts the chain of updates, which each Update continues by scheduling the next.
  ScheduleNow();
}

void TMPControlZoneE::Deactivate() {
  holders.clear();
  others.clear();
  controllingPlayer = nullptr;
  TMarkerObjectE::Deactivate();
}

float TMPControlZoneE::TimeToCapture() const {
  const TMPControlZoneR* zone = GetZoneResource();
  // With a time of 0 the capture completes in the first countdown that has any time elapsed.
  return zone ? zone->timeToCapture : 0.0f;
}

void TMPControlZoneE::Raise(int32_t event, TKZEntity* player) { FireScriptEvent(event, player); }

void TMPControlZoneE::GiveBuff(TMinionE* minion) {
  if (TMPControlZoneR* zone = GetZoneResource()) minion->effects.AddEffectFromResource(&zone->buff, this);
}

bool TMPControlZoneE::Counts(TMinionE* minion) {
  if (!minion || !minion->IsAlive()) return false;
  const bool sameLayer = minion->nodeLayer == nodeLayer ||
                         (minion->nodeLayer <= kGroundLayerTop && nodeLayer <= kGroundLayerTop);
  if (!sameLayer) return false;
  TKZEntity* player = PlayerOf(minion);
  if (!player) return false;  // nobody to capture for
  if (playerAlias.CStr()[0] == '\0') return true;
  // A player without an alias compares as empty text and cannot match, since an empty zone alias
  // has already returned above. The comparison is case-sensitive.
  return std::strcmp(player->alias ? player->alias : "", playerAlias.CStr()) == 0;
}

void TMPControlZoneE::SetUncontested(int32_t newState, int32_t contestedState) {
  // Tests the old state, so it must run before the assignment. The event is raised just when the
  // state being left is the contested one passed in.
  if (state == contestedState) Raise(kConflictEnds, controllingPlayer.As<TKZEntity>());
  state = newState;
}

void TMPControlZoneE::Presence(const std::vector<TMinionE*>& inside) {
  // The first counting minion in collection order claims a free zone for its player, and those
  // after it are measured against that player.
  if (state == kFree) {
    for (TMinionE* minion : inside) {
      if (!Counts(minion)) continue;
      TKZEntity* player = PlayerOf(minion);
      if (!controllingPlayer) {
        controllingPlayer = player;
        holders.emplace_back(minion);
        SetUncontested(kCapturing, kCapturingContested);
        captureTimer = TimeToCapture();
        Raise(kCaptureBegun, player);
      } else if (controllingPlayer.Get() == player) {
        holders.emplace_back(minion);
      } else {
        others.emplace_back(minion);
        // Keeps the event to one per conflict, however many foreign minions follow in the list.
        if (state != kCapturingContested) {
          state = kCapturingContested;
          Raise(kConflictBegins, controllingPlayer.As<TKZEntity>());
        }
      }
    }
    return;
  }

  std::vector<TERef> previous;
  // The old holders are kept aside so that arrivals and leavers can be told apart below.
  previous.swap(holders);
  others.clear();
  // Taken from the timer and not from the state, so it covers both the contested and the
  // uncontested captured state.
  const bool captured = captureTimer < 0.0f && controllingPlayer;
  for (TMinionE* minion : inside) {
    if (!Counts(minion)) continue;
    if (PlayerOf(minion) == controllingPlayer.Get()) {
      holders.emplace_back(minion);
      // Those already inside were given the buff earlier, so a second one is not added.
      if (captured && !Contains(previous, minion)) GiveBuff(minion);
    } else {
      others.emplace_back(minion);
    }
  }
  if (captured) {
    // A minion that stays inside but no longer counts, for example because it died, is treated as
    // having left.
    for (const TERef& held : previous)
      if (!Contains(holders, held.Get())) held.As<TMinionE>()->effects.EndEffectsOfClass(kBuffEffectClassId);
  }
  // Fetched before a takeover replaces controllingPlayer, so that the loss is reported for the old
  // player.
  TKZEntity* player = controllingPlayer.As<TKZEntity>();
  if (!holders.empty() && !others.empty()) {
    const int32_t contested = captured ? kCapturedContested : kCapturingContested;
    if (state != contested) {
      state = contested;
      Raise(kConflictBegins, player);
    }
  } else if (!holders.empty()) {
    if (captured)
      SetUncontested(kCaptured, kCapturedContested);
    else
      SetUncontested(kCapturing, kCapturingContested);
  } else if (!others.empty()) {
    Raise(captured ? kControlLost : kCaptureCanceled, player);
    holders.swap(others);
    std::vector<TERef>().swap(others);
    // If several players are among the others, the owner of the first one collected takes over.
    // The next Presence sorts the list again by that player.
    controllingPlayer = PlayerOf(holders.front().As<TMinionE>());
    Raise(kCaptureBegun, controllingPlayer.As<TKZEntity>());
    SetUncontested(kCapturing, kCapturingContested);
    // Without the refill a timer below zero would make the next tick take the new player's zone as
    // already captured.
    captureTimer = TimeToCapture();
  } else {
    if (state != kFree) {
      Raise(captured ? kControlLost : kCaptureCanceled, player);
      state = kFree;
    }
    // The timer keeps its value here, because the next claim sets it anew.
    controllingPlayer = nullptr;
  }
}

void TMPControlZoneE::Countdown(int64_t elapsed) {
  // A contested capture pauses and does not restart: with 2 of 5 seconds done, it resumes with 3
  // left.
  if (state != kCapturing) return;
  // The elapsed time is in microseconds, so 500000 takes off 0.5 seconds.
  captureTimer -= static_cast<float>(static_cast<double>(elapsed) * 0.000001);
  // A timer of exactly 0 is not yet complete, in line with the captured test in Presence.
  if (!(captureTimer < 0.0f)) return;
  Raise(kCaptureComplete, controllingPlayer.As<TKZEntity>());
  state = kCaptured;
  // Serves the minions present at completion; later arrivals get the buff in Presence.
  for (const TERef& held : holders) GiveBuff(held.As<TMinionE>());
}

void TMPControlZoneE::Update(int64_t time, int64_t elapsed) {
  TMarkerObjectE::Update(time, elapsed);
  std::vector<TMinionE*> inside;
  if (TKZWorld* world = GetEntityWorld()) {
    TEObjectList found;
    TKZEntityQuery query;
    query.test = &IsColouredMinion;
    world->GetEntityManager().CollectEntitiesInSphere(GetWorldTransform().position, radius, query, &found);
    inside.reserve(static_cast<size_t>(found.GetCount()));
    for (int32_t i = 0; i < found.GetCount(); ++i)
      if (TEObject* item = found.GetItem(i); item && item->IsKindOf(TMinionE::kClassId))
        inside.push_back(static_cast<TMinionE*>(item));
  }
  // Goes before the countdown, so time does not count in a tick that finds the zone empty or
  // contested. Without a world the list is empty and the zone is treated as abandoned.
  Presence(inside);
  Countdown(elapsed);
  ScheduleNow();
}
