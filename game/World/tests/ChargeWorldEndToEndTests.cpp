// A charge in a game world through the world's own ticks: a minion charges a
// target that walks away across the ground grid until a wall stops it; the
// events its charge raises reach the game world's level-script manager
// through the character's script control, in order.
#include <gtest/gtest.h>

#include <vector>

#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Charges/ChargeActions.h"
#include "game/Actions/Charges/tests/ChargeTestSupport.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Grid/MoveFinder.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/tests/MoveGrid.h"

using namespace gameworldtest;

namespace {

// The floor, the wall and both characters share this layer, so the wall closes the ground the
// minion runs on.
constexpr int32_t kTerrain = 127;

// The game world's script manager, noting the event each character's
// "OnEvent" script runs for after the manager itself ran it.
class RecordingWorldScriptManager : public TWorldScriptManager {
 public:
  // The base manager runs first and its result goes back unchanged, so the recording doesn't alter
  // what the caller sees. Reading the event afterwards relies on the control still naming the
  // event it has just run the script for.
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                        const TKZScriptOrigin* origin) override {
    const int32_t run = TWorldScriptManager::ExecuteScript(entity, script, result, other, origin);
    // The entity may be null or of another class, so the class is checked before the cast.
    auto* c = entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
    // A run that returned anything but 0 is not noted, so the list holds only events whose script
    // went through.
    if (run == 0 && c && c->GetCharacterScriptControl()) events.push_back(c->GetCharacterScriptControl()->GetCurrentEventId());
    return run;
  }
  // One list for the whole world in the order the scripts ran. It grows until the world ends, and
  // readers filter it themselves.
  std::vector<int32_t> events;
};

class RecordingGameWorld : public TWorld {
 public:
  // Adopt takes over the reference that new made, so nothing is released here.
  HRESULT CreateScriptManager(TERef& out) override {
    out.Adopt(new RecordingWorldScriptManager);
    return S_OK;
  }
  // The downcast holds because CreateScriptManager above makes the manager; SetUp checks that
  // there is one before a test uses it.
  RecordingWorldScriptManager* Scripts() { return static_cast<RecordingWorldScriptManager*>(GetScriptManager()); }
};

// The members' order matters: they are destroyed from last to first, so the characters in held go
// before the kind they are bound to, and the world goes last.
class ChargeWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameWorldTestClasses();
    RegisterActionClasses();
    map.Create(512, 512);
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    ASSERT_NE(world.Scripts(), nullptr);
    // The controller works on the move system of the world's own node manager, the same one the
    // floor and the wall are written to.
    footprints.Init(&world, &MoveSystem());
    world.SetFootprintController(&footprints);
    // The floor spans nodes 0 to 63 both ways. A node is 0.5 m wide, so it ends at 32 m, beyond
    // the runner's goal at 26.25 m.
    move_grid::Floor(MoveSystem(), 0, 0, 63, 63, kTerrain);
    ASSERT_EQ(CreateMoveFinder(&world.GetNodeManagerObject(), finder), 0);
    world.SetMoveFinder(finder.Get());
    script.data.name = "OnEvent";
    // The length is that of the text without its closing zero: "return true" has 11 characters.
    script.data.SetChunk("return true", 11);
  }
  // Actions are reset and octree entries removed while the world and map still stand. The charge's
  // links go last, when no character runs it any more.
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      if (c->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(c);
    }
    // The world outlives footprints and finder, which are declared after it, so its pointers to
    // both are cleared before they are destroyed.
    world.SetFootprintController(nullptr);
    world.SetMoveFinder(nullptr);
    map.Deactivate();
    charge->ReleaseLinks();
  }
  TKZMoveSystem& MoveSystem() { return *world.GetNodeManagerObject().GetMoveSystem(); }
  // Puts a living character on the centre of a node. The pointer returned is borrowed: held keeps
  // the character until the fixture ends.
  TCharacterE* Place(int32_t x, int32_t z) {
    auto* c = new TCharacterE;
    held.emplace_back(c);
    // The entry in held has its own reference, so the one from new is given up here.
    c->Release();
    EXPECT_EQ(c->BindResource(&kind), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    c->lifeTracker.Bind(&kind.lifeValues);
    c->lifeTracker.life = 10.0f;
    // Node and position must agree, so the position is asked of the node manager: node (20, 10)
    // has its centre at x 10.25 m, z 5.25 m.
    c->nodeX = x;
    c->nodeZ = z;
    c->nodeLayer = kTerrain;
    TEVector3 p;
    EXPECT_GE(world.GetNodeManagerObject().GetNodePosition({x, z, kTerrain}, &p), 0);
    c->SetWorldTransform({p, {0.0f, 0.0f, 0.0f, 1.0f}}, true);  // facing +z
    // The layer transform and the sphere are set by hand to the same point, so that searches and
    // moves start from where the character stands.
    c->layerTransform.position = p;
    c->boundingSphere = {p, 0.5f};
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    // The steps above may already have put the character into the octree; it is then moved, so
    // that it is not entered twice.
    if (c->octreeNode)
      octree.MoveEntity(c);
    else
      octree.InsertEntity(c);
    return c;
  }
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = 33333;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }

  RecordingGameWorld world;
  TMap map;
  TKZFootPrintSessionControler footprints;
  TERef finder;
  TCharacterR kind;
  std::vector<TERef> held;
  chargetest::Clips clips;
  TKZScript script;
  // A plain pointer that TearDown calls through, so a test of this fixture must set it. The test's
  // own reference ends with its body; after that the kind's action list keeps the charge.
  TCChargeAR* charge = nullptr;
};

