// What the skills ask of a possession obelisk without knowing its class:
// its state value (2 = prepared for possession). The machines' owner
// installs the answer at start-up.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

class TEObject;

// The obelisk's state; -1 for anything else.
using TObeliskStateQuery = int32_t (*)(TEObject* entity);
void SetPossessionObeliskStateQuery(TObeliskStateQuery query);
// -1 for null, for an entity that is no obelisk, or while nothing is installed.
int32_t GetPossessionObeliskState(TEObject* entity);
