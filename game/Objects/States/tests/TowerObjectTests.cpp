/*
 * Drives tower objects in a small test world and checks which scripts they start and what they
 * leave in the player's tower state. The fixture swaps two object services for functions that read
 * two globals, links each trigger to a map script of the same name and collects the names as the
 * scripts run. Runs() hands over that list and empties it, so a check sees what ran since the
 * previous call. World tests add an object, use it or send it window and region events, then
 * remove it. The image and archive tests need no object in the world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EList.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/States/TowerObject.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "kz/World/KZScene.h"
#include "kz/Script/KZScript.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

namespace {

// The player and its tower state as the services hand them out.
TLocalEntity* g_towerPlayer = nullptr;
// The service lambdas capture nothing and reach the fixture through these globals. They point at
// its members from SetUp until TearDown sets them back to null.
TPlayerTower* g_towerState = nullptr;

// A "Forge" tower object whose seven triggers each run a map script named
// after the trigger.
class TowerWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    // The services are shared beyond this fixture, so the old set is kept here and put back in
    // TearDown.
    saved = GetObjectServices();
    TObjectServices services = saved;
    services.playerOf = [](TKZEntity*) -> TKZEntity* { return g_towerPlayer; };
    // Any entity other than the test player gets no tower state.
    services.playerTower = [](TKZEntity* player) { return player == g_towerPlayer ? g_towerState : nullptr; };
    SetObjectServices(services);
    g_towerPlayer = &player;
    g_towerState = &tower;
    model = testsupport::Make<TREModelResource>();
    ASSERT_EQ(resources.RegisterResource(model.As<TEResource>(), "ANVIL", 2), S_OK);
    held.Adopt(new TTowerOR);
    forge = held.As<TTowerOR>();
    forge->modelLink.SetTargetByName("ANVIL");
    forge->kind = 5;
    ASSERT_EQ(resources.RegisterResource(forge, "FORGE", 1), S_OK);
    // The link holds just a name until now, so "ANVIL" has to be registered before this call.
    ASSERT_GE(forge->ResolveLinks(), 0);
    // The order must match the triggers array in Add, because the index pairs them: for i = 4 the
    // script with id 14 is "OnSelect", and onSelect links id 14.
    const char* names[] = {"OnOpen", "OnClose", "OnAutoActivate", "OnAutoDeactivate", "OnSelect", "OnUse",
                           "OnUseFailure"};
    for (int32_t i = 0; i < 7; ++i) {
      TERef script;
      TECreateObject<TKZScript>(script);
      script.As<TKZScript>()->id = 10 + i;
      script.As<TKZScript>()->data.name = names[i];
      ASSERT_TRUE(script.As<TKZScript>()->data.SetChunk("return true", 11));
      map.GetScripts().Add(script.Get());
    }
    world.Scripts()->onRun = [this](const std::string& name) { runs.push_back(name); };
  }
  void TearDown() override {
    // The callback captures this fixture, so it is dropped before anything else is torn down.
    world.Scripts()->onRun = nullptr;
    ObjectWorldFixture::TearDown();
    forge->ReleaseLinks();
    SetObjectServices(saved);
    g_towerPlayer = nullptr;
    g_towerState = nullptr;
  }
  // Builds a tower with all seven triggers linked, binds it to forge, places it and only then adds
  // it to the world. Tests that need another kind or radius set it on forge before calling this.
  TTowerOE* Add() {
    TERef made = Adopted(new TTowerOE);
    auto* fresh = made.As<TTowerOE>();
    TTowerOSC& control = fresh->towerControl;
    TKZScriptTrigger* triggers[] = {&control.onOpen,   &control.onClose, &control.onAutoActivate,
                                    &control.onAutoDeactivate, &control.onSelect, &control.onUse,
                                    &control.onUseFailure};
    for (int32_t i = 0; i < 7; ++i) {
      TERef link;
      TECreateObject<TKZScriptTriggerLink>(link);
      link.As<TKZScriptTriggerLink>()->scriptId = 10 + i;
      triggers[i]->links.Add(link.Get());
    }
    // This reference keeps the object alive after Remove, so a test may still read its fields
    // through the returned raw pointer.
    objects.push_back(made);
    EXPECT_EQ(fresh->BindResource(forge), 0);
    TKZTransform at;
    at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    at.position = {8.0f, 0.0f, 8.0f};
    fresh->SetWorldTransform(at, true);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(fresh), 0);
    return fresh;
  }
  void Remove(TTowerOE* object) {
    // An object that has already left the world is just unbound, not removed a second time.
    if (object->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(object);
    object->UnbindResource();
  }
  std::vector<std::string> Runs() {
    std::vector<std::string> out;
    out.swap(runs);
    return out;
  }

  TObjectServices saved;
  TLocalEntity player;
  TLocalEntity user;
  TPlayerTower tower;
  TEResourceManager resources;
  TERef model, held;
  std::vector<TERef> objects;
  TTowerOR* forge = nullptr;
  std::vector<std::string> runs;
};

TEST_F(TowerWorld, UsingOpensOnceClearsTheKindsSelectionAndTheWindowClosesIt) {
  TTowerOE* object = Add();
  // 4 and 9 differ from the values that opening writes, -1 and 0, so the reset shows.
  tower.tower.selectedForgeItem = 4;
  tower.tower.towerInterfaceFailureReason = 9;
  EXPECT_EQ(object->ActivateBy(&user), 0);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"OnOpen"}));
  EXPECT_EQ(object->open, 1);
  EXPECT_EQ(tower.tower.selectedForgeItem, -1);
  EXPECT_EQ(tower.tower.towerInterfaceFailureReason, 0);
  // Open already: nothing, 0.
  EXPECT_EQ(object->OnUsed(&user), 0);
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(object->HandleTowerEvent(TTowerOE::kEventClosed, nullptr), 0);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"OnClose"}));
  EXPECT_EQ(object->open, 0);
  // Closed: the close event fires nothing.
  EXPECT_EQ(object->HandleTowerEvent(TTowerOE::kEventClosed, nullptr), 0);
  EXPECT_TRUE(Runs().empty());
  Remove(object);
}

TEST_F(TowerWorld, KindsTwentyTwoToTwentyFiveNeverLatchAndFireOnOpenOnEveryUse) {
  struct Case {
    int32_t kind;
    int32_t opens;
  };
  // 21 and 26 are the neighbours just outside the range. Three uses of kind 21 give one OnOpen,
  // since the first leaves it open; three uses of kind 22 give three.
  for (const Case c : {Case{21, 1}, Case{22, 3}, Case{23, 3}, Case{24, 3}, Case{25, 3}, Case{26, 1}}) {
    forge->kind = c.kind;
    TTowerOE* object = Add();
    for (int32_t i = 0; i < 3; ++i) object->OnUsed(&user);
    int32_t opens = 0;
    // Adds 1 for a matching name and 0 for others, so other triggers would not distort the count.
    for (const std::string& name : Runs()) opens += name == "OnOpen";
    EXPECT_EQ(opens, c.opens) << c.kind;
    Remove(object);
  }
}

TEST_F(TowerWorld, WindowEventsStoreTheChoicesInTheTowerStateAndFireTheirTriggers) {
  TTowerOE* object = Add();
  object->OnUsed(&user);
  // Throws away the OnOpen of the use above, so the later list holds only what the window events
  // fired.
  Runs();
  // The words go to domain, map and index in this order: 3, 7, 2 ends as domain 3, map 7 and index
  // 2.
  const int32_t location[3] = {3, 7, 2};
  EXPECT_EQ(object->HandleTowerEvent(TTowerOE::kEventLocation, location), 0);
  EXPECT_EQ(tower.tower.selectedLocation.kind, 2);
  EXPECT_EQ(tower.tower.selectedLocation.domain, 3);
  EXPECT_EQ(tower.tower.selectedLocation.map, 7);
  EXPECT_EQ(tower.tower.selectedLocation.index, 2);
  // The reason is taken from the first word, 6.
  const int32_t failure[3] = {6, 0, 0};
  EXPECT_EQ(object->HandleTowerEvent(TTowerOE::kEventFailure, failure), 0);
  EXPECT_EQ(tower.tower.towerInterfaceFailureReason, 6);
  EXPECT_EQ(object->HandleTowerEvent(TTowerOE::kEventUse, nullptr), 0);
  // The names follow the order of the events: location fires OnSelect, failure fires OnUseFailure
  // and use fires OnUse.
  EXPECT_EQ(Runs(), (std::vector<std::string>{"OnSelect", "OnUseFailure", "OnUse"}));
  // 8 closes without an event; unknown types answer themselves.
  EXPECT_EQ(object->HandleTowerEvent(TTowerOE::kEventReset, nullptr), 0);
  EXPECT_EQ(object->open, 0);
  EXPECT_EQ(object->HandleTowerEvent(7, nullptr), 7);
  EXPECT_EQ(object->HandleTowerEvent(-3, nullptr), -3);
  EXPECT_TRUE(Runs().empty());
  Remove(object);
}

TEST_F(TowerWorld, ACameraSequenceGoneFromTheWorldIsClearedAndTheUseOpensDirectly) {
  TTowerOE* object = Add();
  // This entity is held by a reference but never added to the world, so the link's pointer is not
  // null and yet its target is not there.
  TERef gone = Adopted(new TLocalEntity);
  object->cameraSequence.target = gone;
  object->cameraSequence.targetId = 77;
  EXPECT_EQ(object->OnUsed(&user), 0);
  EXPECT_EQ(object->cameraSequence.target.Get(), nullptr);
  // Both the reference and the id are reset. OnOpen has run by the time OnUsed returns, with no
  // sequence played first.
  EXPECT_EQ(object->cameraSequence.targetId, -1);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"OnOpen"}));
  Remove(object);
}

TEST_F(TowerWorld, OnlyARadiusAboveZeroMakesARegion) {
  TTowerOE* object = Add();
  // A null owner is how the test tells that no region exists; forge still has its default radius
  // here.
  EXPECT_EQ(object->region.owner, nullptr);
  Remove(object);
  forge->autoActivationRadius = 3.0f;
  // A second object is added because the first was set up under the old radius.
  object = Add();
  EXPECT_NE(object->region.owner, nullptr);
  EXPECT_FLOAT_EQ(object->region.sphere.radius, 3.0f);
  TKZTransform moved;
  moved.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  moved.position = {20.0f, 0.0f, 24.0f};
  object->SetWorldTransform(moved, true);
  EXPECT_FLOAT_EQ(object->region.sphere.centre.z, 24.0f) << "the region follows the object";
  Remove(object);
  // Leaving the world and unbinding takes the region away as well. The object itself is still held
  // by the fixture.
  EXPECT_EQ(object->region.owner, nullptr);
}

TEST_F(TowerWorld, AutoActivationIsForAvatarsWhileNoCutSceneRuns) {
  TObjectServices services = GetObjectServices();
  // Static so that the lambda below can read it without a capture. It is true again when the test
  // ends, which a repeated run in the same process relies on.
  static bool idle = true;
  services.cutSceneIdle = [](TKZWorld*) { return idle; };
  // Of the two entities used here, player counts as an avatar and user does not.
  services.avatarPlayer = [](TKZEntity* entity) -> TKZEntity* { return entity == g_towerPlayer ? g_towerPlayer : nullptr; };
  SetObjectServices(services);
  forge->autoActivationRadius = 3.0f;
  TTowerOE* object = Add();
  object->OnRegionEnter(&user);
  EXPECT_TRUE(Runs().empty()) << "no avatar";
  idle = false;
  object->OnRegionEnter(&player);
  EXPECT_TRUE(Runs().empty()) << "a cut-scene runs";
  idle = true;
  object->OnRegionEnter(&player);
  object->OnRegionLeave(&player);
  // The two refused entries left nothing pending: one accepted entry and one leave give one run
  // each.
  EXPECT_EQ(Runs(), (std::vector<std::string>{"OnAutoActivate", "OnAutoDeactivate"}));
  Remove(object);
}

// The idle animation's start is a look only: the image draws it from its
// own thread's generator, once, on entering the scene.
TEST_F(TowerWorld, TheIdleAnimationStartsAtADrawOfTheImagesThreadGenerator) {
  TERef idle = testsupport::Make<TREAnimationResource>();
  ASSERT_EQ(resources.RegisterResource(idle.As<TEResource>(), "FORGE-IDLE", 4), S_OK);
  // SetUp has already resolved the links, so they are released and resolved again for the new
  // animation name to take effect.
  forge->ReleaseLinks();
  forge->idleAnimation.SetTargetByName("FORGE-IDLE");
  ASSERT_GE(forge->ResolveLinks(), 0);
  TERef sceneRef;
  sceneRef.Adopt(new TKZScene);
  TTowerOI image;
  image.SetResource(forge);
  SeedRandom(4321);
  const float expected = RandomUnit();
  // Seeding again with the same number replays the sequence. The image's start equals expected
  // only if it uses the first draw, so an extra draw before it would change the result.
  SeedRandom(4321);
  image.EnterScene(sceneRef.As<TKZScene>());
  EXPECT_EQ(image.idleAnimation, idle.As<TEResource>());
  EXPECT_EQ(image.idleStart, expected);
  image.LeaveScene();
  forge->randomizeAnimationStart = 0;
  // A start of 0 alone would not prove that nothing was drawn; the unchanged generator state does.
  const uint32_t before = GetRandomState();
  image.EnterScene(sceneRef.As<TKZScene>());
  EXPECT_EQ(image.idleStart, 0.0f);
  EXPECT_EQ(GetRandomState(), before) << "no draw without \"Randomize Animation Start\"";
  image.LeaveScene();
  image.SetResource(nullptr);
}

TEST(TowerArchive, TheResourceReadsBackAndANegativeRadiusReadsAsZero) {
  RegisterObjectClasses();
  TTowerOR written;
  written.kind = 13;
  written.bonusValue = 40;
  written.description = "Forge";
  // Set directly on the field, -2 comes back as 0 after writing and reading, which for the object
  // means no region.
  written.autoActivationRadius = -2.0f;
  written.randomizeAnimationStart = 0;
  TTowerOR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  EXPECT_EQ(read.kind, 13);
  EXPECT_EQ(read.bonusValue, 40);
  EXPECT_STREQ(read.description.GetCharacters(), "Forge");
  EXPECT_EQ(read.autoActivationRadius, 0.0f);
  EXPECT_EQ(read.randomizeAnimationStart, 0);
}

}  // namespace
