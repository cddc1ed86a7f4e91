/*
 * Turns a use of a skill into an action queued on its owner, and turns the trigger that follows
 * into the skill's effect and its mana cost. Each Use override checks the cost, fills a
 * SkillActionRecord on the stack from the shared resource and hands it to QueueSkillAction.
 * OnTrigger later resolves a target if the skill needs one, calls the virtual Apply and spends
 * mana unless Apply answered below zero. The live skills reach the game through the owner
 * services, whose entries are tested before each call. The resources hold the tuning values, read
 * and written under fixed field numbers.
 */
#include "game/Skills/SkillResources.h"

#include "base/Storage/EStorageStream.h"

void TCGlobalSR::CreateSkill(TERef& out) { TECreateObject<TCGlobalS>(out); }

// Without a resource the function stops after the id, target and use, so the animation, moments
// and media keep the record's own defaults. Family fields such as the attach or damage window are
// not touched here, which lets a caller set them before or after this call.
void FillSkillActionRequest(const TCSkill& skill, const TSkillUseRequest& request, SkillActionRecord* out) {
  out->skillId = skill.skillId;
  AssignMoveTarget(&out->target, request.target);
  out->use = request.use;
  TCSkillResource* kind = skill.GetResource();
  if (!kind) return;
  out->animation = kind->animation.GetAnimation();
  out->speed = kind->animation.GetSpeed();
  out->fadeIn = kind->animation.GetFadeIn();
  out->fadeOut = kind->animation.GetFadeOut();
  out->triggerMoment = kind->triggerMoment;
  out->interruptMoment = kind->interruptMoment;
  // Points into the resource and does not copy the media, so the resource has to outlive every use
  // of the record's pointer.
  out->multimedia = &kind->multimedia;
}

namespace {

// The trigger the global and touch skills share: resolve when the skill
// needs a target, apply, spend the cost when applying did not fail.
template <class Skill>
void TriggerAndSpend(Skill* skill, const TSkillTriggerRecord& record) {
  // An unbound skill does nothing at its trigger: no target, no effect, no cost.
  if (!skill->owner) return;
  const TSkillOwnerServices& services = GetSkillOwnerServices();
  TKZMoveDestination destination;
  InitMoveDestination(&destination);
  // A skill that needs no target skips the resolver altogether and applies with the destination as
  // initialised. One that needs a target gives up, at no cost, when the resolver is absent or
  // answers below zero.
  if (skill->NeedsTarget() &&
      (!services.resolveTarget || services.resolveTarget(skill->owner, record.target, &destination) < 0))
    return;
  // The effect comes before the cost, so an Apply that answers -1 costs nothing while 0 or more is
  // paid for. The answer of spendMana is not looked at.
  if (skill->Apply(record, destination) < 0) return;
  const TCSkillResource* kind = skill->GetResource();
  if (kind && services.spendMana) services.spendMana(skill->owner, static_cast<float>(kind->mana));
}

}  // namespace

// Runs the cost check again with no message, because Use has already reported one to its caller.
// The derived class passes in a record with its own fields set, and the shared fields are added
// here.
int32_t TCGlobalS::QueueGlobal(uint32_t actionClassId, const TSkillUseRequest& request, SkillActionRecord* filled) {
  if (CanUse(request, nullptr) < 0 || !owner) return -1;
  FillSkillActionRequest(*this, request, filled);
  const int32_t queued = QueueSkillAction(actionClassId, *filled, owner);
  // The target is cleared whether or not the action was queued; the id was saved first so that it
  // can still be returned.
  ClearMoveTarget(&filled->target);
  return queued;
}

int32_t TCGlobalS::Use(const TSkillUseRequest& request, const char** message) {
  if (CanUse(request, message) < 0) return -1;
  SkillActionRecord filled;
  return QueueGlobal(kGlobalSkillActionClassId, request, &filled);
}

// Apply is virtual, so a shockwave that comes through here runs its own blast and not the empty
// Apply below.
void TCGlobalS::OnTrigger(const TSkillTriggerRecord& record) { TriggerAndSpend(this, record); }

// Answers success without doing anything, so a plain global skill still pays its mana at the
// trigger.
int32_t TCGlobalS::Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) {
  (void)record;
  (void)destination;
  return 0;
}

void TCShockwaveS::OnTrigger(const TSkillTriggerRecord& record) {
  TCGlobalS::OnTrigger(record);
  const TSkillOwnerServices& services = GetSkillOwnerServices();
  // The base trigger returns no result, so the event fires even when the blast failed and no mana
  // was spent. The owner is tested again because the base also returns quietly without one.
  if (owner && services.fireScriptEvent) services.fireScriptEvent(owner, kTriggeredScriptEvent);
}

