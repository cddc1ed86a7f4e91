// The character resource's lookups and derived values: appearance searches
// and models, spawning with an appearance, the forward direction, the
// movement-grid masks, the dead-fade duration and the jump-distance log.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/Math/EMatrix.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Settings/System/CharacterSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntity.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"
#include "testsupport/DebugCapture.h"

namespace {

// Registers the classes and fills a resource's appearance list for the tests below. No other state
// is shared: each test builds its own resource, so the order in which a test's locals die decides
// which pointers are still good at its end.
class CharacterResourceOps : public ::testing::Test {
 protected:
  // Runs once, before the suite's first test, so both class sets are registered by the time a test
  // creates a character or resolves links.
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }

  // Appends an appearance to the resource's list and answers it.
  static TCAppearance* AddAppearance(TCharacterR& resource, int32_t id) {
    // `held` takes over the reference that comes with `new` and drops it on return, so the raw
    // pointer handed back lives on only through the reference the list keeps.
    TERef held;
    held.Adopt(new TCAppearance);
    auto* look = held.As<TCAppearance>();
    look->id = id;
    look->owner = &resource;
    resource.appearances.list.Add(look);
    return look;
  }
};

// A mixer whose root bone is a fixed matrix and whose "Forward" bone is absent.
class FixedPose : public TCharacterBonePose {
 public:
  // Only slot 20 is answered. Null for any other slot is how a pose says that a bone is absent,
  // and the pointer given is to the pose's own member, so it lasts as long as the pose.
  const TEMatrix4x4* GetBoneMatrix(int32_t slot) override { return slot == 20 ? &root : nullptr; }
  TEMatrix4x4 root{};
};

// A resource whose characters come out already wearing appearance 5.
class WearingFive : public TCharacterR {
 public:
  // The base call comes first because there is no character to mark before it. Its result is
  // passed on unchanged, and when `out` yields no character the id is simply not set.
  HRESULT CreateEntity(TERef& out) override {
    const HRESULT result = TCharacterR::CreateEntity(out);
    if (auto* character = out.As<TCharacterE>()) character->appearanceId = 5;
    return result;
  }
};

}  // namespace

TEST_F(CharacterResourceOps, AppearanceSearchesRunInTheirDirections) {
  TCharacterR resource;
  EXPECT_EQ(resource.FindAppearance(1), nullptr) << "an empty list";
  EXPECT_EQ(resource.FindAppearanceByMappingName(nullptr), nullptr);
  // The first two agree in id, name, level and outfit, so only the pointer that comes back can
  // tell which end of the list a search starts from.
  TCAppearance* first = AddAppearance(resource, 7);
  TCAppearance* second = AddAppearance(resource, 7);
  TCAppearance* plain = AddAppearance(resource, 8);
  first->mappingName = "Knight";
  second->mappingName = "Knight";
  first->minionAbsorbLevel = second->minionAbsorbLevel = 2;
  first->outfitType = second->outfitType = 4;
  // The id search gives the later of the two equal entries, as do the level and outfit searches
  // below. The mapping name search gives the earlier one, so the order of the list matters to
  // callers when entries share a value.
  EXPECT_EQ(resource.FindAppearance(7), second);
  EXPECT_EQ(resource.FindAppearanceByMappingName("Knight"), first);
  EXPECT_EQ(resource.FindAppearanceByMappingName("knight"), nullptr) << "case counts";
  EXPECT_EQ(resource.FindAppearanceByMappingName(nullptr), plain) << "absent matches only absent";
  EXPECT_EQ(resource.FindAppearanceByMappingName(""), plain);
  EXPECT_EQ(resource.FindAppearanceByAbsorbLevel(2), second);
  // The level of `plain` was never set, yet a search for 0 finds it: 0 is a value to match like
  // another, not a request for nothing.
  EXPECT_EQ(resource.FindAppearanceByAbsorbLevel(0), plain);
  EXPECT_EQ(resource.FindAppearanceByOutfitType(4), second);
  EXPECT_EQ(resource.FindAppearanceByOutfitType(9), nullptr);
}

