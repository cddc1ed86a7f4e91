/*
 * Runs the ambient effects functions against a fake plug-in library made of plain functions, so no
 * real library is needed. The fixture installs a loader table whose load, lookup and unload
 * entries work on one global record; a test sets that record's switches before loading to choose
 * how the library behaves. Loading fills the factory with the functions looked up, and creating a
 * manager then yields either the plug-in's object or the dummy. The checks compare the record's
 * counters, the factory's fields and the manager's class.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "base/Text/EString.h"
#include "game/App/Display/AmbientEffects.h"
#include "testsupport/TempGameFolder.h"

namespace {

constexpr const char* kBasePath = "C:\\";

// A manager as the plug-in would make it.
class PluginManager : public TamBXManagerBase {
  // The id differs from the dummy's, so a check on the dummy's class id tells the two kinds of
  // manager apart.
  TE_CLASS_INFO(PluginManager, TamBXManagerBase, 0x7F4601)

 public:
  void StartEffects() override { ++starts; }
  void StopEffects() override { ++stops; }
  void PlayAmbientEffect(const TAmbientEffectRequest&) override {}
  void UpdateAmbientFrame(const TAmbientFrame&) override {}
  bool IsAmbientActive() override { return true; }
  bool IsPluginObject() override { return true; }
  int32_t starts = 0;
  int32_t stops = 0;
};

// What the fake plug-in library does and saw.
struct FakePlugin {
  bool loadable = true;
  bool hasTest = true;
  int32_t testAnswer = 0;
  int32_t loads = 0;
  int32_t tests = 0;
  int32_t creates = 0;
  int32_t destroys = 0;
  int32_t unloads = 0;
  std::string loadedPath;
};
FakePlugin gPlugin;
// Only its address is used, as a non-null handle that FakeLookup and FakeUnload can recognise.
int gModule;

int32_t FakeTest() {
  ++gPlugin.tests;
  return gPlugin.testAnswer;
}
// Hands the new object's reference to the caller through the out pointer; FakeDestroy drops it and
// clears that pointer.
void FakeCreate(TamBXManagerBase** manager) {
  ++gPlugin.creates;
  *manager = new PluginManager;
}
void FakeDestroy(TamBXManagerBase** manager) {
  ++gPlugin.destroys;
  (*manager)->Release();
  *manager = nullptr;
}

void* FakeLoad(const char* path) {
  ++gPlugin.loads;
  gPlugin.loadedPath = path;
  return gPlugin.loadable ? &gModule : nullptr;
}
// A null answer means that the export does not exist, which hasTest = false produces for the test
// function alone. The functions are cast to one common pointer type, so each must be cast back to
// its own signature before it is called.
TAmbientProc FakeLookup(void* module, const char* name) {
  EXPECT_EQ(module, &gModule);
  if (!std::strcmp(name, "KESTRUN_TEST_AMBX"))
    return gPlugin.hasTest ? reinterpret_cast<TAmbientProc>(&FakeTest) : nullptr;
  if (!std::strcmp(name, "KESTRUN_CREATE_MANAGER")) return reinterpret_cast<TAmbientProc>(&FakeCreate);
  if (!std::strcmp(name, "KESTRUN_DESTROY_MANAGER")) return reinterpret_cast<TAmbientProc>(&FakeDestroy);
  return nullptr;
}
bool FakeUnload(void* module) {
  ++gPlugin.unloads;
  return module == &gModule;
}

// A game folder, optionally with the plug-in file, and the fake loader.
class AmbientTest : public ::testing::Test {
 protected:
  AmbientTest() {
    // The record is global and outlives a test, so counters and switches left by the previous one
    // are wiped first.
    gPlugin = FakePlugin{};
    // Static because its address is handed over and is still used after this constructor returns.
    static const TAmbientLibraryLoader loader{&FakeLoad, &FakeLookup, &FakeUnload};
    SetAmbientLibraryLoader(&loader);
  }
  ~AmbientTest() override {
    // The shutdown comes before the loader is taken away, so that a loaded fake is unloaded
    // through FakeUnload. Tests that have already shut down come through here again with a null
    // manager and no factory.
    ShutdownAmbientEffects(&manager_);
    DestroyAmbientFactory();
    SetAmbientLibraryLoader(nullptr);
  }
  void PutPlugin() { folder_.MakeFile("amBXData/amBXVTExperience.dll"); }

  testsupport::TempGameFolder folder_;
  TamBXManagerBase* manager_ = nullptr;
};

TEST(AmbientRequest, LayoutAndScriptRequests) {
  // The path takes 264 bytes, 263 characters and the terminator, and the fields after it follow at
  // steps of four without padding.
  EXPECT_EQ(offsetof(TAmbientEffectRequest, kind), 264u);
  EXPECT_EQ(offsetof(TAmbientEffectRequest, first), 268u);
  EXPECT_EQ(offsetof(TAmbientEffectRequest, second), 272u);
  EXPECT_EQ(offsetof(TAmbientEffectRequest, reserved), 276u);
  const TAmbientEffectRequest request = TAmbientEffectRequest::PlayScript("C:\\amBXData\\LoadScreen.xml");
  EXPECT_STREQ(request.scriptPath, "C:\\amBXData\\LoadScreen.xml");
  EXPECT_EQ(request.kind, 3);
  // isinf accepts either sign, hence the extra comparison for positive infinity.
  EXPECT_TRUE(std::isinf(request.first) && request.first > 0);
  EXPECT_TRUE(std::isinf(request.second) && request.second > 0);
  // A path that does not fit is cut and stays terminated.
  const std::string longPath(400, 'p');
  const TAmbientEffectRequest cut = TAmbientEffectRequest::PlayScript(longPath.c_str());
  EXPECT_EQ(std::strlen(cut.scriptPath), 263u);
  EXPECT_EQ(std::strlen(TAmbientEffectRequest::PlayScript(nullptr).scriptPath), 0u);
}

TEST(AmbientDummy, ClassInfoAndRegistration) {
  TamBXManagerDummy dummy;
  EXPECT_EQ(dummy.GetClassId(), 0x4600E3u);
  EXPECT_EQ(dummy.GetBaseClassId(), 0x4600E1u);
  EXPECT_STREQ(dummy.GetClassName(), "TamBXManagerDummy");
  // Names match whatever their case, and the base classes' names count as well.
  for (const char* name : {"TamBXManagerDummy", "tambxmanagerbase", "TEOBJECT"}) EXPECT_TRUE(dummy.IsKindOfName(name));
  EXPECT_FALSE(dummy.IsKindOfName("TamBXManagerFactory"));
  for (uint32_t id : {0x4600E3u, 0x4600E1u, 0x400009u}) EXPECT_TRUE(dummy.IsKindOf(id));
  // This id lies between the base's and the dummy's, so the match has to follow the class chain
  // and not a range of numbers.
  EXPECT_FALSE(dummy.IsKindOf(0x4600E2u));

  // Creation by id finds the class through its registration, so this has to come first.
  RegisterAmbientEffectsClasses();
  TERef created;
  ASSERT_EQ(CreateObjectByClassId(0x4600E3, created), S_OK);
  EXPECT_NE(created.As<TamBXManagerDummy>(), nullptr);
  EXPECT_EQ(created->GetRefCount(), 1);
}

TEST_F(AmbientTest, WithoutThePluginFileEveryoneGetsTheDummy) {
  // Effects are switched on here, so the dummy results from the missing file alone.
  StartAmbientEffects(kBasePath, true, &manager_);
  TamBXManagerFactory* factory = FindAmbientFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(gPlugin.loads, 0) << "no file, no load";
  // The attempt is recorded even though nothing was loaded, and the dummy is counted in managers
  // like a plug-in object.
  EXPECT_EQ(factory->attempted, 1);
  EXPECT_EQ(factory->loaded, 0);
  EXPECT_EQ(factory->managers, 1);
  ASSERT_NE(manager_, nullptr);
  EXPECT_TRUE(manager_->IsKindOf(TamBXManagerDummy::kClassId));
  manager_->PlayAmbientEffect(TAmbientEffectRequest::PlayScript("C:\\amBXData\\Video\\x.bik.xml"));
  manager_->UpdateAmbientFrame(TAmbientFrame{1000, 33333, true});
  EXPECT_FALSE(manager_->IsAmbientActive());
  EXPECT_FALSE(manager_->IsPluginObject());

  ShutdownAmbientEffects(&manager_);
  EXPECT_EQ(manager_, nullptr);
  EXPECT_EQ(FindAmbientFactory(), nullptr);
}

TEST_F(AmbientTest, TheBuiltInLoaderLoadsNothing) {
  // With the file in place, the -1 below comes from the loader and not from a missing file.
  PutPlugin();
  SetAmbientLibraryLoader(nullptr);
  TamBXManagerFactory* factory = GetAmbientFactory();
  EXPECT_EQ(LoadAmbientPlugin(factory, kBasePath), -1);
  EXPECT_EQ(factory->loaded, 0);
  CreateAmbientManager(factory, &manager_);
  EXPECT_TRUE(manager_->IsKindOf(TamBXManagerDummy::kClassId));
}

TEST_F(AmbientTest, ALoadedAndEnabledPluginMakesTheManager) {
  PutPlugin();
  StartAmbientEffects(kBasePath, true, &manager_);
  TamBXManagerFactory* factory = FindAmbientFactory();
  EXPECT_EQ(gPlugin.loadedPath, "C:\\amBXData\\amBXVTExperience.dll");
  EXPECT_EQ(factory->loaded, 1);
  EXPECT_EQ(gPlugin.tests, 1);
  EXPECT_EQ(gPlugin.creates, 1);
  auto* plugin = dynamic_cast<PluginManager*>(manager_);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->starts, 1);
  EXPECT_TRUE(manager_->IsAmbientActive());

  // A second start (device re-creation) keeps the manager and starts it again.
  RestartAmbientEffects(&manager_);
  EXPECT_EQ(manager_, plugin);
  EXPECT_EQ(plugin->starts, 2);

  // The game's stop destroys it through the plug-in.
  StopAmbientEffects(&manager_);
  // Stopping gives up the manager but keeps the library loaded; the unload is counted only after
  // the full shutdown below.
  EXPECT_EQ(manager_, nullptr);
  EXPECT_EQ(gPlugin.destroys, 1);
  EXPECT_EQ(factory->managers, 0);
  EXPECT_EQ(factory->loaded, 1) << "the factory stays";

  ShutdownAmbientEffects(&manager_);
  EXPECT_EQ(gPlugin.unloads, 1);
  EXPECT_EQ(FindAmbientFactory(), nullptr);
}

TEST_F(AmbientTest, AmbientOffStillLoadsAndTestsButMakesTheDummy) {
  PutPlugin();
  StartAmbientEffects(kBasePath, false, &manager_);
  TamBXManagerFactory* factory = FindAmbientFactory();
  EXPECT_EQ(factory->loaded, 1);
  // The switch decides at creation, not at loading: the library is loaded and tested, yet its
  // create function is not called.
  EXPECT_EQ(factory->enabled, 0);
  EXPECT_EQ(gPlugin.tests, 1);
  EXPECT_EQ(gPlugin.creates, 0);
  ASSERT_NE(manager_, nullptr);
  EXPECT_TRUE(manager_->IsKindOf(TamBXManagerDummy::kClassId));

  // Destroying the dummy does not go through the plug-in.
  DestroyAmbientManager(factory, &manager_);
  EXPECT_EQ(manager_, nullptr);
  EXPECT_EQ(gPlugin.destroys, 0);
  EXPECT_EQ(factory->managers, 0);
  DestroyAmbientManager(factory, &manager_);  // nothing left: no count below zero
  EXPECT_EQ(factory->managers, 0);
}

TEST_F(AmbientTest, PluginFailuresLeaveTheFactoryUnloaded) {
  const struct {
    const char* name;
    bool loadable, hasTest;
    int32_t answer;
    // Zero where no handle was obtained; the two later failures happen with the library already
    // loaded, so it has to be unloaded once.
    int32_t unloads;
  } kCases[] = {
      {"library not loadable", false, true, 0, 0},
      {"test export missing", true, false, 0, 1},
      {"test answers negative", true, true, -1, 1},
  };
  PutPlugin();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    gPlugin = FakePlugin{};
    gPlugin.loadable = c.loadable;
    gPlugin.hasTest = c.hasTest;
    gPlugin.testAnswer = c.answer;
    TamBXManagerFactory* factory = GetAmbientFactory();
    EXPECT_EQ(LoadAmbientPlugin(factory, kBasePath), -1);
    EXPECT_EQ(factory->loaded, 0);
    EXPECT_EQ(factory->module, nullptr);
    // With the create function cleared, the creation below falls back to the dummy.
    EXPECT_EQ(factory->createFn, nullptr);
    EXPECT_EQ(gPlugin.unloads, c.unloads);
    CreateAmbientManager(factory, &manager_);
    EXPECT_TRUE(manager_->IsKindOf(TamBXManagerDummy::kClassId));
    DestroyAmbientManager(factory, &manager_);
    // Lets the next case begin with a new factory instead of this one's recorded attempt.
    DestroyAmbientFactory();
  }
}

TEST_F(AmbientTest, LoadUnloadAnswers) {
  PutPlugin();
  TamBXManagerFactory* factory = GetAmbientFactory();
  EXPECT_EQ(UnloadAmbientPlugin(factory), -1) << "nothing loaded";
  // Loading answers 0 also when the library is already there, and -1 on failure; unloading answers
  // 1 when it released something and -1 when there was nothing to release.
  EXPECT_EQ(LoadAmbientPlugin(factory, kBasePath), 0);
  EXPECT_EQ(LoadAmbientPlugin(factory, kBasePath), 0);
  EXPECT_EQ(gPlugin.loads, 1) << "a second load keeps the library";
  EXPECT_NE(factory->destroyFn, nullptr);
  EXPECT_EQ(UnloadAmbientPlugin(factory), 1);
  EXPECT_EQ(factory->attempted, 0);
  EXPECT_EQ(factory->destroyFn, nullptr);
  EXPECT_EQ(UnloadAmbientPlugin(factory), -1);
  EXPECT_EQ(UnloadAmbientPlugin(nullptr), -1);
  EXPECT_EQ(LoadAmbientPlugin(nullptr, kBasePath), -1);
}

TEST_F(AmbientTest, CreatingOverAnExistingManagerDestroysIt) {
  PutPlugin();
  TamBXManagerFactory* factory = GetAmbientFactory();
  ASSERT_EQ(LoadAmbientPlugin(factory, kBasePath), 0);
  CreateAmbientManager(factory, &manager_);
  ASSERT_NE(dynamic_cast<PluginManager*>(manager_), nullptr);
  // Changes only what is created next; the library stays loaded, so the existing object can still
  // be returned to it.
  factory->enabled = 0;
  CreateAmbientManager(factory, &manager_);
  EXPECT_EQ(gPlugin.destroys, 1) << "the plug-in's object went back to the plug-in";
  EXPECT_TRUE(manager_->IsKindOf(TamBXManagerDummy::kClassId));
  TamBXManagerBase* dummy = manager_;
  // The extra reference keeps the old dummy alive for the count check: 1 from creation, 2 here,
  // and back to 1 once the next creation releases it.
  dummy->AddRef();
  CreateAmbientManager(factory, &manager_);
  EXPECT_EQ(dummy->GetRefCount(), 1) << "the previous dummy was released";
  dummy->Release();
}

}  // namespace
