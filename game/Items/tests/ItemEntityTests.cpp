// The item entity in a running world: life span, blink-out, pick-up and
// drop, media under a borrowed appearance, binding, power levels and the
// item data records.
#include <gtest/gtest.h>

#include "game/Characters/Core/Character.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemRecords.h"
#include "base/Resource/EResourceManager.h"
#include "game/Items/ItemSets.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

using namespace worldtest;

namespace {

// The carrier services are given free functions, so a test steers their answers through these
// globals. They outlive a test and must be reset.
TKZEntity* g_borrowing = nullptr;
bool ShowsBorrowed(TKZEntity* carrier) { return carrier == g_borrowing; }
TKZEntity* g_itemAvatar = nullptr;
uint32_t g_itemAvatarColour = 0;
// On a refusal the caller's colour stays untouched. The colour steps below rely on that to see the
// item keep its previous colour.
bool ItemAvatarColour(TKZEntity* carrier, uint32_t* colour) {
  if (carrier != g_itemAvatar) return false;
  *colour = g_itemAvatarColour;
  return true;
}

// Runs items in a started world. Spawn creates an item from a resource and adds it to the root
// entity, TickTo moves the clock to an absolute time in microseconds, and TearDown takes out what
// is still in the world before the resources go.
class ItemWorldTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    Start();
    resource.model = &model;
    // The global may still hold a carrier from an earlier test that stopped at a failed assertion.
    g_borrowing = nullptr;
    TItemCarrierServices services;
    services.showsBorrowedAppearance = &ShowsBorrowed;
    SetItemCarrierServices(services);
  }
  // Items without a manager are no longer in the world, for instance after their life span ran
  // out, and are skipped. The carrier services are process-wide, so they are put back to empty
  // ones before later tests run.
  void TearDown() override {
    // The resources are the fixture's: their items leave the world first.
    for (TERef& held : spawned)
      if (held.As<TItemE>()->manager) world.GetEntityManager().GetRoot().RemoveEntity(held.As<TItemE>());
    spawned.clear();
    SetItemCarrierServices(TItemCarrierServices{});
    WorldFixture::TearDown();
  }
  TItemE* Spawn(TERef& ref, TItemR& res) {
    EXPECT_EQ(res.SpawnEntity(ref), 0);
    auto* item = ref.As<TItemE>();
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    // The extra reference keeps the item alive after it has left the world, so tests can still
    // read its state and visibility. It is stored before the item is added, so TearDown knows of
    // it even when adding fails.
    spawned.push_back(ref);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(item), 0);
    return item;
  }
  void TickTo(int64_t time) { world.GetEntityManager().TickManager(time); }
  // Looks at one visibility bit alone; other bits of the mask do not count as shown.
  static bool Shown(const TItemE* item) { return (item->visibility & TKZLocalEntity::kVisibilityA) != 0; }

  TREModelResource model;
  TItemR resource;
  std::vector<TERef> spawned;
};

// Checks the blink rule against the item's own remaining time: in the last second the phase is
// remainingLife divided by the blink speed, and even phases are shown.
TEST_F(ItemWorldTest, BlinksInItsLastSecondByThePhaseParityAndVanishesAtTheEnd) {
  resource.lifeSpan = 2.0f;
  resource.blinkOutTime = 1.0f;
  resource.blinkSpeed = 0.05f;
  TERef ref;
  TItemE* item = Spawn(ref, resource);
  ASSERT_TRUE(item && item->IsActive());
  // The resource holds seconds, the item counts microseconds: 2.0 becomes 2000000.
  EXPECT_EQ(item->remainingLife, 2000000);
  const bool initial = Shown(item);  // untouched until the blink-out time
  int32_t hidden = 0;
  for (int64_t t = 10000; t <= 2100000 && item->IsActive(); t += 10000) {
    TickTo(t);
    // The item may expire within this very tick, and then its remaining life and visibility no
    // longer follow the blink rule.
    if (!item->IsActive()) break;
    if (item->remainingLife > 1000000) {
      EXPECT_EQ(Shown(item), initial) << t;
    } else {
      // 0.05 seconds are 50000 microseconds. With 990000 left the phase is 19, odd, so hidden;
      // with 940000 left it is 18, even, so shown.
      EXPECT_EQ(Shown(item), (item->remainingLife / 50000) % 2 == 0) << item->remainingLife;
      if (!Shown(item)) ++hidden;
    }
  }
  // A loose floor, which proves that the hidden phases really occurred and the comparison above
  // was not met by an item that stays shown.
  EXPECT_GT(hidden, 5);
  EXPECT_FALSE(item->IsActive());
  EXPECT_EQ(item->state, kItemReleased);
}

