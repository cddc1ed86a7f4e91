// The item family's class identities, factories, classification numbers and
// registration order.
#include <gtest/gtest.h>

#include "base/Memory/EHeap.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemSets.h"
#include "testsupport/MakeObject.h"

namespace {

// One resource class and what a fresh instance must answer. For example, 0x46210d answers "Sword
// (Forge)", creates entity 0x46210c, and has forge kind 1 with weapon kind 2, the same weapon kind
// as "Sword Double".
struct ResourceRow {
  uint32_t classId;
  const char* tag;
  uint32_t entityId;
  int32_t significance, forge, weapon;
};
// The entity id is one below the resource id in each row except the first, where 0x462003 creates
// 0x462000. Do not derive one from the other.
const ResourceRow kResources[] = {
    {0x462003, "", 0x462000, 0, 0, 0},         {0x462027, "", 0x462026, 2, 0, 0},
    {0x462029, "", 0x462028, 2, 0, 0},         {0x462011, "Sword", 0x462010, 2, 0, 1},
    {0x462013, "Sword Double", 0x462012, 2, 0, 2}, {0x46210d, "Sword (Forge)", 0x46210c, 2, 1, 2},
    {0x462017, "Axe", 0x462016, 2, 0, 3},      {0x462019, "Axe Double", 0x462018, 2, 0, 4},
    {0x46210f, "Axe (Forge)", 0x46210e, 2, 2, 4}, {0x462021, "Spear", 0x462020, 2, 0, 5},
    {0x46201b, "Bludgeon", 0x46201a, 2, 0, 7}, {0x46201d, "Bludgeon Double", 0x46201c, 2, 0, 8},
    {0x462111, "Bludgeon (Forge)", 0x462110, 2, 3, 8}, {0x462015, "Dagger", 0x462014, 2, 0, 9},
    {0x462007, "", 0x462006, 2, 0, 0},         {0x46201f, "Bow", 0x46201e, 2, 0, 6},
    {0x46200f, "Armor", 0x46200e, 2, 0, 0},    {0x462115, "Armor (Forge)", 0x462114, 2, 4, 0},
    {0x46200b, "Helmet", 0x46200a, 2, 0, 0},   {0x462113, "Helmet (Forge)", 0x462112, 2, 5, 0},
    {0x462125, "Legendary Helmet (Forge)", 0x462124, 2, 5, 0}, {0x46200d, "Shield", 0x46200c, 2, 0, 0},
    {0x462033, "", 0x462032, 2, 0, 0},         {0x462043, "Beer", 0x462042, 2, 0, 0},
    {0x462117, "Food", 0x462116, 2, 0, 0},     {0x462037, "Life Force", 0x462036, 3, 0, 0},
    {0x462039, "Treasure", 0x462038, 3, 0, 0}, {0x46203f, "Explosive", 0x46203e, 3, 0, 0},
    {0x462120, "Equipment Pickup", 0x46211f, 2, 0, 0}, {0x462127, "Potion", 0x462126, 2, 0, 0},
    {0x462048, "Flag", 0x462047, 0, 0, 0},
};

// Entity class -> view class, image class, item type.
struct EntityRow {
  uint32_t entityId, viewId, imageId;
  int32_t itemType;
};
// Entities may share views and images: 0x462028, 0x462010 and 0x46210c all use view 0x462030 and
// image 0x462031. Item type is not the equip slot: the shield 0x46200c has type 4 here, while the
// item actions put a shield in slot 0.
const EntityRow kEntities[] = {
    {0x462000, 0x462002, 0x462001, 4}, {0x462026, 0x462041, 0x462001, 1}, {0x462028, 0x462030, 0x462031, 1},
    {0x462010, 0x462030, 0x462031, 1}, {0x46210c, 0x462030, 0x462031, 1}, {0x462006, 0x462041, 0x462001, 1},
    {0x46201e, 0x462041, 0x462001, 1}, {0x46200e, 0x462045, 0x462046, 2}, {0x462114, 0x462045, 0x462046, 2},
    {0x46200a, 0x462002, 0x462001, 3}, {0x462124, 0x462002, 0x462001, 3}, {0x46200c, 0x462002, 0x462001, 4},
    {0x462042, 0x462002, 0x462001, 4}, {0x462036, 0x46203b, 0x46203a, 4}, {0x462038, 0x462002, 0x462001, 4},
    {0x46203e, 0x46203d, 0x46203c, 4}, {0x46211f, 0x462122, 0x462121, 4}, {0x462126, 0x462129, 0x462128, 4},
    {0x462047, 0x46204a, 0x462049, 4},
};

class ItemClasses : public ::testing::Test {
 protected:
  void SetUp() override { RegisterItemClassTable(); }
};

TEST_F(ItemClasses, ResourcesAnswerTheirTagsNumbersAndEntityClass) {
  for (const ResourceRow& row : kResources) {
    SCOPED_TRACE(row.tag);
    TERef created;
    ASSERT_EQ(CreateObjectByClassId(row.classId, created), S_OK);
    auto* res = created.As<TItemR>();
    // The checks below go through this pointer, so a failed cast has to end the test.
    ASSERT_NE(res, nullptr);
    EXPECT_TRUE(res->IsKindOf(TItemR::kClassId));
    EXPECT_STREQ(res->GetTypeTag(), row.tag);
    EXPECT_EQ(res->GetDefaultSignificance(), row.significance);
    EXPECT_EQ(res->GetForgeKind(), row.forge);
    EXPECT_EQ(res->GetWeaponKind(), row.weapon);
    TERef entity;
    ASSERT_EQ(res->CreateEntity(entity), 0);
    EXPECT_EQ(entity->GetClassId(), row.entityId);
    // A count of one means the caller's reference is the sole owner. A factory that kept a count
    // of its own would leave the entity alive after release.
    EXPECT_EQ(entity->GetRefCount(), 1);
  }
}

TEST_F(ItemClasses, EntitiesMakeTheirViewsAndViewsTheirImages) {
  for (const EntityRow& row : kEntities) {
    SCOPED_TRACE(row.entityId);
    TERef entity;
    ASSERT_EQ(CreateObjectByClassId(row.entityId, entity), S_OK);
    auto* item = entity.As<TItemE>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemType(), row.itemType);
    TERef view;
    // CreateView and CreateImage report nothing the test uses, so a filled reference is the sign
    // of success. The walk goes from entity to view to image, each object making the next.
    item->CreateView(view);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetClassId(), row.viewId);
    TERef image;
    view.As<TKZView>()->CreateImage(image);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetClassId(), row.imageId);
    EXPECT_TRUE(image->IsKindOf(TItemI::kClassId));
  }
}

