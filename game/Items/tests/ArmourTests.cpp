// Armour, helmets and shields: stored fields, the champion mark, the armour
// entity's own model, and what a wearer gathers from its worn items through
// the worn-item interface.
#include <gtest/gtest.h>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/ItemClasses.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/TimedEffectR.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

using testsupport::ArchiveChunk;
using namespace worldtest;

namespace {

// Covers armour, helmets and shields from stored data to their effect on a wearer. Resources are
// read from hand-built archives and written back; an armour entity is spawned, shown through view
// and image, and put into and out of a world; and worn items are summed up for a character. The
// worn-item tests replace the global slot lookup with one that reads a plain array, so no item has
// to be equipped.
TEST(ArmourResources, FieldsFollowTheirTables) {
  RegisterItemClassTable();
  // Armour: 82 resist record (34 Physical), 83-85 floats.
  ArchiveChunk armourChunk;
  // Field 82 is a nested record with its own field ids. Only 34 is stored, so the other channels
  // keep their defaults, which is 1.0 for siege.
  armourChunk.Chunk(82, ArchiveChunk().Float(34, 0.25f)).Float(83, 50.0f).Float(84, 2.0f).Float(85, 30.0f);
  TArmorIR armour;
  ASSERT_TRUE(testsupport::ReadArchive(armour, armourChunk.Bytes()));
  EXPECT_EQ(armour.resistMod.values[kChannelPhysical], 0.25f);
  EXPECT_EQ(armour.resistMod.values[kChannelSiege], 1.0f);  // the record's default
  EXPECT_EQ(armour.maxHitPointsMod, 50.0f);
  EXPECT_EQ(armour.regenRateMod, 2.0f);
  EXPECT_EQ(armour.maxManaMod, 30.0f);
  EXPECT_EQ(armour.GetArmourType(), 0);
  EXPECT_EQ(armour.GetEffects(), &armour.effects);

  // Helmet: 84 resists, 86 champion byte, 87 hit points.
  ArchiveChunk helmetChunk;
  helmetChunk.Chunk(84, ArchiveChunk().Float(30, 0.5f)).Byte(86, 1).Float(87, 20.0f);
  THelmetIR helmet;
  ASSERT_TRUE(testsupport::ReadArchive(helmet, helmetChunk.Bytes()));
  EXPECT_EQ(helmet.resistMod.values[kChannelFire], 0.5f);
  EXPECT_TRUE(helmet.IsChampionItem());
  EXPECT_EQ(helmet.maxHitPointsMod, 20.0f);
  EXPECT_EQ(helmet.GetBonusLifeForceChance(), 0.0f);
  EXPECT_EQ(helmet.GetMaxMinionsBonus(), 0);

  // Shield: 81 resists.
  TShieldIR shield;
  ASSERT_TRUE(testsupport::ReadArchive(shield, ArchiveChunk().Chunk(81, ArchiveChunk().Float(35, 0.75f)).Bytes()));
  EXPECT_EQ(shield.resistMod.values[kChannelMagic], 0.75f);

  for (TItemR* res : std::initializer_list<TItemR*>{&armour, &helmet, &shield}) {
    SCOPED_TRACE(res->GetTypeTag());
    EXPECT_EQ(res->GetDefaultSignificance(), 2);
    // Only a holder to start with: CreateObjectByClassId puts an object of the resource's own
    // class into it.
    TERef again = testsupport::Make<TItemR>();
    ASSERT_EQ(CreateObjectByClassId(res->GetClassId(), again), S_OK);
    ASSERT_TRUE(testsupport::ReadArchive(*again.As<TItemR>(), testsupport::WriteArchive(*res)));
    // Write, read into a fresh object, write again: equal bytes mean that reading restored
    // everything that writing stored.
    EXPECT_EQ(testsupport::WriteArchive(*again.As<TItemR>()), testsupport::WriteArchive(*res));
  }
}

TEST(ArmourResources, ChampionItemRaisesThePowerLevelAndLeavesItWhenCleared) {
  THelmetIR helmet;
  helmet.powerLevel = 4;
  // Set through the property's display name, as the side effect on the power level belongs to the
  // property and not to the field. Setting it lifts 4 to 10; clearing it removes the mark but does
  // not bring back the 4.
  ASSERT_TRUE(SetObjectProperty(&helmet, "Champion Item", 1));
  EXPECT_EQ(helmet.powerLevel, 10);
  EXPECT_TRUE(helmet.IsChampionItem());
  ASSERT_TRUE(SetObjectProperty(&helmet, "Champion Item", 0));
  EXPECT_EQ(helmet.powerLevel, 10);
  EXPECT_FALSE(helmet.IsChampionItem());
}

class ArmourWorldTest : public WorldFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first, and the classes are registered before the world starts.
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterItemClassTable();
    Start();
  }
};

