/*
 * Builds the camera and control settings from static tables, in which a row ties a member to its
 * property name, archive id, starting value and limit. The constructors pass their table to
 * InitSettingsFields, which replaces the zeros of the member declarations with the rows' starting
 * values. The group classes do this in their own constructors, so the groups inside TControlRS are
 * filled before its constructor body runs. Several rows may point at one member, to save it under
 * a second id or show it as a second property. OnSettingSet receives a row index, so the row order
 * counts in a class that overrides it.
 */
#include "game/Settings/System/ControlSettings.h"

namespace {

// Passes an empty description, so the property name is the one text the row carries. A range
// written in that name is only text; the clamp argument is what limits the value. Change both
// together: "Far Plane (5.0-1000.0 m)", for instance, goes with Between(5, 1000).
#define VT_ROW_FLOAT(Class, member, name, id, def, clamp) VT_SETTING_FLOAT(Class, member, name, "", id, def, clamp)
// A row for a nested settings object. It has an id but no starting value or clamp, since the
// object brings its own values.
#define VT_ROW_GROUP(Class, member, name, desc, id) VT_SETTING_OBJECT(Class, member, name, desc, kPropertyTypeObject, id)
// A value saved under a second id, without a property of its own.
#define VT_ROW_AGAIN(Class, member, id, def, start)                                                                \
  SettingRow(nullptr, "", kPropertyTypeFloat, id, TSettingsFieldKind::Float, 4, true, def, start, NoClamp(), \
             VT_SETTING_AT(Class, member))
// A property showing another property's value, without storage of its own.
#define VT_ROW_ALIAS(Class, member, name, start)                                                                  \
  SettingRow(name, "", kPropertyTypeFloat, -1, TSettingsFieldKind::Float, 4, true, start, start, NoClamp(), \
             VT_SETTING_AT(Class, member))

}  // namespace

// --- Camera ------------------------------------------------------------------------------

const TSettingsField TCameraRS::kFieldRows[] = {
    VT_ROW_FLOAT(TCameraRS, farPlane, "Far Plane (5.0-1000.0 m)", 50, 110, Between(5, 1000)),
    VT_ROW_FLOAT(TCameraRS, nearPlane, "Near Plane (0.0-1000.0 m)", 51, 0.1, Between(0, 1000)),
    VT_ROW_FLOAT(TCameraRS, manualMoveSpeed, "Manual Move Speed (m/sec)", 53, 7, NoClamp()),
    VT_ROW_FLOAT(TCameraRS, manualRotationSpeed, "Manual Rotation Speed (rad/sec)", 54, 3, NoClamp()),
    VT_ROW_FLOAT(TCameraRS, tiltingBaseAngleMin, "Tilting Base Angle Min (rad)", 56, 0.08726646f,
                 Between(0, 1.5707964f)),
    VT_ROW_FLOAT(TCameraRS, tiltingBaseAngleMax, "Tilting Base Angle Max (rad)", 57, 0.6981317f,
                 Between(0, 1.5707964f)),
    VT_ROW_GROUP(TCameraRS, shakeTumble, "Shake - Tumble", "", 47),
    VT_ROW_GROUP(TCameraRS, shakeCollide, "Shake - Collide", "", 48),
    VT_ROW_GROUP(TCameraRS, shakeExplosion, "Shake - Explosion", "", 49),
    VT_ROW_GROUP(TCameraRS, defaultProfile, "Default Profile", "Default Camera Control Settings.", 55),
};
namespace {

// The starting values of one camera view, filled from a braced list by position. Most neighbours
// are floats, so two swapped numbers still compile; keep the order of the members and of the three
// lists in the TCameraRS constructor the same.
struct ViewStart {
  float distanceVert, distanceHorizMin, distanceHorizMax;
  // Separate from offsetX: a view can carry an offset while this flag is off, as the close-up and
  // high views do.
  bool overrideOffset;
  float offsetX;
  // The tilt angles come last, up before down.
  float fov, lookAtOffsetY, rotationSpeed, rotationPointOffset, tiltUp, tiltDown;
};

// Writes a full set of starting values into one view of the default profile. It assigns the
// members directly and does not go through a settings table, so these numbers appear in no row.
void StartView(TCameraViewSettings& view, const ViewStart& start) {
  view.distanceVert = start.distanceVert;
  view.distanceHorizMin = start.distanceHorizMin;
  view.distanceHorizMax = start.distanceHorizMax;
  view.overrideCameraOffset = start.overrideOffset;
  // The views differ only in the X part of the offset, so ViewStart carries that alone; Y and Z
  // start at zero.
  view.cameraOffset = {start.offsetX, 0.0f, 0.0f};
  view.fov = start.fov;
  view.lookAtOffsetY = start.lookAtOffsetY;
  view.rotationSpeed = start.rotationSpeed;
  view.rotationPointOffset = start.rotationPointOffset;
  // Off for all three views, although the two angles below are still stored. They are there as
  // starting values if the override is switched on.
  view.overrideTiltingAngles = false;
  view.tiltingUpAngle = start.tiltUp;
  view.tiltingDownAngle = start.tiltDown;
}

}  // namespace
// The rows above follow the order of the properties, not of the ids: 57 is followed by 47. Tables
// listed that way use the BY_ID form here, while tables whose ids already ascend use the plain
// VT_SETTINGS_TABLE.
VT_SETTINGS_TABLE_BY_ID(TCameraRS);

