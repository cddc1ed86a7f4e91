// The player unit's class table: every class answers its id, its direct
// base's id and its name, the name and id tests up its chain in any letter
// case, and the classes made by id come out of the registry with their
// factories' defaults.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <limits>
#include <string>

#include "base/System/EBaseLibrary.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Characters/Core/CharacterEffectList.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Entity/Core/LocalEntityList.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerClassTable.h"
#include "game/Player/Spells/MinionSpell.h"
#include "game/Player/Spells/PossessionSpell.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZView.h"
#include "kz/World/KZPlayerControl.h"
#include "render/Resources/REResourceLink.h"

namespace {

// Compares the player module's class table with an independent list of expected ids, bases, names
// and task kinds, then creates the creatable classes through the registry and checks the objects
// themselves. The fixture starts the base library and registers effect, behaviour and player
// classes before each test, and shuts the library down afterwards. Find reads the static table and
// Make goes through the registry, so a class has to agree in both places. Further tests cover the
// odd base id of the staged spell and the defaults that new objects start with.
constexpr uint32_t kMinionBehaviorClassId = 0x46402c;
constexpr float kInf = std::numeric_limits<float>::infinity();

// One expected class. The base is given both as id and as name because the two are tested by
// different calls, IsKindOf and IsKindOfName. When a class is added to the module's table it needs
// a row here as well, or the count check fails.
struct Row {
  uint32_t classId;
  uint32_t baseClassId;
  const char* name;
  const char* baseName;
  // False for classes the test does not create by id; for those rows only the table entry is
  // compared.
  bool madeById;
  // Doubles as a switch: a row with 0 or more also gets its task defaults checked, so a new task
  // class left at -1 would skip them.
  int32_t taskKind;  // -1: not a task
};

// The unit's table as the game defines it; the equip task answers 19, the
// kind the equip command creates it by.
const Row kRows[] = {
    {0x41050b, TEObject::kClassId, "TREKeyFrameCallback", "TEObject", false, -1},
    {0x460013, TKZEntity::kClassId, "TGroupE", "TKZEntity", false, -1},
    {0x46002a, 0x4000046, "TPlayerI", "TKZImage", true, -1},
    {0x46002b, TKZView::kClassId, "TPlayerV", "TKZView", true, -1},
    {0x460038, TEObject::kClassId, "TPlayerTask", "TEObject", false, -1},
    {0x460045, TEObject::kClassId, "TBonusData", "TEObject", false, -1},
    {0x460047, TEObject::kClassId, "TGameStatistics", "TEObject", false, -1},
    {0x46004a, 0x46004d, "TTriggerPB", "TPlayerTaskB", true, -1},
    {0x46004d, TCBehavior::kClassId, "TPlayerTaskB", "TCBehavior", false, -1},
    {0x46004e, TEObject::kClassId, "TPlayerTower", "TEObject", false, -1},
    {0x4600cb, TEObject::kClassId, "TCheatManagerProxyV", "TEObject", false, -1},
    {0x460131, TEObject::kClassId, "TFlagBearerFailure", "TEObject", true, -1},
    {0x460132, TEObjectList::kClassId, "TFlagBearerFailureList", "TEObjectList", false, -1},
    {0x464015, TLocalEntityList::kClassId, "TCharacterListE", "TLocalEntityList", false, -1},
    {0x46402f, TEObjectList::kClassId, "TCBehaviorResourceList", "TEObjectList", true, -1},
    {0x464035, TEObjectList::kClassId, "TCBehaviorList", "TEObjectList", false, -1},
    {0x464036, 0x464015, "TMinionListE", "TCharacterListE", false, -1},
    {0x4640d3, 0x46004d, "TGreenMinionGuardB", "TPlayerTaskB", true, -1},
    {0x4640d4, TCBehaviorResource::kClassId, "TGreenMinionGuardBR", "TCBehaviorResource", false, -1},
    {0x4640da, 0x46004d, "TBlueMinionResurrectB", "TPlayerTaskB", true, -1},
    {0x4640db, TCBehaviorResource::kClassId, "TBlueMinionResurrectBR", "TCBehaviorResource", false, -1},
    {0x464123, 0x46004d, "TCatchMountB", "TPlayerTaskB", true, -1},
    {0x464124, TCBehaviorResource::kClassId, "TCatchMountBR", "TCBehaviorResource", false, -1},
    {0x469001, 0x460038, "TTriggerPT", "TPlayerTask", true, 3},
    {0x469002, 0x460038, "TAttackPT", "TPlayerTask", true, 4},
    {0x469007, 0x46004d, "TRetrievePB", "TPlayerTaskB", true, -1},
    {0x469008, 0x460038, "TRetrievePT", "TPlayerTask", true, 5},
    {0x46900c, 0x460038, "TAbsorbPT", "TPlayerTask", true, 23},
    {0x46900d, 0x460038, "TTeleportToTowerPT", "TPlayerTask", true, 11},
    {0x46900e, 0x46004d, "TTeleportToTowerPB", "TPlayerTaskB", true, -1},
    {0x46900f, 0x460038, "TPushPT", "TPlayerTask", true, 15},
    {0x469010, 0x46004d, "TPushPB", "TPlayerTaskB", true, -1},
    {0x469011, 0x460038, "TGuardPT", "TPlayerTask", true, 2},
    {0x469013, 0x460038, "TTransformPT", "TPlayerTask", true, 10},
    {0x469014, 0x46004d, "TAbsorbPB", "TPlayerTaskB", true, -1},
    {0x469015, 0x46004d, "TPlungeInSmelterPB", "TPlayerTaskB", true, -1},
    {0x469016, 0x46004d, "TTransformPB", "TPlayerTaskB", true, -1},
    {0x469019, 0x460038, "TTurnWheelPT", "TPlayerTask", true, 25},
    {0x46901a, 0x46004d, "TTurnWheelPB", "TPlayerTaskB", true, -1},
    {0x46901b, 0x46a007, "TDrinkPB", "TUseItemPB", true, -1},
    {0x46901c, 0x460038, "TDrinkPT", "TPlayerTask", true, 20},
    {0x46901d, 0x460038, "TTransportPT", "TPlayerTask", true, 29},
    {0x46901e, 0x46004d, "TTransportPB", "TPlayerTaskB", true, -1},
    {0x46901f, 0x460038, "TBlueMinionResurrectPT", "TPlayerTask", true, 28},
    {0x469022, 0x460038, "TLostPT", "TPlayerTask", true, 33},
    {0x469023, 0x460038, "TCatchMountPT", "TPlayerTask", true, 35},
    {0x469024, 0x460038, "TChangeOutfitPT", "TPlayerTask", true, 36},
    {0x469025, 0x46004d, "TChangeOutfitPB", "TPlayerTaskB", true, -1},
    {0x469026, 0x460038, "TControlMachinePT", "TPlayerTask", true, 34},
    {0x469027, 0x46004d, "TControlMachinePB", "TPlayerTaskB", true, -1},
    {0x46902d, TCBehaviorResource::kClassId, "TPushPBR", "TCBehaviorResource", false, -1},
    {0x46902e, TCBehaviorResource::kClassId, "TTransportPBR", "TCBehaviorResource", false, -1},
    {0x46a001, 0x46004d, "TMoveCharacterPB", "TPlayerTaskB", true, -1},
    {0x46a002, 0x460038, "TMoveCharacterPT", "TPlayerTask", true, 26},
    {0x46a007, 0x46004d, "TUseItemPB", "TPlayerTaskB", false, -1},
    {0x46a008, 0x46a007, "TEatPB", "TUseItemPB", true, -1},
    {0x46a009, 0x460038, "TEatPT", "TPlayerTask", true, 30},
    {0x46a00a, 0x46004d, "TSacrificePB", "TPlayerTaskB", true, -1},
    {0x46a00b, 0x460038, "TSacrificePT", "TPlayerTask", true, 31},
    {0x46a010, 0x46004d, "TEquipPB", "TPlayerTaskB", true, -1},
    {0x46a011, 0x460038, "TEquipPT", "TPlayerTask", true, 19},
    {0x46b07b, TCEffect::kClassId, "TCHaloChargingEffect", "TCEffect", true, -1},
    {0x46b07c, TCEffect::kClassId, "TCHaloStartingEffect", "TCEffect", true, -1},
    {0x46b07d, TCEffect::kClassId, "TCMinionMissileEffect", "TCEffect", true, -1},
    {0x46bc39, 0x460038, "TAttackFormationPT", "TPlayerTask", true, 37},
    {0x46bc3a, TLocalEntityList::kClassId, "TFocusHateList", "TLocalEntityList", false, -1},
    {0x46bc47, 0x460038, "TPossessionObeliskPT", "TPlayerTask", true, 38},
    {0x46bc4b, kMinionBehaviorClassId, "TDanceRoundPossessionObeliskMB", "TMinionBehavior", true, -1},
    {0x46bc4c, kMinionBehaviorClassId, "TLockIdleMB", "TMinionBehavior", true, -1},
    {0x46bc4d, 0x460038, "TLockIdlePT", "TPlayerTask", true, 39},
    {0x46bc9e, TCBehaviorResource::kClassId, "TRetrievePBR", "TCBehaviorResource", false, -1},
    {0x46bcbb, TEObject::kClassId, "TPlayerSpellManager", "TEObject", true, -1},
    {0x46bcbc, TEObject::kClassId, "TPlayerSpellSettingsLibrary", "TEObject", true, -1},
    {0x46bcbd, 0x46bcbe, "TWhipSpellSettings", "TPreviewableSpellSettings", true, -1},
    {0x46bcbe, TEObject::kClassId, "TPreviewableSpellSettings", "TEObject", false, -1},
    {0x46bcc0, 0x46bcd7, "TWhipSpellGlobalSettings", "TSpellGlobalSettings", true, -1},
    {0x46bcc1, TEObjectList::kClassId, "TPreviewableSpellSettingsList", "TEObjectList", true, -1},
    {0x46bcc2, TEObjectList::kClassId, "TPlayerSpellSettingsArchive", "TEObjectList", true, -1},
    {0x46bcc3, 0x46bcc9, "TTargetSpellSettings", "TPlayerSpellSettings", true, -1},
    {0x46bcc4, 0x46bcd7, "TTargetSpellGlobalSettings", "TSpellGlobalSettings", true, -1},
    {0x46bcc5, 0x46bcc9, "THaloSpellSettings", "TPlayerSpellSettings", true, -1},
    {0x46bcc6, 0x46bcd7, "THaloSpellGlobalSettings", "TSpellGlobalSettings", true, -1},
    {0x46bcc7, 0x46bcc9, "TMinionSpellSettings", "TPlayerSpellSettings", true, -1},
    {0x46bcc8, 0x46bcd7, "TMinionSpellGlobalSettings", "TSpellGlobalSettings", true, -1},
    {0x46bcc9, 0x46bcbe, "TPlayerSpellSettings", "TPreviewableSpellSettings", true, -1},
    {0x46bcca, 0x46bccb, "TWhipSpell", "TPlayerStagedSpell", true, -1},
    {0x46bccb, 0x46bccb, "TPlayerStagedSpell", "TPlayerSpell", false, -1},
    {0x46bccc, 0x46bccb, "TTargetSpell", "TPlayerStagedSpell", true, -1},
    {0x46bccd, 0x46bccb, "THaloSpell", "TPlayerStagedSpell", true, -1},
    {0x46bcce, 0x46bccb, "TMinionSpell", "TPlayerStagedSpell", true, -1},
    {0x46bcd0, 0x46bcbe, "TPossessionSpellSettings", "TPreviewableSpellSettings", true, -1},
    {0x46bcd1, 0x46bccb, "TPossessionSpell", "TPlayerStagedSpell", true, -1},
    {0x46bcd7, TEObject::kClassId, "TSpellGlobalSettings", "TEObject", false, -1},
    {0x46bdfe, 0x460038, "TBullyPT", "TPlayerTask", true, 41},
    {0xa10004, TREResourceLink::kClassId, "TSESFXResourceLink", "TREResourceLink", false, -1},
    {0x4000046, TEObject::kClassId, "TKZImage", "TEObject", false, -1},
    {0x4000092, TEObjectList::kClassId, "TKZClientCommandList", "TEObjectList", false, -1},
    {0x40000bc, TEObject::kClassId, "TKZPlayerControl", "TEObject", false, -1},
};

// Takes a copy, so the row's text stays as it is. The cast to unsigned char is needed because
// toupper is undefined for negative values other than EOF, and plain char may be signed.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Registration is repeated for each test because TearDown shuts the library down again. Tests that
// create objects keep them in local references, which are released before TearDown runs.
class PlayerClassTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes the framework skip the test body, so no test goes on to create
    // objects without a working library.
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    RegisterEffectClasses();
    RegisterBehaviorClassTable(nullptr);
    // Rows of the player table name effect and behaviour classes as their bases, such as TCEffect
    // and TCBehavior; those classes are registered first.
    RegisterPlayerClasses();
  }
  void TearDown() override { ShutdownBaseLibrary(); }

  // Creates an object through the registry. A negative result counts as failure and the reference
  // is emptied, so callers can test the reference alone and need not look at the result code. The
  // caller's reference owns the object.
  static TERef Make(uint32_t classId) {
    TERef made;
    if (CreateObjectByClassId(classId, made) < 0) made.ReleaseRef();
    return made;
  }
  // Linear search of the module's own table. It returns a pointer into that table, or null when
  // the id has no row, which lets the caller tell a missing row from a wrong one.
  static const TPlayerClassRow* Find(uint32_t classId) {
    int32_t count = 0;
    const TPlayerClassRow* rows = GetPlayerClassRows(&count);
    for (int32_t i = 0; i < count; ++i)
      if (rows[i].classId == classId) return &rows[i];
    return nullptr;
  }
};