TEST_F(CharacterResourceOps, AppearanceModelsFallBackToTheResourcesOwn) {
  TEResourceManager manager;
  TERef bodyHeld, lowHeld;
  bodyHeld.Adopt(new TREModelResource);
  lowHeld.Adopt(new TREModelResource);
  // The models are registered under names because the links below hold a name first and find their
  // resource only when attached to the manager.
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(bodyHeld.Get()), "[SYSTEM]BODY\\1", 1), S_OK);
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(lowHeld.Get()), "[SYSTEM]LOW\\2", 2), S_OK);
  TCharacterR resource;
  resource.body.SetTargetByName("[SYSTEM]BODY\\1");
  resource.body.Attach(&resource, &manager, nullptr);
  resource.bodyLowDetail.SetTargetByName("[SYSTEM]LOW\\2");
  resource.bodyLowDetail.Attach(&resource, &manager, nullptr);
  TCAppearance* look = AddAppearance(resource, 3);
  TERef otherHeld;
  otherHeld.Adopt(new TREModelResource);
  look->multiplayer.bodyModel = otherHeld.As<TREModelResource>();

  // No appearance has the id 99, so both modes must give the resource's own two models and its own
  // bone map.
  for (int32_t mode : {0, 1}) {
    TCAppearanceModels models;
    resource.GetAppearanceModels(99, &models, mode);
    EXPECT_EQ(models.body, bodyHeld.Get()) << "mode " << mode;
    EXPECT_EQ(models.lowDetail, lowHeld.Get()) << "mode " << mode;
    EXPECT_EQ(models.boneMap, &resource.bodyBoneMap) << "mode " << mode;
  }
  TCAppearanceModels models;
  // Each part falls back by itself. The appearance sets no body for mode 0, so the model is the
  // resource's, but the bone map is already the appearance's; a caller can't infer the map's owner
  // from the model.
  resource.GetAppearanceModels(3, &models, 0);
  EXPECT_EQ(models.body, bodyHeld.Get()) << "an appearance without a body shows the resource's";
  EXPECT_EQ(models.boneMap, &look->lodFrameMap);
  // Mode 1 reads the appearance's multiplayer part: its body is set and wins, its low detail model
  // is null and leaves the resource's in place.
  resource.GetAppearanceModels(3, &models, 1);
  EXPECT_EQ(models.body, otherHeld.Get());
  EXPECT_EQ(models.lowDetail, lowHeld.Get()) << "a null multiplayer model leaves the model";
  EXPECT_EQ(models.boneMap, &look->multiplayer.frameMap);
  EXPECT_EQ(resource.GetAppearanceModel(3, 0, 1), otherHeld.Get());
  EXPECT_EQ(resource.GetAppearanceLowDetailModel(3, 0, 1), lowHeld.Get());

  EXPECT_EQ(resource.GetModel(), bodyHeld.Get()) << "the model is the body's target";
  EXPECT_EQ(resource.GetCameraCollider(), nullptr) << "no override";
  EXPECT_EQ(resource.GetTask(), &resource.task);

  // A leftover entry, so that the count of 0 shows that building empties the map first and does
  // not just add to it.
  resource.bodyBoneMap.Add(5);
  resource.BuildBodyBoneMap();
  EXPECT_EQ(resource.bodyBoneMap.GetCount(), 0) << "models without frames map nothing";
  // The links are detached while the manager and both models are still alive.
  resource.bodyLowDetail.Detach();
  resource.body.Detach();
}