int32_t TCShockwaveS::Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) {
  (void)record;
  (void)destination;
  const auto* kind = resource.As<TCShockwaveSR>();
  const TSkillOwnerServices& services = GetSkillOwnerServices();
  if (!owner || !kind || !services.blastShockwave) return -1;
  return services.blastShockwave(owner, *kind);
}

int32_t TCShockwaveS::Use(const TSkillUseRequest& request, const char** message) {
  if (CanUse(request, message) < 0) return -1;
  SkillActionRecord filled;
  // A resource of another class leaves the window at the record's defaults, 0 to 1.
  if (const auto* kind = resource.As<TCShockwaveSR>()) {
    filled.attachStart = kind->attachStart;
    filled.attachEnd = kind->attachEnd;
  }
  return QueueGlobal(kShockwaveSkillActionClassId, request, &filled);
}

void TCShockwaveSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  // The numbers identify the stored fields, so changing one breaks existing data. The defaults
  // passed here match the member initialisers, so an absent field reads the same as a new object.
  stream->SerializeEmbedded(&damage, this, 50);
  stream->SerializeFloatDefault(attachStart, 0.0f, 51);
  stream->SerializeFloatDefault(attachEnd, 1.0f, 52);
  stream->SerializeFloatDefault(damageRadius, 7.0f, 53);
  stream->SerializeEmbedded(&effects, this, 55);
  stream->SerializeBoolDefault(hitFriendlies, true, 56);
  stream->SerializeIntDefault(level, 0, 57);
  stream->SerializeBoolDefault(knockbackAirborne, false, 58);
  stream->SerializeVector3Default(offset, &zero, 59);
}

void TCShockwaveSR::CreateSkill(TERef& out) { TECreateObject<TCShockwaveS>(out); }

void TCTouchSR::SerializeFields(TEStorageStream* stream) {
  TCSkillResource::SerializeFields(stream);
  // The default sweep is 0.7853982 rad, or 45 degrees, to either side, 90 degrees in total.
  stream->SerializeFloatDefault(startAngle, -0.7853982f, 60);
  stream->SerializeFloatDefault(endAngle, 0.7853982f, 61);
  stream->SerializeFloatDefault(rotation, 0.0f, 62);
  stream->SerializeFloatDefault(heightMin, 0.5f, 63);
  stream->SerializeFloatDefault(heightMax, 1.0f, 64);
  stream->SerializeFloatDefault(damageStart, 0.25f, 65);
  stream->SerializeFloatDefault(damageEnd, 0.75f, 66);
  stream->SerializeIntDefault(maxTargets, 1, 67);
  stream->SerializeFloatDefault(rangeMin, 2.0f, 68);
  stream->SerializeFloatDefault(rangeMax, 3.0f, 69);
}

void TCTouchSR::CreateSkill(TERef& out) { TECreateObject<TCTouchS>(out); }

void TCTouchSR::SetDamageStart(float fraction) {
  // Written so that NaN also becomes 0. With the end at 0.75, a start of 0.9 is stored as 0.75, so
  // to move the window from 0.25-0.75 up to 0.8-0.9 the end must be set first.
  damageStart = fraction > 0.0f ? fraction : 0.0f;
  if (damageStart > damageEnd) damageStart = damageEnd;
}

void TCTouchSR::SetDamageEnd(float fraction) {
  // NaN becomes 1 here. The end never drops below the start: with the start at 0.25, an end of
  // -0.5 is stored as 0.25.
  damageEnd = fraction < 1.0f ? fraction : 1.0f;
  if (damageEnd < damageStart) damageEnd = damageStart;
}

// Does the work of QueueGlobal itself, since the touch skill derives from TCSkill directly and has
// no access to that helper.
int32_t TCTouchS::Use(const TSkillUseRequest& request, const char** message) {
  if (CanUse(request, message) < 0 || !owner) return -1;
  SkillActionRecord filled;
  FillSkillActionRequest(*this, request, &filled);
  if (const auto* kind = resource.As<TCTouchSR>()) {
    filled.maxTargets = kind->maxTargets;
    filled.damageStart = kind->damageStart;
    filled.damageEnd = kind->damageEnd;
    filled.rangeMin = kind->rangeMin;
    filled.rangeMax = kind->rangeMax;
  }
  const int32_t queued = QueueSkillAction(kTouchSkillActionClassId, filled, owner);
  ClearMoveTarget(&filled.target);
  return queued;
}

// The shared helper is a template because the two skill classes have no common base that declares
// Apply.
void TCTouchS::OnTrigger(const TSkillTriggerRecord& record) { TriggerAndSpend(this, record); }

int32_t TCTouchS::Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) {
  (void)record;
  (void)destination;
  return 0;
}
