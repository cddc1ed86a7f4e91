/*
 * Deals area damage around an attacker while its attack animation plays, and starts two simpler
 * reactions that rest on a single animation. The resource classes hold the tuned values and create
 * the matching action. For the shockwave, whoever starts it fills in the attacker, radius and
 * damage first; Start turns the animation's length into two countdowns, Update runs them down, and
 * End wipes the inputs so that nothing carries over to another run. The damage itself goes through
 * one function pointer shared by the whole program.
 */
#include "game/Actions/Creatures/ChampionActions.h"

#include <cstdint>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Values/Damage.h"
#include "game/Settings/Maps/Sides.h"
#include "render/Geometry/REGeometry.h"

namespace {

// One dealer serves every shockwave action; while it is null DealShockwave returns 0 and the
// animation still plays.
TCChampionShockwaveAE::AreaDamageDealer g_areaDamage = nullptr;

// Microseconds held to the field's range; NaN as 0.
int32_t ToTime(double value) {
  // Written as a negated comparison so that NaN lands here too and can't reach the integer cast.
  // Values of -1 and below become -1, -0.5 is cast to 0, and 3000000000.0 is held to INT32_MAX.
  if (!(value > -1.0)) return value != value ? 0 : -1;
  return value > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(value);
}

int32_t CountDown(int32_t left, int64_t elapsed) {
  // Subtracting in 64 bits keeps a long step from overflowing. With 5000 left and 16000 elapsed
  // the result is -11000, returned as -1, and later steps stay at -1.
  const int64_t next = static_cast<int64_t>(left) - elapsed;
  return next < -1 ? -1 : static_cast<int32_t>(next);
}

}  // namespace

// ---------------------------------------------------------------------------
// Champion shockwave.

void TCChampionShockwaveAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(triggerMoment, 0.0f, 51);
  stream->SerializeFloatDefault(interruptMoment, 1.0f, 52);
}

void TCChampionShockwaveAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Trigger Moment [rel]", "At what point [0.0-1.0] in the animation do we trigger our attack",
               &triggerMoment);
  answer.Float("Interrupt Moment [rel]", "At what point [0.0-1.0] in the animation are we interruptable.",
               &interruptMoment);
}

void TCChampionShockwaveAR::CreateActionEntity(TERef& out) { MakeAction<TCChampionShockwaveAE>(out); }

void TCChampionShockwaveAE::SetAreaDamageDealer(AreaDamageDealer dealer) { g_areaDamage = dealer; }
VT_HOOK("TCChampionShockwaveAE::SetAreaDamageDealer", g_areaDamage != nullptr)

int32_t TCChampionShockwaveAE::Start(const int64_t* now) {
  // The attacker is needed from the first step on: without one there is
  // no one to play the attack on nor a centre for the damage.
  if (!attacker) return -1;
  // With a resource of another class the damage is still dealt, but both countdowns keep their old
  // values, 0 after End, so the first Update ends the action.
  auto* shockwave = resource && resource->IsKindOf(TCChampionShockwaveAR::kClassId)
                        ? static_cast<TCChampionShockwaveAR*>(resource)
                        : nullptr;
  if (shockwave) {
    if (TREAnimationResource* animation = AnimationOfLink(shockwave->animation)) {
      TCTrackStartParams params;
      params.animation = animation;
      params.fadeIn = kBlend;
      params.fadeOut = kBlend;
      params.speed = shockwave->animation.GetSpeed();
      attacker->GetMixer()->StartTrackAnimation(kActionTrack, params, nullptr);
    }
    timeLeft = ToTime(static_cast<double>(shockwave->GetAnimationDuration()));
    // The trigger moment is a share of the whole length: 2000000 microseconds with 0.25 leave
    // 500000 in which the action can be interrupted. The default of 0.0 leaves none.
    interruptibleTimeLeft = ToTime(static_cast<double>(timeLeft) * shockwave->triggerMoment);
  }
  DealShockwave();
  return TCCustomAE::Start(now);
}

int32_t TCChampionShockwaveAE::DealShockwave() {
  if (!attacker || !g_areaDamage) return 0;
  TDamageEvent event;
  event.source = attacker;
  // Without damage values the event keeps its own defaults and is still sent.
  if (damageValues) event.damage = *damageValues;
  event.sparedGroupId = damageWord;
  event.flagged = eventByte;
  if (!withoutSide) event.attackingSide = attacker->GetSide();
  const TEVector3 centre = attacker->GetWorldTransform().position;
  event.hitPoint = centre;
  // The sphere and the event live on the stack, so the dealer may use their addresses only during
  // the call.
  const TRESphere sphere{centre, radius};
  return g_areaDamage(attacker->GetEntityWorld(), &sphere, &event);
}

bool TCChampionShockwaveAE::Update(const int64_t* now, const int64_t* elapsed) {
  const bool running = IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  timeLeft = CountDown(timeLeft, *elapsed);
  interruptibleTimeLeft = CountDown(interruptibleTimeLeft, *elapsed);
  // The shockwave's own countdown ends the action even when the base still reports it running.
  if (timeLeft <= 0) return false;
  return running;
}

bool TCChampionShockwaveAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) { return interruptibleTimeLeft > 0; }

void TCChampionShockwaveAE::End() {
  TCCustomAE::End();
  timeLeft = 0;
  interruptibleTimeLeft = 0;
  radius = 0.0f;
  // Start refuses with -1 until a new attacker is set, so a finished action can't strike again
  // with old data.
  attacker = nullptr;
  damageValues = nullptr;
  damageWord = 0;
  withoutSide = 0;
  eventByte = 0;
}

// ---------------------------------------------------------------------------
// Enemy spotted.

void TCEnemySpottedAR::CreateActionEntity(TERef& out) { MakeAction<TCEnemySpottedAE>(out); }

int32_t TCEnemySpottedAE::Start(const int64_t* now) {
  if (TCCustomAE::Start(now) < 0) return -1;
  // The outcome of playing is ignored: without a usable animation the start still succeeds.
  if (resource && resource->IsKindOf(TCCustomAR::kClassId))
    PlayAnimation(&static_cast<TCCustomAR*>(resource)->animation, 0.0f, 0.0f);
  return 0;
}

// ---------------------------------------------------------------------------
// Dance on obelisk.

void TCDanceOnObeliskAR::CreateActionEntity(TERef& out) { MakeAction<TCDanceOnObeliskAE>(out); }

int32_t TCDanceOnObeliskAR::CreateAction(TERef& out) {
  const int32_t made = TCAnimationActionR::CreateAction(out);
  if (made < 0) return made;
  if (auto* dance = out.As<TCDanceOnObeliskAE>()) {
    // The action borrows the address of this resource's animation, so the resource has to outlive
    // it.
    dance->link = &animation;
    dance->explicitDuration = -1;
    dance->trim = true;
    dance->startA = 0.0f;
    dance->startB = 0.0f;
  }
  return made;
}
