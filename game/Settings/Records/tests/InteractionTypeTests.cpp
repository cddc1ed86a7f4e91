// Interaction types ranked by their place in their list, and the sets whose
// items link to them through the settings context.
#include <gtest/gtest.h>

#include "game/Settings/Records/SettingsRecords.h"

namespace {

class InteractionTypes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterObjectClass<TInteractionType>();
    RegisterObjectClass<TInteractionTypeSetItem>();
    RegisterObjectClass<TInteractionTypeSet>();
  }

  TInteractionType* AddType(const char* name) {
    TERef type;
    types.CreateItem(type);
    auto* created = type.As<TInteractionType>();
    created->name = name;
    types.AddItem(created);
    return created;
  }

  TInteractionTypeList types;
};

// The context the character settings hand out: it leads to their types.
class CharacterSettingsContext : public TEObject {
 public:
  TInteractionTypeList* types = nullptr;
};
TInteractionTypeList* LookUpTypes(TEObject* context) {
  auto* settings = dynamic_cast<CharacterSettingsContext*>(context);
  return settings ? settings->types : nullptr;
}

TEST_F(InteractionTypes, TypesAreRankedByTheirPlaceWhenAttached) {
  TInteractionType* b = AddType("B");
  TInteractionType* a = AddType("A");
  TInteractionType* c = AddType("C");
  TEObject context;
  types.AttachContext(&context);
  EXPECT_EQ(b->index, 0);
  EXPECT_EQ(a->index, 1);
  EXPECT_EQ(c->index, 2);
  types.SwapItems(0, 2);
  types.NumberInteractionTypes();
  EXPECT_EQ(c->index, 0);
  EXPECT_EQ(b->index, 2);

  // An empty place keeps its position.
  types.SetItem(1, nullptr);
  types.AttachContext(&context);
  EXPECT_EQ(c->index, 0);
  EXPECT_EQ(b->index, 2);
  types.DetachContext();
}

TEST_F(InteractionTypes, SetItemsLinkThroughTheContextAndForgetDeletedTypes) {
  AddType("Pick Up");
  TInteractionType* mount = AddType("Mount");
  CharacterSettingsContext settings;
  settings.types = &types;
  SetInteractionTypeListLookup(&LookUpTypes);

  TInteractionTypeSetList sets;
  TERef created;
  sets.CreateItem(created);
  auto* set = created.As<TInteractionTypeSet>();
  sets.AddItem(set);
  TERef itemRef;
  set->items.CreateItem(itemRef);
  auto* item = itemRef.As<TInteractionTypeSetItem>();
  item->interactionType.id = mount->id;
  set->items.AddItem(item);
  EXPECT_STREQ(item->GetName(), TInteractionTypeSetItem::kUnknownName) << "not attached yet";
  EXPECT_FALSE(item->HasNameProperty());

  types.AttachContext(&settings);
  sets.AttachContext(&settings);
  EXPECT_TRUE(set->IsAttached());
  EXPECT_TRUE(item->IsAttached());
  EXPECT_EQ(item->interactionType.target, mount);
  EXPECT_STREQ(item->GetName(), "Mount");

  // Deleting the type leaves the item naming nothing it could read.
  types.RemoveItem(types.IndexOf(mount));
  EXPECT_STREQ(item->GetName(), TInteractionTypeSetItem::kUnknownName);

  sets.DetachContext();
  EXPECT_FALSE(set->IsAttached());
  EXPECT_FALSE(item->IsAttached());
  EXPECT_EQ(item->interactionType.target, nullptr);

  // A context that leads to no types leaves the links unresolved.
  TEObject bare;
  sets.AttachContext(&bare);
  EXPECT_STREQ(item->GetName(), TInteractionTypeSetItem::kUnknownName);
  sets.DetachContext();
  types.DetachContext();
  SetInteractionTypeListLookup(nullptr);
}

}  // namespace
