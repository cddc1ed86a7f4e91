#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sound/Multimedia.h"

namespace {

// A resource with the given number of items (the object keeps one record
// per item).
struct Media {
  explicit Media(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      TERef item;
      item.Adopt(new TMultimediaItemR);
      resource.Add(item.Get());
      items.push_back(item);
    }
  }
  std::vector<TERef> items;
  TMultimediaR resource;
};

std::vector<int32_t> KeysOf(const TMultimediaE& media) {
  std::vector<int32_t> keys;
  for (const TMultimediaE::ItemRecord& record : media.itemLists[0]) keys.push_back(record.key);
  return keys;
}

TEST(MultimediaItemLists, RecordsKeepTheirOrderAcrossTheInlineRecordsAndAHeapBlock) {
  Media a(3), b(3), c(2);
  TMultimediaE media;
  media.AddItems(&a.resource, nullptr, 0);
  EXPECT_EQ(KeysOf(media), (std::vector<int32_t>{1, 2, 3}));
  media.AddItems(&b.resource, nullptr, 0);  // past the inline records
  media.AddItems(&c.resource, nullptr, 0);
  EXPECT_EQ(KeysOf(media), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(media.runningItems, 8);

  media.RemoveItems(&b.resource, 0);
  EXPECT_EQ(KeysOf(media), (std::vector<int32_t>{1, 2, 3, 7, 8}));
  media.UpdateItemsOf(&a.resource, nullptr, &c.resource);
  media.UpdateItems(&c.resource);
  std::vector<int32_t> updates;
  for (const TMultimediaE::ItemRecord& record : media.itemLists[0]) updates.push_back(record.updates);
  EXPECT_EQ(updates, (std::vector<int32_t>{1, 1, 1, 2, 2}));
  EXPECT_EQ(media.CountItemsOf(&c.resource), 2);
  EXPECT_EQ(media.itemLists[0][3].index, 0);
  EXPECT_EQ(media.itemLists[0][4].index, 1);

  // Adding a resource again restarts its records at the end.
  media.AddItems(&a.resource, nullptr, 0);
  EXPECT_EQ(KeysOf(media), (std::vector<int32_t>{7, 8, 9, 10, 11}));

  media.Clear();
  EXPECT_FALSE(media.HasItems());
  EXPECT_EQ(media.runningItems, 0);
  media.AddItems(&c.resource, nullptr, 0);
  EXPECT_EQ(KeysOf(media), (std::vector<int32_t>{12, 13}));
}

// A copy (an entity copied with its media) holds its own records, inline or
// in a block of its own, and outlives the original.
TEST(MultimediaItemLists, ACopyOwnsItsRecords) {
  for (int32_t count : {0, 1, 4, 5, 9}) {
    SCOPED_TRACE(count);
    Media a(count);
    std::vector<int32_t> expected;
    for (int32_t key = 1; key <= count; ++key) expected.push_back(key);

    auto original = std::make_unique<TMultimediaE>();
    original->AddItems(&a.resource, nullptr, 0);
    TMultimediaE copied(*original);
    TMultimediaE assigned;
    Media other(6);
    assigned.AddItems(&other.resource, nullptr, 0);
    assigned = *original;
    for (TMultimediaE* media : {&copied, &assigned}) {
      EXPECT_EQ(KeysOf(*media), expected);
      if (count > 0) {
        EXPECT_NE(media->itemLists[0].data(), original->itemLists[0].data());
      }
      media->UpdateItems(&a.resource);
    }
    for (const TMultimediaE::ItemRecord& record : original->itemLists[0]) EXPECT_EQ(record.updates, 0);
    original->RemoveItems(&a.resource, 0);
    EXPECT_EQ(KeysOf(copied), expected);

    original.reset();
    assigned = assigned;  // NOLINT: self-assignment keeps the records
    for (const TMultimediaE* media : {&copied, &assigned}) {
      EXPECT_EQ(KeysOf(*media), expected);
      for (const TMultimediaE::ItemRecord& record : media->itemLists[0]) EXPECT_EQ(record.updates, 1);
    }
    EXPECT_EQ(assigned.CountItemsOf(&other.resource), 0);
  }
}

}  // namespace

TEST(MultimediaPlayer, IsAnObjectMadeEmptyAndEnteringASceneStoresImageSceneAndIndex) {
  RegisterMultimediaClasses();
  struct Row {
    uint32_t id;
    uint32_t base;
    const char* name;
  };
  const Row rows[] = {{0x46075a, 0x400009, "tmultimediai"}, {0x46076b, 0x40000a, "TMEDIAOELIST"}};
  for (const Row& row : rows) {
    uint32_t base = 0;
    ASSERT_EQ(GetBaseClassId(row.id, &base), S_OK) << std::hex << row.id;
    EXPECT_EQ(base, row.base);
    TERef object;
    ASSERT_EQ(CreateObjectByClassId(row.id, object), S_OK);
    EXPECT_TRUE(object->IsKindOfName(row.name));
    EXPECT_TRUE(object->IsKindOf(0x400009));
  }

  TERef made;
  ASSERT_EQ(CreateObjectByClassId(TMultimediaI::kClassId, made), S_OK);
  auto* player = dynamic_cast<TMultimediaI*>(made.Get());
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->items.empty());
  EXPECT_TRUE(player->arrays.empty());
  EXPECT_EQ(player->image, nullptr);
  EXPECT_EQ(player->scene, nullptr);
  EXPECT_EQ(player->sceneIndex, -1);
  EXPECT_FALSE(player->HasRunningEntries());

  int imageStandIn = 0;
  int sceneStandIn = 0;
  auto* scene = reinterpret_cast<TKZScene*>(&sceneStandIn);
  player->EnterScene(&imageStandIn, scene, 3);
  EXPECT_EQ(player->image, &imageStandIn);
  EXPECT_EQ(player->scene, scene);
  EXPECT_EQ(player->sceneIndex, 3);
  player->StopAll();
  EXPECT_EQ(player->image, nullptr);
  EXPECT_EQ(player->scene, nullptr);
  EXPECT_EQ(player->sceneIndex, -1);
}
