// A character's life and defences recomputed from every source, the
// network game's extras, bonus effects joining and ending, combat stats,
// effect immunity, the refill of life and mana, and the combat-stat
// modifier's stored form.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Characters/Resources/tests/ChunkFields.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/Network/KZNetworkThread.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

using chunkfields::Bytes;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// A worn item's resource with every value a worn item can add; the items'
// answer (installed by the fixture) hands all of them over, the wearer picks.
struct WornValues {
  TDamageResists resistMod;
  float maxHitPointsMod = 0.0f;
  float regenRateMod = 0.0f;
  float maxManaMod = 0.0f;
  int32_t kind = 0;
};
class WornResource : public TLocalEntityResource {
 public:
  WornValues values;
};

// Answers through the item's resource: one that is not a WornResource gives false and leaves the
// output untouched. SetUp installs this as the answer for worn items, so it is asked for whatever
// item a slot holds.
bool WornModifiersOf(TKZEntity* item, TWornItemModifiers* out) {
  auto* worn = dynamic_cast<WornResource*>(item->resource);
  if (!worn) return false;
  // The resists go out as a pointer into the resource while the other values are copied, so the
  // resource has to outlive the reader's use of the answer.
  out->resistMod = &worn->values.resistMod;
  out->maxHitPointsMod = worn->values.maxHitPointsMod;
  out->regenRateMod = worn->values.regenRateMod;
  out->maxManaMod = worn->values.maxManaMod;
  out->kind = worn->values.kind;
  return true;
}

// A character whose equip slots hold the given items and that records the
// helmet kinds it is told.
class Wearer : public TCharacterE {
 public:
  // Records every call, not just changes of kind, so a test empties the list before the update it
  // wants to check.
  void OnHelmetKindChanged(int32_t kind) override { helmetKinds.push_back(kind); }
  std::vector<int32_t> helmetKinds;
};

// Wears an item made from the resource in the slot.
struct WornItem {
  // The item points at the resource that sits beside it in the same struct. The destructor clears
  // the link first, so the item's own destructor finds no pointer to an object it does not own.
  WornItem() { item.resource = &resource; }
  ~WornItem() { item.resource = nullptr; }
  WornResource resource;
  TLocalEntity item;
};

// Binds one character to a kind with 100 life, 2 regeneration and 40 mana. The life tracker reads
// the kind's own lifeValues, so a test changes the kind or the character's sources, calls
// UpdateLifeAndDefenses and reads the tracker.
class Life : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    // The network flags and the worn-item operations are global, so they are set here and put back
    // in TearDown. Otherwise one test's network game would change the sums of the next.
    SetNetworkGameFlags(false, false);
    TWornItemOperations items;
    items.modifiers = &WornModifiersOf;
    SetWornItemOperations(items);
    kind.lifeValues.maximumLife = 100.0f;
    kind.lifeValues.regenerationRate = 2.0f;
    kind.mana = 40.0f;
    ASSERT_EQ(character.BindResource(&kind), 0);
    character.lifeTracker.Bind(&kind.lifeValues);
  }
  void TearDown() override {
    // An empty set of operations takes the place of WornModifiersOf, so nothing outside this
    // fixture is answered by it.
    SetWornItemOperations(TWornItemOperations{});
    SetNetworkGameFlags(false, false);
    character.appearance.ReleaseRef();
    character.effects.effects.clear();
    // Unbinding comes while kind is still alive; both are members, and the character must not go
    // on referring to a resource that is about to be destroyed.
    character.UnbindResource();
  }
  // The hit point bonus is a share of the maximum, not a number of points: 0.25 turns 100 into
  // 125. The returned pointer is borrowed; the character's effect list keeps the bonus alive once
  // the local reference is gone.
  TCAbstractBonusEffect* AddBonus(float hitpoints, float physicalResist = 0.0f, float regen = 0.0f) {
    TERef made;
    made.Adopt(new TCAbstractBonusEffect);
    auto* bonus = made.As<TCAbstractBonusEffect>();
    bonus->hitpointsBonus = hitpoints;
    bonus->resistMod.values[kChannelPhysical] = physicalResist;
    bonus->regenRateMod = regen;
    character.effects.AddEffect(bonus);
    return bonus;
  }
  float Physical() const { return character.lifeTracker.resists.values[kChannelPhysical]; }

  // Declared before the character, so it is built first and destroyed last; the character holds
  // pointers into it.
  TCharacterR kind;
  Wearer character;
};

}  // namespace