// The same timing with many items at once, to show that each keeps its own count although they
// share one resource.
TEST_F(ItemWorldTest, AHundredItemsEachBlinkInTheirLastSecondAndAreGoneAfterTwo) {
  resource.lifeSpan = 2.0f;
  resource.blinkOutTime = 1.0f;
  resource.blinkSpeed = 0.05f;
  constexpr int32_t kItems = 100;
  std::vector<TERef> refs(kItems);
  std::vector<TItemE*> items;
  for (TERef& ref : refs) items.push_back(Spawn(ref, resource));
  std::vector<int32_t> blinks(kItems, 0), early(kItems, 0);
  std::vector<uint8_t> last(kItems);
  for (int32_t i = 0; i < kItems; ++i) last[i] = Shown(items[i]);
  for (int64_t t = 10000; t <= 2000000; t += 10000) {
    TickTo(t);
    for (int32_t i = 0; i < kItems; ++i) {
      // Only changes of visibility in active items are counted, so whatever removal does to the
      // flag is not taken for a blink.
      if (!items[i]->IsActive() || Shown(items[i]) == (last[i] != 0)) continue;
      last[i] = Shown(items[i]);
      // A change up to the one second mark counts as early and must not happen; later ones are
      // proper blinks.
      ++(t <= 1000000 ? early[i] : blinks[i]);
    }
  }
  TickTo(2010000);
  for (int32_t i = 0; i < kItems; ++i) {
    EXPECT_EQ(early[i], 0) << i;
    // Twenty phases of 0.05 seconds fit into the last second, so ten changes leave plenty of room
    // for tick rounding.
    EXPECT_GE(blinks[i], 10) << i;
    EXPECT_FALSE(items[i]->IsActive()) << i;
  }
}

TEST_F(ItemWorldTest, NoLifeSpanNeverVanishesAndNoBlinkOutTimeNeverBlinks) {
  struct Case {
    float lifeSpan, blinkOut;
  };
  // The clock runs on across the cases because they share one world, whose time should not jump
  // back.
  int64_t now = 0;
  // Zero and negative life spans both mean no countdown, even with a blink-out time set. The third
  // case does expire but has no blink window, so it must go without a flicker.
  for (const Case c : {Case{0.0f, 4.0f}, Case{-1.0f, 4.0f}, Case{1.0f, 0.0f}}) {
    resource.lifeSpan = c.lifeSpan;
    resource.blinkOutTime = c.blinkOut;
    TERef ref;
    TItemE* item = Spawn(ref, resource);
    ASSERT_TRUE(item);
    const bool initial = Shown(item);
    // Sixty steps of 20000 make 1.2 seconds, enough to pass the one second life of the last case.
    for (int32_t i = 0; i < 60; ++i) {
      now += 20000;
      TickTo(now);
      EXPECT_EQ(Shown(item), initial);
    }
    if (c.lifeSpan <= 0.0f) {
      EXPECT_TRUE(item->IsActive());
    }
    world.GetEntityManager().GetRoot().RemoveEntity(item);
  }
}

// Speed zero gives no phase length to divide by, so the item flips on each update instead. The
// blink window equals the life span, so this starts with the first tick, and the loop ends well
// before the item expires.
TEST_F(ItemWorldTest, BlinkSpeedZeroTogglesEveryUpdate) {
  resource.lifeSpan = 1.0f;
  resource.blinkOutTime = 1.0f;
  resource.blinkSpeed = 0.0f;
  TERef ref;
  TItemE* item = Spawn(ref, resource);
  ASSERT_TRUE(item);
  bool previous = Shown(item);
  for (int64_t t = 10000; t < 500000; t += 10000) {
    TickTo(t);
    EXPECT_NE(Shown(item), previous) << t;
    previous = Shown(item);
  }
}

