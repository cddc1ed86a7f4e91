// The world's list of docking zones, kept for the ship docks.
#pragma once

void InstallDockingZoneServices();