TEST_F(CharacterResourceOps, SpawningWearsTheAppearanceOfItsIdFromTheList) {
  TCharacterR resource;
  TCAppearance* listed = AddAppearance(resource, 4);
  TERef out;
  // Without an appearance the call fails and leaves `out` empty, unlike the failure for an unknown
  // id further down, which leaves a character in `out`. A caller therefore has to look at the
  // result, not at `out`.
  EXPECT_EQ(resource.SpawnWithAppearance(nullptr, out), -1);
  EXPECT_EQ(out.Get(), nullptr);

  // Another object of the same id: the list's appearance is worn.
  TCAppearance copy;
  copy.id = 4;
  // `copy` serves only as a carrier of the id 4. The character ends up with `listed`, so the
  // object passed in need not outlive the call on the character's account.
  ASSERT_EQ(resource.SpawnWithAppearance(&copy, out), 0);
  auto* character = out.As<TCharacterE>();
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->GetCharacterResource(), &resource);
  EXPECT_EQ(character->appearanceId, 4);
  EXPECT_EQ(character->appearance.Get(), listed);

  // An id the list lacks fails and keeps the character.
  TCAppearance missing;
  missing.id = 6;
  // `out` still holds the character wearing 4 when this call starts. Afterwards it must hold one
  // with id -1 and no appearance, the state in which none was applied.
  EXPECT_EQ(resource.SpawnWithAppearance(&missing, out), -1);
  character = out.As<TCharacterE>();
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->appearanceId, -1);
  EXPECT_EQ(character->appearance.Get(), nullptr);

  // The character's own id: nothing is re-applied; the appearance is the
  // one its binding found for the id.
  WearingFive wearing;
  // The entry has to be in the list before spawning, since the character carries id 5 as soon as
  // it is created and its appearance is looked up by that id.
  TCAppearance* own = AddAppearance(wearing, 5);
  TCAppearance five;
  five.id = 5;
  ASSERT_EQ(wearing.SpawnWithAppearance(&five, out), 0);
  EXPECT_EQ(out.As<TCharacterE>()->appearanceId, 5);
  EXPECT_EQ(out.As<TCharacterE>()->appearance.Get(), own);
  // `out` is declared before `wearing` and would outlive it, so the character is released here,
  // while the resource it is bound to still exists.
  out.ReleaseRef();
}

TEST_F(CharacterResourceOps, ForwardDirectionByMethod) {
  TCharacterR resource;
  TEMatrix4x4 identity;
  MatrixIdentity(&identity);
  const TEVector3 fallback{0.0f, 1.0f, 0.0f};
  // Filled with a value that no case expects, so a call that left `out` untouched would fail the
  // checks.
  TEVector3 out{9.0f, 9.0f, 9.0f};

  resource.forwardMethod = 0;
  resource.forwardVector = {0.0f, 1.0f, 0.0f};  // straight up: nothing horizontal
  resource.GetForwardDirection(nullptr, &out, fallback, identity);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 1.0f);
  EXPECT_EQ(out.z, 0.0f);

  resource.forwardMethod = 3;
  // `out` still has y = 1 from the call before, so the 0 checked below must have been written by
  // this call.
  resource.GetForwardDirection(nullptr, &out, fallback, identity);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f) << "an unknown method gives (0, 0, 0), not the fallback";
  EXPECT_EQ(out.z, 0.0f);

  // Method 1: the root bone turned a quarter about y takes (0, 0, -1) to (-1, 0, 0).
  FixedPose pose;
  MatrixIdentity(&pose.root);
  // These four cells turn the identity into the quarter turn. The vector is multiplied as a row:
  // for (0, 0, -2), x = -2 * m[2][0] = -2 and z = -2 * m[2][2] = 0.
  pose.root.m[0][0] = 0.0f;
  pose.root.m[0][2] = -1.0f;
  pose.root.m[2][0] = 1.0f;
  pose.root.m[2][2] = 0.0f;
  resource.forwardMethod = 1;
  // The length of 2 is deliberate in effect: the turned vector is (-2, 0, 0) and the answer (-1,
  // 0, 0), so the direction comes back with length 1.
  resource.forwardVector = {0.0f, 0.0f, -2.0f};
  resource.GetForwardDirection(&pose, &out, fallback, identity);
  EXPECT_FLOAT_EQ(out.x, -1.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_FLOAT_EQ(out.z, 0.0f);
  // Method 2 has no "Forward" bone here: the identity keeps the vector.
  resource.forwardMethod = 2;
  // The same pose is passed as for method 1, so a result still turned towards -x would mean that
  // the root bone was used in place of the absent one.
  resource.GetForwardDirection(&pose, &out, fallback, identity);
  EXPECT_FLOAT_EQ(out.x, 0.0f);
  EXPECT_FLOAT_EQ(out.z, -1.0f);
}

