#include "game/App/Engine/ClassGroups.h"

#include "game/App/Client/SceneEffects.h"
#include "game/App/Engine/AbsorbTask.h"
#include "game/App/Engine/ComponentServices.h"
#include "game/Settings/Maps/MapResources.h"
#include "game/App/Engine/ObjectClasses.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Components/AbsorbableDealer.h"
#include "game/Components/DamageDealers.h"
#include "game/Components/DualAreaDealers.h"
#include "game/Components/ForcedSlide.h"
#include "game/Components/MultimediaComponents.h"
#include "game/Components/PressurePlate.h"
#include "game/Components/ShipDock.h"
#include "game/Components/ShipPusher.h"
#include "game/Components/WalkPlanes.h"
#include "game/Components/Stumble.h"
#include "game/Components/Timer.h"
#include "game/Components/EntityEnumerator.h"
#include "game/Components/InteractionResource.h"
#include "game/App/Engine/InteractionServices.h"
#include "game/Components/WaterFloater.h"
#include "game/Components/Triggerable.h"
#include "game/Entity/Values/OcclusionFading.h"
#include "game/Items/Item.h"
#include "game/Items/ItemClasses.h"
#include "game/Machines/WorkObjects.h"
#include "game/Items/ProjectileResources.h"
#include "game/Items/ProjectileKinds.h"
#include "game/Items/Projectiles.h"
#include "game/Minions/Formation.h"
#include "game/Minions/FormationDefiners.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/MinionBehaviorClasses.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "game/Objects/Objects.h"
#include "game/Physics/BreakableParticle.h"
#include "game/Physics/FragmentList.h"
#include "game/Physics/ParticleExplosion.h"
#include "game/Physics/PhysicsClasses.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/PlayerView.h"
#include "game/Skills/Conditions.h"
#include "game/Characters/States/ComponentCharacterServices.h"
#include "game/Characters/States/ConditionKinds.h"
#include "game/Characters/States/StateClasses.h"
#include "platform/CallLog.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "kz/Entity/KZDebugRender.h"
#include "physics/PhysicsDebugRender.h"
#include "physics/PhysicsResources.h"

namespace {

// Blasts of bombs and projectiles: the game world's area damage.
int32_t DealWorldAreaDamage(TKZWorld* world, const TRESphere* sphere, TDamageEvent* event) {
  return DealAreaDamage(dynamic_cast<TWorld*>(world), sphere, event);
}

// The focus description of a task's priority set ("can be locked",
// auto-focus, the base and colour priorities).
void DescribeFocus(const TTargetPrioritySet* set, TFocusInteraction* out) {
  if (!set) return;
  out->targetable = set->canBeLocked != 0;
  out->autoFocusable = set->autoFocus != 0;
  out->basePriority = set->vorthanePriority;
  for (int32_t i = 0; i < 4; ++i) out->colourPriorities[i] = set->colourPriorities[i];
  out->description = set;
}

// What a character answers the player's focus query: its task interaction
// asked on behalf of the player's group, the lock flag as the request's.
bool QueryCharacterFocus(TCharacterE* candidate, TPlayerE* player, bool useLock, TFocusInteraction* out) {
  TCharacterE::TaskRequest request;
  request.group = player;
  request.flag = useLock ? 1 : 0;
  TCharacterE::TaskDetail detail;
  if (candidate->QueryComponentInteraction(request, &detail) < 0) return false;
  out->kind = detail.interaction;
  DescribeFocus(detail.prioritySet, out);
  return true;
}

// What an item or a character answers the player's focus query: its
// interaction kind and the priority set of its task resource.
bool QueryEntityFocus(TKZEntity* candidate, TPlayerE* player, bool useLock, TFocusInteraction* out) {
  if (candidate && candidate->IsKindOf(TCharacterE::kClassId))
    return QueryCharacterFocus(static_cast<TCharacterE*>(candidate), player, useLock, out);
  if (!candidate || !candidate->IsKindOf(TItemE::kClassId)) return false;
  TInteractionQuery query;
  query.asking = player ? dynamic_cast<TLocalEntity*>(player->GetAvatar()) : nullptr;
  InteractionMatch match;
  if (static_cast<TItemE*>(candidate)->QueryComponentInteraction(&query, &match) < 0 || !match.record) return false;
  const auto* interaction = static_cast<const TItemInteraction*>(match.record);
  out->kind = interaction->kind;
  DescribeFocus(interaction->prioritySet, out);
  return true;
}

}  // namespace

