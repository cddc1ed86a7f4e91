// Skill resources' stored forms, the live skill's cost check, the skill
// manager's rebuild and binding, and the lookups by id and by class.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/Skills/Skill.h"
#include "game/Skills/SkillResources.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// Reads each resource twice over in effect: once with fields missing, to pin the defaults, and
// once with values that differ from them, so that a field read under the wrong number shows up.
TEST(SkillResources, StoredFieldsAndTheirDefaults) {
  TCSkillResource absent;
  ASSERT_TRUE(testsupport::ReadArchive(absent, ArchiveChunk().Bytes()));
  EXPECT_EQ(absent.skillId, -1);
  EXPECT_EQ(absent.triggerMoment, 0.75f);
  EXPECT_EQ(absent.interruptMoment, 0.75f);
  EXPECT_TRUE(absent.attackImmuneTargets);
  EXPECT_EQ(absent.scriptKind, -1);

  // Each value differs from its default; the byte 0 in field 500 matters because the flag is true
  // when absent.
  const ArchiveChunk form = ArchiveChunk()
                                .Int(39, 4).String(40, "Fire Ball").Int(41, 25).Float(44, 0.4f).Float(45, 0.6f)
                                .Int(47, 2).String(48, "FIRE").Byte(49, 1).Byte(500, 0);
  TCSkillResource read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.skillId, 4);
  EXPECT_STREQ(read.name.CStr(), "Fire Ball");
  EXPECT_EQ(read.mana, 25);
  EXPECT_EQ(read.triggerMoment, 0.4f);
  EXPECT_EQ(read.interruptMoment, 0.6f);
  EXPECT_EQ(read.scriptIndex, 2);
  EXPECT_EQ(read.scriptKind, 0);
  EXPECT_TRUE(read.alwaysEnabled);
  EXPECT_FALSE(read.attackImmuneTargets) << "\"Attack Immune Targets\" is field 500";

  // The script name is matched whole and with its case: "fire" and "FIRE " with a trailing space
  // both give -1, the same answer as no name at all.
  const struct {
    const char* name;
    int32_t kind;
  } kinds[] = {{"FIRE", 0}, {"SHIELD", 1}, {"MINION", 2}, {"HOLD", 3}, {"fire", -1}, {"FIRE ", -1}};
  for (const auto& k : kinds) {
    TCSkillResource scripted;
    ASSERT_TRUE(testsupport::ReadArchive(scripted, ArchiveChunk().String(48, k.name).Bytes()));
    EXPECT_EQ(scripted.scriptKind, k.kind) << k.name;
  }

  // The touch skill's ranges read 2 and 3 when absent, 0 when new.
  TCTouchSR fresh;
  EXPECT_EQ(fresh.rangeMin, 0.0f);
  EXPECT_EQ(fresh.rangeMax, 0.0f);
  TCTouchSR touch;
  // Only two fields are stored, so the stored start of 0.1 must sit beside the default end of
  // 0.75.
  ASSERT_TRUE(testsupport::ReadArchive(touch, ArchiveChunk().Int(67, 3).Float(65, 0.1f).Bytes()));
  EXPECT_EQ(touch.rangeMin, 2.0f);
  EXPECT_EQ(touch.rangeMax, 3.0f);
  EXPECT_EQ(touch.maxTargets, 3);
  EXPECT_EQ(touch.damageStart, 0.1f);
  EXPECT_EQ(touch.damageEnd, 0.75f);
  EXPECT_FLOAT_EQ(touch.startAngle, -0.7853982f);

  TCShockwaveSR shock;
  ASSERT_TRUE(testsupport::ReadArchive(shock, ArchiveChunk().Float(51, 0.3f).Int(57, 2).Bytes()));
  EXPECT_EQ(shock.attachStart, 0.3f);
  EXPECT_EQ(shock.attachEnd, 1.0f);
  EXPECT_EQ(shock.GetLevel(), 2);

}

