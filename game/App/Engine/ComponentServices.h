// What the game's components ask of the world and of the entities above
// them, installed at start-up: the water floater's items, custom objects and
// player range, the world's docking-zone list, the bones and footprints of
// the components' owners, and the world's ships for ship pushers.
#pragma once

void InstallWaterFloaterServices();
void InstallDockingZoneServices();
void InstallComponentOwnerServices();
void InstallShipPushes();