// The table is applied first and the views afterwards, so whatever InitSettingsFields does with
// the "Default Profile" row, the numbers written by StartView are the ones that remain.
TCameraRS::TCameraRS() {
  SetDisplayName("Camera");
  InitSettingsFields(this, kFields);
  // Close-up: 0.2 below the reference height, with equal minimum and maximum horizontal distance
  // (3.0), so the distance has no span. It has the widest field of view of the three, 80.
  StartView(defaultProfile.closeUpView, {-0.2f, 3.0f, 3.0f, false, -0.2f, 80.0f, 1.8f, 20.0f, 0.0f, 0.4f, 0.0f});
  // Low: the only view that starts with its camera offset override on, with -0.85 in X. The
  // horizontal distance spans 4.0 to 5.5.
  StartView(defaultProfile.lowView, {1.11f, 4.0f, 5.5f, true, -0.85f, 55.0f, 2.5f, 20.0f, 0.45f, 0.3f, 0.0f});
  // High: stores the same -0.85 offset as the low view, but with the override off.
  StartView(defaultProfile.highView, {5.8f, 5.0f, 6.4f, false, -0.85f, 70.0f, 2.5f, 20.0f, 0.55f, 0.2f, 0.0f});
}

// --- Control groups ----------------------------------------------------------------------

const TSettingsField TControlsSweepBoostRS::kFieldRows[] = {
    VT_ROW_FLOAT(TControlsSweepBoostRS, boostSweepSpeed, "Boost Sweep Speed (>= 0.0) (m/s)", 35, 15, AtLeast(0)),
    VT_ROW_FLOAT(TControlsSweepBoostRS, boostDuration, "Boost Duration (>= 0.0) (sec)", 30, 2, AtLeast(0)),
    VT_ROW_FLOAT(TControlsSweepBoostRS, coolDownDelay, "CoolDown Delay (>= 0.0) (sec)", 31, 2, AtLeast(0)),
    VT_ROW_FLOAT(TControlsSweepBoostRS, maintainMaxAngleAdjust, "Boost Maintain Max. Angle Adjust (>= 0.0) (rad/sec)",
                 34, 10, AtLeast(0)),
};
// The sweep speed is listed first although its id, 35, is the highest of the four, hence the BY_ID
// form.
VT_SETTINGS_TABLE_BY_ID(TControlsSweepBoostRS);

