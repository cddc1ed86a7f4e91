/*
 * Lays out the combat, behaviour, task colour and dungeon enemy settings and moves them between
 * memory, archives and property requests. Most classes do this through a table whose rows stand in
 * display order. Where the archive keeps another order, SerializeFields serializes the base class
 * first and then passes a list of ids to SerializeRowsById. AccessProperty likewise asks the base
 * first, then the table, and hands the resulting row to OnSettingSet so that derived values can
 * follow. Dungeon enemies have no table and name each field by hand in both directions.
 */
#include "game/Settings/System/CombatSettings.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

namespace {

// Writes or reads the table's archived rows in the given id order (the order
// the archive keeps, where it differs from the editor's).
void SerializeRowsById(TEObject* object, const TSettingsTable& table, const int32_t* ids, int32_t count,
                       TEStorageStream* stream) {
  // The outer loop follows the ids, so they alone decide the order. For TBehaviorRS the ids 40,
  // 43, 45, 46 pick rows 1, 2, 0 and 3. An id without a row is passed over silently, and a row
  // whose id is not in the list is not archived at all.
  for (int32_t k = 0; k < count; ++k)
    for (int32_t i = 0; i < table.count; ++i)
      if (table.rows[i].id == ids[k]) {
        // Wraps the matching row as a table of one, so the shared serializer handles just this
        // field. The search then stops, which relies on ids being unique within a table.
        SerializeSettingsFields(object, TSettingsTable{&table.rows[i], 1}, stream);
        break;
      }
}

constexpr const char* kSourceInfoDescription = "Source Info for death type and stats";

}  // namespace

// --- Combat -------------------------------------------------------------------------------

const TSettingsField TCombatRSFloorProjectionBallistics::kFieldRows[] = {
    VT_SETTING_FLOAT(TCombatRSFloorProjectionBallistics, maxDeviationAngle,
                     "Max. Deviation Angle [0.0 .. 180.0] (degrees)", "The maximum firing deviation angle.", 40, 20.0,
                     Between(0, 180)),
    VT_SETTING_FLOAT(TCombatRSFloorProjectionBallistics, maxDeviationRadians, nullptr, "", 41,
                     static_cast<double>(0.34906584f), NoClamp()),
    VT_SETTING_FLOAT(TCombatRSFloorProjectionBallistics, maxDeviationDistance, "Max. Deviation Distance (>= 0.0) (m/m)",
                     "The maximum firing distance deviation. The further a projectile is shot,  the further it will "
                     "deviate in distance between the gunner and the actual landing position.",
                     42, static_cast<double>(0.05f), AtLeast(0)),
};
VT_SETTINGS_TABLE(TCombatRSFloorProjectionBallistics);

// Clamps by the limits of row 0 and derives the radians from the clamped angle, so the two agree:
// 200 degrees is stored as 180, with about 3.1416 radians. The row defaults match in the same way,
// 20 degrees being about 0.349066 radians. Code that assigns maxDeviationAngle directly leaves the
// radians at their old value.
void TCombatRSFloorProjectionBallistics::SetMaxDeviationAngle(float degrees) {
  maxDeviationAngle = static_cast<float>(ClampSettingValue(kFieldRows[0], degrees));
  maxDeviationRadians = maxDeviationAngle * kRadiansPerDegree;
}

void TCombatRSFloorProjectionBallistics::OnSettingSet(int32_t row) {
  // The member already holds the new value here; sending it through the setter clamps it and
  // refreshes the radians. The setter writes the members directly and does not come back to this
  // method. Row 0 must remain the angle's row, both here and for the clamp in the setter.
  if (row == 0) SetMaxDeviationAngle(maxDeviationAngle);
}

