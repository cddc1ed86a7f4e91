// A character's items with the real item classes: equip slots and their
// exclusions, the carried object putting the weapon away, drops, throws and
// the pick-ups around the player's character.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Entity/Values/SharedOperations.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/ItemClasses.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZView.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/MakeObject.h"

namespace {

// Counts the state writes the items component makes.
int32_t g_stateWrites = 0;
// Must hold the real operation before CountingSetState is installed, since the wrapper calls
// through it without a check.
void (*g_realSetState)(TKZEntity*, int32_t) = nullptr;
void CountingSetState(TKZEntity* item, int32_t state) {
  ++g_stateWrites;
  g_realSetState(item, state);
}

// The resources are plain members with no manager behind them, and the items are made directly and
// linked to them by hand. The made list owns the items, so the bare pointers that the tests use
// stay valid after an item leaves the character.
class CarriedItems : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCharacterClasses();
    RegisterItemClassTable();
    // The throw test relies on this: with no model on the sword's resource, a throw is refused
    // until the test sets one.
    for (TItemR* r : std::vector<TItemR*>{&sword, &axe, &bow, &spear, &shield, &armour, &flag, &plain}) r->model = nullptr;
  }
  // The items leave the character first; then each one's link to its resource is cut, because the
  // resources are fixture members that no reference owns.
  void TearDown() override {
    character.items.ClearAll();
    for (TERef& held : made) held.As<TItemE>()->resource = nullptr;
  }
  // A new item of the class on the resource, added to the character.
  template <class T>
  TItemE* Carry(TItemR* resource) {
    made.push_back(testsupport::Make<T>());
    auto* item = made.back().template As<TItemE>();
    item->resource = resource;
    // Ids count up from 101, as the list has already grown by one here. DropItem and
    // ThrowCarriedItem find an item by this id, so no two items of a test may share one.
    item->id = static_cast<int32_t>(made.size()) + 100;
    character.items.AddItem(item);
    return item;
  }
  // Answers -1 for an item that is not in the list. The tests ask again at each use instead of
  // keeping an index.
  int32_t IndexOf(TItemE* item) { return character.items.IndexOfItem(item); }

  TSwordIR sword;
  TAxeIR axe;
  TBowIR bow;
  TSpearIR spear;
  TShieldIR shield;
  TArmorIR armour;
  TFlagIR flag;
  TItemR plain;
  TCharacterE character;
  std::vector<TERef> made;
};

TEST_F(CarriedItems, ABowEmptiesTheShieldSlotASwordDoesNot) {
  TItemE* shieldItem = Carry<TShieldIE>(&shield);
  TItemE* swordItem = Carry<TSwordIE>(&sword);
  TItemE* bowItem = Carry<TBowIE>(&bow);
  TCItems& items = character.items;
  // The appearance equips shields with force.
  ASSERT_EQ(items.SetEquipSlot(TCItems::kSlotShield, IndexOf(shieldItem), true), 0);
  EXPECT_EQ(shieldItem->state, kItemEquipped);

  // A one-handed weapon and a shield go together, so this request must change the weapon slot and
  // nothing else.
  EXPECT_EQ(items.EquipItem(IndexOf(swordItem)), 0);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotShield), shieldItem) << "a sword leaves the shield";
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotWeapon), swordItem);

  // One request has two effects: the sword gives up the weapon slot to the bow, and the shield
  // slot is emptied although no call names it. Both items go back to the carried state and are not
  // dropped.
  EXPECT_EQ(items.EquipItem(IndexOf(bowItem)), 0);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotWeapon), bowItem);
  EXPECT_EQ(swordItem->state, kItemCarried) << "the sword is put back";
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotShield), nullptr) << "a bow empties the shield slot";
  EXPECT_EQ(shieldItem->state, kItemCarried);
}