TEST_F(ChargeWorld, AMinionChargesAWalkingTargetIntoAWallAndTheLevelScriptsHearItInOrder) {
  kind.moveNodeRadius = 0;
  TERef chargeHeld;
  chargeHeld.Adopt(new TCChargeAR);
  charge = chargeHeld.As<TCChargeAR>();
  clips.Add(&charge->chargeAnimation, "[SYSTEM]RUN\\1", 1000000);
  charge->maxTurnSpeed = 1.0f;
  charge->chargeSpeed = 6.0f;
  kind.actionList.Add(charge);
  // The charge has to be in the kind's list, with its clip added, before the links are resolved.
  ASSERT_EQ(kind.ResolveLinks(), 0);
  charge->ResolveLinks(&kind, &clips.resources);
  TERef item;
  item.Adopt(new TCActionSetItem());
  // The item names the charge by its id, so ResolveItems can run only once the item is in the set.
  item.As<TCActionSetItem>()->actionId = charge->actionId;
  kind.actionManager.defaultSet->items.Add(item.Get());
  kind.actionManager.defaultSet->ResolveItems();
  // Row 40 is closed across the floor's whole width, so there is no way round. It is written
  // before the connections are rebuilt, as they would otherwise still lead through it.
  for (int32_t x = 0; x <= 63; ++x) move_grid::Write(MoveSystem(), x, 40, kTerrain, false, 0, 0, false);
  MoveSystem().RebuildAllConnections();

  TCharacterE* minion = Place(20, 10);
  // Two nodes aside and 34 ahead of the minion, which makes 1 m by 17 m: the charge runs slightly
  // aslant.
  TCharacterE* runner = Place(22, 44);  // beyond the wall, walking on
  // The minion's "OnEvent" runs one level script; its control joined the
  // world's manager when the minion entered the world.
  TCharacterESC* control = minion->GetCharacterScriptControl();
  ASSERT_NE(control, nullptr);
  TERef link;
  link.Adopt(new TKZScriptTriggerLink);
  link.As<TKZScriptTriggerLink>()->script = &script;
  // Only the minion gets a link. The runner's control is given no script, so its events stay out
  // of the list.
  control->onEvent.links.Add(link.Get());

  TCDirectionMoveDescription away;
  away.direction = {0.0f, 0.0f, 1.0f};
  // From 22.25 m the walk ends at 26.25 m, still on the floor.
  away.distance = 4.0f;
  ASSERT_GE(runner->StartDirectionMove(away), 0);
  TCLocation target;
  target.entity = runner;
  ASSERT_GE(minion->StartCharge(nullptr, target), 0);

  RecordingWorldScriptManager* scripts = world.Scripts();
  // The bound ends the loop when no stop event comes; the comparison of events below then fails
  // instead of the test hanging.
  for (int32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(Tick(), 0);
    if (!scripts->events.empty() && scripts->events.back() == kScriptEventChargeStopped) break;
  }
  // It ran from 5.25 m up to the wall at 20 m and collided there.
  EXPECT_GT(minion->GetWorldTransform().position.z, 18.5f);
  // The wall's row begins at 20 m, so a smaller z means that the minion's centre did not enter it.
  // The lower bound leaves 1.5 m for stopping short.
  EXPECT_LT(minion->GetWorldTransform().position.z, 20.0f);
  // The charge's own events, among the others the minion raises (its stance).
  std::vector<int32_t> charging;
  // ChargeBreak is let through although it is not expected, so a charge that breaks off fails the
  // comparison. So does a second collision or a changed order.
  for (const int32_t event : scripts->events)
    if (event == kScriptEventChargeStarted || event == kScriptEventCollide || event == kScriptEventChargeBreak ||
        event == kScriptEventChargeStopped)
      charging.push_back(event);
  EXPECT_EQ(charging, (std::vector<int32_t>{kScriptEventChargeStarted, kScriptEventCollide,
                                            kScriptEventChargeStopped}));
  EXPECT_GT(runner->GetWorldTransform().position.z, 22.0f) << "the target walked on";
}

}  // namespace