// Ids 30 and 31 occur in several group tables. An id only has to be unique within its own class,
// so these do not collide with the sweep boost's 30 and 31.
const TSettingsField TControlsSweepFormationRS::kFieldRows[] = {
    VT_ROW_FLOAT(TControlsSweepFormationRS, primarySpacingRadius,
                 "Primary Group Spacing Character Radius (>= 0.0) (m)", 30, 1, AtLeast(0)),
    VT_ROW_FLOAT(TControlsSweepFormationRS, secondarySpacingRadius,
                 "Secondary Group Spacing Character Radius (>= 0.0) (m)", 31, 0.5, AtLeast(0)),
    VT_ROW_FLOAT(TControlsSweepFormationRS, boostGroupSpacing, "Boost Group Spacing (>= 0.0) (m)", 32, 4,
                 AtLeast(0)),
};
// The ids 30, 31 and 32 ascend with the rows, so the plain form is enough. A row added out of id
// order would call for the BY_ID form used above.
VT_SETTINGS_TABLE(TControlsSweepFormationRS);

// Mounted characters start with twice the spacing radius of those on foot, 1 against 0.5 metres.
// The guard formation below starts with the same pair under the same ids, but the values are
// stored separately, so changing one formation leaves the other alone.
const TSettingsField TControlsFollowFormationRS::kFieldRows[] = {
    VT_ROW_FLOAT(TControlsFollowFormationRS, mountedSpacingRadius, "Mounted Character Spacing Radius (>= 0.0) (m)", 30,
                 1, AtLeast(0)),
    VT_ROW_FLOAT(TControlsFollowFormationRS, nonMountedSpacingRadius,
                 "Non-Mounted Character Spacing Radius (>= 0.0) (m)", 31, 0.5, AtLeast(0)),
    VT_ROW_FLOAT(TControlsFollowFormationRS, moveSyncThreshold, "Move Sync Threshold Distance (>= 0.0f) (m)", 35, 0.5,
                 AtLeast(0)),
};
VT_SETTINGS_TABLE(TControlsFollowFormationRS);

// Spacing as in the follow formation, plus three mode rows. The last argument of a mode row is its
// starting value: 0 for the normal ring, 1 for the outer ring and 2 for mixing. No clamp is given
// for them, unlike the float rows, which are kept at zero or above.
const TSettingsField TControlsGuardFormationRS::kFieldRows[] = {
    VT_ROW_FLOAT(TControlsGuardFormationRS, mountedSpacingRadius, "Mounted Spacing Character Radius (>= 0.0) (m)", 30,
                 1, AtLeast(0)),
    VT_ROW_FLOAT(TControlsGuardFormationRS, nonMountedSpacingRadius,
                 "Non-mounted Spacing Character Radius (>= 0.0) (m)", 31, 0.5, AtLeast(0)),
    VT_SETTING_ENUM(TControlsGuardFormationRS, normalRingAlignMode, "Normal Ring Character Align Mode", "",
                    kPropertyTypeAlignMode, 32, 4, 0),
    VT_SETTING_ENUM(TControlsGuardFormationRS, outerRingAlignMode, "Outer Ring Character Align Mode", "",
                    kPropertyTypeAlignMode, 33, 4, 1),
    VT_SETTING_ENUM(TControlsGuardFormationRS, mixingMode, "Mixing Mode", "", kPropertyTypeMixingMode, 34, 4, 2),
    VT_ROW_FLOAT(TControlsGuardFormationRS, pathFinderUpdateDelay, "Path-Finder Update Delay (>= 0.0) (s)", 35, 0.3,
                 AtLeast(0)),
};
VT_SETTINGS_TABLE(TControlsGuardFormationRS);

