/*
 * Lets level scripts reach into single placed entities by alias: their components, slides, state,
 * bones, guards and next hit. Each command is a Lua C function that reads its arguments by
 * position, resolves the alias through Find or ScriptFindEntityOfClasses, acts on the result and
 * returns the number of values it pushed. A failed lookup ends the command early or leaves a
 * default answer, so a getter still pushes a value. The choice between the kPlain and kThawing
 * lookups decides how a frozen entity is treated. No state is kept here between calls.
 */
#include "game/Script/ComponentCommands.h"

#include <lua5.1/lua.h>
#include <strings.h>

#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Components/ForcedSlide.h"
#include "game/Components/PressurePlate.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/States/BoneLinkDamage.h"
#include "game/Objects/States/StateObject.h"
#include "kz/Entity/KZEntityComponent.h"
#include "game/Script/PlacedThingCommands.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace component_commands {

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

// The class id passed here is what makes the static_casts in the callers valid, so the id and the
// cast must name the same class. The result may be null.
TKZEntity* Find(lua_State* state, int index, uint32_t classId, uint8_t flags) {
  return ScriptFindEntityOfClass(ScriptArgText(state, index), Manager(state), classId, flags);
}

// Both sets report a failed lookup and differ only for frozen entities: this one accepts the
// frozen entity as it is, while kThawing asks for a live instance.
constexpr uint8_t kPlain = kLookupReport | kLookupAcceptFrozen;
constexpr uint8_t kThawing = kLookupReport | kLookupLiveInstance;

// Names compare without regard to case; a component without a resource
// has no name and a missing name matches nothing.
bool NamedActive(TKZEComponentE* component, TKZEntity* owner, const char* name) {
  // The null tests on both names must come before strcasecmp, which is undefined for a null
  // pointer.
  if (!name || component->entity != owner || !component->IsEnabled()) return false;
  const char* own = component->GetResourceName();
  return own && strcasecmp(own, name) == 0;
}

int TriggerComponent(lua_State* state) {
  // The entity is looked up before the name is tested, so a bad alias is reported even when the
  // name is missing too.
  TKZEntity* entity = Find(state, 1, TKZEntity::kClassId, kThawing);
  const char* name = ScriptArgText(state, 2);
  if (entity && name) entity->TriggerComponentsByName(name);
  return 0;
}

int EnableComponent(lua_State* state) {
  // The entity does the matching itself. NamedActive would be no use here, since it passes over
  // disabled components, the very ones this command is for.
  if (TKZEntity* entity = Find(state, 1, TKZEntity::kClassId, kThawing))
    entity->EnableComponentsByName(ScriptArgText(state, 2));
  return 0;
}

int DisableComponent(lua_State* state) {
  if (TKZEntity* entity = Find(state, 1, TKZEntity::kClassId, kThawing))
    entity->DisableComponentsByName(ScriptArgText(state, 2));
  return 0;
}

// The first plate of the chain, active or not.
int GetNumEntitiesOnPressurePlate(lua_State* state) {
  const char* alias = ScriptArgText(state, 1);
  TKZEntity* entity = Find(state, 1, TLocalEntity::kClassId, kThawing);
  // Stays -1 both when the entity is not found and when it has no plate, so a script can tell
  // those cases from a plate with a count of 0.
  int32_t count = -1;
  if (entity) {
    if (auto* plate =
            static_cast<TPressurePlateCE*>(entity->FindComponentByClass(TPressurePlateCE::kClassId)))
      count = plate->count;
    else
      DebugPrintf("HAY! YOU! YOU CAN'T CALL GetNumEntitiesOnPressurePlate ON %s! IT'S NOT A PRESSURE PLATE!",
                  kDebugProgress, alias ? alias : "");
  }
  lua_pushnumber(state, count);
  return 1;
}