TEST_F(CharacterResourceOps, NodeMasksFollowTheMovementSwitches) {
  struct Case {
    uint8_t open, shallow, deep;
    uint32_t exclude, include;
  };
  // All eight settings of the three switches. 0x40 is always excluded. With open ground on, 0x10
  // is included, and 0x80 is excluded when shallow is off, 0x800000 when deep is off: 1, 0, 0
  // gives 0x40 + 0x80 + 0x800000 = 0x8000C0. With open ground off, the include mask is instead
  // made of the water switches that are on, or 0x40 when neither is.
  const Case cases[] = {
      {1, 1, 0, 0x800040, 0x10},  // the default resource
      {1, 1, 1, 0x40, 0x10},       {1, 0, 0, 0x8000C0, 0x10}, {1, 0, 1, 0xC0, 0x10},
      {0, 0, 0, 0x40, 0x40},       {0, 1, 0, 0x40, 0x80},     {0, 0, 1, 0x40, 0x800000},
      {0, 1, 1, 0x40, 0x800080},
  };
  TCharacterR fresh;
  EXPECT_EQ(fresh.ComputeNodeMasks().exclude, 0x800040u);
  EXPECT_EQ(fresh.ComputeNodeMasks().include, 0x10u);
  for (const Case& c : cases) {
    TCharacterR resource;
    resource.movesOnOpenGround = c.open;
    resource.movesInShallowWater = c.shallow;
    resource.movesInDeepWater = c.deep;
    const TCNodeMasks masks = resource.ComputeNodeMasks();
    EXPECT_EQ(masks.exclude, c.exclude) << int(c.open) << int(c.shallow) << int(c.deep);
    EXPECT_EQ(masks.include, c.include) << int(c.open) << int(c.shallow) << int(c.deep);
  }
}

// Binding hands the character the life part of its resource and stores the
// node masks, which the grid then reads from the character, not the resource.
TEST_F(CharacterResourceOps, BindingSetsTheLifeTrackerAndStoresTheNodeMasks) {
  TCharacterR water;
  water.movesOnOpenGround = 0;
  water.movesInShallowWater = 1;
  TERef held;
  held.Adopt(new TCharacterE);
  auto* c = held.As<TCharacterE>();
  // Before binding, the character answers with masks of its own: nothing excluded and 16, which is
  // 0x10, included.
  EXPECT_EQ(c->GetNodeMasks().exclude, 0u) << "unbound";
  EXPECT_EQ(c->GetNodeMasks().include, 16u);
  // The owner is cleared and the life set to an odd value, so that what binding writes and what it
  // leaves alone can be told apart.
  c->lifeTracker.owner = nullptr;
  c->lifeTracker.life = 3.0f;

  ASSERT_EQ(c->BindResource(&water), 0);
  EXPECT_EQ(c->lifeTracker.owner, c);
  EXPECT_EQ(c->lifeTracker.settings, &water.lifeValues);
  EXPECT_EQ(c->lifeTracker.life, 3.0f) << "binding leaves the current life";
  EXPECT_EQ(c->nodeMaskBlocked, 0x40u);
  EXPECT_EQ(c->nodeMaskRequired, 0x80u);
  // Computed afresh, these switches would give an include mask of 0x800000, as in the table above.
  // The character must go on answering 0x80, so changing the switches of a bound resource does not
  // reach characters that already exist.
  water.movesInShallowWater = 0;
  water.movesInDeepWater = 1;
  EXPECT_EQ(c->GetNodeMasks().include, 0x80u) << "stored at binding, not read live";

  TCharacterR land;  // the default switches
  TERef otherHeld;
  otherHeld.Adopt(new TCharacterE);
  auto* other = otherHeld.As<TCharacterE>();
  ASSERT_EQ(other->BindResource(&land), 0);
  EXPECT_EQ(other->lifeTracker.settings, &land.lifeValues);
  EXPECT_EQ(other->GetNodeMasks().exclude, 0x800040u);
  EXPECT_EQ(other->GetNodeMasks().include, 0x10u);
}