const TSettingsField TPCKeyBoardRS::kFieldRows[] = {
    VT_ROW_FLOAT(TPCKeyBoardRS, selectionResetDelay, "Enhanced Minion Selection Reset Delay (>= 0.0) (s)", 30, 1,
                 AtLeast(0)),
};
VT_SETTINGS_TABLE(TPCKeyBoardRS);

// The row order is part of the logic here: OnSettingSet below tests for row 0 as the minimum and
// row 1 as the maximum. A row inserted before them, or a swap, must be matched there.
const TSettingsField TControlWalkPlaneSteeringRS::kFieldRows[] = {
    VT_ROW_FLOAT(TControlWalkPlaneSteeringRS, transitionMinAngle, "Forward Projection Transition Min. Angle (degrees)",
                 32, 82, Between(0, 90)),
    VT_ROW_FLOAT(TControlWalkPlaneSteeringRS, transitionMaxAngle, "Forward Projection Transition Max. Angle (degrees)",
                 33, 85, Between(0, 90)),
};
VT_SETTINGS_TABLE(TControlWalkPlaneSteeringRS);

// Keeps minimum <= maximum after either one is set. The value just set wins and the other one is
// moved to it: from the starting 82 and 85, setting the minimum to 88 raises the maximum to 88,
// and then setting the maximum to 80 lowers the minimum to 80. Equal angles are allowed and change
// nothing.
void TControlWalkPlaneSteeringRS::OnSettingSet(int32_t row) {
  // The maximum takes over a value from the other row, which has the same 0 to 90 limits, so the
  // copy needs no clamping of its own.
  if (row == 0 && transitionMaxAngle < transitionMinAngle) transitionMaxAngle = transitionMinAngle;
  if (row == 1 && transitionMinAngle > transitionMaxAngle) transitionMinAngle = transitionMaxAngle;
}

// --- Controls ----------------------------------------------------------------------------

