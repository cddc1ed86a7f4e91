/*
 * Adds a crowd limit to the older charge, counted over the character's interaction partners. The
 * two counts differ: TooManyEnemiesNearby takes targetable characters within the charge start
 * distance, while FindChargeTarget takes valid charge targets without a distance test of its own
 * and keeps the best-scoring one. HandleEvent moves the run along on events of its own action: a
 * finished turn leads to a charge or to the end, and a finished charge leads to the next turn.
 */
#include "game/Behaviors/Charges/UnicornChargeBehavior.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/InteractionManager.h"
#include "kz/Entity/KZEntityResource.h"

namespace {

constexpr const char* kChannel = "Charge";

float Distance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void TUnicornChargeBR::SerializeFields(TEStorageStream* stream) {
  TChargeBR::SerializeFields(stream);
  stream->SerializeIntDefault(maxEnemiesNearby, 5, 60);
}

void TUnicornChargeBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TChargeBR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Maximum no. enemies nearby",
             "The maximum number of enemies that is allowed to be near in order for this behavior to start.",
             &maxEnemiesNearby);
}

void TUnicornChargeBR::CreateBehavior(TERef& out) { TECreateObject<TUnicornChargeB>(out); }

int32_t TUnicornChargeB::MaxEnemiesNearby() const {
  const auto* own = resource && resource->IsKindOf(TUnicornChargeBR::kClassId)
                        ? static_cast<const TUnicornChargeBR*>(resource)
                        : nullptr;
  // With a resource of another class the limit falls back to 5, the same value the stream uses as
  // its default.
  return own ? own->maxEnemiesNearby : 5;
}

bool TUnicornChargeB::TooManyEnemiesNearby() {
  const TChargeBR* own = GetChargeResource();
  // Without a character or a charge resource nothing can be counted, and the answer is "not too
  // many".
  if (!character || !own) return false;
  const int32_t most = MaxEnemiesNearby();
  const TEVector3 here = character->GetWorldTransform().position;
  int32_t count = 0;
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (!entity || !entity->IsCharacter()) continue;
    auto* other = static_cast<TCharacterE*>(entity);
    if (!character->CanTarget(other, own->attackImmuneTargets != 0)) continue;
    if (!(Distance(here, other->GetWorldTransform().position) < own->chargeStartDistance)) continue;
    // The limit itself is still allowed: with 5, the fifth enemy passes and the sixth returns
    // true. Counting stops there, so the logged number is the limit plus one, not the full crowd.
    if (++count > most) {
      DebugChannelPrintf(kChannel, "%i enemies around - that's too many to start the charge behavior", 4, count);
      return true;
    }
  }
  DebugChannelPrintf(kChannel, "Only %i enemies around - safe to start the charge behavior", 4, count);
  return false;
}

void TUnicornChargeB::FindChargeTarget(TMoveTarget* out) {
  if (!character || character->interactionManager.partners.empty()) {
    ClearMoveTarget(out);
    return;
  }
  const int32_t most = MaxEnemiesNearby();
  // Taken before out is written, so the comparison at the end still sees the old target even if
  // out is chargeTarget itself.
  TERef previous(chargeTarget.entity.Get());
  TKZEntity* best = nullptr;
  float bestScore = 0.0f;
  int32_t count = 0;
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (!entity || !entity->IsCharacter()) continue;
    // Entities on the behaviour manager's failure list are passed over before the count, so they
    // neither use up the limit nor become the target.
    if (FindFailure(&character->behaviorManager.failures, entity) >= 0) continue;
    if (!IsValidChargeTarget(static_cast<TCharacterE*>(entity))) continue;
    if (++count > most) {
      DebugChannelPrintf(kChannel, "%i enemies around - that's too many to continue with the charge behavior", 4,
                         count);
      // This exit leaves out as it was, unlike the empty partner list above, which clears it.
      return;
    }
    const float score = GetChargeTargetScore(entity);
    // Starting from 0 with a strict comparison means a partner scoring 0, such as one beyond the
    // charge range, is never picked; if none scores higher, out is cleared.
    if (score > bestScore) {
      bestScore = score;
      best = entity;
    }
  }
  if (best)
    SetMoveTargetEntity(best, out);
  else
    ClearMoveTarget(out);
  if (out->entity.Get() == previous.Get()) return;
  if (auto* current = previous.As<TKZEntity>()) {
    // The name and the count are arguments, never the format.
    const TKZEntityResource* kind = current->GetResource();
    DebugChannelPrintf(kChannel, "Different target: %s (%i enemies)", 3, kind ? kind->GetName().CStr() : "", count);
  } else {
    DebugChannelPrintf(kChannel, "%s", 3, "No valid target");
  }
}

int32_t TUnicornChargeB::HandleEvent(const TCBehaviorEvent& event) {
  // Events that arrive while Stop is running, or that belong to another action, change nothing
  // here.
  if (stopping || actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    flags |= kFlagFinished;
    // A failed turn and a failed charge are treated alike: the run is marked finished and the id
    // dropped, so later events for that action are ignored.
    phase = kPhaseFailed;
    chargeState = kSearching;
    actionId = -1;
    return event.kind;
  }
  if (event.kind != TCBehaviorEvent::kActionSucceeded) return 0;
  if (chargeState == kTurning) {
    const TChargeBR* own = GetChargeResource();
    // The resource's terminate flag is read when the turn succeeds, not when the charge does.
    // Without a charge resource the cycle goes on with another charge.
    if (!own || !own->terminateAfterCharge) {
      StartCharge();
    } else {
      flags |= kFlagFinished;
      chargeState = kTerminated;
      phase = kPhaseFailed;
      actionId = 0;
      DebugChannelWrite(kChannel, "Behavior: end!");
    }
  } else if (chargeState == kCharging) {
    DebugChannelWrite(kChannel, "Behavior: Start turn!");
    // The success of this turn comes back through the kTurning branch above, which closes the loop
    // of charge, turn and charge.
    BeginTurn(kTurnByAction);
  }
  return event.kind;
}
