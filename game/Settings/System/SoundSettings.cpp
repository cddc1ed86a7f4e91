/*
 * Holds the global sound tuning together with 75 sound-effect links, and finds a link by the id it
 * is archived under. One row table supplies the starting values, the archive form, the editor
 * properties and the id lookup. The links sit in a single array that the table addresses by fixed
 * position, while the constructor and the two link operations walk it from end to end.
 * Construction directs the links' notifications to the settings object; ResolveLinks later
 * attaches their sounds through a resource manager, and ReleaseLinks detaches them again.
 */
#include "game/Settings/System/SoundSettings.h"

#include "game/Settings/System/ResourceManager.h"

// One row for the link at position n of `links`. The position is pasted into the body of a
// captureless lambda that returns the element's address, so n has to be a constant and cannot be a
// loop variable.
#define VT_SFX_LINK(n, name, desc, id) VT_SETTING_OBJECT(TSoundFXRS, links[n], name, desc, kPropertyTypeObject, id)

// Positions 0 to 74 each appear once and must agree with the Link constants and kLinkCount in the
// header. Game code may count on from a constant: 18 to 21 are brown, red, green, blue, whereas
// the callback rows 8 to 11 run red, green, blue, brown. The channel row starts at 0 but declares
// 64 as its archive default, so a new object holds 0, an archive without id 82 gives 64, and a set
// of 5 gives 16. Position 45 has no name, so no property reaches it, yet it is still archived
// under id 78.
const TSettingsField TSoundFXRS::kFieldRows[] = {
    SettingRow("Sound Channels (16-256)", "Max Sound Channels used in-game", kPropertyTypeInt, 82,
               TSettingsFieldKind::Int, 4, true, 64, 0, Between(16, 256), VT_SETTING_AT(TSoundFXRS, soundChannels)),
    VT_SETTING_FLOAT(TSoundFXRS, speechVolumeModifier, "SpeechVolumeModifier (0-1)",
                     "Modifies sfx and music volume by this amount when speech is playing (0=Mute, 1=No change)", 83,
                     1.0, Between(0, 1)),
    VT_SETTING_FLOAT(TSoundFXRS, speechModifierFadeTime, "SpeechModifierFadeTime (s)",
                     "Time it takes to transition to/from the speech volume modifier", 89, 0.5, AtLeast(0)),
    VT_SETTING_FLOAT(TSoundFXRS, mapTransitionFadeTime, "MapTransitionFadeTime (s)",
                     "Time it takes for sound to fade in/out when maps are entered/exited", 90, 1.0, AtLeast(0)),
    VT_SETTING_FLOAT(TSoundFXRS, minimumSpeechDistance, "Minimum Speech Distance",
                     "Distance before speech volume starts getting lower.", 102, 10.0, NoClamp()),
    VT_SETTING_BOOL(TSoundFXRS, speech3DEnabled, "Speech 3D Enabled", "If disabled, no speech will be played in 3D.",
                    103, 1),
    VT_SETTING_FLOAT(TSoundFXRS, speechVolume2D, "Speech Volume: 2D",
                     "Volume of the 2D speech, 1.0 is default, >1 is louder. <1 is softer.", 109, 0.6, NoClamp()),
    VT_SETTING_FLOAT(TSoundFXRS, speechVolume3D, "Speech Volume: 3D",
                     "Volume of the 3D speech, 1.0 is default, >1 is louder. <1 is softer.", 110, 1.0, NoClamp()),
    VT_SETTING_FLOAT(TSoundFXRS, volumeMinDistance, "Volume Min Distance", "Multiplyer for the low pass min filter.",
                     127, 1.0, NoClamp()),
    VT_SETTING_FLOAT(TSoundFXRS, volumeMaxDistance, "Volume Max Distance", "Multiplyer for the low pass max filter.",
                     128, 1.0, NoClamp()),
    VT_SFX_LINK(0, "Send Minion SFX", "", 45),
    VT_SFX_LINK(1, "CallBack Minion SFX", "", 44),
    VT_SFX_LINK(2, "CallBack Minion Woosh SFX", "", 111),
    VT_SFX_LINK(3, "Target Lock SFX", "Sound that is played when the player acquires a target lock", 49),
    VT_SFX_LINK(4, "Target Switch SFX", "Sound that is played when a player switches to a new target", 133),
    VT_SFX_LINK(5, "Callback all Minions SFX, Minor", "", 50),
    VT_SFX_LINK(6, "Callback all Minions SFX, Major", "", 84),
    VT_SFX_LINK(7, "Callback all Minions SFX, Minor&Major", "", 104),
    VT_SFX_LINK(8, "Callback all Red Minions SFX, Minor&Major", "", 106),
    VT_SFX_LINK(9, "Callback all Green Minions SFX, Minor&Major", "", 107),
    VT_SFX_LINK(10, "Callback all Blue Minions SFX, Minor&Major", "", 108),
    VT_SFX_LINK(11, "Callback all Brown Minions SFX, Minor&Major", "", 105),
    VT_SFX_LINK(12, "Single Flag Spawn SFX", "", 46),
    VT_SFX_LINK(13, "Single Flag Failed SFX", "", 47),
    VT_SFX_LINK(14, "Multiple Flags Spawn SFX", "", 48),
    VT_SFX_LINK(15, "Multiple Flags Failed SFX", "", 51),
    VT_SFX_LINK(16, "SelectEmptyMinionSlotSFX", "", 100),
    VT_SFX_LINK(17, "Select Minion Button Press SFX", "", 52),
    VT_SFX_LINK(18, "Brown Minion Button Press SFX", "", 53),
    VT_SFX_LINK(19, "Red Minion Button Press SFX", "", 54),
    VT_SFX_LINK(20, "Green Minion Button Press SFX", "", 55),
    VT_SFX_LINK(21, "Blue Minion Button Press SFX", "", 56),
    VT_SFX_LINK(22, "Select Empty Magic Slot SFX", "", 57),
    VT_SFX_LINK(23, "Select Fire Magic Slot 1 SFX", "", 58),
    VT_SFX_LINK(24, "Select Fire Magic Slot 2 SFX", "", 59),
    VT_SFX_LINK(25, "Select Fire Magic Slot 3 SFX", "", 60),
    VT_SFX_LINK(26, "Select Fire Magic Slot 4 SFX", "", 61),
    VT_SFX_LINK(27, "Select Mind Magic Slot 1 SFX", "", 62),
    VT_SFX_LINK(28, "Select Mind Magic Slot 2 SFX", "", 63),
    VT_SFX_LINK(29, "Select Mind Magic Slot 3 SFX", "", 64),
    VT_SFX_LINK(30, "Select Mind Magic Slot 4 SFX", "", 65),
    VT_SFX_LINK(31, "Select Minion Magic Slot 1 SFX", "", 66),
    VT_SFX_LINK(32, "Select Minion Magic Slot 2 SFX", "", 67),
    VT_SFX_LINK(33, "Select Minion Magic Slot 3 SFX", "", 68),
    VT_SFX_LINK(34, "Select Minion Magic Slot 4 SFX", "", 69),
    VT_SFX_LINK(35, "Select Shield Magic Slot 1 SFX", "", 70),
    VT_SFX_LINK(36, "Select Shield Magic Slot 2 SFX", "", 71),
    VT_SFX_LINK(37, "Select Shield Magic Slot 3 SFX", "", 72),
    VT_SFX_LINK(38, "Select Shield Magic Slot 4 SFX", "", 73),
    VT_SFX_LINK(39, "Minion Gate Cap Reached SFX", "", 74),
    VT_SFX_LINK(40, "Minions in Tower Depleted SFX", "", 75),
    VT_SFX_LINK(41, "Switch Camera Zoom Level SFX", "", 76),
    VT_SFX_LINK(42, "Start Minion Sweep SFX", "", 77),
    VT_SETTING_BOOL(TSoundFXRS, loopMinionSweep, "Loop Minion Sweep SFX", "", 124, 0),
    VT_SFX_LINK(43, "Start Minion Sweep SFX (second)", "SFX (not looped) that will be played at the moment the sweeping starts", 131),
    VT_SFX_LINK(44, "Stop Minion Sweep SFX", "SFX (not looped) that will be played when the sweeping stops.", 132),
    VT_SFX_LINK(45, nullptr, "", 78),
    VT_SFX_LINK(46, "Add Gold to Tower SFX", "", 79),
    VT_SFX_LINK(47, "Add FairyGem to Tower SFX", "", 129),
    VT_SFX_LINK(48, "Add DarkCrystal to Tower SFX", "", 130),
    VT_SFX_LINK(49, "Out Of Mana SFX", "", 80),
    VT_SFX_LINK(50, "Out Of Minions SFX", "", 81),
    VT_SFX_LINK(51, "ButtonPress SFX", "SFX played when a normal button is pressed (Interface)", 85),
    VT_SFX_LINK(52, "FocusChange SFX", "SFX played when the focused control is changed (Interface: gamepad and keyboard only)", 86),
    VT_SFX_LINK(53, "DecPress SFX", "SFX played when a Inc button is pressed (Interface: Scrollbars, Tabcontrols, etc)", 87),
    VT_SFX_LINK(54, "IncPress SFX", "SFX played when an Inc button is pressed (Interface: Scrollbars, Tabcontrols, etc)", 88),
    VT_SFX_LINK(55, "QuestNewSFX", "", 95),
    VT_SFX_LINK(56, "QuestCompleteVorthaneSFX", "", 96),
    VT_SFX_LINK(57, "QuestCompleteMinionSFX", "", 97),
    VT_SFX_LINK(58, "QuestCompleteEvilSFX", "", 98),
    VT_SFX_LINK(59, "QuestCompleteGoodSFX", "", 101),
    VT_SFX_LINK(60, "HealthWarningSFX", "", 99),
    VT_SFX_LINK(61, "PossessedHealthWarningSFX", "", 125),
    VT_SFX_LINK(62, "PossessedDyingWarningSFX", "", 126),
    VT_SFX_LINK(63, "Brown Minion Failed Damage SFX", "This SFX is played when brown minions failed to do damage onto entities.", 112),
    VT_SFX_LINK(64, "Red Minion Failed Damage SFX", "This SFX is played when red minions failed to do damage onto entities.", 113),
    VT_SFX_LINK(65, "Green Minion Failed Damage SFX", "This SFX is played when green minions failed to do damage onto entities.", 114),
    VT_SFX_LINK(66, "Blue Minion Failed Damage SFX", "This SFX is played when blue minions failed to do damage onto entities.", 115),
    VT_SFX_LINK(67, "Mounted Brown Minion Button Press SFX", "This SFX is played when mounted brown minions are selected.", 116),
    VT_SFX_LINK(68, "Mounted Red Minion Button Press SFX", "This SFX is played when mounted red minions are selected.", 117),
    VT_SFX_LINK(69, "Mounted Green Minion Button Press SFX", "This SFX is played when mounted green minions are selected.", 118),
    VT_SFX_LINK(70, "Mounted Blue Minion Button Press SFX", "This SFX is played when mounted blue minions are selected.", 119),
    VT_SFX_LINK(71, "Non-Mounted Brown Minion Button Press SFX", "This SFX is played when non-mounted brown minions are selected.", 120),
    VT_SFX_LINK(72, "Non-Mounted Red Minion Button Press SFX", "This SFX is played when non-mounted red minions are selected.", 121),
    VT_SFX_LINK(73, "Non-Mounted Green Minion Button Press SFX", "This SFX is played when non-mounted green minions are selected.", 122),
    VT_SFX_LINK(74, "Non-Mounted Blue Minion Button Press SFX", "This SFX is played when non-mounted blue minions are selected.", 123),
};
// Editor order starts with id 82, but the archive runs by id: 44 (links[1]), 45 (links[0]), 46
// (links[12]) and so on. This must come after the rows, because the class declares the array
// without a length and sizeof needs the full definition.
VT_SETTINGS_TABLE_BY_ID(TSoundFXRS);

