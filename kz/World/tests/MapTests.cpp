// The map with its layers and map states: creation, the saved form, register
// and activation with the world, layer ids, names, binding and child layers,
// the DEFAULT map state and the states' scripts, preview states.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Object/EProperty.h"
#include "kz/Core/KZTimer.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

using namespace worldtest;
using testsupport::DebugCapture;

namespace {

class MapTest : public WorldFixture {
 protected:
  // Looks the base layer up by its id 0 on each call, not by its position in the list.
  TKZLayer* Base() { return map.GetLayerManager().GetLayers().FindById(0); }
  // A new layer with the id, added to the map.
  TKZLayer* AddLayer(int32_t id, TERef& held) {
    // The caller's TERef receives the layer; the returned raw pointer is meant for use while that
    // reference is held.
    TECreateObject<TKZLayer>(held);
    TKZLayer* layer = held.As<TKZLayer>();
    // The id has to be set before AddLayer, which keeps a free id and writes another into the
    // layer when it is taken. Callers that pass -1 read layer->id afterwards.
    layer->id = id;
    EXPECT_EQ(0, map.GetLayerManager().AddLayer(layer));
    return layer;
  }
  // A map script with a compiled chunk, in the map's script list.
  TKZScript* AddScript(int32_t id, const char* name, TERef& held) {
    TECreateObject<TKZScript>(held);
    TKZScript* script = held.As<TKZScript>();
    script->id = id;
    script->data.name = name;
    // 11 is the length of the text without its terminator.
    script->data.SetChunk("return true", 11);
    map.GetScripts().Add(script);
    return script;
  }
  // The link stores only the script's number, so it can name a script that is not in the map. Some
  // tests use that to make links that lead nowhere.
  static void Link(TKZScriptTrigger& trigger, int32_t scriptId) {
    TERef link;
    TECreateObject<TKZScriptTriggerLink>(link);
    link.As<TKZScriptTriggerLink>()->scriptId = scriptId;
    trigger.links.Add(link.Get());
  }
};

// Compares each component with an absolute tolerance of 1e-6, which suits the small vectors used
// here. A NaN in either vector makes the result false.
bool Near(const TEVector3& a, const TEVector3& b) {
  return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

}  // namespace

// --- Creation and the saved form ------------------------------------------------------

TEST_F(MapTest, ANewMapHasTheBaseLayerAndItsSize) {
  ASSERT_EQ(1, map.GetLayerManager().GetLayers().GetCount());
  ASSERT_NE(nullptr, Base());
  EXPECT_STREQ("Base", Base()->name.CStr());
  EXPECT_EQ(512, map.GetWidth());
  EXPECT_EQ(512, map.GetTerrainData().GetWidth());
  TKZMapHeader header;
  map.FillHeader(&header);
  EXPECT_EQ(512, header.depth);
  // One sample over the limit is refused, and the failed map is left without even a base layer.
  TKZMap tooLarge;
  EXPECT_EQ(-1, tooLarge.Create(TKZTerrainData::kMaxSize + 1, 8));
  EXPECT_EQ(0, tooLarge.GetLayerManager().GetLayers().GetCount());
}

TEST_F(MapTest, TheSavedFormRoundTripsLayersStatesAndScripts) {
  TERef layerRef, scriptRef, stateRef, previewRef;
  TKZLayer* child = AddLayer(-1, layerRef);
  child->name = "CAVE";
  child->condition = 2;
  // The parent refers to its child by id, not by pointer, so the id is read from the layer after
  // AddLayer has settled it.
  Base()->childIds.Add(child->id);
  TERef entity = LoggingEntity::Make("e");
  AsLogging(entity)->id = 77;
  child->entities.Add(entity.Get());
  AddScript(40, "Intro", scriptRef);
  map.CreateMapState(stateRef);
  TKZMapState* state = stateRef.As<TKZMapState>();
  state->name = "Night";
  Link(state->scripts.onEnable, 40);
  map.GetMapStates().AddState(state);
  TECreateObject<TKZPreviewState>(previewRef);
  previewRef.As<TKZPreviewState>()->values.SetInt("UI@MAP@SCORE", 5);
  map.GetPreviewStates().Add(previewRef.Get());
  map.name = "Keep";
  // The value needs more than 16 bits; saved in a 16-bit field it would come back as 1.
  map.progressionEventId = 0x30001;
  map.editorCameraPosition = {1.0f, 2.0f, 3.0f};
  map.terrainReady = 0;
  map.GetNames().Add("First", 0);

  // The reading map is never given a size by Create, so its width of 512 can only come from the
  // archive.
  TKZMap read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(map)));
  EXPECT_STREQ("Keep", read.name.CStr());
  EXPECT_EQ(512, read.GetWidth());
  EXPECT_EQ(0x30001, read.progressionEventId);
  EXPECT_EQ(0, read.terrainReady);
  // Nothing in this test sets this counter; 128 is what the map starts with, and it survives the
  // round trip.
  EXPECT_EQ(128, read.nextWalkPlaneId);
  EXPECT_EQ(2.0f, read.editorCameraPosition.y);
  EXPECT_TRUE(Near(map.editorCameraUp, read.editorCameraUp));
  const TKZLayerList& layers = read.GetLayerManager().GetLayers();
  ASSERT_EQ(2, layers.GetCount());
  // Only the layer's name changes case. The map's "Keep", the script's "Intro" and the state's
  // "Night" come back as they were written.
  EXPECT_STREQ("BASE", layers.FindById(0)->name.CStr()) << "names read back in upper case";
  const TKZLayer* cave = layers.FindById(child->id);
  ASSERT_NE(nullptr, cave);
  EXPECT_EQ(2, cave->condition);
  ASSERT_EQ(1, cave->entities.GetCount());
  EXPECT_EQ(77, cave->entities.GetEntity(0)->id);
  EXPECT_TRUE(layers.FindById(0)->childIds.Contains(child->id));
  ASSERT_NE(nullptr, read.GetScripts().FindById(40));
  EXPECT_STREQ("Intro", read.GetScripts().FindById(40)->data.name.CStr());
  ASSERT_EQ(1, read.GetMapStates().GetStates().GetCount());
  const TKZMapState* readState = read.GetMapStates().GetStates().GetState(0);
  EXPECT_STREQ("Night", readState->name.CStr());
  EXPECT_EQ(1, readState->scripts.onEnable.links.GetCount()) << "the state's links are kept";
  ASSERT_EQ(1, read.GetPreviewStates().GetCount());
  auto* preview = static_cast<TKZPreviewState*>(read.GetPreviewStates().GetItem(0));
  // "UI@MAP@SCORE" loses "UI@" and keeps the second at sign, so after reading the value has to be
  // asked for under the shorter name.
  EXPECT_STREQ("MAP@SCORE", preview->values.GetNameAt(0)) << "cut after the first at sign";
  EXPECT_EQ(5, preview->values.GetInt("MAP@SCORE", 0));
  ASSERT_EQ(1, read.GetNames().GetCount());
}