TEST_F(ArmourWorldTest, ArmourFindsItsModelThroughTheLinkAndForgetsItWhenDeactivated) {
  TEResourceManager manager;
  TERef model = testsupport::Make<TREModelResource>();
  ASSERT_EQ(manager.RegisterResource(model.As<TEResource>(), "MODEL", 5), S_OK);

  // Without any model it refuses to bind.
  TArmorIR bare;
  TArmorIE refused;
  // Binding fails with -1 and leaves the entity without a model.
  EXPECT_EQ(refused.BindResource(&bare), -1);
  EXPECT_EQ(refused.GetModel(), nullptr);

  // The link names a model it has not looked up yet: found by reference.
  TArmorIR linked;
  // Without caching, naming the target does not make the model available through GetModel, which
  // is why the next check expects null. Spawning then has to look it up through the attached
  // manager.
  linked.modelLink.SetCaching(false);
  linked.modelLink.Attach(&linked, &manager, nullptr);
  linked.modelLink.SetTargetByName("MODEL");
  ASSERT_EQ(linked.GetModel(), nullptr);
  TERef ref;
  ASSERT_EQ(linked.SpawnEntity(ref), 0);
  auto* armour = ref.As<TArmorIE>();
  ASSERT_NE(armour, nullptr);
  EXPECT_EQ(armour->GetModel(), model.Get());

  // Its view and image carry the model.
  TERef view;
  // The model travels from entity to view in CopyFromEntity and from view to image in
  // ApplyToImage, so the two calls must come in this order.
  armour->CreateView(view);
  TERef image;
  view.As<TKZView>()->CreateImage(image);
  view.As<TArmorIV>()->CopyFromEntity(0, armour);
  view.As<TArmorIV>()->ApplyToImage(1, image.As<TKZImage>());
  EXPECT_EQ(image.As<TArmorII>()->GetArmourModel(), model.Get());

  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(armour), 0);
  ASSERT_TRUE(armour->IsActive());
  // Removal deactivates the armour. The local reference keeps the entity alive, so its cleared
  // model and released state can still be read.
  world.GetEntityManager().GetRoot().RemoveEntity(armour);
  EXPECT_EQ(armour->GetModel(), nullptr);
  EXPECT_EQ(armour->state, kItemReleased);
  // The link was attached to this test's own manager and is detached before either is destroyed.
  linked.modelLink.Detach();
}

// A wearer whose slots the test fills.
TKZEntity* g_slots[5] = {};
// Ignores which entity asks, so every character seems to wear the same items. Slots outside 0 to 4
// answer null.
TKZEntity* Slot(TKZEntity*, int32_t slot) { return slot >= 0 && slot < 5 ? g_slots[slot] : nullptr; }

class WornItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterItemClassTable();
    // The lookup is shared by the whole process, so the previous one is kept and put back in
    // TearDown.
    savedLookup = GetWornItemLookup();
    SetWornItemLookup(&Slot);
  }
  TWornItemLookup savedLookup = nullptr;
  void TearDown() override {
    // The array outlives the test but holds plain pointers to entities owned by the test's local
    // references.
    for (TKZEntity*& slot : g_slots) slot = nullptr;
    SetWornItemLookup(savedLookup);
  }
  // The slot only borrows the entity. The caller's reference owns it and must live as long as the
  // slot is read.
  TItemE* Wear(int32_t slot, TItemR& res, TERef& ref) {
    // Needed before spawning, since armour without a model does not bind.
    res.model = &model;
    EXPECT_EQ(res.SpawnEntity(ref), 0);
    g_slots[slot] = ref.As<TKZEntity>();
    return ref.As<TItemE>();
  }
  TREModelResource model;
  TERef wearerRef = testsupport::Make<TCharacterE>();
  // Taken from wearerRef, which must therefore stay declared above it.
  TKZEntity* wearer = wearerRef.As<TKZEntity>();
};

