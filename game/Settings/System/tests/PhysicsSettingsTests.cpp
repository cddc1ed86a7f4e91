// Physics materials in the system pack's material library: their tables,
// the mass grading and its paired thresholds, resolving and releasing, the
// material link's index, defining materials in a physics world and choosing
// the impact sound against blocks and the terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "game/Settings/System/PhysicsSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/System/tests/SettingsTableCheck.h"
#include "kz/World/KZWorld.h"
#include "platform/Physics/PhysicsRecording.h"
#include "testsupport/ArchiveIO.h"

namespace {

// A sound-effect settings resource (the class the sound links accept).
class TSoundDouble : public TEDataResource {
  TE_CLASS_INFO(TSoundDouble, TEDataResource, 0x40000b0)
};

// A block entity whose resource names material `index`.
class TBlockDouble : public TEObject {
  // The class id is what makes the sound choice treat this object as a block. A plain TEObject
  // gets no sound.
  TE_CLASS_INFO(TBlockDouble, TEObject, kBlockEntityClassId)

 public:
  int32_t index = 0;
};

// The cast is unchecked, so this lookup may only receive TBlockDouble objects. SetUp installs it
// as the way to get a block's material index.
int32_t BlockIndex(TEObject* block) { return static_cast<TBlockDouble*>(block)->index; }

// Returns the value read back after the set rule has run, so callers compare against the adjusted
// number, such as 3499 for a requested 5000.
float PhysicsSettingsSetFloat(TEObject& object, const char* name, float v) {
  EXPECT_TRUE(SetObjectProperty(&object, name, PropertyWordFromFloat(v))) << name;
  uintptr_t word = 0;
  GetObjectProperty(&object, name, &word);
  return FloatFromPropertyWord(word);
}

// A game resource manager with its system pack, three materials in the
// material library and sound settings 101-103 (light, medium, heavy).
class PhysicsSettings : public ::testing::Test {
 protected:
  // The order matters: classes are registered before anything is created, the manager exists
  // before its system pack, and the library is fetched from that pack before materials go into it.
  void SetUp() override {
    RegisterResourceManagerClasses();
    RegisterObjectClass<TREResource>();  // the materials' base, for the library's reader
    RegisterPhysicsSettingsClasses();
    managerRef.Adopt(new TResourceManager);
    manager = managerRef.As<TResourceManager>();
    ASSERT_EQ(manager->CreateSystemPack(packRef), 0);
    // A borrowed pointer into the manager's system pack, usable while the fixture's references
    // keep the manager and the pack alive.
    library = manager->GetSystemPack()->GetPhysicsMaterialLibrary();
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->AttachToManager(manager), S_OK);
    // The order of adding fixes the indices the tests rely on: 0, 1 and 2. The local reference
    // ends with each pass, and the raw pointer stays usable because the library holds the
    // material.
    for (int32_t i = 0; i < 3; ++i) {
      TERef ref;
      ref.Adopt(new TPhysicsMaterialR);
      materials[i] = ref.As<TPhysicsMaterialR>();
      const char names[3][8] = {"Stone", "Wood", "Metal"};
      ASSERT_EQ(library->AddResource(materials[i], names[i]), S_OK);
    }
    // The ids 101, 102 and 103 follow the grade order, so grade g is id 101 + g. GiveSounds uses
    // the same formula, and the two must change together.
    for (int32_t i = 0; i < 3; ++i) {
      sounds[i].Adopt(new TSoundDouble);
      const char names[3][8] = {"[S]1", "[S]2", "[S]3"};
      ASSERT_EQ(manager->RegisterResource(static_cast<TEResource*>(sounds[i].Get()), names[i], 101 + i), S_OK);
    }
    // The lookup is installed through a free function and would outlive this fixture, so TearDown
    // sets it back to null.
    SetBlockMaterialIndexLookup(BlockIndex);
  }
  // Links are released while the sounds and the library still exist, since the members are
  // destroyed only after TearDown. The flag is tested first because releasing an unresolved
  // material returns E_FAIL.
  void TearDown() override {
    SetBlockMaterialIndexLookup(nullptr);
    for (TPhysicsMaterialR* material : materials)
      if (material->GetFlags() & TEResource::kFlagLinksResolved) material->ReleaseLinks();
  }