TEST_F(MapTest, ReadingKeepsPerpendicularCameraVectorsAndResetsOthers) {
  // The pair is kept when its dot product is zero. Lengths do not matter: (0, 0, 3) and (0, 2, 0)
  // pass. (1, 0, 0) with (1, 1, 0) gives 1 and fails, and so does the slight tilt that gives 0.01.
  // Two zero vectors also have the product 0.
  struct Case {
    TEVector3 direction, up;
    bool kept;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, true},
      {{0, 0, 3}, {0, 2, 0}, true},
      {{1, 0, 0}, {1, 1, 0}, false},
      {{1, 0, 0}, {0.01f, 1, 0}, false},
      {{0, 0, 0}, {0, 0, 0}, true},  // no direction: the camera is not applied
  };
  TKZMap fresh;
  for (const Case& c : cases) {
    map.editorCameraDirection = c.direction;
    map.editorCameraUp = c.up;
    TKZMap read;
    ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(map)));
    EXPECT_EQ(c.kept, Near(read.editorCameraDirection, c.direction)) << c.direction.x << " " << c.up.x;
    // A rejected pair is replaced as a whole: both vectors must match those of a new map, even if
    // only one of them was off.
    if (!c.kept) {
      EXPECT_TRUE(Near(read.editorCameraDirection, fresh.editorCameraDirection));
      EXPECT_TRUE(Near(read.editorCameraUp, fresh.editorCameraUp));
    }
  }
}