TEST_F(CharacterResourceOps, DeadFadeDurationFallsBackToTheGameWideValue) {
  characterstest::SystemPackLibrary game;
  // The pack and library pointers are used below, so the test stops here if the helper could not
  // set them up.
  ASSERT_TRUE(game.ready);
  TSystemResourcePack* pack = game.pack;
  pack->GetCharacterSettings().deathFadeDuration = 2.5f;

  TELibrary* library = game.library;

  TCharacterR resource;
  resource.SetLibrary(library);
  // 0 is a real duration and is returned as it is; only a negative value asks for the game-wide
  // one.
  resource.deadFadeDuration = 0.0f;
  EXPECT_EQ(resource.GetDeadFadeDuration(), 0.0f);
  resource.deadFadeDuration = -1.0f;
  EXPECT_EQ(resource.GetDeadFadeDuration(), 2.5f);
  // The duration is still -1, so the fallback is taken, but without a library there are no
  // settings to read and the answer is 0.
  resource.SetLibrary(nullptr);
  EXPECT_EQ(resource.GetDeadFadeDuration(), 0.0f) << "no game settings";
}

// The corpse time likewise: "Dead Fade Moment" when 0 or more, else the
// game-wide "Death Fade Moment".
TEST_F(CharacterResourceOps, CorpseTimeFallsBackToTheGameWideDeathFadeMoment) {
  characterstest::SystemPackLibrary game;
  ASSERT_TRUE(game.ready);
  game.pack->GetCharacterSettings().deathFadeMoment = 4.0f;
  // Set to a different number than the moment, so that reading the wrong setting would give 9 and
  // not 4.
  game.pack->GetCharacterSettings().deathFadeDuration = 9.0f;
  TCharacterR resource;
  resource.SetLibrary(game.library);
  resource.deadFadeMoment = 0.0f;
  EXPECT_EQ(resource.GetCorpseTime(), 0.0f);
  resource.deadFadeMoment = 1.5f;
  EXPECT_EQ(resource.GetCorpseTime(), 1.5f);
  resource.deadFadeMoment = -1.0f;
  EXPECT_EQ(resource.GetCorpseTime(), 4.0f) << "the moment, not the duration";
  resource.SetLibrary(nullptr);
  EXPECT_EQ(resource.GetCorpseTime(), 0.0f) << "no game settings";
}

TEST_F(CharacterResourceOps, TheEncirclementOverrideLogsASuggestedJumpDistance) {
  TCharacterR resource;
  // A capsule 0.5 high of radius 0.25 tops out at 0.25 + 0.001 + 0.25 ~ 0.5
  // at scale 1; scale 2 (mean of min and max) doubles it to ~1.
  resource.colliderSettings.mode = 0;
  resource.colliderSettings.height = 0.5f;
  resource.colliderSettings.radius = 0.25f;
  resource.scaleMin = 1.0f;
  resource.scaleMax = 3.0f;
  {
    // Each block has a capture of its own, so the messages of one are not counted in the other.
    testsupport::DebugCapture capture;
    resource.SetAttachEncirclementOverride(3.0f);
    EXPECT_EQ(resource.attachEncirclementOverride, 3.0f);
    EXPECT_TRUE(capture.Contains(3, "Suggested appropriate attach jump distance (approximation): 5.83"));
  }
  {
    testsupport::DebugCapture capture;
    // Mode 2 is not the capsule the height estimate above is worked out for, so a message without
    // a number is expected.
    resource.colliderSettings.mode = 2;
    resource.SetAttachEncirclementOverride(1.0f);
    EXPECT_TRUE(capture.Contains(3, "Unable to estimate an appropriate jump distance.\n"));
    // Any negative value is stored as -1, the one value that means no override.
    resource.SetAttachEncirclementOverride(-4.0f);
    EXPECT_EQ(resource.attachEncirclementOverride, -1.0f);
    // The single message is the one from the call with 1.0, so the call with -4 added none.
    EXPECT_EQ(capture.Messages().size(), 1u) << "a negative value logs nothing";
  }
}

