// Weapons and strike weapons: stored fields, the blade length from the
// model, what a landed hit plays and puts on the victim, the swing flag and
// the trail it frees, and the weapon's part in a strike.
#include <gtest/gtest.h>

#include <cstring>

#include "base/Object/EProperty.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/ItemClasses.h"
#include "kz/World/KZScene.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/TimedEffectR.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/MakeObject.h"

using testsupport::ArchiveChunk;

namespace {

// The reference made here ends with its statement, so afterwards the new item is held only through
// the list.
void AddMedia(TMultimediaR& media, int32_t count) {
  for (int32_t i = 0; i < count; ++i) media.Add(testsupport::Make<TMultimediaItemR>().Get());
}
void AddEffects(TCEffectRList& list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) list.Add(testsupport::Make<testsupport::TimedEffectR>().Get());
}

TEST(WeaponResource, FieldsReadFromTheTableAndDefaults) {
  // The base weapon answers null for strike settings and swing; TStrikeIR below supplies a swing
  // of its own.
  TWeaponIR fresh;
  EXPECT_EQ(fresh.speedMultiplier, 1.0f);
  EXPECT_EQ(fresh.GetDefaultSignificance(), 2);
  EXPECT_EQ(fresh.GetStrikeSettings(4), nullptr);
  EXPECT_EQ(fresh.GetSwingMultimedia(), nullptr);

  // 40 damage record (34 Physical), 42 speed; 70 length, 71 dismember, 74
  // range; the unused 72 and 73 are skipped.
  ArchiveChunk chunk;
  // 72 and 73 carry 9.0 so that a value landing in the wrong field would show. The range after
  // them must still read 0.3, so skipping has to leave the reader at the right place.
  chunk.Chunk(40, ArchiveChunk().Float(34, 25.0f)).Float(42, 1.5f).Float(70, 0.8f).Byte(71, 1).Float(72, 9.0f)
      .Float(73, 9.0f).Float(74, 0.3f);
  TStrikeIR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, chunk.Bytes()));
  EXPECT_EQ(read.damage.channels[kChannelPhysical], 25.0f);
  EXPECT_EQ(read.GetSpeedMultiplier(), 1.5f);
  EXPECT_EQ(read.length, 0.8f);
  EXPECT_EQ(read.canDismember, 1);
  EXPECT_EQ(read.GetWeaponRange(), 0.3f);
  EXPECT_EQ(read.GetEffects(), &read.effectsBase);
  EXPECT_EQ(read.GetSwingMultimedia(), &read.swing);

  // Without stored data the length is -1.0, which no real blade has, and the speed stays neutral
  // at 1.0.
  TStrikeIR empty;
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.length, -1.0f);
  EXPECT_EQ(empty.speedMultiplier, 1.0f);

  // "Can Dismember" stores 0 or 1.
  ASSERT_TRUE(SetObjectProperty(&read, "Can Dismember", PropertyWordFromInt(7)));
  EXPECT_EQ(read.canDismember, 1);

  // Writing, reading and writing again must give the same bytes, which covers the stored fields
  // without naming each one.
  TStrikeIR again;
  ASSERT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(read)));
  EXPECT_EQ(testsupport::WriteArchive(again), testsupport::WriteArchive(read));
}

