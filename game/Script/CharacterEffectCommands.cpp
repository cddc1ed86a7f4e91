#include "game/Script/CharacterEffectCommands.h"

#include <lua5.1/lua.h>

#include <algorithm>
#include <cmath>

#include "base/System/EDebug.h"
#include "game/Behaviors/Reactions/EnemySpottedBehavior.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Components/InteractionResource.h"
#include "game/Entity/Values/CustomTargetPriorities.h"
#include "game/Objects/Objects.h"
#include "game/Script/VoiceCommands.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace {

constexpr int32_t kEffectScriptBonus = 12;

TKZScriptManager* EffectManager(lua_State* state) { return TKZScriptManager::FromState(state); }

TCharacterE* EffectCharacter(lua_State* state, uint8_t flags) {
  return static_cast<TCharacterE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), EffectManager(state), TCharacterE::kClassId, flags));
}

// No source argument: no source and no lookup.
TKZEntity* EffectSource(lua_State* state, int index) {
  if (lua_isnoneornil(state, index)) return nullptr;
  return ScriptFindEntityOfClass(ScriptArgText(state, index), EffectManager(state), TLocalEntity::kClassId,
                                 kLookupReport);
}

// Makes the effect of the class, sets it up and adds it to the list.
template <class T, class Setup>
void StartEffect(TCharacterE* character, const Setup& setup) {
  TERef made;
  TECreateObject<T>(made);
  auto* effect = made.As<T>();
  if (!effect) return;
  effect->Setup(setup);
  character->effects.AddEffect(effect);
}

// A damage effect that counts as active at once: its counter starts at
// the character's own threshold.
template <class T>
void StartDamageEffect(TCharacterE* character, TKZEntity* source) {
  TCEffectSetup setup;
  setup.source = source;
  setup.damage = -1.0f;
  StartEffect<T>(character, setup);
}

int TriggerCharacterEffect(lua_State* state) {
  TCharacterE* character = EffectCharacter(state, kLookupReport);
  if (!character) return 0;
  const int32_t type = ScriptArgInt(state, 2);
  TKZEntity* source = EffectSource(state, 3);
  TCEffectSetup generic;
  generic.count = 3;
  generic.firstDelay = 1.0f;
  generic.period = 1.0f;
  generic.source = source;
  switch (type) {
    case 1: StartDamageEffect<TCBurningDE>(character, source); break;
    case 2: StartDamageEffect<TCPoisonedDE>(character, source); break;
    case 3: StartDamageEffect<TCStunnedDE>(character, source); break;
    case 4: StartDamageEffect<TCWebbedDE>(character, source); break;
    case 5: StartEffect<TCDrunkEffect>(character, generic); break;
    case 6: StartEffect<TCFedEffect>(character, generic); break;
    case 7: {
      TCSelfDestructSetup setup;
      static_cast<TCEffectSetup&>(setup) = generic;
      TERef made;
      TECreateObject<TCSelfDestructEffect>(made);
      if (auto* effect = made.As<TCSelfDestructEffect>()) {
        effect->SetupSelfDestruct(setup);
        character->effects.AddEffect(effect);
      }
      break;
    }
    case 8: StartEffect<TCFireWarningEffect>(character, generic); break;
    case 9: StartEffect<TCMagicWarningEffect>(character, generic); break;
    case 10: StartEffect<TCPoisonWarningEffect>(character, generic); break;
    case 11: StartEffect<TCWaterWarningEffect>(character, generic); break;
    case 13: StartDamageEffect<TCSubdueDE>(character, source); break;
    default: break;  // 12 is the resist bonus's; the rest name nothing
  }
  return 0;
}

// The resist channel of a script damage type; -1 for the three "all"
// types.
int32_t ResistChannel(int32_t type) {
  static const int32_t kChannels[] = {kChannelFire,  kChannelKnockback, kChannelLightning, kChannelSiege,
                                      kChannelMagic, kChannelBurn,      kChannelStun,      kChannelWeb,
                                      kChannelStealth, kChannelGib,     kChannelPoison,    kChannelSubdue};
  if (type >= 1 && type <= 12) return kChannels[type - 1];
  if (type >= 13 && type <= 15) return -1;
  return kChannelPhysical;
}

int TriggerCharacterResistEffect(lua_State* state) {
  TCharacterE* character = EffectCharacter(state, kLookupReport);
  if (!character) return 0;
  const double given = ScriptArgNumber(state, 2);
  const int32_t channel = ResistChannel(ScriptArgInt(state, 3));
  TKZEntity* source = EffectSource(state, 4);
  if (channel < 0) {
    DebugWrite(kDebugWarning, "TriggerCharacterResistEffect given an invalid damage type!");
    return 0;
  }
  TCBonusSetup setup;
  setup.count = -1;
  setup.firstDelay = 1.0f;
  setup.period = 1.0f;
  setup.source = source;
  setup.damage = 0.0f;
  for (float& value : setup.resists.values) value = 0.0f;
  const float resist = std::isnan(given) ? 0.0f : static_cast<float>(std::max(-3.0e38, std::min(given, 1.0)));
  setup.resists.values[channel] = resist;
  TERef made;
  TECreateObject<TCScriptBonusEffect>(made);
  auto* effect = made.As<TCScriptBonusEffect>();
  if (!effect) return 0;
  effect->SetupBonus(setup);
  character->effects.AddEffect(effect);
  return 0;
}

