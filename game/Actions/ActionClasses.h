// The action kinds of the class table that have no behaviour of their own
// yet: each has its class identity (id, base, name, size), and each action
// resource its editor name and the running action it makes. Their fields
// and behaviour come with their families.
#pragma once
#include "game/Actions/ActionEntity.h"
#include "game/Actions/ChampionActions.h"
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
#include "game/Actions/MountActions.h"
#include "game/Actions/OneShotActions.h"
#include "game/Actions/PhaseActions.h"
#include "game/Actions/PostureActions.h"
#include "game/Actions/SkillActions.h"
#include "game/Actions/SkillActionsRanged.h"
#include "game/Actions/SubduedActions.h"
#include "game/Actions/SuccubusActions.h"
#include "game/Actions/SyncAttackActions.h"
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
VT_ACTION_SHELL(TCSweepCommandAE, TCCustomAE, 0x4644ba)
VT_ACTION_RESOURCE_SHELL(TCSweepCommandAR, TCCustomAR, 0x4644b9, "Sweeping")
VT_ACTION_RESOURCE_SHELL(TCShipDrummerAR, TCActionR, 0x4644bc, "Minion Ship Drummer")
VT_ACTION_SHELL(TCShipDrummerAE, TCActionE, 0x4644bd)
VT_ACTION_RESOURCE_SHELL(TCShipOarsmanAR, TCActionR, 0x4644be, "Minion Ship Oarsman")
VT_ACTION_SHELL(TCShipOarsmanAE, TCActionE, 0x4644bf)
VT_ACTION_SHELL(TCShipCrowsnestDudeAE, TCActionE, 0x4644c0)
VT_ACTION_RESOURCE_SHELL(TCShipCrowsnestDudeAR, TCActionR, 0x4644c1, "Minion Ship Crow's Nest Dude")
VT_ACTION_SHELL(TCAvatarShipSteerAE, TCActionE, 0x4644c2)
VT_ACTION_RESOURCE_SHELL(TCAvatarShipSteerAR, TCActionR, 0x4644c3, "Avatar Ship Steer")
VT_ACTION_RESOURCE_SHELL(TCBullyAR, TCCustomAR, 0x46be01, "Bully")
VT_ACTION_SHELL(TCBullyAE, TCCustomAE, 0x46be02)
VT_ACTION_SHELL(TCInteractionAStateR, TEObject, 0x46be11)
VT_ACTION_RESOURCE_SHELL(TCInteractionAR, TCActionR, 0x46be12, "Interaction")
VT_ACTION_SHELL(TCInteractionAE, TCActionE, 0x46be13)
VT_ACTION_RESOURCE_SHELL(TCSuckedIntoAR, TCActionR, 0x4644c6, "Sucked Into")
VT_ACTION_SHELL(TCSuckedIntoAE, TCActionE, 0x4644c7)
VT_ACTION_RESOURCE_SHELL(TCMinionBallistaAR, TCActionR, 0x46be1e, "Minion Ballista")
VT_ACTION_SHELL(TCMinionBallistaAE, TCActionE, 0x46be1f)
VT_ACTION_RESOURCE_SHELL(TCMinionCatapultAR, TCActionR, 0x46be20, "Minion Catapult")
VT_ACTION_SHELL(TCMinionCatapultAE, TCActionE, 0x46be21)
VT_ACTION_RESOURCE_SHELL(TCAvatarCatapultAR, TCActionR, 0x46be22, "Avatar Catapult Steering")
VT_ACTION_SHELL(TCAvatarCatapultAE, TCActionE, 0x46be23)
VT_ACTION_RESOURCE_SHELL(TCAvatarBallistaAR, TCAvatarCatapultAR, 0x46be24, "Avatar Ballista Steering")
VT_ACTION_SHELL(TCFormationCollisionAE, TCCustomAE, 0x46be27)
VT_ACTION_RESOURCE_SHELL(TCFormationCollisionAR, TCCustomAR, 0x46be28, "Formation Collision")

// Running actions the operations that start them make directly (never
// through the registry), and records that resources and requests hold.

#undef VT_ACTION_SHELL
#undef VT_ACTION_RESOURCE_SHELL

