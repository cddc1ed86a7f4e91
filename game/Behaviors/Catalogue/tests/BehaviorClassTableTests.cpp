// The behaviour class table against the catalogue: every row's id, base,
// name, ancestry and display name, its registration, the classes that are
// never registered, and the behaviour services it installs.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

namespace {

// Base classes are given by name, not by id, so a base must also appear in kRows or kBases for
// Find to resolve it. In kRows the display name has three meanings: null for a class that is no
// behaviour resource, an empty string for a resource that shows no name, and any other text for
// the exact name expected. Rows in kBases are looked up only for id, name and base, so their
// display name is not compared.
struct Row {
  uint32_t classId;
  const char* name;
  const char* base;
  const char* displayName;  // null for classes that are no behaviour resource
};

// The catalogue, in registration order.
const Row kRows[] = {
    {0x464322, "TCBehaviorModeItem", "TEObject", nullptr},
    {0x464320, "TCBehaviorMode", "TEObject", nullptr},
    {0x46402b, "TCBehaviorResource", "TEObject", ""},
    {0x46402f, "TCBehaviorResourceList", "TEObjectList", nullptr},
    {0x46402a, "TCBehavior", "TEObject", nullptr},
    {0x46408d, "TCBehaviorResourceLink", "TELink", nullptr},
    {0x464078, "TCActionLink", "TEObject", nullptr},
    {0x464038, "TDefaultBehavior", "TCBehavior", nullptr},
    {0x464039, "TDefaultBehaviorR", "TCBehaviorResource", "Default"},
    {0x464042, "TTargetB", "TCBehavior", nullptr},
    {0x464043, "TTargetBR", "TCBehaviorResource", ""},
    {0x464135, "TTBRStopRanges", "TEObject", nullptr},
    {0x464052, "TSkillB", "TCBehavior", nullptr},
    {0x464053, "TSkillBR", "TCBehaviorResource", ""},
    {0x464048, "TAnimBehavior", "TCBehavior", nullptr},
    {0x464049, "TAnimBehaviorR", "TCBehaviorResource", "Animation"},
    {0x46403a, "TMoveBehavior", "TCBehavior", nullptr},
    {0x46403b, "TMoveBehaviorR", "TCBehaviorResource", "Move"},
    {0x464091, "TGoHomeB", "TTargetB", nullptr},
    {0x464092, "TGoHomeBR", "TTargetBR", "Go Home"},
    {0x464900, "TGuardB", "TTargetB", nullptr},
    {0x464901, "TGuardBR", "TTargetBR", "Guard Home"},
    {0x46490e, "TGuardNonBomberB", "TGuardB", nullptr},
    {0x46490f, "TGuardNonBomberBR", "TGuardBR", "Guard Home (Ignore Bombers)"},
    {0x46403c, "TChaseB", "TTargetB", nullptr},
    {0x46403d, "TChaseBR", "TTargetBR", "Chase Enemy"},
    {0x464085, "TChaseAllB", "TTargetB", nullptr},
    {0x464086, "TChaseAllBR", "TTargetBR", "Chase All"},
    {0x4640c9, "TChaseBomberB", "TTargetB", nullptr},
    {0x4640ca, "TChaseBomberBR", "TTargetBR", "Chase Bomber"},
    {0x4640d6, "TChaseUnLuredB", "TTargetB", nullptr},
    {0x4640d7, "TChaseUnLuredBR", "TTargetBR", "Chase UnLured"},
    {0x464089, "TUseItemB", "TTargetB", nullptr},
    {0x46408a, "TUseItemBR", "TTargetBR", ""},
    {0x46406e, "TDrinkBeerB", "TUseItemB", nullptr},
    {0x46406f, "TDrinkBeerBR", "TUseItemBR", "Drink Beer"},
    {0x46408b, "TEatFoodB", "TUseItemB", nullptr},
    {0x46408c, "TEatFoodBR", "TUseItemBR", "Eat Food"},
    {0x464040, "TAttackB", "TCBehavior", nullptr},
    {0x464041, "TAttackBR", "TCBehaviorResource", "Attack"},
    {0x4640cb, "TAttackNonBomberB", "TAttackB", nullptr},
    {0x4640cc, "TAttackNonBomberBR", "TAttackBR", "Attack (Non-Bomber)"},
    {0x46403e, "THealB", "TSkillB", nullptr},
    {0x46403f, "THealBR", "TSkillBR", "Heal"},
    {0x464056, "TResurrectB", "TSkillB", nullptr},
    {0x464057, "TResurrectBR", "TSkillBR", "Resurrect"},
    {0x464054, "TBoltB", "TSkillB", nullptr},
    {0x464055, "TBoltBR", "TSkillBR", "Bolt"},
    {0x464134, "TBoltBMinionSpecificR", "TEObject", nullptr},
    {0x4640a7, "TLureB", "TSkillB", nullptr},
    {0x4640a8, "TLureBR", "TSkillBR", "Lure"},
    {0x4640a9, "TFollowLurerB", "TTargetB", nullptr},
    {0x4640aa, "TFollowLurerBR", "TTargetBR", "Follow Lurer"},
    {0x4640bd, "TCorruptB", "TSkillB", nullptr},
    {0x4640be, "TCorruptBR", "TSkillBR", "Corrupt"},
    {0x4640bf, "TFollowCorrupterB", "TTargetB", nullptr},
    {0x4640c0, "TFollowCorrupterBR", "TTargetBR", "Follow Corrupter"},
    {0x464087, "TMultiBoltB", "TSkillB", nullptr},
    {0x464088, "TMultiBoltBR", "TSkillBR", "MultiBolt"},
    {0x464074, "TTwinMultiBoltB", "TSkillB", nullptr},
    {0x464075, "TTwinMultiBoltBR", "TSkillBR", "MultiBolt (Twin)"},
    {0x464902, "TPanicB", "TMoveBehavior", nullptr},
    {0x464903, "TPanicBR", "TMoveBehaviorR", "Panic"},
    {0x46408f, "TFollowVorthaneB", "TTargetB", nullptr},
    {0x464090, "TFollowVorthaneBR", "TTargetBR", "Follow Vorthane"},
    {0x464109, "TFollowEnemyB", "TTargetB", nullptr},
    {0x46410a, "TFollowEnemyBR", "TTargetBR", "Follow Enemy"},
    {0x46404a, "TPeeB", "TMoveBehavior", nullptr},
    {0x46404b, "TPeeBR", "TMoveBehaviorR", "Pee"},
    {0x464076, "TAvoidB", "TMoveBehavior", nullptr},
    {0x464077, "TAvoidBR", "TMoveBehaviorR", ""},
    {0x46404e, "TAvoidVorthaneB", "TAvoidB", nullptr},
    {0x46404f, "TAvoidVorthaneBR", "TAvoidBR", "Avoid Vorthane"},
    {0x464050, "TAvoidEnemyB", "TAvoidB", nullptr},
    {0x464051, "TAvoidEnemyBR", "TAvoidBR", "Avoid Enemy"},
    {0x464070, "TAvoidBombB", "TAvoidB", nullptr},
    {0x464071, "TAvoidBombBR", "TAvoidBR", "Avoid Bomb"},
    {0x464072, "TAvoidPushableB", "TAvoidB", nullptr},
    {0x464073, "TAvoidPushableBR", "TAvoidBR", "Avoid Pushable"},
    {0x464906, "TAnnounceB", "TCBehavior", nullptr},
    {0x464907, "TAnnounceBR", "TCBehaviorResource", "Announce"},
    {0x464908, "TConverseB", "TCBehavior", nullptr},
    {0x464909, "TConverseBR", "TCBehaviorResource", "Converse"},
    {0x464058, "TAttachB", "TCBehavior", nullptr},
    {0x464059, "TAttachBR", "TCBehaviorResource", "Attach"},
    {0x464060, "TShakeB", "TSkillB", nullptr},
    {0x464061, "TShakeBR", "TSkillBR", "Shake"},
    {0x464062, "TShockwaveB", "TSkillB", nullptr},
    {0x464063, "TShockwaveBR", "TSkillBR", "Shockwave"},
    {0x464064, "TConsumeB", "TSkillB", nullptr},
    {0x464065, "TConsumeBR", "TSkillBR", "Consume"},
    {0x464069, "TChargeB", "TCBehavior", nullptr},
    {0x46406a, "TChargeBR", "TCBehaviorResource", "Old Charge (Obsolete)"},
    {0x4640c2, "TUnicornChargeB", "TChargeB", nullptr},
    {0x4640c3, "TUnicornChargeBR", "TChargeBR", "Old Unicorn charge (Obsolete)"},
    {0x464080, "TTargetCorpseB", "TTargetB", nullptr},
    {0x464081, "TTargetCorpseBR", "TTargetBR", "Target Corpse"},
    {0x464145, "TAnimationTriggerBR", "TAnimBehaviorR", "Animation Trigger"},
    {0x464146, "TAnimationTriggerB", "TAnimBehavior", nullptr},
    {0x46407d, "TDeadB", "TCBehavior", nullptr},
    {0x4640c6, "THoldB", "TCBehavior", nullptr},
    {0x464144, "TPossessB", "TCBehavior", nullptr},
    {0x46407f, "TResurrectedB", "TCBehavior", nullptr},
    {0x464099, "TGraspB", "TCBehavior", nullptr},
    {0x464098, "TGraspBR", "TCBehaviorResource", "Grasp"},
    {0x46409b, "TSleepB", "TCBehavior", nullptr},
    {0x46409a, "TSleepBR", "TCBehaviorResource", "Sleep"},
    {0x46409d, "TAttackMoveB", "TCBehavior", nullptr},
    {0x46409c, "TAttackMoveBR", "TCBehaviorResource", "Attack Move"},
    {0x4640a2, "TAMBStateAttributes", "TEObject", nullptr},
    {0x46409e, "TJumpBR", "TCBehaviorResource", "Jump"},
    {0x46409f, "TJumpB", "TCBehavior", nullptr},
    {0x4640bb, "TCWayPointTable", "TEObject", nullptr},
    {0x4640c4, "TGreenMinionAttackB", "TMinionBehavior", nullptr},
    {0x4640c5, "TGreenMinionAttackBR", "TMinionBehaviorR", "Green Minion Attack"},
    {0x4640c8, "TEnchantedB", "TCBehavior", nullptr},
    {0x4640c7, "TEnchantedBR", "TCBehaviorResource", "Enchanted"},
    {0x4640cd, "TTeleportToTowerB", "TCBehavior", nullptr},
    {0x4640ce, "TTeleportToTowerBR", "TCBehaviorResource", "Return to Tower"},
    {0x4640d1, "TSandwormB", "TCBehavior", nullptr},
    {0x4640d2, "TSandwormBR", "TCBehaviorResource", "Sandworm"},
    {0x4640d3, "TGreenMinionGuardB", "TPlayerTaskB", nullptr},
    {0x4640d4, "TGreenMinionGuardBR", "TCBehaviorResource", "Green Minion Guard (DEPRECATED!)"},
    {0x4640e1, "TTeleportB", "TCBehavior", nullptr},
    {0x4640da, "TBlueMinionResurrectB", "TPlayerTaskB", nullptr},
    {0x4640db, "TBlueMinionResurrectBR", "TCBehaviorResource", "Blue Minion Resurrect"},
    {0x4640dd, "TMinionResurrectedB", "TCBehavior", nullptr},
    {0x4640de, "TMinionResurrectedBR", "TCBehaviorResource", "Minion Resurrected"},
    {0x46490b, "TConfusedB", "TCBehavior", nullptr},
    {0x46490c, "TStopB", "TCBehavior", nullptr},
    {0x4640eb, "THurtingToeB", "TCBehavior", nullptr},
    {0x4640ec, "THurtingToeBR", "TCBehaviorResource", ""},
    {0x4640fc, "TGreenMinionCritterChaseB", "TChaseB", nullptr},
    {0x4640fd, "TGreenMinionCritterChaseBR", "TChaseBR", "Green Minion Critter Chase"},
    {0x4640fa, "TGreenMinionCritterAttackB", "TAttackB", nullptr},
    {0x4640fb, "TGreenMinionCritterAttackBR", "TAttackBR", "Green Minion Critter Attack"},
    {0x464106, "TMouseTrapSlaveB", "TCBehavior", nullptr},
    {0x46410b, "TPeeOnTargetB", "TCBehavior", nullptr},
    {0x46410c, "TPeeOnTargetBR", "TCBehaviorResource", "Pee On Target"},
    {0x46410d, "TPeeOnTargetFilterR", "TEObject", nullptr},
    {0x46410f, "TPeeOnTargetResponseB", "TCBehavior", nullptr},
    {0x46410e, "TPeeOnTargetResponseR", "TEObject", nullptr},
    {0x464116, "TGoalGraphLostB", "TCBehavior", nullptr},
    {0x464117, "TGoalGraphLostBR", "TCBehaviorResource", "Lost(Goal Graph)"},
    {0x46bc2a, "TFormationB", "TCBehavior", nullptr},
    {0x46bc28, "TFormationMoveB", "TFormationBaseAttackB", nullptr},
    {0x46bc2d, "TFormationBaseAttackB", "TFormationB", nullptr},
    {0x46bc29, "TFormationAttackB", "TFormationBaseAttackB", nullptr},
    {0x46bc2f, "TFormationLockMoveB", "TFormationB", nullptr},
    {0x46bc31, "TFormationPanicB", "TFormationB", nullptr},
    {0x46bc83, "TFormationSkillB", "TFormationB", nullptr},
    {0x46bc88, "TFormationBoltB", "TFormationSkillB", nullptr},
    {0x46405c, "TFallB", "TCBehavior", nullptr},
    {0x46405d, "TFallBR", "TCBehaviorResource", "Plummet"},
    {0x46902b, "TDeadBR", "TCBehaviorResource", "Dead"},
    {0x464123, "TCatchMountB", "TPlayerTaskB", nullptr},
    {0x464124, "TCatchMountBR", "TCBehaviorResource", "Catch Mount"},
    {0x464125, "TCatchMountVictimB", "TCBehavior", nullptr},
    {0x464126, "TCatchMountVictimBR", "TCBehaviorResource", ""},
    {0x464129, "TPreDismountB", "TCBehavior", nullptr},
    {0x46412a, "TDismountB", "TCBehavior", nullptr},
    {0x464130, "TDismountBR", "TCBehaviorResource", "Dismount"},
    {0x46412b, "TDismountIntoGateB", "TCBehavior", nullptr},
    {0x464131, "TSmartAvoidB", "TCBehavior", nullptr},
    {0x464132, "TSmartAvoidBR", "TCBehaviorResource", "Smart Avoid"},
    {0x46bc3b, "TMinionMagnetB", "TCBehavior", nullptr},
    {0x46bcb8, "TEnemySpottedBR", "TCBehaviorResource", "Enemy Spotted"},
    {0x46bc51, "TEnemySpottedB", "TCBehavior", nullptr},
    {0x46bc66, "THideInGnomeHoleBR", "TCBehaviorResource", "Hide In A Gnome Hole"},
    {0x46bc65, "THideInGnomeHoleB", "TCBehavior", nullptr},
    {0x46bc6d, "TStealFromGroundB", "TCBehavior", nullptr},
    {0x46bc6e, "TStealFromGroundBR", "TCBehaviorResource", "Steal From Ground"},
    {0x46bc6f, "TFormationBR", "TCBehaviorResource", ""},
    {0x46bc70, "TFormationBaseAttackBR", "TFormationBR", ""},
    {0x46bc71, "TFormationAttackBR", "TFormationBaseAttackBR", "Formation Attack"},
    {0x46bc72, "TFormationLockMoveBR", "TFormationBR", "Formation Lock Move"},
    {0x46bc73, "TFormationPanicBR", "TFormationBR", "Formation Panic [Obsolete]"},
    {0x46bc74, "TFormationMoveBR", "TFormationBaseAttackBR", "Formation Move"},
    {0x46bc82, "TFormationSkillBR", "TFormationBR", ""},
    {0x46bc87, "TFormationBoltBR", "TFormationSkillBR", "Formation Bolt"},
    {0x464142, "TParkedMountBR", "TCBehaviorResource", "Parked Mount"},
    {0x464143, "TParkedMountB", "TCBehavior", nullptr},
    {0x464a01, "TCBehaviorResourceRWHelper", "TEObject", nullptr},
    {0x464a02, "TCBehaviorResourceScripting", "TEObject", nullptr},
    {0x46c000, "TScriptedMovementBE", "TCBehavior", nullptr},
    {0x46c001, "TScriptedMovementBR", "TCBehaviorResource", "Scripted Movement"},
    {0x464330, "TSlideB", "TCBehavior", nullptr},
    {0x46432f, "TSlideBR", "TCBehaviorResource", "Slide"},
    {0x469007, "TRetrievePB", "TPlayerTaskB", nullptr},
    {0x46bc9e, "TRetrievePBR", "TCBehaviorResource", "Retrieve"},
    {0x46bca6, "TThrownB", "TCBehavior", nullptr},
    {0x464149, "TGreenNonCharAttachBR", "TAttachBR", "Green Attach (Non-Char)"},
    {0x464148, "TGreenNonCharAttachB", "TAttachB", nullptr},
    {0x46414b, "TSubduedBR", "TCBehaviorResource", "Subdued"},
    {0x46414a, "TSubduedB", "TCBehavior", nullptr},
    {0x46bcd9, "TStumbleBackBR", "TCBehaviorResource", "Stumble Back"},
    {0x46bcda, "TStumbleBackBE", "TCBehavior", nullptr},
    {0x46bcea, "TNewChargeBE", "TCBehavior", nullptr},
    {0x46bceb, "TNewChargeBR", "TCBehaviorResource", "Charge"},
    {0x464159, "TSubduedFollowBR", "TTargetBR", "Subdued Follow"},
    {0x46415a, "TSubduedFollowB", "TTargetB", nullptr},
    {0x464161, "TWebCocoonedBR", "TCBehaviorResource", "Web Cocooned"},
    {0x464162, "TWebCocoonedB", "TCBehavior", nullptr},
    {0x4644c4, "TSteerShipBE", "TCBehavior", nullptr},
    {0x464163, "TInteractionBR", "TCBehaviorResource", "Interaction"},
    {0x464164, "TInteractionB", "TCBehavior", nullptr},
    {0x464165, "TSuckedIntoBR", "TCBehaviorResource", "Sucked Into"},
    {0x464166, "TSuckedIntoB", "TCBehavior", nullptr},
    {0x464168, "TSuckIntoCharacterBufferTrackerR", "TEObject", nullptr},
    {0x464169, "TSyncAttackBR", "TCBehaviorResource", "(Work In Progress) Sync Attack"},
    {0x46416a, "TSyncAttackB", "TCBehavior", nullptr},
    {0x46416b, "TSyncAttackVictimBR", "TCBehaviorResource", "(Work In Progress) Sync Attack Victim"},
    {0x46416c, "TSyncAttackVictimB", "TCBehavior", nullptr},
    {0x46902d, "TPushPBR", "TCBehaviorResource", "Push"},
    {0x46902e, "TTransportPBR", "TCBehaviorResource", "Transport"},
    {0x46be2c, "TSuspendBR", "TCBehaviorResource", "Suspend"},
    {0x46be2d, "TSuspendBE", "TCBehavior", nullptr},
};

// Bases without a row of their own, with their own bases.
const Row kBases[] = {
    {0x400009, "TEObject", "", nullptr},
    {0x40000a, "TEObjectList", "TEObject", nullptr},
    {0x400042, "TELink", "TEObject", nullptr},
    {0x46402c, "TMinionBehavior", "TCBehavior", nullptr},
    {0x46402d, "TMinionBehaviorR", "TCBehaviorResource", nullptr},
    {0x46004d, "TPlayerTaskB", "TCBehavior", nullptr},
};

// The classes that are never registered: their users make them directly.
const uint32_t kUnregistered[] = {0x464083, 0x464084, 0x464095, 0x46406d, 0x464082, 0x46c025, 0x4640ab,
                                  0x4640b7, 0x4640b8, 0x4640dc, 0x4640c1, 0x46412f, 0x464034, 0x464035,
                                  0x464033, 0x464321, 0x464323, 0x464329, 0x46405a, 0x46405b};

// Scans linearly for an exact, case-sensitive match, kRows first and then kBases, and returns null
// for an unknown name. The result points into the static arrays, so it stays valid for the whole
// run.
const Row* Find(const std::string& name) {
  for (const Row& row : kRows)
    if (name == row.name) return &row;
  // The fallback lets a row name a base that has no table row, such as TPlayerTaskB or TEObject;
  // without it the ancestry of those classes would stop short.
  for (const Row& row : kBases)
    if (name == row.name) return &row;
  return nullptr;
}

// Collects the row itself and then each ancestor up to TEObject, whose empty base name ends the
// walk. TGuardNonBomberB gives five entries: itself, TGuardB, TTargetB, TCBehavior and TEObject.
// The row is stored by address, so it has to outlive the result.
std::vector<const Row*> Chain(const Row& row) {
  std::vector<const Row*> chain;
  // A base name that Find does not know also ends the loop, leaving a shorter chain with no error.
  // The test asserts the direct base of each row, and as those bases have rows too, a gap further
  // up shows at the row which names it. A cycle among the names would never end.
  for (const Row* at = &row; at; at = *at->base ? Find(at->base) : nullptr) chain.push_back(at);
  return chain;
}

// Gives the lower-case form in which IsKindOfName is asked for a class name below.
std::string Lower(const char* text) {
  std::string out(text);
  // The step through unsigned char is needed because tolower is undefined for negative values,
  // which a plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Ids handed to MinionCreators, in call order and with repeats kept. It is filled by the suite's
// single registration and never cleared, so one more registration with this lookup would double it
// and fail the size check in the minion test.
std::vector<uint32_t> g_asked;
// Makes a class that belongs to no minion row, so it serves only as a creator that is not null.
// Tests that create objects by id therefore keep to ids outside the minion set.
void MinionMade(TERef& out) { TECreateObject<TDefaultBehavior>(out); }
// Answers each id with a creator instead of null, so which ids get asked is decided by the
// registration alone. The answer itself filters nothing, and a row asked by mistake shows up in
// g_asked.
TECreatorFn MinionCreators(uint32_t classId) {
  g_asked.push_back(classId);
  return &MinionMade;
}

// The tests share one registration, and its effects stay in place for the rest of the process.
// None of them changes the table or g_asked, so they do not depend on the order in which they run.
class BehaviorClassTable : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each test. A per-test SetUp would
  // append the minion ids to g_asked again for each test.
  static void SetUpTestSuite() { RegisterBehaviorClassTable(&MinionCreators); }
};

// Takes each object from the row's own creator instead of the class registry, so the ten minion
// rows are checked with their table creators and not with MinionMade.
TEST_F(BehaviorClassTable, EveryRowMatchesTheCatalogueWithItsWholeAncestry) {
  // Stops the build when the catalogue and the declared count differ, which also keeps the index i
  // within kRows in the loop below.
  static_assert(std::size(kRows) == kBehaviorClassRowCount);
  const TBehaviorClassRow* table = GetBehaviorClassRows();
  // Detects an id that occurs twice: insert reports false for a value already present, and the
  // test goes on to the remaining rows.
  std::set<uint32_t> ids;
  for (int32_t i = 0; i < kBehaviorClassRowCount; ++i) {
    // Both tables are paired by position, so the order is checked along with the content. One row
    // inserted or moved in only one of them makes the ids of the rows after it mismatch too.
    const Row& row = kRows[i];
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(ids.insert(table[i].classId).second) << "registered once";
    EXPECT_EQ(table[i].classId, row.classId);
    // The expected base id is derived from the name: TGoHomeB names TTargetB, whose row gives
    // 0x464042, and that must be the table's baseClassId.
    const Row* base = Find(row.base);
    // An assertion that ends the test is needed here, since base is dereferenced in the next check
    // and again for the object's own base id.
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(table[i].baseClassId, base->classId);

    // Declared inside the loop, so each object is released before the next row and the reference
    // count below starts afresh.
    TERef made;
    table[i].creator(made);
    ASSERT_TRUE(made);
    // The creator must hand over exactly one reference, the one made holds. A higher count would
    // mean an object that is not freed when made goes out of scope.
    EXPECT_EQ(made->GetRefCount(), 1);
    EXPECT_EQ(made->GetClassId(), row.classId);
    EXPECT_EQ(made->GetBaseClassId(), base->classId);
    EXPECT_STREQ(made->GetClassName(), row.name);
    // The chain starts with the row itself, so an object must count as its own kind as well as
    // that of each ancestor, by id and by lower-case name.
    for (const Row* ancestor : Chain(row)) {
      EXPECT_TRUE(made->IsKindOf(ancestor->classId)) << ancestor->name;
      EXPECT_TRUE(made->IsKindOfName(Lower(ancestor->name).c_str())) << ancestor->name;
    }
    // Zero, null and the empty name must match nothing. The walk up the bases ends at TEObject,
    // which has no base, and that end must not be taken for a match with an empty question.
    EXPECT_FALSE(made->IsKindOf(0));
    EXPECT_FALSE(made->IsKindOfName(nullptr));
    EXPECT_FALSE(made->IsKindOfName(""));
    // Ties the null display names to the real ancestry in both directions: a behaviour given a
    // display name fails, and so does a resource given null. TTargetBR, with an empty string, is
    // still expected to be a resource.
    const bool resource = made->IsKindOf(TCBehaviorResource::kClassId);
    EXPECT_EQ(resource, row.displayName != nullptr);
    if (resource) {
      // The comparison sits behind the kind check because only a TCBehaviorResource has a display
      // name to ask for.
      EXPECT_STREQ(made.As<TCBehaviorResource>()->GetDisplayName(), row.displayName);
    }
  }
}

// Spot checks on objects created through the registry by id, with negative cases that the
// catalogue test lacks: that one proves what a class descends from, not which sibling families it
// stays out of.
TEST_F(BehaviorClassTable, FamiliesAndTaskBehavioursKeepTheirOwnBases) {
  struct Case {
    uint32_t classId;
    uint32_t kindOf;
    bool expected;
  };
  // TGuardNonBomberB descends from TGuardB and TTargetB but not from TChaseB, although both
  // families target. TFormationBoltBR climbs through TFormationSkillBR and TFormationBR to
  // TCBehaviorResource. Four behaviours descend from TPlayerTaskB, while the resources 0x4640d4
  // and 0x464124 that go with two of them do not. The last two cases keep behaviours and their
  // resources in separate families.
  const Case cases[] = {
      {0x46490e, 0x464900, true},  {0x46490e, 0x464042, true},  {0x46490e, 0x46403c, false},  // guard, not chase
      {0x46bc87, 0x46bc82, true},  {0x46bc87, 0x46bc6f, true},  {0x46bc87, 0x46402b, true},
      {0x4640d3, 0x46004d, true},  {0x4640da, 0x46004d, true},  {0x464123, 0x46004d, true},
      {0x469007, 0x46004d, true},  {0x4640d4, 0x46004d, false}, {0x464124, 0x46004d, false},
      {0x46402b, 0x46402a, false}, {0x464038, 0x46402b, false},
  };
  for (const Case& c : cases) {
    TERef made;
    // Must end the test on failure, because made would be empty and the next line dereferences it.
    // The id is printed in hexadecimal to match the tables.
    ASSERT_EQ(CreateObjectByClassId(c.classId, made), S_OK) << std::hex << c.classId;
    EXPECT_EQ(made->IsKindOf(c.kindOf), c.expected) << std::hex << c.classId << " " << c.kindOf;
  }
}

// Reads what the registration left in g_asked, so it checks the questions put to the lookup and
// creates no object.
TEST_F(BehaviorClassTable, MinionRowsTakeTheMinionModulesCreatorsAndOnlyThey) {
  // The set drops order and repeats, so this first comparison is about membership alone.
  const std::set<uint32_t> asked(g_asked.begin(), g_asked.end());
  // Five behaviour and resource pairs. A minion-like name is not enough to be listed:
  // TGreenMinionGuardB and TBlueMinionResurrectB are ordinary rows and must not be asked for.
  const std::set<uint32_t> minion = {0x4640c4, 0x4640c5, 0x4640dd, 0x4640de, 0x4640fc,
                                     0x4640fd, 0x4640fa, 0x4640fb, 0x464149, 0x464148};
  EXPECT_EQ(asked, minion);
  // Finds what the set comparison hides: an id asked twice leaves the sets equal but makes the
  // vector longer than ten.
  EXPECT_EQ(g_asked.size(), minion.size());
}

// Creation by id must fail with E_FAIL and leave the reference empty. The registry is shared by
// the process, so a test elsewhere that registered one of these ids would make this one fail.
TEST_F(BehaviorClassTable, UnregisteredClassesCannotBeCreatedById) {
  for (uint32_t id : kUnregistered) {
    TERef made;
    EXPECT_EQ(CreateObjectByClassId(id, made), E_FAIL) << std::hex << id;
    EXPECT_FALSE(made);
  }
}

// Goes through the installed behaviour services, which reach further than the registry: 0x46406d
// is made here although kUnregistered lists it as impossible to create by id. The same reference
// is reused, so each successful call must also replace the object already held.
TEST_F(BehaviorClassTable, ServicesMakeRegisteredAndDirectlyMadeBehaviours) {
  TERef made;
  MakeBehaviorById(TBoneAttachedB::kClassId, made);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetClassId(), TBoneAttachedB::kClassId);
  MakeBehaviorById(TDefaultBehavior::kClassId, made);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetClassId(), TDefaultBehavior::kClassId);
  MakeBehaviorById(0x46406d, made);  // the drive-back, made by the characters through the services
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetClassId(), 0x46406du);
  // A borrowed pointer, valid because made still holds the object. An unknown id must leave the
  // caller's reference as it was, neither cleared nor replaced, and comparing addresses shows
  // that.
  TEObject* before = made.Get();
  MakeBehaviorById(0x46fffe, made);  // a class nobody knows
  EXPECT_EQ(made.Get(), before);
}

}  // namespace