  // Material m's set b plays sounds 101-103.
  void GiveSounds(int32_t m, int32_t b) {
    // Only ids are stored here. The links get their targets in ResolveLinks, so sounds given to a
    // material that is already resolved stay silent until it is released and resolved again.
    TPhysicsMaterialImpactSounds* set = materials[m]->GetImpactSounds(b);
    for (int32_t grade = 0; grade < 3; ++grade) set->sounds[grade].SetResourceId(101 + grade);
  }
  TEObject* Sound(int32_t grade) { return sounds[grade].Get(); }

  TERef managerRef;
  TResourceManager* manager = nullptr;
  TERef packRef;
  TPhysicsMaterialLibrary* library = nullptr;
  TPhysicsMaterialR* materials[3] = {};
  TERef sounds[3];
};

// Covers the plain field tables. The library, the material link and the choice of sound are not
// table driven and have their own tests below.
TEST_F(PhysicsSettings, TablesDriveNamesClampsAndArchives) {
  using settingstest::CheckSettingsTable;
  CheckSettingsTable([] { return std::make_unique<TPhysicsMassDefinitions>(); }, TPhysicsMassDefinitions::kFields,
                     {"Light Mass Threshold", "Medium Mass Threshold"});
  CheckSettingsTable([] { return std::make_unique<TPhysicsMaterialR>(); }, TPhysicsMaterialR::kFields,
                     {"Density", "Restitution", "Restitution Combine Mode", "Dynamic Friction", "Static Friction",
                      "Friction Combine Mode"});
  CheckSettingsTable([] { return std::make_unique<TPhysicsMaterialImpactSounds>(); },
                     TPhysicsMaterialImpactSounds::kFields, {"Light SFX", "Medium SFX", "Heavy SFX"});
  CheckSettingsTable([] { return std::make_unique<TMinionPhysicsR>(); }, TMinionPhysicsR::kFields,
                     {"Kick Blast Frequency", "Kick Blast Radius", "Kick Blast Strength"});
}

// The thresholds stay at least 1 apart, and the edited one gives way. With medium at 3500 a light
// value of 5000 becomes 3499, and with light at 1000 a medium value of 500 becomes 1001.
TEST_F(PhysicsSettings, ThresholdsKeepEachOtherApartAndDensityIsAtLeastOne) {
  TPhysicsMassDefinitions masses;
  EXPECT_EQ(PhysicsSettingsSetFloat(masses, "Light Mass Threshold", 5000), 3499.0f);
  EXPECT_EQ(PhysicsSettingsSetFloat(masses, "Light Mass Threshold", -4), 0.0f);
  EXPECT_EQ(PhysicsSettingsSetFloat(masses, "Light Mass Threshold", 1000), 1000.0f);
  EXPECT_EQ(PhysicsSettingsSetFloat(masses, "Medium Mass Threshold", 500), 1001.0f);
  EXPECT_EQ(PhysicsSettingsSetFloat(masses, "Medium Mass Threshold", 9000), 9000.0f);

  // Density has a lower limit of 1, so 0.2 is raised to it, and restitution has an upper limit of
  // 1, so 1.5 is lowered to it.
  TPhysicsMaterialR material;
  EXPECT_EQ(PhysicsSettingsSetFloat(material, "Density", 0.2f), 1.0f);
  EXPECT_EQ(PhysicsSettingsSetFloat(material, "Restitution", 1.5f), 1.0f);
}

