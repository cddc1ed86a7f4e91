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
#include "game/Actions/EquipActions.h"
#include "game/Actions/CreatureStateActions.h"
#include "game/Actions/GraspActions.h"
#include "game/Actions/HoverActions.h"
#include "game/Actions/InteractionActions.h"
#include "game/Actions/MountActions.h"
#include "game/Actions/OneShotActions.h"
#include "game/Actions/PhaseActions.h"
#include "game/Actions/PickupActions.h"
#include "game/Actions/PostureActions.h"
#include "game/Actions/PushActions.h"
#include "game/Actions/SkillActions.h"
#include "game/Actions/SkillActionsRanged.h"
#include "game/Actions/SubduedActions.h"
#include "game/Actions/SuccubusActions.h"
#include "game/Actions/SuckedIntoActions.h"
#include "game/Actions/SweepActions.h"
#include "game/Actions/SyncAttackActions.h"
#include "game/Actions/TalkActions.h"
#include "game/Actions/ThrowActions.h"
#include "game/Actions/TransitionActions.h"
#include "game/Actions/TransportActions.h"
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

VT_ACTION_RESOURCE_SHELL(TCWakeUpAR, TCAnimationAR, 0x464470, "WakeUp")
VT_ACTION_RESOURCE_SHELL(TCHibernateAR, TCAnimationAR, 0x464474, "Hibernate")
VT_ACTION_SHELL(TCEruptAE, TCCustomAE, 0x46448a)
VT_ACTION_RESOURCE_SHELL(TCEruptAR, TCCustomAR, 0x46448b, "Erupt")
VT_ACTION_RESOURCE_SHELL(TCShipDrummerAR, TCActionR, 0x4644bc, "Minion Ship Drummer")
VT_ACTION_SHELL(TCShipDrummerAE, TCActionE, 0x4644bd)
VT_ACTION_RESOURCE_SHELL(TCShipOarsmanAR, TCActionR, 0x4644be, "Minion Ship Oarsman")
VT_ACTION_SHELL(TCShipOarsmanAE, TCActionE, 0x4644bf)
VT_ACTION_SHELL(TCShipCrowsnestDudeAE, TCActionE, 0x4644c0)
VT_ACTION_RESOURCE_SHELL(TCShipCrowsnestDudeAR, TCActionR, 0x4644c1, "Minion Ship Crow's Nest Dude")
VT_ACTION_SHELL(TCAvatarShipSteerAE, TCActionE, 0x4644c2)
VT_ACTION_RESOURCE_SHELL(TCAvatarShipSteerAR, TCActionR, 0x4644c3, "Avatar Ship Steer")
VT_ACTION_RESOURCE_SHELL(TCMinionBallistaAR, TCActionR, 0x46be1e, "Minion Ballista")
VT_ACTION_SHELL(TCMinionBallistaAE, TCActionE, 0x46be1f)
VT_ACTION_RESOURCE_SHELL(TCMinionCatapultAR, TCActionR, 0x46be20, "Minion Catapult")
VT_ACTION_SHELL(TCMinionCatapultAE, TCActionE, 0x46be21)
VT_ACTION_RESOURCE_SHELL(TCAvatarCatapultAR, TCActionR, 0x46be22, "Avatar Catapult Steering")
VT_ACTION_SHELL(TCAvatarCatapultAE, TCActionE, 0x46be23)
VT_ACTION_RESOURCE_SHELL(TCAvatarBallistaAR, TCAvatarCatapultAR, 0x46be24, "Avatar Ballista Steering")

// Running actions the operations that start them make directly (never
// through the registry), and records that resources and requests hold.

#undef VT_ACTION_SHELL
#undef VT_ACTION_RESOURCE_SHELL

