// The character resource's link resolution numbers its actions and binds
// its action sets; the character draws actions through a selection, then
// the resource's default set.
#include <gtest/gtest.h>

#include "base/Math/ERandom.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

namespace {

class CharacterActionLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    InstallActionClasses();
    RegisterCharacterClasses();
    SetActionClassRegistrar(nullptr);
    // A slot is taken only when the index is negative, so repeated set-ups do not take one each.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
  }
  // Adds a new action to the resource and returns a borrowed pointer. The local reference ends on
  // return, so the pointer is good only while the resource's list keeps the action.
  template <class T>
  T* AddAction(TCharacterR& resource) {
    TERef held;
    held.Adopt(new T());
    resource.actionList.Add(held.Get());
    return held.As<T>();
  }
};

TEST_F(CharacterActionLookup, ResolutionNumbersActionsAndMakesTheDefaultSet) {
  TERef resourceHeld;
  resourceHeld.Adopt(new TCharacterR());
  auto& resource = *resourceHeld.As<TCharacterR>();
  TCPoseAR* pose = AddAction<TCPoseAR>(resource);
  // Resolution drops this empty entry: three entries go in and two remain.
  resource.actionList.Add(nullptr);
  TCCustomAR* custom = AddAction<TCCustomAR>(resource);
  // The custom action already holds id 0, so the pose, although earlier in the list, is numbered
  // 1.
  custom->actionId = 0;
  EXPECT_EQ(resource.ResolveLinks(), 0);
  EXPECT_EQ(resource.actionList.GetCount(), 2);
  EXPECT_EQ(pose->actionId, 1);
  EXPECT_EQ(pose->owner, &resource);
  ASSERT_NE(resource.actionManager.defaultSet, nullptr);
  EXPECT_EQ(resource.actionManager.defaultSet->nameLocked, 1);

  // The default set answers when no selection does.
  TERef item;
  item.Adopt(new TCActionSetItem());
  item.As<TCActionSetItem>()->actionId = 1;
  resource.actionManager.defaultSet->items.Add(item.Get());
  // Binds the item's id 1 to the pose.
  resource.actionManager.defaultSet->ResolveItems();
  TERef characterHeld;
  characterHeld.Adopt(new TCharacterE());
  auto* character = static_cast<TCharacterE*>(characterHeld.Get());
  ASSERT_EQ(character->BindResource(&resource), 0);
  TCActionQuery query;
  EXPECT_EQ(character->FindActionResource(nullptr, query), pose);
  TCActionSelection selection;
  selection.actionLink.actionId = 0;
  selection.Resolve(&resource.actionManager);
  EXPECT_EQ(character->FindActionResource(&selection, query), custom);
  // The class asked for filters both sources: neither the selected custom action nor the default
  // pose is a strike, so nothing is found.
  query.classId = TCStrikeAR::kClassId;
  EXPECT_EQ(character->FindActionResource(&selection, query), nullptr);
  character->BindResource(nullptr);
  resource.ReleaseLinks();
  // The item is still held by the test, which shows that releasing the links clears its action
  // pointer.
  EXPECT_EQ(static_cast<TCActionSetItem*>(item.Get())->action, nullptr);
}

}  // namespace