namespace {

// A resource whose attach tracker does not fit its model.
class BadTracker : public TCharacterR {
 protected:
  // A result of its own, so the test can see that ResolveLinks hands back this very value.
  int32_t ResolveAttachTracker(TEResourceManager*) override { return -5; }
};

// Carries a class id of its own, so a test for the exact class and a test for the kind give
// different answers about it.
class DerivedTurnAR : public TCTurnAR {
  TE_CLASS_INFO(DerivedTurnAR, TCTurnAR, 0x46fff4)
};

template <class T>
T* AddAction(TCharacterR& resource) {
  // As with the appearances, the list's reference keeps the action alive once `held` is gone.
  TERef held;
  held.Adopt(new T);
  resource.actionList.Add(held.Get());
  return held.As<T>();
}

}  // namespace

TEST_F(CharacterResourceOps, AFailingAttachTrackerEndsResolutionAndKeepsTheLaterValues) {
  BadTracker resource;
  AddAction<TCTunnelAR>(resource);
  // These values are chosen so that a full run would change each: the tunnel flag would become 1,
  // the turn flag 0 or 1 but not 7, the bone map empty and the eye point 0.
  resource.hasTunnelAction = 0;
  resource.lacksTurnAction = 7;
  resource.bodyBoneMap.Add(3);
  resource.perception.cheapPerception.modelEyePoint = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(resource.ResolveLinks(), -5);
  EXPECT_EQ(resource.hasTunnelAction, 0);
  EXPECT_EQ(resource.lacksTurnAction, 7);
  EXPECT_EQ(resource.bodyBoneMap.GetCount(), 1);
  EXPECT_EQ(resource.perception.cheapPerception.modelEyePoint.x, 1.0f);
  EXPECT_EQ(resource.actionManager.actionList, &resource.actionList) << "the steps before it ran";
  // Release is called although resolution failed, because the steps before the failing one have
  // already set things up.
  resource.ReleaseLinks();
}

TEST_F(CharacterResourceOps, ResolutionSetsTheTurnAndTunnelFlagsAndTheBoneMap) {
  TCharacterR resource;
  AddAction<DerivedTurnAR>(resource);
  AddAction<TCTunnelAR>(resource);
  resource.bodyBoneMap.Add(3);
  resource.perception.cheapPerception.modelEyePoint = {1.0f, 2.0f, 3.0f};
  resource.perception.cheapPerception.modelLookDirection = {1.0f, 0.0f, 0.0f};
  EXPECT_EQ(resource.ResolveLinks(), 0);
  EXPECT_EQ(resource.lacksTurnAction, 1) << "a subclass of the turn action is not one";
  EXPECT_EQ(resource.hasTunnelAction, 1);
  EXPECT_EQ(resource.bodyBoneMap.GetCount(), 0) << "rebuilt: no models";
  EXPECT_EQ(resource.perception.cheapPerception.modelEyePoint.x, 0.0f);
  EXPECT_EQ(resource.perception.cheapPerception.modelLookDirection.z, 1.0f);
  resource.ReleaseLinks();

  // The derived action is still in the list. Adding one of the exact class beside it is enough to
  // clear the flag, and the links were released before resolving again.
  AddAction<TCTurnAR>(resource);
  resource.ResolveLinks();
  EXPECT_EQ(resource.lacksTurnAction, 0);
  resource.ReleaseLinks();

  // A link change refreshes the perception; other messages leave it.
  resource.perception.cheapPerception.modelEyePoint = {1.0f, 2.0f, 3.0f};
  TENotifyMessage message;
  // The message that must change nothing goes first; after the other one the eye point is 0 and
  // could no longer show a difference.
  message.code = 0x5000c;
  resource.Notify(&message);
  EXPECT_EQ(resource.perception.cheapPerception.modelEyePoint.x, 1.0f);
  message.code = 0x20001;
  resource.Notify(&message);
  EXPECT_EQ(resource.perception.cheapPerception.modelEyePoint.x, 0.0f);
}

