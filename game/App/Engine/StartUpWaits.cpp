/*
 * Holds a constant table that pairs a hook's name with a text on what will fill it, and hands it
 * out through one accessor. The table lives for the whole program and nothing here changes it, so
 * callers can keep the pointer without copying or freeing it.
 */
#include "game/App/Engine/StartUpWaits.h"

namespace {

// One row per hook, sorted by hook name. Adjacent string literals join into one text, so a long
// entry may span several lines; a comma between its parts would make them separate initialisers
// and break the row.
const TStartUpWait kWaits[] = {
    {"SetArtistWindServices", "the wind materials and the scene's wind regions and global wind (issue 181)"},
    {"SetBlockMaterialIndexLookup", "level blocks (subsystem 27)"},
    {"SetGroupFormationCalls",
     "troop formations and the formation behaviours (subsystem 12): what a group's SetFormation asks of them"},
    {"SetInteractionServices",
     "world objects and blocks (subsystems 26 and 27), minion groups (subsystem 12), player tasks (subsystem 14): "
     "the guard spots the minion magnet draws characters to, and with them the magnet's walk to the guarding "
     "minion, its update and its hostility link"},
    {"SetMinionGateCalls",
     "world objects and blocks (subsystems 26 and 27): the minion gates' jump-in heights and their resources' "
     "radii (2 m until then), the gate's entry multimedia when a minion went in"},
    {"SetMinionObjectInteractionQuery",
     "world objects and blocks (subsystems 18, 26 and 27): the interaction an object offers a minion's player"},
    {"SetMountScriptRunner",
     "scripting (subsystem 19): a mount's script control running \"Global Script OnMountedByRider\" and "
     "\"Global Script OnDismountedByRider\""},
    {"SetPlayerGateCalls",
     "level blocks (subsystem 27): the Vorthane gate of a key, its enabling and its linked entry point for the "
     "player's gate activation; a gate's block cell, entry id and arrival mark and whether it holds the avatar for "
     "spawning at gates and gate travel"},
    {"SetRunAndGunServices", "skills (subsystem 16)"},
};

}  // namespace

// The count follows from the array's size, so adding or removing a row needs no other edit: the
// nine rows here give 9. A null count is allowed and skips only that output.
const TStartUpWait* GetStartUpWaits(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof(kWaits) / sizeof(kWaits[0]));
  return kWaits;
}
