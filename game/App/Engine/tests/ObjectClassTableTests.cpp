// The object-class table: 199 rows in their numbered order, each created by
// its id through the registry after start-up, with the machine rows' bases
// and the shells of classes whose behaviour arrives later.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/ObjectClasses.h"
#include "game/Objects/ClassIdentities.h"

namespace {

// Gives each test a fresh registration on top of a started base library. SetUp first drains
// registrations left by earlier tests, because the count may stand above one, and TearDown undoes
// the steps in reverse order. If an assertion in SetUp fails, the test body is skipped but
// TearDown still runs.
class ObjectClassTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    while (GetGameClassesCount() > 0) ShutdownGameClasses();
    ASSERT_GE(RegisterGameClasses(), 0);
  }
  void TearDown() override {
    while (GetGameClassesCount() > 0) ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
};

// Walks the table once and makes one object per row through the registry, so a row that is listed
// but not registered, or registered under another class, fails here by name.
TEST_F(ObjectClassTable, EveryRowIsCreatedByItsIdInNumberedOrder) {
  const TObjectClassRow* rows = GetObjectClassRows();
  std::set<uint32_t> ids;
  int32_t shells = 0;
  for (int32_t i = 0; i < kObjectClassRowCount; ++i) {
    const TObjectClassRow& row = rows[i];
    // Numbers start at one and have no gaps: rows[0] is number 1 and rows[198] is number 199.
    EXPECT_EQ(row.number, i + 1);
    // The insert reports false when an earlier row already used the id, which catches two rows
    // sharing one.
    EXPECT_TRUE(ids.insert(row.classId).second) << row.name << " twice";
    TERef made;
    // A failed creation ends the test at once, since the checks below go through the made
    // reference.
    ASSERT_GE(CreateObjectByClassId(row.classId, made), 0) << row.name;
    ASSERT_TRUE(made) << row.name;
    EXPECT_EQ(made->GetClassId(), row.classId) << row.name;
    EXPECT_STREQ(made->GetClassName(), row.name);
    // The reference made must be the only holder. A creator that kept a count of its own would
    // show 2 here, and the object would outlive the loop step.
    EXPECT_EQ(made->GetRefCount(), 1) << row.name;
    EXPECT_TRUE(made->IsKindOfName("TEObject")) << row.name;
    // A null name has to be answered with false, not compared as text.
    EXPECT_FALSE(made->IsKindOfName(nullptr)) << row.name;
    shells += row.shell;
  }
  // Together the two bounds ask for at least one shell row and at least one row that is not a
  // shell, so with 199 rows the count lies between 1 and 198.
  EXPECT_GT(shells, 0) << "some classes wait for their own work";
  EXPECT_LT(shells, kObjectClassRowCount);
}

