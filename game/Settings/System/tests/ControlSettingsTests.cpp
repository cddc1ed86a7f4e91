// The camera and control settings: tables, the default profile's views,
// values saved under two ids, the mouse focus properties sharing storage and
// the paired walk-plane steering angles; the camera records they hold.
#include <gtest/gtest.h>

#include <memory>

#include "base/Storage/EStorageStream.h"
#include "game/Settings/System/ControlSettings.h"
#include "game/Settings/System/tests/SettingsTableCheck.h"
#include "testsupport/ArchiveIO.h"

namespace {

using settingstest::CheckSettingsTable;

// SetUp runs before each test, so the registration is repeated within one process and has to
// tolerate that.
class ControlSettings : public ::testing::Test {
 protected:
  void SetUp() override { RegisterControlSettingsClasses(); }
};

// Sets a value and returns what the property then reports, so one comparison shows the effect of
// the clamp. If the read fails, the word is still 0 and the caller's comparison decides.
float ControlSettingsSetFloat(TEObject& object, const char* name, float v) {
  EXPECT_TRUE(SetObjectProperty(&object, name, PropertyWordFromFloat(v))) << name;
  uintptr_t word = 0;
  GetObjectProperty(&object, name, &word);
  return FloatFromPropertyWord(word);
}
// Reads without setting, which lets a test change one property and look at the result under
// another name.
float ControlSettingsGetFloat(TEObject& object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(&object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}

// Writes a float under one id and nothing else.
class TOneFloat : public TEObject {
 public:
  TOneFloat(int32_t id, float v) : id_(id), v_(v) {}
  // Fields are matched by id when read, not by the class that wrote them. An archive from this
  // class can therefore be read as TControlRS and looks like control settings in which all other
  // fields are missing.
  void SerializeFields(TEStorageStream* stream) override { stream->SerializeFloat(v_, id_); }

 private:
  int32_t id_;
  float v_;
};

TEST_F(ControlSettings, TablesDriveNamesClampsAndArchives) {
  // The checker gets a factory in place of an object, so it can make fresh instances whenever it
  // needs untouched defaults. The names are given in table order and must match to the letter,
  // because properties are looked up by exact name.
  CheckSettingsTable([] { return std::make_unique<TCameraRS>(); }, TCameraRS::kFields,
                     {"Far Plane (5.0-1000.0 m)", "Near Plane (0.0-1000.0 m)", "Manual Move Speed (m/sec)",
                      "Manual Rotation Speed (rad/sec)", "Tilting Base Angle Min (rad)", "Tilting Base Angle Max (rad)",
                      "Shake - Tumble", "Shake - Collide", "Shake - Explosion", "Default Profile"});
  // The spellings, "Walke Plane Steering" included, are the lookup keys themselves, so changing
  // one here or in the table alone breaks the match. Nested records such as "Sweep Boosting" count
  // as one entry each, and their own fields are checked in the calls that follow.
  CheckSettingsTable([] { return std::make_unique<TControlRS>(); }, TControlRS::kFields,
                     {"Strike Correction Time",
                      "AutoSpawn Repeat Time",
                      "Focus Range",
                      "Focus Angle (degrees)",
                      "Focus Distance Priority",
                      "Focus Distance Priority Min",
                      "Focus Angle Priority",
                      "Default Auto Focus Range",
                      "Mouse Focus Distance Priority",
                      "Mouse Focus Distance Priority Min",
                      "Mouse Focus Angle Priority",
                      "LifeForce Pull Range",
                      "Stick Dead Zone",
                      "Stick Turn Zone",
                      "Stick Walk Zone",
                      "Stick Run Zone",
                      "Sweep Range",
                      "Sweep Speed (m/sec)",
                      "Sweep Hold Time (sec)",
                      "Send Resolve Radius",
                      "Send Range",
                      "Send Angle",
                      "Send Minion Speed",
                      "Send Mounted Minion Speed (>= 0.0) (m/s)",
                      "Send Minion Freq Min (m/sec)",
                      "Send Minion Freq Max (m/sec)",
                      "Send Minion Reach Freq Max Time (>=1.0 sec)",
                      "Callback All Minions Delay, Minor (sec)",
                      "FocusedControlPulseTime (s)",
                      "Call Back Angle",
                      "Send Sweep Interval (sec)",
                      "Callback All Minions Delay, Major (sec)",
                      "Flag Spawn Distance (>=0.0m)",
                      "Flag Remove Time",
                      "Flag Fade Time",
                      "Flag Speed",
                      "Flag Guard Range",
                      "Strike queue time",
                      "Strike sequence time",
                      "Target cycle time",
                      "Sweep Boosting",
                      "Sweep Formation",
                      "Follow Formation",
                      "Guard Formation",
                      "PC Key-board",
                      "Relax Enhanced Minion Selection",
                      "Relax Enhanced Minion Selection Duration (>= 0.0) (s)",
                      "Smart Enhanced Minion Selection",
                      "Walke Plane Steering"});
  CheckSettingsTable([] { return std::make_unique<TControlsSweepBoostRS>(); }, TControlsSweepBoostRS::kFields,
                     {"Boost Sweep Speed (>= 0.0) (m/s)", "Boost Duration (>= 0.0) (sec)", "CoolDown Delay (>= 0.0) (sec)",
                      "Boost Maintain Max. Angle Adjust (>= 0.0) (rad/sec)"});
  CheckSettingsTable([] { return std::make_unique<TControlsSweepFormationRS>(); },
                     TControlsSweepFormationRS::kFields,
                     {"Primary Group Spacing Character Radius (>= 0.0) (m)",
                      "Secondary Group Spacing Character Radius (>= 0.0) (m)", "Boost Group Spacing (>= 0.0) (m)"});
  CheckSettingsTable([] { return std::make_unique<TControlsFollowFormationRS>(); },
                     TControlsFollowFormationRS::kFields,
                     {"Mounted Character Spacing Radius (>= 0.0) (m)",
                      "Non-Mounted Character Spacing Radius (>= 0.0) (m)",
                      "Move Sync Threshold Distance (>= 0.0f) (m)"});
  CheckSettingsTable([] { return std::make_unique<TControlsGuardFormationRS>(); },
                     TControlsGuardFormationRS::kFields,
                     {"Mounted Spacing Character Radius (>= 0.0) (m)",
                      "Non-mounted Spacing Character Radius (>= 0.0) (m)", "Normal Ring Character Align Mode",
                      "Outer Ring Character Align Mode", "Mixing Mode", "Path-Finder Update Delay (>= 0.0) (s)"});
  CheckSettingsTable([] { return std::make_unique<TPCKeyBoardRS>(); }, TPCKeyBoardRS::kFields,
                     {"Enhanced Minion Selection Reset Delay (>= 0.0) (s)"});
  // This call covers the names of the two angles. How setting one moves the other is tested
  // separately, with the edge cases.
  CheckSettingsTable([] { return std::make_unique<TControlWalkPlaneSteeringRS>(); },
                     TControlWalkPlaneSteeringRS::kFields,
                     {"Forward Projection Transition Min. Angle (degrees)",
                      "Forward Projection Transition Max. Angle (degrees)"});
}

TEST_F(ControlSettings, SetRulesOfTheEdgeCases) {
  TCameraRS camera;
  // The limits are those in the name: 2 is raised to 5 and 5000 is cut to 1000.
  EXPECT_EQ(ControlSettingsSetFloat(camera, "Far Plane (5.0-1000.0 m)", 2.0f), 5.0f);
  EXPECT_EQ(ControlSettingsSetFloat(camera, "Far Plane (5.0-1000.0 m)", 5000.0f), 1000.0f);
  // The tilting limits are independent.
  EXPECT_EQ(ControlSettingsSetFloat(camera, "Tilting Base Angle Min (rad)", 1.0f), 1.0f);
  // The minimum is now 1.0 and so above the maximum, which still keeps its 0.6981317. The steering
  // angles further down behave differently and move each other.
  EXPECT_EQ(camera.tiltingBaseAngleMax, 0.6981317f);

  TControlRS control;
  // The upper limit of 20 does not appear in the property's name, so this check is where it can be
  // seen.
  EXPECT_EQ(ControlSettingsSetFloat(control, "Flag Guard Range", 25.0f), 20.0f);
  EXPECT_EQ(ControlSettingsSetFloat(control, "Send Minion Reach Freq Max Time (>=1.0 sec)", 0.5f), 1.0f);
  // The mouse and the plain focus priorities are two names for one stored value. The angle is set
  // under the mouse name and read under the plain one; the distance goes the other way round, so
  // both directions are covered.
  EXPECT_EQ(ControlSettingsSetFloat(control, "Mouse Focus Angle Priority", 0.8f), 0.8f);
  EXPECT_EQ(ControlSettingsGetFloat(control, "Focus Angle Priority"), 0.8f);
  EXPECT_EQ(ControlSettingsSetFloat(control, "Focus Distance Priority", 0.3f), 0.3f);
  EXPECT_EQ(ControlSettingsGetFloat(control, "Mouse Focus Distance Priority"), 0.3f);

  TControlWalkPlaneSteeringRS& steering = control.walkPlaneSteering;
  // Raising the minimum to 88 takes the maximum along to 88, so the minimum never ends up above
  // it.
  EXPECT_EQ(ControlSettingsSetFloat(steering, "Forward Projection Transition Min. Angle (degrees)", 88.0f), 88.0f);
  EXPECT_EQ(steering.transitionMaxAngle, 88.0f);
  // Here 100 is first cut to 90. That is still above the minimum of 88, so the minimum has no
  // reason to move.
  EXPECT_EQ(ControlSettingsSetFloat(steering, "Forward Projection Transition Max. Angle (degrees)", 100.0f), 90.0f);
  EXPECT_EQ(steering.transitionMinAngle, 88.0f);
  // Lowering the maximum to 10 would leave it under the minimum of 88, so the minimum is pulled
  // down to 10. The order of these three sets matters, as each starts from the angles the one
  // before it left.
  EXPECT_EQ(ControlSettingsSetFloat(steering, "Forward Projection Transition Max. Angle (degrees)", 10.0f), 10.0f);
  EXPECT_EQ(steering.transitionMinAngle, 10.0f);
}

TEST_F(ControlSettings, ValuesUnderTwoIdsLetTheLaterDecide) {
  TControlRS fresh;
  EXPECT_EQ(fresh.sweepHoldTime, 0.0f);  // the constructor's 0
  EXPECT_EQ(fresh.sweepSpeed, 0.0f);
  // An archive with 49 but not 56 reads the default of 56.
  TControlRS read;
  TOneFloat only49(49, 2.0f);
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(only49)));
  // The 2.0 stored under 49 does not survive, because the later id is missing and its default of
  // 0.5 has the last word.
  EXPECT_EQ(read.sweepHoldTime, 0.5f);
  // Reading is not the same as constructing: the constructor leaves the speed at 0, but an archive
  // without the field sets it to 30.
  EXPECT_EQ(read.sweepSpeed, 30.0f);
  // The same object is read into again. Id 133 alone is enough to set the priority, with nothing
  // stored under another id.
  TOneFloat only133(133, 0.25f);
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(only133)));
  EXPECT_EQ(read.focusAnglePriority, 0.25f);

  // A written value travels under both ids.
  fresh.sweepHoldTime = 2.0f;
  fresh.savedValue127 = 4.0f;
  TControlRS back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(fresh)));
  // With the value stored under both ids, the later read finds 2.0 and does not fall back to 0.5.
  EXPECT_EQ(back.sweepHoldTime, 2.0f);
  EXPECT_EQ(back.sweepSpeed, 0.0f);  // 0 differs from 55's default: written there
  EXPECT_EQ(back.savedValue127, 4.0f);
  EXPECT_TRUE(back.smartEnhancedSelection);
}

