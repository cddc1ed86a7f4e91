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
#include "game/Physics/PhysicsComponents.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "physics/PhysicsResources.h"

namespace physicsclasstests {

TEST(PhysicsClasses, EveryRowIsCreatedByIdAndIsKindOfItsBaseByIdAndName) {
  RegisterObjectBaseClasses();
  RegisterTriggerableComponentClasses();
  RegisterPhysicsSettingsClasses();
  RegisterPhysicsResourceClasses();
  RegisterSimPhysicsParticleClasses();
  RegisterFragmentListClasses();
  RegisterParticleExplosionClasses();
  RegisterPhysicsDamageObjectClasses();
  RegisterPXObjectClasses();
  RegisterPhysicsComponentClasses();
  RegisterFloatingDriverClasses();
  RegisterDebrisComponentClasses();
  struct Row {
    uint32_t id;
    const char* name;
    uint32_t base;
    const char* baseName;
  };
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
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TERef made;
    ASSERT_EQ(CreateObjectByClassId(row.id, made), S_OK);
    EXPECT_EQ(made->GetClassId(), row.id);
    EXPECT_STREQ(made->GetClassName(), row.name);
    EXPECT_EQ(made->GetBaseClassId(), row.base);
    EXPECT_TRUE(made->IsKindOf(row.base));
    EXPECT_TRUE(made->IsKindOfName(row.baseName));
    EXPECT_TRUE(made->IsKindOfName(row.name));
    EXPECT_FALSE(made->IsKindOfName("TPXObjectSelectionE"));
    EXPECT_GT(made->GetInstanceSize(), sizeof(TEObject) - 1);
    EXPECT_EQ(made->GetRefCount(), 1);
  }
}

}  // namespace physicsclasstests
