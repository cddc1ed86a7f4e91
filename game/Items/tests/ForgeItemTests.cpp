// Forge items: stored fields (the legendary helmet's doubled field 100
// among them), setter rules, the recipe look-up, item-data values and the
// forge weapon's activation with its forge multimedia object.
#include <gtest/gtest.h>

#include "base/Object/EObjectList.h"
#include "base/Object/EProperty.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemRecords.h"
#include "sound/Multimedia.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "kz/Core/KZLanguageLoad.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

using testsupport::ArchiveChunk;
using namespace worldtest;

namespace {

// Makes a resource through the class table, so RegisterItemClassTable has to run first. Helmets
// and armour hold the recipe values directly and the axe holds them in its forge part, hence the
// casts. A class that none of the casts match leaves values null, and the writes below need it
// set.
TERef ForgeResource(uint32_t classId, int32_t b, int32_t r, int32_t g, int32_t u, bool forgeable = true) {
  TERef made;
  EXPECT_EQ(CreateObjectByClassId(classId, made), S_OK);
  auto* res = made.As<TItemR>();
  res->forgeable = forgeable ? 1 : 0;
  int32_t* values = nullptr;
  if (auto* helmet = dynamic_cast<TForgeHelmetIR*>(res)) values = helmet->values;
  if (auto* armour = dynamic_cast<TForgeArmorIR*>(res)) values = armour->values;
  if (auto* axe = dynamic_cast<TForgeAxeDoubleIR*>(res)) values = axe->forge.values;
  // The order is brown, red, green, blue, the same as the amounts passed to the look-up.
  values[0] = b;
  values[1] = r;
  values[2] = g;
  values[3] = u;
  return made;
}

class ForgeTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterItemClassTable(); }
};