TEST(WeaponResource, TruncatedStrikeDataFailsWithoutHarm) {
  ArchiveChunk chunk;
  chunk.Float(42, 2.0f).Float(70, 0.5f).Byte(71, 1).Float(74, 1.0f);
  const std::vector<uint8_t> bytes = chunk.Bytes();
  // Tries every proper prefix of the data. n = 0 passes no bytes at all and must fail too, unlike
  // a chunk that is merely without fields.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TStrikeIR read;
    EXPECT_FALSE(testsupport::ReadArchive(read, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
    // Links must be resolvable even on a resource whose reading stopped halfway.
    read.ResolveLinks();
  }
  // The uncut data reads, so the failures above come from the cuts alone.
  TStrikeIR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
}

TEST(StrikeLength, ComesFromTheModelBoxAndStaysWithoutModel) {
  TREModelResource model;
  model.box.centre = {0.0f, 0.0f, -0.5f};
  model.box.extents[2] = 0.7f;  // z from -1.2 to 0.2
  TStrikeIR strike;
  strike.model = &model;
  TENotifyMessage editorChange;
  InitNotifyMessage(&editorChange);
  editorChange.code = 0x20001;
  // The notification makes the resource measure its model again. The length is how far the box
  // reaches from the origin along negative z: -0.5 - 0.7 = -1.2 gives 1.2, not the full depth of
  // 1.4.
  strike.Notify(&editorChange);
  EXPECT_FLOAT_EQ(strike.length, 1.2f);
  EXPECT_EQ(model.GetUseCount(), 0);  // held only for the moment

  // No model link resolves: the length stays -1.0, logged once.
  testsupport::DebugCapture capture;
  TStrikeIR unresolved;
  EXPECT_EQ(unresolved.ResolveLinks(), 0);
  EXPECT_EQ(unresolved.length, -1.0f);
  // Releasing and resolving again must neither change the length nor log a second time. A missing
  // model is not an error, so both calls return 0.
  unresolved.ReleaseLinks();
  EXPECT_EQ(unresolved.ResolveLinks(), 0);
  EXPECT_EQ(unresolved.length, -1.0f);
  int32_t logged = 0;
  // The comparison yields 0 or 1, so the sum counts the matching messages.
  for (const std::string& line : capture.Messages()) logged += line.find("no model") != std::string::npos;
  EXPECT_EQ(logged, 1);
}

TEST(StrikePreview, MarksTheLengthAndTheRange) {
  TREModelResource model;
  TStrikeIR strike;
  strike.model = &model;
  strike.length = 1.5f;
  strike.weaponRange = 0.5f;
  // The first marker shows the length and the second the range, both along negative z like the
  // measured blade: a length of 1.5 starts at z = -1.5 and a range of 0.5 at z = -0.5.
  EXPECT_TRUE(strike.DrawPreview(nullptr, {1.0f, 0.0f, 0.0f}, false));
  EXPECT_EQ(strike.previewMarkers[0].colour, 0xFFFF00u);
  EXPECT_FLOAT_EQ(strike.previewMarkers[0].from.z, -1.5f);
  EXPECT_FLOAT_EQ(strike.previewMarkers[0].to.y, 1.0f);
  EXPECT_EQ(strike.previewMarkers[1].colour, 0x00FFFFu);
  EXPECT_FLOAT_EQ(strike.previewMarkers[1].from.z, -0.5f);
}

class WeaponHitTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterItemClassTable(); }
  template <class R>
  TWeaponIE* Bind(TERef& ref, R& res) {
    // The resource needs the fixture's model before it spawns. Bind returns a value and so can
    // only EXPECT; its callers assert that the weapon is not null.
    res.model = &model;
    EXPECT_EQ(res.SpawnEntity(ref), 0);
    return ref.As<TWeaponIE>();
  }
  TREModelResource model;
  TERef victimRef = testsupport::Make<TCharacterE>();
  // Borrowed from victimRef, which must stay declared above it because members are initialised in
  // order of declaration.
  TCharacterE* victim = victimRef.As<TCharacterE>();
  TERef carrierRef = testsupport::Make<TCharacterE>();
};

TEST_F(WeaponHitTest, PlainStrikeHitsPlayTheImpactAndAddEffectsOnlyForDamage) {
  struct Case {
    const char* name;
    int32_t effectsBase;
    float damage;
    bool victimIsCharacter;
    int32_t effectsAdded;
  };
  // The impact plays in all four cases. Effects need damage above 0, a victim that is a character
  // and a filled base list: with two base effects, damage 10 adds 2 and damage 0 adds none.
  const Case cases[] = {
      {"damage 0 plays but adds nothing", 2, 0.0f, true, 0},
      {"damage adds the base effects", 2, 10.0f, true, 2},
      {"no Effects Base adds nothing", 0, 10.0f, true, 0},
      {"a victim that is no character gets nothing", 2, 10.0f, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSwordIR sword;
    AddMedia(sword.impact, 1);
    AddEffects(sword.effectsBase, c.effectsBase);
    TERef ref;
    auto* weapon = static_cast<TStrikeIE*>(Bind(ref, sword));
    ASSERT_NE(weapon, nullptr);
    // Set before the hit, because the effects take the carrier as their source.
    weapon->carrier = carrierRef.As<TKZEntity>();
    TERef other = testsupport::Make<TLocalEntity>();
    // A new target and a new weapon for each case, so that both counts start from 0.
    TERef fresh = testsupport::Make<TCharacterE>();
    auto* target = fresh.As<TCharacterE>();
    // The cast gives both branches the same pointer type. When the other entity is hit, the
    // character's count must stay at 0.
    TKZEntity* hit = c.victimIsCharacter ? static_cast<TKZEntity*>(target) : other.As<TKZEntity>();
    EXPECT_EQ(weapon->OnStrikeHit(hit, 4, c.damage), 0);
    EXPECT_EQ(weapon->multimediaObject.fireRequests, 1);
    EXPECT_EQ(target->effects.GetCount(), c.effectsAdded);
    for (const TERef& effect : target->effects.effects)
      EXPECT_EQ(effect.As<TCAbstractEffect>()->source, carrierRef.Get());
  }
}

TEST_F(WeaponHitTest, ABowHitPlaysItsImpactWhateverTheTypeAndVictim) {
  TBowIR bow;
  AddMedia(bow.impact, 3);
  TERef ref;
  TWeaponIE* weapon = Bind(ref, bow);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->OnStrikeHit(victim, 4, 10.0f), 0);
  // A null victim and an unknown attack type are accepted. Each hit makes one request however many
  // items the list has, so two hits with three items give 2, not 6.
  EXPECT_EQ(weapon->OnStrikeHit(nullptr, 99, 0.0f), 0);
  EXPECT_EQ(weapon->multimediaObject.fireRequests, 2);
  EXPECT_EQ(victim->effects.GetCount(), 0);
  // A bow has no area settings, so the call returns 0 and fires nothing.
  EXPECT_EQ(weapon->OnAreaStrike(4), 0);
  EXPECT_EQ(weapon->multimediaObject.fireRequests, 2);
}

