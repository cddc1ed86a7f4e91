/*
 * Pairs each component class id with its name in one constant table and hands that table out
 * through a single read-only accessor. The third column is null in every row, which marks the
 * class as registered at start-up. The rows hold plain literals and no link to the classes
 * themselves, so an id or name changed in a class must be changed here by hand too. Ids do not
 * rise steadily down the table (0x46bcaf stands before 0x46bcae), so a lookup by id has to walk
 * the rows and cannot use a binary search.
 */
#include "game/Components/ComponentClasses.h"

namespace {

constexpr const char* kDamageDealers = "the damage dealers, lurers and hurting components (issue 160)";

// By the order of their descriptions.
const TComponentClassRow kRows[] = {
    {0x4600f3, "TLocalEntityComponentR", nullptr},
    {0x4600f2, "TLocalEntityComponentE", nullptr},
    {0x46bb19, "TTriggerableComponentR", nullptr},
    {0x46bb18, "TTriggerableComponentE", nullptr},
    {0x4600f1, "TLifeTrackerCR", nullptr},
    {0x4600f0, "TLifeTrackerCE", nullptr},
    {0x4600ff, "TDamageDealerCR", nullptr},
    {0x460100, "TDamageDealerCE", nullptr},
    {0x460117, "TLurerCR", nullptr},
    {0x460118, "TLurerCE", nullptr},
    {0x46bc94, "TShipBoostDamageCR", nullptr},
    {0x46bc95, "TShipBoostDamageCE", nullptr},
    {0x46bcab, "TDualAreaDamageDealerCR", nullptr},
    {0x46bcac, "TDualAreaDamageDealerCE", nullptr},
    {0x46bcaf, "TAbsorbableDamageDealerCR", nullptr},
    {0x46bcae, "TAbsorbableDamageDealerCE", nullptr},
    {0x46bcb0, "TAbsorbableDamageDealerCRSC", nullptr},
    {0x46bc81, "TWaterFloaterCR", nullptr},
    {0x46bc80, "TWaterFloaterCE", nullptr},
    {0x46bcdf, "TSelfRightingValue", nullptr},
    {0x46bce0, "TSelfRightingValueSettings", nullptr},
    {0x46c003, "TFXComponentR", nullptr},
    {0x46c002, "TFXComponentE", nullptr},
    {0x46c005, "TSFXComponentR", nullptr},
    {0x46c004, "TSFXComponentE", nullptr},
    {0x46bca8, "TDynamicWalkplaneCR", nullptr},
    {0x46bca9, "TDynamicWalkplaneCE", nullptr},
    {0x46bc8c, "TForcedSlideDWPCR", nullptr},
    {0x46bc8a, "TForcedSlideDWPCE", nullptr},
    {0x460078, "TBoneSelection", nullptr},  // registered with the attach-point classes
    {0x46bc91, "TShipDockComponentCR", nullptr},
    {0x46bc92, "TShipDockComponentCE", nullptr},
    {0x46014f, "TCharacterInteractionCR", nullptr},
    {0x460150, "TCharacterInteractionCE", nullptr},  // its least form; issue 161 completes it
    {0x460151, "TCICGeneralR", nullptr},
    {0x460153, "TCICAnimationsR", nullptr},
    {0x460154, "TCICAnimationStateR", nullptr},
    {0x460155, "TCICStateEntityAnimationStateR", nullptr},
    {0x460156, "TCICBaitR", nullptr},
    {0x460158, "TCICTimingR", nullptr},
    {0x460159, "TCICBaitRestrictionsR", nullptr},
    {0x46015a, "TCICBaitRestrictionsOwnerRequirementsR", nullptr},
    {0x46015b, "TCICBRStateEntityOwnerRequirementsR", nullptr},
    {0x46015d, "TCICLoopAnimationTimingR", nullptr},
    {0x460161, "TCICCharacterScalingR", nullptr},
    {0x460163, "TCICTerminationR", nullptr},
    {0x460165, "TCICTerminationStateR", nullptr},
    {0x460166, "TCICStateEntityTerminationStateR", nullptr},
    {0x460167, "TCICBaitRestrictionsRepeatsR", nullptr},
    {0x460168, "TCICAnimationStateInterruptHandlingR", nullptr},
    {0x46016d, "TCICPeerControlR", nullptr},
    {0x46bcb3, "TPressurePlateCR", nullptr},
    {0x46bcb4, "TPressurePlateCE", nullptr},
    {0x46bcb6, "TPressurePlateCRSC", nullptr},
    {0x46bcb7, "TPressurePlateRegion", nullptr},
    {0x46bce3, "TMultimediaComponentR", nullptr},
    {0x46bce2, "TMultimediaComponentE", nullptr},
    {0x46bcb1, "TObjectMoverMultimediaCR", nullptr},
    {0x46bcb2, "TObjectMoverMultimediaCE", nullptr},
    {0x46c014, "TSplashMultimediaCR", nullptr},
    {0x46c013, "TSplashMultimediaCE", nullptr},
    {0x46be05, "TTimerCR", nullptr},
    {0x46be06, "TTimerCE", nullptr},
    {0x46be07, "TTimerCSC", nullptr},
    {0x46bcdb, "TStumbleComponentR", nullptr},
    {0x46bcdc, "TStumbleComponentE", nullptr},
    {0x46bcba, "TSelfDestructCE", nullptr},
    {0x460170, "TEntityEnumeratorCR", nullptr},
    {0x460171, "TEntityEnumeratorCE", nullptr},
    {0x460173, "TEECFilterR", nullptr},
    {0x46be26, "TShipPushCR", nullptr},
    {0x46be25, "TShipPushCE", nullptr},
};

}  // namespace

// The caller gets a pointer to static storage: it stays valid for the whole run, must not be
// freed, and is the same on each call. A null count is allowed and just skips the size, which
// suits a caller that only wants the first row.
const TComponentClassRow* GetComponentClassRows(int32_t* count) {
  // Dividing the array's bytes by one row's bytes gives the row count, so a row added to the table
  // is counted without another edit. Two rows of 24 bytes would give 48 / 24 = 2.
  if (count) *count = static_cast<int32_t>(sizeof(kRows) / sizeof(kRows[0]));
  // No closing row marks the end of the table, so a loop must stop at the count given above.
  return kRows;
}