TEST_F(CharacterResourceOps, ResolutionAttachesTheTasksPrioritySets) {
  characterstest::SystemPackLibrary game;
  ASSERT_TRUE(game.ready);
  TSystemResourcePack* pack = game.pack;
  TTargetPrioritySetList& sets = pack->GetMinionSettings().targetPriorities;
  TERef set;
  set.Adopt(new TTargetPrioritySet);
  ASSERT_GE(sets.AddItem(set.As<TTargetPrioritySet>()), 0);
  TELibrary* library = game.library;

  TCharacterR resource;
  resource.SetLibrary(library);
  // The link stores only an id. The target and the list it came from are filled in by resolution,
  // which finds the list through the resource's library.
  resource.task.priorityLink.id = set.As<TTargetPrioritySet>()->id;
  // An id that no set has leaves the target null but is no failure: ResolveLinks still returns 0,
  // so users of the link have to expect a null target.
  resource.resurrectTask.priorityLink.id = 999;
  ASSERT_EQ(resource.ResolveLinks(), 0);
  EXPECT_EQ(resource.task.priorityLink.target, set.Get());
  EXPECT_EQ(resource.task.priorityLink.list, &sets);
  EXPECT_EQ(resource.resurrectTask.priorityLink.target, nullptr) << "no set of that id";
  resource.ReleaseLinks();
  EXPECT_EQ(resource.task.priorityLink.target, nullptr);
  EXPECT_EQ(resource.task.priorityLink.list, nullptr);

  resource.SetLibrary(nullptr);
}

// Resolution attaches the footprint's "Collider" and the collider's "Model"
// to the resource's manager and binds the life values' scripts to the
// resource's script list; release undoes each.
TEST_F(CharacterResourceOps, ResolutionAttachesTheFootprintAndColliderLinksAndBindsTheLifeScripts) {
  TEResourceManager manager;
  TERef collider, model;
  collider.Adopt(new TREColliderResource);
  model.Adopt(new TREModelResource);
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(collider.Get()), "[SYSTEM]COLLIDER\\1", 1), S_OK);
  ASSERT_EQ(manager.RegisterResource(static_cast<TEResource*>(model.Get()), "[SYSTEM]MODEL\\1", 2), S_OK);
  TERef libraryHeld;
  libraryHeld.Adopt(new TELibrary);
  auto* library = libraryHeld.As<TELibrary>();
  // The resource is given only the library, so it reaches the manager through it. The library must
  // be attached to the manager before the links are resolved.
  ASSERT_EQ(library->AttachToManager(&manager), S_OK);

  TCharacterR resource;
  resource.SetLibrary(library);
  resource.footprint.collider.SetTargetByName("[SYSTEM]COLLIDER\\1");
  resource.colliderSettings.model.SetTargetByName("[SYSTEM]MODEL\\1");
  ASSERT_EQ(resource.footprint.collider.GetResource(), nullptr) << "not attached yet";
  ASSERT_EQ(resource.ResolveLinks(), 0);
  EXPECT_EQ(resource.footprint.collider.GetResource(), collider.Get());
  EXPECT_EQ(resource.colliderSettings.model.GetResource(), model.Get());
  EXPECT_EQ(resource.lifeValues.scriptControl.scriptList, &resource.helper.scripts);
  EXPECT_EQ(resource.lifeValues.scriptControl.bound, 1);

  // The teardown mirrors the setup: links first, then the resource's library, then the library's
  // manager.
  resource.ReleaseLinks();
  EXPECT_EQ(resource.footprint.collider.GetResource(), nullptr);
  EXPECT_EQ(resource.colliderSettings.model.GetResource(), nullptr);
  EXPECT_EQ(resource.lifeValues.scriptControl.scriptList, nullptr);
  EXPECT_EQ(resource.lifeValues.scriptControl.bound, 0);
  resource.SetLibrary(nullptr);
  library->DetachFromManager();
}
