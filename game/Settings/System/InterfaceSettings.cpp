/*
 * Lays out the editable fields of the system pack's small settings classes as static row tables
 * and registers those classes. A row ties a member to its editor label, hint and numeric id, and a
 * number row adds a default and a clamp. Constructors set the display name, and where they call
 * InitSettingsFields they pass it the object together with its table. The environment class also
 * reacts to a changed value, to keep its two water offsets in order. The numeric defaults stand a
 * second time as member initialisers in the header, so change both together.
 */
#include "game/Settings/System/InterfaceSettings.h"

// --- Interface ---------------------------------------------------------------------------

#define VT_LIGHTING_SET(n, id) \
  VT_SETTING_OBJECT(TInterfaceRS, lightingSets[n], "Lighting Set #" #n, "", kPropertyTypeObject, id)

// In the number rows the id comes before the default: HealthWarningThresholdStart has id 42 and
// default 50. The lighting set rows take the array index and the id, with id = 48 + index, so
// index 3 gives the label "Lighting Set #3" and id 51. There is one row for each of the
// kLightingSetCount (12) sets; a larger count needs further rows, whose ids must avoid those
// already taken, such as 70 to 74.
const TSettingsField TInterfaceRS::kFieldRows[] = {
    VT_SETTING_OBJECT(TInterfaceRS, loadingWindow, "LoadingWindowSettings", "", kPropertyTypeObject, 71),
    VT_LIGHTING_SET(0, 48),
    VT_LIGHTING_SET(1, 49),
    VT_LIGHTING_SET(2, 50),
    VT_LIGHTING_SET(3, 51),
    VT_LIGHTING_SET(4, 52),
    VT_LIGHTING_SET(5, 53),
    VT_LIGHTING_SET(6, 54),
    VT_LIGHTING_SET(7, 55),
    VT_LIGHTING_SET(8, 56),
    VT_LIGHTING_SET(9, 57),
    VT_LIGHTING_SET(10, 58),
    VT_LIGHTING_SET(11, 59),
    VT_SETTING_INT(TInterfaceRS, healthWarningThresholdStart, "HealthWarningThresholdStart",
                   "Hitpoints remaining when the Health Warning begins", 42, 50, NoClamp()),
    VT_SETTING_INT(TInterfaceRS, healthWarningThresholdPeak, "HealthWarningThresholdPeak",
                   "Hitpoints remaining when the Health Warning is fastest", 43, 25, NoClamp()),
    VT_SETTING_FLOAT(TInterfaceRS, healthWarningPulseDelayStart, "HealthWarningPulseDelayStart (s)",
                     "Delay between pulses when the Health Warning begins (slowest)", 44, 2.0, NoClamp()),
    VT_SETTING_FLOAT(TInterfaceRS, healthWarningPulseDelayPeak, "HealthWarningPulseDelayPeak (s)",
                     "Delay between pulses when the Health Warning is at its peak (fastest)", 45, 0.5, NoClamp()),
    VT_SETTING_FLOAT(TInterfaceRS, inputRepeatDelay, "InputRepeatDelay (s)", "Delay before user input repeats", 46,
                     0.5, NoClamp()),
    VT_SETTING_FLOAT(TInterfaceRS, inputRepeatTick, "InputRepeatTick (s)",
                     "Delay between repeats when the user input is repeating", 47, 0.1, NoClamp()),
    VT_SETTING_INT(TInterfaceRS, healthPerBar, "HealthPerBar", "Hitpoints represented by one bar in the GUI", 70, 100,
                   NoClamp()),
    VT_SETTING_FLOAT(TInterfaceRS, dungeonSelectedDelay, "DungeonSelectedDelay (s)",
                     "Delay after enemy highlighting before the Delayed script is triggered", 72, 1.0, NoClamp()),
    VT_SETTING_FLOAT(TInterfaceRS, possessedWarningRepeatDelay, "PossessedWarningRepeatDelay (s)",
                     "Delay between sends of the Possession body hurt or dying warning messages", 73, 10.0,
                     NoClamp()),
    VT_SETTING_FLOAT(TInterfaceRS, possessedWarningThreshold, "PossessedWarningThreshold",
                     "When the Possession body is below this HP threshold, the dying warning is used instead of the "
                     "hurt warning",
                     74, 1000.0, NoClamp()),
};
// The by-id form goes with tables whose rows do not ascend by id: here 71 comes first, then 48 to
// 59, then 42. The tables further down that use the plain form list their ids in ascending order,
// so keep that order when adding a row there, or switch the table to this form.
VT_SETTINGS_TABLE_BY_ID(TInterfaceRS);

TInterfaceRS::TInterfaceRS() {
  SetDisplayName("Interface");
  // Runs in the constructor body, so the member initialisers and the embedded lighting sets and
  // loading window are already constructed when the table is applied to them.
  InitSettingsFields(this, kFields);
}

// --- Environment --------------------------------------------------------------------------

namespace {
// Zero-based positions in TEnvironmentRS::kFieldRows, not the ids (44 and 43). Inserting or moving
// a row ahead of the water offsets shifts them, and OnSettingSet would then react to the wrong
// fields.
enum EnvironmentRow { kShallowRow = 3, kDeepRow = 4 };
}

// The first four rows are floored at 0. The deep offset has no clamp of its own because its lower
// limit is not a constant: it is the current shallow offset, which OnSettingSet applies.
const TSettingsField TEnvironmentRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TEnvironmentRS, collapsedObjectsFadeTime, "Collapsed Objects Fade Time (>=0.0 Sec)", "", 40,
                     60.0, AtLeast(0)),
    VT_SETTING_FLOAT(TEnvironmentRS, droppedItemsFadeTime, "Dropped Items Fade Time (>=0.0 Sec)", "", 41, 4.0,
                     AtLeast(0)),
    VT_SETTING_FLOAT(TEnvironmentRS, thunderFadeOutTime, "Thunder Fade Out Time (>=0.0 Sec)", "", 42, 5.0, AtLeast(0)),
    VT_SETTING_FLOAT(TEnvironmentRS, shallowWaterOffset, "Shallow Water Offset (>=0 meters, < Deep Water Offset)", "",
                     44, 0.6, AtLeast(0)),
    VT_SETTING_FLOAT(TEnvironmentRS, deepWaterOffset, "Deep Water Offset (> Shallow Water Offset)", "", 43, 2.0,
                     NoClamp()),
};
VT_SETTINGS_TABLE_BY_ID(TEnvironmentRS);