TEST_F(ItemWorldTest, PickedUpWhileBlinkingIsShownAndStopsDroppingRestartsTheLifeSpan) {
  resource.lifeSpan = 2.0f;
  resource.blinkOutTime = 2.0f;
  resource.blinkSpeed = 0.0f;
  TERef ref;
  TItemE* item = Spawn(ref, resource);
  ASSERT_TRUE(item);
  // Blinking: shown, then blinked out.
  int64_t t = 10000;
  // The two loops look for a shown and then a hidden moment, whichever state the item starts in.
  // Picking it up while hidden is the case that matters: otherwise a pick-up that forgot to show
  // it would pass.
  for (; t < 200000 && !Shown(item); t += 10000) TickTo(t);
  ASSERT_TRUE(Shown(item));
  for (; t < 400000 && Shown(item); t += 10000) TickTo(t);
  ASSERT_FALSE(Shown(item));
  item->TakeFromWorld();
  EXPECT_TRUE(Shown(item));
  // Minus one stands for no countdown, so the carried item survives the tick to five seconds
  // below, far beyond its two second life.
  EXPECT_EQ(item->remainingLife, -1);
  EXPECT_EQ(item->state, kItemReleased);
  TickTo(5000000);
  EXPECT_TRUE(item->IsActive());
  EXPECT_TRUE(Shown(item));
  item->PlaceInWorld();
  EXPECT_EQ(item->state, kItemPlaced);
  // Dropping starts the full span again from the resource; the time used up before the pick-up is
  // not deducted.
  EXPECT_EQ(item->remainingLife, 2000000);
}

// While the carrier shows a borrowed appearance, the item's media must not be driven; once that
// ends they must run again without a new pick-up.
TEST_F(ItemWorldTest, BorrowedAppearanceKeepsTheCarriedItemsMultimediaPaused) {
  resource.multimedia.Add(testsupport::Make<TMultimediaItemR>().Get());
  resource.glitterMedia.Add(testsupport::Make<TMultimediaItemR>().Get());
  TERef carrierRef = testsupport::Make<TLocalEntity>();
  TERef ref;
  TItemE* item = Spawn(ref, resource);
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->multimediaObject.HasItems());
  item->SetCarrier(carrierRef.As<TKZEntity>());
  EXPECT_EQ(item->multimediaObject.CountItemsOf(&resource.glitterMedia), 0);  // glitter gone once carried
  g_borrowing = carrierRef.As<TKZEntity>();
  TickTo(10000);
  TickTo(20000);
  // Each media record counts how often it was driven. Only the records of the multimedia list are
  // summed, so other lists cannot hide a pause that failed.
  int32_t updates = 0;
  for (const auto& record : item->multimediaObject.mainRecords)
    if (record.list == &resource.multimedia) updates += record.drives;
  EXPECT_EQ(updates, 0);
  g_borrowing = nullptr;
  TickTo(30000);
  for (const auto& record : item->multimediaObject.mainRecords)
    if (record.list == &resource.multimedia) updates += record.drives;
  EXPECT_GT(updates, 0);
  // The carrier belongs to this test body, but the item lives on until TearDown. It is taken off
  // here so the item keeps no carrier that is gone.
  item->SetCarrier(nullptr);
}

