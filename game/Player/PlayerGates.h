// The player's bookkeeping of Vorthane gates and the tower's share of its
// minions: activating and deactivating gates (with the autosave the first
// activation of a gate asks for), the autosave request itself, and taking
// minions out of the world into the tower, plain or as cocoons.
//
// Simulation thread only; every tower write takes the tower's exclusive
// lock.
#pragma once
#include <cstdint>

class TKZEntity;
class TPlayerE;
struct TKZNode;

// What the player asks of the world's gate blocks: the gate of a key, its
// enabling, the entry point it links to while that one is active (null:
// none), and its block cell (x, z, layer; false when it has none). The
// level blocks fill them at start-up; unset, no gate is found or placed at.
struct TPlayerGateCalls {
  TKZEntity* (*findGate)(TPlayerE* player, int32_t key) = nullptr;
  void (*enableGate)(TKZEntity* gate, bool enabled) = nullptr;
  TKZEntity* (*linkedEntryPoint)(TKZEntity* gate) = nullptr;
  bool (*gateCell)(TKZEntity* gate, TKZNode* cell) = nullptr;
  // The gate's entry id (-1: not a gate), its arrival mark, and whether the
  // avatar stands inside it.
  int32_t (*entryId)(TKZEntity* gate) = nullptr;
  void (*setArrivalMark)(TKZEntity* gate, bool marked) = nullptr;
  bool (*containsAvatar)(TKZEntity* gate, TKZEntity* avatar) = nullptr;
};
void SetPlayerGateCalls(const TPlayerGateCalls& calls);
const TPlayerGateCalls& GetPlayerGateCalls();

namespace player_gates {

// The core message that asks the main thread to save at a location.
constexpr int32_t kAutosaveMessage = 0x10005;

// The world's current location with its entry index -1 and, with an entry
// point, the entry point's alias as its name, posted to the main thread
// (kAutosaveMessage). -1 when there is no world or location.
int32_t RequestAutosave(TPlayerE& player, TKZEntity* entryPoint);
// Scripts "SetGateActivated", gates. Map id -1 names the current map and
// domain when the map was reached through gate travel (location kind 2),
// and nothing otherwise. The tower learns the gate; in the current map of a
// gate travel the gate block is enabled and, with the flag, a gate not yet
// in the player's activated list joins it and asks for an autosave at its
// linked entry point.
void SetGateActivated(TPlayerE& player, int32_t key, int32_t map, int32_t domain, bool flag);
// The same, forgetting the gate and disabling the block (no autosave).
void SetGateDeactivated(TPlayerE& player, int32_t key, int32_t map, int32_t domain);
// Script "IsGateActivated": map id -1 as above (false outside gate travel).
bool IsGateActivated(TPlayerE& player, int32_t key, int32_t map, int32_t domain);

// Scripts "Return...MinionsToTower": from the last member to the first,
// every minion of the colour mask is stored in the tower and leaves the
// world. The number returned.
int32_t ReturnMinionsToTower(TPlayerE& player, int32_t colourMask);
// Script "ReturnBestMinionsAsCocoonsToTower": colour by colour (brown, red,
// green, blue) the strongest member minions, as many as the count still
// allows, are stored as cocoons and leave the world. The number returned.
int32_t ReturnBestMinionsAsCocoonsToTower(TPlayerE& player, int32_t count);

}  // namespace player_gates