TEnvironmentRS::TEnvironmentRS() {
  SetDisplayName("Environment");
  InitSettingsFields(this, kFields);
}

void TEnvironmentRS::OnSettingSet(int32_t row) {
  if (row == kShallowRow && shallowWaterOffset > deepWaterOffset) shallowWaterOffset = deepWaterOffset;
  if (row == kDeepRow && deepWaterOffset <= shallowWaterOffset) deepWaterOffset = shallowWaterOffset;
}

// --- Occlusion fading ------------------------------------------------------------------------

const TSettingsField TOcclusionFadeRS::kFieldRows[] = {
    VT_SETTING_OBJECT(TOcclusionFadeRS, defaultGradient, "Default Fade gradient",
                      "The default fade threshold distances and fade strength. These can be override per resource.",
                      kPropertyTypeObject, 41),
    VT_SETTING_FLOAT(TOcclusionFadeRS, scanLineStep, "Distance Scan-line Step Size (> 0.0) (m)", "", 40, 1.0,
                     AtLeast(0.1)),
};
// The gradient (41) is listed before the step size (40), hence the by-id form. The floor of 0.1 is
// what keeps the step strictly above 0, as its label demands.
VT_SETTINGS_TABLE_BY_ID(TOcclusionFadeRS);

TOcclusionFadeRS::TOcclusionFadeRS() {
  SetDisplayName("Occlusion Fade");
  InitSettingsFields(this, kFields);
}

// --- Combat assistance -----------------------------------------------------------------------

const TSettingsField TPCARSMinionDamageFailed::kFieldRows[] = {
    VT_SETTING_FLOAT(TPCARSMinionDamageFailed, alertedDuration, "Alerted Duration (>= 0.0) (s)",
                     "How long the module will stay alerted when a minion reports that it can't do damage.", 40, 1.0,
                     AtLeast(0)),
    VT_SETTING_FLOAT(TPCARSMinionDamageFailed, hintThresholdDuration,
                     "Give Hint Alerted Threshold Duration (>= 0.0) (s)",
                     "How long the module should be in the 'alerted' state before it will try to issue a hint to the "
                     "player.",
                     41, 2.0, AtLeast(0)),
    VT_SETTING_FLOAT(TPCARSMinionDamageFailed, nextHintDelay, "Next Hint Delay (>= 0.0) (s)",
                     "The amount of time to delay between successive hints.", 42, 2.0, AtLeast(0)),
};
VT_SETTINGS_TABLE(TPCARSMinionDamageFailed);

