#include "game/Script/DamageCommands.h"

#include <lua5.1/lua.h>

#include <strings.h>

#include <cmath>
#include <cstdint>

#include "base/Math/ERandom.h"
#include "base/Resource/EResource.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Values/Damage.h"
#include "game/Settings/System/ResourceLists.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"

namespace {

TKZScriptManager* DamageCmdManager(lua_State* state) { return TKZScriptManager::FromState(state); }

TLocalEntity* DamageCmdLocal(lua_State* state, int index, uint8_t flags = kLookupReport) {
  return static_cast<TLocalEntity*>(
      ScriptFindEntityOfClass(ScriptArgText(state, index), DamageCmdManager(state), TLocalEntity::kClassId, flags));
}

// An empty or missing alias names the script's current entity when that is
// a local entity.
TLocalEntity* DamageCmdLocalOrCurrent(lua_State* state, int index) {
  const char* alias = ScriptArgText(state, index);
  if (alias && alias[0]) return DamageCmdLocal(state, index);
  TKZEntity* current = ScriptCurrentEntity(DamageCmdManager(state));
  return current && current->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(current) : nullptr;
}

void DamageCmdPushAlias(lua_State* state, TKZEntity* entity) {
  if (!entity) {
    lua_pushnil(state);
    return;
  }
  ScriptPushText(state, AliasOrIdText(entity));
}

// The damage types of scripts: 0 physical, 1 fire, 2 knockback, 3 lightning,
// 4 siege, 5 magic, 6 burn, 7 stun, 8 web, 9 stealth, 10 gib, 11 poison,
// 12 subdue; 13 all, 14 the life types, 15 the effect types.
constexpr int32_t kTypeAll = 13;
constexpr int32_t kTypeAllLife = 14;
constexpr int32_t kTypeAllEffect = 15;
constexpr int32_t kChannelOfType[13] = {kChannelPhysical, kChannelFire, kChannelKnockback, kChannelLightning,
                                        kChannelSiege,    kChannelMagic, kChannelBurn,     kChannelStun,
                                        kChannelWeb,      kChannelStealth, kChannelGib,    kChannelPoison,
                                        kChannelSubdue};
constexpr int32_t kLifeTypes[] = {0, 1, 3, 4, 5, 9};
constexpr int32_t kEffectTypes[] = {2, 6, 7, 8, 10, 11, 12};

// The damage-effect class and effect defence of an effect type; null for the
// other types.
struct EffectType {
  int32_t type;
  uint32_t classId;
  const char* points;
};
constexpr EffectType kEffectTypeTable[] = {
    {2, TCKnockbackDE::kClassId, "KnockbackPoints"}, {6, TCBurningDE::kClassId, "BurnPoints"},
    {7, TCStunnedDE::kClassId, "StunPoints"},        {8, TCWebbedDE::kClassId, "WebPoints"},
    {10, TCGibDE::kClassId, "GibPoints"},            {11, TCPoisonedDE::kClassId, "PoisonPoints"},
    {12, TCSubdueDE::kClassId, "SubduePoints"}};
const EffectType* DamageCmdEffectType(int32_t type) {
  for (const EffectType& e : kEffectTypeTable)
    if (e.type == type) return &e;
  return nullptr;
}

// The character's damage effect of the type while it is not in force.
TCDamageEffect* DamageCmdWaitingEffect(TLocalEntity* entity, const EffectType& type) {
  if (!entity->IsCharacter()) return nullptr;
  TCEffect* effect = static_cast<TCharacterE*>(entity)->effects.FindKindOf(type.classId);
  if (!effect || !effect->IsKindOf(TCDamageEffect::kClassId)) return nullptr;
  auto* damage = static_cast<TCDamageEffect*>(effect);
  return damage->IsActivated() ? nullptr : damage;
}

float DamageCmdDefense(TLocalEntity* entity, const char* property) {
  const TCharacterR* own = static_cast<TCharacterE*>(entity)->GetCharacterResource();
  const int32_t index = TCEffectDefenses::IndexOf(property);
  return own && index >= 0 ? own->effectDefenses.values[index] : 0.0f;
}

bool DamageCmdAggregateType(int32_t type) { return type >= kTypeAll && type <= kTypeAllEffect; }

int GetTrackerValue(lua_State* state) {
  TLocalEntity* entity = DamageCmdLocal(state, 1);
  const int32_t type = ScriptArgInt(state, 2);
  float value = 0.0f;
  if (entity) {
    if (const EffectType* effect = DamageCmdEffectType(type)) {
      if (TCDamageEffect* waiting = DamageCmdWaitingEffect(entity, *effect)) value = waiting->counter;
    } else if (DamageCmdAggregateType(type)) {
      DebugWrite(kDebugWarning, "GetTrackerValue passed an invalid damage type!");
    } else if (TLifeTrackerE* tracker = entity->GetOwnLifeTracker()) {
      value = tracker->life;
    }
  }
  lua_pushnumber(state, value);
  return 1;
}

int GetTrackerValueMax(lua_State* state) {
  TLocalEntity* entity = DamageCmdLocal(state, 1);
  const int32_t type = ScriptArgInt(state, 2);
  float value = 0.0f;
  if (entity) {
    if (const EffectType* effect = DamageCmdEffectType(type)) {
      if (entity->IsCharacter())
        value = DamageCmdDefense(entity, effect->points);
      else
        DebugPrintf("GetTrackerValueMax can't return value for %s, must be a character!", kDebugWarning,
                    ScriptArgText(state, 1));
    } else if (DamageCmdAggregateType(type)) {
      DebugWrite(kDebugWarning, "GetTrackerValueMax passed an invalid damage type!");
    } else if (TLifeTrackerE* tracker = entity->GetOwnLifeTracker()) {
      value = tracker->maximumLife;
    }
  }
  lua_pushnumber(state, value);
  return 1;
}

// The life becomes the value (a fall to 0 kills once); an effect counter
// takes it while the effect waits.
int SetTrackerValue(lua_State* state) {
  TLocalEntity* entity = DamageCmdLocal(state, 1);
  if (!entity) return 0;
  const float value = static_cast<float>(ScriptArgNumber(state, 2));
  const int32_t type = ScriptArgInt(state, 3);
  if (std::isnan(value)) return 0;
  if (const EffectType* effect = DamageCmdEffectType(type)) {
    if (TCDamageEffect* waiting = DamageCmdWaitingEffect(entity, *effect)) waiting->SetCounter(value);
  } else if (DamageCmdAggregateType(type)) {
    DebugWrite(kDebugWarning, "SetTrackerValue passed an invalid damage type!");
  } else if (TLifeTrackerE* tracker = entity->GetOwnLifeTracker()) {
    tracker->AddLife(value - tracker->life);
  }
  return 0;
}

int SetDisableMinionCallback(lua_State* state) {
  auto* minion = static_cast<TMinionE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), DamageCmdManager(state), TMinionE::kClassId, kLookupReport));
  if (minion) minion->callbackDisabled = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