// RegisterLocalEntityClasses and RegisterComponentClasses: game/Entity.

void RegisterLocalEntityGroup() {
  RegisterLocalEntityClasses();
  RegisterObjectClassTable();
  RegisterObjectSupportClasses();
  // A minion leaving the world gives its outfit's changing room a charge back.
  SetMinionOutfitRoomReturn([](TKZEntity* room) {
    if (room && room->IsKindOf(TMinionChangingRoomOE::kClassId)) static_cast<TMinionChangingRoomOE*>(room)->GiveChargeBack();
  });
}

void RegisterCharacterGroup() {
  // The action and skill classes come from RegisterCharacterClasses (the
  // action classes through the registrar installed before it).
  RegisterCharacterClasses();
  InstallPlayerCharacterServices();
  RegisterStateEffectClasses();
  plat::CallLogAdd("RegisterConditionClasses");
  RegisterConditionClasses();
  plat::CallLogAdd("RegisterPlayerSpellClasses");
  RegisterPlayerSpellClasses();
  // The player's view and image.
  RegisterPlayerViewClasses();
  plat::CallLogAdd("RegisterSlowEffectClass");
  RegisterSlowEffectClass();
}

void RegisterFaceAnimationClasses() {}
void RegisterBlockClasses() { RegisterBlockClassTable(); }
void RegisterOcclusionFadeClasses() { RegisterOcclusionFadingClasses(); }
void RegisterItemClasses() {
  RegisterItemClassTable();
  SetFocusInteractionQuery(&QueryEntityFocus);
  SetExplosiveAreaDamageDealer(&DealWorldAreaDamage);
}
void RegisterProjectileClasses() {
  RegisterProjectileClassTable();
  TMassivePE::SetPlayerTowerLookup([](TEObject* player) -> TPlayerTower* {
    return player && player->IsKindOf(TPlayerE::kClassId) ? &static_cast<TPlayerE*>(player)->GetTower() : nullptr;
  });
  TProjectileE::SetAreaDamageDealer(&DealWorldAreaDamage);
}
void RegisterPhysicsObjectClasses() {
  RegisterPhysicsResourceClasses();
  RegisterPhysicsModuleClasses();
  RegisterBreakableParticleClasses();
  // The scene's debug render selection draws the physics worlds' debug lines
  // when it asks for physics.
  SetPhysicsDebugDraw([](TREDebugRenderer* lines) {
    if (TXDebugRenderManager* manager = PXCSystem::GetDebugRenderManager()) manager->Render(lines);
  });
}
void RegisterGameComponentClasses() {
  RegisterComponentClasses();
  RegisterForcedSlideClasses();
  RegisterTriggerableComponentClasses();
  RegisterPressurePlateClasses();
  RegisterMultimediaComponentClasses();
  RegisterDamageDealerClasses();
  RegisterStumbleClasses();
  RegisterDualAreaDealerClasses();
  RegisterAbsorbableDealerClasses();
  InstallAbsorbTaskServices();
  RegisterWaterFloaterClasses();
  InstallWaterFloaterServices();
  RegisterShipDockClasses();
  InstallDockingZoneServices();
  RegisterWalkPlaneClasses();
  InstallComponentOwnerServices();
  RegisterShipPusherClasses();
  InstallShipPushes();
  RegisterTimerComponentClasses();
  RegisterEntityEnumeratorClasses();
  RegisterInteractionResourceClasses();
  InstallInteractionResourceSources();
  InstallComponentCharacterServices();
  InstallSceneEffects();
}
void RegisterBehaviorClasses() { RegisterBehaviorClassTable(&FindMinionBehaviorCreator); }
// The classes, the maker through which a minion's send runs its send
// behaviour, and the walk a follower's destination takes.
void RegisterMinionBehaviorClasses() {
  RegisterMinionBehaviorClassTable();
  RegisterMinionCommandBehaviorClasses();
  InstallMinionSendCalls();
  InstallMinionGroundWalk();
}
void RegisterCutSceneTrackItemClasses() {}
void RegisterMovePathClasses() { RegisterMovePathResourceClasses(); }
void RegisterFormationClasses() {
  RegisterFormationResourceClasses();
  RegisterFormationClassTable();
  InstallFormationNotices();
}