// Two items from one resource differ only in cameFromSpawner, so a difference in what runs comes
// from that flag.
TEST_F(ItemWorldTest, EachUpdateRunsTheMediaTheGlitterWhileLyingAndTheSpawnMediaOfASpawnersItem) {
  for (TMultimediaR* media : {&resource.multimedia, &resource.dropMedia, &resource.glitterMedia, &resource.spawnMedia})
    media->Add(testsupport::Make<TMultimediaItemR>().Get());
  TERef plainRef, spawnedRef;
  TItemE* plain = Spawn(plainRef, resource);
  TItemE* spawned = Spawn(spawnedRef, resource);
  ASSERT_TRUE(plain && spawned);
  // Set after spawning but before the first tick, so both ticks count for the spawn media.
  spawned->cameFromSpawner = 1;
  auto runs = [](TItemE* item, const TMultimediaR* media) {
    int32_t total = 0;
    for (const auto& record : item->multimediaObject.mainRecords)
      if (record.list == media) total += record.drives;
    return total;
  };
  TickTo(10000);
  TickTo(20000);
  for (TItemE* item : {plain, spawned}) {
    // Two ticks give two drives for a list that runs on each update.
    EXPECT_EQ(runs(item, &resource.multimedia), 2);
    EXPECT_EQ(runs(item, &resource.glitterMedia), 2);
    EXPECT_EQ(runs(item, &resource.dropMedia), 0) << "fired, never run";
  }
  EXPECT_EQ(runs(plain, &resource.spawnMedia), 0);
  EXPECT_EQ(runs(spawned, &resource.spawnMedia), 2);
}

TEST_F(ItemWorldTest, EachUpdateTakesTheAvatarCarriersColourAndForgetsItWithoutOne) {
  TItemCarrierServices services;
  services.getAvatarColour = &ItemAvatarColour;
  SetItemCarrierServices(services);
  // The default life span of -1 would not do here.
  resource.lifeSpan = 100.0f;  // counting: every tick updates the item
  TERef avatarRef = testsupport::Make<TLocalEntity>();
  TERef otherRef = testsupport::Make<TLocalEntity>();
  g_itemAvatar = avatarRef.As<TKZEntity>();
  TERef ref;
  TItemE* item = Spawn(ref, resource);
  ASSERT_TRUE(item);
  // One carrier change and the answer the next tick must leave on the item.
  struct Step {
    TKZEntity* carrier;
    uint32_t avatarColour;
    uint8_t known;
    uint32_t colour;  // kept from before when not known
  };
  // The third and fifth steps offer 0x12345678 while the carrier is not the avatar. The flag must
  // drop to 0 and the colour must stay at the last known one, 0x80FF0000 and then 0xFF0000FF.
  const Step steps[] = {
      {avatarRef.As<TKZEntity>(), 0xFF00FF00u, 1, 0xFF00FF00u},
      {avatarRef.As<TKZEntity>(), 0x80FF0000u, 1, 0x80FF0000u},
      {otherRef.As<TKZEntity>(), 0x12345678u, 0, 0x80FF0000u},
      {avatarRef.As<TKZEntity>(), 0xFF0000FFu, 1, 0xFF0000FFu},
      {nullptr, 0x12345678u, 0, 0xFF0000FFu},
  };
  int64_t time = 0;
  for (const Step& step : steps) {
    item->SetCarrier(step.carrier);
    g_itemAvatarColour = step.avatarColour;
    // The flag is preset to the wrong value, so a tick that writes nothing fails the check.
    item->carrierColourKnown = step.known ? 0 : 1;  // each tick writes its own answer
    TickTo(time += 10000);
    EXPECT_EQ(item->carrierColourKnown, step.known) << std::hex << step.avatarColour;
    EXPECT_EQ(item->carrierColour, step.colour) << std::hex << step.avatarColour;
  }
  g_itemAvatar = nullptr;
}