TEST_F(CarriedItems, AShieldAskedForOverASpearEmptiesTheWeaponSlot) {
  TItemE* shieldItem = Carry<TShieldIE>(&shield);
  TItemE* spearItem = Carry<TSpearIE>(&spear);
  TItemE* swordItem = Carry<TSwordIE>(&sword);
  TCItems& items = character.items;
  ASSERT_EQ(items.EquipItem(IndexOf(swordItem)), 0);
  // The answer is 0 although the shield is not equipped, so a caller cannot read success from it
  // and has to look at the slot.
  EXPECT_EQ(items.EquipItem(IndexOf(shieldItem)), 0);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotShield), nullptr) << "type 4 is refused without force";
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotWeapon), swordItem) << "a one-handed weapon stays";

  ASSERT_EQ(items.EquipItem(IndexOf(spearItem)), 0);
  ASSERT_EQ(items.GetEquipped(TCItems::kSlotWeapon), spearItem);
  // The same request as before, now over a two-handed weapon. It still does not equip the shield,
  // but it takes the spear off, so both slots end up empty.
  EXPECT_EQ(items.EquipItem(IndexOf(shieldItem)), 0);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotShield), nullptr);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotWeapon), nullptr) << "the spear is taken off";
  EXPECT_EQ(spearItem->state, kItemCarried);
}

TEST_F(CarriedItems, TheCarriedObjectPutsTheWeaponAwayUnlessItIsAFlag) {
  TItemE* swordItem = Carry<TSwordIE>(&sword);
  TItemE* plainItem = Carry<TUseIE>(&plain);
  TItemE* flagItem = Carry<TFlagIE>(&flag);
  TCItems& items = character.items;
  ASSERT_EQ(items.EquipItem(IndexOf(swordItem)), 0);
  ASSERT_EQ(swordItem->state, kItemEquipped);

  // The plain item's resource is not a flag, so taking it in hand changes the sword's state from
  // equipped to carried.
  ASSERT_EQ(items.SetEquipSlot(TCItems::kSlotCarried, IndexOf(plainItem), false), 0);
  EXPECT_EQ(character.GetCarriedItem(), plainItem);
  EXPECT_EQ(swordItem->state, kItemCarried) << "put away while carrying";
  // Index -1 empties a slot. The object that was in it goes back to the carried state, and the
  // weapon comes out again with it.
  ASSERT_EQ(items.SetEquipSlot(TCItems::kSlotCarried, -1, false), 0);
  EXPECT_EQ(plainItem->state, kItemCarried);
  EXPECT_EQ(swordItem->state, kItemEquipped) << "shown again";

  ASSERT_EQ(items.SetEquipSlot(TCItems::kSlotCarried, IndexOf(flagItem), false), 0);
  EXPECT_EQ(swordItem->state, kItemEquipped) << "a flag leaves the weapon out";
  // Removing the carried object shows a put-away weapon again.
  ASSERT_EQ(items.SetEquipSlot(TCItems::kSlotCarried, IndexOf(plainItem), false), 0);
  ASSERT_EQ(swordItem->state, kItemCarried);
  // Removal has to do more than shorten the list: it empties the slot, marks the object released,
  // clears its carrier and brings the weapon back out. If the slot were left filled, it would
  // point at an item the character no longer has.
  EXPECT_EQ(items.RemoveItem(plainItem), 0);
  EXPECT_EQ(swordItem->state, kItemEquipped);
  EXPECT_EQ(plainItem->state, kItemReleased);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotCarried), nullptr) << "its slot emptied with it";
  EXPECT_EQ(plainItem->carrier, nullptr);
}

TEST_F(CarriedItems, RefusalsAndIndicesOutsideTheListChangeNothing) {
  TItemE* swordItem = Carry<TSwordIE>(&sword);
  TItemE* armourItem = Carry<TArmorIE>(&armour);
  TCItems& items = character.items;
  // Two items are carried, so 0 and 1 are the valid indices: -1 lies just below the range, 2 just
  // above it and 99 far outside.
  for (int32_t index : {-1, 2, 99}) {
    EXPECT_EQ(items.EquipItem(index), -1) << index;
    EXPECT_EQ(items.EquipItemInSlot(index, TCItems::kSlotWeapon), -1) << index;
  }
  // Without force the item's type must match the slot. The loop after it shows that neither this
  // refusal nor the bad indices left anything in a slot.
  EXPECT_EQ(items.SetEquipSlot(TCItems::kSlotHelmet, IndexOf(armourItem), false), -1) << "armour is type 2";
  for (int32_t slot = 0; slot < TCItemSlots::kSlotCount; ++slot) EXPECT_EQ(items.GetEquipped(slot), nullptr);
  EXPECT_EQ(items.EquipItem(IndexOf(armourItem)), 0);
  EXPECT_EQ(items.GetEquipped(TCItems::kSlotArmour), armourItem);
  // The item list, the character and the worn-item lookup are three ways to the same slot and must
  // agree.
  EXPECT_EQ(character.GetEquippedItem(TCItems::kSlotArmour), armourItem);
  EXPECT_EQ(GetWornItem(&character, TCItems::kSlotArmour), armourItem) << "the one answer";
  // An item not in the list is still marked dropped.
  TERef stranger = testsupport::Make<TSwordIE>();
  // The -1 tells only that the item was not in the list. Its state is written all the same, so a
  // caller must not take the answer to mean that nothing changed.
  EXPECT_EQ(items.RemoveItem(stranger.As<TItemE>()), -1);
  EXPECT_EQ(stranger.As<TItemE>()->state, kItemReleased);
  EXPECT_EQ(swordItem->carrier, &character);
}