// One amount of the type, clamped by its setter; the victim is found
// silently, a missing attacker is reported and the current entity attacks.
int DamageEntity(lua_State* state) {
  TKZScriptManager* manager = DamageCmdManager(state);
  TLocalEntity* victim = DamageCmdLocal(state, 1, kLookupLiveInstance);
  TLifeTrackerE* tracker = victim ? victim->GetOwnLifeTracker() : nullptr;
  if (!tracker) return 0;
  TKZEntity* attacker = DamageCmdLocal(state, 4);
  if (!attacker) attacker = ScriptCurrentEntity(manager);
  const int32_t type = ScriptArgInt(state, 5);
  if (DamageCmdAggregateType(type)) {
    DebugWrite(kDebugWarning, "DamageEntity can't do this damage type!");
    return 0;
  }
  double amount = ScriptArgNumber(state, 2);
  if (std::isnan(amount)) amount = 0.0;
  TDamageValues values;
  const int32_t channel = type >= 0 && type < kTypeAll ? kChannelOfType[type] : kChannelPhysical;
  values.Set(channel, static_cast<float>(amount > 1.0e7 ? 1.0e7 : (amount < -1.0e7 ? -1.0e7 : amount)));
  tracker->ApplyDamage(attacker, &values, kScriptDamageSourceKind, !ScriptArgStrictBool(state, 3));
  return 0;
}