// A zero that was really stored must not turn into the constructor's half on reading. The target
// of the read starts with halves, so the zeros found in it come from the read.
TEST_F(PhysicsSettings, StoredMaterialWithoutFrictionsReadsZeroWhileANewOneHoldsAHalf) {
  TPhysicsMaterialR fresh;
  EXPECT_EQ(fresh.block.restitution, 0.5f);
  EXPECT_EQ(fresh.block.staticFriction, 0.5f);
  EXPECT_EQ(fresh.block.dynamicFriction, 0.5f);
  EXPECT_EQ(fresh.density, 1000.0f);

  TPhysicsMaterialR stored;
  // The two combine modes get different numbers so that swapping them in the writer or the reader
  // would show.
  stored.block = PhysicsMaterialDesc{0.0f, 0.0f, 0.0f, 2, 3};
  // 18 is the last of the 19 sets. Its neighbour 17 is checked as well and must still hold -1, the
  // id of a link that was never given one.
  stored.impactSounds[18].sounds[2].SetResourceId(77);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(stored);
  TPhysicsMaterialR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.block.restitution, 0.0f);
  EXPECT_EQ(back.block.staticFriction, 0.0f);
  EXPECT_EQ(back.block.dynamicFriction, 0.0f);
  EXPECT_EQ(back.block.restitutionCombine, 2);
  EXPECT_EQ(back.block.frictionCombine, 3);
  EXPECT_EQ(back.impactSounds[18].sounds[2].GetResourceId(), 77);
  EXPECT_EQ(back.impactSounds[17].sounds[2].GetResourceId(), -1);
  // Cut-off archives, seven bytes further each time, must end the read without a crash. Whether
  // the read reports success is left open.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    TPhysicsMaterialR partial;
    testsupport::ReadArchive(partial, bytes.data(), n);
  }

  // The library keeps its thresholds under id 50.
  library->massDefinitions.lightThreshold = 10.0f;
  TPhysicsMaterialLibrary copy;
  ASSERT_TRUE(testsupport::ReadArchive(copy, testsupport::WriteArchive(*library)));
  EXPECT_EQ(copy.massDefinitions.lightThreshold, 10.0f);
  // The medium threshold keeps its 3500 although light was set to 10 directly, which bypasses the
  // property rule.
  EXPECT_EQ(copy.massDefinitions.mediumThreshold, 3500.0f);
  EXPECT_EQ(copy.GetResources().GetCount(), 3);
  EXPECT_NE(copy.GetMaterial(2), nullptr);
}

// Resolving is a switch and not a counter: a second ResolveLinks fails, and a single successful
// ReleaseLinks is enough to clear the sound targets and the mass definitions.
TEST_F(PhysicsSettings, ResolvingTwiceFailsAndReleasingUnresolvedFailsButReleases) {
  GiveSounds(0, 1);
  TPhysicsMaterialR* stone = materials[0];
  EXPECT_EQ(stone->GetMassDefinitions(), nullptr);
  ASSERT_EQ(stone->ResolveLinks(), S_OK);
  // The address is compared, not the values: a resolved material points at the library's own
  // thresholds, so later edits to them are seen by the material.
  EXPECT_EQ(stone->GetMassDefinitions(), &library->massDefinitions);
  EXPECT_EQ(stone->impactSounds[1].sounds[1].GetTarget(), Sound(1));
  EXPECT_EQ(stone->ResolveLinks(), E_FAIL);
  EXPECT_EQ(stone->ReleaseLinks(), S_OK);
  EXPECT_EQ(stone->impactSounds[1].sounds[1].GetTarget(), nullptr);
  EXPECT_EQ(stone->GetMassDefinitions(), nullptr);
  EXPECT_EQ(stone->ReleaseLinks(), E_FAIL);
}