TEST_F(ControlSettings, TheDefaultProfileHoldsTheGamesViews) {
  TCameraRS camera;
  EXPECT_STREQ(camera.GetDisplayName().CStr(), "Camera");
  // A reference into the camera's own profile, so it shows the defaults as they are built, before
  // any archive is involved.
  const TCameraViewSettings& low = camera.defaultProfile.lowView;
  EXPECT_EQ(low.fov, 55.0f);
  EXPECT_TRUE(low.overrideCameraOffset);
  EXPECT_EQ(low.cameraOffset.x, -0.85f);
  EXPECT_EQ(low.cameraOffset.y, 0.0f);
  EXPECT_EQ(low.cameraOffset.z, 0.0f);
  EXPECT_EQ(low.distanceHorizMax, 5.5f);
  EXPECT_EQ(camera.defaultProfile.closeUpView.distanceVert, -0.2f);
  EXPECT_EQ(camera.defaultProfile.highView.tiltingUpAngle, 0.2f);
  EXPECT_EQ(camera.defaultProfile.highView.tiltingDownAngle, 0.0f);
  EXPECT_EQ(camera.shakeTumble.iterations, 2);

  // The profile and shakes travel with the settings.
  camera.defaultProfile.highView.fov = 65.0f;
  // Written straight to the field, since the property setter would turn a negative angle into 0.
  // The reader drops the sign instead, so -0.3 comes back as 0.3.
  camera.defaultProfile.highView.tiltingDownAngle = -0.3f;  // read back positive
  camera.shakeExplosion.direction = {0.0f, 1.0f, 0.0f};
  camera.shakeExplosion.iterations = 4;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(camera);
  TCameraRS back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.defaultProfile.highView.fov, 65.0f);
  EXPECT_EQ(back.defaultProfile.highView.tiltingDownAngle, 0.3f);
  // Only the high view was changed. The low view keeping its 55 shows that the views are not mixed
  // up in the archive.
  EXPECT_EQ(back.defaultProfile.lowView.fov, 55.0f);
  EXPECT_EQ(back.shakeExplosion.direction.y, 1.0f);
  EXPECT_EQ(back.shakeExplosion.iterations, 4);
  // Cuts the archive at 0, 3, 6 and so on, reading each piece into a new camera. Results are not
  // checked, because a short archive may or may not count as readable; the read only has to come
  // back.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    TCameraRS partial;
    testsupport::ReadArchive(partial, bytes.data(), n);
  }
}

