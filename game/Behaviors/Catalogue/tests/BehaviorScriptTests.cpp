// The behaviour scripts through the world's script manager: a behaviour's
// activation and deactivation scripts as resource scripts around its run,
// and the mode script as game code, held back to the next update while the
// character defers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

// Each run as "kind:origin text:script name".
std::vector<std::string> g_runs;

// Lets the base recorder do the run and then notes it with its origin. Only runs that return 0 and
// carry an origin are listed, so a refused script or one without an origin leaves no entry in
// g_runs.
class KindRecorder : public worldtest::RecordingScriptManager {
 public:
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                        const TKZScriptOrigin* origin) override {
    const int32_t run = RecordingScriptManager::ExecuteScript(entity, script, result, other, origin);
    if (run == 0 && origin)
      g_runs.push_back(std::to_string(origin->kind) + ":" + (origin->name ? origin->name : "") + ":" +
                       script->name.CStr());
    return run;
  }
};

// Swaps in the recorder where the world creates its script manager, so scripts run through this
// world reach g_runs.
class KindWorld : public worldtest::TestWorld {
 public:
  HRESULT CreateScriptManager(TERef& out) override {
    TECreateObject<KindRecorder>(out);
    return S_OK;
  }
};

// A resource whose behaviour is the base.
class BaseBR : public TCBehaviorResource {
 public:
  void CreateBehavior(TERef& out) override { out.Adopt(new TCBehavior); }
};

// Builds a running map, a character kind with one resource and two modes, and a character bound to
// it. Scripts, resource and modes are filled in before ResolveLinks and BindResource, and the
// behaviours are created last, once the character is in the world.
class BehaviorScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    RegisterCharacterClasses();
    RegisterBehaviorClassTable(nullptr);
    map.Create(64, 64);
    map.GetTerrainData().Fill(0, 0);
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    g_runs.clear();

    TERef held;
    held.Adopt(new BaseBR);
    resource = held.As<TCBehaviorResource>();
    resource->id = 1;
    Script(resource->onStartScript, "start");
    Script(resource->onEndScript, "end");
    kind.behaviorResources.resources.Add(resource);
    for (const char* name : {"DEFAULT", "ATTACK"}) {
      TERef made;
      made.Adopt(new TCBehaviorMode);
      auto* mode = made.As<TCBehaviorMode>();
      mode->name.Assign(name);
      mode->isDefault = std::string(name) == "DEFAULT" ? 1 : 0;
      Script(mode->onSelectScript, name);
      kind.behaviorResources.modes.Add(mode);
    }
    // Comes after the resource and both modes are added, so that linking covers them all.
    kind.behaviorResources.ResolveLinks(nullptr, &kind);

    characterHeld.Adopt(new TCharacterE);
    character = characterHeld.As<TCharacterE>();
    ASSERT_EQ(character->BindResource(&kind), 0);
    character->lifeTracker.Bind(&kind.lifeValues);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
    character->behaviorManager.CreateBehaviors(character);
  }
  // Takes things down from the user to the used: behaviours first, while character and kind still
  // exist, then the map, the character's reference, and the kind's links last.
  void TearDown() override {
    character->behaviorManager.Clear();
    map.Deactivate();
    characterHeld.ReleaseRef();
    kind.ReleaseLinks();
    g_runs.clear();
  }
  static void Script(TKZScriptData& script, const char* name) {
    script.name = name;
    // 11 is the length of "return true" without its terminating zero.
    ASSERT_TRUE(script.SetChunk("return true", 11));
  }

  KindWorld world;
  TKZMap map;
  TCharacterR kind;
  TERef characterHeld;
  TCharacterE* character = nullptr;
  TCBehaviorResource* resource = nullptr;
};

// Stop is called twice on purpose: the second call finds nothing running and must not run the
// deactivation script again.
TEST_F(BehaviorScripts, StartAndStopRunTheResourcesScriptsOnceEach) {
  ASSERT_EQ(character->behaviorManager.behaviors.GetCount(), 1);
  auto* behavior = static_cast<TCBehavior*>(character->behaviorManager.behaviors.GetItem(0));
  behavior->Start(character);
  behavior->Stop();
  behavior->Stop();
  EXPECT_EQ(g_runs, (std::vector<std::string>{"1:Behavior activation script:start",
                                              "1:Behavior deactivation script:end"}));
}

TEST_F(BehaviorScripts, ModeScriptRunsAsGameCodeAndWaitsForTheUpdateWhileDeferred) {
  TCBehaviorManager& manager = character->behaviorManager;
  // Both flags are cleared first, so the three parts cover no script, script at once and script
  // deferred. The calls alternate between ATTACK and DEFAULT, so that each one asks for a
  // different mode from the call before.
  character->flags &= ~(TCBehaviorManager::kEntityRunsModeScript | TCBehaviorManager::kEntityDefersModeScript);
  ASSERT_EQ(manager.SetModeByName("ATTACK"), 0);
  EXPECT_TRUE(g_runs.empty()) << "the character does not run mode scripts";

  character->flags |= TCBehaviorManager::kEntityRunsModeScript;
  ASSERT_EQ(manager.SetModeByName("DEFAULT"), 0);
  EXPECT_EQ(g_runs, (std::vector<std::string>{"3:Script triggered when a behavior mode changes:DEFAULT"}));

  g_runs.clear();
  character->flags |= TCBehaviorManager::kEntityDefersModeScript;
  ASSERT_EQ(manager.SetModeByName("ATTACK"), 0);
  EXPECT_TRUE(g_runs.empty()) << "deferred";
  // The first update runs the held-back script; the second, one step of 33333 later, must find
  // nothing pending.
  manager.Update(33333, 33333);
  EXPECT_EQ(g_runs, (std::vector<std::string>{"3:Script triggered when a behavior mode changes:ATTACK"}));
  g_runs.clear();
  manager.Update(66666, 33333);
  EXPECT_TRUE(g_runs.empty()) << "once";
}

}  // namespace