// The owner services the characters install, here over a bare mana value.
float g_mana = 0.0f;
float g_spent = 0.0f;
// Installs the services for the length of a test and puts empty ones back at its end, since they
// are shared by the whole process and would otherwise reach the next test. The lambdas capture
// nothing and therefore work on the globals above.
struct OwnerMana {
  OwnerMana() {
    TSkillOwnerServices services;
    services.getMana = [](const TCharacterE*) { return g_mana; };
    services.spendMana = [](TCharacterE*, float amount) {
      // Refuses a cost above the mana and leaves both totals as they were; a cost equal to it is
      // paid.
      if (amount > g_mana) return -1;
      g_mana -= amount;
      g_spent += amount;
      return 0;
    };
    SetSkillOwnerServices(services);
  }
  ~OwnerMana() { SetSkillOwnerServices(TSkillOwnerServices()); }
};

// The result is only an identity to bind and compare. The object behind it is no character, so
// nothing in these tests may read character members through it.
TCharacterE* AnyOwner(TEObject* object) { return reinterpret_cast<TCharacterE*>(object); }

// Walks the cost check around its boundary with a cost of 30, then checks which skill an id finds
// when two share it.
TEST(LiveSkills, CostCheckAndLookupById) {
  OwnerMana services;
  TERef kindHeld;
  kindHeld.Adopt(new TCSkillResource);
  auto* kind = kindHeld.As<TCSkillResource>();
  kind->mana = 30;
  TERef held;
  kind->CreateSkill(held);
  auto* skill = held.As<TCSkill>();
  ASSERT_NE(skill, nullptr);
  skill->resource = kind;
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  const char* message = nullptr;
  g_mana = 30.0f;
  // The mana already covers the cost here, so the refusal comes from the missing owner alone, yet
  // it carries the same message.
  EXPECT_EQ(skill->CanUse(request, &message), -1) << "unbound";
  EXPECT_STREQ(message, "Out of mana!");
  skill->SetOwner(AnyOwner(skill));  // any owner; the check reads only the mana
  // Reset so that the next check can show that a successful call leaves the message alone.
  message = nullptr;
  EXPECT_EQ(skill->CanUse(request, &message), 0) << "cost equal to the mana";
  EXPECT_EQ(message, nullptr);
  g_mana = 29.0f;
  EXPECT_EQ(skill->CanUse(request, &message), -1) << "one point short";
  EXPECT_STREQ(message, "Out of mana!");
  EXPECT_EQ(skill->Use(request, nullptr), -1) << "the base queues nothing";
  skill->ClearOwner();

  TCSkillList skills;
  TERef made[3];
  for (int i = 0; i < 3; ++i) {
    made[i].Adopt(new TCSkill);
    made[i].As<TCSkill>()->skillId = i == 2 ? 7 : i + 6;  // 6, 7, 7
    skills.Add(made[i].Get());
  }
  EXPECT_EQ(FindSkillById(skills, 7), made[2].Get()) << "the later of two";
  EXPECT_EQ(FindSkillById(skills, 6), made[0].Get());
  EXPECT_EQ(FindSkillById(skills, -1), nullptr);
  TCTouchSR touch;
  TERef touchSkill;
  // The resource decides the class of its live skill, which is why callers never name the skill
  // class themselves.
  touch.CreateSkill(touchSkill);
  EXPECT_TRUE(touchSkill.As<TCTouchS>() != nullptr);
}

// A resource of a level, for the lookups.
class LevelledSR : public TCShockwaveSR {
 public:
  // CreateSkill is inherited from the shockwave resource, so the skills made from this class are
  // plain TCShockwaveS and are found under that class id.
  explicit LevelledSR(int32_t at) { level = at; }
};