// The rows whose classes have landed; every other row is a shell (class
// information only) until its issue lands it and takes it off the shells.
TEST_F(ObjectClassTable, TheLandedRowsAreTheseAndTheOthersAreShells) {
  // Kept by hand and compared as a set, so the order of the names does not matter. A class that
  // stops being a shell needs its name added here in the same change that clears its row's flag.
  const std::set<std::string> landed = {
      "TLocalEntity", "TLocalImage", "TLocalView", "TLocalEntityResource", "TLocalEntityListResource",
      "TLocalEntityList", "TLocalEntityGlobalResource", "TLocalEntityGlobalMultiplayerResource", "TObjectE",
      "TStateORPD", "TTriggerOE", "TTriggerOR", "TTriggerORPD",
      "TDamageDealerOE", "TDamageDealerOR", "TDamageDealerORPD", "TDamageOR", "TDamageORPD", "TDOVaccumGunSupportR",
      "TObjectR", "TCustomOE", "TCustomOR", "TMarkerObjectE", "TMarkerObjectR", "TMediaOE", "TWaypointMarkerOE",
      "TFlammableObjectE", "TPropOE", "TStateOE", "TStateOR", "TDamageOE", "TPushableOE", "TMinionConverterOE",
      "TWheelAxleOE", "TTransportableOE", "TTransportableOR", "TMinionChangingRoomOE", "TSacrificialAltarOE", "TMachineOE",
      "TBaseCatapultOE", "TBallistaOE", "TCatapultOE", "TWebCocoonOR", "TWebCocoonOE", "TShipOE", "TMachineWallList",
      "TTransportableMagnetInterface", "TSOAttributesR", "TSOAttributesE", "TStateObjectSC", "TSuckablePropOE",
      "TMeshDecalOE", "TCCheapPerceptionInfoR", "TLODCrossFaderDistancesR", "TLODCrossFaderR", "TMarkerData",
      "TMarkerDataList", "TWaypointMarkerOR", "TWPMarkerOELink", "TRallyPointMarkerOE",
      "TRallyPointMarkerOR", "TSmoothWaypointMarkerOE", "TSmoothWaypointMarkerOR", "TSWPMarkerOELink",
      "TSmoothWaypointMarkerLinker", "TTerrainExportMarkerOE", "TTerrainExportMarkerOR", "TMediaMarkerOE",
      "TMediaMarkerOR", "TEnvironmentInfluencerE", "TEnvironmentInfluencerR", "TReverbInfluencerE",
      "TReverbInfluencerR", "TPointLightE", "TPointLightR", "TEntryPointMarkerOE", "TEntryPointMarkerOR",
      "TFlammableObjectR", "TPropOR", "TInteractionPropOR", "TInteractionPropOE", "TInteractionPropOV",
      "TInteractionPropOI", "TSuckablePropOR", "TSuckablePropOV", "TSuckablePropOI",
      "TTreeOE", "TTreeOR", "TVegetationOE", "TVegetationOR", "TRockOE", "TRockOR", "TContainerObjectE",
      "TContainerObjectR", "TRallyFlagOE", "TRallyFlagOR",
      "TFlamePillarORPD", "TFlamePillarOLeadInR", "TFlamePillarOSustainR", "TFlamePillarODecayR", "TFlamePillarOR",
      "TFlamePillarOE", "TFlamePillarOV", "TFlamePillarOI", "TMeshDecalOI", "TMeshDecalOV",
      "TMountGateOE",
      "TAreaMarkerOE", "TAreaMarkerOR", "TNonRenderingAreaMarkerOE", "TNonRenderingAreaMarkerOR",
      "TTransitionAreaMarkerOE", "TTransitionAreaMarkerOR", "TDockingAreaMarkerOE", "TDockingAreaMarkerOR",
      "TAmbientStartMarkerOE", "TAmbientStartMarkerOR", "TAmbientEndMarkerOE", "TAmbientEndMarkerOR",
      "TBarrierAreaMarkerOE", "TBarrierAreaMarkerOR", "TMountBarrierOE", "TMountBarrierOR", "TPossessBarrierOE",
      "TPossessBarrierOR", "TTwoZoneTriggerOE", "TTwoZoneTriggerOR", "TTwoZoneTriggerRSC", "TTwoZoneTriggerSC",
      "TTwoZoneTriggerRegion", "TOozeTriggerOE", "TOozeTriggerOR", "TVisibilityTriggerOE", "TVisibilityTriggerOR",
      "TGuardMarkerOE", "TGuardMarkerOR", "TMPControlZoneR", "TMPControlZoneE",
      "TTowerOE", "TTowerOR", "TAbsorbableOE", "TAbsorbableOR", "TBoneLinkDamageOR", "TBoneLinkDamageOE",
      "TWebCocoonORPD", "TWebCocoonOV", "TWebCocoonOI"};
  const TObjectClassRow* rows = GetObjectClassRows();
  std::set<std::string> notShells;
  for (int32_t i = 0; i < kObjectClassRowCount; ++i)
    if (!rows[i].shell) notShells.insert(rows[i].name);
  // The match is exact in both directions: a row that lost its shell flag without being listed
  // fails, and so does a listed name whose row is still a shell or is gone from the table.
  EXPECT_EQ(notShells, landed);
}

TEST_F(ObjectClassTable, MachineRowsKeepTheirIdsAndBases) {
  const TObjectClassRow* rows = GetObjectClassRows();
  // Row numbers are one ahead of the index, so number 42 is found at rows[41] and number 186 at
  // rows[185].
  EXPECT_STREQ(rows[41].name, "TObstacleOE") << "row 42";
  EXPECT_STREQ(rows[185].name, "TMountGateOE") << "row 186";
  TERef gate;
  ASSERT_GE(CreateObjectByClassId(0x464684, gate), 0);
  EXPECT_STREQ(gate->GetClassName(), "TMinionGateOE");
  uint32_t base = 0;
  // Asks the registry, not the table, for the base, so this checks what was really registered:
  // 0x46be18 sits directly on 0x464684, the class just created as TMinionGateOE.
  ASSERT_GE(GetBaseClassId(0x46be18, &base), 0);
  EXPECT_EQ(base, 0x464684u);
  // The identity rows of the machines agree with the table where both list
  // a class.
  int32_t count = 0;
  const TClassIdentityRow* identities = GetOtherSubsystemIdentities(&count);
  int32_t agreed = 0;
  // Compares each table row with each identity row and pairs them by class id. Only shell rows
  // count, so a row that is no longer a shell drops out of the comparison and lowers agreed by one
  // for each identity row with its id.
  for (int32_t i = 0; i < kObjectClassRowCount; ++i)
    for (int32_t j = 0; j < count; ++j)
      if (identities[j].classId == rows[i].classId && rows[i].shell) {
        EXPECT_EQ(identities[j].baseClassId, rows[i].baseClassId) << rows[i].name;
        EXPECT_STREQ(identities[j].name, rows[i].name);
        ++agreed;
      }
  // Without this floor the loops would pass even if no ids matched. At least 41 pairs must have
  // been compared, so the number may need lowering as shells land.
  EXPECT_GT(agreed, 40);
}

TEST_F(ObjectClassTable, ASecondRunRegistersNothingNew) {
  // SetUp has already registered the table, so this is the second run. The id must still create
  // the same class afterwards.
  RegisterObjectClassTable();
  TERef made;
  ASSERT_GE(CreateObjectByClassId(0x46461c, made), 0);
  EXPECT_STREQ(made->GetClassName(), "TCustomOE");
}

}  // namespace
