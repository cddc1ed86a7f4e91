#include "game/App/Engine/StartUpWaits.h"

namespace {

const TStartUpWait kWaits[] = {
    {"SetBehaviorPlayerCharacters",
     "the player entity (subsystem 14): the nearest player's character a stroll's destination keeps its distance "
     "from (until then the avatars)"},
    {"SetBlockMaterialIndexLookup", "level blocks (subsystem 27)"},
    {"SetInteractionServices",
     "world objects and blocks (subsystems 26 and 27), minion groups (subsystem 12), player tasks (subsystem 14): "
     "the guard spots the minion magnet draws characters to"},
    {"SetItemPlayerServices", "the player entity and its control (subsystem 14)"},
    {"SetItemSpawnerServices", "spawners in a running map (subsystem 26)"},
    {"SetMinionTaskCalls", "player tasks (subsystem 14): what a minion asks of the task that holds it"},
    {"SetRunAndGunServices", "skills (subsystem 16)"},
    {"SetSoundEventFill", "sound events (subsystem 22): the SFX spawner's random entry"},
};

}  // namespace

const TStartUpWait* GetStartUpWaits(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof(kWaits) / sizeof(kWaits[0]));
  return kWaits;
}