TEST_F(Life, MaximumIsAtLeastOneAndCurrentLifeIsLoweredNeverRaised) {
  // A sum of -20 comes out as a maximum of 1, and current life is pulled down to that same 1.
  kind.lifeValues.maximumLife = -20.0f;
  character.UpdateLifeAndDefenses();
  EXPECT_EQ(character.lifeTracker.maximumLife, 1.0f);
  EXPECT_EQ(character.lifeTracker.life, 1.0f);

  kind.lifeValues.maximumLife = 100.0f;
  character.UpdateLifeAndDefenses();
  EXPECT_EQ(character.lifeTracker.maximumLife, 100.0f);
  EXPECT_EQ(character.lifeTracker.life, 1.0f) << "a higher maximum does not heal";
  // 60 lies below both the old maximum of 100 and the new one of 150, so any healing by the armour
  // would show.
  character.lifeTracker.life = 60.0f;
  WornItem armour;
  armour.resource.values.maxHitPointsMod = 50.0f;
  character.items.equipSlots.SetItem(TCharacterE::kEquipArmour, &armour.item);
  character.UpdateLifeAndDefenses();
  EXPECT_EQ(character.lifeTracker.maximumLife, 150.0f);
  EXPECT_EQ(character.lifeTracker.life, 60.0f) << "better armour does not heal";
  // The armour is a local that dies before TearDown runs, so the slot is emptied while the item
  // still exists.
  character.items.equipSlots.SetItem(TCharacterE::kEquipArmour, nullptr);
}

TEST_F(Life, EverySourceAddsInItsPlace) {
  TERef look;
  look.Adopt(new TCAppearance);
  look.As<TCAppearance>()->hitPointsMod = 10;
  look.As<TCAppearance>()->resistMod.values[kChannelFire] = 0.1f;
  character.appearance = look;
  WornItem shield, armour, helmet;
  shield.resource.values.resistMod.values[kChannelFire] = 0.2f;
  shield.resource.values.maxHitPointsMod = 1000.0f;  // a shield's hit points do not count
  shield.resource.values.maxManaMod = 1000.0f;
  armour.resource.values.maxHitPointsMod = 20.0f;
  armour.resource.values.regenRateMod = 0.5f;
  armour.resource.values.maxManaMod = 7.0f;
  armour.resource.values.resistMod.values[kChannelMagic] = 0.3f;
  armour.resource.values.kind = 9;  // an armour's kind is not the helmet's
  helmet.resource.values.maxHitPointsMod = 5.0f;
  helmet.resource.values.regenRateMod = 100.0f;  // a helmet's regeneration does not count
  helmet.resource.values.kind = 3;
  character.items.equipSlots.SetItem(TCharacterE::kEquipShield, &shield.item);
  character.items.equipSlots.SetItem(TCharacterE::kEquipArmour, &armour.item);
  character.items.equipSlots.SetItem(TCharacterE::kEquipHelmet, &helmet.item);
  // The shield sits in two slots at once. If slot 1 counted, fire would come to 0.1 + 0.2 + 0.2 =
  // 0.5 instead of the 0.3 expected below.
  character.items.equipSlots.SetItem(1, &shield.item);  // the weapon slot adds nothing
  AddBonus(0.25f, 0.0f, 1.0f);
  AddBonus(0.25f);
  // Each joining bonus already caused an update that reported a helmet kind. Emptying the list
  // leaves exactly the one report of the call below.
  character.helmetKinds.clear();

  character.UpdateLifeAndDefenses();
  // Flat points are summed first and the shares are then added together before multiplying: 135 *
  // (1 + 0.25 + 0.25) = 202.5. Applying the two bonuses one after the other would give 135 *
  // 1.5625, about 210.9.
  EXPECT_FLOAT_EQ(character.lifeTracker.maximumLife, (100.0f + 10.0f + 20.0f + 5.0f) * 1.5f);
  EXPECT_FLOAT_EQ(character.lifeTracker.resists.values[kChannelFire], 0.3f);
  EXPECT_FLOAT_EQ(character.lifeTracker.resists.values[kChannelMagic], 0.3f);
  EXPECT_EQ(character.lifeTracker.resists.values[kChannelSiege], 1.0f) << "the extra resists";
  // Base 2, armour 0.5 and the first bonus 1 make 3.5; the second bonus has no regeneration, and
  // the helmet's 100 must not appear.
  EXPECT_FLOAT_EQ(character.lifeTracker.regenerationRate, 2.0f + 0.5f + 1.0f);
  EXPECT_EQ(character.manaBonus, 7.0f);
  // The kind's 40 plus the armour's 7; the shield's 1000 is left out.
  EXPECT_EQ(character.GetMaxMana(), 47.0f);
  EXPECT_EQ(character.helmetKinds, std::vector<int32_t>{3});

  // Without worn items both bonuses are 0 and the helmet kind 0.
  character.items.ClearAll();
  character.helmetKinds.clear();
  character.UpdateLifeAndDefenses();
  EXPECT_EQ(character.manaBonus, 0.0f);
  // The bonuses are not worn items, so the first one's regeneration stays: 2 + 1.
  EXPECT_FLOAT_EQ(character.lifeTracker.regenerationRate, 3.0f);
  EXPECT_EQ(character.helmetKinds, std::vector<int32_t>{0});
}