TEST_F(WeaponHitTest, AForgeAxePowerStrikeFiresTheOverrideAndAddsBothEffectLists) {
  TForgeAxeDoubleIR axe;
  AddMedia(axe.impact, 1);
  AddEffects(axe.effectsBase, 1);
  TStrikeSettings& power = axe.forge.strikes[TForgeWeaponMembers::kPower];
  AddMedia(power.impactOverride, 2);
  AddEffects(power.effects, 3);
  AddMedia(axe.forge.areas[TForgeWeaponMembers::kAreaPower].impact, 4);
  TERef ref;
  auto* weapon = static_cast<TStrikeIE*>(Bind(ref, axe));
  ASSERT_NE(weapon, nullptr);
  // Damage 5 adds one base effect and three from the power settings, 4 in all. The override fires
  // in place of the impact, not in addition, so there is a single request.
  EXPECT_EQ(weapon->OnStrikeHit(victim, 4, 5.0f), 0);
  EXPECT_EQ(weapon->multimediaObject.fireRequests, 1);
  EXPECT_EQ(victim->effects.GetCount(), 4);
  // An attack type with settings whose override is empty plays the impact.
  EXPECT_EQ(weapon->OnStrikeHit(victim, 12, 0.0f), 0);
  EXPECT_EQ(weapon->multimediaObject.fireRequests, 2);
  // Area strikes fire the area impact once; none for types without area settings.
  EXPECT_EQ(weapon->OnAreaStrike(4), 0);
  EXPECT_EQ(weapon->multimediaObject.fireRequests, 3);
  EXPECT_EQ(weapon->OnAreaStrike(12), 0);
  EXPECT_EQ(weapon->multimediaObject.fireRequests, 3);
}

// The striker's weapon reached through the worn-item interface, as the
// strike action reaches it.
TKZEntity* g_wornWeapon = nullptr;
TKZEntity* WeaponSlot(TKZEntity*, int32_t slot) { return slot == kEquipSlotWeapon ? g_wornWeapon : nullptr; }

TEST_F(WeaponHitTest, TheStrikersWeaponAnswersThroughTheWornItemInterface) {
  TForgeSwordDoubleIR sword;
  AddMedia(sword.swing, 1);
  sword.speedMultiplier = 1.25f;
  TStrikeSettings& power = sword.forge.strikes[TForgeWeaponMembers::kPower];
  power.damage.channels[kChannelFire] = 7.0f;
  power.swingSpeedMod = 0.5f;
  sword.forge.areas[TForgeWeaponMembers::kAreaPower].radius = 2.0f;
  TERef ref;
  auto* weapon = static_cast<TStrikeIE*>(Bind(ref, sword));
  ASSERT_NE(weapon, nullptr);
  TERef striker = testsupport::Make<TCharacterE>();
  TWeaponStrikeModifiers mods;
  EXPECT_FALSE(GetWeaponStrikeModifiers(striker.As<TKZEntity>(), 4, &mods));  // no lookup: no weapon
  g_wornWeapon = weapon;
  // Kept so that the end of the test can put back whatever lookup was installed before.
  const TWornItemLookup savedLookup = GetWornItemLookup();
  SetWornItemLookup(&WeaponSlot);

  // The power strike's empty swing override leaves the weapon's own swing.
  ASSERT_TRUE(GetWeaponStrikeModifiers(striker.As<TKZEntity>(), 4, &mods));
  EXPECT_TRUE(mods.hasSettings);
  EXPECT_EQ(mods.swingMultimedia, &sword.swing);
  EXPECT_EQ(mods.damageMod.channels[kChannelFire], 7.0f);
  // The settings' modifier is added to the weapon's own speed: 1.25 + 0.5 = 1.75.
  EXPECT_FLOAT_EQ(mods.speedFactor, 1.75f);
  EXPECT_TRUE(mods.hasAreaSettings);
  EXPECT_EQ(mods.areaRadius, 2.0f);
  // The resource is changed after the weapon was spawned and the next query sees it, so the
  // modifiers are worked out from the resource on each call.
  AddMedia(power.swingOverride, 1);
  ASSERT_TRUE(GetWeaponStrikeModifiers(striker.As<TKZEntity>(), 4, &mods));
  EXPECT_EQ(mods.swingMultimedia, &power.swingOverride);
  // A type the sword has no settings for.
  ASSERT_TRUE(GetWeaponStrikeModifiers(striker.As<TKZEntity>(), 2, &mods));
  EXPECT_FALSE(mods.hasSettings);
  EXPECT_FLOAT_EQ(mods.speedFactor, 1.25f);

  SetWeaponSwinging(striker.As<TKZEntity>(), true);
  EXPECT_EQ(weapon->swinging, 1);
  SetWeaponSwinging(striker.As<TKZEntity>(), false);
  EXPECT_EQ(weapon->swinging, 0);
  EXPECT_EQ(WeaponStrikeHit(striker.As<TKZEntity>(), victim, 4, 1.0f), 0);
  // Restored so that later tests do not reach this weapon once its reference is gone.
  SetWornItemLookup(savedLookup);
  g_wornWeapon = nullptr;
}