TEST_F(MapTest, TheTerrainsStoredSizeWinsUnlessItIsZero) {
  // Create is not called on this map, yet it can be saved and read; its width comes back as 0.
  TKZMap empty;
  empty.name = "Empty";
  std::vector<uint8_t> bytes = testsupport::WriteArchive(empty);
  TKZMap read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(0, read.GetWidth());
  // A map whose terrain stores no size keeps its own saved width.
  TKZMap sized;
  // Width and depth differ, so a mix-up of the two would show after reading.
  ASSERT_EQ(0, sized.Create(64, 32));
  TKZTerrainCreateRecord none;
  none.width = 0;
  none.depth = 0;
  TKZMap loaded;
  ASSERT_TRUE(testsupport::ReadArchive(loaded, testsupport::WriteArchive(sized)));
  EXPECT_EQ(64, loaded.GetWidth());
  EXPECT_EQ(32, loaded.GetDepth());
}

TEST_F(MapTest, LegacyLayerIdsBecomeTheBaseLayersChildren) {
  map.GetLayerManager().GetLegacyIds().Add(4);
  map.GetLayerManager().GetLegacyIds().Add(7);
  // 7 is now in both lists. Reading leaves it once, in its old place, and appends 4, which gives
  // 7, 4. The legacy list ends up empty.
  Base()->childIds.Add(7);
  TKZMap read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(map)));
  const TKZLayer* base = read.GetLayerManager().GetLayers().FindById(0);
  ASSERT_EQ(2, base->childIds.GetCount());
  EXPECT_EQ(7, base->childIds.GetAt(0));
  EXPECT_EQ(4, base->childIds.GetAt(1));
  EXPECT_EQ(0, read.GetLayerManager().GetLegacyIds().GetCount());
}

// --- Layers ---------------------------------------------------------------------------

TEST_F(MapTest, LayerIdsAreKeptWhenFreeElseTakenFromTheNextId) {
  TKZLayerManager manager;
  TERef zero, one, fresh, five, again;
  TECreateObject<TKZLayer>(zero);
  TECreateObject<TKZLayer>(one);
  zero.As<TKZLayer>()->id = 0;
  one.As<TKZLayer>()->id = 1;
  ASSERT_EQ(0, manager.AddLayer(zero.As<TKZLayer>()));
  ASSERT_EQ(0, manager.AddLayer(one.As<TKZLayer>()));
  // The counter is set back to 0 while ids 0 and 1 are in use. The next layer without a usable id
  // skips both, gets 2 and leaves the counter at 3.
  manager.SetNextLayerId(0);
  TECreateObject<TKZLayer>(fresh);
  ASSERT_EQ(0, manager.AddLayer(fresh.As<TKZLayer>()));
  EXPECT_EQ(2, fresh.As<TKZLayer>()->id);
  EXPECT_EQ(3, manager.GetNextLayerId());
  TECreateObject<TKZLayer>(five);
  five.As<TKZLayer>()->id = 5;
  ASSERT_EQ(0, manager.AddLayer(five.As<TKZLayer>()));
  EXPECT_EQ(5, five.As<TKZLayer>()->id);
  // An id that was free and is kept does not move the counter: it stays at 3 although 5 is now in
  // use.
  EXPECT_EQ(3, manager.GetNextLayerId());
  // The same layer object is refused outright. Only a different layer with a taken id is given a
  // new number.
  EXPECT_EQ(-1, manager.AddLayer(five.As<TKZLayer>())) << "listed already";
  TECreateObject<TKZLayer>(again);
  again.As<TKZLayer>()->id = 5;  // taken: the next free id
  ASSERT_EQ(0, manager.AddLayer(again.As<TKZLayer>()));
  EXPECT_EQ(3, again.As<TKZLayer>()->id);
  EXPECT_EQ(again.Get(), manager.GetLayers().FindById(3));
}