// Both resources carry id 3 on purpose: duplicates are recognised by the resource object and not
// by its id, so two skills must come out of the four entries.
TEST(SkillManager, RebuildOneSkillPerResourceBindAndClear) {
  TEObjectList resources;
  TERef a, b;
  a.Adopt(new TCTouchSR);
  b.Adopt(new TCShockwaveSR);
  a.As<TCSkillResource>()->skillId = 3;
  b.As<TCSkillResource>()->skillId = 3;
  resources.Add(a.Get());
  resources.Add(b.Get());
  resources.Add(a.Get());  // listed twice
  resources.Add(nullptr);
  TCSkillManager manager;
  RebuildSkills(&manager, resources);
  ASSERT_EQ(manager.list.GetCount(), 2) << "one resource listed twice gives one skill";
  EXPECT_EQ(manager.list.GetSkill(0)->GetClassId(), TCTouchS::kClassId);
  EXPECT_EQ(manager.list.GetSkill(0)->resource.Get(), a.Get());
  EXPECT_EQ(manager.list.GetSkill(1)->skillId, 3) << "the id copied from the resource";
  EXPECT_EQ(manager.list.GetSkill(0)->owner, nullptr) << "made unbound";
  EXPECT_EQ(FindSkillById(manager.list, 3), manager.list.GetSkill(1)) << "two skills with one id: the later";

  // The manager's address serves as an owner that is not null and can be told apart.
  TCharacterE* owner = AnyOwner(&manager);
  BindSkillOwner(&manager, owner);
  EXPECT_EQ(manager.list.GetSkill(1)->owner, owner);
  // Rebuilt with an owner: the old skills are unbound, the new ones bound.
  TERef old(manager.list.GetSkill(0));
  RebuildSkills(&manager, resources);
  EXPECT_EQ(old.As<TCSkill>()->owner, nullptr);
  ASSERT_EQ(manager.list.GetCount(), 2);
  EXPECT_NE(manager.list.GetSkill(0), old.Get());
  EXPECT_EQ(manager.list.GetSkill(0)->owner, owner);
  // Held for the same reason: clearing must unbind the skill as well as drop it from the list.
  TERef kept(manager.list.GetSkill(1));
  ClearSkills(&manager);
  EXPECT_EQ(manager.list.GetCount(), 0);
  EXPECT_EQ(kept.As<TCSkill>()->owner, nullptr);
}

TEST(SkillManager, FindSkillOfClassByExactClassAndLevel) {
  TEObjectList resources;
  TERef kinds[4];
  // Two level-0 skills, at 0 and 2, let the cases tell the first match from the fallback.
  const int32_t levels[4] = {0, 2, 0, 3};
  for (int i = 0; i < 4; ++i) {
    kinds[i].Adopt(new LevelledSR(levels[i]));
    resources.Add(kinds[i].Get());
  }
  TERef touch;
  touch.Adopt(new TCTouchSR);
  resources.Add(touch.Get());
  TCSkillManager manager;
  RebuildSkills(&manager, resources);
  const TCSkillList& list = manager.list;
  // Level 2 is found at index 1 and level 3 at index 3. Level 0 is an exact match and gives the
  // first, index 0. Levels 5 and 1 match nothing and fall back to index 2, the last skill of level
  // 0.
  const struct {
    int32_t level;
    int32_t index;  // -1 none
  } cases[] = {{2, 1}, {3, 3}, {0, 0}, {5, 2}, {1, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(FindSkillOfClass(list, TCShockwaveS::kClassId, c.level), list.GetSkill(c.index))
        << "level " << c.level << ": the first of the exact level, else the later level-0 skill";
  EXPECT_EQ(FindSkillOfClass(list, TCGlobalS::kClassId, 0), nullptr) << "a base class does not match";
  // The touch resource has no level of its own and reports 0, so asking for level 7 reaches it
  // through the fallback.
  EXPECT_EQ(FindSkillOfClass(list, TCTouchS::kClassId, 7), list.GetSkill(4));
}

// Pins what the base class answers when a derived resource overrides nothing.
TEST(SkillResources, DurationIsZeroWithoutAnimationAndNothingIsPassive) {
  TCSkillResource plain;
  EXPECT_EQ(plain.GetDuration(), 0);
  EXPECT_FALSE(plain.IsPassive());
  EXPECT_EQ(plain.GetLevel(), 0);
}

}  // namespace