TEST_F(Life, ResistsAreCappedAfterEachAddition) {
  // The order of capping shows in the result. 0.8 + 0.5 is cut to 1.0, and the later -0.3 gives
  // 0.7; capping only the final sum would give 0.8 + 0.5 - 0.3 = 1.0.
  kind.lifeValues.resists.values[kChannelPhysical] = 0.8f;
  WornItem armour;
  armour.resource.values.resistMod.values[kChannelPhysical] = 0.5f;
  character.items.equipSlots.SetItem(TCharacterE::kEquipArmour, &armour.item);
  character.UpdateLifeAndDefenses();
  EXPECT_EQ(Physical(), 1.0f);
  // No explicit update is needed after this, since adding the bonus recomputes the defences.
  AddBonus(0.0f, -0.3f);
  EXPECT_FLOAT_EQ(Physical(), 0.7f) << "a later negative modifier lowers the capped value";
  character.items.equipSlots.SetItem(TCharacterE::kEquipArmour, nullptr);
}

TEST_F(Life, BonusEffectsCountUntilTheyEnd) {
  AddBonus(0.25f);
  EXPECT_FLOAT_EQ(character.lifeTracker.maximumLife, 125.0f) << "a joining bonus recomputes";
  TCAbstractBonusEffect* second = AddBonus(0.25f);
  EXPECT_FLOAT_EQ(character.lifeTracker.maximumLife, 150.0f);
  // Setting the flag directly bypasses the effect list, so nothing is recomputed until the call on
  // the next line.
  second->ended = 1;
  character.UpdateLifeAndDefenses();
  EXPECT_FLOAT_EQ(character.lifeTracker.maximumLife, 125.0f) << "an ended bonus still listed adds nothing";

  TERef other;
  other.Adopt(new TCHealedEffect);
  character.effects.AddEffect(other.As<TCEffect>());
  // Holds the first entry by reference, so its ended flag can be read below whatever the list does
  // with it.
  TERef keep(character.effects.effects[0].Get());
  character.effects.EndEffectsOfClass(TCAbstractBonusEffect::kClassId);
  // Beside the two bonuses: the heal markers of their filled shares and the
  // other effect.
  EXPECT_EQ(character.effects.GetCount(), 5) << "ended effects stay until the next advance";
  EXPECT_EQ(keep.As<TCEffect>()->ended, 1);
  EXPECT_FLOAT_EQ(character.lifeTracker.maximumLife, 100.0f) << "ending recomputes";
  // A step of zero time is enough to drop ended effects: the two bonuses leave, and 5 entries
  // become 3.
  character.effects.AdvanceEffects(0);
  EXPECT_EQ(character.effects.GetCount(), 3) << "the other effects stay";
}