TEST_F(ForgeTest, FindForgeItemTakesTheExactRecipeElseTheLastAllZeroOfTheKind) {
  TERef a = ForgeResource(TForgeHelmetIR::kClassId, 0, 0, 0, 0);
  TERef b = ForgeResource(TForgeHelmetIR::kClassId, 2, 0, 0, 0);
  TERef c = ForgeResource(TForgeLegendaryHelmetIR::kClassId, 0, 0, 0, 0);
  TERef notForgeable = ForgeResource(TForgeHelmetIR::kClassId, 1, 0, 0, 0, false);
  TERef otherKind = ForgeResource(TForgeArmorIR::kClassId, 1, 0, 0, 0);
  TEObjectList list;
  list.Add(notForgeable.Get());
  list.Add(otherKind.Get());
  // The order in the list matters: c comes after a, which makes c the all-zero helmet that a
  // failed match falls back to.
  list.Add(a.Get());
  list.Add(b.Get());
  list.Add(c.Get());
  // Kind 5 covers both helmet classes and kind 4 the armour. The recipe 2, 0, 0, 0 matches b
  // exactly, so the later all-zero c does not replace it.
  EXPECT_EQ(FindForgeItem(&list, 5, 2, 0, 0, 0), b.Get());
  EXPECT_EQ(FindForgeItem(&list, 5, 1, 0, 0, 0), c.Get());  // the last all-zero one, not the unforgeable match
  EXPECT_EQ(FindForgeItem(&list, 4, 1, 0, 0, 0), otherKind.Get());
  // The one armour asks for 1 brown, so it is neither a match for 9 nor an all-zero fallback, and
  // the answer is null.
  EXPECT_EQ(FindForgeItem(&list, 4, 9, 0, 0, 0), nullptr);
  EXPECT_EQ(FindForgeItem(&list, 2, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(FindForgeItem(nullptr, 5, 0, 0, 0, 0), nullptr);

  // The campaign world's look-up answers the id.
  a.As<TEResource>()->SetId(31);
  b.As<TEResource>()->SetId(32);
  c.As<TEResource>()->SetId(33);
  const int32_t need[4] = {2, 0, 0, 0};
  // Same search, but the answer is the resource's id: the exact match b gives 32, the unknown
  // recipe falls back to c with 33, and a kind with no resource gives -1.
  EXPECT_EQ(FindForgeableItemId(&list, 5, need), 32);
  const int32_t unknown[4] = {7, 7, 7, 7};
  EXPECT_EQ(FindForgeableItemId(&list, 5, unknown), 33);
  EXPECT_EQ(FindForgeableItemId(&list, 3, unknown), -1);
}

// Two values share field number 100, so the reader tells them apart by order alone: the first
// entry is the minion bonus and the second the brown bonus type. The cases vary how many entries
// there are; 0 and 12 are what the two values hold when no entry sets them.
TEST_F(ForgeTest, LegendaryHelmetReadsFieldHundredInWrittenOrder) {
  struct Case {
    const char* name;
    std::vector<int32_t> hundreds;
    int32_t maxMinions, brown, red;
  };
  const Case cases[] = {
      {"absent", {}, 0, 12, 12},
      // One entry cannot be told apart: both reads take it.
      {"once: both read the one entry", {7}, 7, 7, 12},
      {"twice: minion bonus, then brown", {7, 3}, 7, 3, 12},
      {"three times: the third is left over", {7, 3, 5}, 7, 3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveChunk chunk;
    // Around the hundreds lie fields with one meaning each: 91 browns, 96 life force chance, 97
    // gold and 105 the second bonus multiplier. They must read correctly however many entries
    // stand under 100.
    chunk.Int(91, 4).Float(96, 0.5f).Int(97, 100);
    for (int32_t value : c.hundreds) chunk.Int(100, value);
    chunk.Float(105, 2.5f);
    TForgeLegendaryHelmetIR read;
    ASSERT_TRUE(testsupport::ReadArchive(read, chunk.Bytes()));
    EXPECT_EQ(read.GetMaxMinionsBonus(), c.maxMinions);
    EXPECT_EQ(read.bonusTypes[0], c.brown);
    // The chunk holds nothing for the red type, so it keeps 12 in each case, which shows that a
    // leftover third entry does not spill into it.
    EXPECT_EQ(read.bonusTypes[1], c.red);
    EXPECT_EQ(read.bonusMultipliers[1], 2.5f);
    EXPECT_EQ(read.bonusMultipliers[0], 1.0f);
    EXPECT_EQ(read.GetForgeBrowns(), 4);
    EXPECT_EQ(read.GetForgeGold(), 100);
    EXPECT_EQ(read.GetBonusLifeForceChance(), 0.5f);
  }
  // Written and read back, both values under 100 survive, also when either
  // holds its default.
  const int32_t pairs[][2] = {{6, 2}, {0, 3}, {7, 12}, {0, 12}};
  for (const auto& pair : pairs) {
    // The label joins the pair into one number, so 6 and 2 show as 602.
    SCOPED_TRACE(pair[0] * 100 + pair[1]);
    TForgeLegendaryHelmetIR helmet;
    helmet.maxMinions = pair[0];
    helmet.bonusTypes[0] = pair[1];
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(helmet);
    TForgeLegendaryHelmetIR again;
    ASSERT_TRUE(testsupport::ReadArchive(again, bytes));
    EXPECT_EQ(again.maxMinions, pair[0]);
    EXPECT_EQ(again.bonusTypes[0], pair[1]);
    testsupport::ArchiveEntryList hundreds;
    for (const auto& entry : testsupport::ArchiveEntries(bytes))
      if (entry.first == 100) hundreds.push_back(entry);
    // Both entries have to be written, minion bonus first, even when a value equals its default.
    // If 0 were skipped for the pair 0 and 3, the single entry 3 would be read by both and come
    // back as 3 and 3.
    const testsupport::ArchiveEntryList expected = {{100, testsupport::ByteFixture().I32(pair[0]).Vector()},
                                                    {100, testsupport::ByteFixture().I32(pair[1]).Vector()}};
    EXPECT_EQ(hundreds, expected);
  }
  // A plain forge helmet keeps the ordinary rule: one entry, none for 0.
  TForgeHelmetIR plain;
  int32_t plainHundreds = 0;
  for (const auto& entry : testsupport::ArchiveEntries(testsupport::WriteArchive(plain)))
    plainHundreds += entry.first == 100;
  EXPECT_EQ(plainHundreds, 0);
}

TEST_F(ForgeTest, EditorSettersAndTheBrownPropertyName) {
  TForgeHelmetIR helmet;
  // The chance is clamped to 0 to 1 by its setter, so 1.5 is stored as 1 and -0.2 as 0.
  ASSERT_TRUE(SetObjectProperty(&helmet, "BonusLifeForceChance (0-1)", PropertyWordFromFloat(1.5f)));
  EXPECT_EQ(helmet.bonusLifeForceChance, 1.0f);
  ASSERT_TRUE(SetObjectProperty(&helmet, "BonusLifeForceChance (0-1)", PropertyWordFromFloat(-0.2f)));
  EXPECT_EQ(helmet.bonusLifeForceChance, 0.0f);
  ASSERT_TRUE(SetObjectProperty(&helmet, "ForgeGreens", PropertyWordFromInt(-4)));  // no clamping
  EXPECT_EQ(helmet.GetForgeGreens(), -4);
  TForgeLegendaryHelmetIR legendary;
  // The property name ends in a space and is matched exactly. Without that space the look-up fails
  // and the call returns false, so trimming the name would cut off callers that use it.
  ASSERT_TRUE(SetObjectProperty(&legendary, "Bonus - Brown ", 4));
  EXPECT_EQ(legendary.bonusTypes[0], 4);
  EXPECT_FALSE(SetObjectProperty(&legendary, "Bonus - Brown", 4));
}

TEST_F(ForgeTest, ForgeWeaponAndArmourFieldsFollowTheirTables) {
  // The nested chunk 104 comes back through GetStrikeSettings(4), with its damage values in the
  // inner chunk 20 and its number in field 25. Chunk 111 comes back through
  // GetStrikeAreaSettings(16).
  ArchiveChunk weaponChunk;
  weaponChunk.Int(91, 1).Int(92, 2).Int(93, 3).Int(94, 4).Int(100, 50).Int(101, 6).Int(102, 7)
      .Chunk(104, ArchiveChunk().Chunk(20, ArchiveChunk().Float(30, 9.0f)).Float(25, 0.5f))
      .Chunk(111, ArchiveChunk().Float(23, 3.0f));
  TForgeSwordDoubleIR sword;
  ASSERT_TRUE(testsupport::ReadArchive(sword, weaponChunk.Bytes()));
  EXPECT_EQ(sword.GetForgeBrowns(), 1);
  EXPECT_EQ(sword.GetForgeReds(), 2);
  EXPECT_EQ(sword.GetForgeGreens(), 3);
  EXPECT_EQ(sword.GetForgeBlues(), 4);
  EXPECT_EQ(sword.GetForgeGold(), 50);
  EXPECT_EQ(sword.GetForgeValue2(), 6);
  EXPECT_EQ(sword.GetForgeValue3(), 7);
  ASSERT_NE(sword.GetStrikeSettings(4), nullptr);
  EXPECT_EQ(sword.GetStrikeSettings(4)->GetDamageValues()->channels[kChannelFire], 9.0f);
  EXPECT_EQ(sword.GetStrikeSettings(4)->GetNumber(), 0.5f);
  EXPECT_EQ(sword.GetStrikeAreaSettings(16)->GetNumber(), 3.0f);
  // Compared by address: the getters hand out the sword's own forge members, not copies.
  EXPECT_EQ(sword.GetImbuedMultimedia(), &sword.forge.imbued);
  EXPECT_EQ(sword.GetDescription(), &sword.forge.description);
  EXPECT_EQ(sword.length, -1.0f);  // the strike weapon's fields stay

  ArchiveChunk armourChunk;
  // Field numbers mean different things per class. Here 98 is the gold, 100 the third value and
  // 101 the armour type, while in the weapon 100 is the gold and 101 the second value. A number
  // cannot be carried over from one table to another.
  armourChunk.Int(94, 2).Int(98, 10).Int(99, 11).Int(100, 12).Int(101, 3);
  TForgeArmorIR armour;
  ASSERT_TRUE(testsupport::ReadArchive(armour, armourChunk.Bytes()));
  EXPECT_EQ(armour.GetForgeBlues(), 2);
  EXPECT_EQ(armour.GetForgeGold(), 10);
  EXPECT_EQ(armour.GetForgeValue2(), 11);
  EXPECT_EQ(armour.GetForgeValue3(), 12);
  EXPECT_EQ(armour.GetArmourType(), 3);
  TForgeArmorIR absent;
  // An empty chunk leaves the armour type at its default of 1, which is why the case above stores
  // 3.
  ASSERT_TRUE(testsupport::ReadArchive(absent, ArchiveChunk().Bytes()));
  EXPECT_EQ(absent.GetArmourType(), 1);

  // The forge interface of plain items.
  THelmetIR plain;
  EXPECT_EQ(plain.GetForgeKind(), 0);
  EXPECT_EQ(plain.GetDescription(), nullptr);
  EXPECT_EQ(plain.GetEffects(), &plain.effects);
  // The helmet answers with its own effects member, while the base item resource has none to
  // offer.
  TItemR item;
  EXPECT_EQ(item.GetEffects(), nullptr);
}

TEST_F(ForgeTest, ForgeHelmetFieldsFollowTheirTableAndRoundTrip) {
  using testsupport::ByteFixture;
  TForgeHelmetIR helmet;
  // The first four go to fields 91 to 94 and the last three to 97, 98 and 99, so the array is not
  // stored as one unbroken run: 95 is the description and 96 the chance.
  const int32_t values[7] = {4, 3, 2, 1, 60, 7, 8};
  for (int32_t i = 0; i < 7; ++i) helmet.values[i] = values[i];
  helmet.description.SetKey("FORGE_HELMET_TEXT");
  helmet.bonusLifeForceChance = 0.25f;
  helmet.maxMinions = 5;
  // This flag is stored outside 91 to 100, so it does not show in the list compared below, but it
  // must still survive the round trip.
  helmet.championItem = 1;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(helmet);
  testsupport::ArchiveEntryList own = testsupport::ArchiveEntriesBetween(bytes, 91, 100);
  // Both ends of the range count: 91 to 100 gives ten entries. The size is asserted first because
  // the code below indexes and erases the fifth.
  ASSERT_EQ(own.size(), 10u);
  EXPECT_EQ(own[4].first, 95);  // the description, read back below
  own.erase(own.begin() + 4);
  const testsupport::ArchiveEntryList expected = {
      {91, ByteFixture().I32(4).Vector()},     {92, ByteFixture().I32(3).Vector()},
      {93, ByteFixture().I32(2).Vector()},     {94, ByteFixture().I32(1).Vector()},
      {96, ByteFixture().F32(0.25f).Vector()}, {97, ByteFixture().I32(60).Vector()},
      {98, ByteFixture().I32(7).Vector()},     {99, ByteFixture().I32(8).Vector()},
      {100, ByteFixture().I32(5).Vector()}};
  EXPECT_EQ(own, expected);

  TForgeHelmetIR again;
  ASSERT_TRUE(testsupport::ReadArchive(again, bytes));
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(again.values[i], values[i]) << i;
  EXPECT_STREQ(again.description.GetKey().GetCharacters(), "FORGE_HELMET_TEXT");
  EXPECT_EQ(again.GetBonusLifeForceChance(), 0.25f);
  EXPECT_EQ(again.GetMaxMinionsBonus(), 5);
  EXPECT_TRUE(again.IsChampionItem()) << "the helmet's own fields come first";

  // Fresh: only the description is written; every number holds 0.
  TForgeHelmetIR fresh;
  std::vector<int32_t> ids;
  for (const auto& entry : testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(fresh), 91, 100))
    ids.push_back(entry.first);
  EXPECT_EQ(ids, std::vector<int32_t>{95});
}

TEST_F(ForgeTest, ForgeHelmetComesBackFromItsStoredRecordWithItsFourValues) {
  TREModelResource model;
  TERef helmet = testsupport::Make<TForgeHelmetIR>();
  TERef legendary = testsupport::Make<TForgeLegendaryHelmetIR>();
  TERef armour = testsupport::Make<TForgeArmorIR>();
  TEObjectList resources;
  int32_t id = 61;
  // The resources get the ids 61, 62 and 63, and id ends at 64, the exclusive end of the loop
  // below.
  for (TERef* res : {&helmet, &legendary, &armour}) {
    res->As<TItemR>()->model = &model;
    res->As<TEResource>()->SetId(id++);
    resources.Add(res->Get());
  }
  // Four different values, so that two swapped slots would show.
  const int32_t values[4] = {3, 1, 0, 2};
  for (int32_t resourceId = 61; resourceId < id; ++resourceId) {
    SCOPED_TRACE(resourceId);
    TERef made;
    ASSERT_EQ(SpawnItemById(&resources, resourceId, values, made), 0);
    TItemData record;
    // The values travel from the spawned item to a record, through the archive to a second record,
    // and from there to a new item. A slot lost at one of these steps shows in the getters at the
    // end.
    SetItemDataFromItem(made.As<TItemE>(), &record);
    // The record as the campaign state stores it, read back.
    TItemData stored;
    ASSERT_TRUE(testsupport::ReadArchive(stored, testsupport::WriteArchive(record)));
    TERef again;
    ASSERT_EQ(SpawnItemFromData(&resources, stored, again), 0);
    auto* item = again.As<TItemE>();
    EXPECT_EQ(item->GetClassId(), made->GetClassId());
    EXPECT_EQ(item->GetResource()->GetId(), resourceId);
    EXPECT_EQ(item->GetItemDataValue0(), 3);
    EXPECT_EQ(item->GetItemDataValue1(), 1);
    EXPECT_EQ(item->GetItemDataValue2(), 0);
    EXPECT_EQ(item->GetItemDataValue3(), 2);
  }
}

TEST_F(ForgeTest, DescriptionsTakeTheGamesDictionaryOnResolve) {
  TForgeHelmetIR helmet;
  helmet.description.SetKey("NO_SUCH_KEY");
  TForgeBludgeonDoubleIR bludgeon;
  bludgeon.forge.description.SetKey("NO_SUCH_KEY");
  // The helmet holds its description directly and the bludgeon inside its forge part, so each
  // class has to pass the call on to its own. The key is meant to match nothing, and the
  // description still counts as resolved.
  helmet.ResolveLinks();
  bludgeon.ResolveLinks();
  EXPECT_EQ(helmet.description.GetManager(), GetCoreDictionaryManager());
  EXPECT_TRUE(helmet.description.IsResolved());
  EXPECT_EQ(bludgeon.forge.description.GetManager(), GetCoreDictionaryManager());
  EXPECT_TRUE(bludgeon.forge.description.IsResolved());
}

TEST_F(ForgeTest, ItemDataRecordsCarryTheForgeHelmetsValuesNotTheWeapons) {
  TREModelResource model;
  TERef helmet = testsupport::Make<TForgeHelmetIR>();
  TERef sword = testsupport::Make<TForgeSwordDoubleIR>();
  helmet.As<TItemR>()->model = &model;
  sword.As<TItemR>()->model = &model;
  helmet.As<TEResource>()->SetId(51);
  sword.As<TEResource>()->SetId(52);
  TEObjectList resources;
  resources.Add(helmet.Get());
  resources.Add(sword.Get());
  const int32_t values[4] = {3, 1, 0, 2};
  TERef made;
  ASSERT_EQ(SpawnItemById(&resources, 51, values, made), 0);
  auto* item = made.As<TItemE>();
  EXPECT_EQ(item->GetClassId(), TForgeHelmetIE::kClassId);
  TItemData record;
  // The record is filled from the entity, which shows that the values given at the spawn reached
  // the helmet entity.
  SetItemDataFromItem(item, &record);
  EXPECT_EQ(record.values[0], 3);
  EXPECT_EQ(record.values[1], 1);
  EXPECT_EQ(record.values[2], 0);
  EXPECT_EQ(record.values[3], 2);
  TERef weapon;
  ASSERT_EQ(SpawnItemById(&resources, 52, values, weapon), 0);
  // The same record is used again and still holds 3, 1, 0, 2 from the helmet. The sword was
  // spawned with those values too, so the zeros show that storing a weapon overwrites the slots
  // instead of skipping them.
  SetItemDataFromItem(weapon.As<TItemE>(), &record);
  for (int32_t value : record.values) EXPECT_EQ(value, 0);
}

// A running world for tests that need activation. The base set-up comes first, and the classes are
// registered before Start.
class ForgeWorldTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterItemClassTable();
    Start();
  }
};

