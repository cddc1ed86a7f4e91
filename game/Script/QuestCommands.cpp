/*
 * Binds the quest and task operations of the first player's tower to Lua commands. Most commands
 * are instances of a few function templates that take a tower method as their parameter; those
 * with extra arguments are written out. They share QuestLookup, which turns the names in the
 * arguments into settings before a tower method is called. When the lookup fails, setters do
 * nothing and queries push false, 0 or nil. A single table pairs the script names with the
 * functions, and registration walks through it.
 */
#include "game/Script/QuestCommands.h"

#include <lua5.1/lua.h>

#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/World/World.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace {

// Gives null for a world of another kind as well as for none, so the cast is made only on a real
// game world.
TWorld* GameWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(TKZScriptManager::FromState(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// No world counts as not multiplayer. A completing command then goes on to its lookup, which fails
// there and prints the stack trace.
bool IsMultiplayerGame(lua_State* state) {
  TWorld* world = GameWorld(state);
  return world && world->IsMultiplayer();
}

// A number argument cut toward zero; 0 for anything else.
int32_t NumberArg(lua_State* state, int index) {
  // 2.9 becomes 2, while the string "3" gives 0 because its Lua type isn't number.
  return lua_type(state, index) == LUA_TNUMBER ? ScriptArgInt(state, index) : 0;
}

// The first player's tower, the quest of argument 1 and, for task commands,
// the task of argument 2. False (after the stack trace) when a lookup fails.
struct QuestLookup {
  // All three start as null, and task stays null in quest commands, so only callers that pass
  // withTask as true may use it.
  TPlayerTower* tower = nullptr;
  const TQuestSettings* quest = nullptr;
  const TTaskSettings* task = nullptr;

  // Each step runs only if the one before it succeeded: world, tower, quest, then task.
  bool Find(lua_State* state, bool withTask) {
    TWorld* world = GameWorld(state);
    tower = world ? world->GetFirstPlayerTower() : nullptr;
    const char* questName = ScriptArgText(state, 1);
    quest = tower && questName ? tower->FindQuestSettings(questName) : nullptr;
    // The second argument is read as a task name only on request, because quest commands use that
    // place for other things, such as the flag of SetQuestEnabled or the amount of
    // IncreaseQuestCounter.
    const char* taskName = withTask ? ScriptArgText(state, 2) : nullptr;
    task = quest && taskName ? quest->FindTask(taskName) : nullptr;
    // A quest can be found only through a tower, so true also guarantees that tower isn't null.
    // Callers rely on this and use it unchecked.
    if (quest && (!withTask || task)) return true;
    if (TKZScriptManager* manager = TKZScriptManager::FromState(state)) manager->PrintScriptStackTrace();
    return false;
  }
};

// --- Quests --------------------------------------------------------------------

template <void (TPlayerTower::*Operation)(const TQuestSettings*)>
int QuestSetter(lua_State* state) {
  // The tower method is a template argument because a Lua C function can't carry one at run time;
  // each method thus gets a function of its own with the signature Lua expects.
  QuestLookup found;
  if (found.Find(state, false)) (found.tower->*Operation)(found.quest);
  return 0;
}

// One tower method serves two commands, which differ only in the flag passed as its last argument.
template <void (TPlayerTower::*Operation)(const TQuestSettings*, bool), bool kSilent>
int QuestCompleter(lua_State* state) {
  // Tested before the lookup, so in multiplayer the command returns quietly even when the quest's
  // name is wrong.
  if (IsMultiplayerGame(state)) return 0;
  QuestLookup found;
  if (found.Find(state, false)) (found.tower->*Operation)(found.quest, kSilent);
  return 0;
}

template <bool (TPlayerTower::*Query)(const TQuestSettings*)>
int QuestFlag(lua_State* state) {
  QuestLookup found;
  // The query runs only after a successful lookup. An unknown quest therefore gives false, with
  // the stack trace as the only sign of the mistake.
  lua_pushboolean(state, found.Find(state, false) && (found.tower->*Query)(found.quest));
  return 1;
}

int SetQuestEnabled(lua_State* state) {
  QuestLookup found;
  if (!found.Find(state, false)) return 0;
  found.tower->SetQuestEnabled(found.quest);
  // The quest is enabled first and made the active one only if the second argument asks for it.
  // This call wants the quest's id, not its settings.
  if (ScriptArgStrictBool(state, 2)) found.tower->SetActiveQuest(found.quest->id);
  return 0;
}

int IncreaseQuestCounter(lua_State* state) {
  QuestLookup found;
  if (!found.Find(state, false)) return 0;
  const int32_t amount = NumberArg(state, 2);
  // An amount of 5 is passed on as 5, while a missing amount, 0, -2 or 0.5 (cut to 0) counts as 1.
  // This command can't lower the counter.
  found.tower->IncreaseQuestCounter(found.quest, amount > 0 ? amount : 1);
  return 0;
}

int GetQuestCounter(lua_State* state) {
  QuestLookup found;
  lua_pushnumber(state, found.Find(state, false) ? found.tower->GetQuestCounter(found.quest) : 0);
  return 1;
}

// --- Tasks -----------------------------------------------------------------------

template <void (TPlayerTower::*Operation)(const TQuestSettings*, const TTaskSettings*)>
int TaskSetter(lua_State* state) {
  QuestLookup found;
  if (found.Find(state, true)) (found.tower->*Operation)(found.quest, found.task);
  return 0;
}

// The task counterpart of QuestCompleter: it has no effect in multiplayer and needs both names to
// resolve.
template <void (TPlayerTower::*Operation)(const TQuestSettings*, const TTaskSettings*, bool), bool kSilent>
int TaskCompleter(lua_State* state) {
  if (IsMultiplayerGame(state)) return 0;
  QuestLookup found;
  if (found.Find(state, true)) (found.tower->*Operation)(found.quest, found.task, kSilent);
  return 0;
}

// Needs the quest and the task; if either name is unknown, the answer is false.
template <bool (TPlayerTower::*Query)(const TQuestSettings*, const TTaskSettings*)>
int TaskFlag(lua_State* state) {
  QuestLookup found;
  lua_pushboolean(state, found.Find(state, true) && (found.tower->*Query)(found.quest, found.task));
  return 1;
}

int SetQuestTaskEnabled(lua_State* state) {
  QuestLookup found;
  if (!found.Find(state, true)) return 0;
  found.tower->SetQuestTaskEnabled(found.quest, found.task);
  // The flag is the third argument here, since the second names the task. What becomes active is
  // the task's quest.
  if (ScriptArgStrictBool(state, 3)) found.tower->SetActiveQuest(found.quest->id);
  return 0;
}

// Unlike IncreaseQuestCounter, this passes the amount on unchanged, so 0 and negative values reach
// the tower; a missing amount is 0, not 1.
int ChangeQuestTaskCounter(lua_State* state) {
  QuestLookup found;
  if (found.Find(state, true))
    found.tower->ChangeQuestTaskCounter(found.quest, found.task, NumberArg(state, 3), ScriptArgStrictBool(state, 4));
  return 0;
}

int GetQuestTaskCounter(lua_State* state) {
  QuestLookup found;
  // A failed lookup gives 0, the same as a counter that stands at 0.
  lua_pushnumber(state, found.Find(state, true) ? found.tower->GetQuestTaskCounter(found.quest, found.task) : 0);
  return 1;
}

// The name of the task's map: its "Map" index into the maps of its "Domain".
int GetQuestTaskMapName(lua_State* state) {
  QuestLookup found;
  const TMapSettings* map = nullptr;
  if (found.Find(state, true)) {
    // The world, its settings, the domain and the map are each tested in turn, so a gap anywhere
    // in the chain leaves map null.
    ICampaignWorld* world = found.tower->world;
    TGameplayRS* settings = world ? world->GetGameplaySettings() : nullptr;
    const TDomainSettings* domain = settings ? settings->GetDomainSettings(found.task->domain.index) : nullptr;
    map = domain ? domain->GetMap(found.task->map.index) : nullptr;
  }
  const char* name = map ? map->GetName() : nullptr;
  // A missing map and an empty name both give nil, so a script can test the result directly; in
  // Lua an empty string would count as true.
  if (name && *name) lua_pushstring(state, name);
  else lua_pushnil(state);
  return 1;
}

// Plain function pointers let template instances and handwritten functions stand in the same
// table.
struct Command {
  const char* name;
  int (*function)(lua_State*);
};

using T = TPlayerTower;
// The completing commands come in pairs that share a tower method, and the Silent one passes true.
// A new command needs a row here and a new count in the check below.
constexpr Command kQuestCommands[] = {
    {"AddQuestAsAudience", QuestSetter<&T::AddQuestAsAudience>},
    {"SetQuestEnabled", SetQuestEnabled},
    {"SetQuestDisabled", QuestSetter<&T::SetQuestDisabled>},
    {"SetQuestCompleted", QuestCompleter<&T::SetQuestCompleted, false>},
    {"SetQuestCompletedSilent", QuestCompleter<&T::SetQuestCompleted, true>},
    {"SetQuestCompletedEvil", QuestCompleter<&T::SetQuestCompletedEvil, false>},
    {"SetQuestCompletedEvilSilent", QuestCompleter<&T::SetQuestCompletedEvil, true>},
    {"SetQuestFailed", QuestSetter<&T::SetQuestFailed>},
    {"IncreaseQuestCounter", IncreaseQuestCounter},
    {"GetQuestAudience", QuestFlag<&T::GetQuestAudience>},
    {"GetQuestEnabled", QuestFlag<&T::GetQuestEnabled>},
    {"GetQuestCompleted", QuestFlag<&T::GetQuestCompleted>},
    {"GetQuestCompletedEvil", QuestFlag<&T::GetQuestCompletedEvil>},
    {"GetQuestFailed", QuestFlag<&T::GetQuestFailed>},
    {"GetQuestCounter", GetQuestCounter},
    {"SetQuestTaskEnabled", SetQuestTaskEnabled},
    {"SetQuestTaskDisabled", TaskSetter<&T::SetQuestTaskDisabled>},
    {"SetQuestTaskCompleted", TaskCompleter<&T::SetQuestTaskCompleted, false>},
    {"SetQuestTaskCompletedSilent", TaskCompleter<&T::SetQuestTaskCompleted, true>},
    {"SetQuestTaskCompletedEvil", TaskCompleter<&T::SetQuestTaskCompletedEvil, false>},
    {"SetQuestTaskCompletedEvilSilent", TaskCompleter<&T::SetQuestTaskCompletedEvil, true>},
    {"SetQuestTaskFailed", TaskSetter<&T::SetQuestTaskFailed>},
    {"ChangeQuestTaskCounter", ChangeQuestTaskCounter},
    {"GetQuestTaskEnabled", TaskFlag<&T::GetQuestTaskEnabled>},
    {"GetQuestTaskCompleted", TaskFlag<&T::GetQuestTaskCompleted>},
    {"GetQuestTaskCompletedEvil", TaskFlag<&T::GetQuestTaskCompletedEvil>},
    {"GetQuestTaskFailed", TaskFlag<&T::GetQuestTaskFailed>},
    {"GetQuestTaskCounter", GetQuestTaskCounter},
    {"GetQuestTaskMapName", GetQuestTaskMapName},
};
// A row added or dropped without changing the 29 stops the build, so the set of commands can't
// change unnoticed.
static_assert(sizeof kQuestCommands / sizeof kQuestCommands[0] == 29);

}  // namespace

void RegisterQuestScriptCommands(lua_State* state) {
  for (const Command& command : kQuestCommands) SetScriptFunction(state, command.name, command.function);
}
