// The ship dock: its stored fields and degrees in the editor, and its zone
// in the world's list while its entity is active.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Components/ShipDock.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityManager.h"
#include "game/Components/tests/ComponentWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace shipdocktest {

TEST(ShipDockResource, StoredFieldsAndTheEditorsDegrees) {
  TShipDockComponentCR r;
  TShipDockComponentCR read;
  // The values differ from the defaults checked on r below (radius 3, threshold 0.4, steady 1), so
  // an entry that was skipped would show as a default.
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk()
                                    .Float(40, 5.0f)
                                    .Float(41, 1.0f)
                                    .Float(42, 0.2f)
                                    .Vec3(43, 1.0f, 2.0f, 3.0f)
                                    .Byte(44, 0)
                                    .Bytes()));
  EXPECT_EQ(read.radius, 5.0f);
  EXPECT_EQ(read.orientation, 1.0f);
  EXPECT_EQ(read.angleThreshold, 0.2f);
  EXPECT_EQ(read.centre.z, 3.0f);
  EXPECT_EQ(read.steady, 0);
  TShipDockComponentCR back;
  // Writing and reading into a fresh object shows that both directions agree on the entry ids.
  ASSERT_TRUE(ReadArchive(back, WriteArchive(read)));
  EXPECT_EQ(back.centre.y, 2.0f);
  EXPECT_EQ(back.steady, 0);
  EXPECT_EQ(r.radius, 3.0f);
  EXPECT_EQ(r.angleThreshold, 0.4f);
  EXPECT_EQ(r.steady, 1);

  // The property is typed in degrees while the field holds radians, so 90 is stored as pi / 2.
  // This uses r, whose threshold is still the default that the next check needs.
  EXPECT_TRUE(SetObjectProperty(&r, "Orientation", PropertyWordFromFloat(90.0f)));
  EXPECT_NEAR(r.orientation, 1.5707964f, 1e-6f);
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(&r, "Angle Threshold", &word));
  // The getter converts the other way: 0.4 radians reads as about 22.92 degrees.
  EXPECT_NEAR(FloatFromPropertyWord(word), 0.4f * 180.0f / 3.1415927f, 1e-4f);
  TDockingZone zone;
  r.BuildDockingZone(&zone);
  // The zone takes its direction from the 90 degrees set above, which turns it from +z to +x.
  EXPECT_NEAR(zone.direction.x, 1.0f, 1e-6f);
  EXPECT_NEAR(zone.direction.z, 0.0f, 1e-6f);
  // A negative radius is accepted by the setter but stored as 0, so the call still returns true.
  EXPECT_TRUE(SetObjectProperty(&r, "Radius", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(r.radius, 0.0f);
}

class Docked : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced; }
};

// Stands in for the world's zone list. It is global because the service callbacks capture nothing,
// and it does not own the zones it points to.
std::vector<TDockingZone*> g_zones;

class ShipDockWorld : public WorldFixture {
 protected:
  void SetUp() override {
    mapEdge = 64;
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterShipDockClasses();
    g_zones.clear();
    TDockingZoneServices services;
    // Adds without looking for duplicates, so a zone listed twice would make the size 2 and fail
    // the checks for 1.
    services.add = [](TKZWorld*, TDockingZone* zone) { g_zones.push_back(zone); };
    services.remove = [](TKZWorld*, TDockingZone* zone) {
      if (auto at = std::find(g_zones.begin(), g_zones.end(), zone); at != g_zones.end()) g_zones.erase(at);
    };
    SetDockingZoneServices(services);
    dock = componentworld::ListComponent<TShipDockComponentCR>(resource, 1);
    dock->centre = {0.0f, 0.0f, 2.0f};
    Start();
  }
  void TearDown() override {
    // The entity leaves while the callbacks are still installed, so its zone can be taken off the
    // list. Only then are the services reset and the world torn down.
    componentworld::TakeOut(world, owner);
    SetDockingZoneServices(TDockingZoneServices{});
    WorldFixture::TearDown();
  }
  TLocalEntityResource resource;
  TShipDockComponentCR* dock = nullptr;
  TERef owner;
};

TEST_F(ShipDockWorld, AnActiveDocksZoneIsListedOnceAndPlacedByItsOwner) {
  owner = Adopted(new Docked);
  auto* entity = owner.As<Docked>();
  ASSERT_EQ(entity->BindResource(&resource), 0);
  entity->worldTransform.position = {10.0f, 1.0f, 20.0f};
  // A quarter turn about Y: local +z points along world +x.
  entity->worldTransform.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
  ASSERT_EQ(g_zones.size(), 1u);
  TDockingZone* zone = g_zones[0];
  EXPECT_EQ(zone->owner, entity);
  TEVector3 centre, direction;
  zone->GetWorldPlacement(&centre, &direction);
  // The dock's centre (0, 0, 2) turns to (2, 0, 0) and is added to the owner's (10, 1, 20), giving
  // x = 12 and z = 20.
  EXPECT_NEAR(centre.x, 12.0f, 1e-5f);
  EXPECT_NEAR(centre.z, 20.0f, 1e-5f);
  EXPECT_NEAR(direction.x, 1.0f, 1e-5f);
  // Deactivated: gone; active again: listed once.
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
  EXPECT_TRUE(g_zones.empty());
  // The fixture's reference keeps the entity alive after its removal, so the same one can enter
  // again. A size of 1 shows that its zone was added anew without a leftover.
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
  EXPECT_EQ(g_zones.size(), 1u);
}

}  // namespace shipdocktest