TEST_F(CarriedItems, AddingAnItemAlreadyCarriedWritesNoState) {
  TCarriedItemOperations operations = GetCarriedItemOperations();
  // The table is a local copy, and the change takes effect with SetCarriedItemOperations. The
  // operation in use is saved first, and put back at the end because the table is shared by the
  // tests that follow.
  g_realSetState = operations.setState;
  operations.setState = &CountingSetState;
  SetCarriedItemOperations(operations);
  TERef held = testsupport::Make<TSwordIE>();
  auto* item = held.As<TItemE>();
  item->state = kItemCarried;
  g_stateWrites = 0;
  character.items.AddItem(item);
  EXPECT_EQ(g_stateWrites, 0) << "no view update for an unchanged state";
  // The item is taken out so that it can be added a second time; held keeps it alive meanwhile.
  // The state is then set by hand to one that adding has to change.
  character.items.ClearAll();
  item->state = kItemPlaced;
  character.items.AddItem(item);
  // The counter was not reset, so the 1 covers the clearing and the second add together.
  EXPECT_EQ(g_stateWrites, 1);
  EXPECT_EQ(item->state, kItemCarried);
  operations.setState = g_realSetState;
  SetCarriedItemOperations(operations);
}

// An item's state word set through the shared operation: a change queues
// the view of an item in a world once, an unchanged value queues nothing,
// and an item without a view or outside a world only takes the value.
TEST_F(CarriedItems, StateChangesQueueTheViewOfAnItemInAWorldOnce) {
  // Restoring in a destructor also works when an ASSERT leaves the test early. It is declared
  // first and so destroyed last, after the managers that may use the hooks.
  struct HooksKept {
    TKZWorldClockHooks saved = GetWorldClockHooks();
    ~HooksKept() { SetWorldClockHooks(&saved); }
  } kept;
  InstallViewHooks();
  TKZSharedViewManager shared;
  TKZSimulationViewManager views{&shared};
  TKZEntityManager manager;
  ASSERT_EQ(0, manager.ConfigureEntityOctree({0, 0, 0}, {512, 256, 512}));
  manager.SetViewManager(&views);
  ASSERT_EQ(0, manager.Open(nullptr));
  // Three items for three cases: seen is in the world and has a view, unseen is in the world
  // without one, and loose is in no world.
  TERef seenHeld = testsupport::Make<TSwordIE>(), unseenHeld = testsupport::Make<TSwordIE>();
  TERef looseHeld = testsupport::Make<TSwordIE>();
  auto* seen = seenHeld.As<TItemE>();
  auto* unseen = unseenHeld.As<TItemE>();
  auto* loose = looseHeld.As<TItemE>();
  for (TItemE* item : {seen, unseen}) {
    // The sphere places the item inside the volume that was configured for the octree above.
    item->boundingSphere = {{10.0f, 0.0f, 10.0f}, 1.0f};
    ASSERT_EQ(0, manager.GetRoot().AddEntity(item));
  }
  ASSERT_NE(views.CreateView(seen), nullptr);
  auto* view = seen->view.As<TKZView>();
  // The flag is cleared and the present count kept as a base line, so that what creating the view
  // did does not enter the checks.
  view->queued = 0;
  const int32_t before = views.GetChangedCount();

  // Writing the value that is already there must not queue the view; otherwise each repeated write
  // would cost a refresh.
  SetObjectStateAndMarkDirty(seen, seen->state);
  EXPECT_EQ(view->queued, 0) << "unchanged: nothing to refresh";
  EXPECT_EQ(views.GetChangedCount(), before);
  SetObjectStateAndMarkDirty(seen, kItemCarried);
  EXPECT_EQ(seen->state, kItemCarried);
  EXPECT_EQ(view->queued, 1);
  EXPECT_EQ(views.GetChangedCount(), before + 1);
  // The view still waits from the change before. The new state is stored, but the view is not
  // listed a second time, so the count stays at one above the base line.
  SetObjectStateAndMarkDirty(seen, kItemReleased);
  EXPECT_EQ(seen->state, kItemReleased);
  EXPECT_EQ(views.GetChangedCount(), before + 1) << "listed once";

  SetObjectStateAndMarkDirty(unseen, kItemCarried);
  EXPECT_EQ(unseen->state, kItemCarried);
  SetObjectStateAndMarkDirty(loose, kItemReleased);
  EXPECT_EQ(loose->state, kItemReleased);
  EXPECT_EQ(views.GetChangedCount(), before + 1) << "no view, or no world: nothing queued";
  // A null item is accepted and ignored; returning from the call is the whole check.
  SetObjectStateAndMarkDirty(nullptr, kItemCarried);

  // The items leave the tree before their references end. These were declared after the manager
  // and so are destroyed before it, which would leave the tree pointing at freed items.
  for (TItemE* item : {seen, unseen}) manager.GetRoot().RemoveEntity(item);
  manager.Close();
}

