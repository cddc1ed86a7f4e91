// The physics module's class table as the program registers it: each class
// created by its id through the registry, of its base by id and by name, and
// with its own instance size.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/Object/EObject.h"
#include "game/Components/Triggerable.h"
#include "game/Objects/ObjectBase.h"
#include "game/Physics/DebrisComponents.h"
#include "game/Physics/FloatingDriver.h"
#include "game/Physics/PXObject.h"
#include "game/Physics/PhysicsClasses.h"
#include "game/Physics/PhysicsComponents.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "physics/PhysicsResources.h"

namespace physicsclasstests {

// Two passes share one list of rows. The first compares the module's own table with it by
// position, the second creates each class through the registry and asks the new object for its
// identity. A new class therefore needs a row here at the same place as in the table.
TEST(PhysicsClasses, EveryRowIsCreatedByIdAndIsKindOfItsBaseByIdAndName) {
  // These calls fill the registry that CreateObjectByClassId reads in the last loop, so they have
  // to come before it.
  RegisterObjectBaseClasses();
  RegisterTriggerableComponentClasses();
  RegisterPhysicsSettingsClasses();
  RegisterPhysicsResourceClasses();
  RegisterPhysicsModuleClasses();
  struct Row {
    uint32_t id;
    const char* name;
    uint32_t base;
    const char* baseName;
  };
  // The base names differ in case from row to row, as in "tobjectr" and "TLOCALVIEW", because
  // IsKindOfName has to match them whatever their case. The class names must be exact, since they
  // are also compared with GetClassName. Base 0x461041 is asked for both as "tlocalimage" and as
  // "TObjectI", and both have to answer.
  const Row rows[] = {
      {0x46BA12, "TPXObjectR", 0x461043, "tobjectr"},
      {0x46BA10, "TPXObjectE", 0x461040, "tobjecte"},
      {0x46BA13, "TPXObjectV", 0x461042, "TLOCALVIEW"},
      {0x46BA11, "TPXObjectI", 0x461041, "tlocalimage"},
      {0x46BB16, "TParticleExplosionComponentR", 0x46BB19, "TTriggerableComponentR"},
      {0x46BB17, "TParticleExplosionComponentE", 0x46BB18, "TTriggerableComponentE"},
      {0x46BB1B, "TPhysicsFragmentsComponentE", 0x46BB18, "TTriggerableComponentE"},
      {0x46BB1C, "TPhysicsFragmentsComponentR", 0x46BB19, "TTriggerableComponentR"},
      {0x46BC3D, "TPhysicsActorComponentE", 0x46BB18, "TTriggerableComponentE"},
      {0x46BC3C, "TPhysicsActorComponentR", 0x46BB19, "TTriggerableComponentR"},
      {0x46BC3F, "TPhysicsDriverComponentE", 0x46BC3D, "TPhysicsActorComponentE"},
      {0x46BC40, "TPhysicsDriverComponentR", 0x46BC3C, "TPhysicsActorComponentR"},
      {0x46BC41, "TPhysicsStaticPresenceComponentE", 0x46BC3D, "TPhysicsActorComponentE"},
      {0x46BC42, "TPhysicsStaticPresenceComponentR", 0x46BC3C, "TPhysicsActorComponentR"},
      {0x46BC78, "TPhysicsMovingPresenceComponentE", 0x46BC3D, "TPhysicsActorComponentE"},
      {0x46BC79, "TPhysicsMovingPresenceComponentR", 0x46BC3C, "TPhysicsActorComponentR"},
      {0x46C015, "TWaterFloaterPhysicsDriverCE", 0x46BC3F, "TPhysicsDriverComponentE"},
      {0x46C016, "TWaterFloaterPhysicsDriverCR", 0x46BC40, "TPhysicsDriverComponentR"},
      {0x46BA20, "TPhysicsParticleExplosionInfo", 0x400009, "TEObject"},
      {0x46BA15, "TSimPhysicsParticleE", 0x461040, "TObjectE"},
      {0x46BA18, "TSimPhysicsParticleEList", 0x40000A, "TEObjectList"},
      {0x46BA16, "TSimPhysicsParticleV", 0x461042, "tlocalview"},
      {0x46BA17, "TSimPhysicsParticleI", 0x461041, "TObjectI"},
      {0x46BB10, "TPhysicsDamageOR", 0x463018, "TDamageOR"},
      {0x46BB11, "TPhysicsDamageOE", 0x463015, "TDamageOE"},
      {0x46BB12, "TPhysicsMaterialR", 0x410025, "TREResource"},
      {0x46BB14, "TPhysicsMaterialRLink", 0x410041, "TREResourceLink"},
      {0x46BB15, "TPhysicsMaterialLibrary", 0x4000060, "TKZResourcePackLibrary"},
      {0x46BCEE, "TPhysicsModelResourceLink", 0x410071, "TREModelLink"},
  };
  // The module's table holds the rows after the PX objects' in this order.
  int32_t count = 0;
  const TPhysicsClassRow* table = GetPhysicsClassRows(&count);
  // The list above has 29 rows, and the first four are the PX objects, which the module's table
  // leaves out: 29 - 4 = 25. This must hold before the loop, as rows[4 + i] would otherwise run
  // past the end of the list.
  ASSERT_EQ(count, 25);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(table[i].classId, rows[4 + i].id) << i;
    EXPECT_EQ(table[i].baseClassId, rows[4 + i].base) << i;
    EXPECT_STREQ(table[i].name, rows[4 + i].name);
    // Entries 21 to 24 are the material, its link, its library and the model resource link. They
    // keep their place in the table but are flagged as registered elsewhere.
    EXPECT_EQ(table[i].registeredElsewhere, i >= 21) << rows[4 + i].name;
  }
  // This pass covers all 29 rows, the PX objects and the flagged entries included.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new reference for each row, so that the count of 1 checked below belongs to this object
    // and nothing else holds it.
    TERef made;
    ASSERT_EQ(CreateObjectByClassId(row.id, made), S_OK);
    EXPECT_EQ(made->GetClassId(), row.id);
    EXPECT_STREQ(made->GetClassName(), row.name);
    EXPECT_EQ(made->GetBaseClassId(), row.base);
    EXPECT_TRUE(made->IsKindOf(row.base));
    EXPECT_TRUE(made->IsKindOfName(row.baseName));
    EXPECT_TRUE(made->IsKindOfName(row.name));
    // No row carries this name. It catches a name check that answers true to everything, which the
    // three checks above would let through.
    EXPECT_FALSE(made->IsKindOfName("TPXObjectSelectionE"));
    // Greater than the size less one means at least the size of TEObject, so a class that adds no
    // fields still passes.
    EXPECT_GT(made->GetInstanceSize(), sizeof(TEObject) - 1);
    EXPECT_EQ(made->GetRefCount(), 1);
  }
}

}  // namespace physicsclasstests