// Both thresholds belong to the lower grade: exactly 1000 is light and 1000.5 medium, exactly 3500
// is medium and 3501 heavy. The default thresholds are in force here.
TEST_F(PhysicsSettings, MassGradesChooseLightMediumOrHeavyAgainstABlock) {
  GiveSounds(0, 2);
  ASSERT_EQ(materials[0]->ResolveLinks(), S_OK);
  TBlockDouble block;
  // The block's material index selects the set of the sounding material, so 2 reaches the set
  // filled by GiveSounds(0, 2). No world is needed for a block, hence the null argument in these
  // calls.
  block.index = 2;
  const TEVector3 point = {1.0f, 0.0f, 1.0f};
  struct Case {
    float mass;
    int32_t grade;
  } cases[] = {{1000.0f, 0}, {1000.5f, 1}, {3500.0f, 1}, {3501.0f, 2}, {0.0f, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ChoosePhysicsImpactSound(&block, materials[0], c.mass, point, nullptr), Sound(c.grade)) << c.mass;

  // Other sets are silent; a set number outside the 19 plays nothing.
  block.index = 1;
  // Set 1 exists but was given no ids, so null here means an empty link and not a rejected index.
  EXPECT_EQ(ChoosePhysicsImpactSound(&block, materials[0], 10.0f, point, nullptr), nullptr);
  // -1 and 19 lie just outside the valid range 0 to 18 on either side, and 255 lies far beyond it.
  for (int32_t outside : {-1, 19, 255}) {
    block.index = outside;
    EXPECT_EQ(ChoosePhysicsImpactSound(&block, materials[0], 10.0f, point, nullptr), nullptr) << outside;
  }
  // Neither a block nor the terrain: no sound; an unresolved material none.
  TEObject stranger;
  EXPECT_EQ(ChoosePhysicsImpactSound(&stranger, materials[0], 10.0f, point, nullptr), nullptr);
  block.index = 2;
  EXPECT_EQ(ChoosePhysicsImpactSound(&block, materials[1], 10.0f, point, nullptr), nullptr);
  // Playing into a world without a scene drops the message quietly.
  TKZWorld world;
  // There is no result to compare. The test passes if the call returns.
  PlayPhysicsImpactSound(&block, materials[0], 10.0f, point, &world);
}

// Cells are found by rounding to the nearest integer, with halves going away from zero: -2.5 gives
// -3 and 2.5 gives 3. NaN and values too large for an int32_t have fixed results, because a plain
// C++ conversion of them is undefined.
TEST_F(PhysicsSettings, TerrainContactsReadTheSurfaceOfTheNearestCell) {
  EXPECT_EQ(ContactCell(-2.5f), -3);
  EXPECT_EQ(ContactCell(-2.4f), -2);
  EXPECT_EQ(ContactCell(2.5f), 3);
  EXPECT_EQ(ContactCell(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
  EXPECT_EQ(ContactCell(1e30f), INT32_MAX);

  GiveSounds(0, 2);
  ASSERT_EQ(materials[0]->ResolveLinks(), S_OK);
  TKZWorld world;
  TKZTerrainData data;
  TKZTerrainCreateRecord record;
  record.width = 8;
  record.depth = 8;
  ASSERT_EQ(data.Create(record), 0);
  // Cells are stored row by row, so row 1, column 3 is element 11 of the 8 by 8 grid. The surface
  // number sits from bit 16 upwards.
  data.GetCells()[1 * 8 + 3] = 5u << 16;  // row 1, column 3: surface 5
  world.GetTerrainObject().Bind(&data);
  TEObject* terrain = world.GetTerrain();
  const TEVector3 point = {2.5f, 0.0f, 0.6f};  // cell (3, 1); truncation would read (2, 0)
  // Without a surface table b is 0.
  GiveSounds(0, 0);
  // Set 0 received its ids after ResolveLinks, so its links have no targets yet and nothing is
  // chosen. After the release and second resolve the same call finds the light sound.
  EXPECT_EQ(ChoosePhysicsImpactSound(terrain, materials[0], 1.0f, point, &world), nullptr);
  materials[0]->ReleaseLinks();
  ASSERT_EQ(materials[0]->ResolveLinks(), S_OK);
  EXPECT_EQ(ChoosePhysicsImpactSound(terrain, materials[0], 1.0f, point, &world), Sound(0));

  auto table = std::make_unique<TKZTerrainSurfaceTable>();
  // Maps surface 5 to set 2, so the same contact point now leads to a different set than before.
  // The world takes ownership of the table.
  table->SetEntry(5, TKZTerrainSurface{2});
  world.SetTerrainSurfaceTable(std::move(table));
  // Emptying the light slot of set 0 makes the next check conclusive: Sound(0) can then only come
  // from set 2.
  materials[0]->impactSounds[0].sounds[0].Clear();
  EXPECT_EQ(ChoosePhysicsImpactSound(terrain, materials[0], 1.0f, point, &world), Sound(0)) << "set 2";
  const TEVector3 elsewhere = {0.0f, 0.0f, 0.0f};  // surface 0: no entry, b = 0 (now silent)
  EXPECT_EQ(ChoosePhysicsImpactSound(terrain, materials[0], 1.0f, elsewhere, &world), nullptr);
  // The terrain data is declared after the world and is destroyed before it, so the world must
  // drop its pointer first.
  world.GetTerrainObject().Bind(nullptr);
}

// Attach succeeds in each of the three cases, so its result says nothing about the index. An empty
// link reports 0, the same number as a link to the first material.
TEST_F(PhysicsSettings, LinkKeepsTheLibraryIndexOrMinusOne) {
  TEObject owner;
  TPhysicsMaterialRLink empty;
  EXPECT_EQ(empty.Attach(&owner, manager, nullptr), S_OK);
  EXPECT_EQ(empty.GetMaterialIndex(), 0);

  TPhysicsMaterialRLink metal;
  metal.SetTarget(materials[2]);
  EXPECT_EQ(metal.Attach(&owner, manager, nullptr), S_OK);
  EXPECT_EQ(metal.GetMaterialIndex(), 2);
  EXPECT_TRUE(metal.AcceptsResource(materials[2]));

  // A material registered with the manager but kept outside the library.
  TERef stray;
  // The stray is known to the manager under its own id but has no place in the library, which is
  // the case that yields -1.
  stray.Adopt(new TPhysicsMaterialR);
  ASSERT_EQ(manager->RegisterResource(stray.As<TEResource>(), "[X]Stray", 900), S_OK);
  TPhysicsMaterialRLink outside;
  outside.SetTarget(stray.As<TEResource>());
  EXPECT_EQ(outside.Attach(&owner, manager, nullptr), S_OK);
  EXPECT_EQ(outside.GetMaterialIndex(), -1);
  // The link lets go of the stray before the manager forgets it, the reverse of the order in which
  // they were set up.
  outside.Detach();
  manager->UnregisterResource(stray.As<TEResource>());
}

// A world of the recording physics back end, initialised.
class RecordingPhysicsWorld {
 public:
  // The physics system is reached through static calls, so only one of these objects should exist
  // at a time. The world can stay null, which is why the tests assert on it before use.
  RecordingPhysicsWorld() {
    PXCSystem::InitializePXC(plat::physics::Backend::kRecording);
    world = PXCSystem::CreateWorld();
    if (world) world->Init(PhysicsWorldDesc{});
  }
  // Shuts the whole physics system down, so the world pointer must not be used after this object
  // is gone.
  ~RecordingPhysicsWorld() { PXCSystem::ShutdownPXC(); }
  // The material calls the world's next step makes.
  std::vector<std::string> MaterialCalls() {
    // The log keeps growing, so its length before the step marks where the new entries begin.
    const size_t from = plat::physics::RecordingLog(PXCSystem::GetSdk()).size();
    // Material definitions reach the recorded log with a step. A step of 0 is enough to send them.
    world->Step(0);
    std::vector<std::string> calls;
    const std::vector<std::string>& log = plat::physics::RecordingLog(PXCSystem::GetSdk());
    for (size_t i = from; i < log.size(); ++i)
      if (log[i].find("Material") != std::string::npos) calls.push_back(log[i]);
    return calls;
  }
  TPXCWorld* world = nullptr;
};

// Library indices are used as the world's material indices. Those the world already has are
// updated in place, and the rest are created, so 0 and 1 give updates and 2 a create.
TEST_F(PhysicsSettings, WorldRedefinesWhatItKnowsAndDefinesTheRest) {
  materials[2]->block.restitution = 0.75f;
  RecordingPhysicsWorld physics;
  ASSERT_NE(physics.world, nullptr);
  physics.world->DefineMaterial(PhysicsMaterialDesc{});  // the world knows 0 and 1
  // The result is dropped: this step flushes the call from the definition above, which would
  // otherwise be counted among the three below.
  physics.MaterialCalls();
  DefinePhysicsMaterials(physics.world, library);
  const std::vector<std::string> calls = physics.MaterialCalls();
  ASSERT_EQ(calls.size(), 3u);
  // rfind with position 0 tests for a prefix. The trailing space keeps index 1 from also matching
  // 10 or 12.
  EXPECT_EQ(calls[0].rfind("updateMaterial 0 ", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1].rfind("updateMaterial 1 ", 0), 0u) << calls[1];
  EXPECT_EQ(calls[2].rfind("createMaterial 2 0.75 ", 0), 0u) << calls[2];
}

// A library of 65,536 entries has last index 0xFFFF. The definitions stop one earlier, at 0xFFFE,
// so the final entry is left out and 65,535 calls remain.
TEST_F(PhysicsSettings, LibraryBeyondSixteenBitsDefinesTheFirst65535) {
  // The same material 65,536 times: a 16-bit walk over it would never end.
  TERef many;
  many.Adopt(new TPhysicsMaterialLibrary);
  auto* big = many.As<TPhysicsMaterialLibrary>();
  // The entries are added straight to the list, without names or ids, so one material can stand in
  // it many times.
  for (int32_t i = 0; i < 0x10000; ++i) big->GetResources().Add(materials[0]);
  RecordingPhysicsWorld physics;
  ASSERT_NE(physics.world, nullptr);
  DefinePhysicsMaterials(physics.world, big);
  EXPECT_EQ(physics.world->GetLastMaterialIndex(), 0xFFFE);
  EXPECT_EQ(physics.MaterialCalls().size(), 0xFFFFu);
  // Empties the list in one call while the fixture's material is still alive.
  big->GetResources().RemoveFirst(big->GetResources().GetCount());
}

}  // namespace