TEST_F(ItemClasses, NamesAndIdsMatchUpTheChain) {
  TSwordIR sword;
  // Name lookup ignores case and climbs the base classes, so a sword answers to its base's name in
  // lower case. The entity class TStrikeIE is a relative by name alone and is not in the
  // resource's chain.
  EXPECT_TRUE(sword.IsKindOfName("tstrikeir"));
  EXPECT_FALSE(sword.IsKindOfName("TStrikeIE"));
  EXPECT_TRUE(sword.IsKindOfName("TLOCALENTITYRESOURCE"));
  EXPECT_STREQ(sword.GetClassName(), "TSwordIR");
  EXPECT_EQ(sword.GetBaseClassId(), TStrikeIR::kClassId);
  TStrikeII strike;
  // Plain numbers stand here instead of kClassId constants, so an id changed in a class
  // declaration shows up as a failure.
  EXPECT_TRUE(strike.IsKindOf(0x462001));
  EXPECT_TRUE(strike.IsKindOf(0x462040));
  EXPECT_TRUE(strike.IsKindOf(0x463034));
  // The forge variant derives from the double bludgeon. The refusal below also shows that the
  // double is no subclass of the single one, so code asking for TBludgeonIR does not catch either.
  TForgeBludgeonDoubleIR forge;
  EXPECT_TRUE(forge.IsKindOf(TBludgeonDoubleIR::kClassId));
  EXPECT_FALSE(forge.IsKindOf(TBludgeonIR::kClassId));
}