TEST_F(MapTest, LayerNamesAreUpperCaseAliasNames) {
  DebugCapture capture;
  TKZLayer layer;
  layer.SetName("abc");
  EXPECT_STREQ("ABC", layer.name.CStr());
  // A rejected name leaves the old one in place, and the log line quotes the name as it was given.
  layer.SetName("1st");
  EXPECT_STREQ("ABC", layer.name.CStr());
  EXPECT_TRUE(capture.Contains(1, "Map Alias-Name \"1st\" is not valid, reason: Alias name may not start with a cipher"));
  // Through the "Name" property.
  ASSERT_TRUE(SetObjectProperty(&layer, "Name", PropertyWordFromPointer("cellar_2")));
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&layer, "Name", &word));
  // The property applies the same upper-case rule as SetName. The word it returns is a pointer to
  // the characters.
  EXPECT_STREQ("CELLAR_2", reinterpret_cast<const char*>(word));
}

TEST_F(MapTest, BindingDropsEntitiesWithoutResourceAndThoseThatFailToBind) {
  DebugCapture capture;
  TERef resource, stamped;
  TECreateObject<TKZEntityResource>(resource);
  TECreateObject<TKZEntityResource>(stamped);
  // The resource carries stamp 6 while the entity "failing" expects 5. This mismatch is what makes
  // its binding fail, although resource 18 is registered.
  stamped.As<TKZEntityResource>()->stamp = 6;
  TKZResourceManager resources;
  ASSERT_EQ(0, resources.RegisterResource(resource.As<TEResource>(), "Barrel", 17));
  ASSERT_EQ(0, resources.RegisterResource(stamped.As<TEResource>(), "Gate", 18));
  TERef bound = LoggingEntity::Make("bound");
  AsLogging(bound)->resourceId = 17;
  TERef free = LoggingEntity::Make("free");  // resource id -1: untouched
  TERef missing = LoggingEntity::Make("missing");
  AsLogging(missing)->resourceId = 99;
  TERef failing = LoggingEntity::Make("failing");
  AsLogging(failing)->resourceId = 18;
  AsLogging(failing)->resourceStamp = 5;
  for (TERef* e : {&bound, &free, &missing, &failing}) Base()->entities.Add(e->Get());
  // A null entry is dropped as well, with its own log line.
  Base()->entities.Add(nullptr);
  ASSERT_EQ(0, map.GetLayerManager().BindLayers(&resources));
  EXPECT_EQ(-1, map.GetLayerManager().BindLayers(&resources)) << "bound already";
  // Five entries went in and three go: the unknown resource, the stamp mismatch and the null
  // entry. The two that stay keep their order.
  ASSERT_EQ(2, Base()->entities.GetCount());
  EXPECT_EQ(bound.Get(), Base()->entities.GetItem(0));
  EXPECT_EQ(free.Get(), Base()->entities.GetItem(1));
  EXPECT_TRUE(AsLogging(bound)->HasFlags(TKZEntity::kFlagBound));
  EXPECT_TRUE(capture.Contains(4, "Invalid Resource:Gate (entity removed)"));
  EXPECT_TRUE(capture.Contains(4, "Non-existing entity in layer"));
  int32_t invalidMessages = 0;
  // Adds 1 for each message that contains the text. Only the stamp mismatch may produce one, so
  // the sum has to be 1.
  for (const std::string& m : capture.Messages()) invalidMessages += m.find("Invalid Resource") != std::string::npos;
  EXPECT_EQ(1, invalidMessages) << "the missing resource goes silently";
  resources.UnregisterResource(resource.As<TEResource>());
  resources.UnregisterResource(stamped.As<TEResource>());
}