// Ids need not rise with the rows: 72 stands between 68 and 69 to keep the three source info links
// together. A new row also needs its id in kOrder of SerializeFields, otherwise it can be edited
// but is never archived.
const TSettingsField TCombatRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TCombatRS, damageNoise, "Damage Noise (%)", "", 41, 10.0, Between(0, 100)),
    VT_SETTING_FLOAT(TCombatRS, healthRegenDelay, "Health Regen Delay (s)",
                     "After taking damage, the delay before health regeneration begins", 51, 3.0, NoClamp()),
    VT_SETTING_FLOAT(TCombatRS, hardModeDamageTaken, "HardModeDamageTakenMultiplier",
                     "Multiplier to the damage the Vorthane and Minions take in Hard Mode", 60, 1.75, NoClamp()),
    VT_SETTING_FLOAT(TCombatRS, hardModeDamageDealt, "HardModeDamageDealtMultiplier",
                     "Multiplier to the damage the Vorthane and Minions deal out in Hard Mode", 61, 0.25, NoClamp()),
    VT_SETTING_OBJECT(TCombatRS, ballistics, "Floor Projection Clipping Ballistics",
                      "These settings are used when projectile distances are clipped by a strict clipping radius in "
                      "the XZ plane.",
                      kPropertyTypeObject, 62),
    VT_SETTING_FLOAT(TCombatRS, gateRegenDelay, "GateRegenDelay (s)",
                     "After taking damage, the delay before regeneration begins near a gate", 63, 5.0, NoClamp()),
    VT_SETTING_FLOAT(TCombatRS, gateHealthRegenRate, "GateHPRegenRate (per s)", "", 64, 50.0, NoClamp()),
    VT_SETTING_FLOAT(TCombatRS, gateManaRegenRate, "GateManaRegenRate (per s)", "", 65, 50.0, NoClamp()),
    VT_SETTING_LIST(TCombatRS, sourceInfos, "SourceInfo", "Source Info Entries", 66),
    VT_SETTING_OBJECT(TCombatRS, unknownSourceInfo, "UnknownSourceInfo", kSourceInfoDescription,
                      kPropertyTypeSettingsLink, 67),
    VT_SETTING_OBJECT(TCombatRS, drownedSourceInfo, "DrownedSourceInfo", kSourceInfoDescription,
                      kPropertyTypeSettingsLink, 68),
    VT_SETTING_OBJECT(TCombatRS, sacrificedSourceInfo, "SacrificedSourceInfo", kSourceInfoDescription,
                      kPropertyTypeSettingsLink, 72),
    VT_SETTING_FLOAT(TCombatRS, hitHardThreshold, "HitHardThreshold (0-1)",
                     "Default Health % damage required in 1 hit to cause a stumble (0 = immune)", 69, 0.25, NoClamp()),
    VT_SETTING_FLOAT(TCombatRS, hitHardRepeatDelay, "HitHardRepeatDelay (s)", "Default Minimum time between stumbles",
                     70, 4.0, NoClamp()),
    VT_SETTING_FLOAT(TCombatRS, hitHardRepeatDelayDelta, "HitHardRepeatDelayDelta (+-s)",
                     "Default +- delta for HitHardRepeatDelay", 71, 1.0, NoClamp()),
};
VT_SETTINGS_TABLE(TCombatRS);

TCombatRS::TCombatRS() {
  SetDisplayName("Combat");
  InitSettingsFields(this, kFields);
}

void TCombatRS::SerializeFields(TEStorageStream* stream) {
  // The ids of all fifteen rows, rising, so "SacrificedSourceInfo" (72) is archived last although
  // it is shown before 69. Changing this order changes the sequence of fields in the archive.
  static constexpr int32_t kOrder[] = {41, 51, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72};
  TResourceSettings::SerializeFields(stream);
  // The count comes from the array itself, so an added id is picked up without a second edit.
  SerializeRowsById(this, kFields, kOrder, static_cast<int32_t>(sizeof kOrder / sizeof kOrder[0]), stream);
}

void TCombatRS::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TResourceSettings::AccessProperty(request, value);
  // AccessSettingsProperties returns a row position within kFields, not an id, and OnSettingSet
  // must read it as such.
  OnSettingSet(AccessSettingsProperties(this, kFields, request, value));
}

int32_t TCombatRS::ResolveLinks(TResourceManager* manager) {
  (void)manager;
  // The texts of the source infos are prepared before the links are resolved against that same
  // list. The list belongs to this object, so the manager is not needed. A further link member has
  // to be added to the loop here and to the one in ReleaseLinks.
  sourceInfos.PrepareTexts(this);
  for (TSourceInfoLink* link : {&unknownSourceInfo, &drownedSourceInfo, &sacrificedSourceInfo})
    link->Resolve(&sourceInfos);
  return 0;
}

int32_t TCombatRS::ReleaseLinks() {
  // Undoes the resolving for the same three links; the texts prepared in ResolveLinks are not
  // touched here.
  for (TSourceInfoLink* link : {&unknownSourceInfo, &drownedSourceInfo, &sacrificedSourceInfo}) link->Unresolve();
  return 0;
}