// The amount of the damage in hand after resistances; 0 outside the
// tracker's damage events.
float DamageCmdCurrentDamage(const TLifeTrackerE& tracker, int32_t type) {
  const TDamageRecord* record = tracker.damageContext;
  if (!record || type < 0 || type > kTypeAllEffect) return 0.0f;
  if (type < kTypeAll) return record->channels[kChannelOfType[type]];
  if (type == kTypeAll) return record->sum;
  float sum = 0.0f;
  if (type == kTypeAllLife)
    for (int32_t t : kLifeTypes) sum += record->channels[kChannelOfType[t]];
  else
    for (int32_t t : kEffectTypes) sum += record->channels[kChannelOfType[t]];
  return sum;
}

int GetDamage(lua_State* state) {
  TLocalEntity* entity = DamageCmdLocal(state, 1);
  TLifeTrackerE* tracker = entity ? entity->GetOwnLifeTracker() : nullptr;
  lua_pushnumber(state, tracker ? DamageCmdCurrentDamage(*tracker, ScriptArgInt(state, 2)) : 0.0f);
  return 1;
}

// Whether the source of the damage in hand keeps damage values of its own:
// a direct hit its values, a projectile or an area theirs while it is
// still held, a message its amount.
bool DamageCmdSourceKeepsValues(const TDamageRecord& record) {
  switch (record.sourceKind) {
    case 1: return true;
    case 2: return record.projectile != nullptr;
    case 3:
    case 4: return record.area != nullptr;
    case 6: return record.componentAmount != nullptr;
    default: return false;
  }
}

// The source's own values of the damage in hand, before resistances; the
// amount after them when the source keeps none.
int GetBaseDamage(lua_State* state) {
  TLocalEntity* entity = DamageCmdLocal(state, 1);
  TLifeTrackerE* tracker = entity ? entity->GetOwnLifeTracker() : nullptr;
  const int32_t type = ScriptArgInt(state, 2);
  float value = 0.0f;
  if (tracker && tracker->damageContext && type >= 0 && type <= kTypeAllEffect) {
    value = DamageCmdSourceKeepsValues(*tracker->damageContext) ? tracker->GetDamageChannel(type)
                                                                 : DamageCmdCurrentDamage(*tracker, type);
  }
  lua_pushnumber(state, value);
  return 1;
}

int GetDamagerAlias(lua_State* state) {
  TLocalEntity* entity = DamageCmdLocalOrCurrent(state, 1);
  TLifeTrackerE* tracker = entity ? entity->GetOwnLifeTracker() : nullptr;
  const TDamageRecord* record = tracker ? tracker->damageContext : nullptr;
  DamageCmdPushAlias(state, record ? record->attacker.As<TKZEntity>() : nullptr);
  return 1;
}

TAttachTrackerParentE* DamageCmdAttachParent(lua_State* state) {
  TLocalEntity* entity = DamageCmdLocal(state, 1);
  TEObject* parent = entity ? entity->GetAttachTrackerParent() : nullptr;
  return parent && parent->IsKindOf(TAttachTrackerParentE::kClassId) ? static_cast<TAttachTrackerParentE*>(parent)
                                                                     : nullptr;
}