TEST_F(MapTest, KeepInvalidModeKeepsEntitiesWithAClearedResource) {
  TERef stamped;
  TECreateObject<TKZEntityResource>(stamped);
  stamped.As<TKZEntityResource>()->stamp = 6;
  TKZResourceManager resources;
  // With this flag set, the same two kinds of bad entity that the previous test sees removed stay
  // in the layer.
  resources.SetModeFlags(TKZResourceManager::kModeFlag2);
  ASSERT_EQ(0, resources.RegisterResource(stamped.As<TEResource>(), "Gate", 18));
  TERef missing = LoggingEntity::Make("missing");
  AsLogging(missing)->resourceId = 99;
  TERef failing = LoggingEntity::Make("failing");
  AsLogging(failing)->resourceId = 18;
  AsLogging(failing)->resourceStamp = 5;
  Base()->entities.Add(missing.Get());
  Base()->entities.Add(failing.Get());
  ASSERT_EQ(0, map.GetLayerManager().BindLayers(&resources));
  EXPECT_EQ(2, Base()->entities.GetCount());
  // The entity stays but points at no resource, so it is not left with one whose stamp does not
  // match.
  EXPECT_EQ(nullptr, AsLogging(failing)->resource);
  resources.UnregisterResource(stamped.As<TEResource>());
}

TEST_F(MapTest, ChildLayersFollowTheirConditionAndLeaveFirst) {
  TERef a, b, c;
  TKZLayer* always = AddLayer(1, a);
  TKZLayer* matching = AddLayer(2, b);
  TKZLayer* other = AddLayer(3, c);
  // A child's condition is compared with its parent's stateValue, and -1 fits any value. The base
  // layer has 4, so layer 1 joins and layer 3, which wants 5, does not. Layer 1 also has 4 and
  // brings in layer 2.
  always->condition = -1;
  matching->condition = 4;
  other->condition = 5;
  Base()->childIds.Add(1);
  Base()->childIds.Add(3);
  Base()->stateValue = 4;
  // Layer 2 is listed before layer 1's entry for itself, so it has been reached by the time the
  // walk meets layer 1 again.
  always->childIds.Add(2);
  always->stateValue = 4;
  always->childIds.Add(1);  // a layer listed as its own child ends the walk
  TERef e1 = LoggingEntity::Make("one");
  TERef e2 = LoggingEntity::Make("two");
  always->entities.Add(e1.Get());
  matching->entities.Add(e2.Get());
  Start();
  EXPECT_TRUE(always->IsActive());
  EXPECT_TRUE(matching->IsActive());
  EXPECT_FALSE(other->IsActive());
  EXPECT_EQ(1, AsLogging(e1)->layerId);
  EXPECT_TRUE(AsLogging(e2)->IsActive());
  // The base layer, layer 1 and layer 2.
  EXPECT_EQ(3, map.GetActiveLayerIds().GetCount());
  map.DeactivateLayer(1);
  EXPECT_FALSE(always->IsActive());
  EXPECT_FALSE(matching->IsActive()) << "children first";
  // Leaving sets the entity's layer id back to -1, while the entity stays in the layer's list.
  EXPECT_EQ(-1, AsLogging(e1)->layerId);
  EXPECT_FALSE(AsLogging(e2)->IsActive());
  map.DeactivateLayer(1);  // inactive: nothing
  EXPECT_EQ(1, map.GetActiveLayerIds().GetCount());
  // The search goes through the layers' lists whether or not they are active: layer 1 has left and
  // its entity is still found.
  EXPECT_EQ(AsLogging(e1), map.FindEntityInLayers(AsLogging(e1)->id));
  EXPECT_EQ(nullptr, map.FindEntityInLayers(123456));
}

