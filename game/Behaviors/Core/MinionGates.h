// The two kinds of minion gate, the gate object and the gate block, as the
// behaviours that send minions through them see them: one user count each,
// an arrival point and radius, a minion's entry.
//
// Simulation thread only; no locks.
#pragma once

#include "base/Math/EMath.h"

class TKZEntity;

// A gate object or a gate block.
bool IsMinionGate(const TKZEntity* entity);
// The gate's user count up by one; nothing for any other entity.
void AddMinionGateUser(TKZEntity* gate);
// Down by one while above 0.
void ReleaseMinionGateUser(TKZEntity* gate);
// A minion went through: the gate's entry.
void MinionGateEntered(TKZEntity* gate);
// Where a minion heading for the gate has arrived: a block's cell centre
// on its level, an object's position; the gate's own radius when 0 or
// more, else its resource's. False for any other entity.
bool GetMinionGateArrival(TKZEntity* gate, TEVector3* point, float* radius);
