// The action kinds of the class table that have no behaviour of their own
// yet: each has its class identity (id, base, name, size), and each action
// resource its editor name and the running action it makes. Their fields
// and behaviour come with their families.
#pragma once
#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Creatures/ChampionActions.h"
#include "game/Actions/Charges/ChargeActions.h"
#include "game/Actions/Charges/ChargeMoves.h"
#include "game/Actions/Movement/SlideActions.h"
#include "game/Actions/Movement/DirectionMoves.h"
#include "game/Actions/Movement/JumpActions.h"
#include "game/Actions/Movement/MoveActions.h"
#include "game/Actions/Core/MoveRequests.h"
#include "game/Actions/Movement/TurnActions.h"
#include "game/Actions/Movement/WarpActions.h"
#include "game/Actions/Charges/WhirlwindActions.h"
#include "game/Actions/Strikes/AnimationActions.h"
#include "game/Actions/Creatures/AttackMoveActions.h"
#include "game/Actions/Creatures/EnchantmentActions.h"
#include "game/Actions/Items/EquipActions.h"
#include "game/Actions/Creatures/EruptActions.h"
#include "game/Actions/Postures/CreatureStateActions.h"
#include "game/Actions/Postures/GraspActions.h"
#include "game/Actions/Creatures/HoverActions.h"
#include "game/Actions/Items/InteractionActions.h"
#include "game/Actions/Creatures/MountActions.h"
#include "game/Actions/Strikes/OneShotActions.h"
#include "game/Actions/Creatures/PhaseActions.h"
#include "game/Actions/Items/PickupActions.h"
#include "game/Actions/Postures/PostureActions.h"
#include "game/Actions/Items/PushActions.h"
#include "game/Actions/Crews/ShipCrewActions.h"
#include "game/Actions/Crews/SiegeCrewActions.h"
#include "game/Actions/Strikes/SkillActions.h"
#include "game/Actions/Strikes/SkillActionsRanged.h"
#include "game/Actions/Postures/SubduedActions.h"
#include "game/Actions/Creatures/SuccubusActions.h"
#include "game/Actions/Postures/SuckedIntoActions.h"
#include "game/Actions/Creatures/SweepActions.h"
#include "game/Actions/Creatures/SyncAttackActions.h"
#include "game/Actions/Items/TalkActions.h"
#include "game/Actions/Postures/ThrowActions.h"
#include "game/Actions/Movement/TransitionActions.h"
#include "game/Actions/Items/TransportActions.h"
#include "game/Actions/Creatures/TunnelActions.h"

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

