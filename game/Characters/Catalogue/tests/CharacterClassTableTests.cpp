// The characters' class table, written out here as the format fixes it
// (class ids and bases are stored in archives and packs): every row of the
// catalogue has its number, id, base and registrar, the numbered rows come
// first in registration order and are created by id after the registration,
// and every class made by its row's creator answers that identity.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "kz/Entity/KZEntity.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace {

// One expected row, with the fields of TCharacterClassRow except the creator, which is judged by
// the object it makes. The values are literals instead of the classes' own constants, so a changed
// constant shows up as a mismatch. The name stands second here but fourth in the catalogue's row,
// so rows cannot be copied between the two tables as they are.
struct TableRow {
  // Also fixes the place in the catalogue: number n must be found at index n - 1. A value above 0
  // turns on the checks that go through the class registry.
  int32_t number;  // registration position; 0: not registered by the characters
  // The key by which the catalogue row is found, and also the name a created object must report.
  // It has to match to the letter and be unique in this table.
  const char* name;
  uint32_t classId;
  // The direct base, not the root. TAvatarE names 0x464016, which is TCharacterE; that row names
  // 0x463033, TLocalEntity, which in turn names 0x4000072, TKZLocalEntity.
  uint32_t baseClassId;
  // Who registers an unnumbered row: 0 nobody, 1 the game core, 2 the object
  // classes, 3 the behaviours, 4 the engine core or entity model.
  int32_t registrar;
};