const TSettingsField TPlayerCombatAssistRS::kFieldRows[] = {
    VT_SETTING_OBJECT(TPlayerCombatAssistRS, minionDamageFailed, "Minion Damage Failed",
                      "Hints that should be given when minions fail to do damage.", kPropertyTypeObject, 40),
};
VT_SETTINGS_TABLE(TPlayerCombatAssistRS);

// Needs no InitSettingsFields call: the only field is an embedded group whose own constructor
// applies its table, so its values are in place before this body runs.
TPlayerCombatAssistRS::TPlayerCombatAssistRS() { SetDisplayName("Player Combat Assist"); }

// --- Minimap -------------------------------------------------------------------------------

const TSettingsField TMinimapRS::kFieldRows[] = {
    VT_SETTING_FLOAT0(TMinimapRS, vorthaneViewRadius, "Vorthane View Radius",
                      "Radius in which the vorthane clears fog on the map", 1, 0, NoClamp()),
    VT_SETTING_FLOAT0(TMinimapRS, minionViewRadius, "Minion View Radius", "Radius in which minions clear fog on the map",
                      2, 0, NoClamp()),
    SettingRow("Scaling Markers", "Set to True to scale markers with the map zoom level", kPropertyTypeBool, 3,
               TSettingsFieldKind::Bool, 1, false, 0, 0, NoClamp(), VT_SETTING_AT(TMinimapRS, scalingMarkers)),
};
// Ids count per table: 40 recurs in several classes above, while these run from 1 to 3.
VT_SETTINGS_TABLE(TMinimapRS);

// The table is not applied here; the member initialisers in the header already give the rows'
// defaults of 0, 0 and false.
TMinimapRS::TMinimapRS() { SetDisplayName("Minimap"); }

// --- Formations ------------------------------------------------------------------------------

const TSettingsField TFormationRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TFormationRS, breakPointsOnPanic, "Break Points On Panic",
                     "Number of breakpoints a formation gets when a member starts to panic", 40, 0.5, NoClamp()),
    VT_SETTING_FLOAT(TFormationRS, breakPointsOnKnockback, "Break Points On Knockback",
                     "Number of breakpoints when a formation member gets knocked back", 41, 0.2, NoClamp()),
    VT_SETTING_FLOAT(TFormationRS, breakPointsOnDeath, "Break Points On Death",
                     "Number of breakpoints when a formation member dies", 42, 1.0, NoClamp()),
    VT_SETTING_FLOAT(TFormationRS, lowMoraleBreakpointProportion, "Low Morale Breakpoint Proportion",
                     "Proportion of max breakpoints a formation needs to reach before having low morale", 43, 0.7,
                     Between(0, 1)),
    VT_SETTING_FLOAT(TFormationRS, highMoraleRecoveryProportion, "High Morale Recovery Proportion",
                     "Proportion of max breakpoints that the formation must fall below before reforming/regaining high "
                     "morale",
                     44, 0.2, Between(0, 1)),
};
// Both morale values are fractions of the maximum break points, hence the clamp to 0 to 1. With a
// maximum of 10, the defaults put low morale at 7 points and recovery below 2, going by the hints.
VT_SETTINGS_TABLE(TFormationRS);

TFormationRS::TFormationRS() {
  SetDisplayName("Formations");
  InitSettingsFields(this, kFields);
}

// --- End game --------------------------------------------------------------------------------

const TSettingsField TEndGameRS::kFieldRows[] = {
    VT_SETTING_STRING(TEndGameRS, victorySong, "Victory Song", "", kPropertyTypeSongFile, 40),
    VT_SETTING_STRING(TEndGameRS, defeatSong, "Defeat Song", "", kPropertyTypeSongFile, 41),
};
VT_SETTINGS_TABLE(TEndGameRS);

// Classes embedded in another one come before their owner: the lighting set before TInterfaceRS,
// TPCARSMinionDamageFailed before TPlayerCombatAssistRS. A settings class added to this group
// needs its own line here.
void RegisterInterfaceSettingsClasses() {
  RegisterLightingSetClass();
  RegisterObjectClass<TInterfaceRS>();
  RegisterObjectClass<TEnvironmentRS>();
  RegisterObjectClass<TOcclusionFadeRS>();
  RegisterObjectClass<TPCARSMinionDamageFailed>();
  RegisterObjectClass<TPlayerCombatAssistRS>();
  RegisterObjectClass<TMinimapRS>();
  RegisterObjectClass<TFormationRS>();
  RegisterObjectClass<TEndGameRS>();
}

#undef VT_LIGHTING_SET