TEST_F(ForgeWorldTest, ActivationAddsTheImpactsAndImbuesTheForgeMultimedia) {
  TREModelResource model;
  TForgeSwordDoubleIR sword;
  sword.model = &model;
  // The temporary reference from Make ends with the statement, so the item lives on only through
  // the reference the list takes.
  const auto add = [](TMultimediaR& media) { media.Add(testsupport::Make<TMultimediaItemR>().Get()); };
  add(sword.impact);
  add(sword.forge.imbued);
  // Two items here against one in each other list, so the count of 2 below cannot come from the
  // wrong list.
  add(sword.forge.imbued);
  for (TStrikeSettings& settings : sword.forge.strikes) add(settings.impactOverride);
  add(sword.forge.areas[1].impact);
  TERef ref;
  ASSERT_EQ(sword.SpawnEntity(ref), 0);
  auto* entity = ref.As<TForgeSwordDoubleIE>();
  ASSERT_NE(entity, nullptr);
  // Adding the entity to the root activates it, which starts the lists: the impacts go to the
  // ordinary multimedia object and the imbued list to the forge one.
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
  EXPECT_EQ(entity->multimediaObject.CountItemsOf(&sword.impact), 1);
  for (TStrikeSettings& settings : sword.forge.strikes)
    EXPECT_EQ(entity->multimediaObject.CountItemsOf(&settings.impactOverride), 1);
  EXPECT_EQ(entity->multimediaObject.CountItemsOf(&sword.forge.areas[1].impact), 1);
  EXPECT_EQ(entity->forgeMultimedia.CountItemsOf(&sword.forge.imbued), 2);
  ASSERT_FALSE(entity->forgeMultimedia.mainRecords.empty());
  EXPECT_GT(entity->forgeMultimedia.mainRecords[0].key, static_cast<uint32_t>(TForgeItemMME::kFirstKey));
  EXPECT_EQ(entity->GetForgeMultimedia(), &entity->forgeMultimedia);
  // The sword answers with its forge object from both getters, unlike the axe and bludgeon further
  // down.
  EXPECT_EQ(entity->GetMultimedia(), &entity->forgeMultimedia);

  // Removal takes the items out of both objects. The entity can still be examined afterwards
  // because ref holds it.
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
  EXPECT_FALSE(entity->forgeMultimedia.HasItems());
  EXPECT_EQ(entity->multimediaObject.CountItemsOf(&sword.impact), 0);

  // The axe and bludgeon keep theirs to GetForgeMultimedia.
  TForgeAxeDoubleIE axe;
  TForgeBludgeonDoubleIE bludgeon;
  EXPECT_EQ(axe.GetMultimedia(), nullptr);
  EXPECT_EQ(bludgeon.GetMultimedia(), nullptr);
  EXPECT_EQ(axe.GetForgeMultimedia(), &axe.forgeMultimedia);
  TSwordIE plain;
  EXPECT_EQ(plain.GetForgeMultimedia(), nullptr);
}

}  // namespace