TEST_F(MapTest, MergingMovesLocalEntitiesIntoTheBaseLayer) {
  TERef side;
  TKZLayer* layer = AddLayer(-1, side);
  TERef local;
  TECreateObject<TKZLocalEntity>(local);
  TERef plain = LoggingEntity::Make("plain");
  layer->entities.Add(local.Get());
  layer->entities.Add(plain.Get());
  Start();
  // This layer is nobody's child, so Start does not bring it in and it has to be activated by
  // hand.
  map.ActivateLayer(layer->id, false);
  ASSERT_TRUE(layer->IsActive());
  map.MergeLayersIntoBase();
  // Only the local entity moves; the other one stays in its layer.
  EXPECT_EQ(1, layer->entities.GetCount());
  EXPECT_EQ(plain.Get(), layer->entities.GetItem(0));
  ASSERT_EQ(1, Base()->entities.GetCount());
  EXPECT_EQ(0, local.As<TKZEntity>()->layerId);
  // The moved entity can still be found in the world by its id, so the merge changes its layer
  // without taking it out of the world.
  EXPECT_NE(nullptr, world.GetEntityManager().FindEntityById(local.As<TKZEntity>()->id));
}

// --- Register and activation -------------------------------------------------------------

TEST_F(MapTest, ActivationNeedsRegistrationAndRunsTheMapsScripts) {
  // Attaching only connects map and world. Until Register is called, Activate and Deactivate fail,
  // while Unregister counts as done and returns 0.
  Attach();
  EXPECT_EQ(-1, map.Activate());
  EXPECT_EQ(-1, map.Deactivate());
  EXPECT_EQ(0, map.Unregister()) << "not registered: nothing";
  map.GetActivationScript().name = "activate";
  map.GetActivationScript().SetChunk("return true", 11);
  map.GetPostLoadScript().name = "post";
  map.GetPostLoadScript().SetChunk("return true", 11);
  ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
  EXPECT_TRUE(map.IsRegistered());
  EXPECT_EQ(0, map.Register(nullptr, nullptr, 1)) << "registered: nothing";
  EXPECT_FALSE(world.GetScriptManager()->IsOpen()) << "closed after the activation script";
  ASSERT_EQ(0, map.Activate());
  // A second Activate is an error, unlike a second Register, which returns 0 and does nothing.
  EXPECT_EQ(-1, map.Activate());
  // Activation does not run the post-load script; it takes this separate call. The list below
  // shows each script once, so the repeated Register and Activate calls ran nothing again.
  map.RunPostLoadScript();
  EXPECT_EQ((std::vector<std::string>{"run:[Special: Activate]:activate", "run:[Special: Post-load]:post"}), Runs());
  ASSERT_EQ(0, map.Deactivate());
  EXPECT_FALSE(world.IsActive());
  ASSERT_EQ(0, map.Unregister());
  EXPECT_EQ(0, map.GetActiveLayerIds().GetCount());
}

TEST_F(MapTest, APassiveWorldRunsNoMapScripts) {
  // Both scripts have a chunk and would run in an ordinary world, so the empty list comes from the
  // passive start alone. Even the direct post-load call runs nothing.
  map.GetActivationScript().SetChunk("return true", 11);
  map.GetPostLoadScript().SetChunk("return true", 11);
  Start(true);
  map.RunPostLoadScript();
  EXPECT_TRUE(Runs().empty());
}