// --- Drops and throws -----------------------------------------------------------

TEST_F(CarriedItems, ADropPushesTheItemBackwardsAndUnknownIdsAreRefused) {
  TItemE* swordItem = Carry<TSwordIE>(&sword);
  character.worldTransform.position = {3.0f, 0.0f, 5.0f};
  character.layerTransform = character.worldTransform;  // facing +z on the ground
  // Item ids start at 101 here, so 12345 belongs to none. The refusal must leave the sword in the
  // list.
  EXPECT_EQ(character.DropItem(12345), -1);
  EXPECT_EQ(character.items.GetEntityCount(), 1);
  ASSERT_EQ(character.DropItem(swordItem->id), 0);
  EXPECT_EQ(character.items.GetEntityCount(), 0);
  EXPECT_EQ(swordItem->loosePlacement, 1);
  EXPECT_EQ(swordItem->worldTransform.position.z, 5.0f) << "placed where the character stands";
  auto* curve = swordItem->motionCurve.As<TKZMotionCurve>();
  ASSERT_NE(curve, nullptr);
  // Checked before the last key is read, because a count of 0 would give the index -1.
  ASSERT_GT(curve->keyCount, 0);
  // The last key is where the item comes to rest. The character stands at x 3, z 5 and faces +z,
  // so the landing keeps x at 3 and has a z below 5.
  const TEVector3 landing = curve->keys[curve->keyCount - 1].position;
  EXPECT_NEAR(landing.x, 3.0f, 1e-4f);
  EXPECT_LT(landing.z, 5.0f) << "opposite to the facing: direction (0, -1)";
}

TEST_F(CarriedItems, AThrowNeedsTheHandBoneAndADescriptionAndElseKeepsTheItem) {
  TItemE* swordItem = Carry<TSwordIE>(&sword);
  const float direction[2] = {1.0f, 0.0f};
  // A fresh character's mixer has no pose, so the first of the two conditions fails. Each refusal
  // has to come before the item leaves the list.
  EXPECT_EQ(character.ThrowCarriedItem(swordItem->id, direction), -1) << "no right-hand item bone";
  EXPECT_EQ(character.items.IndexOfItem(swordItem), 0);
  // A hand bone (slot 2) in the pose.
  character.mixer.poseMatrices.SetCount(2);
  // Three entries make slot 2 valid, and each holds 1, the last index of the two pose matrices.
  for (int32_t i = 0; i < 3; ++i) character.mixer.boneTable.Add(1);
  EXPECT_EQ(character.ThrowCarriedItem(swordItem->id, direction), -1) << "no model to show";
  EXPECT_EQ(character.items.IndexOfItem(swordItem), 0) << "the item is kept, not lost";
  EXPECT_EQ(swordItem->state, kItemCarried);
  TREModelResource picture;
  // The one thing that changed since the last refusal is the model, so the success below shows
  // that the model was what the throw lacked.
  sword.model = &picture;  // as the model link resolves
  EXPECT_EQ(character.ThrowCarriedItem(swordItem->id, direction), 0);
  // The picture is local to this test and the resource is not, so the link is taken back before
  // the picture is destroyed.
  sword.model = nullptr;
  EXPECT_EQ(character.items.IndexOfItem(swordItem), -1);
  EXPECT_EQ(character.ThrowCarriedItem(swordItem->id, direction), -1) << "no longer carried";
}

}  // namespace

