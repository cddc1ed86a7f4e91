/*
 * Gives the ship docks a pair of functions that add a zone to TWorld's dockingZones and take it
 * out again. A world that is null or no TWorld is left alone.
 */
#include "game/App/Engine/DockingZoneServices.h"

#include <algorithm>

#include "game/Components/ShipDock.h"
#include "game/World/World.h"

namespace {

void AddZone(TKZWorld* world, TDockingZone* zone) {
  if (auto* game = dynamic_cast<TWorld*>(world); game && zone) game->dockingZones.push_back(zone);
}

void RemoveZone(TKZWorld* world, TDockingZone* zone) {
  auto* game = dynamic_cast<TWorld*>(world);
  if (!game) return;
  auto& zones = game->dockingZones;
  // A zone added twice is listed twice; each removal takes out the first match.
  if (auto at = std::find(zones.begin(), zones.end(), zone); at != zones.end()) zones.erase(at);
}

}  // namespace

void InstallDockingZoneServices() {
  TDockingZoneServices services;
  services.add = &AddZone;
  services.remove = &RemoveZone;
  SetDockingZoneServices(services);
}