namespace {

// A scaled effect as the forge multimedia sees it: its minion type and
// amount range, and what it was asked to do.
class ScaledEffect : public TMultimediaItemR {
 public:
  // Trigger timing makes Start keep the effect as a triggered record, and AdvanceTriggered then
  // decides when it plays.
  ScaledEffect(int32_t type, float minimum, float maximum) : type(type), minimum(minimum), maximum(maximum) {
    timingMode = kTimingTriggered;
    triggerId = 0;
  }
  bool GetForgeRequirement(int32_t* t, float* lo, float* hi) const override {
    *t = type;
    *lo = minimum;
    *hi = maximum;
    return true;
  }
  // The comma counts the call and then returns 0; Update and Stop do the same.
  int32_t Start(TMultimediaE*, TMultimediaLiveRecord*, int32_t) override { return ++starts, 0; }
  int32_t Update(TMultimediaE*, TMultimediaLiveRecord*) override { return ++updates, 0; }
  int32_t Stop(TMultimediaE*, TMultimediaLiveRecord*) override { return ++stops, 0; }
  int32_t type;
  float minimum, maximum;
  int32_t starts = 0, updates = 0, stops = 0;
};

TEST(ForgeMultimedia, TheLargestAmountsTypePlaysItsScaledEffectsWithinTheirRange) {
  TForgeItemMME media;
  // The amounts A, B, C and D answer with the types 1, 8, 2 and 4, so the type does not rise with
  // the position. On a tie the earlier amount wins: 0, 0.5, 0.5, 0.5 gives B's 8, and four zeros
  // give A's 1. Four amounts of -2 give 0, no type.
  struct Dominant {
    float a, b, c, d;
    int32_t type;
  } dominant[] = {{0.3f, 0.3f, 0.1f, 0.0f, 1}, {0.0f, 0.5f, 0.5f, 0.5f, 8}, {0.0f, 0.0f, 0.2f, 0.0f, 2},
                  {0.1f, 0.1f, 0.1f, 0.4f, 4}, {0.0f, 0.0f, 0.0f, 0.0f, 1}, {-2.0f, -2.0f, -2.0f, -2.0f, 0}};
  for (const Dominant& k : dominant) {
    media.amounts[0] = k.a, media.amounts[1] = k.b, media.amounts[2] = k.c, media.amounts[3] = k.d;
    EXPECT_EQ(media.DominantType(), k.type) << k.a << " " << k.b << " " << k.c << " " << k.d;
  }

  TKZEntity owner;
  media.owner = &owner;
  TMultimediaR list;
  auto add = [&](int32_t type, float lo, float hi) {
    // held gives up its reference when the lambda returns, so the returned pointer stays valid
    // only as long as the list keeps the item.
    auto* item = new ScaledEffect(type, lo, hi);
    TERef held;
    held.Adopt(item);
    list.Add(item);
    return item;
  };
  // The types cover the separate rules: 1 and 8 follow amounts A and B, 4095 is measured by the
  // sum of the four amounts, and 3 belongs to no amount.
  ScaledEffect* brown = add(1, 0.2f, 1.0f);
  ScaledEffect* blue = add(8, 0.0f, 1.0f);
  ScaledEffect* all = add(4095, 0.9f, 1.0f);
  ScaledEffect* odd = add(3, 0.0f, 1.0f);
  media.Start(&list, &owner, 0);
  EXPECT_EQ(media.triggeredRecords.size(), 4u) << "the scaled effects are kept";

  media.amounts[0] = 0.3f, media.amounts[1] = 0.3f, media.amounts[2] = 0.1f, media.amounts[3] = 0.0f;
  media.AdvanceTriggered(&list, 33333);
  EXPECT_EQ(brown->starts, 0) << "nothing plays on an owner without an image";
  owner.view.Adopt(new TEObject);  // any object stands in for the view
  media.AdvanceTriggered(&list, 33333);
  // Both steps count, so time runs on even while the owner has no image and nothing may start.
  EXPECT_EQ(media.advanceTime, 66666);
  EXPECT_EQ(brown->starts, 1) << "A is the largest and within its range";
  EXPECT_EQ(blue->starts, 0) << "B ties A but comes later";
  EXPECT_EQ(odd->starts, 0) << "no such type";
  EXPECT_EQ(all->starts, 0) << "the sum 0.7 is below 0.9";
  // D at 0.25 stays below A's 0.3, so brown keeps playing and gets an update rather than a second
  // start, while the sum rises from 0.7 to 0.95.
  media.amounts[3] = 0.25f;
  // The list may be null here, since the records kept by Start are what is advanced.
  media.AdvanceTriggered(nullptr, 33333);
  EXPECT_EQ(brown->updates, 1);
  EXPECT_EQ(all->starts, 1) << "the sum 0.95";
  // The amounts are now 0.1, 0.3, 0.1 and 0.25, so B leads and A lies under brown's minimum of
  // 0.2.
  media.amounts[0] = 0.1f;
  media.AdvanceTriggered(&list, 33333);
  EXPECT_EQ(brown->stops, 1) << "below its range and no longer the largest";
  EXPECT_EQ(blue->starts, 1) << "B is the largest now";
  owner.view.ReleaseRef();
  media.AdvanceTriggered(&list, 33333);
  EXPECT_EQ(media.active, 0) << "deactivated without its image";
  // media is declared before owner and list and so is destroyed after them; stopping here ends its
  // use of both while they still exist.
  media.StopAll();
}

// A timed scaled effect ends at its stop time, also after more than 2^32
// microseconds of play.
TEST(ForgeMultimedia, ATimedScaledEffectStopsAtItsStopTimeAfterALongPlay) {
  TForgeItemMME media;
  TKZEntity owner;
  owner.view.Adopt(new TEObject);
  media.owner = &owner;
  TMultimediaR list;
  auto* item = new ScaledEffect(1, 0.0f, 1.0f);
  // Start and stop times are in seconds, while the advance steps are in microseconds.
  item->startTime = 0.0f;
  item->stopTime = 2.0f;
  TERef held;
  held.Adopt(item);
  list.Add(item);
  media.Start(&list, &owner, 0);
  media.amounts[0] = 0.5f;
  // 5000 seconds are 5,000,000,000 microseconds, above the 4,294,967,296 that 32 bits can count.
  // The int64_t keeps the multiplication itself from overflowing an int.
  media.advanceTime = int64_t{5000} * 1000000;  // 83 minutes in
  media.AdvanceTriggered(&list, 1000);
  ASSERT_EQ(item->starts, 1);
  // The stop time counts from the effect's own start, not from the object's clock. At 5000 seconds
  // the clock is far past 2, yet after one second of play the effect is still updated, and the
  // next full second ends it.
  media.AdvanceTriggered(&list, 1000000);
  EXPECT_EQ(item->updates, 1);
  EXPECT_EQ(item->stops, 0);
  media.AdvanceTriggered(&list, 1000000);
  EXPECT_EQ(item->stops, 1) << "two seconds after its start";
  owner.view.ReleaseRef();
  media.StopAll();
}

}  // namespace