// The character places a carried flag by the flag's own carrying offset;
// other items have none.
TEST_F(CarriedItems, OnlyAFlagAnswersItsCarryingOffset) {
  TItemE* flagItem = Carry<TFlagIE>(&flag);
  TItemE* swordItem = Carry<TSwordIE>(&sword);
  // Taken from the shared operations table, the way the character reaches it, and not from the
  // flag class itself.
  const auto offsetOf = GetCarriedItemOperations().getCarryingOffset;
  ASSERT_NE(offsetOf, nullptr) << "installed with the item classes";
  TEMatrix4x4 out;
  ASSERT_TRUE(offsetOf(flagItem, &out));
  EXPECT_EQ(out.m[3][1], 0.0f) << "the identity until a flag says otherwise";
  EXPECT_EQ(out.m[1][1], 1.0f);
  // Row 3 of the matrix holds the translation, so this raises the flag by 0.75. The change is made
  // on the item, which shows that the answer is read from the flag at each call.
  static_cast<TFlagIE*>(flagItem)->carryingOffset.m[3][1] = 0.75f;
  ASSERT_TRUE(offsetOf(flagItem, &out));
  EXPECT_EQ(out.m[3][1], 0.75f);
  EXPECT_FALSE(offsetOf(swordItem, &out));
  // A null item gets the same answer as an item that is no flag, so the caller needs no check of
  // its own.
  EXPECT_FALSE(offsetOf(nullptr, &out));
}

namespace {

// A strike action that keeps the weapon kind of the last query it was asked.
class KindRecordingStrike : public TCStrikeAR {
 public:
  // The base class still decides, so recording changes nothing about which action is found.
  bool MatchesQuery(const TCActionQuery& query) const override {
    seenKind = query.weaponKind;
    return TCStrikeAR::MatchesQuery(query);
  }
  // Mutable because MatchesQuery is const. The -1 means that no query has come yet.
  mutable int32_t seenKind = -1;
};

}  // namespace

// The character's weapon kind is that of the item in its weapon slot, as its
// resource reports it: a weapon carried but not equipped counts for nothing.
// A strike's action query carries it.
TEST_F(CarriedItems, TheWeaponKindIsTheEquippedWeaponsAndGoesIntoTheStrikeQuery) {
  TCharacterR kind;
  TERef strikeHeld;
  strikeHeld.Adopt(new KindRecordingStrike);
  auto* strike = strikeHeld.As<KindRecordingStrike>();
  kind.actionList.Add(strike);
  ASSERT_EQ(kind.ResolveLinks(), 0);
  TERef setItem;
  setItem.Adopt(new TCActionSetItem());
  // The set entry names the strike by its id. The entry has to be in the default set before
  // ResolveItems runs, and the character is bound only after that.
  setItem.As<TCActionSetItem>()->actionId = strike->actionId;
  kind.actionManager.defaultSet->items.Add(setItem.Get());
  kind.actionManager.defaultSet->ResolveItems();
  ASSERT_EQ(character.BindResource(&kind), 0);
  TCStrikeContext context;
  context.character = &character;
  auto strikeKind = [&] {
    // Reset before each search, so that a value from the last search cannot pass for a new one: if
    // the strike is not asked, -1 comes back.
    strike->seenKind = -1;
    EXPECT_EQ(kind.FindStrikeAction(context, nullptr), strike);
    return strike->seenKind;
  };

  EXPECT_EQ(character.GetWeaponKind(), 0) << "no weapon";
  EXPECT_EQ(strikeKind(), 0);
  TItemE* axeItem = Carry<TAxeIE>(&axe);
  TItemE* bowItem = Carry<TBowIE>(&bow);
  EXPECT_EQ(character.GetWeaponKind(), 0) << "carried, not equipped";
  ASSERT_EQ(character.items.EquipItem(IndexOf(axeItem)), 0);
  // The axe's resource reports 3 and the bow's reports 6 further down; the same number must appear
  // in the query.
  EXPECT_EQ(character.GetWeaponKind(), 3);
  EXPECT_EQ(strikeKind(), 3);
  ASSERT_EQ(character.items.EquipItem(IndexOf(bowItem)), 0);
  EXPECT_EQ(strikeKind(), 6);
  ASSERT_EQ(character.items.SetEquipSlot(TCItems::kSlotWeapon, -1, true), 0);
  EXPECT_EQ(strikeKind(), 0) << "the slot emptied";

  // The character belongs to the fixture and outlives kind, which is local. Items and binding are
  // let go first, then kind releases its own links.
  character.items.ClearAll();
  character.BindResource(nullptr);
  kind.ReleaseLinks();
}