TEST_F(Life, NetworkExtrasCountOnlyInANetworkGame) {
  // The raise and the override are set up before any network game, so the first update shows that
  // both are ignored outside one: 100 life and 0.1 + 0.2 = 0.3 resist.
  character.maxHitPointsIncrease = 30.0f;
  auto& life = kind.multiPlayerInfo.overrides.life;
  life.enabled = 1;
  life.maximumHitPoints = 400.0f;
  life.resistModifiers.values[kChannelPhysical] = 0.4f;
  kind.lifeValues.resists.values[kChannelPhysical] = 0.1f;
  WornItem armour;
  armour.resource.values.resistMod.values[kChannelPhysical] = 0.2f;
  character.items.equipSlots.SetItem(TCharacterE::kEquipArmour, &armour.item);

  character.UpdateLifeAndDefenses();
  EXPECT_EQ(character.lifeTracker.maximumLife, 100.0f);
  EXPECT_FLOAT_EQ(Physical(), 0.3f);

  for (const bool networked : {true, false}) {
    // The passes set (true, false) and then (false, true), so each flag is shown to be enough
    // alone. Life is 400 + 30, and resist is 0.4 + 0.2 = 0.6; adding the override to the base
    // would give 0.7.
    SetNetworkGameFlags(networked, !networked);  // either flag
    character.UpdateLifeAndDefenses();
    EXPECT_EQ(character.lifeTracker.maximumLife, 430.0f);
    EXPECT_FLOAT_EQ(Physical(), 0.6f) << "the override replaces the base before the armour adds";
  }
  // The last pass left one network flag on, so the raise still counts here: 100 + 30.
  life.enabled = 0;
  character.UpdateLifeAndDefenses();
  EXPECT_EQ(character.lifeTracker.maximumLife, 130.0f) << "the raise without the override";
  character.items.equipSlots.SetItem(TCharacterE::kEquipArmour, nullptr);
}

TEST_F(Life, SlipperySurfaceInForce) {
  auto& slippery = kind.multiPlayerInfo.overrides.slipperyDetach;
  slippery.enabled = 1;
  // The override is enabled, yet outside a network game the kind's own record answers. The
  // addresses are compared, so the getter must return the record itself and not a copy.
  EXPECT_EQ(character.GetSlipperySurfaceInfo(), &kind.slipperySurface);
  SetNetworkGameFlags(true, false);
  EXPECT_EQ(character.GetSlipperySurfaceInfo(), &slippery.info);
  slippery.enabled = 0;
  EXPECT_EQ(character.GetSlipperySurfaceInfo(), &kind.slipperySurface);
  // With no resource bound there is no record to point to, so callers have to expect null.
  TCharacterE unbound;
  EXPECT_EQ(unbound.GetSlipperySurfaceInfo(), nullptr);
}

TEST_F(Life, CombatStatsAreCopiedAndCount) {
  TCombatStatsModifier modifier;
  modifier.chargeStrengthModifier = 2.0f;
  modifier.resistMod.values[kChannelPhysical] = 0.25f;
  modifier.damageMod.channels[kChannelFire] = 3.0f;
  // Applying copies the modifier and recomputes the defences in one step, so no update call
  // follows before the resist is read.
  character.ApplyCombatStats(modifier);
  EXPECT_EQ(character.combatStats.chargeStrengthModifier, 2.0f);
  EXPECT_EQ(character.combatStats.damageMod.channels[kChannelFire], 3.0f);
  EXPECT_EQ(Physical(), 0.25f) << "recomputed with the new resist bonus";
  character.combatStats.Reset();
  EXPECT_EQ(character.combatStats.chargeStrengthModifier, 1.0f);
  EXPECT_EQ(character.combatStats.resistMod.values[kChannelPhysical], 0.0f);
  // Neutral is not zero everywhere: the charge factor resets to 1.0 and so does the siege resist,
  // while the physical resist resets to 0.
  EXPECT_EQ(character.combatStats.resistMod.values[kChannelSiege], 1.0f);
}

