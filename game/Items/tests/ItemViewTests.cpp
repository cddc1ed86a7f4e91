// The item view and image: the tint command and its fade, the opacity taken
// from the carrying character's image, what is drawn, and the hiding rule
// of borrowed appearances.
#include <gtest/gtest.h>

#include "game/Characters/View/CharacterImage.h"
#include "game/Items/ItemClasses.h"
#include "kz/Entity/KZImage.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

namespace {

TEST(ItemImage, TintCommandAppliesAtOnceWithRateZeroAndFadesByItsRate) {
  TERef held = testsupport::Make<TItemI>();
  auto* image = held.As<TItemI>();
  // The record is five floats: four tint channels, then the rate of the fade. A rate of 0 skips
  // the fade and sets the channels at once.
  const float now[5] = {0.5f, 0.25f, 1.0f, 0.75f, 0.0f};
  image->HandleCommand(TItemI::kCommandTint, now, sizeof now);
  EXPECT_EQ(image->currentTint[0], 0.5f);
  EXPECT_EQ(image->currentTint[3], 0.75f);

  const float fade[5] = {1.0f, 1.0f, 1.0f, 0.0f, 2.0f};
  image->HandleCommand(TItemI::kCommandTint, fade, sizeof fade);
  // Put at 1 by hand, so the alpha has a full unit to fall and needs two frames for it.
  image->currentTint[3] = 1.0f;
  EXPECT_EQ(image->fadeRate, 2.0f);
  TKZImageFrameRecord frame;
  // Elapsed time is in microseconds: 250000 is a quarter of a second, and at a rate of 2 per
  // second each channel moves by 0.5 a frame. The alpha goes 1.0, 0.5, 0.0 and then stays.
  frame.elapsed = 250000;
  image->UpdateFrame(frame);
  EXPECT_FLOAT_EQ(image->currentTint[3], 0.5f);
  EXPECT_FLOAT_EQ(image->currentTint[0], 1.0f);  // 0.5 up by 0.5 and no further
  image->UpdateFrame(frame);
  EXPECT_FLOAT_EQ(image->currentTint[3], 0.0f);
  image->UpdateFrame(frame);
  EXPECT_FLOAT_EQ(image->currentTint[3], 0.0f);  // stops at the target

  // A short record is ignored.
  image->HandleCommand(TItemI::kCommandTint, now, 4 * sizeof(float));
  // Four floats lack the rate. Had the record been taken, the alpha would now be 0.75 or on its
  // way there.
  EXPECT_FLOAT_EQ(image->currentTint[3], 0.0f);
}

// Runs entity, view and image by hand without a world. The carrier and the character's image share
// the id 7, and through that id the item's image finds the character's image in the same manager.
class ItemViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    helmet.model = &model;
    helmet.minTransparency = 0.3f;
    ASSERT_EQ(helmet.SpawnEntity(itemHeld), 0);
    carrierHeld = testsupport::Make<TLocalEntity>();
    carrierHeld.As<TLocalEntity>()->id = 7;
    characterImage = testsupport::Make<TCharacterI>();
    characterImage.As<TCharacterI>()->entityId = 7;
    characterImage.As<TCharacterI>()->AttachToManager(&manager);
    manager.AddImage(characterImage.As<TKZImage>());
  }
  void TearDown() override {
    // The item's image exists only if the test called Show.
    if (image) manager.RemoveImage(image.As<TKZImage>());
    manager.RemoveImage(characterImage.As<TKZImage>());
  }
  // The item's view copied and applied to a new image in the manager.
  TItemI* Show() {
    TItemE* item = itemHeld.As<TItemE>();
    TERef view;
    item->CreateView(view);
    view.As<TKZView>()->CopyFromEntity(0, item);
    // The first call builds the image and enters it in the manager; later calls apply a fresh copy
    // of the entity to that same image. A pointer from an earlier Show therefore stays good, and
    // drawCount runs on across calls.
    if (!image) {
      view.As<TKZView>()->CreateImage(image);
      image.As<TItemI>()->resource = &helmet;
      image.As<TItemI>()->entityId = 8;
      image.As<TItemI>()->AttachToManager(&manager);
      manager.AddImage(image.As<TKZImage>());
      view.As<TKZView>()->ApplyToImage(0, image.As<TKZImage>());
    } else {
      view.As<TKZView>()->ApplyToImage(1, image.As<TKZImage>());
    }
    return image.As<TItemI>();
  }

  TKZImageManager manager;
  TREModelResource model;
  THelmetIR helmet;
  TERef itemHeld, carrierHeld, characterImage, image;
};