// Every active component of the name that is a forced slide gets `apply`;
// one of another kind logs "wrong type", none set logs "not found".
template <class Apply>
void ForEachSlide(TKZEntity* entity, const char* name, const char* command, Apply&& apply) {
  // Only a forced slide sets this. If the name matches nothing but components of another kind, the
  // log shows "wrong type" for each and then "not found" as well.
  bool set = false;
  TERef at(entity->GetFirstComponent());
  while (at) {
    auto* component = static_cast<TKZEComponentE*>(at.Get());
    // The successor is taken and held before apply runs, so the walk goes on from it whatever
    // apply does to the current component.
    TERef next(component->GetNext());
    if (NamedActive(component, entity, name)) {
      if (component->IsKindOf(TForcedSlideDWPCE::kClassId)) {
        apply(static_cast<TForcedSlideDWPCE*>(component));
        set = true;
      } else {
        DebugPrintf("%s failed to set a component with alias %s, wrong type!", kDebugWarning, command, name);
      }
    }
    at = std::move(next);
  }
  if (!set)
    DebugPrintf("%s failed to set a component with alias %s, not found!", kDebugWarning, command,
                name ? name : "");
}

// NaN stores 0 like any speed below 0.
int SetSlideSpeed(lua_State* state) {
  TKZEntity* entity = Find(state, 1, TLocalEntity::kClassId, kPlain);
  if (!entity) return 0;
  const float speed = ScriptArgFloat(state, 3);
  // The test has to be written as speed > 0: a comparison with NaN is false and so falls to the 0
  // branch. Written as speed < 0 ? 0 : speed, it would let NaN through. A speed of -2 stores 0,
  // and 3.5 stores 3.5.
  ForEachSlide(entity, ScriptArgText(state, 2), "SetSlideSpeed",
               [&](TForcedSlideDWPCE* slide) { slide->strength = speed > 0.0f ? speed : 0.0f; });
  return 0;
}

// The word is read first: an unknown one logs and the entity is not looked
// up.
int SetSlideDirection(lua_State* state) {
  const char* word = ScriptArgText(state, 3);
  // The code goes into the slide's mode unchanged: "x-" gives 5, and each enabled slide of the
  // name gets mode 5.
  const int32_t code = SlideDirectionCode(word);
  if (code < 0) {
    DebugPrintf(
        "SetSlideDirection failed to set a component with direction name %s, direction not recognized!",
        kDebugWarning, word ? word : "");
    return 0;
  }
  TKZEntity* entity = Find(state, 1, TLocalEntity::kClassId, kPlain);
  if (!entity) return 0;
  ForEachSlide(entity, ScriptArgText(state, 2), "SetSlideDirection",
               [&](TForcedSlideDWPCE* slide) { slide->mode = code; });
  return 0;
}

int AttachObjectToCharacterBone(lua_State* state) {
  // The object is resolved before the character, and a failure stops the command, so with two bad
  // aliases only the first is reported.
  auto* object = static_cast<TBoneLinkDamageOE*>(Find(state, 1, TBoneLinkDamageOE::kClassId, kThawing));
  if (!object) return 0;
  auto* host = static_cast<TCharacterE*>(Find(state, 2, TCharacterE::kClassId, kThawing));
  if (!host) return 0;
  const char* bone = ScriptArgText(state, 3);
  // A negative result is taken as a missing bone. The aliases are read again only for the message,
  // with "" in place of null because %s needs a real string.
  if (object->AttachToBone(host, bone) < 0) {
    const char* first = ScriptArgText(state, 1);
    const char* second = ScriptArgText(state, 2);
    DebugPrintf("Can't link %s to character %s, bone %s not found!", kDebugWarning, first ? first : "",
                second ? second : "", bone ? bone : "");
  }
  return 0;
}

// State objects answer; state blocks take the messages once the level
// blocks are built.
const int32_t kStateReceivers[] = {static_cast<int32_t>(TStateOE::kClassId),
                                   static_cast<int32_t>(TStateBE::kClassId), -1};

void NotAvailableFor(lua_State* state, const char* name) {
  // The stack trace comes first, so the log shows which script made the call just above the
  // message that names the command.
  if (TKZScriptManager* manager = Manager(state)) manager->PrintScriptStackTrace();
  TEString message("Script command not available: ");
  message.AppendCString(name);
  DebugWrite(kDebugProgress, message.CStr());
}

