// The phase names each kind of action offers the editor, in order, for the
// kinds made through the class table (the editor previews a phase by its
// index, so both the texts and their order matter).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Text/EStrings.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"

namespace {

// One expected result: a class id and the exact names, in index order, that a fresh object of that
// class must report.
struct PhaseRow {
  uint32_t classId;
  std::vector<std::string> names;
};

// Makes a new object from its class id, asks it for its phases and returns them as plain strings.
// A class that is not an action resource yields an empty vector, the same result as an action
// without phases.
std::vector<std::string> PhaseNamesOf(uint32_t classId) {
  TERef made;
  EXPECT_EQ(CreateObjectByClassId(classId, made), S_OK);
  auto* resource = made.As<TCActionR>();
  std::vector<std::string> names;
  if (!resource) return names;
  TEStringList list;
  resource->GetPhaseNames(&list);
  // Each text is copied into a std::string because the list is local and the names are returned
  // past its end.
  for (int32_t i = 0; i < list.GetCount(); ++i) names.emplace_back(list.GetItem(i)->CStr());
  return names;
}

TEST(ActionPhaseNames, EachKindOffersItsPhasesInOrder) {
  // The rows below are made by class id, so the action classes have to be installed before the
  // first one is created.
  InstallActionClasses();
  // The vectors are compared whole, so a missing, extra, renamed or swapped phase fails the row.
  // For TCStealthAR, index 0 must be "Going Into Stealth" and index 1 "Being Stealthed". Empty
  // braces expect a kind that offers no phases at all.
  const PhaseRow rows[] = {
      {TCEnchantedAR::kClassId, {"Being Enchanted"}},
      {TCHurtingToeAR::kClassId, {"Auch!"}},
      {TCStealthAR::kClassId, {"Going Into Stealth", "Being Stealthed"}},
      {TCSuccubusSetAR::kClassId,
       {"Grab Victim", "Tease Victim", "Start Mutilate Victim", "Mutilate Victim", "Enchant Projectile"}},
      {TCSuccubusVictimSetAR::kClassId,
       {"Being Grabbed", "Being Teased", "Being Mutilated", "Being Enchanted"}},
      {TCHoverAR::kClassId, {"Take-Off", "Hover", "Land"}},
      {TCFlightDashAR::kClassId, {"Normal Flight", "Carrying Flight"}},
      {TCTransitionAR::kClassId, {"Default"}},
      {TCWhirlwindMoveAR::kClassId, {"Speeding Up", "Spinning", "Slowing Down"}},
      {TCBeingMountedAR::kClassId, {"Being Mounted"}},
      {TCParkMountAR::kClassId, {"Become Parked", "Being Parked", "Become Unparked"}},
      {TCTunnelAR::kClassId, {"Dig In", "Dig Out"}},
      {TCPlummetAR::kClassId, {"Fall", "Ground Hit", "Stand Up"}},
      {TCChargeAR::kClassId, {"Start up", "Charge", "Slow Down", "Collision"}},
      {TCPostureAR::kClassId, {"Forwards", "Backwards"}},
      {TCFallAR::kClassId, {"Forwards", "Backwards"}},
      {TCStandUpAR::kClassId, {"Forwards", "Backwards", "Knelt"}},
      {TCTumbleAR::kClassId, {"Forwards", "Backwards", "Fall Forwards", "Fall Backwards"}},
      {TCJumpAR::kClassId,
       {"Anticipation", "Jump Action", "Jump Forwards", "Jump Backwards", "Jump Dieing", "Landing",
        "Splash"}},
      {TCWarpAR::kClassId, {"Leave", "Warp", "Arrive"}},
      {TCAttackMoveAR::kClassId,
       {"Take-off: Start", "Take-off: End", "Take-off: Attack", "Flight: Start", "Flight: End",
        "Flight: Attack", "Land: Start", "Land: End", "Land: Attack"}},
      {TCSubduedAR::kClassId,
       {"(Slowed) Falling Onto Knees", "(Slowed) Idling On Knees", "(Transportable) Idling On Knees",
        "(Transportable) Knelt Collapse Forward", "(Transportable) Grounded", "(Transportable) Carried",
        "Become Enslaved"}},
      {TCSyncAttackAR::kClassId, {"Animation"}},
      {TCSyncAttackVictimAR::kClassId, {"Animation"}},
      {TCChampionShockwaveAR::kClassId, {}},
      {TCThrowAR::kClassId, {}},
      {TCSweepCommandAR::kClassId, {}},
      {TCSuckedIntoAR::kClassId, {}},
  };
  for (const PhaseRow& row : rows) {
    TERef made;
    CreateObjectByClassId(row.classId, made);
    // This has to stop the test, since the message on the next line reads the class name through
    // the object. The name comparison itself only records a failure, so the remaining rows still
    // run.
    ASSERT_TRUE(made);
    EXPECT_EQ(PhaseNamesOf(row.classId), row.names) << made->GetClassName();
  }
}

}  // namespace