TEST_F(ItemViewTest, EquippedHelmetTakesTheCharactersTransparencyNotBelowItsMinimum) {
  // An alpha of 0.1 lies below the helmet's minimum of 0.3, so the minimum wins: the larger of 0.1
  // and 0.3 is what gets drawn.
  const float faded[3] = {0.1f, 0.1f, 0.1f};
  characterImage.As<TCharacterI>()->SetObserverAlpha(faded);
  TItemE* item = itemHeld.As<TItemE>();
  item->SetCarrier(carrierHeld.As<TKZEntity>());
  item->state = kItemEquipped;
  TItemI* shown = Show();
  ASSERT_EQ(shown->GetCarrierImage(), characterImage.Get());
  EXPECT_FLOAT_EQ(shown->GetOpacity(), 0.3f);
  shown->Render(nullptr);
  EXPECT_EQ(shown->drawCount, 1);
  EXPECT_FLOAT_EQ(shown->lastDraw.alpha, 0.3f);
  EXPECT_EQ(shown->lastDraw.mode, 3);

  // Carried but not equipped: never drawn.
  item->state = kItemCarried;
  Show()->Render(nullptr);
  // Render was called again, but the count stays at the 1 from the equipped draw.
  EXPECT_EQ(shown->drawCount, 1);

  // Lying in the world: no carrier, full opacity.
  item->SetCarrier(nullptr);
  item->state = kItemPlaced;
  Show();
  EXPECT_EQ(shown->GetCarrierImage(), nullptr);
  // Without a carrier neither the character's 0.1 nor the helmet's minimum of 0.3 has a say.
  EXPECT_FLOAT_EQ(shown->GetOpacity(), 1.0f);
  shown->Render(nullptr);
  EXPECT_FLOAT_EQ(shown->lastDraw.alpha, 1.0f);
}