TEST_F(MapTest, TimersAndScriptsJoinTheWorldWithTheMap) {
  TERef timer, scriptRef;
  TECreateObject<TKZTimer>(timer);
  map.GetTimers().Add(timer.Get());
  // The script is added with id -1, and the lookups below use whatever id it has after Start.
  TKZScript* script = AddScript(-1, "x", scriptRef);
  Start();
  EXPECT_EQ(1, world.GetTimerManager().GetTimers().GetCount());
  EXPECT_EQ(1, world.GetTimerManager().GetWaitingCount());
  EXPECT_TRUE(timer.As<TKZTimer>()->IsActive());
  EXPECT_NE(nullptr, world.GetEntityManager().FindEntityById(script->id));
  // A timer in the map's list gets the world's script manager when the map joins, which its own
  // script links need in order to run.
  EXPECT_EQ(world.GetScriptManager(), timer.As<TKZTimer>()->scripts.GetScriptManager());
  ASSERT_EQ(0, map.Deactivate());
  ASSERT_EQ(0, map.Unregister());
  // Taking the map out empties both the timer list and the waiting list, and the script can no
  // longer be found by its id.
  EXPECT_EQ(0, world.GetTimerManager().GetTimers().GetCount());
  EXPECT_EQ(0, world.GetTimerManager().GetWaitingCount());
  EXPECT_EQ(nullptr, world.GetEntityManager().FindEntityById(script->id));
}

TEST_F(MapTest, ActivationAndDeactivationAreBroadcastToTheResourceManagersTarget) {
  // Keeps the codes in order of arrival, so the test can check that one activation is followed by
  // one deactivation and nothing else.
  class Target : public TEObject {
   public:
    void Notify(TENotifyMessage* message) override { codes.push_back(message->code); }
    std::vector<int32_t> codes;
  };
  class BroadcastingManager : public TKZResourceManager {
   public:
    TEObject* GetBroadcastTarget() override { return &target; }
    Target target;
  } resources;
  Start(false, nullptr, &resources);
  ASSERT_EQ(0, map.Deactivate());
  EXPECT_EQ((std::vector<int32_t>{TKZMap::kNotifyMapActivated, TKZMap::kNotifyMapDeactivated}),
            resources.target.codes);
  // The resource manager is a local of this test and is destroyed before the fixture's map, so the
  // map has to let go of it here.
  ASSERT_EQ(0, map.Unregister());
}

TEST_F(MapTest, RemovingAScriptDropsEveryLinkToIt) {
  TERef scriptRef, stateRef, timerRef;
  TKZScript* script = AddScript(40, "gone", scriptRef);
  map.CreateMapState(stateRef);
  Link(stateRef.As<TKZMapState>()->scripts.onEnable, 40);
  // This link names another script and has to survive the removal of script 40.
  Link(stateRef.As<TKZMapState>()->scripts.onDisable, 41);
  map.GetMapStates().AddState(stateRef.As<TKZMapState>());
  TECreateObject<TKZTimer>(timerRef);
  Link(timerRef.As<TKZTimer>()->scripts.onTick, 40);
  // The timer has to be in the map's list, because the removal below is called on the map and is
  // not told about the timer.
  map.GetTimers().Add(timerRef.Get());
  EXPECT_TRUE(map.HasScriptReference(timerRef.As<TKZTimer>(), script));
  map.RemoveScriptReferences(script);
  EXPECT_FALSE(map.HasScriptReference(timerRef.As<TKZTimer>(), script));
  EXPECT_EQ(0, stateRef.As<TKZMapState>()->scripts.onEnable.links.GetCount());
  EXPECT_EQ(1, stateRef.As<TKZMapState>()->scripts.onDisable.links.GetCount());
  // Only the links go; the script stays in the map's list. The lookup by name ignores case.
  EXPECT_EQ(script, map.FindScriptByName("GONE"));
  EXPECT_EQ(nullptr, map.FindScriptByName("other"));
}

// --- Map states -------------------------------------------------------------------------

TEST_F(MapTest, WithoutADefaultStateActivationSaysSo) {
  // The capture has to exist before Start, which writes the line.
  DebugCapture capture;
  Start();
  EXPECT_TRUE(capture.Contains(
      1, "The DEFAULT MapState could not be found. A DEFAULT MapState has been created."));
  EXPECT_EQ(nullptr, map.GetDefaultMapState()) << "the engine's map creates none";
}