// The carrier services the program installs: an avatar answers its look's
// item colour; any other character, or none, answers nothing and leaves the
// colour alone.
TEST(CarrierServices, OnlyAnAvatarAnswersItsItemColour) {
  // Registration replaces process-wide tables. All three are saved and put back at the end, or
  // later tests would run with the program's services.
  const TItemCarrierServices carrierBefore = GetItemCarrierServices();
  const TItemContainerServices containerBefore = GetItemContainerServices();
  const TCarriedItemOperations operationsBefore = GetCarriedItemOperations();
  RegisterCarriedItemServices();
  const auto colourOf = GetItemCarrierServices().getAvatarColour;
  ASSERT_TRUE(colourOf);
  TERef avatarRef = testsupport::Make<TAvatarE>();
  avatarRef.As<TAvatarE>()->look.itemColor = 0xFF112233u;
  TERef characterRef = testsupport::Make<TCharacterE>();
  // Seven is an arbitrary mark: it is still there after both refusals, which shows that the colour
  // was not written.
  uint32_t colour = 7;
  EXPECT_TRUE(colourOf(avatarRef.As<TKZEntity>(), &colour));
  EXPECT_EQ(colour, 0xFF112233u);
  colour = 7;
  EXPECT_FALSE(colourOf(characterRef.As<TKZEntity>(), &colour));
  EXPECT_FALSE(colourOf(nullptr, &colour));
  EXPECT_EQ(colour, 7u);
  SetItemCarrierServices(carrierBefore);
  SetItemContainerServices(containerBefore);
  SetCarriedItemOperations(operationsBefore);
}

// Losing the ground only marks the item when the message arrives; the removal waits for the next
// update. The default life span does not count down, so expiry cannot be what removes it.
TEST_F(ItemWorldTest, GroundLossRemovesAPlacedItemOnTheNextUpdate) {
  TERef ref;
  TItemE* item = Spawn(ref, resource);
  ASSERT_TRUE(item);
  // The item is put on a node layer first, so that it counts as lying on ground that can be lost.
  item->nodeLayer = 0;
  TENotifyMessage message;
  message.code = TItemE::kMessageWalkPlaneRemoved;
  item->Notify(&message);
  EXPECT_EQ(item->removePending, 1);
  TickTo(10000);
  EXPECT_FALSE(item->IsActive());
}

// A character walks to an item lying on the ground by the item's own node;
// one carried or off the nodes offers no place.
TEST_F(ItemWorldTest, AnItemLyingOnANodeIsApproachedAtThatNode) {
  TERef ref;
  TItemE* item = Spawn(ref, resource);
  ASSERT_TRUE(item);
  TApproachRequest request;
  request.weight = 0.5f;
  TKZMoveTargetList targets;
  // Besides the -1, the target list must stay empty, so a refused item leaves nothing behind in a
  // list shared with other candidates.
  EXPECT_EQ(item->CollectApproachNodes(request, &targets), -1) << "on no node";
  EXPECT_EQ(targets.GetCount(), 0);
  item->nodeX = 3;
  item->nodeZ = 4;
  item->nodeLayer = TItemE::kTerrainLayer;
  ASSERT_EQ(item->CollectApproachNodes(request, &targets), 0);
  ASSERT_EQ(targets.GetCount(), 1);
  EXPECT_EQ(targets.points[0].node.x, 3);
  EXPECT_EQ(targets.points[0].node.z, 4);
  EXPECT_EQ(targets.points[0].weight, 0.5f);
  // The node fields still hold 3 and 4, so the carried state alone must be enough to refuse.
  item->state = kItemCarried;
  EXPECT_EQ(item->CollectApproachNodes(request, &targets), -1) << "carried";
  EXPECT_EQ(targets.GetCount(), 1);
}

// Seconds become 64-bit microseconds. Casting a float outside the integer's range is undefined in
// C++, so the conversion has to clamp: too large gives INT64_MAX, minus infinity INT64_MIN, and
// NaN 0.
TEST(ItemLifeSpan, HugeAndNonFiniteSecondsSaturate) {
  TREModelResource model;
  TItemR res;
  res.model = &model;
  TItemE item;
  ASSERT_EQ(item.BindResource(&res), 0);
  struct Case {
    float seconds;
    int64_t micros;
  };
  const Case cases[] = {{3.0e38f, INT64_MAX},
                        {std::numeric_limits<float>::infinity(), INT64_MAX},
                        {-std::numeric_limits<float>::infinity(), INT64_MIN},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {1.5f, 1500000}};
  for (const Case& c : cases) {
    res.lifeSpan = c.seconds;
    // Placing the item again recomputes its life from the resource, so one bound item serves for
    // all the cases.
    item.PlaceInWorld();
    EXPECT_EQ(item.remainingLife, c.micros) << c.seconds;
  }
  // A NaN blink speed blinks as fast as possible instead of dividing by an
  // undefined phase.
  res.lifeSpan = 1.0f;
  // An infinite blink-out time puts the whole one second life inside the blink window, so the very
  // first update must already flip the item.
  res.blinkOutTime = std::numeric_limits<float>::infinity();
  res.blinkSpeed = std::numeric_limits<float>::quiet_NaN();
  item.PlaceInWorld();
  const uint8_t before = item.visibility & TKZLocalEntity::kVisibilityA;
  // Called directly, since this item is in no world that could tick it.
  item.Update(1000, 1000);
  EXPECT_NE(item.visibility & TKZLocalEntity::kVisibilityA, before);
}