TEST_F(ItemClasses, RegistrationOrderPutsEachEntityBeforeItsResource) {
  // The order is compared position by position, so a new class must be entered here at the place
  // where it is registered: 32 pairs, entity first, then its resource.
  const uint32_t expected[] = {
      0x462000, 0x462003, 0x462026, 0x462027, 0x46212e, 0x46212f, 0x462028, 0x462029, 0x462010, 0x462011,
      0x462012, 0x462013, 0x46210c, 0x46210d, 0x462014, 0x462015, 0x462016, 0x462017, 0x462018, 0x462019,
      0x46210e, 0x46210f, 0x46201a, 0x46201b, 0x46201c, 0x46201d, 0x462110, 0x462111, 0x462020, 0x462021,
      0x462006, 0x462007, 0x46201e, 0x46201f, 0x46200e, 0x46200f, 0x462114, 0x462115, 0x46200a, 0x46200b,
      0x462112, 0x462113, 0x462124, 0x462125, 0x46200c, 0x46200d, 0x462032, 0x462033, 0x462042, 0x462043,
      0x462116, 0x462117, 0x462036, 0x462037, 0x462038, 0x462039, 0x46203e, 0x46203f, 0x46211f, 0x462120,
      0x462126, 0x462127, 0x462047, 0x462048};
  int32_t count = 0;
  const TItemClassRow* rows = GetItemClassRows(&count);
  // The loop indexes expected by count, so a longer table must stop the test here before it reads
  // past the array.
  ASSERT_EQ(count, static_cast<int32_t>(sizeof expected / sizeof expected[0]));
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i].classId, expected[i]) << i;
    uint32_t base = 0;
    // Each row's base is checked against the class registry, which keeps the table and the
    // registered classes in agreement.
    ASSERT_EQ(GetBaseClassId(rows[i].classId, &base), S_OK);
    EXPECT_EQ(base, rows[i].baseClassId);
  }
  EXPECT_EQ(rows[0].baseClassId, 0x463033u);
  EXPECT_EQ(rows[1].baseClassId, 0x463035u);
  // Row 4 is 0x46212e, which derives straight from the root object class and not from another item
  // class.
  EXPECT_EQ(rows[4].baseClassId, TEObject::kClassId);
}

TEST_F(ItemClasses, TheItemSetLinkIsMadeByClassIdAndAcceptsOnlyItemSets) {
  TERef made;
  ASSERT_EQ(CreateObjectByClassId(0x4600a2, made), S_OK);
  // The kind is confirmed before the cast, because Accepts is called through the link base class.
  ASSERT_TRUE(made->IsKindOf(TKZELink::kClassId));
  auto* link = made.As<TKZELink>();
  EXPECT_EQ(made->GetClassId(), TItemSetLink::kClassId);
  TItemObjectSet items;
  TCharacterSet characters;
  // Both arguments are sets, so the link has to tell them apart by kind and not merely accept a
  // set.
  EXPECT_TRUE(link->Accepts(&items));
  EXPECT_FALSE(link->Accepts(&characters));
}

int g_heldDestroyed = 0;
// Counts its destructions, which makes the release of a replaced object visible from outside.
class Held : public TEObject {
 public:
  ~Held() override { ++g_heldDestroyed; }
};

TEST_F(ItemClasses, FactoriesReleaseTheObjectTheReferenceHeld) {
  TSwordIR sword;
  TERef reference;
  reference.Adopt(new Held);
  g_heldDestroyed = 0;
  ASSERT_EQ(sword.CreateEntity(reference), 0);
  // Exactly one destruction: the reference was the last holder. Zero would mean the factory
  // overwrote the pointer and leaked the old object.
  EXPECT_EQ(g_heldDestroyed, 1);
  EXPECT_EQ(reference->GetClassId(), TSwordIE::kClassId);
  EXPECT_EQ(reference->GetRefCount(), 1);
}

// A resource answering the custom object resource's class id.
class CustomObject : public TLocalEntityResource {
  TE_CLASS_INFO_WITH_BASE_ID(CustomObject, TLocalEntityResource, 0x46461d, TLocalEntityResource::kClassId)
};

// A plain TEST without the fixture: the objects are built directly and not through class ids, so
// the class table is not needed.
TEST(ItemFamily, CustomObjectLinkAcceptsOnlyCustomObjectResources) {
  CustomObject custom;
  TItemR item;
  TCustomeORLink link;
  EXPECT_TRUE(link.AcceptsResource(&custom));
  EXPECT_FALSE(link.AcceptsResource(&item));
  // No resource at all is refused just like one of the wrong kind.
  EXPECT_FALSE(link.AcceptsResource(nullptr));
  TCAbsorbingGreenEffect green;
  EXPECT_EQ(green.GetBaseClassId(), 0x46b000u);
}

}  // namespace