// Numbers 1 to 93 come first, then the rows with number 0. The order of the latter is free, since
// rows are looked up by name. A base may have no row of its own, as with 0x400009, the id of
// TEObject. Where a numbered class has a numbered base, the base has the lower number:
// TMountedMinionR is 70, its base TMinionR is 17 and the base of that, TCharacterR, is 4. A class
// added to the catalogue needs a row here too, or the count check fails.
const TableRow kTable[] = {
    {1, "TCharacterE", 0x464016, 0x463033, 0},
    {2, "TCharacterI", 0x464017, 0x463034, 0},
    {3, "TCharacterV", 0x464018, 0x463036, 0},
    {4, "TCharacterR", 0x464019, 0x463035, 0},
    {5, "TCharacterESC", 0x464502, 0x4000098, 0},
    {6, "TDefaultCE", 0x464000, 0x464016, 0},
    {7, "TDefaultCI", 0x464001, 0x464017, 0},
    {8, "TDefaultCV", 0x464002, 0x464018, 0},
    {9, "TDefaultCR", 0x464003, 0x464019, 0},
    {10, "TAvatarE", 0x46401a, 0x464016, 0},
    {11, "TAvatarI", 0x46401b, 0x464017, 0},
    {12, "TAvatarV", 0x46401d, 0x464018, 0},
    {13, "TAvatarR", 0x46401c, 0x464019, 0},
    {14, "TMinionE", 0x464026, 0x464016, 0},
    {15, "TMinionI", 0x464027, 0x464017, 0},
    {16, "TMinionV", 0x464029, 0x464018, 0},
    {17, "TMinionR", 0x464028, 0x464019, 0},
    {18, "TCAppearance", 0x464010, 0x400009, 0},
    {19, "TCEffectR", 0x46b002, 0x400009, 0},
    {20, "TCEffectRList", 0x46b003, 0x40000a, 0},
    {21, "TCHealingEffectR", 0x46b015, 0x46b002, 0},
    {22, "TCLifeStolenEffectR", 0x46b05b, 0x46b002, 0},
    {23, "TCManaStolenEffectR", 0x46b078, 0x46b002, 0},
    {24, "TCDrunkEffectR", 0x46b007, 0x46b002, 0},
    {25, "TCFedEffectR", 0x46b036, 0x46b002, 0},
    {26, "TCConsumedEffectR", 0x46b009, 0x46b002, 0},
    {27, "TCAbsorbingEffectR", 0x46b00d, 0x46b002, 0},
    {28, "TCHealedEffectR", 0x46b00f, 0x46b002, 0},
    {29, "TCSelfDestructEffectR", 0x46b011, 0x46b002, 0},
    {30, "TCImmobilizedEffectR", 0x46b013, 0x46b002, 0},
    {31, "TCAbstractBonusEffectR", 0x46b039, 0x46b002, 0},
    {32, "TCNPCBonusEffectR", 0x46b03b, 0x46b039, 0},
    {33, "TCMinionBonusEffectR", 0x46b03c, 0x46b039, 0},
    {34, "TCHaloSpellBonusEffectR", 0x46b07a, 0x46b039, 0},
    {35, "TCMinionSpellBonusEffectR", 0x46b07f, 0x46b039, 0},
    {36, "TCDynamicColliderR", 0x4640b3, 0x400009, 0},
    {37, "TCEnchantedEffectR", 0x46b042, 0x46b002, 0},
    {38, "TCHealthPitAbsorbR", 0x46b043, 0x46b015, 0},
    {39, "TCManaPitAbsorbR", 0x46b046, 0x46b002, 0},
    {40, "TCDamageEffectR", 0x46b063, 0x46b002, 0},
    {41, "TCBurningDER", 0x46b005, 0x46b063, 0},
    {42, "TCKnockbackDER", 0x46b065, 0x46b063, 0},
    {43, "TCStunnedDER", 0x46b067, 0x46b063, 0},
    {44, "TCWebbedDER", 0x46b069, 0x46b063, 0},
    {45, "TCGibDER", 0x46b06b, 0x46b063, 0},
    {46, "TCPoisonedDER", 0x46b075, 0x46b063, 0},
    {47, "TCFireWarningEffectR", 0x46b06d, 0x46b002, 0},
    {48, "TCPoisonWarningEffectR", 0x46b071, 0x46b002, 0},
    {49, "TCMagicWarningEffectR", 0x46b06f, 0x46b002, 0},
    {50, "TCWaterWarningEffectR", 0x46b073, 0x46b002, 0},
    {51, "TCAttachbleImmunityEffectR", 0x46b082, 0x46b002, 0},
    {52, "TCPerceptionR", 0x4640d5, 0x400009, 0},
    {53, "TCPerceptionSeeThroughR", 0x4640d9, 0x400009, 0},
    {54, "TCPerceptionKnowledgeSphereR", 0x4640f3, 0x400009, 0},
    {55, "TAvatarCorruptionResource", 0x4640e9, 0x400009, 0},
    {56, "TAvatarCorruptionLevelAttr", 0x4640e6, 0x400009, 0},
    {57, "TAvatarCorruptionLevelAttrList", 0x4640e8, 0x40000a, 0},
    {58, "TAvatarCorruptionColor", 0x4640e7, 0x400009, 0},
    {59, "TAvatarSpikeAttrs", 0x4640e5, 0x400009, 0},
    {60, "TAvatarSpikeDependencies", 0x4640ed, 0x400009, 0},
    {61, "TAvatarSpikeModelAttrs", 0x4640ef, 0x400009, 0},
    {62, "TCCRRetrieveAimTarget", 0x4640f4, 0x400009, 0},
    {63, "TCMultiplayerAttrOverrides", 0x464111, 0x400009, 0},
    {64, "TCMultiplayerSlipperyDetachOverrides", 0x464113, 0x400009, 0},
    {65, "TCMultiplayerLifeTrackerOverrides", 0x464112, 0x400009, 0},
    {66, "TMountableCharacterE", 0x464119, 0x464016, 0},
    {67, "TMountableCharacterI", 0x46411b, 0x464017, 0},
    {68, "TMountableCharacterV", 0x46411a, 0x464018, 0},
    {69, "TMountableCharacterR", 0x464118, 0x464019, 0},
    {70, "TMountedMinionR", 0x46411c, 0x464028, 0},
    {71, "TMountedMinionLinkR", 0x46411e, 0x400008c, 0},
    {72, "TMCBeingMountedAttr", 0x464120, 0x400009, 0},
    {73, "TMCBeingMountedAttrList", 0x46411f, 0x40000a, 0},
    {74, "TMountedMinionExtraR", 0x464121, 0x400009, 0},
    {75, "TMMRBoostSpecials", 0x464136, 0x400009, 0},
    {76, "TMMRBoostSpecialDamageDealer", 0x464137, 0x400009, 0},
    {77, "TMinionLinkR", 0x464122, 0x400008c, 0},
    {78, "TDismountBehaviorContext", 0x46412c, 0x400009, 0},
    {79, "TMountableCharacterESC", 0x464503, 0x464502, 0},
    {80, "TMSpeedBoostR", 0x46412d, 0x400009, 0},
    {81, "TCSmartAvoidSafePosInfo", 0x464133, 0x400009, 0},
    {82, "TBoneConstraints", 0x464152, 0x400009, 0},
    {83, "TBoneConstraintsList", 0x464158, 0x40000a, 0},
    {84, "TDeformationConstraints", 0x464153, 0x400009, 0},
    {85, "TConstraintsList", 0x464156, 0x40000a, 0},
    {86, "TDeformationConfiguration", 0x46414d, 0x400009, 0},
    {87, "TDeformationsList", 0x464157, 0x40000a, 0},
    {88, "TLookAtConfiguration", 0x464154, 0x46414d, 0},
    {89, "TAimAtConfiguration", 0x464155, 0x46414d, 0},
    {90, "TPointAtConfiguration", 0x46415f, 0x46414d, 0},
    {91, "TCParticleDropSettings", 0x46be1a, 0x400033, 0},
    {92, "TCParticleDropSettingsList", 0x46be1b, 0x400034, 0},
    {93, "TCSlowEffect", 0x46b017, 0x46b01a, 0},
    {0, "TCharacterSet", 0x460064, 0x4000003, 1},
    {0, "TCharacterSetItem", 0x460062, 0x400009, 1},
    {0, "TCharacterSetList", 0x460063, 0x40000a, 1},
    {0, "TCharacterSetLink", 0x460061, 0x40000a7, 1},
    {0, "TAvatarBannerColorsResource", 0x4640f1, 0x400009, 0},
    {0, "TAvatarArmorSet", 0x46404c, 0x400009, 0},
    {0, "TAvatarArmorSetLevelAttr", 0x4640e4, 0x400009, 0},
    {0, "TAvatarData", 0x464a00, 0x400009, 0},
    {0, "TCMountContext", 0x464127, 0x400009, 0},
    {0, "TCMinionMountContext", 0x46412e, 0x464127, 0},
    {0, "TCDismountContext", 0x464128, 0x400009, 0},
    {0, "TLifeTrackerE", 0x463032, 0x400009, 1},
    {0, "TAttachTrackerParentE", 0x463052, 0x400009, 1},
    {0, "TAttachTrackerChildE", 0x463053, 0x400009, 1},
    {0, "THostilityTrackerE", 0x463081, 0x400009, 0},
    {0, "TCHostilityTrackerE", 0x463082, 0x463081, 0},
    {0, "TCEffectDefenses", 0x464147, 0x400009, 0},
    {0, "TBossCharacterResource", 0x4640ea, 0x400009, 0},
    {0, "TBossCRExtraCameraColliders", 0x46416d, 0x400009, 0},
    {0, "TBossCRExtraCameraCollider", 0x46416e, 0x400009, 0},
    {0, "TBossCRSpellImmunities", 0x4640f2, 0x400009, 0},
    {0, "TCDetectionR", 0x4640d8, 0x400009, 0},
    {0, "TCSlipperyDetachInfo", 0x46007d, 0x400009, 0},
    {0, "TCharacterResourcePreview", 0x4640df, 0x400009, 1},
    {0, "TCCheapPerceptionInfoR", 0x463121, 0x400009, 2},
    {0, "TWebCocoonOLinkR", 0x46311d, 0x400008c, 0},
    {0, "TTransportableOLinkR", 0x46310f, 0x400008c, 0},
    {0, "TTransportableOR", 0x46305b, 0x46461d, 2},
    {0, "TRetryControllerConfig", 0x46603e, 0x400009, 0},
    {0, "TCMouseTrapR", 0x4640f7, 0x400009, 0},
    {0, "TCMouseTrapCheeseR", 0x4640f8, 0x400009, 0},
    {0, "TCMouseTrapCheeseConstraintsR", 0x4640f9, 0x400009, 0},
    {0, "TCMouseTrapPreviewR", 0x4640fe, 0x400009, 0},
    {0, "TCMouseTrapTriggerConstraintsR", 0x464101, 0x400009, 0},
    {0, "TCMouseTrapTriggerResetR", 0x464102, 0x400009, 0},
    {0, "TCMouseTrapBehaviorControlR", 0x464107, 0x400009, 0},
    {0, "TCMouseTrapCheeseVictimReleaseR", 0x464108, 0x400009, 0},
    {0, "TCMultiplayerAppearance", 0x464110, 0x400009, 0},
    {0, "TCJumpTargetingR", 0x4640a0, 0x400009, 0},
    {0, "TCJumpTargetingE", 0x4640a1, 0x400009, 0},
    {0, "TCWayPointTable", 0x4640bb, 0x400009, 3},
    {0, "TCWPMarkerOELink", 0x4640bc, 0x40000a7, 0},
    {0, "TCFaceExpressions", 0x4640e0, 0x400009, 0},
    {0, "TDeformation", 0x46414e, 0x400009, 0},
    {0, "TLookAtDeformation", 0x46414f, 0x46414e, 0},
    {0, "TAimAtDeformation", 0x464150, 0x46414e, 0},
    {0, "TPointAtDeformation", 0x464160, 0x46414e, 0},
    {0, "TDeformationLink", 0x46415d, 0x400009, 0},
    {0, "TCMoveTrack", 0x464020, 0x400009, 0},
    {0, "TCharacterMixer", 0x46401e, 0x400009, 0},
    {0, "TCInteractionManager", 0x46402e, 0x400009, 0},
    {0, "TCMoveFinder", 0x464037, 0x4000039, 1},
    {0, "TKZMoveTargetList", 0x4000030, 0x400009, 0},
    {0, "TCFootprintR", 0x46407a, 0x400009, 0},
    {0, "TCFootprint", 0x46407b, 0x460080, 0},
    {0, "TCColliderR", 0x46407c, 0x400009, 0},
    {0, "TCDynamicColliderListR", 0x4640b4, 0x40000a, 0},
    {0, "TCItems", 0x464006, 0x4000009, 0},
    {0, "TCItemSlots", 0x464007, 0x400000d, 0},
    {0, "TCRunAndGunTracker", 0x463097, 0x400009, 0},
    {0, "TLookAtPerceptor", 0x464331, 0x46c020, 0},
    {0, "TMorphInfo", 0x4640b8, 0x400009, 0},
    {0, "TSuckIntoCharacterBufferTrackerR", 0x464168, 0x400009, 3},
    {0, "TCMultiPlayerStats", 0x4600ab, 0x400009, 0},
    {0, "TCPreviewInfo", 0x46406c, 0x40000ff, 0},
    {0, "TKZPreviewInfo", 0x40000ff, 0x400009, 0},
    {0, "TCAppearanceManager", 0x464013, 0x400009, 0},
    {0, "TCAppearanceList", 0x464011, 0x40000a, 0},
    {0, "TCSkillResourceList", 0x464023, 0x40000a, 0},
    {0, "TCActionManager", 0x46413a, 0x400009, 0},
    {0, "TCActionSetList", 0x464139, 0x40000a, 0},
    {0, "TCharacterListE", 0x464015, 0x463038, 0},
    {0, "TFocusHateList", 0x46bc3a, 0x463038, 0},
    {0, "TCAbstractEffect", 0x46b00a, 0x400009, 0},
    {0, "TCEffect", 0x46b000, 0x46b00a, 0},
    {0, "TKZScriptData", 0x4000097, 0x400009, 4},
    {0, "TSourceInfo", 0x46016a, 0x400033, 1},
    {0, "TSourceInfoList", 0x46016b, 0x400034, 1},
    {0, "TSourceInfoLink", 0x46016c, 0x400036, 0},
    {0, "TItemLinkR", 0x462005, 0x400008c, 0},
    {0, "TTaskList", 0x46003d, 0x40000d, 0},
    {0, "TAnnouncementList", 0x461110, 0x40000a, 1},
    {0, "TKZAnnouncementListE", 0x4000105, 0x40000a, 4},
    {0, "TKZAnnouncementSetLinkListE", 0x400010b, 0x40000a, 4},
    {0, "TKZEntitySelection", 0x4000020, 0x40000d, 0},
    {0, "TKZEntityList", 0x400000d, 0x40000a, 4},
    {0, "TKZLocalEntityList", 0x4000073, 0x400000d, 4},
    {0, "TLocalEntityList", 0x463038, 0x4000073, 2},
    {0, "TLocalEntity", 0x463033, 0x4000072, 2},
    {0, "TKZLocalEntity", 0x4000072, 0x4000003, 4},
    {0, "TLocalImage", 0x463034, 0x4000075, 2},
    {0, "TKZLocalImage", 0x4000075, 0x4000046, 4},
    {0, "TKZImage", 0x4000046, 0x400009, 4},
    {0, "TLocalView", 0x463036, 0x400a00b, 2},
    {0, "TKZLocalView", 0x400a00b, 0x4000043, 0},
    {0, "TKZView", 0x4000043, 0x400009, 0},
    {0, "TLocalEntityResource", 0x463035, 0x4000074, 2},
    {0, "TKZLocalEntityResource", 0x4000074, 0x400000b, 4},
    {0, "TKZEntityResource", 0x400000b, 0x400005f, 4},
    {0, "TKZResource", 0x400005f, 0x410025, 0},
    {0, "TKZERegion", 0x400003e, 0x400009, 0},
    {0, "TKZESphereRegion", 0x40000b8, 0x400003e, 0},
};