TEST_F(ControlSettings, CameraRecordsClampTheirSets) {
  TCameraShakeLink shake;
  uintptr_t word = 0;
  // Clamping happens after the value is reduced to a byte. 256 is 0x100 with a low byte of 0, so
  // it becomes 1; 261 is 0x105 with a low byte of 5, so it stays 5. Clamping the whole number
  // would turn 256 into 5.
  struct Case {
    int32_t in, stored;
  } cases[] = {{0, 1}, {256, 1}, {3, 3}, {9, 5}, {261, 5}};  // the low byte decides
  for (const Case& c : cases) {
    ASSERT_TRUE(SetObjectProperty(&shake, "Iterations (1-5)", PropertyWordFromInt(c.in)));
    ASSERT_TRUE(GetObjectProperty(&shake, "Iterations (1-5)", &word));
    EXPECT_EQ(IntFromPropertyWord(word), c.stored) << c.in;
  }
  EXPECT_EQ(ControlSettingsSetFloat(shake, "Min Frequency (0.1-1000.0)", 0.0f), 0.1f);
  EXPECT_EQ(ControlSettingsSetFloat(shake, "Relaxation (0.1-10.0)", 0.0f), 0.01f);
  // The direction has no limits, and negative components pass unchanged.
  EXPECT_EQ(ControlSettingsSetFloat(shake, "Direction Z", -3.0f), -3.0f);

  TCameraViewSettings view;
  // The angle is in radians, with pi/2 as its upper limit, so 2.0 is cut to 1.5707964.
  EXPECT_EQ(ControlSettingsSetFloat(view, "Tilting Up Angle", 2.0f), 1.5707964f);
  // A negative angle set through the property becomes 0, whereas one read from an archive has its
  // sign dropped. The two paths must not be confused.
  EXPECT_EQ(ControlSettingsSetFloat(view, "Tilting Down Angle", -1.0f), 0.0f);
  TEPropertyInfoList list;
  EnumerateObjectProperties(&view, &list);
  ASSERT_EQ(list.count, 12);
  EXPECT_STREQ(list.items[0].name, "DistanceHorizMin");
  EXPECT_STREQ(list.items[10].name, "Tilting Down Angle");
  EXPECT_STREQ(list.items[4].description, "Offset of look-at and camera in camera space (left=x/top=y/depth=+z)");

  TCameraProfile profile;
  ASSERT_TRUE(GetObjectProperty(&profile, "Low View", &word));
  // A view property holds the address of the view inside the profile, so whoever edits it works on
  // the profile itself and must not outlive it.
  EXPECT_EQ(word, PropertyWordFromPointer(&profile.lowView));
}

}  // namespace
