/*
 * Checks how the engine core starts and stops, and which classes it registers. Recording hooks
 * stand in for the sound, effects and network steps and write to one shared log, so a test can
 * compare the order of steps and make a chosen one fail. The fixture installs the hooks before a
 * test and afterwards shuts the core down until its count is zero, then checks that the base
 * library and render engine counts are back where they began. The class tests start the core and
 * compare what it registered with a table whose order matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStream.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/World/KZResource.h"
#include "kz/Core/KZModule.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZSimulation.h"
#include "render/Module/RenderModule.h"

namespace {

// Records the module steps the engine core runs and lets one fail.
struct ModuleLog {
  std::vector<const char*> steps;
  // Ids in the order they were reported, which the table order test depends on.
  std::vector<uint32_t> registered;
  // Positive, so it counts as success yet differs from the 0 of a repeated start; a test can then
  // see that the first start passes the sound module's result on.
  int32_t soundResult = 3;
  int32_t effectsResult = 0;
  int32_t soundShutdownResult = 0;
  int32_t renderCount = 0;  // the render engine's count before the test
};
// The hooks capture nothing and reach the log through this pointer, so it has to be set for as
// long as any of them can run.
ModuleLog* g_log = nullptr;

TKZEngineModuleHooks RecordingHooks() {
  TKZEngineModuleHooks hooks;
  // The render engine starts before the effects and stops after them.
  hooks.startupEffects = [] {
    // No hook reports the render engine, so its state is worked out here: a count above the one
    // noted before the test means it was started before the effects.
    g_log->steps.push_back(GetRenderEngineModuleCount() > g_log->renderCount ? "render" : "no render");
    g_log->steps.push_back("effects");
    return g_log->effectsResult;
  };
  hooks.startupSound = [] { g_log->steps.push_back("sound"); return g_log->soundResult; };
  hooks.shutdownSound = [] { g_log->steps.push_back("~sound"); return g_log->soundShutdownResult; };
  hooks.shutdownEffects = [] { g_log->steps.push_back("~effects"); return int32_t{0}; };
  hooks.shutDownNetworkThread = [] {
    // The same check in reverse. This is the last hook to run, so the count must already be back
    // at its starting value.
    g_log->steps.push_back(GetRenderEngineModuleCount() == g_log->renderCount ? "~render" : "render still up");
    g_log->steps.push_back("~network");
  };
  hooks.classRegistered = [](uint32_t id) { g_log->registered.push_back(id); };
  return hooks;
}

class EngineModule : public ::testing::Test {
 protected:
  // The counts are noted before anything starts, since other tests in the same process may have
  // left them above zero.
  void SetUp() override {
    g_log = &log_;
    log_.renderCount = GetRenderEngineModuleCount();
    TKZEngineModuleHooks hooks = RecordingHooks();
    SetEngineModuleHooks(&hooks);
    baseCount_ = GetBaseLibraryStartupCount();
  }
  void TearDown() override {
    while (GetEngineCoreStartupCount() > 0) ShutdownEngineCore();
    // Hooks and log go only after the loop above, because the shut-down steps still write to the
    // log.
    SetEngineModuleHooks(nullptr);
    g_log = nullptr;
    // A test that starts the core and leaves it running is balanced by the loop, so a difference
    // here means a start or stop step was missed.
    EXPECT_EQ(GetBaseLibraryStartupCount(), baseCount_);
    EXPECT_EQ(GetRenderEngineModuleCount(), log_.renderCount);
  }
  ModuleLog log_;
  int32_t baseCount_ = 0;
};

TEST_F(EngineModule, CountedStartupOnlyFirstAndLastDoWork) {
  EXPECT_EQ(StartupEngineCore(), 3);  // the sound module's result
  TKZSPContentPackManager* manager = GetContentPackManager();
  ASSERT_NE(manager, nullptr);
  // The later starts only raise the count: they return 0 instead of 3, and the log stays at three
  // entries.
  EXPECT_EQ(StartupEngineCore(), 0);
  EXPECT_EQ(StartupEngineCore(), 0);
  EXPECT_EQ(GetEngineCoreStartupCount(), 3);
  const std::vector<const char*> started = {"render", "effects", "sound"};
  EXPECT_EQ(log_.steps, started);

  // Two of three starts are undone, which leaves a count of 1, so no step may run yet.
  EXPECT_EQ(ShutdownEngineCore(), 0);
  EXPECT_EQ(ShutdownEngineCore(), 0);
  EXPECT_EQ(GetContentPackManager(), manager);  // survives until the last shut-down
  EXPECT_EQ(log_.steps.size(), 3u);

  EXPECT_EQ(ShutdownEngineCore(), 0);
  EXPECT_EQ(GetContentPackManager(), nullptr);
  // Effects start before sound, so sound stops first; the render engine started before both and
  // stops after them.
  const std::vector<const char*> all = {"render", "effects", "sound", "~sound", "~effects", "~render", "~network"};
  EXPECT_EQ(log_.steps, all);
  EXPECT_EQ(GetEngineCoreStartupCount(), 0);
  // An unmatched shut-down neither counts below zero nor runs the steps again.
  EXPECT_EQ(ShutdownEngineCore(), 0);
  EXPECT_EQ(GetEngineCoreStartupCount(), 0);
  EXPECT_EQ(log_.steps.size(), all.size());
}

TEST_F(EngineModule, FailedModuleStartupLeavesCountAtZero) {
  // A negative result is a failure. Sound must then not be started, and what was already up has to
  // be taken down again.
  log_.effectsResult = -7;
  EXPECT_EQ(StartupEngineCore(), -7);
  EXPECT_EQ(GetEngineCoreStartupCount(), 0);
  EXPECT_EQ(GetContentPackManager(), nullptr);
  const std::vector<const char*> steps = {"render", "effects"};
  EXPECT_EQ(log_.steps, steps);
  // The base library was started before the failing step, so this shows that it was released; the
  // render engine's count is compared in TearDown.
  EXPECT_EQ(GetBaseLibraryStartupCount(), baseCount_);

  // The next call starts over.
  log_.effectsResult = 0;
  EXPECT_EQ(StartupEngineCore(), 3);
  EXPECT_EQ(GetEngineCoreStartupCount(), 1);
}

TEST_F(EngineModule, FailedShutdownStepStopsTheLaterSteps) {
  ASSERT_EQ(StartupEngineCore(), 3);
  // Removes the start-up entries, so the log holds the shut-down steps alone.
  log_.steps.clear();
  log_.soundShutdownResult = -2;
  EXPECT_EQ(ShutdownEngineCore(), -2);
  // Neither the effects nor the network step may follow the failed one, yet the content pack
  // manager is gone all the same.
  const std::vector<const char*> steps = {"~sound"};
  EXPECT_EQ(log_.steps, steps);
  EXPECT_EQ(GetContentPackManager(), nullptr);
  // The sound module failed before the base library's and the render
  // engine's steps; balance them here.
  ShutdownBaseLibrary();
  ShutdownRenderEngineModule();
}

TEST_F(EngineModule, GoalGraphChannelsEnteredDisabled) {
  ASSERT_GE(StartupEngineCore(), 0);
  const char* names[] = {"GoalGraph", "GoalGraphSearch", "GoalGraphSearchOutgoing"};
  // Expected fast slots in the order of the names; the first channel has none and is found by name
  // alone.
  const int32_t slots[] = {kDebugNoFastSlot, 11, 12};
  for (int i = 0; i < 3; ++i) {
    const TEDebugChannel* channel = FindDebugChannel(names[i]);
    ASSERT_NE(channel, nullptr) << names[i];
    EXPECT_EQ(channel->state, kDebugChannelDisabled) << names[i];
    EXPECT_EQ(channel->fastSlot, slots[i]) << names[i];
  }
  // Reads the state through the slot number as well, since it has to agree with the state kept in
  // the channel.
  EXPECT_EQ(GetDebugChannelSlotState(11), kDebugChannelDisabled);
  EXPECT_EQ(GetDebugChannelSlotState(12), kDebugChannelDisabled);
}

// One expected registration. The rows stand in registration order with a base ahead of its derived
// classes: 0x4000306 precedes 0x4000301, which derives from it. Some bases, such as 0x410001, lie
// outside the table.
struct ClassRow {
  uint32_t id;
  uint32_t baseId;
  const char* name;
};

// Every class of the core's table that exists, with its direct base.
const ClassRow kCoreClasses[] = {
    {0x4000300, TEObject::kClassId, "TKZThreadCommandData"},
    {0x4000306, 0x4000300, "TKZFileTCD"},
    {0x4000302, 0x4000300, "TKZNewMapTCD"},
    {0x4000301, 0x4000306, "TKZLoadMapTCD"},
    {0x4000303, 0x4000306, "TKZSaveMapTCD"},
    {0x4000304, 0x4000306, "TKZLoadGameTCD"},
    {0x4000305, 0x4000306, "TKZSaveGameTCD"},
    {0x4000308, 0x4000300, "TKZRegisterMapTCD"},
    {0x400030A, 0x4000300, "TKZActivateMapTCD"},
    {0x4000309, 0x4000300, "TKZLoadLanguageTCD"},
    {0x400030B, 0x4000300, "TKZStartSimulationTCD"},
    {0x400030C, 0x4000306, "TKZLoadResourcePackTCD"},
    {0x4000310, 0x4000300, "TKZDecompressResourcePackTCD"},
    {0x400031E, 0x4000300, "TKZDecompressResourcePackPartTCD"},
    {0x400030E, 0x4000306, "TKZRegisterResourcePackTCD"},
    {0x400030F, 0x4000300, "TKZUnloadResourcePackTCD"},
    {0x400031D, 0x4000300, "TKZProcessSimulationTCD"},
    {0x4000003, TEObject::kClassId, "TKZEntity"},
    {0x400001A, TEObject::kClassId, "TKZResourcePack"},
    {0x400001E, TEObject::kClassId, "TKZResourcePackItem"},
    {0x4000311, TEObject::kClassId, "TKZResourcePackDependency"},
    {0x4000312, TEObjectList::kClassId, "TKZResourcePackDependencyList"},
    {0x40000C0, TEObject::kClassId, "TKZResourcePackLanguageFile"},
    {0x40000C1, TEObjectList::kClassId, "TKZResourcePackLanguageFileList"},
    {0x40000CB, TEObject::kClassId, "TKZResourcePackLoader"},
    {0x40000CC, TEObject::kClassId, "TKZResourcePackRPL"},
    {0x40000CD, TEObjectList::kClassId, "TKZResourcePackListRPL"},
    {0x40000CF, TEObject::kClassId, "TKZResourcePackLoadResults"},
    {0x40000CE, TEObject::kClassId, "TKZMapLoadResults"},
    {0x4000057, TEObject::kClassId, "TKZCategory"},
    {0x4000055, TEObject::kClassId, "TKZClientSimulationData"},
    {0x4000015, TEObject::kClassId, "TKZSimulationData"},
    {0x4000093, TEObject::kClassId, "TKZClientCommand"},
    {0x4000092, TEObjectList::kClassId, "TKZClientCommandList"},
    {0x40000A6, TEObject::kClassId, "TKZServerCommand"},
    {0x40000A5, TEObjectList::kClassId, "TKZServerCommandList"},
    {0x40000A3, TEObject::kClassId, "TKZPropertyList"},
    {0x40000A4, 0x40000A3, "TKZRegistry"},
    {0x400009A, TEObject::kClassId, "TKZScriptTrigger"},
    {0x400009B, TEObjectList::kClassId, "TKZScriptTriggerList"},
    {0x400009C, TEObject::kClassId, "TKZScriptTriggerLink"},
    {0x400009F, TEObjectList::kClassId, "TKZScriptTriggerLinkList"},
    {0x4000098, TEObject::kClassId, "TKZScriptControl"},
    {0x4000099, TEObjectList::kClassId, "TKZScriptControlList"},
    {0x4000401, 0x4000098, "TKZTimerSC"},
    {0x4000400, 0x4000003, "TKZTimer"},
    {0x4000702, TEObject::kClassId, "TKZSaveGameIndex"},
    {0x4000018, 0x41010b, "TKZResourceManager"},
    {0x40000D4, TEObject::kClassId, "TKZStatisticCollector"},
    {0x4000101, TEObject::kClassId, "TKZLayerStateManager"},
    {0x4000059, 0x410001, "TKZCamera"},
    {0x400A009, 0x4000093, "TKZClientEntityEventCommand"},
    {0x400A080, 0x4000093, "TKZGameEndsCommand"},
};

TEST_F(EngineModule, EveryCoreClassCreatableByIdWithItsBase) {
  ASSERT_GE(StartupEngineCore(), 0);
  for (const ClassRow& row : kCoreClasses) {
    // Names the row in each failure message, as the checks in the loop would otherwise look alike.
    SCOPED_TRACE(row.name);
    TERef object;
    ASSERT_EQ(CreateObjectByClassId(row.id, object), S_OK);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetClassId(), row.id);
    EXPECT_EQ(object->GetBaseClassId(), row.baseId);
    EXPECT_STREQ(object->GetClassName(), row.name);
    // The slot must be the only owner; a higher count would mean that the creator kept its own
    // reference and leaked the object.
    EXPECT_EQ(object->GetRefCount(), 1);
    uint32_t base = 0;
    // The base can also be looked up by id without an object, and both answers have to agree.
    ASSERT_EQ(GetBaseClassId(row.id, &base), S_OK);
    EXPECT_EQ(base, row.baseId);
    EXPECT_TRUE(object->IsKindOf(TEObject::kClassId));
    // Written in lower case on purpose, because class names are matched without regard to case.
    EXPECT_TRUE(object->IsKindOfName("teobject"));
  }
  // The abstract resource base is never registered.
  TERef none;
  EXPECT_TRUE(Failed(CreateObjectByClassId(0x400005F, none)));
  EXPECT_FALSE(none);
}

TEST_F(EngineModule, ListsReadAsResourcesKeepTheEngineResourceKinds) {
  ASSERT_GE(StartupEngineCore(), 0);
  TERef entityResource;
  ASSERT_EQ(CreateObjectByClassId(TKZEntityResource::kClassId, entityResource), S_OK);
  // Written as a plain object list but read back as a resource list, so the reader meets an item
  // whose class only the engine core knows.
  TEObjectList written;
  written.Add(entityResource.Get());
  TEMemoryStream archive;
  {
    TEWriteStorageStream writer(&archive);
    // The key 21 has to be the same in the reader below, or the list would not be found.
    writer.SerializeEmbedded(&written, nullptr, 21);
    ASSERT_EQ(writer.Complete(), S_OK);
  }
  // Writing left the position at the end, so the stream is rewound before reading.
  archive.SetPosition(0);
  TEResourceList list;
  TEReadStorageStream reader(&archive);
  reader.SerializeEmbedded(&list, nullptr, 21);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_TRUE(list.GetResource(0)->IsKindOf(TKZEntityResource::kClassId));
  // The engine's abstract base still creates nothing.
  TERef none;
  EXPECT_TRUE(Failed(CreateObjectByClassId(TKZResource::kClassId, none)));
}

TEST_F(EngineModule, RegistrationFollowsTheTableOrder) {
  ASSERT_GE(StartupEngineCore(), 0);
  // Every class of the table is registered, in the table's order (other
  // tests of this binary may have added registrations of their own).
  size_t next = 0;
  // Moves on only when the awaited row turns up and skips other ids. If A and C are awaited, then
  // A, B, C gives 2, while C, A gives 1 and fails.
  for (uint32_t id : log_.registered)
    if (next < std::size(kCoreClasses) && id == kCoreClasses[next].id) ++next;
  // On success next equals the table's size, so the message falls back to row 0 to keep the index
  // in range.
  EXPECT_EQ(next, std::size(kCoreClasses)) << "first missing or out of order: " << kCoreClasses[next < std::size(kCoreClasses) ? next : 0].name;
  // Bases inside the engine core come before the classes derived from them.
  for (size_t i = 0; i < std::size(kCoreClasses); ++i)
    for (size_t j = i + 1; j < std::size(kCoreClasses); ++j)
      EXPECT_NE(kCoreClasses[i].baseId, kCoreClasses[j].id) << kCoreClasses[i].name;
}

TEST_F(EngineModule, CreatorReleasesWhatTheSlotHeld) {
  ASSERT_GE(StartupEngineCore(), 0);
  TKZPropertyList* held = new TKZPropertyList;
  TERef slot;
  slot.Adopt(held);
  held->AddRef();  // keep it alive to watch its count
  ASSERT_EQ(held->GetRefCount(), 2);
  // The slot is already occupied here. Creating into it must drop the old reference, taking the
  // count from 2 to 1, and not simply overwrite the pointer.
  ASSERT_EQ(CreateObjectByClassId(TKZRegistry::kClassId, slot), S_OK);
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_EQ(slot->GetRefCount(), 1);
  EXPECT_NE(slot.Get(), held);
  // TKZRegistry derives from TKZPropertyList, so the base's name matches too; an unrelated class
  // or a null name must give false.
  EXPECT_TRUE(slot->IsKindOfName("tkzpropertylist"));
  EXPECT_FALSE(slot->IsKindOfName("TEObjectList"));
  EXPECT_FALSE(slot->IsKindOfName(nullptr));
  // Gives up the reference taken above, which is the last one now that the slot holds another
  // object.
  held->Release();
}

}  // namespace