namespace {

// Records the armour kind its model choice and its binding check are asked
// with; refuses the one kind it is told to.
class ArmourRecordingKind : public TCharacterR {
 public:
  // Notes the kind and passes the call on, so the model chosen is that of the base class.
  TREModelResource* GetAppearanceModel(int32_t appearanceId, int32_t armorKind, int32_t mode) override {
    modelKind = armorKind;
    return TCharacterR::GetAppearanceModel(appearanceId, armorKind, mode);
  }
  int32_t CheckAppearanceArmor(int32_t appearanceId, int32_t armorKind) const override {
    checked = appearanceId;
    checkedKind = armorKind;
    return armorKind == refusedKind ? -1 : 0;
  }
  int32_t modelKind = -1;
  // Mutable because the check is const. The start value -100 means that the check was never
  // called.
  mutable int32_t checked = -100;
  mutable int32_t checkedKind = -1;
  // Matches no armour kind the test uses, so the check accepts every combination until a test sets
  // a real kind here.
  int32_t refusedKind = -100;
};

}  // namespace

TEST_F(CarriedItems, TheArmourKindIsTheWornForgeArmoursTypeAndChoosesModelAndBinding) {
  ArmourRecordingKind kind;
  TERef lookHeld;
  lookHeld.Adopt(new TCAppearance);
  auto* look = lookHeld.As<TCAppearance>();
  look->id = 7;
  look->owner = &kind;
  kind.appearances.list.Add(look);
  ASSERT_EQ(character.BindResource(&kind), 0);
  EXPECT_EQ(kind.checked, -100) << "no appearance: nothing to check";
  // This resource is not in the fixture's list, so its model is cleared by hand. Both items are of
  // the same item class; the armour type comes from the resource each one is linked to.
  TForgeArmorIR forgeArmour;
  forgeArmour.model = nullptr;
  forgeArmour.armourType = 3;

  EXPECT_EQ(character.GetArmorKind(), 0) << "no armour";
  TItemE* plainItem = Carry<TArmorIE>(&armour);
  TItemE* forgeItem = Carry<TArmorIE>(&forgeArmour);
  EXPECT_EQ(character.GetArmorKind(), 0) << "carried, not worn";
  ASSERT_EQ(character.items.SetEquipSlot(TCItems::kSlotArmour, IndexOf(plainItem), true), 0);
  EXPECT_EQ(character.GetArmorKind(), 0) << "plain armour has no type";
  // Replaces the plain armour directly. The kind follows whatever is in the slot now, from 0 to 3,
  // without a new binding.
  ASSERT_EQ(character.items.SetEquipSlot(TCItems::kSlotArmour, IndexOf(forgeItem), true), 0);
  EXPECT_EQ(character.GetArmorKind(), 3);
  // Called for its side effect: it makes the character ask the resource for a model, and the
  // answer is not used.
  character.GetModelResource();
  EXPECT_EQ(kind.modelKind, 3) << "the model is chosen with the worn armour's kind";

  // Binding finds the appearance and has the resource check it with the kind.
  auto rebind = [&] {
    // Taking the old binding off first makes the next one look up the appearance and check it
    // again.
    character.UnbindResource();
    return character.BindResource(&kind);
  };
  character.appearanceId = 7;
  ASSERT_EQ(rebind(), 0);
  EXPECT_EQ(character.appearance.Get(), look);
  EXPECT_EQ(kind.checked, 7);
  EXPECT_EQ(kind.checkedKind, 3);
  kind.refusedKind = 3;
  // A binding that answers -1 is not undone: the resource stays set, so the caller still has to
  // unbind it. The same holds for the unknown appearance below.
  EXPECT_EQ(rebind(), -1) << "a refused combination";
  EXPECT_EQ(character.resource, &kind) << "still bound";
  kind.refusedKind = -100;
  character.appearanceId = 8;
  EXPECT_EQ(rebind(), -1) << "an appearance the resource lacks";
  // Id 8 is not in the list, and the appearance found for id 7 must not remain from the earlier
  // binding.
  EXPECT_EQ(character.appearance.Get(), nullptr);
  EXPECT_EQ(character.resource, &kind);

  character.items.ClearAll();
  character.UnbindResource();
}