// A frozen entity takes the message itself (plain lookup). Only the
// boolean false clears the flag.
int SetStateNonCloned(lua_State* state) {
  TKZScriptManager* manager = Manager(state);
  // The class list ends with -1. State blocks are on it so that their alias resolves and gets the
  // "not available" message below instead of a failed lookup.
  TKZEntity* target = ScriptFindEntityOfClasses(manager, ScriptArgText(state, 1), kStateReceivers, kPlain);
  if (!target) return 0;
  if (!target->IsKindOf(TStateOE::kClassId)) {
    NotAvailableFor(state, "SetStateNonCloned");
    return 0;
  }
  // Testing the type as well as the value makes a missing argument or nil count as true, where
  // lua_toboolean alone would give false for both. The number 0 also counts as true, as usual in
  // Lua.
  NotifySetObjectState(manager, target, ScriptArgInt(state, 2),
                       !(lua_type(state, 3) == LUA_TBOOLEAN && !lua_toboolean(state, 3)));
  return 0;
}

int GetStateNonCloned(lua_State* state) {
  TKZScriptManager* manager = Manager(state);
  TKZEntity* target = ScriptFindEntityOfClasses(manager, ScriptArgText(state, 1), kStateReceivers, kPlain);
  // This 0 is also the answer for an unknown alias and for a state block, so a script can't tell
  // those from an object whose state is 0.
  int32_t answer = 0;
  if (target && !target->IsKindOf(TStateOE::kClassId)) {
    NotAvailableFor(state, "GetStateNonCloned");
  } else if (target) {
    answer = NotifyGetObjectState(manager, target);
  }
  lua_pushnumber(state, answer);
  return 1;
}

int MakeMinionGuardMarker(lua_State* state) {
  TKZEntity* minion = Find(state, 1, TMinionE::kClassId, kThawing);
  // The marker is looked up only once the minion is found, so a bad minion alias gives one report,
  // not two.
  auto* marker =
      minion ? static_cast<TGuardMarkerOE*>(Find(state, 2, TGuardMarkerOE::kClassId, kThawing)) : nullptr;
  // The script gets true only when both lookups succeed and AssignGuard accepts the minion. The
  // third argument is not read when the marker is null.
  lua_pushboolean(state, marker && marker->AssignGuard(minion, ScriptArgBool(state, 3)));
  return 1;
}

int SetInvulnerableForHit(lua_State* state) {
  auto* entity = static_cast<TLocalEntity*>(Find(state, 1, TLocalEntity::kClassId, kPlain));
  // The flag goes on the entity's own life tracker. An entity without one is left alone, and the
  // script gets no sign of it.
  if (TLifeTrackerE* tracker = entity ? entity->GetOwnLifeTracker() : nullptr) tracker->skipNextHit = 1;
  return 0;
}

}  // namespace component_commands

int32_t SlideDirectionCode(const char* word) {
  // The position in this array is the mode stored in the slide, so the order must match the codes
  // listed in the header. A new word also needs the loop bound of 7 raised.
  static const char* const kWords[] = {"LASTJUMPZONE", "USEEMBEDDED", "Z+", "Z-", "X+", "X-", "NONE"};
  if (!word) return -1;
  for (int32_t i = 0; i < 7; ++i)
    if (strcasecmp(word, kWords[i]) == 0) return i;
  return -1;
}

void RegisterComponentScriptCommands(lua_State* state) {
  using namespace component_commands;
  // Scripts call the commands by these strings. Changing one breaks the level scripts that use it,
  // while the C++ function behind it can be renamed freely.
  SetScriptFunction(state, "TriggerComponent", &TriggerComponent);
  SetScriptFunction(state, "EnableComponent", &EnableComponent);
  SetScriptFunction(state, "DisableComponent", &DisableComponent);
  SetScriptFunction(state, "GetNumEntitiesOnPressurePlate", &GetNumEntitiesOnPressurePlate);
  SetScriptFunction(state, "SetSlideSpeed", &SetSlideSpeed);
  SetScriptFunction(state, "SetSlideDirection", &SetSlideDirection);
  SetScriptFunction(state, "AttachObjectToCharacterBone", &AttachObjectToCharacterBone);
  SetScriptFunction(state, "SetStateNonCloned", &SetStateNonCloned);
  SetScriptFunction(state, "GetStateNonCloned", &GetStateNonCloned);
  SetScriptFunction(state, "MakeMinionGuardMarker", &MakeMinionGuardMarker);
  SetScriptFunction(state, "SetInvulnerableForHit", &SetInvulnerableForHit);
}