int GetAttacherAlias(lua_State* state) {
  TAttachTrackerParentE* parent = DamageCmdAttachParent(state);
  DamageCmdPushAlias(state, parent && parent->currentAttacher ? parent->currentAttacher->child.As<TKZEntity>() : nullptr);
  return 1;
}
int GetDetacherAlias(lua_State* state) {
  TAttachTrackerParentE* parent = DamageCmdAttachParent(state);
  DamageCmdPushAlias(state, parent && parent->currentDetacher ? parent->currentDetacher->child.As<TKZEntity>() : nullptr);
  return 1;
}
int GetAttacherIndex(lua_State* state) {
  TAttachTrackerParentE* parent = DamageCmdAttachParent(state);
  lua_pushnumber(state, parent && parent->currentAttacher ? parent->currentAttacher->pointIndex : -1);
  return 1;
}
int GetDetacherIndex(lua_State* state) {
  TAttachTrackerParentE* parent = DamageCmdAttachParent(state);
  lua_pushnumber(state, parent && parent->currentDetacher ? parent->currentDetacher->pointIndex : -1);
  return 1;
}

// The first resource of a typed list among the world's resource lists whose
// name equals the text, case ignored; an empty name matches nothing.
TEResource* DamageCmdFirstNamed(TKZWorld* world, uint32_t listClassId, const char* name) {
  TKZResourceManager* resources = world ? world->GetResourceManager() : nullptr;
  if (!resources || !name || !name[0]) return nullptr;
  TEResourceSelectionList& lists = resources->GetSelectionSet();
  for (int32_t i = 0; i < lists.GetCount(); ++i) {
    TEResourceList* list = lists.GetList(i);
    if (!list || !list->IsKindOf(listClassId)) continue;
    for (int32_t k = 0; k < list->GetCount(); ++k) {
      TEObject* item = list->GetItem(k);
      if (!item || !item->IsKindOf(TEResource::kClassId)) continue;
      auto* resource = static_cast<TEResource*>(item);
      const char* own = resource->GetName().CStr();
      if (own && strcasecmp(own, name) == 0) return resource;
    }
  }
  return nullptr;
}


// A drop resource's roll for the dropper. Its three drop sets are not read
// from the resource yet, so there is nothing to roll and nothing is dropped.
void DropFromResource(TEResource*, TLocalEntity*, TKZWorld*) {}

// Drop(alias, drop name): the dropper's alias, also when no drop resource
// has the name; nil when the dropper is not found.
int Drop(lua_State* state) {
  TLocalEntity* dropper = DamageCmdLocal(state, 1);
  if (!dropper) {
    lua_pushnil(state);
    return 1;
  }
  TKZWorld* world = ScriptWorld(DamageCmdManager(state));
  if (TEResource* drop = DamageCmdFirstNamed(world, TDropListR::kClassId, ScriptArgText(state, 2)))
    DropFromResource(drop, dropper, world);
  DamageCmdPushAlias(state, dropper);
  return 1;
}

constexpr float kDropNodeRadius = 3.0f;
// RandomInt times this is an angle in [0, 2 pi).
constexpr float kRandomIntToRadians = 2.9258362e-9f;

