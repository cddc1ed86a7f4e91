// The item view and image: the tint command and its fade, the opacity taken
// from the carrying character's image, what is drawn, and the hiding rule
// of borrowed appearances.
#include <gtest/gtest.h>

#include "game/Characters/CharacterImage.h"
#include "game/Items/ItemClasses.h"
#include "kz/Entity/KZImage.h"
#include "render/Models/REModelResource.h"
#include "testsupport/MakeObject.h"

namespace {

TEST(ItemImage, TintCommandAppliesAtOnceWithRateZeroAndFadesByItsRate) {
  TERef held = testsupport::Make<TItemI>();
  auto* image = held.As<TItemI>();
  const float now[5] = {0.5f, 0.25f, 1.0f, 0.75f, 0.0f};
  image->HandleCommand(TItemI::kCommandTint, now, sizeof now);
  EXPECT_EQ(image->currentTint[0], 0.5f);
  EXPECT_EQ(image->currentTint[3], 0.75f);

  const float fade[5] = {1.0f, 1.0f, 1.0f, 0.0f, 2.0f};
  image->HandleCommand(TItemI::kCommandTint, fade, sizeof fade);
  image->currentTint[3] = 1.0f;
  EXPECT_EQ(image->fadeRate, 2.0f);
  TKZImageFrameRecord frame;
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
  EXPECT_FLOAT_EQ(image->currentTint[3], 0.0f);
}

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
    if (image) manager.RemoveImage(image.As<TKZImage>());
    manager.RemoveImage(characterImage.As<TKZImage>());
  }
  // The item's view copied and applied to a new image in the manager.
  TItemI* Show() {
    TItemE* item = itemHeld.As<TItemE>();
    TERef view;
    item->CreateView(view);
    view.As<TKZView>()->CopyFromEntity(0, item);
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
  EXPECT_EQ(shown->drawCount, 1);

  // Lying in the world: no carrier, full opacity.
  item->SetCarrier(nullptr);
  item->state = kItemPlaced;
  Show();
  EXPECT_EQ(shown->GetCarrierImage(), nullptr);
  EXPECT_FLOAT_EQ(shown->GetOpacity(), 1.0f);
  shown->Render(nullptr);
  EXPECT_FLOAT_EQ(shown->lastDraw.alpha, 1.0f);
}

TEST_F(ItemViewTest, AvatarColourTintsTheDraw) {
  TItemE* item = itemHeld.As<TItemE>();
  item->carrierColourKnown = 1;
  item->carrierColour = 0xFF800000u;  // red at about half
  TItemI* shown = Show();
  shown->Render(nullptr);
  EXPECT_NEAR(shown->lastDraw.colour[0], 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(shown->lastDraw.colour[1], 0.0f);
}

TKZEntity* g_itemViewBorrowing = nullptr;
bool ItemViewShowsBorrowed(TKZEntity* carrier) { return carrier == g_itemViewBorrowing; }

TEST(ItemView, BorrowedAppearanceHidesACarriedWeaponButNotAnExplosiveOrFlag) {
  TItemCarrierServices services;
  services.showsBorrowedAppearance = &ItemViewShowsBorrowed;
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
    item.As<TItemE>()->SetCarrier(carrier.As<TKZEntity>());
    TItemV view;
    view.CopyFromEntity(0, item.As<TItemE>());
    EXPECT_EQ(view.visible, c.visible) << c.resource->GetClassName();
    item.As<TItemE>()->SetCarrier(nullptr);
  }
  g_itemViewBorrowing = nullptr;
  SetItemCarrierServices(TItemCarrierServices{});
}

}  // namespace
