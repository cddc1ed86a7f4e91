// The action kinds of the class table that have no behaviour of their own
// yet: each has its class identity (id, base, name, size), and each action
// resource its editor name and the running action it makes. Their fields
// and behaviour come with their families.
#pragma once
#include "game/Actions/ActionEntity.h"
#include "game/Actions/ChargeActions.h"
#include "game/Actions/ChargeMoves.h"
#include "game/Actions/SlideActions.h"
#include "game/Actions/DirectionMoves.h"
#include "game/Actions/JumpActions.h"
#include "game/Actions/MoveActions.h"
#include "game/Actions/MoveRequests.h"
#include "game/Actions/TurnActions.h"
#include "game/Actions/WarpActions.h"
#include "game/Actions/WhirlwindActions.h"
#include "game/Actions/AnimationActions.h"
#include "game/Actions/AttackMoveActions.h"
#include "game/Actions/EnchantmentActions.h"
#include "game/Actions/CreatureStateActions.h"
#include "game/Actions/GraspActions.h"
#include "game/Actions/HoverActions.h"
#include "game/Actions/OneShotActions.h"
#include "game/Actions/PostureActions.h"
#include "game/Actions/ShipCrewActions.h"
#include "game/Actions/SiegeCrewActions.h"
#include "game/Actions/SkillActions.h"
#include "game/Actions/SkillActionsRanged.h"
#include "game/Actions/SubduedActions.h"
#include "game/Actions/SuccubusActions.h"
#include "game/Actions/ThrowActions.h"
#include "game/Actions/TransitionActions.h"
#include "game/Actions/TunnelActions.h"

#define VT_ACTION_SHELL(Class, Base, id) \
  class Class : public Base {            \
    TE_CLASS_INFO(Class, Base, id)       \
  };
#define VT_ACTION_RESOURCE_SHELL(Class, Base, id, display)                  \
  class Class : public Base {                                              \
    TE_CLASS_INFO(Class, Base, id)                                         \
                                                                           \
   public:                                                                 \
    const char* GetDisplayName() const override { return display; }       \
    void CreateActionEntity(TERef& out) override;                          \
  };

