#include "game/Entity/LifeTracker.h"

void TLifeTrackerE::GetDefenses(TDefenseValues& out) const {
  out = TDefenseValues{};
  if (settings) {
    out.maximumLife = settings->maximumLife;
    out.resists = settings->resists;
  }
  if (overrideResists) out.resists = *overrideResists;
}

void TLifeTrackerE::Bind(const TLifeTrackerR* values) {
  settings = values;
  TDefenseValues defenses;
  GetDefenses(defenses);
  life = maximumLife = defenses.maximumLife;
  resists = defenses.resists;
  regenerationRate = values ? values->regenerationRate : 0.0f;
}

void TLifeTrackerE::SetOverrideResists(const TDamageResists* newResists) {
  if (newResists == overrideResists) return;
  overrideResists = newResists;
  TDefenseValues defenses;
  GetDefenses(defenses);
  resists = defenses.resists;
}