TEST_F(Life, ImmunityToEffects) {
  // The last two ids appear in no row of the table further down, so they also show that a boss's
  // immunities do not spread to other effects.
  const uint32_t ids[] = {0x46b017, 0x46b02c, 0x46b019, 0x46b02e, 0x46b01b, 0x46b02f,
                          0x46b029, 0x46b02a, 0x46b04a, 0x46b04b, 0x46b004, 0x12345};
  for (uint32_t id : ids) EXPECT_FALSE(character.IsImmuneToEffect(id)) << std::hex << id;
  character.lifeTracker.invulnerable = 1;
  for (uint32_t id : ids) EXPECT_TRUE(character.IsImmuneToEffect(id)) << "invulnerable " << std::hex << id;
  character.lifeTracker.invulnerable = 0;
  character.lifeTracker.protectionCount = 1;
  EXPECT_TRUE(character.IsImmuneToEffect(0x12345)) << "protected by count";
  // Both general protections are off again from here, so every later true answer comes from the
  // boss's own immunities.
  character.lifeTracker.protectionCount = 0;

  // A boss: each immunity answers for its classes only.
  kind.bossProperties.bigBadBoss = 1;
  const struct {
    int32_t immunity;  // stored order: confusion, betrayal, slow, submission, terror, honour
    std::vector<uint32_t> classes;
  } table[] = {{0, {0x46b04a, 0x46b04b}}, {1, {0x46b01b, 0x46b02f}}, {2, {0x46b017, 0x46b02c}},
               {3, {0x46b019, 0x46b02e}}, {4, {0x46b029}},           {5, {0x46b02a}}};
  for (const auto& row : table) {
    // Clearing all of them before setting one means each row tests a single immunity, with nothing
    // left over from the row before.
    for (uint8_t& immune : kind.bossProperties.spellImmunities.immune) immune = 0;
    kind.bossProperties.spellImmunities.immune[row.immunity] = 1;
    for (uint32_t id : ids) {
      // Membership in the row gives the expected answer for every id: in row 0, 0x46b04a must be
      // refused and 0x46b017 let through.
      const bool listed = std::find(row.classes.begin(), row.classes.end(), id) != row.classes.end();
      EXPECT_EQ(character.IsImmuneToEffect(id), listed) << row.immunity << " " << std::hex << id;
    }
  }
}

TEST_F(Life, RestoreLifeAndManaLeavesTheCharacterInvulnerable) {
  character.lifeTracker.life = 10.0f;
  character.mana = 0.0f;
  // Fills life from 10 to 100 and mana from 0 to 40, and also leaves the invulnerable flag set,
  // which the blow below runs into.
  character.RestoreLifeAndMana();
  EXPECT_EQ(character.lifeTracker.life, 100.0f);
  EXPECT_EQ(character.mana, 40.0f);
  TDamageValues blow;
  blow.SetPhysical(30.0f);
  character.lifeTracker.ApplyDamage(nullptr, &blow, 1, false);
  EXPECT_EQ(character.lifeTracker.life, 100.0f) << "invulnerable";
  character.lifeTracker.invulnerable = 0;
  character.lifeTracker.ApplyDamage(nullptr, &blow, 1, false);
  EXPECT_LT(character.lifeTracker.life, 100.0f) << "hurt once the flag is cleared";

  // A negative maximum mana refills to 0; a paused character is not healed.
  character.manaBonus = -50.0f;
  character.lifeTracker.life = 10.0f;
  character.flags |= TKZEntity::kFlagPaused;
  character.RestoreLifeAndMana();
  EXPECT_EQ(character.mana, 0.0f);
  EXPECT_EQ(character.lifeTracker.life, 10.0f);
  // The flag was cleared above, so this 1 was set by the second refill: a paused character misses
  // the healing but still becomes invulnerable.
  EXPECT_EQ(character.lifeTracker.invulnerable, 1);
  character.flags &= ~TKZEntity::kFlagPaused;
}

// --- The combat-stat modifier's stored form ----------------------------------------