// A game scene that records the swing trails it is asked to free.
class TrailScene : public TKZScene, public TLocalImageScene {
 public:
  // These overrides return fixed answers or do nothing; the test looks only at what
  // ReleaseSwingTrailOf records.
  int32_t NextImageIndex() override { return 0; }
  void GetFrameTimes(int32_t out[2]) override { out[0] = out[1] = 0; }
  void QueueTaskIcon(const TTaskIconRecord&) override {}
  int32_t GetPlayerCount() override { return 0; }
  bool ApplyCameraEffect(const void*) override { return false; }
  void PlayEffect(int32_t, int32_t, const TMultimediaPlayRecord&, int32_t, int32_t) override {}
  int32_t GetCurrentLayer() override { return -1; }
  bool IsLayerTintOn() override { return false; }
  // The address is kept for comparison and never dereferenced. Repeated requests are kept too, so
  // the size counts the calls.
  void ReleaseSwingTrailOf(const void* owner) override { released.push_back(owner); }
  std::vector<const void*> released;
};

TEST(StrikeImage, OnlyARisingSwingFlagFreesTheImagesTrailInItsScene) {
  TrailScene scene;
  // The image manager gets its octree first and is then activated, both before an image is
  // attached to it.
  ASSERT_TRUE(scene.GetImageManager().InitOctree({-64.0f, -64.0f, -64.0f}, {64.0f, 64.0f, 64.0f}));
  ASSERT_EQ(scene.GetImageManager().Activate(&scene), 0);
  TStrikeIR res;
  TREModelResource model;
  res.model = &model;
  TERef entity;
  ASSERT_EQ(res.SpawnEntity(entity), 0);
  auto* strike = entity.As<TStrikeIE>();
  TERef view;
  // The entity creates its view and the view creates the image. The swing flag later takes the
  // same path.
  strike->CreateView(view);
  TERef image;
  view.As<TKZView>()->CreateImage(image);
  ASSERT_TRUE(image && image->IsKindOf(TStrikeII::kClassId));
  auto* strikeView = view.As<TStrikeIV>();
  auto* strikeImage = image.As<TStrikeII>();

  // Outside a scene the flag is kept and nothing is freed.
  strike->SetSwinging(true);
  // SetSwinging changes only the entity. CopyFromEntity takes the flag into the view and
  // ApplyToImage hands it to the image, so both steps are needed after each change.
  strikeView->CopyFromEntity(0, strike);
  strikeView->ApplyToImage(1, strikeImage);
  EXPECT_EQ(strikeImage->swinging, 1);
  // Lowers the flag again, so that the first true after attaching counts as a rise.
  strike->SetSwinging(false);
  strikeView->CopyFromEntity(0, strike);
  strikeView->ApplyToImage(1, strikeImage);

  strikeImage->AttachToManager(&scene.GetImageManager());
  // Rise, held, fall, rise: the image compares each new flag with its last one, so only the first
  // and the fourth step free the trail.
  const bool flags[] = {true, true, false, true};
  for (bool flag : flags) {
    strike->SetSwinging(flag);
    strikeView->CopyFromEntity(0, strike);
    strikeView->ApplyToImage(1, strikeImage);
  }
  ASSERT_EQ(scene.released.size(), 2u);  // the two rises, not the held flag
  EXPECT_EQ(scene.released[0], strikeImage);
  // The image leaves the manager before the manager is deactivated.
  strikeImage->AttachToManager(nullptr);
  scene.GetImageManager().Deactivate();
}

}  // namespace