#include <algorithm>
#include <vector>

#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace physicsclasstests {

using testsupport::ArchiveChunk;
using testsupport::ArchiveEntries;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

// The stored forms by their field ids: read from hand-made chunks, and the
// writer's ids for values off their defaults.
TEST(PhysicsStoredForms, TheFloatingDriverReadsEveryFieldOfItsChain) {
  // The ids run upwards through the chain of classes, from the trigger type at 40 to the floater's
  // own fields at 72 to 75. The float values all differ, so two fields read from each other's id
  // would show. Field 73 is a chunk of its own, with its own numbering: 22 inside it is the bob's
  // drain.
  TWaterFloaterPhysicsDriverCR read;
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk()
                                    .Int(40, 2)
                                    .Int(51, 3)
                                    .Byte(52, 0)
                                    .Float(61, 0.25f)
                                    .Float(62, 0.5f)
                                    .Byte(63, 1)
                                    .Float(64, 0.75f)
                                    .Float(72, -0.5f)
                                    .Chunk(73, ArchiveChunk().Float(22, 0.4f))
                                    .Float(74, 0.1f)
                                    .Float(75, 0.3f)
                                    .Bytes()));
  EXPECT_EQ(read.triggerType, 2);
  EXPECT_EQ(read.collisionType, 3);
  EXPECT_FALSE(read.renderPresence);
  EXPECT_EQ(read.linearDamping, 0.25f);
  EXPECT_EQ(read.angularDamping, 0.5f);
  EXPECT_TRUE(read.playImpactSound);
  EXPECT_EQ(read.contactIgnoreTime, 0.75f);
  EXPECT_EQ(read.floatOffset, -0.5f);
  EXPECT_EQ(read.bob.drain, 0.4f);
  EXPECT_EQ(read.triggerOffset, 0.1f);
  EXPECT_EQ(read.velocityCarryOver, 0.3f);
  // Defaults of an empty chunk: collision type 2, a render-side presence,
  // 0.2 s ignore time, half the velocity carried. The trigger type's stored
  // default is the triggerable's (2): a new resource starts at 1 (on
  // activation) and so stores it.
  TWaterFloaterPhysicsDriverCR empty;
  EXPECT_EQ(empty.triggerType, 1);
  std::vector<int32_t> fresh;
  // The first member of an entry is its field id; the stored value is not looked at here.
  for (const auto& entry : ArchiveEntries(WriteArchive(empty))) fresh.push_back(entry.first);
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), 40), 1);
  // Reading an empty chunk does change the object: each field checked below takes its stored
  // default, and the trigger type goes from 1 to 2. That is why a new resource has to write its 1,
  // which would otherwise come back as 2.
  ASSERT_TRUE(ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.triggerType, 2);
  EXPECT_EQ(empty.collisionType, 2);
  EXPECT_TRUE(empty.renderPresence);
  EXPECT_EQ(empty.contactIgnoreTime, 0.2f);
  EXPECT_EQ(empty.velocityCarryOver, 0.5f);
  std::vector<int32_t> ids;
  for (const auto& entry : ArchiveEntries(WriteArchive(read))) ids.push_back(entry.first);
  // Id 40 is missing from this list because the trigger type was read as 2, which is its stored
  // default. Counting to exactly 1 also catches a field written twice.
  for (int32_t id : {51, 52, 61, 62, 63, 64, 72, 73, 74, 75})
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
}

TEST(PhysicsStoredForms, PXObjectsAndStaticPresencesKeepTheirFields) {
  TPXObjectR px;
  ASSERT_TRUE(ReadArchive(px, ArchiveChunk()
                                  .String(31, "Packs\\Crates\\crate.obj")
                                  .StringList(32, {"Lid", "Body"})
                                  .Bytes()));
  EXPECT_STREQ(px.objFileName.CStr(), "Packs\\Crates\\crate.obj");
  ASSERT_EQ(px.objGroups.GetCount(), 2);
  // Items count from zero, so item 1 is the second name and the stored order is kept.
  EXPECT_STREQ(px.objGroups.GetItem(1)->CStr(), "Body");
  TPhysicsStaticPresenceComponentR presence;
  // Field 60 is the switch that ties the presence to its entity; once it is set, the presence no
  // longer counts as persistent.
  ASSERT_TRUE(ReadArchive(presence, ArchiveChunk().Byte(60, 1).Bytes()));
  EXPECT_TRUE(presence.killWithEntity);
  EXPECT_FALSE(presence.IsPersistent());
}

}  // namespace physicsclasstests