const TSettingsField TControlRS::kFieldRows[] = {
    VT_ROW_FLOAT(TControlRS, strikeCorrectionTime, "Strike Correction Time", 41, 0.3, NoClamp()),
    VT_ROW_FLOAT(TControlRS, autoSpawnRepeatTime, "AutoSpawn Repeat Time", 42, 0.1, NoClamp()),
    VT_ROW_FLOAT(TControlRS, focusRange, "Focus Range", 59, 25, NoClamp()),
    VT_ROW_FLOAT(TControlRS, focusAngle, "Focus Angle (degrees)", 122, 35, NoClamp()),
    VT_ROW_FLOAT(TControlRS, focusDistancePriority, "Focus Distance Priority", 91, 1, NoClamp()),
    VT_ROW_FLOAT(TControlRS, focusDistancePriorityMin, "Focus Distance Priority Min", 94, 1, NoClamp()),
    VT_ROW_FLOAT(TControlRS, focusAnglePriority, "Focus Angle Priority", 92, 0.5, NoClamp()),
    VT_ROW_FLOAT(TControlRS, defaultAutoFocusRange, "Default Auto Focus Range", 121, 5, Between(0, 5)),
    VT_ROW_ALIAS(TControlRS, focusDistancePriority, "Mouse Focus Distance Priority", 1),
    VT_ROW_ALIAS(TControlRS, focusDistancePriorityMin, "Mouse Focus Distance Priority Min", 1),
    VT_ROW_ALIAS(TControlRS, focusAnglePriority, "Mouse Focus Angle Priority", 0.5),
    VT_SETTING_FLOAT(TControlRS, lifeForcePullRange, "LifeForce Pull Range",
                     "The required range between the Vorthane and the Lifeforce in order to pull it in.", 123, 7,
                     NoClamp()),
    VT_ROW_FLOAT(TControlRS, stickDeadZone, "Stick Dead Zone", 43, 0.15, NoClamp()),
    VT_ROW_FLOAT(TControlRS, stickTurnZone, "Stick Turn Zone", 44, 0.4, NoClamp()),
    VT_ROW_FLOAT(TControlRS, stickWalkZone, "Stick Walk Zone", 45, 0.4, NoClamp()),
    VT_ROW_FLOAT(TControlRS, stickRunZone, "Stick Run Zone", 46, 0.2, NoClamp()),
    VT_SETTING_FLOAT(TControlRS, sweepRange, "Sweep Range", "Range minions can be swept away.", 53, 30, NoClamp()),
    SettingRow("Sweep Speed (m/sec)", "Move speed of minions when being swept.", kPropertyTypeFloat, 50,
               TSettingsFieldKind::FloatNoDefault, 4, false, 0, 0, NoClamp(), VT_SETTING_AT(TControlRS, sweepSpeed)),
    SettingRow("Sweep Hold Time (sec)", "Time sweep stays active before return to vorthane.", kPropertyTypeFloat, 49,
               TSettingsFieldKind::FloatNoDefault, 4, false, 0, 0, NoClamp(),
               VT_SETTING_AT(TControlRS, sweepHoldTime)),
    VT_ROW_FLOAT(TControlRS, sendResolveRadius, "Send Resolve Radius", 74, 4, NoClamp()),
    VT_ROW_FLOAT(TControlRS, sendRange, "Send Range", 76, 30, NoClamp()),
    VT_ROW_FLOAT(TControlRS, sendAngle, "Send Angle", 75, 0.43633232f, NoClamp()),
    VT_ROW_FLOAT(TControlRS, sendMinionSpeed, "Send Minion Speed", 77, 25, NoClamp()),
    VT_ROW_FLOAT(TControlRS, sendMountedMinionSpeed, "Send Mounted Minion Speed (>= 0.0) (m/s)", 137, 25, AtLeast(0)),
    VT_ROW_FLOAT(TControlRS, sendMinionFreqMin, "Send Minion Freq Min (m/sec)", 60, 1, NoClamp()),
    VT_ROW_FLOAT(TControlRS, sendMinionFreqMax, "Send Minion Freq Max (m/sec)", 61, 5, NoClamp()),
    VT_ROW_FLOAT(TControlRS, sendMinionReachFreqMaxTime, "Send Minion Reach Freq Max Time (>=1.0 sec)", 124, 4,
                 AtLeast(1)),
    VT_ROW_FLOAT(TControlRS, callbackMinorDelay, "Callback All Minions Delay, Minor (sec)", 73, 1.5, NoClamp()),
    VT_ROW_FLOAT(TControlRS, focusedControlPulseTime, "FocusedControlPulseTime (s)", 128, 0.5, NoClamp()),
    VT_ROW_FLOAT(TControlRS, callBackAngle, "Call Back Angle", 57, 0.7853982f, NoClamp()),
    VT_ROW_FLOAT(TControlRS, sendSweepInterval, "Send Sweep Interval (sec)", 93, 0.5, NoClamp()),
    VT_ROW_FLOAT(TControlRS, callbackMajorDelay, "Callback All Minions Delay, Major (sec)", 126, 3, NoClamp()),
    VT_ROW_FLOAT(TControlRS, flagSpawnDistance, "Flag Spawn Distance (>=0.0m)", 65, 7, AtLeast(0)),
    VT_ROW_FLOAT(TControlRS, flagRemoveTime, "Flag Remove Time", 71, 5, AtLeast(0)),
    VT_ROW_FLOAT(TControlRS, flagFadeTime, "Flag Fade Time", 62, 1, NoClamp()),
    VT_ROW_FLOAT(TControlRS, flagSpeed, "Flag Speed", 142, 4.5, NoClamp()),
    VT_ROW_FLOAT(TControlRS, flagGuardRange, "Flag Guard Range", 147, 3, Between(0, 20)),
    VT_ROW_FLOAT(TControlRS, strikeQueueTime, "Strike queue time", 130, 0.2, NoClamp()),
    VT_ROW_FLOAT(TControlRS, strikeSequenceTime, "Strike sequence time", 131, 0.25, NoClamp()),
    VT_ROW_FLOAT(TControlRS, targetCycleTime, "Target cycle time", 148, 0.2, NoClamp()),
    VT_ROW_GROUP(TControlRS, sweepBoosting, "Sweep Boosting", "", 135),
    VT_ROW_GROUP(TControlRS, sweepFormation, "Sweep Formation", "", 136),
    VT_ROW_GROUP(TControlRS, followFormation, "Follow Formation", "", 144),
    VT_ROW_GROUP(TControlRS, guardFormation, "Guard Formation", "", 145),
    VT_ROW_GROUP(TControlRS, keyboard, "PC Key-board", "", 138),
    VT_SETTING_BOOL(TControlRS, relaxEnhancedSelection, "Relax Enhanced Minion Selection", "", 139, 1),
    VT_ROW_FLOAT(TControlRS, relaxEnhancedSelectionDuration, "Relax Enhanced Minion Selection Duration (>= 0.0) (s)",
                 140, 1, AtLeast(0)),
    VT_SETTING_BOOL(TControlRS, smartEnhancedSelection, "Smart Enhanced Minion Selection", "", 141, 1),
    VT_ROW_GROUP(TControlRS, walkPlaneSteering, "Walke Plane Steering", "", 146),
    // Saved under a second id, the later deciding on reading.
    VT_ROW_AGAIN(TControlRS, sweepSpeed, 55, 30, 0),
    VT_ROW_AGAIN(TControlRS, sweepHoldTime, 56, 0.5, 0),
    VT_ROW_AGAIN(TControlRS, focusDistancePriority, 132, 1, 1),
    VT_ROW_AGAIN(TControlRS, focusAnglePriority, 133, 0.5, 0.5),
    VT_ROW_AGAIN(TControlRS, focusDistancePriorityMin, 134, 1, 1),
    // Saved without a property.
    VT_ROW_AGAIN(TControlRS, savedValue58, 58, 1.5, 1.5),
    VT_ROW_AGAIN(TControlRS, savedValue127, 127, 1, 1),
};
// Where a member has two ids, the one that decides is the higher: 55 over 50 for the sweep speed,
// 56 over 49 for the hold time, 132, 133 and 134 over 91, 92 and 94 for the focus priorities. The
// "Mouse Focus" rows have id -1 and only show the shared member. Rows that share a member also
// repeat its starting value, 0.5 for the angle priority for example, so a new start has to be
// entered in all of them.
VT_SETTINGS_TABLE_BY_ID(TControlRS);