// Finds a row by name so that the two tables need not agree on the order of unnumbered rows. The
// result points into the given array instead of being a copy, which lets the test compare its
// address with an expected position. The first match wins, and an empty table gives null.
const TCharacterClassRow* CatalogueRow(const TCharacterClassRow* rows, int32_t count, const char* name) {
  // The names go straight to strcmp, so a catalogue row must not have a null name.
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(rows[i].name, name) == 0) return &rows[i];
  return nullptr;
}

// Compares the constants of each row first, then what the registry makes from the id of a numbered
// row, then what the row's own creator makes. A failed ASSERT ends the whole test, so the rows
// after it go unchecked, while a failed EXPECT lets the remaining checks run.
TEST(CharacterClassTable, EveryRowAsTheTableGivesIt) {
  // The registrations come before the loop because creating by id depends on what the class
  // registry holds by then. The catalogue's constants and the direct creator calls are compared
  // without going through that registry.
  RegisterEntityClasses();
  RegisterCharacterClasses();
  RegisterSlowEffectClass();  // row 93: the game's registration adds it after further registrars
  int32_t count = 0;
  const TCharacterClassRow* rows = CharacterClassRows(&count);
  // Equal counts close the gap the loop leaves. The loop proves that each expected name is in the
  // catalogue; as those names are unique, an equal count leaves no room for a catalogue row that
  // is not expected here. The cast gives both sides the same signed type.
  ASSERT_EQ(count, static_cast<int32_t>(std::size(kTable)));
  for (const TableRow& expected : kTable) {
    // Adds the class name to any failure reported in this pass, as the checks below would
    // otherwise show bare numbers without saying which row they belong to.
    SCOPED_TRACE(expected.name);
    const TCharacterClassRow* row = CatalogueRow(rows, count, expected.name);
    // Has to stop the test, because the next lines read through the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->number, expected.number);
    EXPECT_EQ(row->classId, expected.classId);
    EXPECT_EQ(row->baseClassId, expected.baseClassId);
    // Numbered rows expect 0 here, since the character registration itself handles them; for the
    // others the value tells a class registered elsewhere, such as TCharacterSet with 1, from one
    // that nobody registers.
    EXPECT_EQ(row->registrar, expected.registrar);
    // Rows with number 0 skip the registry checks: the character registration leaves them alone,
    // so whether their ids can be created is not for this test to demand.
    if (expected.number > 0) {
      // Compares addresses, not contents: number 1 must be rows[0] and number 93 must be rows[92].
      // As the numbers run from 1 to 93 without a gap, this also forces the unnumbered rows to
      // stand behind index 92. The index stays in range because the count was checked above.
      EXPECT_EQ(row, &rows[expected.number - 1]) << "registered in the table's order";
      TERef byId;
      // Stops on failure, since the reference would have no object for the next line to ask.
      ASSERT_EQ(CreateObjectByClassId(expected.classId, byId), S_OK);
      // The name comes from the object itself, so an id registered with the creator of another
      // class is caught here even though the creation succeeded.
      EXPECT_STREQ(byId->GetClassName(), expected.name);
      // Starts at 0, which is no row's base id, so a lookup that fails without writing also fails
      // the comparison after it.
      uint32_t base = 0;
      // Asks the registry for the base. The creator checks further down ask an object instead, so
      // a class registered under the wrong base is caught even when the class itself is right.
      EXPECT_EQ(GetBaseClassId(expected.classId, &base), S_OK);
      EXPECT_EQ(base, expected.baseClassId);
    }
    // The creator is null for classes of the layers above the characters, and for those the
    // constants are all that is compared. This block stands outside the branch on the number, so
    // an unnumbered row with a creator is tested too, and a numbered one is made twice, once by id
    // and once directly.
    if (row->creator) {
      TERef made;
      // Calls the creator without the registry, so the result depends on the row alone and not on
      // what has been registered.
      row->creator(made);
      // An empty result must end the test here, as the checks below all read from the object.
      ASSERT_TRUE(made);
      EXPECT_EQ(made->GetClassId(), expected.classId);
      // Compares the base the object reports with the literal, where the earlier check compared
      // the base written in the catalogue row; the two can differ if the class is given a new
      // parent and the row is left as it was.
      EXPECT_EQ(made->GetBaseClassId(), expected.baseClassId);
      EXPECT_STREQ(made->GetClassName(), expected.name);
      // Goes beyond the reported base id: the object must also accept that base in the kind check,
      // the test other code makes before a cast. A TAvatarE, id 0x46401a, has to answer true for
      // 0x464016.
      EXPECT_TRUE(made->IsKindOf(expected.baseClassId));
    }
  }
}

}  // namespace