TEST_F(ItemViewTest, AvatarColourTintsTheDraw) {
  TItemE* item = itemHeld.As<TItemE>();
  // No carrier is set here: the colour stored on the item is enough to tint the draw, together
  // with this flag.
  item->carrierColourKnown = 1;
  item->carrierColour = 0xFF800000u;  // red at about half
  TItemI* shown = Show();
  shown->Render(nullptr);
  // The colour's bytes run alpha, red, green, blue from the top, so red is 0x80, or 128 of 255,
  // about 0.502.
  EXPECT_NEAR(shown->lastDraw.colour[0], 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(shown->lastDraw.colour[1], 0.0f);
}

// The service is a plain function pointer and cannot carry state, so the carrier to report on is
// kept in a global.
TKZEntity* g_itemViewBorrowing = nullptr;
bool ItemViewShowsBorrowed(TKZEntity* carrier) { return carrier == g_itemViewBorrowing; }

TEST(ItemView, BorrowedAppearanceHidesACarriedWeaponButNotAnExplosiveOrFlag) {
  TItemCarrierServices services;
  services.showsBorrowedAppearance = &ItemViewShowsBorrowed;
  // The services are shared beyond this test, so a default set is put back at its end.
  SetItemCarrierServices(services);
  TERef carrier = testsupport::Make<TLocalEntity>();
  g_itemViewBorrowing = carrier.As<TKZEntity>();
  TREModelResource model;
  TSwordIR sword;
  TExplosiveIR explosive;
  TFlagIR flag;
  struct Case {
    TItemR* resource;
    uint8_t visible;
  };
  for (const Case& c : {Case{&sword, 0}, Case{&explosive, 1}, Case{&flag, 1}}) {
    c.resource->model = &model;
    TERef item;
    ASSERT_EQ(c.resource->SpawnEntity(item), 0);
    // All three items get the same carrier, so only the kind of item can make the difference in
    // visibility.
    item.As<TItemE>()->SetCarrier(carrier.As<TKZEntity>());
    TItemV view;
    view.CopyFromEntity(0, item.As<TItemE>());
    EXPECT_EQ(view.visible, c.visible) << c.resource->GetClassName();
    item.As<TItemE>()->SetCarrier(nullptr);
  }
  g_itemViewBorrowing = nullptr;
  SetItemCarrierServices(TItemCarrierServices{});
}

// An item view takes the local parts (visibility bits, layer, display bits)
// with the item's own; handed a plain local entity or image it takes what
// the local view takes, and nothing of the item.
TEST(ItemView, LocalPartsCrossWithTheItemsOwnAndAloneForOtherKinds) {
  TREModelResource model;
  TSwordIR sword;
  sword.model = &model;
  TERef itemHeld;
  ASSERT_EQ(sword.SpawnEntity(itemHeld), 0);
  auto* item = itemHeld.As<TItemE>();
  item->visibility = 2;  // bit 0 off, bit 1 on
  // Both low bits are set, which the image shows as 1 in displayFlag and 1 in secondDisplay.
  item->display = 3;
  item->layerId = 12;
  item->worldTransform.position = {1.0f, 2.0f, 3.0f};
  item->state = kItemEquipped;
  item->tint[3] = 0.25f;

  TERef otherHeld = testsupport::Make<TLocalEntity>();
  auto* other = otherHeld.As<TLocalEntity>();
  other->visibility = 1;
  other->display = 0;
  other->layerId = 5;
  other->resource = &sword;

  struct Case {
    TKZEntity* source;
    bool itemImage;
    uint8_t visibilityBits, displayFlag, secondDisplay;
    int32_t layer;
    bool itemParts;
  };
  // The pairs are item to item image, item to plain image and plain entity to item image. Only the
  // first has the item's parts on both sides.
  const Case cases[] = {
      {item, true, 2, 1, 1, 12, true},
      {item, false, 2, 1, 1, 12, false},
      {other, true, 1, 0, 0, 5, false},
  };
  for (const Case& c : cases) {
    TItemV view;
    view.CopyFromEntity(1, c.source);
    TERef imageHeld = c.itemImage ? testsupport::Make<TItemI>() : testsupport::Make<TKZLocalImage>();
    auto* image = imageHeld.As<TKZLocalImage>();
    // Bits 2, 3 and 4 are set beforehand, and the view may replace only bits 0 and 1: 0x1C with 2
    // becomes 0x1E, with 1 it becomes 0x1D.
    image->visibility = 0x1C;  // the other bits stay
    // No case expects 7, so a 0 or 1 afterwards shows that the view wrote the field.
    image->displayFlag = 7;
    image->secondDisplay = 7;
    view.ApplyToImage(0, image);
    const int row = static_cast<int>(&c - cases);
    EXPECT_EQ(image->resource, &sword) << row;
    EXPECT_EQ(image->visibility, 0x1C | c.visibilityBits) << row;
    EXPECT_EQ(image->layerId, c.layer) << row;
    EXPECT_EQ(image->displayFlag, c.displayFlag) << row;
    EXPECT_EQ(image->secondDisplay, c.secondDisplay) << row;
    // A plain local image has none of the fields checked below, so the cast to TItemI holds only
    // for the other rows.
    if (!c.itemImage) continue;
    auto* itemImage = imageHeld.As<TItemI>();
    // From a plain entity the item image keeps its starting values: placed, alpha 1 and height 0,
    // not the item's equipped, 0.25 and 2.
    EXPECT_EQ(itemImage->state, c.itemParts ? kItemEquipped : kItemPlaced) << row;
    EXPECT_EQ(itemImage->currentTint[3], c.itemParts ? 0.25f : 1.0f) << row;
    EXPECT_EQ(itemImage->GetTransformRecord()->position.y, c.itemParts ? 2.0f : 0.0f) << row;
  }
}

}  // namespace