TEST(ItemBinding, RefusesOtherResourcesAndItemsWithoutModel) {
  TLocalEntityResource other;
  TItemR withoutModel;
  TItemE item;
  EXPECT_EQ(item.BindResource(&other), -1);
  EXPECT_EQ(item.BindResource(&withoutModel), -1);
  TREModelResource model;
  withoutModel.model = &model;
  // The item refused twice above binds now: a failed attempt does not spoil it, and only the
  // missing model stood in the way.
  EXPECT_EQ(item.BindResource(&withoutModel), 0);
}

// --- Power levels --------------------------------------------------------------------

TEST(ItemPowerLevel, ComparesAgainstTheEquippedItemOfTheSlot) {
  TREModelResource model;
  TSwordIR sword;
  TSwordIR other;
  TItemR plain;
  // A braced list needs one element type, hence the casts of the swords to their base.
  for (TItemR* r : {static_cast<TItemR*>(&sword), static_cast<TItemR*>(&other), &plain}) r->model = &model;
  TSwordIE item, equipped;
  ASSERT_EQ(item.BindResource(&sword), 0);
  ASSERT_EQ(equipped.BindResource(&other), 0);
  TItemE plainItem;
  ASSERT_EQ(plainItem.BindResource(&plain), 0);
  RegisterCharacterClasses();  // the items' answer to the equipped-item question
  TCharacterE character;

  struct Case {
    int32_t power, equippedPower;
    bool slotFilled;
    bool better;
    int32_t difference;  // -99: not written
  };
  // Power 0 against 4 counts as better but reports no difference. An empty slot also counts as
  // better and reports 0, not the item's own 5. Otherwise the difference is item minus equipped,
  // so 7 against 4 gives 3, and 4 against 7 gives -3 and is not better.
  const Case cases[] = {
      {0, 4, true, true, -99}, {5, 0, false, true, 0}, {7, 4, true, true, 3}, {4, 7, true, false, -3},
  };
  for (const Case& c : cases) {
    sword.powerLevel = static_cast<uint8_t>(c.power);
    other.powerLevel = static_cast<uint8_t>(c.equippedPower);
    // Slot 1 is where swords go, so the comparison finds this item there.
    character.items.equipSlots.SetItem(1, c.slotFilled ? &equipped : nullptr);
    // The mark -99 is outside the expected differences and tells an untouched output from a
    // written 0.
    int32_t difference = -99;
    EXPECT_EQ(ComparePowerLevel(&item, &character, &difference), c.better) << c.power;
    EXPECT_EQ(difference, c.difference) << c.power;
  }
  plain.powerLevel = 3;
  // A plain item is not better even with power 3 and a sword equipped at power 7. The null output
  // shows that the difference is optional.
  EXPECT_FALSE(ComparePowerLevel(&plainItem, &character, nullptr));
  // The equipped sword lives on this stack, so the character gives it up before the objects are
  // destroyed.
  character.items.ClearAll();
}

// --- Item data records ----------------------------------------------------------------

