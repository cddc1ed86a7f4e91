/*
 * Script entry points that read or change one formation. Each first casts the looked-up object and
 * gives up with false or -1 when that fails, then works on the formation's own fields. The two
 * break-point setters recompute the morale straight after writing, because the three morale
 * queries only read the stored state.
 */
#include "game/Minions/FormationCommands.h"

#include "game/Minions/FormationEntity.h"

namespace {

TFormationE* AsFormation(TEObject* object) {
  return object && object->IsKindOf(TFormationE::kClassId) ? static_cast<TFormationE*>(object) : nullptr;
}

}  // namespace

bool SetFormationGroupCommand(TEObject* formation, const char* alias) {
  TFormationE* f = AsFormation(formation);
  if (!f) return false;
  f->SetGroupAlias(alias);
  return true;
}

bool TeleportFormationCommand(TEObject* formation, TKZEntity* entity) {
  TFormationE* f = AsFormation(formation);
  if (!f || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return false;
  auto* to = static_cast<TKZLocalEntity*>(entity);
  // The transform and the three node fields are copied together so that they describe the same
  // place; StoreLeadTransform runs only once both are written.
  f->SetWorldTransform(to->worldTransform, true);
  f->nodeX = to->nodeX;
  f->nodeZ = to->nodeZ;
  f->nodeLayer = to->nodeLayer;
  f->StoreLeadTransform();
  ++f->revision;
  f->familyChanged = 1;
  f->QueueEntityView();
  return true;
}

float GetFormationBreakFractionCommand(TEObject* formation) {
  TFormationE* f = AsFormation(formation);
  return f ? f->GetFormationBreakFraction() : -1.0f;
}

bool SetFormationBreakFractionCommand(TEObject* formation, float fraction) {
  TFormationE* f = AsFormation(formation);
  if (!f) return false;
  // With a maximum of 40, a fraction of 0.25 stores 10 points. A negative product stores 0, and a
  // fraction above 1 is not capped here.
  const float points = fraction * f->maxBreakPoints;
  f->breakPoints = points > 0.0f ? points : 0.0f;
  f->UpdateMorale();
  return true;
}

bool AddFormationBreakPointsCommand(TEObject* formation, float points) {
  TFormationE* f = AsFormation(formation);
  if (!f) return false;
  f->breakPoints += points;
  // The negated test also turns a NaN sum into 0.
  if (!(f->breakPoints > 0.0f)) f->breakPoints = 0.0f;
  f->UpdateMorale();
  return true;
}

bool FormationHasHighMoraleCommand(TEObject* formation) {
  TFormationE* f = AsFormation(formation);
  return f && f->moraleState == 0;
}

bool FormationHasLowMoraleCommand(TEObject* formation) {
  TFormationE* f = AsFormation(formation);
  return f && f->moraleState == 1;
}

bool FormationIsBrokenCommand(TEObject* formation) {
  TFormationE* f = AsFormation(formation);
  return f && f->moraleState == 2;
}

bool SetFormationStandAndFightProportionCommand(TEObject* formation, float proportion) {
  TFormationE* f = AsFormation(formation);
  if (!f) return false;
  f->stopAndFightProportion = proportion < 0.0f ? 0.0f : (proportion > 1.0f ? 1.0f : proportion);
  return true;
}
