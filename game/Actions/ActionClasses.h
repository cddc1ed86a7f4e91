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
#include "game/Actions/EruptActions.h"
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
#include "game/Actions/ShipCrewActions.h"
#include "game/Actions/SiegeCrewActions.h"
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

// Running actions the operations that start them make directly (never
// through the registry), and records that resources and requests hold.

#undef VT_ACTION_SHELL
#undef VT_ACTION_RESOURCE_SHELL