TEST(ItemRecords, WithoutItemTheRecordIsEmptyAndSpawnsNothing) {
  TItemData record;
  // The record starts with leftovers, so the test sees them cleared and not merely a fresh record
  // left alone.
  record.values[2] = 5;
  record.resourceId = 9;
  SetItemDataFromItem(nullptr, &record);
  EXPECT_EQ(record.resourceId, -1);
  for (int32_t v : record.values) EXPECT_EQ(v, 0);
  SetItemDataFromResource(nullptr, &record);
  EXPECT_EQ(record.resourceId, -1);

  TEObjectList resources;
  TERef out;
  EXPECT_EQ(SpawnItemFromData(&resources, record, out), -1);
  EXPECT_FALSE(out);
}

TEST(ItemRecords, APlainSwordsRecordSpawnsAPlainSword) {
  TREModelResource model;
  TERef sword = testsupport::Make<TSwordIR>();
  sword.As<TSwordIR>()->model = &model;
  // Records name a resource by its id, so the ids 41 and 42 are what the lookups in the list below
  // go by.
  sword.As<TSwordIR>()->SetId(41);
  TERef notItem = testsupport::Make<TLocalEntityResource>();
  notItem.As<TLocalEntityResource>()->SetId(42);
  TEObjectList resources;
  resources.Add(sword.Get());
  resources.Add(notItem.Get());

  TERef spawnedOnce;
  ASSERT_EQ(sword.As<TSwordIR>()->SpawnEntity(spawnedOnce), 0);
  TItemData record;
  SetItemDataFromItem(spawnedOnce.As<TItemE>(), &record);
  EXPECT_EQ(record.resourceId, 41);
  for (int32_t v : record.values) EXPECT_EQ(v, 0);
  // A value is forced into the record to show that it does not reach the spawned sword, whose
  // value stays 0.
  record.values[0] = 3;  // a plain sword ignores the values

  TERef spawned;
  ASSERT_EQ(SpawnItemFromData(&resources, record, spawned), 0);
  ASSERT_TRUE(spawned);
  EXPECT_EQ(spawned->GetClassId(), TSwordIE::kClassId);
  EXPECT_EQ(spawned.As<TItemE>()->GetItemDataValue0(), 0);

  // Id 42 is in the list, so this is a refusal by kind and not a failed search. The output
  // reference must stay empty.
  record.resourceId = 42;  // not an item resource
  TERef none;
  EXPECT_EQ(SpawnItemFromData(&resources, record, none), -1);
  EXPECT_FALSE(none);

  // The campaign world's services over the same list.
  TItemResourceInfo info;
  EXPECT_FALSE(FindItemResourceInfo(&resources, 42, &info));
  ASSERT_TRUE(FindItemResourceInfo(&resources, 41, &info));
  EXPECT_EQ(info.storedKind, TStoredItemKind::kWeapon);
  EXPECT_EQ(info.itemKind, 0);
  const int32_t values[4] = {1, 2, 3, 4};
  TERef byId;
  ASSERT_EQ(SpawnItemById(&resources, 41, values, byId), 0);
  EXPECT_EQ(byId->GetClassId(), TSwordIE::kClassId);
}

// An entry stores just an id, so the kind is checked on lookup. Id 12 is registered but is no
// item, and -1 names nothing; both give null. The object set entry turns the sword away in the
// same manner.
TEST(ItemSets, EntriesYieldOnlyResourcesOfTheirKind) {
  TEResourceManager manager;
  TREModelResource model;
  TERef sword = testsupport::Make<TSwordIR>();
  TERef character = testsupport::Make<TLocalEntityResource>();  // a resource of another kind
  ASSERT_EQ(manager.RegisterResource(sword.As<TEResource>(), "SWORD", 11), S_OK);
  ASSERT_EQ(manager.RegisterResource(character.As<TEResource>(), "CHARACTER", 12), S_OK);
  TItemSetItem entry;
  entry.id = 11;
  EXPECT_EQ(entry.GetItemResource(&manager), sword.Get());
  entry.id = 12;
  EXPECT_EQ(entry.GetItemResource(&manager), nullptr);
  entry.id = -1;
  EXPECT_EQ(entry.GetItemResource(&manager), nullptr);
  TObjectSetItem objectEntry;
  objectEntry.id = 11;
  EXPECT_EQ(objectEntry.GetObjectResource(&manager), nullptr);
}

}  // namespace
