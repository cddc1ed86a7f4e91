// Which docking zone holds a ship: the queries ships and the "ForceShipToDock"
// script command run on the world's list of the ship docks' zones.
//
// Simulation thread only.
#pragma once
#include <vector>

#include "game/Components/ShipDock.h"

class TKZLocalEntity;

// Steadier than this (speed squared, turning rate) an owner ship holds docks.
constexpr float kDockOwnerMaxSpeedSquared = 0.25f;
constexpr float kDockOwnerMaxTurnRate = 0.1f;

// Inside the zone's horizontal radius (on it is outside), the zone's owner
// not a moving ship, and facing within the zone's angle threshold: a ship
// along or against the zone's direction, any other entity along it only.
bool IsInDockingZone(const TDockingZone& zone, TKZLocalEntity* ship);
// The first zone, in list order, that holds the ship; null when none does.
TDockingZone* FindDockingZone(const std::vector<TDockingZone*>& zones, TKZLocalEntity* ship);
// The first zone the entity owns; null when none.
TDockingZone* FindEntityDockingZone(const std::vector<TDockingZone*>& zones, const TKZEntity* entity);