TEST_F(PlayerClassTable, EveryRowAnswersItsIdBaseAndNameChain) {
  int32_t count = 0;
  GetPlayerClassRows(&count);
  // The loop below finds expected rows that the table lacks. The equal count covers the other
  // direction, a table row that nobody listed here.
  EXPECT_EQ(count, static_cast<int32_t>(std::size(kRows)));
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Fatal when null, because the next lines read through the pointer.
    const TPlayerClassRow* entry = Find(row.classId);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, row.name);
    EXPECT_EQ(entry->baseClassId, row.baseClassId);
    uint32_t registeredBase = 0;
    // Abstract and list-only classes stop here. What follows needs a registered factory and a live
    // object.
    if (!row.madeById) continue;
    // The registry is asked as well as the table, since the base id given at registration could
    // differ from the one in the row.
    ASSERT_GE(GetBaseClassId(row.classId, &registeredBase), 0);
    EXPECT_EQ(registeredBase, row.baseClassId);
    TERef made = Make(row.classId);
    ASSERT_TRUE(made);
    // A count of 1 shows that the factory handed over its reference and kept no extra one, which
    // would leak the object.
    EXPECT_EQ(made->GetRefCount(), 1);
    EXPECT_EQ(made->GetClassId(), row.classId);
    EXPECT_EQ(made->GetBaseClassId(), row.baseClassId);
    EXPECT_STREQ(made->GetClassName(), row.name);
    // Walks the chain by name in mixed letter cases. For TTriggerPT these are "TTriggerPT",
    // "TTRIGGERPT", "tplayertask", "TPLAYERTASK" and "teobject", so own name, direct base and root
    // are each reached at least once.
    for (const std::string& name : {std::string(row.name), Upper(row.name), Lower(row.baseName), Upper(row.baseName),
                                    std::string("teobject")})
      EXPECT_TRUE(made->IsKindOfName(name.c_str())) << name;
    EXPECT_TRUE(made->IsKindOf(row.classId));
    EXPECT_TRUE(made->IsKindOf(row.baseClassId));
    EXPECT_TRUE(made->IsKindOf(TEObject::kClassId));
    // One added letter must be enough to miss. A comparison that stops at the end of the class's
    // own name would accept "TTriggerPTX".
    EXPECT_FALSE(made->IsKindOfName((std::string(row.name) + "X").c_str()));
    if (row.taskKind < 0) continue;
    // Every task of the table: the kind, then the task base's defaults.
    ASSERT_TRUE(made->IsKindOf(TPlayerTask::kClassId));
    // The cast is unchecked, which is why the fatal kind test stands before it.
    auto* task = static_cast<TPlayerTask*>(made.Get());
    EXPECT_EQ(task->GetKind(), row.taskKind);
    EXPECT_EQ(task->id, -1);
    EXPECT_EQ(task->flags, 0u);
    EXPECT_TRUE(task->slots.empty());
    EXPECT_EQ(task->manager, nullptr);
    EXPECT_EQ(task->focused, 0);
    EXPECT_EQ(task->statusReport, 1);
    // A new task has no target: no entity, a default node and infinite coordinates. Infinity
    // compares equal to itself, so plain equality works here, which it would not for NaN.
    EXPECT_FALSE(task->target.entity);
    EXPECT_EQ(task->target.node, TKZNode());
    EXPECT_EQ(task->target.x, kInf);
    EXPECT_EQ(task->target.y, kInf);
    EXPECT_EQ(task->target.z, kInf);
  }
}