// Builds the object in its unread state: numbers hold their starting values and no link has been
// attached to a sound yet.
TSoundFXRS::TSoundFXRS() {
  SetDisplayName("SoundFX");
  // Overwrites the number members with the rows' starting values, so a changed default belongs in
  // the table; editing only the member initialiser in the header has no lasting effect.
  InitSettingsFields(this, kFields);
  // The links are members of this object, so the target they are given lives as long as they do.
  // The base class forbids copying, which keeps a second object from ending up with links that
  // notify the first.
  for (TKZSFXLink& link : links) link.SetNotifyTarget(this);
}

// Attaches the links in position order, the nameless one at 45 included, since the loop covers the
// array and not the property names. The outcome of a single attach is not passed on: the result is
// 0 in all cases, so a caller cannot learn from it whether a sound was found.
int32_t TSoundFXRS::ResolveLinks(TResourceManager* manager) {
  for (TKZSFXLink& link : links) link.settings.AttachById(this, manager);
  return 0;
}

// Detaches the same 75 links in the same order. Only the attached settings are let go; the notify
// target set by the constructor stays, so the links can be resolved again.
int32_t TSoundFXRS::ReleaseLinks() {
  for (TKZSFXLink& link : links) link.settings.Detach();
  return 0;
}

void TSoundFXRS::SetSpeechVolumeModifier(float value) {
  speechVolumeModifier = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// Searches the rows one by one, as ids do not follow link positions: id 49 leads to the "Target
// Lock SFX" row and so to links[3]. The nameless link is found too, under id 78. The pointer
// returned points into this object and must not outlive it.
TKZSFXLink* TSoundFXRS::FindLinkById(int32_t id) {
  for (int32_t i = 0; i < kFields.count; ++i) {
    const TSettingsField& row = kFields.rows[i];
    // The kind has to be tested along with the id, because numbers and links share one id range.
    // Id 83 belongs to a float, and casting that field's address to a link would read unrelated
    // memory; such an id gives null instead.
    if (row.id == id && row.kind == TSettingsFieldKind::Object) return static_cast<TKZSFXLink*>(row.at(this));
  }
  return nullptr;
}

void RegisterSoundSettingsClasses() { RegisterObjectClass<TSoundFXRS>(); }

#undef VT_SFX_LINK
