// Whom the multimedia effect and beam items aim at, by target type.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"

class TKZEntity;

// The targets of an effect item's target type (or a beam's target mode) 2
// to 8; false when the owner is of the wrong kind or none is found.
bool EffectTargetsOf(TKZEntity* owner, int32_t type, std::vector<TKZEntity*>* out);
// The world point a beam's target mode 9 strikes: a character's forced
// target position, a suckable prop's suction point.
bool EffectTargetPointOf(TKZEntity* owner, TEVector3* out);
// Fills the items' target hooks.
void InstallEffectTargets();