// An open node of the move-system grid within 3 m of the point, picked at
// random, with its position and a random yaw in the placement; false when
// none is open.
bool DropNodeSearch(TKZWorld* world, const TEVector3& point, TKZPlacement* placement) {
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZMoveSystem* moves = nodes.GetMoveSystem();
  if (!moves) return false;
  TKZNodeList found;
  nodes.CollectNodesInRadius(point, kDropNodeRadius, &found, nullptr);
  for (int32_t i = found.GetCount() - 1; i >= 0; --i) {
    TKZCellRef cell;
    if (!moves->GetCell(found[i], &cell) || (*cell.cell & kCellOpen) == 0) found.RemoveAt(i);
  }
  if (found.GetCount() == 0) return false;
  placement->node = found[RandomIndex(found.GetCount())];
  if (nodes.GetNodePosition(placement->node, &placement->position) < 0) return false;
  const float yaw = static_cast<float>(RandomInt()) * kRandomIntToRadians;
  placement->rotation = {0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
  placement->layerRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  return true;
}

// DropObject(alias, object resource name): spawns the object at an open
// node near the entity and flies it there from the entity; the new object's
// alias, or nil when nothing was dropped.
int DropObject(lua_State* state) {
  auto* dropper = static_cast<TKZLocalEntity*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 1), DamageCmdManager(state), TKZLocalEntity::kClassId, kLookupReport));
  TKZWorld* world = ScriptWorld(DamageCmdManager(state));
  TEResource* found = dropper && world ? FindListedResource(world, TObjectListR::kClassId, ScriptArgText(state, 2))
                                       : nullptr;
  if (!found || !found->IsKindOf(TKZEntityResource::kClassId)) {
    lua_pushnil(state);
    return 1;
  }
  TKZPlacement placement;
  TKZPositionalMotionInfo motion;
  motion.startTime = world->GetCurrentTime();
  motion.startPosition = dropper->worldTransform.position;
  motion.startRotation = dropper->worldTransform.rotation;
  motion.mode = RandomIndex(2);
  motion.rate = 1.0f + static_cast<float>(static_cast<double>(RandomInt()) / 4294967296.0);
  if (!DropNodeSearch(world, dropper->worldTransform.position, &placement)) {
    lua_pushnil(state);
    return 1;
  }
  TERef made;
  auto* entity = static_cast<TKZEntityResource*>(found)->SpawnEntity(made) >= 0 ? made.As<TKZEntity>() : nullptr;
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId) || !world->IsActive()) {
    lua_pushnil(state);
    return 1;
  }
  auto* local = static_cast<TLocalEntity*>(entity);
  if (local->PlaceAt(world, placement) < 0) {
    lua_pushnil(state);
    return 1;
  }
  world->GetEntityManager().GetRoot().AddEntity(local);
  motion.targetX = placement.node.x;
  motion.targetZ = placement.node.z;
  motion.targetLayer = placement.node.layer;
  local->StartMotion(motion);
  DamageCmdPushAlias(state, local);
  return 1;
}

}  // namespace

void RegisterDamageScriptCommands(lua_State* state) {
  SetScriptFunction(state, "Drop", &Drop);
  SetScriptFunction(state, "DropObject", &DropObject);
  SetScriptFunction(state, "GetDamagerAlias", &GetDamagerAlias);
  SetScriptFunction(state, "GetTrackerValue", &GetTrackerValue);
  SetScriptFunction(state, "GetTrackerValueMax", &GetTrackerValueMax);
  SetScriptFunction(state, "SetTrackerValue", &SetTrackerValue);
  SetScriptFunction(state, "SetDisableMinionCallback", &SetDisableMinionCallback);
  SetScriptFunction(state, "DamageEntity", &DamageEntity);
  SetScriptFunction(state, "GetDamage", &GetDamage);
  SetScriptFunction(state, "GetBaseDamage", &GetBaseDamage);
  SetScriptFunction(state, "GetAttacherAlias", &GetAttacherAlias);
  SetScriptFunction(state, "GetDetacherAlias", &GetDetacherAlias);
  SetScriptFunction(state, "GetAttacherIndex", &GetAttacherIndex);
  SetScriptFunction(state, "GetDetacherIndex", &GetDetacherIndex);
}

TEResource* FindListedResource(TKZWorld* world, uint32_t listClassId, const char* name) {
  TKZResourceManager* resources = world ? world->GetResourceManager() : nullptr;
  if (!resources || !name || !name[0]) return nullptr;
  TEResourceSelectionList& lists = resources->GetSelectionSet();
  for (int32_t i = 0; i < lists.GetCount(); ++i) {
    TEResourceList* list = lists.GetList(i);
    if (!list || !list->IsKindOf(listClassId)) continue;
    const int32_t index = list->IndexOfName(name);
    TEObject* item = index >= 0 ? list->GetItem(index) : nullptr;
    if (item && item->IsKindOf(TEResource::kClassId)) return static_cast<TEResource*>(item);
  }
  return nullptr;
}