// The nested groups have already run their own constructors when this body starts. The sweep speed
// and hold time start at 0, as both of their rows say; 30 and 0.5 are only the defaults given with
// their second ids, 55 and 56.
TControlRS::TControlRS() {
  SetDisplayName("Controls");
  InitSettingsFields(this, kFields);
}

// Classes held as members are registered ahead of the class that holds them: the camera records
// and TCameraProfile before TCameraRS, the six groups before TControlRS. A new group class belongs
// in this list too, above its owner.
void RegisterControlSettingsClasses() {
  RegisterCameraProfileClasses();
  RegisterObjectClass<TCameraProfile>();
  RegisterObjectClass<TCameraRS>();
  RegisterObjectClass<TControlsSweepBoostRS>();
  RegisterObjectClass<TControlsSweepFormationRS>();
  RegisterObjectClass<TControlsFollowFormationRS>();
  RegisterObjectClass<TControlsGuardFormationRS>();
  RegisterObjectClass<TPCKeyBoardRS>();
  RegisterObjectClass<TControlWalkPlaneSteeringRS>();
  RegisterObjectClass<TControlRS>();
}

#undef VT_ROW_FLOAT
#undef VT_ROW_GROUP
#undef VT_ROW_AGAIN
#undef VT_ROW_ALIAS
