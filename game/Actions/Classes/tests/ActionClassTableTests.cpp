// The action class table: every registered class with its position, id,
// base, name, editor name and the running action it makes, as the registry
// and the objects it creates answer them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"

namespace {

// Shares the makes field with real class ids. The ids in the rows all lie above 0x400000, so the
// small values 1 and 2 cannot be mistaken for one.
constexpr uint32_t kNotResource = 1;  // the row is not an action resource
// Still a resource, unlike the value above: the object must convert to TCActionR, and its
// CreateActionEntity must leave the slot empty. TCHitAR is the row that uses it.
constexpr uint32_t kMakesNone = 2;    // the resource makes no running action

// What one table entry is expected to answer. The values are written as literals and not taken
// from the classes' constants, so an id changed by accident in a class shows up as a mismatch.
struct Row {
  // Counted from 1, while ActionClassIdAt counts from 0; the test subtracts one.
  int32_t position;
  const char* name;
  uint32_t classId;
  // Checked twice, against the base the registry stored and against the one the object itself
  // reports.
  uint32_t baseId;
  const char* displayName;  // null for the classes without one
  // Class id of the running action that CreateActionEntity puts into the slot, or one of the two
  // constants above.
  uint32_t makes;
};

// Must keep the order of kActionClasses, since each row is compared by position. A resource need
// not make an action of matching name: TCSlideAR makes 0x464404, which is TCCustomAE, and
// TCAvatarBallistaAR makes 0x46BE23, the same action as TCAvatarCatapultAR.
const Row kRows[] = {
    {1, "TCActionSetItem", 0x46413C, 0x400009, nullptr, kNotResource},
    {2, "TCActionSet", 0x464138, 0x400009, nullptr, kNotResource},
    {3, "TCActionSetLink", 0x46413B, 0x400009, nullptr, kNotResource},
    {4, "TCActionSelection", 0x464140, 0x400009, nullptr, kNotResource},
    {5, "TCActionE", 0x464008, 0x467005, nullptr, kNotResource},
    {6, "TCActionR", 0x46400B, 0x467003, "", 0x464008},
    {7, "TCCustomAE", 0x464404, 0x464008, nullptr, kNotResource},
    {8, "TCCustomAR", 0x464406, 0x46400B, "", 0x464404},
    {9, "TCPoseAR", 0x46444A, 0x464406, "Pose", 0x464404},
    {10, "TCAnimationAR", 0x464403, 0x464406, "Animation", 0x464404},
    {11, "TCCustomMoveAE", 0x46440D, 0x464008, nullptr, kNotResource},
    {12, "TCCustomMoveAR", 0x464417, 0x46400B, "", 0x464008},
    {13, "TCMoveAE", 0x464408, 0x46440D, nullptr, kNotResource},
    {14, "TCMoveAR", 0x46440B, 0x464417, "Move", 0x464408},
    {15, "TCTurnAR", 0x4644B5, 0x464406, "Turn", 0x4644B6},
    {16, "TCTurnAE", 0x4644B6, 0x464404, nullptr, kNotResource},
    {17, "TCTurnOldAR", 0x46440F, 0x46400B, "Turn(Old)", 0x464410},
    {18, "TCTurnOldAE", 0x464410, 0x464008, nullptr, kNotResource},
    {19, "TCDeadAR", 0x464413, 0x464406, "Dead", 0x464414},
    {20, "TCDeadAE", 0x464414, 0x464404, nullptr, kNotResource},
    {21, "TCTriggerAR", 0x464411, 0x464406, "Trigger", 0x464412},
    {22, "TCTriggerAE", 0x464412, 0x464404, nullptr, kNotResource},
    {23, "TCStrikeAE", 0x464416, 0x464404, nullptr, kNotResource},
    {24, "TCStrikeAR", 0x464415, 0x464406, "Strike", 0x464416},
    {25, "TCSkillAE", 0x464418, 0x464008, nullptr, kNotResource},
    {26, "TCRangedSkillAE", 0x464419, 0x464418, nullptr, kNotResource},
    {27, "TCHealAE", 0x464444, 0x464419, nullptr, kNotResource},
    {28, "TCHitAE", 0x46441A, 0x464404, nullptr, kNotResource},
    {29, "TCHitAR", 0x46441B, 0x464406, "Hit", kMakesNone},
    {30, "TCHoldAE", 0x46442C, 0x464404, nullptr, kNotResource},
    {31, "TCHoldAR", 0x46442B, 0x464406, "Hold", 0x46442C},
    {32, "TCPossessAE", 0x4644B4, 0x464404, nullptr, kNotResource},
    {33, "TCPossessAR", 0x4644B3, 0x464406, "Possessing", 0x4644B4},
    {34, "TCTeleportOutAE", 0x46441C, 0x464404, nullptr, kNotResource},
    {35, "TCTeleportOutAR", 0x46441D, 0x464406, "Teleport Out", 0x46441C},
    {36, "TCAbsorbAE", 0x464421, 0x464404, nullptr, kNotResource},
    {37, "TCAbsorbAR", 0x464420, 0x464406, "Absorb", 0x464421},
    {38, "TCPushAE", 0x46442E, 0x464404, nullptr, kNotResource},
    {39, "TCPushAR", 0x46442D, 0x464406, "Push", 0x46442E},
    {40, "TCTurnWheelAE", 0x464449, 0x464404, nullptr, kNotResource},
    {41, "TCTurnWheelAR", 0x464448, 0x464406, "Turn Wheel", 0x464449},
    {42, "TCTransformAE", 0x464427, 0x464404, nullptr, kNotResource},
    {43, "TCTransformAR", 0x464426, 0x464406, "Transform", 0x464427},
    {44, "TCChangeOutfitAE", 0x4644A8, 0x464404, nullptr, kNotResource},
    {45, "TCChangeOutfitAR", 0x4644A7, 0x464406, "Change Outfit", 0x4644A8},
    {46, "TCJumpAE", 0x464429, 0x464008, nullptr, kNotResource},
    {47, "TCJumpAR", 0x464428, 0x46400B, "Jump", 0x464429},
    {48, "TCPickupAE", 0x464423, 0x464404, nullptr, kNotResource},
    {49, "TCPickupAR", 0x464422, 0x464406, "Pickup Item", 0x464423},
    {50, "TCTalkAE", 0x464430, 0x464404, nullptr, kNotResource},
    {51, "TCTalkAR", 0x46442F, 0x464406, "Talk", 0x464430},
    {52, "TCPostureAE", 0x464436, 0x464008, nullptr, kNotResource},
    {53, "TCPostureAR", 0x464435, 0x46400B, "Posture", 0x464436},
    {54, "TCTumbleAE", 0x464438, 0x464436, nullptr, kNotResource},
    {55, "TCTumbleAR", 0x464437, 0x464435, "Tumble", 0x464438},
    {56, "TCFallAE", 0x464440, 0x464436, nullptr, kNotResource},
    {57, "TCFallAR", 0x464439, 0x464435, "Fall", 0x464440},
    {58, "TCStandUpAE", 0x464442, 0x464436, nullptr, kNotResource},
    {59, "TCStandUpAR", 0x464441, 0x464435, "Stand up", 0x464442},
    {60, "TCEquipAE", 0x464445, 0x464404, nullptr, kNotResource},
    {61, "TCEquipAR", 0x464446, 0x464406, "Equip/Wear Item", 0x464445},
    {62, "TCEdibleAE", 0x464469, 0x464404, nullptr, kNotResource},
    {63, "TCEdibleAR", 0x464468, 0x464406, "", 0x464404},
    {64, "TCDrinkAE", 0x464455, 0x464469, nullptr, kNotResource},
    {65, "TCDrinkAR", 0x464454, 0x464468, "Drink Item", 0x464455},
    {66, "TCEatAE", 0x46446B, 0x464469, nullptr, kNotResource},
    {67, "TCEatAR", 0x46446A, 0x464468, "Eat Item", 0x46446B},
    {68, "TCGraspAE", 0x464096, 0x464008, nullptr, kNotResource},
    {69, "TCGraspAR", 0x464097, 0x46400B, "Grasp", 0x464096},
    {70, "TCChargeMoveAR", 0x464458, 0x46440B, "Old Charge (Obsolete)", 0x464457},
    {71, "TCChargeMoveAE", 0x464457, 0x46440D, nullptr, kNotResource},
    {72, "TCSlideAR", 0x46445B, 0x464406, "Slide", 0x464404},
    {73, "TCSlideAE", 0x46445A, 0x464404, nullptr, kNotResource},
    {74, "TCRollChargeMoveAR", 0x46445E, 0x464458, "Roll charge", 0x46445D},
    {75, "TCRollChargeMoveAE", 0x46445D, 0x464457, nullptr, kNotResource},
    {76, "TCImpaleChargeMoveAR", 0x464460, 0x464458, "Impale Charge", 0x46445F},
    {77, "TCImpaleChargeMoveAE", 0x46445F, 0x464457, nullptr, kNotResource},
    {78, "TCMultiBoltSAE", 0x464461, 0x464419, nullptr, kNotResource},
    {79, "TCTransportAE", 0x464464, 0x464404, nullptr, kNotResource},
    {80, "TCTransportAR", 0x464463, 0x464406, "Transport", 0x464464},
    {81, "TCRangedAreaSAE", 0x464465, 0x464419, nullptr, kNotResource},
    {82, "TCWakeUpAE", 0x46446F, 0x46444C, nullptr, kNotResource},
    {83, "TCWakeUpAR", 0x464470, 0x464403, "WakeUp", 0x46446F},
    {84, "TCDevourAE", 0x464471, 0x464404, nullptr, kNotResource},
    {85, "TCDevourAR", 0x464472, 0x464406, "Devour", 0x464471},
    {86, "TCHibernateAE", 0x464473, 0x46444C, nullptr, kNotResource},
    {87, "TCHibernateAR", 0x464474, 0x464403, "Hibernate", 0x464473},
    {88, "TCGestureAE", 0x464476, 0x464404, nullptr, kNotResource},
    {89, "TCGestureAR", 0x464477, 0x464406, "Gesture", 0x464476},
    {90, "TCSendAE", 0x4644C9, 0x464404, nullptr, kNotResource},
    {91, "TCSendAR", 0x4644C8, 0x464406, "Send", 0x4644C9},
    {92, "TCFrenzyAR", 0x464479, 0x464406, "Frenzy", 0x464478},
    {93, "TCFrenzyAE", 0x464478, 0x464404, nullptr, kNotResource},
    {94, "TCWarpAR", 0x46447B, 0x46400B, "Warp", 0x46447A},
    {95, "TCWarpAE", 0x46447A, 0x464008, nullptr, kNotResource},
    {96, "TCHoverAR", 0x46447F, 0x46400B, "Hover", 0x46447E},
    {97, "TCHoverAE", 0x46447E, 0x464008, nullptr, kNotResource},
    {98, "TCFlightDashAR", 0x464481, 0x46400B, "Flight Dash", 0x464480},
    {99, "TCFlightDashAE", 0x464480, 0x464008, nullptr, kNotResource},
    {100, "TCSuccubusSetAR", 0x464483, 0x46400B, "Succubus Set", 0x464482},
    {101, "TCSuccubusSetAE", 0x464482, 0x464008, nullptr, kNotResource},
    {102, "TCSuccubusVictimSetAR", 0x464485, 0x46400B, "Succubus Victim Set", 0x464484},
    {103, "TCSuccubusVictimSetAE", 0x464484, 0x464008, nullptr, kNotResource},
    {104, "TCEnchantedAR", 0x464486, 0x46400B, "Enchanted", 0x464487},
    {105, "TCEnchantedAE", 0x464487, 0x464008, nullptr, kNotResource},
    {106, "TCHurtingToeAR", 0x464488, 0x46400B, "Hurting Toe", 0x464489},
    {107, "TCHurtingToeAE", 0x464489, 0x464008, nullptr, kNotResource},
    {108, "TCEruptAE", 0x46448A, 0x464404, nullptr, kNotResource},
    {109, "TCEruptAR", 0x46448B, 0x464406, "Erupt", 0x46448A},
    {110, "TCStealthAR", 0x46448D, 0x46400B, "Stealth", 0x46448C},
    {111, "TCStealthAE", 0x46448C, 0x464008, nullptr, kNotResource},
    {112, "TCTransitionAR", 0x46448F, 0x46400B, "Transition", 0x46448E},
    {113, "TCTransitionAE", 0x46448E, 0x464008, nullptr, kNotResource},
    {114, "TCSideStepAR", 0x464491, 0x46400B, "Side-Step", 0x464490},
    {115, "TCSideStepAE", 0x464490, 0x464008, nullptr, kNotResource},
    {116, "TCGiveAR", 0x464493, 0x464417, "Give", 0x464492},
    {117, "TCGiveAE", 0x464492, 0x46440D, nullptr, kNotResource},
    {118, "TCAttackMoveAR", 0x464495, 0x46400B, "Attack Move", 0x464494},
    {119, "TCAttackMoveAE", 0x464494, 0x464008, nullptr, kNotResource},
    {120, "TCWhirlwindMoveAR", 0x464499, 0x46400B, "Whirlwind Move", 0x464498},
    {121, "TCWhirlwindMoveAE", 0x464498, 0x464008, nullptr, kNotResource},
    {122, "TCBlueMinionResurrectAR", 0x46449B, 0x46400B, "Blue Minion Resurrection Set", 0x46449A},
    {123, "TCBlueMinionResurrectAE", 0x46449A, 0x464008, nullptr, kNotResource},
    {124, "TCMinionResurrectedAR", 0x46449D, 0x46400B, "Minion Resurrected", 0x46449C},
    {125, "TCMinionResurrectedAE", 0x46449C, 0x464008, nullptr, kNotResource},
    {126, "TCBeingMountedAE", 0x4644A5, 0x464008, nullptr, kNotResource},
    {127, "TCBeingMountedAR", 0x4644A6, 0x46400B, "Being Mounted", 0x4644A5},
    {128, "TCRedChampionAttackAE", 0x4644A9, 0x464008, nullptr, kNotResource},
    {129, "TCRedChampionAttackAR", 0x4644AA, 0x46400B, "Red Champion Attack", 0x4644A9},
    {130, "TCChampionShockwaveAE", 0x4644AD, 0x464404, nullptr, kNotResource},
    {131, "TCChampionShockwaveAR", 0x4644AE, 0x464406, "Champion Shockwave Attack", 0x4644AD},
    {132, "TCRedGuardAssistAE", 0x4644AB, 0x464008, nullptr, kNotResource},
    {133, "TCRedGuardAssistAR", 0x4644AC, 0x46400B, "Red Guard Assist", 0x4644AB},
    {134, "TCDanceOnObeliskAE", 0x46BC49, 0x46444C, nullptr, kNotResource},
    {135, "TCDanceOnObeliskAR", 0x46BC4A, 0x464403, "Dance On Obelisk", 0x46BC49},
    {136, "TCEnemySpottedAE", 0x46BC52, 0x464404, nullptr, kNotResource},
    {137, "TCEnemySpottedAR", 0x46BC53, 0x464406, "Enemy Spotted", 0x46BC52},
    {138, "TCTunnelAE", 0x46BC55, 0x464008, nullptr, kNotResource},
    {139, "TCTunnelAR", 0x46BC54, 0x46400B, "Tunnel", 0x46BC55},
    {140, "TCParkMountAStateR", 0x4644B1, 0x400009, nullptr, kNotResource},
    {141, "TCParkMountAR", 0x4644B0, 0x46400B, "Park Mount", 0x4644B2},
    {142, "TCParkMountAE", 0x4644B2, 0x464008, nullptr, kNotResource},
    {143, "TCSlideForcedAE", 0x46BC8B, 0x46445A, nullptr, kNotResource},
    {144, "TCSlideDirectableAE", 0x46C00A, 0x46445A, nullptr, kNotResource},
    {145, "TCPlummetAE", 0x46C008, 0x464404, nullptr, kNotResource},
    {146, "TCPlummetAR", 0x46C009, 0x464406, "Plummet", 0x46C008},
    {147, "TCThrowAE", 0x46BCA2, 0x464404, nullptr, kNotResource},
    {148, "TCThrowAR", 0x46BCA3, 0x464406, "Throw", 0x46BCA2},
    {149, "TCThrownAE", 0x46BCA4, 0x46C008, nullptr, kNotResource},
    {150, "TCThrownAR", 0x46BCA5, 0x46C009, "Thrown", 0x46BCA4},
    {151, "TCSubduedAR", 0x4644B8, 0x46400B, "Subdued", 0x4644B7},
    {152, "TCSubduedAE", 0x4644B7, 0x464008, nullptr, kNotResource},
    {153, "TCStumbleBackCE", 0x464768, 0x464404, nullptr, kNotResource},
    {154, "TCStumbleBackCR", 0x464767, 0x464406, "Stumble Back", 0x464768},
    {155, "TCChargeAE", 0x46BCEC, 0x46440D, nullptr, kNotResource},
    {156, "TCChargeAR", 0x46BCED, 0x464417, "Charge", 0x46BCEC},
    {157, "TCSweepCommandAE", 0x4644BA, 0x464404, nullptr, kNotResource},
    {158, "TCSweepCommandAR", 0x4644B9, 0x464406, "Sweeping", 0x4644BA},
    {159, "TCShipDrummerAR", 0x4644BC, 0x46400B, "Minion Ship Drummer", 0x4644BD},
    {160, "TCShipDrummerAE", 0x4644BD, 0x464008, nullptr, kNotResource},
    {161, "TCShipOarsmanAR", 0x4644BE, 0x46400B, "Minion Ship Oarsman", 0x4644BF},
    {162, "TCShipOarsmanAE", 0x4644BF, 0x464008, nullptr, kNotResource},
    {163, "TCShipCrowsnestDudeAE", 0x4644C0, 0x464008, nullptr, kNotResource},
    {164, "TCShipCrowsnestDudeAR", 0x4644C1, 0x46400B, "Minion Ship Crow's Nest Dude", 0x4644C0},
    {165, "TCAvatarShipSteerAE", 0x4644C2, 0x464008, nullptr, kNotResource},
    {166, "TCAvatarShipSteerAR", 0x4644C3, 0x46400B, "Avatar Ship Steer", 0x4644C2},
    {167, "TCBullyAR", 0x46BE01, 0x464406, "Bully", 0x46BE02},
    {168, "TCBullyAE", 0x46BE02, 0x464404, nullptr, kNotResource},
    {169, "TCInteractionAStateR", 0x46BE11, 0x400009, nullptr, kNotResource},
    {170, "TCInteractionAR", 0x46BE12, 0x46400B, "Interaction", 0x46BE13},
    {171, "TCInteractionAE", 0x46BE13, 0x464008, nullptr, kNotResource},
    {172, "TCSuckedIntoAR", 0x4644C6, 0x46400B, "Sucked Into", 0x4644C7},
    {173, "TCSuckedIntoAE", 0x4644C7, 0x464008, nullptr, kNotResource},
    {174, "TCSyncAttackAR", 0x4644CA, 0x46400B, "(Work In Progress) Sync Attack", 0x4644CB},
    {175, "TCSyncAttackAE", 0x4644CB, 0x464008, nullptr, kNotResource},
    {176, "TCSyncAttackVictimAR", 0x4644CC, 0x46400B, "(Work In Progress) Sync Attack Victim", 0x4644CD},
    {177, "TCSyncAttackVictimAE", 0x4644CD, 0x464008, nullptr, kNotResource},
    {178, "TCMinionBallistaAR", 0x46BE1E, 0x46400B, "Minion Ballista", 0x46BE1F},
    {179, "TCMinionBallistaAE", 0x46BE1F, 0x464008, nullptr, kNotResource},
    {180, "TCMinionCatapultAR", 0x46BE20, 0x46400B, "Minion Catapult", 0x46BE21},
    {181, "TCMinionCatapultAE", 0x46BE21, 0x464008, nullptr, kNotResource},
    {182, "TCAvatarCatapultAR", 0x46BE22, 0x46400B, "Avatar Catapult Steering", 0x46BE23},
    {183, "TCAvatarCatapultAE", 0x46BE23, 0x464008, nullptr, kNotResource},
    {184, "TCAvatarBallistaAR", 0x46BE24, 0x46BE22, "Avatar Ballista Steering", 0x46BE23},
    {185, "TCFormationCollisionAE", 0x46BE27, 0x464404, nullptr, kNotResource},
    {186, "TCFormationCollisionAR", 0x46BE28, 0x464406, "Formation Collision", 0x46BE27},
};

// Gives each test a filled registry. Objects are created through the registry's functions, so the
// tests cover the creators as well as the ids.
class ActionClassTable : public ::testing::Test {
 protected:
  // Runs before each test. When several tests share a process, the later calls meet ids that are
  // already registered; those registrations are refused and the first entries stay in force.
  void SetUp() override { RegisterActionClasses(); }
};

// Follows each row through the registry, then through a created object, and for resources on to
// the running action they make. An ASSERT that fails ends the whole test, so the rows after it go
// unchecked, while a failed EXPECT lets the loop continue.
TEST_F(ActionClassTable, EveryRowAgainstTheRegistryAndItsObjects) {
  // The two counts together make the loop complete: with both at 186, no table entry lacks an
  // expected row and no row points past the table.
  ASSERT_EQ(ActionClassCount(), 186);
  ASSERT_EQ(sizeof kRows / sizeof kRows[0], 186u);
  for (const Row& row : kRows) {
    // Adds the class name to the failures reported inside this pass; without it a message would
    // not tell which of the 186 rows failed.
    SCOPED_TRACE(row.name);
    // Position 184 reads index 183, which has to be TCAvatarBallistaAR with 0x46BE24.
    EXPECT_EQ(ActionClassIdAt(row.position - 1), row.classId);
    uint32_t base = 0;
    ASSERT_EQ(GetBaseClassId(row.classId, &base), S_OK);
    EXPECT_EQ(base, row.baseId);
    TERef made;
    // Must stop on failure, because the lines below use the object without testing the slot.
    ASSERT_EQ(CreateObjectByClassId(row.classId, made), S_OK);
    // One reference, held by the slot, shows that the creator gave up its own. A creator that
    // skipped its Release would leave 2 here, and the object would outlive the slot.
    EXPECT_EQ(made->GetRefCount(), 1);
    // Matters most for the rows that create a different type: the object made for TCAnimationAR is
    // a TCAnimationActionR and must still call itself TCAnimationAR.
    EXPECT_STREQ(made->GetClassName(), row.name);
    EXPECT_EQ(made->GetClassId(), row.classId);
    EXPECT_EQ(made->GetBaseClassId(), row.baseId);
    // Asks the object, whose chain is compiled into its class, so the root is reached even through
    // bases that are not registered.
    EXPECT_TRUE(made->IsKindOf(0x400009));
    EXPECT_TRUE(made->IsKindOfName("TEObject"));
    // A lower bound only. It catches a size smaller than the root object, not a wrong size for the
    // class itself.
    EXPECT_GE(made->GetInstanceSize(), sizeof(TEObject));
    auto* resource = made.As<TCActionR>();
    // Checked in both directions: a resource row must convert to TCActionR, and a row marked
    // kNotResource must not.
    EXPECT_EQ(resource != nullptr, row.makes != kNotResource);
    if (!resource) {
      // Running actions have TCActionE, 0x464008, in their chain and must also reach its base
      // 0x467005, an id without a row. Other records, such as TCActionSet, skip this check.
      if (made->IsKindOf(0x464008)) {
        EXPECT_TRUE(made->IsKindOf(0x467005));
      }
      // The rest of the pass needs a resource to call, so rows without one end here.
      continue;
    }
    EXPECT_STREQ(resource->GetDisplayName(), row.displayName);
    EXPECT_TRUE(made->IsKindOfName("TActionResource"));
    // Resources and running actions are separate branches below the root, so a resource must never
    // pass for the action it makes.
    EXPECT_FALSE(made->IsKindOfName("TCActionE"));
    TERef entity;
    TERef previous;
    // Sets up a slot that is already in use. Adopt takes over the creation reference, which leaves
    // the count at 1.
    previous.Adopt(new TEObject());
    // The assignment adds a reference, so the old object stands at 2. If CreateActionEntity
    // replaces it properly the count falls back to 1, and previous keeps the object alive so that
    // the count can be read.
    entity = previous.Get();
    resource->CreateActionEntity(entity);
    if (row.makes == kMakesNone) {
      // The slot held the old object before the call, so an empty slot proves that the resource
      // cleared it and did not merely return early.
      EXPECT_FALSE(entity);
    } else {
      ASSERT_TRUE(entity);
      // Compares the exact class and not the kind. For TCWakeUpAR the action must be 0x46446F; a
      // plain TCAnimationAE, its base, would fail.
      EXPECT_EQ(entity->GetClassId(), row.makes);
      EXPECT_EQ(previous->GetRefCount(), 1) << "the slot let its old object go";
    }
  }
}

// Looks at the registry's refusals: an unknown id creates nothing, and a chain of registered bases
// ends where a base has no entry.
TEST_F(ActionClassTable, ClassesOutsideTheTableAreNotCreatable) {
  TERef slot;
  // Starts with an object in the slot, since an empty one could not show whether a failed creation
  // leaves the content alone.
  slot.Adopt(new TEObject());
  TEObject* before = slot.Get();
  EXPECT_EQ(CreateObjectByClassId(0x464447, slot), E_FAIL);  // the step move
  // Compares the pointer, so clearing the slot or putting another object there would both be
  // noticed.
  EXPECT_EQ(slot.Get(), before);
  // Bases of registered classes are among these ids: 0x467003 is the base of TCActionR, 0x467005
  // that of TCActionE and 0x46444c that of TCWakeUpAE. Being named as a base does not make an id
  // creatable.
  for (uint32_t id : {0x467003u, 0x467005u, 0x46400eu, 0x46444cu, 0x46400du})
    EXPECT_EQ(CreateObjectByClassId(id, slot), E_FAIL) << std::hex << id;
  // The registry goes from 0x46BE24 to 0x46BE22, then 0x46400B, then 0x467003. That last id has no
  // entry, so the walk ends before 0x400009 and the answer is false, although IsKindOf on an
  // object of the class answers true.
  EXPECT_FALSE(IsClassDerivedFrom(TCAvatarBallistaAR::kClassId, 0x400009))
      << "the registered chain stops at the unregistered resource base";
  // Here 0x400009 is the base stored in the class's own entry, so no unregistered id lies between
  // them.
  EXPECT_TRUE(IsClassDerivedFrom(TCActionSet::kClassId, 0x400009));
}

// Covers classes that are built with new and have no registry entry. They must report the right id
// and base all the same, because kind tests depend on those and not on the registry.
TEST_F(ActionClassTable, DirectlyMadeClassesKeepTheirIdentity) {
  struct Direct {
    TERef object;
    uint32_t id;
    uint32_t base;
  };
  // Takes ownership of the raw object: Adopt keeps the creation reference, and the record releases
  // it when the rows go out of scope.
  auto make = [](TEObject* raw, uint32_t id, uint32_t base) {
    Direct d;
    d.object.Adopt(raw);
    d.id = id;
    d.base = base;
    return d;
  };
  // Ids and bases are literals, as in kRows. Some rows build on each other: TCShockwaveSAE names
  // 0x46442a as its base, which is the TCGlobalSkillAE row, and TCSpawnAnimationAE names 0x46444c,
  // the TCAnimationAE row.
  const Direct rows[] = {
      make(new TCInterruptAE, 0x46440e, 0x464008),       make(new TCDirectionMoveAE, 0x46440c, 0x46440d),
      make(new TCDirectMoveAE, 0x464443, 0x46440d),      make(new TCStepAE, 0x464447, 0x46440d),
      make(new TCSkidAE, 0x4644c5, 0x46440d),            make(new TCSmartMoveAE, 0x464459, 0x46440d),
      make(new TCHopMoveAE, 0x46be10, 0x46440d),         make(new TCSpecialTurnAE, 0x46445c, 0x464404),
      make(new TCPushBackAE, 0x464462, 0x464404),        make(new TCAnimationAE, 0x46444c, 0x464404),
      make(new TCSpawnAnimationAE, 0x4644a1, 0x46444c),  make(new TCGlobalSkillAE, 0x46442a, 0x464418),
      make(new TCTouchSkillAE, 0x464456, 0x464418),      make(new TCResurrectAE, 0x464467, 0x464419),
      make(new TCShockwaveSAE, 0x46444d, 0x46442a),      make(new TCAMAStateAttributes, 0x464496, 0x400009),
      make(new TCJAJumpArcR, 0x464475, 0x400009),        make(new TCJDynamicTargetWorldPose, 0x4644a4, 0x400009),
      make(new TCActionControl, 0x46400d, 0x467002),     make(new TActionEntityList, 0x467006, 0x40000a),
      make(new TCActionManager, 0x46413a, 0x400009),     make(new TCActionSetList, 0x464139, 0x40000a),
      make(new TCActionListR, 0x464012, 0x467007),       make(new TCActionSetItemList, 0x46413d, 0x40000a),
  };
  for (const Direct& row : rows) {
    SCOPED_TRACE(row.object->GetClassName());
    EXPECT_EQ(row.object->GetClassId(), row.id);
    EXPECT_EQ(row.object->GetBaseClassId(), row.base);
    // Holds for the list classes too, whose direct base is 0x40000a and not the root.
    EXPECT_TRUE(row.object->IsKindOf(0x400009));
    TERef slot;
    // SetUp has already handed direct makers for several of these classes to the game, TCStepAE
    // among them. The failure expected here shows that those makers do not feed the registry.
    EXPECT_EQ(CreateObjectByClassId(row.id, slot), E_FAIL) << "not registered here";
  }
}

// Kind tests on an object follow the bases compiled into its class, by id or by name. The registry
// serves only to create the objects.
TEST_F(ActionClassTable, KindTestsWalkTheCompiledChains) {
  TERef ballista;
  CreateObjectByClassId(0x46be24, ballista);
  // Steps up the whole chain of the ballista resource. It includes 0x467003, where the registry's
  // own walk stops, and goes on to the root 0x400009.
  for (uint32_t id : {0x46be22u, 0x46400bu, 0x467003u, 0x400009u}) EXPECT_TRUE(ballista->IsKindOf(id)) << std::hex << id;
  TERef thrown, drink, edible, collision;
  CreateObjectByClassId(TCThrownAE::kClassId, thrown);
  // TCThrownAE reaches 0x46c008, which is TCPlummetAE, so code that handles a plummeting character
  // also recognizes a thrown one.
  EXPECT_TRUE(thrown->IsKindOf(0x46c008));
  CreateObjectByClassId(TCDrinkAR::kClassId, drink);
  EXPECT_TRUE(drink->IsKindOf(0x464468));
  CreateObjectByClassId(TCEdibleAR::kClassId, edible);
  EXPECT_STREQ(edible.As<TCActionR>()->GetDisplayName(), "");
  CreateObjectByClassId(TCFormationCollisionAR::kClassId, collision);
  // Names are compared without regard to case, so three spellings of TCCustomAR match. The last
  // name belongs to a base further up the chain.
  for (const char* name : {"TCCustomAR", "tccustomar", "TcCuStOmAr", "TActionResource"})
    EXPECT_TRUE(collision->IsKindOfName(name)) << name;
  // A null name is a valid question with the answer false; the walk must not try to compare it.
  EXPECT_FALSE(collision->IsKindOfName(nullptr));
  // One letter away from a name that matches. The comparison has to cover the whole name, and the
  // running action is not a base of the resource.
  EXPECT_FALSE(collision->IsKindOfName("TCCustomAE"));
}

// Writes an object into memory and reads it back into an empty holder, which tests that the class
// found in the archive leads to an object of exactly that class.
TEST_F(ActionClassTable, ArchivedTagRebuildsTheClass) {
  // A slot field of an archive holding a TCAvatarBallistaAR under its tag.
  class Holder : public TEObject {
   public:
    // One call serves both directions: with a writing stream it stores the object in the slot, and
    // with a reading stream it fills the slot.
    void SerializeFields(TEStorageStream* stream) override { stream->SerializeObject(slot, this, 1); }
    TERef slot;
  };
  Holder written;
  // A class deep in the chain is a stricter choice than a direct child of TCActionR: an object
  // rebuilt as its base TCAvatarCatapultAR would fail the id check below.
  written.slot.Adopt(new TCAvatarBallistaAR());
  TEMemoryStream bytes;
  {
    // Lives in its own block, so the writer is gone before the bytes are rewound and read.
    TEWriteStorageStream writer(&bytes);
    written.Serialize(&writer);
  }
  // Writing leaves the position behind the last byte, so the stream has to go back to its start
  // before the reader can find the data.
  bytes.Seek(0, 0);
  // Its slot starts empty, so an object found there after reading can only have come from the
  // archive.
  Holder read;
  TEReadStorageStream reader(&bytes);
  read.Serialize(&reader);
  // Tested before the slot, so that a broken read is reported as such and not as a missing object.
  ASSERT_FALSE(reader.HasFailed());
  ASSERT_TRUE(read.slot);
  EXPECT_EQ(read.slot->GetClassId(), 0x46be24u);
  EXPECT_STREQ(read.slot->GetClassName(), "TCAvatarBallistaAR");
  EXPECT_TRUE(read.slot->IsKindOf(0x46be22));
}

// Drives registration through the installed registrar, the route by which the character classes
// bring in the action classes, after SetUp has already registered the table directly.
TEST_F(ActionClassTable, RegistrationRunsOnceFromTheCharacterClasses) {
  // A second registration keeps the first entries and answers failure for
  // each; the creators still make exactly their class.
  InstallActionClasses();
  RegisterCharacterClasses();
  // Takes the registrar out again, so a later test in the same process does not inherit it.
  SetActionClassRegistrar(nullptr);
  TERef pose;
  ASSERT_EQ(CreateObjectByClassId(TCPoseAR::kClassId, pose), S_OK);
  EXPECT_STREQ(pose.As<TCActionR>()->GetDisplayName(), "Pose");
  // The id is already taken, so the call must fail whatever creator comes with it. Were the entry
  // replaced, the null creator would leave TCPoseAR impossible to create.
  EXPECT_EQ(RegisterObjectClass(TCPoseAR::kClassId, 0x464406, nullptr), E_FAIL);
}

}  // namespace