TEST_F(Life, CombatStatsModifierStoredForm) {
  TCombatStatsModifier modifier;
  // Values at their default are left out, the siege resist's 1.0 among them, which is why both
  // records are empty here.
  EXPECT_EQ(WriteArchive(modifier), ArchiveChunk().Chunk(8, ArchiveChunk()).Chunk(9, ArchiveChunk()).Bytes())
      << "charge strength left out at 1.0; both records always present";
  modifier.chargeStrengthModifier = 2.5f;
  modifier.resistMod.values[kChannelPhysical] = 0.5f;
  // Zero differs from the siege resist's default of 1.0, so it has to be written; left out, it
  // would read back as 1.0.
  modifier.resistMod.values[kChannelSiege] = 0.0f;
  modifier.damageMod.channels[kChannelFire] = 4.0f;
  const Bytes expected = ArchiveChunk()
                             .Float(7, 2.5f)
                             .Chunk(8, ArchiveChunk().Float(34, 0.5f).Float(43, 0.0f))
                             .Chunk(9, ArchiveChunk().Float(30, 4.0f))
                             .Bytes();
  EXPECT_EQ(WriteArchive(modifier), expected);
  TCombatStatsModifier back;
  ASSERT_TRUE(ReadArchive(back, expected));
  EXPECT_EQ(back.chargeStrengthModifier, 2.5f);
  EXPECT_EQ(back.resistMod.values[kChannelPhysical], 0.5f);
  EXPECT_EQ(back.resistMod.values[kChannelSiege], 0.0f);
  EXPECT_EQ(back.damageMod.channels[kChannelFire], 4.0f);
  // Every prefix reads without harm and writes a form that reads back to it.
  for (size_t n = 0; n <= expected.size(); ++n) {
    TCombatStatsModifier cut;
    // The result is ignored because a cut archive may be refused; what matters is that the
    // modifier is still fit to be written.
    ReadArchive(cut, expected.data(), n);
    const Bytes again = WriteArchive(cut);
    TCombatStatsModifier twice;
    ASSERT_TRUE(ReadArchive(twice, again)) << n;
    // Writing, reading and writing again must give the same bytes, so whatever a cut read left
    // behind is a stable state.
    EXPECT_EQ(WriteArchive(twice), again) << n;
  }
  EXPECT_EQ(props::GetFloat(&modifier, "Charge Strength Modifier"), 2.5f);
}

// An archive without id 7 gives 1.0 whatever the modifier held; the editor
// lists the three in order, the records answering a get with themselves and
// ignoring a set.
TEST_F(Life, CombatStatsModifierAbsentFieldsPropertiesAndCreation) {
  TCombatStatsModifier modifier;
  modifier.chargeStrengthModifier = 3.0f;
  // Only id 9 is present, so the 3.0 set above must be replaced by the default and not survive the
  // read.
  ASSERT_TRUE(ReadArchive(modifier, ArchiveChunk().Chunk(9, ArchiveChunk().Float(30, 2.0f)).Bytes()));
  EXPECT_EQ(modifier.chargeStrengthModifier, 1.0f);
  EXPECT_EQ(modifier.damageMod.channels[kChannelFire], 2.0f);

  TEPropertyInfoList list;
  EnumerateObjectProperties(&modifier, &list);
  std::vector<std::pair<std::string, uint32_t>> listed;
  for (int32_t i = 0; i < list.count; ++i) listed.emplace_back(list.items[i].name, list.items[i].type);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"Charge Strength Modifier", kPropertyTypeFloat},
      {"Resist Mod", kPropertyTypeObject},
      {"Damage Mod", kPropertyTypeObject}};
  EXPECT_EQ(listed, expected);
  for (const auto& [name, member] : {std::pair<const char*, TEObject*>{"Resist Mod", &modifier.resistMod},
                                     std::pair<const char*, TEObject*>{"Damage Mod", &modifier.damageMod}}) {
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&modifier, name, &word)) << name;
    // The word is the address of the modifier's own member, so whoever gets it edits the modifier
    // in place.
    EXPECT_EQ(word, PropertyWordFromPointer(member)) << name;
    TDamageValues other;
    SetObjectProperty(&modifier, name, PropertyWordFromPointer(&other));
  }
  EXPECT_EQ(modifier.damageMod.channels[kChannelFire], 2.0f) << "a set leaves the record";
  EXPECT_EQ(modifier.resistMod.values[kChannelSiege], 1.0f);
}
