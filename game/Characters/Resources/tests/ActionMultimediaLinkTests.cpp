// Action resources resolve the links of their multimedia lists' items (a
// move's footsteps too) when their character resource resolves them, and
// release them again.
#include <gtest/gtest.h>

#include "game/Characters/Resources/CharacterActions.h"
#include "sound/Multimedia.h"

namespace {

// An item that notes the list it was given and its releases.
class NotingItem : public TMultimediaItemR {
 public:
  void SetOwner(TEObject* context, TMultimediaR* list) override {
    TMultimediaItemR::SetOwner(context, list);
    ++resolved;
  }
  void ReleaseLinks() override { ++released; }
  int32_t resolved = 0;
  int32_t released = 0;
};

NotingItem* AddNoting(TMultimediaR& list) {
  auto* item = new NotingItem;
  list.Add(item);
  item->Release();
  return item;
}

TEST(ActionMultimediaLinks, ActionsAndMovesResolveAndReleaseTheirListsItems) {
  TEObject character;
  TCAnimationAR animation;
  NotingItem* played = AddNoting(animation.multimedia);
  TCMoveAR move;
  NotingItem* moved = AddNoting(move.multimedia);
  NotingItem* step = AddNoting(move.footsteps);

  animation.ResolveLinks(&character, nullptr);
  move.ResolveLinks(&character, nullptr);
  EXPECT_EQ(played->resolved, 1);
  EXPECT_EQ(played->GetOwnerList(), &animation.multimedia);
  EXPECT_EQ(animation.multimedia.ownerResource, &animation) << "the resource that embeds the list";
  EXPECT_EQ(moved->resolved, 1);
  EXPECT_EQ(step->resolved, 1);
  EXPECT_EQ(step->GetOwnerList(), &move.footsteps);
  EXPECT_EQ(move.footsteps.ownerResource, &move);

  animation.ReleaseLinks();
  move.ReleaseLinks();
  EXPECT_EQ(played->released, 1);
  EXPECT_EQ(moved->released, 1);
  EXPECT_EQ(step->released, 1);
}

}  // namespace
