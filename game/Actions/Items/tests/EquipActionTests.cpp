// Equip, drink and eat: their stored forms, the moments at which an item is
// consumed and discarded, the minions' level rule and the brown minions'
// better-gear rule.
#include <gtest/gtest.h>

#include <vector>

#include "game/Actions/Items/EquipActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Actions/Items/tests/ItemFakes.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using namespace itemfakes;
using testsupport::ArchiveChunk;

// Drives the use-item actions through archives and through a ticking world. The fixture links the
// equip, drink and eat resources to one animation 2,000,000 long. A test then puts a fake item in
// the carried slot with Hold, starts the action with Use, and moves time on with Tick or RunOut
// before it looks at the item, the inventory and the success flag. A test about a minion has to
// call Minion first, because Hold works on whatever character exists by then. Gear that an equip
// hands out comes from the shared SpawnSource pointer, which has to be set before the action runs.
TEST(EquipResources, StoredFieldsAndDefaults) {
  TCEquipAR equip;
  EXPECT_EQ(equip.significance, 2);
  EXPECT_EQ(equip.triggerMoment, 0.5f);
  TCDrinkAR drink;
  // Reading an archive without fields succeeds and leaves the moments at 0.5 and 0.8.
  ASSERT_TRUE(testsupport::ReadArchive(drink, ArchiveChunk().Bytes()));
  EXPECT_EQ(drink.eatMoment, 0.5f);
  EXPECT_EQ(drink.discardMoment, 0.8f);
  // Field 30 is the eat moment here but the trigger moment of an equip below; field 31 is the
  // discard moment. The values differ from the defaults, so a field that was not read would show.
  const ArchiveChunk edibleForm = ArchiveChunk().Float(30, 0.25f).Float(31, 0.75f);
  ASSERT_TRUE(testsupport::ReadArchive(drink, edibleForm.Bytes()));
  EXPECT_EQ(drink.eatMoment, 0.25f);
  EXPECT_EQ(drink.discardMoment, 0.75f);
  const ArchiveChunk equipForm = ArchiveChunk().Float(30, 0.75f);
  ASSERT_TRUE(testsupport::ReadArchive(equip, equipForm.Bytes()));
  EXPECT_EQ(equip.triggerMoment, 0.75f);
  // What was read is written back, and the stored entries are looked for among the written ones.
  // Order does not matter and additional written entries are allowed.
  for (auto [object, form] : {std::pair<TEObject*, const ArchiveChunk*>{&drink, &edibleForm}, {&equip, &equipForm}}) {
    const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(*object));
    for (const auto& entry : testsupport::ArchiveEntries(form->Bytes())) {
      bool found = false;
      for (const auto& mine : written) found = found || mine == entry;
      EXPECT_TRUE(found) << object->GetClassName() << " field " << entry.first;
    }
    const std::vector<uint8_t> bytes = form->Bytes();
    // Reads the form cut at lengths from 0 to one byte short of the whole. The result is ignored:
    // a cut form may be refused or read in part, but the read has to return. A fresh object per
    // cut keeps one read from affecting the next.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      TCEatAR truncated;
      testsupport::ReadArchive(truncated, bytes.data(), cut);
    }
  }
  EXPECT_STREQ(TCDrinkAR().GetDisplayName(), "Drink Item");
  EXPECT_STREQ(TCEatAR().GetDisplayName(), "Eat Item");
  EXPECT_STREQ(equip.GetDisplayName(), "Equip/Wear Item");
}

