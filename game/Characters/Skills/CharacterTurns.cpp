// The turn a character looks up for an angle it wants to turn through.
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"

TCTurnAR* TCharacterE::FindTurnActionForAngle(float angle) {
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCTurnAR::kClassId;
  query.weaponKind = GetWeaponKind();
  TCActionListR candidates;
  CollectActionResources(&candidates, query);
  TCTurnAR* best = nullptr;
  float bestGap = 0.0f;
  for (int32_t i = 0; i < candidates.GetCount(); ++i) {
    TEObject* item = candidates.GetItem(i);
    if (!item || item->GetClassId() != TCTurnAR::kClassId) continue;
    auto* turn = static_cast<TCTurnAR*>(item);
    // A (near) zero turn or one the other way never serves.
    if (std::fabs(turn->turnAngle) <= 0.00001f || turn->turnAngle * angle < 0.0f) continue;
    const float gap = std::fabs(turn->turnAngle - angle);
    if (!best || gap < bestGap) {
      best = turn;
      bestGap = gap;
    }
  }
  return best;
}