int RemoveCharacterEffect(lua_State* state) {
  TCharacterE* character = EffectCharacter(state, kLookupReport | kLookupAcceptFrozen);
  const uint32_t classId = ScriptEffectClass(ScriptArgInt(state, 2));
  if (character && classId) character->effects.EndEffectsOfClass(classId);
  return 0;
}

// The damage effects and subdue count only once activated; the others by
// being there.
int IsCharacterEffectActive(lua_State* state) {
  TCharacterE* character = EffectCharacter(state, kLookupReport | kLookupAcceptFrozen);
  const int32_t type = ScriptArgInt(state, 2);
  const uint32_t classId = ScriptEffectClass(type);
  bool active = false;
  if (character && classId) {
    TCEffect* effect = character->effects.FindKindOf(classId);
    const bool needsActivation = (type >= 1 && type <= 4) || type == 13;
    active = effect && (!needsActivation || effect->IsActivated());
  }
  lua_pushboolean(state, active);
  return 1;
}

CustomTargetPriorities* PriorityTable(lua_State* state) {
  static const int32_t kClasses[] = {static_cast<int32_t>(TCharacterE::kClassId),
                                     static_cast<int32_t>(TDamageOE::kClassId),
                                     static_cast<int32_t>(TDamageBE::kClassId), -1};
  TKZEntity* entity = ScriptFindEntityOfClasses(EffectManager(state), ScriptArgText(state, 1), kClasses,
                                                kLookupReport | kLookupAcceptFrozen);
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return nullptr;
  return static_cast<TLocalEntity*>(entity)->GetCustomTargetPriorities();
}

// The slot of argument 2 when it is 0 to 7; else the stack trace and -1.
int32_t PrioritySlot(lua_State* state, CustomTargetPriorities* table) {
  if (!table) return -1;
  const int32_t slot = ScriptArgInt(state, 2);
  if (slot < 0 || slot >= CustomTargetPriorities::kSlotCount) {
    EffectManager(state)->PrintScriptStackTrace();
    return -1;
  }
  return slot;
}

int EnableCustomTargetPriority(lua_State* state) {
  CustomTargetPriorities* table = PriorityTable(state);
  const int32_t slot = PrioritySlot(state, table);
  if (slot < 0) return 0;
  const int32_t priority = ScriptArgInt(state, 3);
  if (priority < 0) {
    EffectManager(state)->PrintScriptStackTrace();
    return 0;
  }
  table->Set(slot, true, priority);
  return 0;
}

int DisableCustomTargetPriority(lua_State* state) {
  CustomTargetPriorities* table = PriorityTable(state);
  const int32_t slot = PrioritySlot(state, table);
  if (slot >= 0) table->Set(slot, false, 0);
  return 0;
}

int IsCustomTargetPriorityEnabled(lua_State* state) {
  CustomTargetPriorities* table = PriorityTable(state);
  const int32_t slot = PrioritySlot(state, table);
  lua_pushboolean(state, slot >= 0 && table->Get(slot, nullptr));
  return 1;
}

int GetCustomTargetPriority(lua_State* state) {
  CustomTargetPriorities* table = PriorityTable(state);
  const int32_t slot = PrioritySlot(state, table);
  int32_t priority = 0;
  if (slot >= 0 && !table->Get(slot, &priority)) priority = 0;
  lua_pushnumber(state, priority);
  return 1;
}

void SetForgetDelay(lua_State* state, TGroupE::TForgetDelayMode mode) {
  TKZScriptManager* manager = EffectManager(state);
  TCharacterE* character = EffectCharacter(state, kLookupReport | kLookupAcceptFrozen);
  if (!character) return;
  TKZEntity* seen =
      ScriptFindEntityOfClass(ScriptArgText(state, 2), manager, TKZLocalEntity::kClassId, kLookupReport | kLookupAcceptFrozen);
  if (!seen) return;
  TGroupE* group = character->GetGroup();
  if (!group) {
    manager->PrintScriptStackTrace();
    return;
  }
  const double seconds = ScriptArgNumber(state, 3);
  const int64_t delay = seconds < 0.0 ? -1 : ScriptSecondsToMicroseconds(seconds);
  group->SetSharedVisionForgetDelay(seen->id, delay, mode);
  character->interactionManager.Refresh();
  character->UpdateEnemySpotted();
}

int SetSharedVisionForgetDelay(lua_State* state) {
  SetForgetDelay(state, TGroupE::kForgetDelaySet);
  return 0;
}

int SetSharedVisionForgetDelayIfMore(lua_State* state) {
  SetForgetDelay(state, TGroupE::kForgetDelayIfMore);
  return 0;
}