// A world whose character is a minion of a colour with appearances of the
// levels 1 to 10 (appearance id = level).
class ItemUseInAWorld : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    // At this length the default moments 0.5 and 0.8 fall 1,000,000 and 1,600,000 after the start.
    longAnimation = mixertest::MakeTimedAnimation(2000000);
    ASSERT_EQ(resources.RegisterResource(longAnimation.As<TREAnimationResource>(), "[SYSTEM]USE\\2", 2), S_OK);
    for (int32_t level = 1; level <= 10; ++level) {
      TERef look;
      look.Adopt(new TCAppearance);
      // The id equals the level, so FindAppearance(level) gives the look of that level.
      look.As<TCAppearance>()->id = level;
      look.As<TCAppearance>()->minionLevel = static_cast<uint8_t>(level);
      kind()->appearances.list.Add(look.Get());
    }
    equip = AddAction<TCEquipAR>(TCEquipAR::kClassId);
    drink = AddAction<TCDrinkAR>(TCDrinkAR::kClassId);
    eat = AddAction<TCEatAR>(TCEatAR::kClassId);
    for (TCCustomAR* custom : {static_cast<TCCustomAR*>(equip), static_cast<TCCustomAR*>(drink),
                               static_cast<TCCustomAR*>(eat)}) {
      // The link names the animation registered above, so both strings have to stay the same.
      custom->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]USE\\2");
      custom->animation.fadeOut = 0.0f;
    }
  }
  // The character made as a minion (before anything asks for it).
  TMinionE* Minion(int32_t colour, int32_t level) {
    // The colour belongs to the character's resource and is set before the minion is bound to it.
    kind()->minionColour = colour;
    EXPECT_EQ(resources.RegisterResource(kind(), "[SYSTEM]HERO\\3", 3), S_OK);
    EXPECT_EQ(kind()->ResolveLinks(), 0);
    // Kept in the fixture's own holder, so that Hold and the tests get this minion from
    // Character().
    characterHeld.Adopt(new TMinionE());
    auto* minion = characterHeld.As<TMinionE>();
    EXPECT_EQ(minion->BindResource(kind()), 0);
    minion->lifeTracker.Bind(&kind()->lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(minion), 0);
    minion->SetWorldTransform({{100.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    // The look and its id are set as a pair; a test that changes the level by hand has to change
    // both.
    minion->appearance = kind()->FindAppearance(level);
    minion->appearanceId = level;
    Tick();
    return minion;
  }
  // Makes an item of type T, takes it out of the world again and puts it in the character's
  // carried slot, where the use actions look for it. Power and slot are set on the item itself;
  // the gear that an equip hands out takes its values from SpawnSource instead.
  template <class T>
  T* Hold(int32_t power = 0, int32_t slot = 4) {
    T* item = Place<T>({100.0f, 0.0f, 100.0f}, 0.2f);
    item->power = power;
    item->slot = slot;
    world.GetEntityManager().GetRoot().RemoveEntity(item);  // carried, no longer in the world
    TCItems& items = Character()->items;
    // AddItem gives the inventory index that SetEquipSlot needs, so the item is added first.
    EXPECT_EQ(items.SetEquipSlot(TCItems::kSlotCarried, items.AddItem(item), true), 0);
    return item;
  }
  // Creates the resource's action, hands it the request and queues it; nothing runs until the next
  // tick. `previous` is the gear that a new piece is compared with, and null when there is none.
  TActionEntity* Use(TCActionR* resource, TKZEntity* previous = nullptr) {
    TERef made;
    resource->CreateAction(made);
    TCEntityRequest record;
    record.entity = previous;
    made.As<TActionEntity>()->FillRequest(MakeActionRequest(kActionRequestEntity, record));
    return Queue(made, kQueueReplacesEqual);
  }
  FakeItemServices services;
  TERef longAnimation;
  TCEquipAR* equip = nullptr;
  TCDrinkAR* drink = nullptr;
  TCEatAR* eat = nullptr;
};

TEST_F(ItemUseInAWorld, DrinkAndEatConsumeAtTheEatMomentAndDiscardAtTheDiscardMoment) {
  Character();
  struct Case {
    const char* what;
    TCActionR* resource;
    bool beer;
  };
  for (const Case c : {Case{"drink", drink, true}, Case{"eat", eat, false}}) {
    FakeItem* item = c.beer ? static_cast<FakeItem*>(Hold<FakeBeer>()) : Hold<FakeFood>();
    item->state = 2;
    auto* action = static_cast<TCEdibleAE*>(Use(c.resource));
    Tick();
    ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action) << c.what;
    const int64_t start = action->startTime;
    // Moments are fractions of the animation's length: 0.5 * 2,000,000 = 1,000,000 and, below, 0.8
    // * 2,000,000 = 1,600,000.
    EXPECT_EQ(action->eatTime, start + 1000000) << c.what;
    EXPECT_EQ(action->discardTime, start + 1600000) << c.what;
    // Stops while the next step of 33,333 would still reach the moment, so the assertion covers
    // times before it only. Counted from the start, 30 steps give 999,990 and the loop ends; the
    // 31st gives 1,033,323. The second tick after the loop is slack.
    while (Character()->localTime + 33333 < start + 1000000) {
      Tick();
      ASSERT_FALSE(item->consumed) << c.what << " before 1,000,000";
    }
    Tick();
    Tick();
    EXPECT_TRUE(item->consumed) << c.what;
    // Success is already set once the item is consumed, well before the discard and the end of the
    // action.
    EXPECT_TRUE(action->runningFlags & kActionSucceeded) << c.what;
    while (Character()->localTime + 33333 < start + 1600000) {
      Tick();
      // Index 0 because the held item is the only one carried; the drink's beer has left the
      // inventory before the food is added.
      ASSERT_EQ(Character()->items.IndexOfItem(item), 0) << c.what << " before 1,600,000";
    }
    Tick();
    Tick();
    EXPECT_EQ(Character()->items.IndexOfItem(item), -1) << c.what << " discarded";
    EXPECT_EQ(item->manager != nullptr, c.beer) << c.what << ": a beer is thrown into the world, food is gone";
    RunOut(action);
    EXPECT_TRUE(action->runningFlags & kActionSucceeded) << c.what;
  }
  // A beer consumed before, or none in the hand: nothing, no success.
  FakeBeer* spent = Hold<FakeBeer>();
  spent->consumed = true;
  auto* again = Use(drink);
  RunOut(again);
  EXPECT_FALSE(again->runningFlags & kActionSucceeded);
  // Empties the hand whatever became of the spent beer, so the next drink finds no item.
  Character()->items.ClearAll();
  auto* empty = Use(drink);
  RunOut(empty);
  EXPECT_FALSE(empty->runningFlags & kActionSucceeded);
  EXPECT_TRUE(empty->runningFlags & kActionStarted) << "it still plays";
}

TEST_F(ItemUseInAWorld, ADiscardAfterTheEndKeepsTheActionRunning) {
  // 1.5 * 2,000,000 puts the discard at 3,000,000, a whole 1,000,000 after the animation has
  // ended. The action has to stay current until then or the beer would stay in the inventory.
  drink->discardMoment = 1.5f;
  Character();
  FakeBeer* beer = Hold<FakeBeer>();
  auto* action = static_cast<TCEdibleAE*>(Use(drink));
  Tick();
  // Copied while the action is current; the loop below compares the pointer and reads nothing
  // through it.
  const int64_t start = action->startTime;
  while (Character()->actionControl.GetCurrentAction() == action) Tick();
  EXPECT_GE(Character()->localTime, start + 3000000);
  EXPECT_EQ(Character()->items.IndexOfItem(beer), -1);
}

TEST_F(ItemUseInAWorld, AMinionLevelsUpByAThirdOfThePowerLevelCappedAtIt) {
  struct Case {
    int32_t level, power, expected;
  };
  TMinionE* minion = Minion(2, 1);
  // The new level is min(level + power / 3, power) in whole numbers: 2 + 3 = 5, 8 + 3 = 11 capped
  // at 9, 9 + 3 = 12 capped at 9, and 1 + 0 = 1, since 2 / 3 is 0.
  for (const Case c : {Case{2, 9, 5}, Case{8, 9, 9}, Case{9, 9, 9}, Case{1, 2, 1}}) {
    // Sets the starting level afresh, as the case before has raised it.
    minion->appearance = kind()->FindAppearance(c.level);
    minion->appearanceId = c.level;
    FakeGearResource<FakeWeapon> gear;
    gear.power = c.power;
    gear.slot = 1;
    SpawnSource() = &gear;
    FakeWeapon* held = Hold<FakeWeapon>(c.power, 1);
    auto* action = Use(equip);
    RunOut(action);
    EXPECT_EQ(minion->GetAppearanceLevel(), c.expected) << c.level << " with power " << c.power;
    EXPECT_EQ(minion->items.IndexOfItem(held), -1) << "the held gear is used up";
    EXPECT_EQ(held->manager, nullptr) << "and out of the world";
    EXPECT_EQ(minion->items.GetEquipped(TCItems::kSlotWeapon), nullptr) << "a red minion keeps no gear";
    EXPECT_TRUE(action->runningFlags & kActionSucceeded);
    // The gear resource lives on the stack for one case, so the shared pointer is cleared before
    // it goes.
    SpawnSource() = nullptr;
  }
}

TEST_F(ItemUseInAWorld, ABrownMinionEquipsOnlyBetterGear) {
  TMinionE* minion = Minion(1, 1);
  FakeWeapon* old = Place<FakeWeapon>({100.0f, 0.0f, 100.0f}, 0.2f);
  // This weapon is passed to Use as the previous gear and sets the power to beat. Equal power is
  // not better: 4 over 4 is refused, 5 over 4 is equipped.
  old->power = 4;
  struct Case {
    int32_t power;
    bool equipped;
  };
  // The refused case comes first: nothing here empties the weapon slot between cases, so a weapon
  // equipped earlier would be mistaken for a result of the later one.
  for (const Case c : {Case{4, false}, Case{5, true}}) {
    FakeGearResource<FakeWeapon> gear;
    gear.power = c.power;
    gear.slot = 1;
    SpawnSource() = &gear;
    Hold<FakeWeapon>(c.power, 1);
    RunOut(Use(equip, old));
    TKZEntity* weapon = minion->items.GetEquipped(TCItems::kSlotWeapon);
    EXPECT_EQ(weapon != nullptr, c.equipped) << "power " << c.power << " over 4";
    if (weapon) {
      EXPECT_EQ(AsFake(weapon)->power, c.power);
    }
    // The red minions' rule would have given 1 + 5 / 3 = 2 for the second case, so a level of 1
    // shows that the rule was not applied.
    EXPECT_EQ(minion->GetAppearanceLevel(), 1) << "a brown minion with gear does not level";
    SpawnSource() = nullptr;
  }
  // A champion helmet replaces a helmet of any power level.
  FakeHelmet* worn = Place<FakeHelmet>({100.0f, 0.0f, 100.0f}, 0.2f);
  worn->power = 9;
  FakeGearResource<FakeHelmet> champion;
  // Power 1 against the worn 9 loses by the power rule, so only the champion flag can bring this
  // helmet into the slot.
  champion.power = 1;
  champion.champion = true;
  champion.slot = 3;
  SpawnSource() = &champion;
  Hold<FakeHelmet>(1, 3);
  RunOut(Use(equip, worn));
  ASSERT_NE(minion->items.GetEquipped(TCItems::kSlotHelmet), nullptr);
  EXPECT_TRUE(AsFake(minion->items.GetEquipped(TCItems::kSlotHelmet))->champion);
}

TEST_F(ItemUseInAWorld, ACharacterThatIsNoMinionUsesUpTheItemAndSucceeds) {
  Character();
  FakeGearResource<FakeWeapon> gear;
  gear.power = 5;
  SpawnSource() = &gear;
  FakeWeapon* held = Hold<FakeWeapon>(5, 1);
  auto* action = Use(equip);
  RunOut(action);
  // The held weapon is gone and nothing took its place in the inventory, although the gear was
  // spawned once.
  EXPECT_EQ(Character()->items.GetEntityCount(), 0);
  EXPECT_EQ(held->manager, nullptr);
  EXPECT_EQ(gear.spawned, 1);
  EXPECT_TRUE(action->runningFlags & kActionSucceeded);
  // An empty hand: the equip ends without success.
  auto* empty = Use(equip);
  // The first equip used up the only item, so this one starts with nothing in the carried slot.
  RunOut(empty);
  EXPECT_FALSE(empty->runningFlags & kActionSucceeded);
}

}  // namespace