// "TPlayerTask" is a prefix of "TPlayerTaskB", the guard's real base, so this pair shows that
// names are compared over their whole length. A null name is answered with false and does not
// crash.
TEST_F(PlayerClassTable, TheGreenGuardBehaviourIsAPlayerTaskBehaviourNotATask) {
  TERef guard = Make(0x4640d3);
  ASSERT_TRUE(guard);
  for (const char* name : {"TGreenMinionGuardB", "tplayertaskb", "TPLAYERTASKB", "TCBehavior", "tcbehavior", "TEObject"})
    EXPECT_TRUE(guard->IsKindOfName(name)) << name;
  EXPECT_FALSE(guard->IsKindOfName("TPlayerTask"));
  EXPECT_FALSE(guard->IsKindOfName(nullptr));
  ASSERT_TRUE(guard->IsKindOf(TPlayerTaskB::kClassId));
  // The behaviour base's defaults, then the player-task behaviour's -1 and 0.
  EXPECT_EQ(static_cast<TPlayerTaskB*>(guard.Get())->taskId, -1);
  EXPECT_EQ(static_cast<TPlayerTaskB*>(guard.Get())->release, 0);
}

// The staged spell answers its own id as its base id; the whip and the
// possession spell, which keep the plain spell's work, name it as their base.
TEST_F(PlayerClassTable, TheStagedSpellIsItsOwnBaseAndTheFamilyNamesIt) {
  // Built directly because its row is marked as not made by id. Following base ids from a target
  // spell gives 0x46bccc, 0x46bccb and then 0x46bccb again, so code that climbs by base id needs
  // its own stop and does not arrive at TPlayerSpell. The name test does get there.
  TPlayerStagedSpell staged;
  EXPECT_EQ(staged.GetClassId(), 0x46bccbu);
  EXPECT_EQ(staged.GetBaseClassId(), 0x46bccbu);
  EXPECT_TRUE(staged.IsKindOfName("TPLAYERSPELL"));
  EXPECT_TRUE(staged.IsKindOfName("teobject"));
  TERef target = Make(0x46bccc);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->GetBaseClassId(), 0x46bccbu);
  // The five creatable spells. They must answer to the staged spell by name and by id, and to the
  // plain spell by name.
  for (uint32_t id : {0x46bccau, 0x46bcd1u, 0x46bcccu, 0x46bccdu, 0x46bcceu}) {
    TERef spell = Make(id);
    ASSERT_TRUE(spell) << std::hex << id;
    EXPECT_TRUE(spell->IsKindOfName("tplayerstagedspell")) << spell->GetClassName();
    EXPECT_TRUE(spell->IsKindOfName("TPlayerSpell")) << spell->GetClassName();
    EXPECT_TRUE(spell->IsKindOf(0x46bccb)) << spell->GetClassName();
  }
}

