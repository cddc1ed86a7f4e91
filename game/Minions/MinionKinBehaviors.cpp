/*
 * Adds the tests green minions use on top of the generic chase, attack and attach behaviours, and
 * maps class ids to creator functions. The chase and the attack ask one shared verdict function
 * first and fall back to their base class when it leaves the question open. The attach finds its
 * target in CanStart and asks to stop from Update once the minion has no attack task. Each
 * resource class here only creates its matching behaviour.
 */
#include "game/Minions/MinionKinBehaviors.h"

#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Minions/MinionResurrectedBehavior.h"

// Hands back a function pointer and creates nothing itself. A class without a case here yields
// null, so a new behaviour needs its own case and so does its resource.
TECreatorFn FindResurrectedAndCritterCreator(uint32_t classId) {
  switch (classId) {
    case TMinionResurrectedB::kClassId: return &TECreateObject<TMinionResurrectedB>;
    case TMinionResurrectedBR::kClassId: return &TECreateObject<TMinionResurrectedBR>;
    case TGreenMinionCritterChaseB::kClassId: return &TECreateObject<TGreenMinionCritterChaseB>;
    case TGreenMinionCritterChaseBR::kClassId: return &TECreateObject<TGreenMinionCritterChaseBR>;
    case TGreenMinionCritterAttackB::kClassId: return &TECreateObject<TGreenMinionCritterAttackB>;
    case TGreenMinionCritterAttackBR::kClassId: return &TECreateObject<TGreenMinionCritterAttackBR>;
    case TGreenNonCharAttachB::kClassId: return &TECreateObject<TGreenNonCharAttachB>;
    case TGreenNonCharAttachBR::kClassId: return &TECreateObject<TGreenNonCharAttachBR>;
    default: return nullptr;
  }
}

// ---- Critters ------------------------------------------------------------------------------

bool GreenCritterVerdict(TCharacterE* minion, TKZEntity* candidate, bool* decided) {
  *decided = true;
  // This test precedes the critter test, so even a critter is refused while the attack class is
  // present.
  if (minion && minion->behaviorManager.HasBehaviorOfClass(TGreenMinionCritterChaseB::kGreenMinionAttackClassId))
    return false;
  if (candidate && candidate->IsKindOf(TCharacterE::kClassId)) {
    const TCharacterR* kind = static_cast<TCharacterE*>(candidate)->GetCharacterResource();
    if (kind && kind->critter) return true;
  }
  *decided = false;
  // This false is no refusal. Callers must read decided first, as a null candidate or a
  // non-critter also ends here.
  return false;
}

bool TGreenMinionCritterChaseB::IsValidTarget(TKZEntity* entity) {
  bool decided = false;
  const bool verdict = GreenCritterVerdict(character, entity, &decided);
  return decided ? verdict : TChaseB::IsValidTarget(entity);
}

void TGreenMinionCritterChaseBR::CreateBehavior(TERef& out) { TECreateObject<TGreenMinionCritterChaseB>(out); }

bool TGreenMinionCritterAttackB::CanAttack(TKZEntity* entity) {
  bool decided = false;
  const bool verdict = GreenCritterVerdict(character, entity, &decided);
  return decided ? verdict : TAttackB::CanAttack(entity);
}

void TGreenMinionCritterAttackBR::CreateBehavior(TERef& out) { TECreateObject<TGreenMinionCritterAttackB>(out); }

// ---- Attach to objects ---------------------------------------------------------------------

int32_t TGreenNonCharAttachB::Start(TCharacterE* owner) {
  // Folds every non-negative base result into 0, while failure codes pass through unchanged.
  const int32_t started = TAttachB::Start(owner);
  return started < 0 ? started : 0;
}

bool TGreenNonCharAttachB::CanStart() {
  attachTarget = FindAttachTarget();
  if (attachTarget.Get()) return true;
  Fail();
  // Set after Fail, so no wait left by that call can hold back the next search.
  delay = 0;
  return false;
}

void TGreenNonCharAttachB::Update(int64_t now, int64_t elapsed) {
  // A null character, a non-minion or a minion without a task all give null here, which counts as
  // not attacking.
  TEObject* task = character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character)->task.Get()
                                                                         : nullptr;
  const bool attacking = task && (task->IsKindOf(TAttackMB::kAttackTaskClassId) ||
                                  task->IsKindOf(TAttackMB::kAttackFormationTaskClassId));
  // The base update below still runs in the same tick, after the stop has been requested.
  if (!attacking) RequestStop(nullptr);
  TAttachB::Update(now, elapsed);
}

void TGreenNonCharAttachBR::CreateBehavior(TERef& out) { TECreateObject<TGreenNonCharAttachB>(out); }