VT_ACTION_SHELL(TCHoldAE, TCCustomAE, 0x46442c)
VT_ACTION_RESOURCE_SHELL(TCHoldAR, TCCustomAR, 0x46442b, "Hold")
VT_ACTION_SHELL(TCPossessAE, TCCustomAE, 0x4644b4)
VT_ACTION_RESOURCE_SHELL(TCPossessAR, TCCustomAR, 0x4644b3, "Possessing")
VT_ACTION_SHELL(TCPushAE, TCCustomAE, 0x46442e)
VT_ACTION_RESOURCE_SHELL(TCPushAR, TCCustomAR, 0x46442d, "Push")
VT_ACTION_SHELL(TCTurnWheelAE, TCCustomAE, 0x464449)
VT_ACTION_SHELL(TCTransformAE, TCCustomAE, 0x464427)
VT_ACTION_RESOURCE_SHELL(TCTransformAR, TCCustomAR, 0x464426, "Transform")
VT_ACTION_SHELL(TCChangeOutfitAE, TCCustomAE, 0x4644a8)
VT_ACTION_RESOURCE_SHELL(TCChangeOutfitAR, TCCustomAR, 0x4644a7, "Change Outfit")
VT_ACTION_SHELL(TCPickupAE, TCCustomAE, 0x464423)
VT_ACTION_SHELL(TCTalkAE, TCCustomAE, 0x464430)
VT_ACTION_RESOURCE_SHELL(TCTalkAR, TCCustomAR, 0x46442f, "Talk")
VT_ACTION_SHELL(TCEquipAE, TCCustomAE, 0x464445)
VT_ACTION_RESOURCE_SHELL(TCEquipAR, TCCustomAR, 0x464446, "Equip/Wear Item")
VT_ACTION_SHELL(TCEdibleAE, TCCustomAE, 0x464469)
VT_ACTION_RESOURCE_SHELL(TCEdibleAR, TCCustomAR, 0x464468, "")
VT_ACTION_SHELL(TCDrinkAE, TCEdibleAE, 0x464455)
VT_ACTION_RESOURCE_SHELL(TCDrinkAR, TCEdibleAR, 0x464454, "Drink Item")
VT_ACTION_SHELL(TCEatAE, TCEdibleAE, 0x46446b)
VT_ACTION_RESOURCE_SHELL(TCEatAR, TCEdibleAR, 0x46446a, "Eat Item")
VT_ACTION_SHELL(TCTransportAE, TCCustomAE, 0x464464)
VT_ACTION_RESOURCE_SHELL(TCWakeUpAR, TCAnimationAR, 0x464470, "WakeUp")
VT_ACTION_RESOURCE_SHELL(TCHibernateAR, TCAnimationAR, 0x464474, "Hibernate")
VT_ACTION_SHELL(TCSendAE, TCCustomAE, 0x4644c9)
VT_ACTION_RESOURCE_SHELL(TCSendAR, TCCustomAR, 0x4644c8, "Send")
VT_ACTION_SHELL(TCEruptAE, TCCustomAE, 0x46448a)
VT_ACTION_RESOURCE_SHELL(TCEruptAR, TCCustomAR, 0x46448b, "Erupt")
VT_ACTION_RESOURCE_SHELL(TCGiveAR, TCCustomMoveAR, 0x464493, "Give")
VT_ACTION_SHELL(TCGiveAE, TCCustomMoveAE, 0x464492)
VT_ACTION_RESOURCE_SHELL(TCBlueMinionResurrectAR, TCActionR, 0x46449b, "Blue Minion Resurrection Set")
VT_ACTION_SHELL(TCBlueMinionResurrectAE, TCActionE, 0x46449a)
VT_ACTION_RESOURCE_SHELL(TCMinionResurrectedAR, TCActionR, 0x46449d, "Minion Resurrected")
VT_ACTION_SHELL(TCMinionResurrectedAE, TCActionE, 0x46449c)
VT_ACTION_SHELL(TCBeingMountedAE, TCActionE, 0x4644a5)
VT_ACTION_RESOURCE_SHELL(TCBeingMountedAR, TCActionR, 0x4644a6, "Being Mounted")
VT_ACTION_SHELL(TCRedChampionAttackAE, TCActionE, 0x4644a9)
VT_ACTION_RESOURCE_SHELL(TCRedChampionAttackAR, TCActionR, 0x4644aa, "Red Champion Attack")
VT_ACTION_SHELL(TCChampionShockwaveAE, TCCustomAE, 0x4644ad)
VT_ACTION_RESOURCE_SHELL(TCChampionShockwaveAR, TCCustomAR, 0x4644ae, "Champion Shockwave Attack")
VT_ACTION_SHELL(TCRedGuardAssistAE, TCActionE, 0x4644ab)
VT_ACTION_RESOURCE_SHELL(TCRedGuardAssistAR, TCActionR, 0x4644ac, "Red Guard Assist")
VT_ACTION_SHELL(TCDanceOnObeliskAE, TCAnimationAE, 0x46bc49)
VT_ACTION_RESOURCE_SHELL(TCDanceOnObeliskAR, TCAnimationAR, 0x46bc4a, "Dance On Obelisk")
VT_ACTION_SHELL(TCEnemySpottedAE, TCCustomAE, 0x46bc52)
VT_ACTION_RESOURCE_SHELL(TCEnemySpottedAR, TCCustomAR, 0x46bc53, "Enemy Spotted")
VT_ACTION_SHELL(TCParkMountAStateR, TEObject, 0x4644b1)
VT_ACTION_RESOURCE_SHELL(TCParkMountAR, TCActionR, 0x4644b0, "Park Mount")
VT_ACTION_SHELL(TCParkMountAE, TCActionE, 0x4644b2)
VT_ACTION_SHELL(TCSweepCommandAE, TCCustomAE, 0x4644ba)
VT_ACTION_RESOURCE_SHELL(TCSweepCommandAR, TCCustomAR, 0x4644b9, "Sweeping")
VT_ACTION_RESOURCE_SHELL(TCBullyAR, TCCustomAR, 0x46be01, "Bully")
VT_ACTION_SHELL(TCBullyAE, TCCustomAE, 0x46be02)
VT_ACTION_SHELL(TCInteractionAStateR, TEObject, 0x46be11)
VT_ACTION_RESOURCE_SHELL(TCInteractionAR, TCActionR, 0x46be12, "Interaction")
VT_ACTION_SHELL(TCInteractionAE, TCActionE, 0x46be13)
VT_ACTION_RESOURCE_SHELL(TCSuckedIntoAR, TCActionR, 0x4644c6, "Sucked Into")
VT_ACTION_SHELL(TCSuckedIntoAE, TCActionE, 0x4644c7)
VT_ACTION_RESOURCE_SHELL(TCSyncAttackAR, TCActionR, 0x4644ca, "(Work In Progress) Sync Attack")
VT_ACTION_SHELL(TCSyncAttackAE, TCActionE, 0x4644cb)
VT_ACTION_RESOURCE_SHELL(TCSyncAttackVictimAR, TCActionR, 0x4644cc, "(Work In Progress) Sync Attack Victim")
VT_ACTION_SHELL(TCSyncAttackVictimAE, TCActionE, 0x4644cd)
VT_ACTION_SHELL(TCFormationCollisionAE, TCCustomAE, 0x46be27)
VT_ACTION_RESOURCE_SHELL(TCFormationCollisionAR, TCCustomAR, 0x46be28, "Formation Collision")

// Running actions the operations that start them make directly (never
// through the registry), and records that resources and requests hold.

#undef VT_ACTION_SHELL
#undef VT_ACTION_RESOURCE_SHELL