TEST_F(PlayerClassTable, FactoriesSetTheirDefaults) {
  TERef trigger = Make(0x46004a);
  // The null test comes first in the condition, so a failed creation ends the test without a call
  // through an empty reference. The same pattern guards the other casts in this test.
  ASSERT_TRUE(trigger && trigger->IsKindOf(TTriggerPB::kClassId));
  const auto* pb = static_cast<TTriggerPB*>(trigger.Get());
  EXPECT_EQ(pb->taskId, -1);
  EXPECT_EQ(pb->release, 0);
  EXPECT_EQ(pb->state, 0);
  // No node and infinite coordinates together mean that no place has been chosen yet; an index of
  // -1 likewise keeps 0 free as a real index.
  EXPECT_EQ(pb->node, TKZNode());
  EXPECT_EQ(pb->position.x, kInf);
  EXPECT_EQ(pb->position.y, kInf);
  EXPECT_EQ(pb->position.z, kInf);
  EXPECT_EQ(pb->mode, 0);
  EXPECT_EQ(pb->count, 0);
  EXPECT_EQ(pb->index, -1);

  TERef resurrect = Make(0x46901f);
  ASSERT_TRUE(resurrect && resurrect->IsKindOf(TBlueMinionResurrectPT::kClassId));
  EXPECT_EQ(static_cast<TBlueMinionResurrectPT*>(resurrect.Get())->resurrecting, 0);

  TERef minion = Make(0x46bcce);
  ASSERT_TRUE(minion && minion->IsKindOf(TMinionSpell::kClassId));
  const auto* spell = static_cast<TMinionSpell*>(minion.Get());
  EXPECT_EQ(spell->stage, 0);
  EXPECT_EQ(spell->elapsed, 0);
  EXPECT_FALSE(spell->grabbedMinion);
  EXPECT_FALSE(spell->hold);
  EXPECT_EQ(spell->aiming, 0);
  // The missile record sits inside the spell and gets its own defaults. Its blast radius of 5 and
  // speed factor of 1 match those expected of the separately created missile effect further down,
  // so a change to one set should be weighed against the other.
  const TMinionMissileRecord& record = spell->missile;
  EXPECT_EQ(record.source, 0);
  EXPECT_EQ(record.flags, 0);
  EXPECT_EQ(record.damageKind, 3);
  EXPECT_EQ(record.scale, 1.0f);
  EXPECT_EQ(record.knockbackScale, 1.0f);
  EXPECT_EQ(record.hits, 0);
  // Covers channels 0 to 12 one by one and prints the channel, so a single channel left unset is
  // named in the failure.
  for (int32_t channel = 0; channel < 13; ++channel) EXPECT_EQ(record.damage.Amount(channel), 0.0f) << channel;
  EXPECT_EQ(record.blastRadius, 5.0f);
  EXPECT_EQ(record.speedFactor, 1.0f);

  TERef missile = Make(TCMinionMissileEffect::kClassId);
  ASSERT_TRUE(missile && missile->IsKindOf(TCMinionMissileEffect::kClassId));
  EXPECT_EQ(static_cast<TCMinionMissileEffect*>(missile.Get())->blastRadius, 5.0f);
  EXPECT_EQ(static_cast<TCMinionMissileEffect*>(missile.Get())->speedFactor, 1.0f);
  // These two are not zero at the start, unlike most counters here, so a factory that merely
  // clears its memory would fail.
  EXPECT_EQ(static_cast<TCMinionMissileEffect*>(missile.Get())->timeToNextTick, 1000000);
  EXPECT_EQ(static_cast<TCMinionMissileEffect*>(missile.Get())->remainingCount, 2);
  EXPECT_EQ(static_cast<TCMinionMissileEffect*>(missile.Get())->damage.Amount(0), 0.0f);

  TERef whip = Make(0x46bcca);
  ASSERT_TRUE(whip && whip->IsKindOf(TWhipSpell::kClassId));
  // The whip starts without a target; its reference must be empty, not just unused.
  EXPECT_FALSE(static_cast<TWhipSpell*>(whip.Get())->whipTarget);
  TERef possession = Make(0x46bcd1);
  ASSERT_TRUE(possession && possession->IsKindOf(TPossessionSpell::kClassId));
  EXPECT_EQ(static_cast<TPossessionSpell*>(possession.Get())->elapsed, 0);
  EXPECT_EQ(static_cast<TPossessionSpell*>(possession.Get())->possessed, 0);

  // The last group is plain data built on the stack and needs no registry. A new control object
  // already carries client id 0 and a null control, so the id alone does not show that it has been
  // bound.
  TKZClientControlObject control;
  EXPECT_EQ(control.clientId, 0);
  EXPECT_EQ(control.playerControl, nullptr);
  TLocationData location;
  EXPECT_EQ(location.kind, 0);
  EXPECT_EQ(location.domain, 0);
  EXPECT_EQ(location.map, 0);
  EXPECT_STREQ(location.name.CStr(), "");
  // -1 marks an unset index or resource id, while the neighbouring numbers start at 0.
  EXPECT_EQ(location.index, -1);
  TItemData item;
  EXPECT_EQ(item.resourceId, -1);
  for (int32_t value : item.values) EXPECT_EQ(value, 0);
  TERef list = Make(0x46402f);
  ASSERT_TRUE(list && list->IsKindOf(TCBehaviorResourceList::kClassId));
  // A list made by id must come out empty; the count is read through the general list base that
  // the table names for it.
  EXPECT_EQ(static_cast<TEObjectList*>(list.Get())->GetCount(), 0);
}

}  // namespace