int SetSharedVisionForgetDelayIfLess(lua_State* state) {
  SetForgetDelay(state, TGroupE::kForgetDelayIfLess);
  return 0;
}

int SetCharacterUseEnemySpotted(lua_State* state) {
  TCharacterE* character = EffectCharacter(state, kLookupReport | kLookupAcceptFrozen);
  if (!character || !(character->stateFlags & TEnemySpottedB::kStateHasEnemySpotted)) return 0;
  TEObject* found = TCBehaviorManager::FindLastOfClassId(character->behaviorManager.behaviors, TEnemySpottedB::kClassId);
  if (found) static_cast<TEnemySpottedB*>(found)->SetEnabled(ScriptArgStrictBool(state, 2));
  return 0;
}

// The component the character's running interaction is engaged with.
TKZEComponentE* EngagedComponent(TCharacterE* character) {
  TCBehavior* running = character ? character->behaviorManager.GetRunning() : nullptr;
  if (!running || !running->IsKindOf(TInteractionB::kClassId)) return nullptr;
  return static_cast<TInteractionB*>(running)->engagedComponent.As<TKZEComponentE>();
}

int GetInteractionAlias(lua_State* state) {
  TKZEComponentE* component = EngagedComponent(EffectCharacter(state, kLookupReport));
  TKZEntity* partner = component ? component->entity : nullptr;
  const TEString text = partner ? AliasOrIdText(partner) : TEString();
  lua_pushstring(state, text.CStr() ? text.CStr() : "");
  return 1;
}

int GetInteractionComponentName(lua_State* state) {
  TKZEComponentE* component = EngagedComponent(EffectCharacter(state, kLookupReport | kLookupLiveInstance));
  const char* name = component ? component->GetResourceName() : nullptr;
  lua_pushstring(state, name ? name : "");
  return 1;
}

// The type of the interaction the character is engaged in, by name.
int GetInteractionTypeName(lua_State* state) {
  TKZEComponentE* component = EngagedComponent(EffectCharacter(state, kLookupReport | kLookupLiveInstance));
  TKZEComponentR* resource = component ? component->resource : nullptr;
  const TESettings* type = resource && resource->IsKindOf(TCharacterInteractionCR::kClassId)
                               ? static_cast<TCharacterInteractionCR*>(resource)->GetInteractionType()
                               : nullptr;
  lua_pushstring(state, type ? type->GetName() : "");
  return 1;
}

}  // namespace

uint32_t ScriptEffectClass(int32_t type) {
  switch (type) {
    case 1: return TCBurningDE::kClassId;
    case 2: return TCPoisonedDE::kClassId;
    case 3: return TCStunnedDE::kClassId;
    case 4: return TCWebbedDE::kClassId;
    case 5: return TCDrunkEffect::kClassId;
    case 6: return TCFedEffect::kClassId;
    case 7: return TCSelfDestructEffect::kClassId;
    case 8: return TCFireWarningEffect::kClassId;
    case 9: return TCMagicWarningEffect::kClassId;
    case 10: return TCPoisonWarningEffect::kClassId;
    case 11: return TCWaterWarningEffect::kClassId;
    case kEffectScriptBonus: return TCScriptBonusEffect::kClassId;
    case 13: return TCSubdueDE::kClassId;
    default: return 0;
  }
}

void RegisterCharacterEffectScriptCommands(lua_State* state) {
  SetScriptFunction(state, "TriggerCharacterEffect", &TriggerCharacterEffect);
  SetScriptFunction(state, "TriggerCharacterResistEffect", &TriggerCharacterResistEffect);
  SetScriptFunction(state, "RemoveCharacterEffect", &RemoveCharacterEffect);
  SetScriptFunction(state, "IsCharacterEffectActive", &IsCharacterEffectActive);
  SetScriptFunction(state, "EnableCustomTargetPriority", &EnableCustomTargetPriority);
  SetScriptFunction(state, "DisableCustomTargetPriority", &DisableCustomTargetPriority);
  SetScriptFunction(state, "IsCustomTargetPriorityEnabled", &IsCustomTargetPriorityEnabled);
  SetScriptFunction(state, "GetCustomTargetPriority", &GetCustomTargetPriority);
  SetScriptFunction(state, "SetSharedVisionForgetDelay", &SetSharedVisionForgetDelay);
  SetScriptFunction(state, "SetSharedVisionForgetDelayIfMore", &SetSharedVisionForgetDelayIfMore);
  SetScriptFunction(state, "SetSharedVisionForgetDelayIfLess", &SetSharedVisionForgetDelayIfLess);
  SetScriptFunction(state, "SetCharacterUseEnemySpotted", &SetCharacterUseEnemySpotted);
  SetScriptFunction(state, "GetInteractionAlias", &GetInteractionAlias);
  SetScriptFunction(state, "GetInteractionComponentName", &GetInteractionComponentName);
  SetScriptFunction(state, "GetInteractionTypeName", &GetInteractionTypeName);
}