TEST_F(WornItemsTest, ResistsAddChannelByChannelCappedAtOne) {
  TShieldIR shield;
  TArmorIR armour;
  THelmetIR helmet;
  shield.resistMod.values[kChannelPhysical] = 0.5f;
  armour.resistMod.values[kChannelPhysical] = 0.5f;
  helmet.resistMod.values[kChannelPhysical] = 0.5f;
  helmet.resistMod.values[kChannelFire] = 0.25f;
  armour.maxHitPointsMod = 40.0f;
  helmet.maxHitPointsMod = 10.0f;
  armour.regenRateMod = 1.5f;
  armour.maxManaMod = 25.0f;
  TERef a, b, c;
  Wear(kEquipSlotShield, shield, a);
  Wear(kEquipSlotArmour, armour, b);
  Wear(kEquipSlotHelmet, helmet, c);

  TDamageResists resists;
  // Cleared so that the 1.0 expected below must come from the items. Each of the three records
  // adds its default of 1.0, and the sum of 3.0 is capped.
  resists.values[kChannelSiege] = 0.0f;
  TWornDefenses worn;
  // Physical adds up to 0.5 + 0.5 + 0.5 = 1.5 and is cut to 1.0. Hit points have no such cap here:
  // 40 + 10 = 50.
  ApplyWornDefenses(wearer, &resists, &worn);
  EXPECT_EQ(resists.values[kChannelPhysical], 1.0f);  // not 1.5
  EXPECT_EQ(resists.values[kChannelFire], 0.25f);
  EXPECT_EQ(resists.values[kChannelSiege], 1.0f);     // the records' siege default, capped
  EXPECT_EQ(worn.maxHitPointsMod, 50.0f);
  EXPECT_EQ(worn.regenRateMod, 1.5f);
  EXPECT_EQ(worn.manaBonus, 25.0f);
  EXPECT_EQ(worn.armourType, 0);
  EXPECT_EQ(worn.maxMinionsBonus, 0);

  // Forge armour and helmet hand on their type and minion bonus.
  TForgeArmorIR forgeArmour;
  forgeArmour.armourType = 3;
  TForgeHelmetIR forgeHelmet;
  forgeHelmet.maxMinions = 5;
  TERef d, e;
  Wear(kEquipSlotArmour, forgeArmour, d);
  Wear(kEquipSlotHelmet, forgeHelmet, e);
  g_slots[kEquipSlotShield] = nullptr;
  // The resists may be null when only the other bonuses are wanted.
  ApplyWornDefenses(wearer, nullptr, &worn);
  EXPECT_EQ(worn.armourType, 3);
  EXPECT_EQ(worn.maxMinionsBonus, 5);

  // Nothing worn: nothing added.
  for (TKZEntity*& slot : g_slots) slot = nullptr;
  TDamageResists untouched;
  ApplyWornDefenses(wearer, &untouched, &worn);
  EXPECT_EQ(untouched.values[kChannelPhysical], 0.0f);
  // The same result object served the first call, which left 50 in it, so 0 shows that old sums
  // are not carried over.
  EXPECT_EQ(worn.maxHitPointsMod, 0.0f);
}

TEST_F(WornItemsTest, OnlyADamagingStrikeGivesTheAttackerTheArmoursEffects) {
  TArmorIR armour;
  armour.effects.Add(testsupport::Make<testsupport::TimedEffectR>().Get());
  armour.effects.Add(testsupport::Make<testsupport::TimedEffectR>().Get());
  TERef ref;
  Wear(kEquipSlotArmour, armour, ref);
  TERef attackerRef = testsupport::Make<TCharacterE>();
  auto* attacker = attackerRef.As<TCharacterE>();
  // The return value is the number of effects given. A strike of 0 damage gives none; one of 3
  // gives both.
  EXPECT_EQ(GiveArmourEffectsToAttacker(wearer, attacker, 0.0f), 0);
  EXPECT_EQ(attacker->effects.GetCount(), 0);
  EXPECT_EQ(GiveArmourEffectsToAttacker(wearer, attacker, 3.0f), 2);
  ASSERT_EQ(attacker->effects.GetCount(), 2);
  // The effects name the wearer as their source, not the attacker who now carries them.
  EXPECT_EQ(attacker->effects.effects[0].As<TCAbstractEffect>()->source, wearer);
  // A helmet in the armour slot is no armour.
  THelmetIR helmet;
  helmet.effects.Add(testsupport::Make<testsupport::TimedEffectR>().Get());
  TERef other;
  Wear(kEquipSlotArmour, helmet, other);
  // The helmet does have an effect, so 0 shows that the item's kind is checked and not just its
  // slot.
  EXPECT_EQ(GiveArmourEffectsToAttacker(wearer, attacker, 3.0f), 0);
}

}  // namespace