// --- Behaviour ------------------------------------------------------------------------------

const TSettingsField TAnnounceBProperties::kFieldRows[] = {
    VT_SETTING_FLOAT(TAnnounceBProperties, activeRange, "ActiveRange (m)", "", 20, 25.0, NoClamp()),
};
VT_SETTINGS_TABLE(TAnnounceBProperties);

const TSettingsField TBehaviorRS::kFieldRows[] = {
    VT_SETTING_LIST(TBehaviorRS, targetPriorities, "Target Priorities", "", 45),
    VT_SETTING_FLOAT(TBehaviorRS, npcAvoidBlockDistance, "NPCAvoidBlockDistance (m)", "", 40, 2.0, NoClamp()),
    VT_SETTING_OBJECT(TBehaviorRS, announce, "Announce", "", kPropertyTypeObject, 43),
    VT_SETTING_FLOAT(TBehaviorRS, enemyBurnedStatusDelay, "StatusDelay-EnemyBurned (s)", "", 46, 5.0, NoClamp()),
};
VT_SETTINGS_TABLE(TBehaviorRS);

TBehaviorRS::TBehaviorRS() {
  SetDisplayName("Behavior");
  InitSettingsFields(this, kFields);
}

void TBehaviorRS::SerializeFields(TEStorageStream* stream) {
  // "Target Priorities" (45) is the first row but the third archived.
  static constexpr int32_t kOrder[] = {40, 43, 45, 46};
  TResourceSettings::SerializeFields(stream);
  // The count 4 is written by hand and must match the length of kOrder: too small drops the last
  // fields, too large reads past the array.
  SerializeRowsById(this, kFields, kOrder, 4, stream);
}

void TBehaviorRS::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TResourceSettings::AccessProperty(request, value);
  OnSettingSet(AccessSettingsProperties(this, kFields, request, value));
}

// --- Task colours ---------------------------------------------------------------------------

#define VT_TASK_COLOR(slot, name, desc, def) \
  VT_SETTING_COLOR(TTaskColorsRS, colours[TTaskColorsRS::slot], name, desc, 40 + TTaskColorsRS::slot, def)

// The slot serves as both the index into colours and the offset of the id, so slot 3 is colours[3]
// with id 43. Renumbering the slots therefore changes the ids under which colours are archived.
// The order of the rows here is free, because SerializeFields goes by id.
const TSettingsField TTaskColorsRS::kFieldRows[] = {
    VT_TASK_COLOR(kTrigger, "Trigger", "", 0xFF0000u),
    VT_TASK_COLOR(kCircle, "Circle color", "The color behind a pie being rendered with this task.", 0x0000FFu),
    VT_TASK_COLOR(kAttack, "Attack", "", 0x0000FFu),
    VT_TASK_COLOR(kFriendly, "Friendly", "", 0xFFFFFFu),
    VT_TASK_COLOR(kRetrieve, "Retrieve", "", 0xFFFF4040u),
    VT_TASK_COLOR(kAbsorb, "Absorb", "", 0x00FF00u),
    VT_TASK_COLOR(kTransform, "Transform", "", 0xFF0000u),
    VT_TASK_COLOR(kTeleportToTower, "TeleportToTower", "", 0xFF0000u),
    VT_TASK_COLOR(kGuard, "Guard", "", 0xFF0000u),
    VT_TASK_COLOR(kPushLacking, "Push - not enough minions", "", 0x666666u),
    VT_TASK_COLOR(kPush, "Push", "", 0xFF0000u),
    VT_TASK_COLOR(kExplosiveIdle, "Explosive - idle", "", 0x666666u),
    VT_TASK_COLOR(kExplosiveBurning, "Explosive - fuse burning", "", 0x0000FFu),
    VT_TASK_COLOR(kTurnWheelLacking, "Turn Wheel - not enough minions", "", 0x666666u),
    VT_TASK_COLOR(kTurnWheel, "Turn Wheel", "", 0xFF0000u),
    VT_TASK_COLOR(kRally, "Rally", "", 0xFF0000u),
    VT_TASK_COLOR(kTalk, "Talk", "", 0xFF0000u),
    VT_TASK_COLOR(kHealingStone, "HealingStone", "", 0xFF0000u),
    VT_TASK_COLOR(kResurrect, "Resurrect", "", 0xFF0000u),
    VT_TASK_COLOR(kSacrifice, "Sacrifice", "", 0xFF0000u),
    VT_TASK_COLOR(kNeutral, "Neutral", "Color that will be used as the pie color for neutral objects.", 0xFFFFFFu),
    VT_TASK_COLOR(kUnnamed, nullptr, "", 0xFF0000u),
};
VT_SETTINGS_TABLE(TTaskColorsRS);
#undef VT_TASK_COLOR