TEST_F(MapTest, AStartStateBecomesTheEnabledDefaultAndRunsItsScripts) {
  DebugCapture capture;
  TERef first, second, scriptRef, disable;
  AddScript(40, "enable", scriptRef);
  AddScript(41, "disable", disable);
  map.CreateMapState(first);
  map.CreateMapState(second);
  // The two names differ only in case. The first state in the list is renamed to DEFAULT, and the
  // second keeps its name.
  first.As<TKZMapState>()->name = "start";
  second.As<TKZMapState>()->name = "Start";
  Link(first.As<TKZMapState>()->scripts.onEnable, 40);
  Link(first.As<TKZMapState>()->scripts.onDisable, 41);
  Link(first.As<TKZMapState>()->scripts.onDisable, 99);  // no such script: dropped when attached
  map.GetMapStates().AddState(first.As<TKZMapState>());
  map.GetMapStates().AddState(second.As<TKZMapState>());
  Start();
  TKZMapState* state = map.GetDefaultMapState();
  ASSERT_EQ(first.Get(), state);
  EXPECT_STREQ("DEFAULT", state->name.CStr());
  EXPECT_STREQ("Start", second.As<TKZMapState>()->name.CStr());
  EXPECT_TRUE(state->IsEnabled());
  EXPECT_TRUE(capture.Contains(4, "Corrupt script link in map - needs resave!"));
  // Link 41 stays and link 99 is gone.
  EXPECT_EQ(1, state->scripts.onDisable.links.GetCount());
  // The state was enabled during Start, which ran its script once.
  EXPECT_EQ(std::vector<std::string>{"run:OnEnable:enable"}, Runs());
  state->Enable();  // enabled already: nothing runs
  EXPECT_EQ(1u, Runs().size());
  state->Disable();
  state->Disable();  // disabled already: nothing runs
  EXPECT_EQ((std::vector<std::string>{"run:OnEnable:enable", "run:OnDisable:disable"}), Runs());
  // This is the third run. The count is still 3 after deactivation, which shows that the disable
  // script did not run then.
  state->Enable();
  // The world closes its script manager before the map detaches its states:
  // the state is disabled on the way out without running its script.
  ASSERT_EQ(0, map.Deactivate());
  EXPECT_FALSE(state->IsEnabled());
  EXPECT_FALSE(state->IsAttached());
  EXPECT_EQ(3u, Runs().size());
  // Enable needs an attached state; on a detached one it leaves the flag off.
  state->Enable();  // detached: nothing
  EXPECT_FALSE(state->IsEnabled());
}

TEST_F(MapTest, MapStateNamesAndNewStates) {
  TKZMapState state;
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&state, "Name", &word));
  EXPECT_STREQ("Untitled", reinterpret_cast<const char*>(word));
  // An emptied name still reads as "Untitled" through the property, so an editor does not show a
  // blank.
  state.name = "";
  ASSERT_TRUE(GetObjectProperty(&state, "Name", &word));
  EXPECT_STREQ("Untitled", reinterpret_cast<const char*>(word));
  ASSERT_TRUE(GetObjectProperty(&state, "Scripts", &word));
  // The word is the address of the state's own member, not of a copy, so edits made through the
  // property reach the state.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&state.scripts), word);
  // The map has to be active first, so that the new state is attached as soon as it is added.
  Start();
  TKZMapState* added = map.AddNewMapState();
  ASSERT_NE(nullptr, added);
  EXPECT_STREQ("Untitled", added->name.CStr());
  EXPECT_TRUE(added->IsAttached());
  EXPECT_EQ(1, map.GetMapStates().GetStates().GetCount());
  // The test holds no reference of its own to the state, so the pointer is not used after this
  // call.
  map.RemoveMapState(added);
  EXPECT_EQ(0, map.GetMapStates().GetStates().GetCount());
}