TTaskColorsRS::TTaskColorsRS() {
  SetDisplayName("Task Colors");
  InitSettingsFields(this, kFields);
}

void TTaskColorsRS::SerializeFields(TEStorageStream* stream) {
  int32_t order[kColourCount];
  // Ids follow from the slots, so counting up from 40 covers every slot below kColourCount and no
  // list has to be kept by hand. A row whose slot lies outside that range would not be archived.
  for (int32_t i = 0; i < kColourCount; ++i) order[i] = 40 + i;
  TResourceSettings::SerializeFields(stream);
  SerializeRowsById(this, kFields, order, kColourCount, stream);
}

void TTaskColorsRS::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TResourceSettings::AccessProperty(request, value);
  OnSettingSet(AccessSettingsProperties(this, kFields, request, value));
}

// --- Dungeon enemies --------------------------------------------------------------------------

void TDungeonEnemySettings::SerializeFields(TEStorageStream* stream) {
  // The base fields come first, then the enemy's own under fixed ids. The numbers 23 and 24 are
  // not used here, so the ids are not simply consecutive. A field added here has to be added to
  // AccessProperty as well if it is to be editable.
  TESettings::SerializeFields(stream);
  stream->SerializeByteDefault(enabledAtStartup, 0, 22);
  stream->SerializeString(entryPointAlias, 25);
  stream->SerializeEmbedded(&screenName, this, 26);
  stream->SerializeByteDefault(hideWhenDefeated, 0, 27);
  stream->SerializeEmbedded(&onSelected, this, 28);
  stream->SerializeEmbedded(&onSelectedDelay, this, 29);
}

void TDungeonEnemySettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  // The order differs from the archive's: the screen name is offered first here but serialized
  // third. No OnSettingSet follows as in the table classes, since this class derives no value from
  // these fields here.
  TEPropertyAnswer answer(request, value);
  answer.Member("Screen Name", "Localized creature name.", kPropertyTypeLocalizedText, &screenName);
  answer.Bool("Enabled (At Startup)", "", &enabledAtStartup);
  answer.Bool("HideWhenDefeated", "", &hideWhenDefeated);
  answer.Text("Entry Point Alias", "", &entryPointAlias);
  answer.Member("Script OnSelected", "Script called when the Enemy is selected", kPropertyTypeQuestScript,
                &onSelected);
  answer.Member("Script OnSelectedDelay", "Script called when the Enemy is selected (delayed)",
                kPropertyTypeQuestScript, &onSelectedDelay);
}

void TDungeonEnemySettings::Localize(TEObject* context) {
  (void)context;
  // Only the screen name is translated; the entry point alias is left as stored.
  screenName.Translate();
}

void TDungeonEnemySettingsList::Localize(TEObject* context) {
  // Items that are null or of another class are skipped. The IsKindOf test is what makes the
  // static_cast valid, so it must stay ahead of it.
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TEObject* item = GetItem(i); item && item->IsKindOf(TDungeonEnemySettings::kClassId))
      static_cast<TDungeonEnemySettings*>(item)->Localize(context);
}

void TDungeonEnemySettingsList::ResolveAll(TKZResourceManager* manager) {
  (void)manager;
  // Resolving this list means no more than translating the names. The list passes itself as the
  // context, which the items ignore, and the manager is not used.
  Localize(this);
}

void TDungeonEnemySettingsList::ReleaseAll() {
  // Unlike Localize, this does not ask for the enemy class: whatever GetSettings returns is
  // detached, and null entries are skipped.
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TESettings* item = GetSettings(i)) item->Detach();
}

void RegisterCombatSettingsClasses() {
  RegisterObjectClass<TCombatRSFloorProjectionBallistics>();
  RegisterObjectClass<TCombatRS>();
  RegisterObjectClass<TSourceInfoLink>();
  RegisterObjectClass<TAnnounceBProperties>();
  RegisterObjectClass<TBehaviorRS>();
  RegisterObjectClass<TTaskColorsRS>();
}
