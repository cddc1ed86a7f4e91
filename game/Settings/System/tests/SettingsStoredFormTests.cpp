// Stored forms of the system pack's settings objects pinned byte for byte:
// each settings class is written new and with every field changed (set
// through its editor properties where it has them) and compared with an
// archive laid out by hand from its field table; the hand-laid form, read
// into a new object, writes itself again (every field read from its own id),
// and an archive without fields reads the declared defaults (written again,
// only the always-written parts remain).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/System/EBaseLibrary.h"
#include "base/Text/ELocalizedString.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "game/Settings/System/CharacterSettings.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/ControlSettings.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/MultiplayerSettings.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/SoundSettings.h"
#include "game/Settings/System/SystemSettings.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/TowerObjectSettings.h"
#include "testsupport/ArchiveFixture.h"
#include "game/Settings/System/tests/TableClasses.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/TempGameFolder.h"
#include "kz/Effects/KZEffectLinks.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

class SettingsStoredForms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartupBaseLibrary();
    RegisterSystemSettingsClasses();
    settingstest::RegisterSettingsTableClasses();
    RegisterObjectClass<TSourceInfo>();
    RegisterObjectClass<TInteractionType>();
    RegisterObjectClass<TInteractionTypeSet>();
    RegisterObjectClass<TInteractionTypeSetItem>();
  }
  static void TearDownTestSuite() { ShutdownBaseLibrary(); }
};

// --- Setting fields by their editor names ------------------------------------------

void SetF(TEObject* object, const char* name, float value) {
  EXPECT_TRUE(SetObjectProperty(object, name, PropertyWordFromFloat(value))) << name;
}
void SetI(TEObject* object, const char* name, int32_t value) {
  EXPECT_TRUE(SetObjectProperty(object, name, PropertyWordFromInt(value))) << name;
}
// The embedded group or list a property answers with.
TEObject* Member(TEObject* object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(object, name, &word)) << name;
  return reinterpret_cast<TEObject*>(word);
}

// One number property of a class or of one of its groups: the path names the
// groups from the top ("Drown Settings|Hold Time [sec]"), the value is what
// the set form holds and the default what the field table declares (0 where
// it declares none).
struct Field {
  std::string path;
  bool isFloat;
  double value;
  double byDefault;
};
Field F(const char* path, double value, double byDefault) { return {path, true, value, byDefault}; }
Field I(const char* path, double value, double byDefault) { return {path, false, value, byDefault}; }

void Apply(TEObject* object, const std::vector<Field>& fields, bool defaults) {
  for (const Field& field : fields) {
    TEObject* target = object;
    std::string rest = field.path;
    for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest = rest.substr(bar + 1))
      target = Member(target, rest.substr(0, bar).c_str());
    const double v = defaults ? field.byDefault : field.value;
    if (field.isFloat)
      SetF(target, rest.c_str(), static_cast<float>(v));
    else
      SetI(target, rest.c_str(), static_cast<int32_t>(v));
  }
}

// --- Shared pieces of the forms ----------------------------------------------------

// A settings list: 10 the next id (default -1), then its items under 1.
ArchiveChunk SettingsListChunk(int32_t nextId, const ArchiveChunk& items = ArchiveChunk()) {
  ArchiveChunk c;
  if (nextId != -1) c.Int(10, nextId);
  return c.Chunk(1, items);
}
// An object list without fields of its own: the items under 1.
ArchiveChunk ObjectListChunk(const ArchiveChunk& items = ArchiveChunk()) { return ArchiveChunk().Chunk(1, items); }
// A settings link: its record id under 20 (default -1).
ArchiveChunk SettingsLinkChunk(int32_t id) {
  ArchiveChunk c;
  if (id != -1) c.Int(20, id);
  return c;
}
// A settings record's own part: 1 the id (no default), 2 the name.
ArchiveChunk SettingsRecordChunk(int32_t id, const std::string& name) {
  ArchiveChunk c;
  if (id != 0) c.Int(1, id);
  if (!name.empty()) c.String(2, name);
  return c;
}
// A localised text: its key under 20.
ArchiveChunk LocalizedChunk(const std::string& key) {
  ArchiveChunk c;
  if (!key.empty()) c.String(20, key);
  return c;
}

// Points a resource link at a reference text the way a stored object does.
void ReadLink(TEObject& link, const char* text) {
  ASSERT_TRUE(testsupport::ReadArchive(link, ArchiveChunk().String(20, text).Bytes()));
}

// --- The table of classes ----------------------------------------------------------

struct SettingsCase {
  const char* name;
  std::function<std::unique_ptr<TEObject>()> make;
  ArchiveChunk fresh;         // a new object
  std::vector<Field> fields;  // every number property, away from its default
  // Fields without a property (lists, links, archive-only values): set away
  // from their defaults, or (false) to their defaults.
  std::function<void(TEObject*, bool)> extra;
  ArchiveChunk set_form;  // the set object
  ArchiveChunk bare;      // a new object that read an empty archive
};

template <class T>
std::function<std::unique_ptr<TEObject>()> Maker() {
  return [] { return std::unique_ptr<TEObject>(new T); };
}

// --- Combat and behaviour ----------------------------------------------------------

// Written in id order 41, 51, 60-65, 66 the source-info list, 67 and 68 the
// unknown and drowned links, 69-71, 72 the sacrificed link; floats left out
// at their defaults. The ballistics: 40 degrees, 41 radians, 42 distance.
ArchiveChunk CombatChunk(bool set) {
  if (!set) {
    return ArchiveChunk()
        .Chunk(62, ArchiveChunk())
        .Chunk(66, SettingsListChunk(1))
        .Chunk(67, SettingsLinkChunk(-1))
        .Chunk(68, SettingsLinkChunk(-1))
        .Chunk(72, SettingsLinkChunk(-1));
  }
  ArchiveChunk info = SettingsRecordChunk(1, "SourceInfo1").Chunk(40, LocalizedChunk("death_fall"));
  const float radians = 30.0f * 0.017453292f;
  return ArchiveChunk()
      .Float(41, 12.5f)
      .Float(51, 4.5f)
      .Float(60, 2.5f)
      .Float(61, 0.5f)
      .Chunk(62, ArchiveChunk().Float(40, 30.0f).Float(41, radians).Float(42, 0.125f))
      .Float(63, 6.0f)
      .Float(64, 51.0f)
      .Float(65, 52.0f)
      .Chunk(66, SettingsListChunk(2, ArchiveChunk().Object(0, TSourceInfo::kClassId, info)))
      .Chunk(67, SettingsLinkChunk(1))
      .Chunk(68, SettingsLinkChunk(7))
      .Float(69, 0.5f)
      .Float(70, 5.0f)
      .Float(71, 2.0f)
      .Chunk(72, SettingsLinkChunk(8));
}

const std::vector<Field> kCombatFields = {
    F("Damage Noise (%)", 12.5, 10.0),
    F("Health Regen Delay (s)", 4.5, 3.0),
    F("HardModeDamageTakenMultiplier", 2.5, 1.75),
    F("HardModeDamageDealtMultiplier", 0.5, 0.25),
    F("Floor Projection Clipping Ballistics|Max. Deviation Angle [0.0 .. 180.0] (degrees)", 30.0, 20.0),
    F("Floor Projection Clipping Ballistics|Max. Deviation Distance (>= 0.0) (m/m)", 0.125, 0.05),
    F("GateRegenDelay (s)", 6.0, 5.0),
    F("GateHPRegenRate (per s)", 51.0, 50.0),
    F("GateManaRegenRate (per s)", 52.0, 50.0),
    F("HitHardThreshold (0-1)", 0.5, 0.25),
    F("HitHardRepeatDelay (s)", 5.0, 4.0),
    F("HitHardRepeatDelayDelta (+-s)", 2.0, 1.0),
};

void CombatExtra(TEObject* object, bool set) {
  if (!set) return;
  auto* combat = static_cast<TCombatRS*>(object);
  TERef info;
  info.Adopt(new TSourceInfo);
  info.As<TSourceInfo>()->name = "SourceInfo1";
  info.As<TSourceInfo>()->description.SetKey("death_fall");
  static_cast<TSourceInfoList*>(Member(object, "SourceInfo"))->AddItem(info.As<TSourceInfo>());
  combat->unknownSourceInfo.id = 1;
  combat->drownedSourceInfo.id = 7;
  combat->sacrificedSourceInfo.id = 8;
}

// A target priority set, in its field order: the record's 1 and 2, 24
// multiple minions (byte), 20-23 the colour priorities, 37 blink, 26
// Vorthane, 25 search condition (4 bytes), all always written; 31 minion
// order (4 bytes, 0), 27 can be locked, 28 auto focus (bytes, always
// written), 29 auto focus range (-1), 32 show icon (byte, 1), 33 mounted
// order (4 bytes, 0), 34 and 35 the damage priorities (0), 36 mounted
// selection (4 bytes, 0), 38 the override responses (30-37, 4 bytes each,
// default 0), 39 weakened priority (0), 40 selection mode (4 bytes, 0).
ArchiveChunk PrioritySetChunk(bool set) {
  ArchiveChunk c = SettingsRecordChunk(1, "Sweep Targets");
  if (!set) {
    c.Byte(24, 0).Int(20, 0).Int(21, 0).Int(22, 0).Int(23, 0).Int(37, 0).Int(26, 0).Int(25, 0).Byte(27, 0).Byte(28, 0);
    return c.Chunk(38, ArchiveChunk());
  }
  c.Byte(24, 1).Int(20, 5).Int(21, 6).Int(22, 7).Int(23, 8).Int(37, 9).Int(26, 10).Int(25, 2).Int(31, 1).Byte(27, 1);
  c.Byte(28, 1).Float(29, 4.5f).Byte(32, 0).Int(33, 2).Int(34, 11).Int(35, 12).Int(36, 1);
  ArchiveChunk responses;
  for (int32_t i = 0; i < 8; ++i) responses.Int(30 + i, i % 2 ? 1 : 2);
  return c.Chunk(38, responses).Int(39, 13).Int(40, 1);
}

void FillPrioritySet(TTargetPrioritySet& p, bool set) {
  p.name = "Sweep Targets";
  if (!set) return;
  p.multipleMinions = 1;
  for (int32_t i = 0; i < 4; ++i) p.colourPriorities[i] = 5 + i;
  p.blinkMinionPriority = 9;
  p.vorthanePriority = 10;
  p.searchCondition = 2;
  p.minionOrder = 1;
  p.canBeLocked = 1;
  p.autoFocus = 1;
  p.autoFocusRange = 4.5f;
  p.showIcon = 0;
  p.mountedMinionOrder = 2;
  p.damageBlockPriority = 11;
  p.damageObjectPriority = 12;
  p.mountedMinionSelection = 1;
  for (int32_t i = 0; i < 8; ++i) p.overrideResponses.responses[i] = i % 2 ? 1 : 2;
  p.weakenedPriority = 13;
  p.selectionMode = 1;
}

// Written in the order 40, 43 the announce group (20 its range), 45 the
// target priorities, 46.
ArchiveChunk BehaviorChunk(bool set) {
  if (!set) return ArchiveChunk().Chunk(43, ArchiveChunk()).Chunk(45, SettingsListChunk(1));
  return ArchiveChunk()
      .Float(40, 3.5f)
      .Chunk(43, ArchiveChunk().Float(20, 30.0f))
      .Chunk(45, SettingsListChunk(2, ArchiveChunk().Object(0, TTargetPrioritySet::kClassId, PrioritySetChunk(true))))
      .Float(46, 6.5f);
}

void BehaviorExtra(TEObject* object, bool set) {
  if (!set) return;
  TERef priorities;
  priorities.Adopt(new TTargetPrioritySet);
  FillPrioritySet(*priorities.As<TTargetPrioritySet>(), true);
  static_cast<TESettingsList*>(Member(object, "Target Priorities"))->AddItem(priorities.As<TESettings>());
}

// A new set as a list adds it: every always-written field is there.
TEST_F(SettingsStoredForms, TargetPrioritySetWritesItsAlwaysWrittenFields) {
  TTargetPrioritySet fresh;
  FillPrioritySet(fresh, false);
  fresh.id = 1;
  EXPECT_EQ(PrioritySetChunk(false).Bytes(), testsupport::WriteArchive(fresh));
  TTargetPrioritySet back;
  ASSERT_TRUE(testsupport::ReadArchive(back, PrioritySetChunk(true).Bytes()));
  EXPECT_EQ(PrioritySetChunk(true).Bytes(), testsupport::WriteArchive(back));
  TTargetPrioritySet bare;
  FillPrioritySet(bare, true);
  for (int32_t& response : bare.overrideResponses.responses) response = 0;  // an absent group stays as it is
  ASSERT_TRUE(testsupport::ReadArchive(bare, SettingsRecordChunk(1, "Sweep Targets").Bytes()));
  EXPECT_EQ(PrioritySetChunk(false).Bytes(), testsupport::WriteArchive(bare)) << "absent fields read 0 or their defaults";
}

const std::vector<Field> kBehaviorFields = {
    F("NPCAvoidBlockDistance (m)", 3.5, 2.0),
    F("Announce|ActiveRange (m)", 30.0, 25.0),
    F("StatusDelay-EnemyBurned (s)", 6.5, 5.0),
};

// --- Minions -----------------------------------------------------------------------

// Declared in the order 33-51, 54, 55, 56, 58, 59, 62, 63 (blue), 64 (green),
// 65, 66-69, 70-79, 80, 86, 87, 88, 89, 90, 91, 92, 93. Ids 44-49 have no
// declared default: a new object's starting values (1200, 2, 1, 1, 2, 3) are
// written, and an empty archive reads 0 for them. The champion group always
// holds its three resist groups (29-31); the effect list is an object list.
ArchiveChunk ChampionChunk(bool set) {
  ArchiveChunk c;
  if (set) c.Int(20, 11).Int(21, 21).Int(22, 41);
  return c.Chunk(29, ArchiveChunk()).Chunk(30, ArchiveChunk()).Chunk(31, ArchiveChunk());
}

ArchiveChunk MinionChunk(bool set, bool bare = false) {
  ArchiveChunk c;
  if (set) c.Int(33, 50).Float(34, 1.5f);
  for (int32_t level = 1; level <= 9; ++level) {
    ArchiveChunk morale;
    // Morale level 3: 20 required points, 21 and 22 the bonuses (bytes),
    // 23 the damage bonus.
    if (set && level == 3) morale.Int(20, 300).Byte(21, 60).Byte(22, 100).Int(23, 7);
    c.Chunk(34 + level, morale);
  }
  if (set)
    c.Int(44, 900).Float(45, 2.5f).Int(46, 3).Int(47, 4).Float(48, 2.25f).Float(49, 3.25f).Int(50, 5);
  else if (!bare)
    c.Int(44, 1200).Float(45, 2.0f).Int(46, 1).Int(47, 1).Float(48, 2.0f).Float(49, 3.0f);
  c.Chunk(51, SettingsListChunk(1));
  if (set) c.Float(54, 4.5f).Float(55, 0.25f).Float(56, 0.35f).Float(58, 30.0f).Float(59, 25.0f);
  if (set) c.Byte(62, 1).Byte(63, 1).Byte(64, 1);
  // Drown group: 20 damage share, 21 interval, 22 speed, 23 hold time.
  c.Chunk(65, set ? ArchiveChunk().Float(20, 0.3f).Float(21, 0.75f).Float(22, 1.5f).Float(23, 2.0f) : ArchiveChunk());
  if (set) c.Float(66, 1.0f).Float(67, 8.0f).Float(68, 4.5f).Float(69, 2.0f);
  for (int32_t level = 1; level <= 10; ++level) {
    ArchiveChunk stealth;
    // Stealth level 10: 20-22 the alphas, 23 and 24 the delays.
    if (set && level == 10) stealth.Float(20, 0.5f).Float(21, 0.25f).Float(22, 0.125f).Float(23, 3.0f).Float(24, 4.0f);
    c.Chunk(69 + level, stealth);
  }
  if (set) c.Float(80, 12.0f);
  // Physics: declared 1 frequency, 2 strength, 3 radius.
  c.Chunk(86, set ? ArchiveChunk().Float(1, 0.5f).Float(2, 120.0f).Float(3, 1.5f) : ArchiveChunk());
  if (set) c.Float(87, 11.0f);
  c.Chunk(88, ChampionChunk(set));
  if (set) c.Float(89, 0.8f).Float(90, 0.9f);
  c.Chunk(91, set ? ArchiveChunk().Float(40, 0.5f) : ArchiveChunk());
  c.Chunk(92, ObjectListChunk());
  if (set) c.Byte(93, 1);
  return c;
}

const std::vector<Field> kMinionFields = {
    I("Minion Respawn Range", 50, 48),
    F("Minion Carry Speed", 1.5, 1.0),
    I("Morale Level 3|Required Points (>=0)", 300, 0),
    I("Morale Level 3|Move Speed Bonus (%)", 60, 0),
    I("Morale Level 3|Attack Speed Bonus (%)", 250, 0),  // at most 100
    I("Morale Level 3|Damage Bonus (>=0)", 7, 0),
    I("Max Morale Points", 900, 0),
    F("Sustain Morale Time (>=0.0 Sec)", 2.5, 0.0),
    I("Morale Reduction at Minion Death", 3, 0),
    I("Morale Reduction at Avatar Down", 4, 0),
    F("Morale Multiplier at Enemy Dismemberment", 2.25, 0.0),
    F("Morale Multiplier at Enemy Collapse", 3.25, 0.0),
    I("Morale Increase at Beverage", 5, 0),
    F("Minion Search Dist (>=0.0)", 4.5, 4.0),
    F("Minion Search Radius Min (0.0-40.0m)", 30.0, 5.0),
    F("Minion Search Radius Max (0.0-40.0m)", 25.0, 20.0),
    I("Red Minions Allowed (Default)", 1, 0),
    I("Green Minions Allowed (Default)", 7, 0),  // a bool: 1
    I("Blue Minions Allowed (Default)", 1, 0),
    F("Drown Settings|Damage Pcnt [0..1]", 0.3, 0.2),
    F("Drown Settings|Damage Interval [sec]", 0.75, 0.5),
    F("Drown Settings|Move Speed [m/sec]", 1.5, 1.0),
    F("Drown Settings|Hold Time [sec]", 2.0, 1.0),
    I("Champion Settings|Level 1", 11, 10),
    I("Champion Settings|Level 2", 21, 20),
    I("Champion Settings|Level 3", 41, 40),
    F("Brown Minion Attack Task Spawn Radius (>= 0.0) (m)", 1.0, 0.0),
    F("Red Minion Attack Task Spawn Radius (>= 0.0) (m)", 8.0, 7.5),
    F("Green Minion Attack Task Spawn Radius (>= 0.0) (m)", 4.5, 4.0),
    F("Blue Minion Attack Task Spawn Radius (>= 0.0) (m)", 2.0, 0.0),
    F("Minion Stealth Level #10|Alpha for Friendly Observers [0.0 .. 1.0]", 0.5, 0.2),
    F("Minion Stealth Level #10|Alpha for Neutral Observers [0.0 .. 1.0]", 0.25, 0.2),
    F("Minion Stealth Level #10|Alpha for Hostile Observers [0.0 .. 1.0]", 0.125, 0.0),
    F("Minion Stealth Level #10|Going Into Stealth Max. Delay (> 0.0) (s)", 4.0, 2.3),
    F("Minion Stealth Level #10|Going Into Stealth Min. Delay (> 0.0) (s)", 3.0, 2.0),
    F("Follow Fail Guard Time", 12.0, 10.0),
    F("Physics Properties|Kick Blast Frequency", 0.5, 0.4),
    F("Physics Properties|Kick Blast Radius", 1.5, 1.0),
    F("Physics Properties|Kick Blast Strength", 120.0, 100.0),
    F("Minion Magnet Radius", 11.0, 10.0),
    F("Surround Slot Spacing", 0.8, 0.7),
    F("Surround Queue Slot Spacing", 0.9, 0.7),
    F("Green Minion Specials|Omniscient Sphere Detection Reduction [0.0 .. 1.0]", 0.5, 1.0),
    I("Blues Blink In Mixed Sweep Group", 1, 0),
};

// Ids 55 and 56 have no property (default 0.15 each).
void MinionExtra(TEObject* object, bool set) {
  auto* minion = static_cast<TMinionRS*>(object);
  minion->savedValue55 = set ? 0.25f : 0.15f;
  minion->savedValue56 = set ? 0.35f : 0.15f;
}

// --- Characters --------------------------------------------------------------------

// Declared 30-37 (floats), 38 the interactions group: 40 the interaction
// types, 41 the type sets (settings lists). A type: the record's 1 and 2, 40
// its trigger mode (4 bytes, default 0). A set: 1, 2, 40 its items (a
// settings list); an item: 1, 2 (it has no name of its own), 40 its link to
// a type (20 the type's id, default -1).
ArchiveChunk CharacterChunk(bool set) {
  ArchiveChunk c;
  if (set)
    c.Float(30, 0.5f).Float(31, 4.0f).Float(32, 2.0f).Float(33, 1.0f).Float(34, 25.0f).Float(35, 9.0f).Float(36, 3.0f).Float(
        37, 30.0f);
  if (!set) return c.Chunk(38, ArchiveChunk().Chunk(40, SettingsListChunk(1)).Chunk(41, SettingsListChunk(1)));
  const ArchiveChunk type = SettingsRecordChunk(1, "Interaction Type1").Int(40, 2);
  const ArchiveChunk item = SettingsRecordChunk(1, "").Chunk(40, SettingsLinkChunk(1));
  const ArchiveChunk typeSet = SettingsRecordChunk(1, "Interaction Type Set1")
                                   .Chunk(40, SettingsListChunk(2, ArchiveChunk().Object(0, TInteractionTypeSetItem::kClassId, item)));
  return c.Chunk(38, ArchiveChunk()
                         .Chunk(40, SettingsListChunk(2, ArchiveChunk().Object(0, TInteractionType::kClassId, type)))
                         .Chunk(41, SettingsListChunk(2, ArchiveChunk().Object(0, TInteractionTypeSet::kClassId, typeSet))));
}

void CharacterExtra(TEObject* object, bool set) {
  if (!set) return;
  TEObject* interactions = Member(object, "Interactions");
  TERef type;
  type.Adopt(new TInteractionType);
  type.As<TInteractionType>()->name = "Interaction Type1";
  SetI(type.Get(), "Trigger Mode", 2);
  static_cast<TInteractionTypeList*>(Member(interactions, "Interaction Types"))->AddItem(type.As<TInteractionType>());
  TERef item;
  item.Adopt(new TInteractionTypeSetItem);
  item.As<TInteractionTypeSetItem>()->interactionType.id = 1;
  TERef typeSet;
  typeSet.Adopt(new TInteractionTypeSet);
  typeSet.As<TInteractionTypeSet>()->name = "Interaction Type Set1";
  static_cast<TESettingsList*>(Member(typeSet.Get(), "Interaction Type Set Items"))->AddItem(item.As<TESettings>());
  static_cast<TInteractionTypeSetList*>(Member(interactions, "Interaction Type Sets"))->AddItem(typeSet.As<TESettings>());
}

const std::vector<Field> kCharacterFields = {
    F("Death Fade Moment (>=0.0 Sec)", 0.5, 0.0),
    F("Death Fade Duration (>=0.0 Sec)", 4.0, 3.0),
    F("Pulse Radius Moving (0.0-3.0m)", 2.0, 1.5),
    F("Pulse Radius Stationary (0.0-3.0m)", 1.0, 1.2),
    F("Pulse Distance (>=0.0m)", 25.0, 30.0),
    F("Combat Idle Range (>=0.0m)", 9.0, 8.0),
    F("Hop Distance Threshold", 3.0, 2.0),
    F("Wall Angle Threshold", 30.0, 45.0),
};

// --- Controls ----------------------------------------------------------------------

// Declared 41, 42, 43, 44, 45, 46, 49, 50, 53, 55, 56, 57, 58, 59, 60, 61, 62,
// 65, 71, 73-77, 91-94, 121-124, 126-128, 130-148. The sweep hold time is
// kept under 49 (no default) and 56 (0.5), the sweep speed under 50 (no
// default) and 55 (30), the three focus priorities under 91, 92, 94 and
// again 132-134: the later id decides on reading. A new object starts with
// sweep speed and hold time 0, so 55 and 56 hold 0; an empty archive gives
// 30 and 0.5, written again under 49 and 50.
// Groups: 135 sweep boosting (30, 31, 34, 35), 136 sweep formation (30-32),
// 138 keyboard (30), 144 follow formation (30, 31, 35), 145 guard formation
// (30, 31, 32-34 enumerations of 4 bytes, 35), 146 walk-plane steering (32, 33).
ArchiveChunk ControlChunk(bool set, bool bare = false) {
  ArchiveChunk c;
  if (set) c.Float(41, 0.4f).Float(42, 0.2f).Float(43, 0.25f).Float(44, 0.5f).Float(45, 0.45f).Float(46, 0.3f);
  if (set)
    c.Float(49, 0.75f).Float(50, 31.0f);
  else if (bare)
    c.Float(49, 0.5f).Float(50, 30.0f);
  if (set) c.Float(53, 31.0f);
  if (set)
    c.Float(55, 31.0f).Float(56, 0.75f);
  else if (!bare)
    c.Float(55, 0.0f).Float(56, 0.0f);
  if (set) {
    c.Float(57, 0.8f).Float(58, 1.75f).Float(59, 26.0f).Float(60, 1.5f).Float(61, 5.5f).Float(62, 1.5f).Float(65, 8.0f);
    c.Float(71, 6.0f).Float(73, 1.75f).Float(74, 4.5f).Float(75, 0.5f).Float(76, 31.0f).Float(77, 26.0f);
    c.Float(91, 1.5f).Float(92, 0.75f).Float(93, 0.6f).Float(94, 1.25f);
    c.Float(121, 4.0f).Float(122, 36.0f).Float(123, 8.0f).Float(124, 4.5f).Float(126, 3.5f).Float(127, 1.25f);
    c.Float(128, 0.6f).Float(130, 0.3f).Float(131, 0.35f).Float(132, 1.5f).Float(133, 0.75f).Float(134, 1.25f);
  }
  c.Chunk(135, set ? ArchiveChunk().Float(30, 2.5f).Float(31, 3.0f).Float(34, 11.0f).Float(35, 16.0f) : ArchiveChunk());
  c.Chunk(136, set ? ArchiveChunk().Float(30, 1.5f).Float(31, 0.75f).Float(32, 5.0f) : ArchiveChunk());
  if (set) c.Float(137, 26.0f);
  c.Chunk(138, set ? ArchiveChunk().Float(30, 1.5f) : ArchiveChunk());
  if (set) c.Byte(139, 0).Float(140, 2.0f).Byte(141, 0).Float(142, 5.0f);
  c.Chunk(144, set ? ArchiveChunk().Float(30, 1.5f).Float(31, 0.75f).Float(35, 0.75f) : ArchiveChunk());
  c.Chunk(145, set ? ArchiveChunk().Float(30, 1.5f).Float(31, 0.75f).Int(32, 1).Int(33, 2).Int(34, 1).Float(35, 0.4f)
                   : ArchiveChunk());
  c.Chunk(146, set ? ArchiveChunk().Float(32, 80.0f).Float(33, 86.0f) : ArchiveChunk());
  if (set) c.Float(147, 4.0f).Float(148, 0.3f);
  return c;
}

const std::vector<Field> kControlFields = {
    F("Strike Correction Time", 0.4, 0.3),
    F("AutoSpawn Repeat Time", 0.2, 0.1),
    F("Focus Range", 26.0, 25.0),
    F("Focus Angle (degrees)", 36.0, 35.0),
    F("Focus Distance Priority", 1.5, 1.0),
    F("Focus Distance Priority Min", 1.25, 1.0),
    F("Focus Angle Priority", 0.75, 0.5),
    F("Default Auto Focus Range", 4.0, 5.0),
    F("LifeForce Pull Range", 8.0, 7.0),
    F("Stick Dead Zone", 0.25, 0.15),
    F("Stick Turn Zone", 0.5, 0.4),
    F("Stick Walk Zone", 0.45, 0.4),
    F("Stick Run Zone", 0.3, 0.2),
    F("Sweep Range", 31.0, 30.0),
    F("Sweep Speed (m/sec)", 31.0, 30.0),
    F("Sweep Hold Time (sec)", 0.75, 0.5),
    F("Send Resolve Radius", 4.5, 4.0),
    F("Send Range", 31.0, 30.0),
    F("Send Angle", 0.5, 0.43633232),
    F("Send Minion Speed", 26.0, 25.0),
    F("Send Mounted Minion Speed (>= 0.0) (m/s)", 26.0, 25.0),
    F("Send Minion Freq Min (m/sec)", 1.5, 1.0),
    F("Send Minion Freq Max (m/sec)", 5.5, 5.0),
    F("Send Minion Reach Freq Max Time (>=1.0 sec)", 4.5, 4.0),
    F("Callback All Minions Delay, Minor (sec)", 1.75, 1.5),
    F("FocusedControlPulseTime (s)", 0.6, 0.5),
    F("Call Back Angle", 0.8, 0.7853982),
    F("Send Sweep Interval (sec)", 0.6, 0.5),
    F("Callback All Minions Delay, Major (sec)", 3.5, 3.0),
    F("Flag Spawn Distance (>=0.0m)", 8.0, 7.0),
    F("Flag Remove Time", 6.0, 5.0),
    F("Flag Fade Time", 1.5, 1.0),
    F("Flag Speed", 5.0, 4.5),
    F("Flag Guard Range", 4.0, 3.0),
    F("Strike queue time", 0.3, 0.2),
    F("Strike sequence time", 0.35, 0.25),
    F("Target cycle time", 0.3, 0.2),
    F("Sweep Boosting|Boost Sweep Speed (>= 0.0) (m/s)", 16.0, 15.0),
    F("Sweep Boosting|Boost Duration (>= 0.0) (sec)", 2.5, 2.0),
    F("Sweep Boosting|CoolDown Delay (>= 0.0) (sec)", 3.0, 2.0),
    F("Sweep Boosting|Boost Maintain Max. Angle Adjust (>= 0.0) (rad/sec)", 11.0, 10.0),
    F("Sweep Formation|Primary Group Spacing Character Radius (>= 0.0) (m)", 1.5, 1.0),
    F("Sweep Formation|Secondary Group Spacing Character Radius (>= 0.0) (m)", 0.75, 0.5),
    F("Sweep Formation|Boost Group Spacing (>= 0.0) (m)", 5.0, 4.0),
    F("Follow Formation|Mounted Character Spacing Radius (>= 0.0) (m)", 1.5, 1.0),
    F("Follow Formation|Non-Mounted Character Spacing Radius (>= 0.0) (m)", 0.75, 0.5),
    F("Follow Formation|Move Sync Threshold Distance (>= 0.0f) (m)", 0.75, 0.5),
    F("Guard Formation|Mounted Spacing Character Radius (>= 0.0) (m)", 1.5, 1.0),
    F("Guard Formation|Non-mounted Spacing Character Radius (>= 0.0) (m)", 0.75, 0.5),
    I("Guard Formation|Normal Ring Character Align Mode", 1, 0),
    I("Guard Formation|Outer Ring Character Align Mode", 2, 1),
    I("Guard Formation|Mixing Mode", 1, 2),
    F("Guard Formation|Path-Finder Update Delay (>= 0.0) (s)", 0.4, 0.3),
    F("PC Key-board|Enhanced Minion Selection Reset Delay (>= 0.0) (s)", 1.5, 1.0),
    I("Relax Enhanced Minion Selection", 0, 1),
    F("Relax Enhanced Minion Selection Duration (>= 0.0) (s)", 2.0, 1.0),
    I("Smart Enhanced Minion Selection", 0, 1),
    F("Walke Plane Steering|Forward Projection Transition Max. Angle (degrees)", 86.0, 85.0),
    F("Walke Plane Steering|Forward Projection Transition Min. Angle (degrees)", 80.0, 82.0),
};

// Ids 58 (1.5) and 127 (1) have no property.
void ControlExtra(TEObject* object, bool set) {
  auto* control = static_cast<TControlRS*>(object);
  control->savedValue58 = set ? 1.75f : 1.5f;
  control->savedValue127 = set ? 1.25f : 1.0f;
}

// --- Camera ------------------------------------------------------------------------

// A camera shake: 20 iterations (byte, 2), 21-25 frequencies, amplitudes
// and relaxation (40, 60, 0.15, 0.3, 0.5), 27 duration (0), then 26 the
// direction as a 12-byte block, always written.
ArchiveChunk ShakeChunk(bool set) {
  ArchiveChunk c;
  if (set) c.Byte(20, 3).Float(21, 41.0f).Float(22, 61.0f).Float(23, 0.25f).Float(24, 0.5f).Float(25, 0.75f).Float(27, 1.5f);
  return c.Raw(26, set ? ByteFixture().F32(0.5f).F32(-1.0f).F32(2.0f) : ByteFixture().Zeros(12));
}

// One view of a profile, in field order: 22 vertical distance, 20 and 21 the
// horizontal distances, 23 the offset switch (byte), 24 the offset (a vector,
// left out only at (0, 0, 0)), 25 field of view, 28 look-at height, 26 rotation speed, 27
// rotation point (all -1 by default), 29 the tilting switch, 31 tilting up
// and 30 tilting down (0.7853982 each).
struct View {
  float vert, horizMin, horizMax;
  bool overrideOffset;
  float offsetX, fov, lookAtY, rotationSpeed, rotationPoint, tiltUp, tiltDown;
};
ArchiveChunk ViewChunk(const View& v) {
  ArchiveChunk c;
  c.Float(22, v.vert).Float(20, v.horizMin).Float(21, v.horizMax);
  if (v.overrideOffset) c.Byte(23, 1);
  c.Vec3(24, v.offsetX, 0.0f, 0.0f).Float(25, v.fov).Float(28, v.lookAtY).Float(26, v.rotationSpeed);
  c.Float(27, v.rotationPoint).Float(31, v.tiltUp).Float(30, v.tiltDown);
  return c;
}

// Declared 47, 48, 49 the shakes (tumble, collide, explosion), 50, 51, 53,
// 54, 55 the default profile (21 close-up, 22 low, 23 high view, with the
// camera settings' own starting values), 56, 57.
ArchiveChunk CameraChunk(bool set) {
  ArchiveChunk c;
  c.Chunk(47, ShakeChunk(false)).Chunk(48, ShakeChunk(false)).Chunk(49, ShakeChunk(set));
  if (set) c.Float(50, 120.0f).Float(51, 0.5f).Float(53, 8.0f).Float(54, 3.5f);
  View high = {5.8f, 5.0f, 6.4f, false, -0.85f, 70.0f, 2.5f, 20.0f, 0.55f, 0.2f, 0.0f};
  if (set) high.fov = 65.0f;
  c.Chunk(55, ArchiveChunk()
                  .Chunk(21, ViewChunk({-0.2f, 3.0f, 3.0f, false, -0.2f, 80.0f, 1.8f, 20.0f, 0.0f, 0.4f, 0.0f}))
                  .Chunk(22, ViewChunk({1.11f, 4.0f, 5.5f, true, -0.85f, 55.0f, 2.5f, 20.0f, 0.45f, 0.3f, 0.0f}))
                  .Chunk(23, ViewChunk(high)));
  if (set) c.Float(56, 0.1f).Float(57, 0.75f);
  return c;
}

const std::vector<Field> kCameraFields = {
    F("Far Plane (5.0-1000.0 m)", 120.0, 110.0),
    F("Near Plane (0.0-1000.0 m)", 0.5, 0.1),
    F("Manual Move Speed (m/sec)", 8.0, 7.0),
    F("Manual Rotation Speed (rad/sec)", 3.5, 3.0),
    F("Tilting Base Angle Min (rad)", 0.1, 0.08726646),
    F("Tilting Base Angle Max (rad)", 0.75, 0.6981317),
    I("Shake - Explosion|Iterations (1-5)", 3, 2),
    F("Shake - Explosion|Min Frequency (0.1-1000.0)", 41.0, 40.0),
    F("Shake - Explosion|Max Frequency (0.1-1000.0)", 61.0, 60.0),
    F("Shake - Explosion|Min Amplitude (0.01-10.0)", 0.25, 0.15),
    F("Shake - Explosion|Max Amplitude (0.01-10.0)", 0.5, 0.3),
    F("Shake - Explosion|Relaxation (0.1-10.0)", 0.75, 0.5),
    F("Shake - Explosion|Duration (sec)", 1.5, 0.0),
    F("Shake - Explosion|Direction X", 0.5, 0.0),
    F("Shake - Explosion|Direction Y", -1.0, 0.0),
    F("Shake - Explosion|Direction Z", 2.0, 0.0),
    F("Default Profile|High View|FOV", 65.0, 70.0),
};

// --- Tower objects -----------------------------------------------------------------

// The 24 texts by property, with their ids.
const struct {
  const char* property;
  int32_t id;
} kForgeTexts[] = {
    {"Forge Description", 73},           {"Total Minions Description", 106},   {"Upgrade Item Description", 71},
    {"Forge New Item Description", 72},  {"Forge from Plans Description", 109}, {"Sword Description", 74},
    {"Axe Description", 75},             {"Mace Description", 76},             {"Armor Description", 77},
    {"Helmet Description", 78},          {"PhysicalDamage Description", 85},   {"FireDamage Description", 86},
    {"ColdDamage Description", 87},      {"LightningDamage Description", 88},  {"ExplosiveDamage Description", 89},
    {"MagicDamage Description", 90},     {"PoisonDamage Description", 91},     {"Knockback Description", 92},
    {"Defence Description", 93},         {"MaxHealth Description", 94},        {"MaxMana Description", 95},
    {"MinionCap Description", 96},       {"Power Strike Bonus Description", 110}, {"Regen Rate Bonus Description", 111},
};
std::string ForgeKey(int32_t id) { return "forge_text_" + std::to_string(id); }

// Declared 71-78, 85-96, 106-115: the texts embedded (their key under 20),
// 107 the cut-off (100), 108 the reduction (10), 112-114 the imbue limits
// (1000 each), 115 the graveyard group (21 base cost, 22 cost per level,
// 1 each).
ArchiveChunk ForgeChunk(bool set) {
  ArchiveChunk c;
  auto text = [&](int32_t id) { c.Chunk(id, LocalizedChunk(set ? ForgeKey(id) : "")); };
  for (int32_t id = 71; id <= 78; ++id) text(id);
  for (int32_t id = 85; id <= 96; ++id) text(id);
  text(106);
  if (set) c.Int(107, 50).Int(108, 20);
  text(109);
  text(110);
  text(111);
  if (set) c.Int(112, 10).Int(113, 11).Int(114, 12);
  return c.Chunk(115, set ? ArchiveChunk().Int(21, 5).Int(22, 3) : ArchiveChunk());
}

const std::vector<Field> kForgeFields = {
    I("Graveyard|Cost (Base)", 5, 1),
    I("Graveyard|Cost (per Level)", 3, 1),
    I("Weapon Max Imbued Minions", 10, 1000),
    I("Armor Max Imbued Minions", 11, 1000),
    I("Helmet Max Imbued Minions", 12, 1000),
    I("Minion Cuttoff (>0)", 50, 100),
    I("Minion Reduction (%)", 20, 10),
};

void ForgeExtra(TEObject* object, bool set) {
  if (!set) return;
  for (const auto& text : kForgeTexts)
    static_cast<TELocalizedString*>(Member(object, text.property))->SetKey(ForgeKey(text.id).c_str());
}

// --- Interface and the small settings ----------------------------------------------

// A lighting set: 33 ambient, 34 light 0 colour, 35-37 its direction, 38
// light 1 colour, 39-41 its direction, plain numbers (left out at 0); a new
// set holds ambient 0xAAAAAA and both directions (0, -1, 0).
ArchiveChunk LightingSetChunk(bool set) {
  if (!set) return ArchiveChunk().UInt(33, 0xAAAAAAu).Float(36, -1.0f).Float(40, -1.0f);
  return ArchiveChunk()
      .UInt(33, 0x112233u)
      .UInt(34, 0x445566u)
      .Float(35, 0.5f)
      .Float(36, -0.5f)
      .Float(37, 0.25f)
      .UInt(38, 0x778899u)
      .Float(39, -0.25f)
      .Float(40, -0.75f)
      .Float(41, 1.0f);
}

// A loading hint: the record's 1 and 2, 40 model type (4 bytes, 0), 41 the
// tip, 42 default enabled (byte, 1), 43 tower only (byte, 0).
ArchiveChunk HintChunk() {
  return SettingsRecordChunk(1, "LoadingHint1").Int(40, 3).Chunk(41, LocalizedChunk("tip_one")).Byte(42, 0).Byte(43, 1);
}

// Declared 42-47, 48-59 the lighting sets, 70, 71 the loading window (20
// fade-out, 21 fade-in, 22 the hints), 72-74.
ArchiveChunk InterfaceChunk(bool set) {
  ArchiveChunk c;
  if (set) c.Int(42, 60).Int(43, 30).Float(44, 2.5f).Float(45, 0.75f).Float(46, 0.6f).Float(47, 0.2f);
  for (int32_t i = 0; i < 12; ++i) c.Chunk(48 + i, LightingSetChunk(set && i == 5));
  if (set) c.Int(70, 120);
  ArchiveChunk window;
  if (set) window.Float(20, 1.5f).Float(21, 2.0f);
  window.Chunk(22, set ? SettingsListChunk(2, ArchiveChunk().Object(0, TLoadingHintSettings::kClassId, HintChunk()))
                       : SettingsListChunk(1));
  c.Chunk(71, window);
  if (set) c.Float(72, 1.5f).Float(73, 11.0f).Float(74, 900.0f);
  return c;
}

const std::vector<Field> kInterfaceFields = {
    I("Lighting Set #5|Light Ambient", 0x112233, 0xAAAAAA),
    F("Lighting Set #5|Light 0 DX", 0.5, 0.0),
    F("Lighting Set #5|Light 0 DY", -0.5, -1.0),
    F("Lighting Set #5|Light 0 DZ", 0.25, 0.0),
    I("Lighting Set #5|Light 0 Color", 0x445566, 0),
    F("Lighting Set #5|Light 1 DX0", -0.25, 0.0),
    F("Lighting Set #5|Light 1 DY", -0.75, -1.0),
    F("Lighting Set #5|Light 1 DZ", 1.0, 0.0),
    I("Lighting Set #5|Light 1 Color", 0x778899, 0),
    I("HealthWarningThresholdStart", 60, 50),
    I("HealthWarningThresholdPeak", 30, 25),
    F("HealthWarningPulseDelayStart (s)", 2.5, 2.0),
    F("HealthWarningPulseDelayPeak (s)", 0.75, 0.5),
    F("InputRepeatDelay (s)", 0.6, 0.5),
    F("InputRepeatTick (s)", 0.2, 0.1),
    I("HealthPerBar", 120, 100),
    F("LoadingWindowSettings|FadeOutDuration", 1.5, 1.0),
    F("LoadingWindowSettings|FadeInDuration", 2.0, 1.0),
    F("DungeonSelectedDelay (s)", 1.5, 1.0),
    F("PossessedWarningRepeatDelay (s)", 11.0, 10.0),
    F("PossessedWarningThreshold", 900.0, 1000.0),
};

void InterfaceExtra(TEObject* object, bool set) {
  if (!set) return;
  TERef hint;
  hint.Adopt(new TLoadingHintSettings);
  auto* h = hint.As<TLoadingHintSettings>();
  h->name = "LoadingHint1";
  h->modelType = 3;
  h->tip.SetKey("tip_one");
  h->defaultEnabled = false;
  h->towerOnly = true;
  auto* window = Member(object, "LoadingWindowSettings");
  static_cast<TLoadingHintSettingsList*>(Member(window, "Tips"))->AddItem(h);
}

// The environment: 40-44 (60, 4, 5, 2 deep water, 0.6 shallow water).
ArchiveChunk EnvironmentChunk(bool set) {
  if (!set) return ArchiveChunk();
  return ArchiveChunk().Float(40, 61.0f).Float(41, 5.0f).Float(42, 6.0f).Float(43, 2.5f).Float(44, 0.75f);
}
const std::vector<Field> kEnvironmentFields = {
    F("Collapsed Objects Fade Time (>=0.0 Sec)", 61.0, 60.0),
    F("Dropped Items Fade Time (>=0.0 Sec)", 5.0, 4.0),
    F("Thunder Fade Out Time (>=0.0 Sec)", 6.0, 5.0),
    F("Deep Water Offset (> Shallow Water Offset)", 2.5, 2.0),
    F("Shallow Water Offset (>=0 meters, < Deep Water Offset)", 0.75, 0.6),
};

// Combat assistance: 40 the hint group (40-42: 1, 2, 2).
ArchiveChunk CombatAssistChunk(bool set) {
  return ArchiveChunk().Chunk(40, set ? ArchiveChunk().Float(40, 1.5f).Float(41, 2.5f).Float(42, 3.0f) : ArchiveChunk());
}
const std::vector<Field> kCombatAssistFields = {
    F("Minion Damage Failed|Alerted Duration (>= 0.0) (s)", 1.5, 1.0),
    F("Minion Damage Failed|Give Hint Alerted Threshold Duration (>= 0.0) (s)", 2.5, 2.0),
    F("Minion Damage Failed|Next Hint Delay (>= 0.0) (s)", 3.0, 2.0),
};

// The minimap: 1 and 2 the radii, 3 marker scaling (byte); no defaults.
ArchiveChunk MinimapChunk(bool set) {
  if (!set) return ArchiveChunk();
  return ArchiveChunk().Float(1, 12.0f).Float(2, 6.0f).Byte(3, 1);
}
const std::vector<Field> kMinimapFields = {
    F("Vorthane View Radius", 12.0, 0.0),
    F("Minion View Radius", 6.0, 0.0),
    I("Scaling Markers", 1, 0),
};

// Formations: 40-44 (0.5, 0.2, 1, 0.7, 0.2).
ArchiveChunk FormationChunk(bool set) {
  if (!set) return ArchiveChunk();
  return ArchiveChunk().Float(40, 0.75f).Float(41, 0.25f).Float(42, 1.5f).Float(43, 0.8f).Float(44, 0.3f);
}
const std::vector<Field> kFormationFields = {
    F("Break Points On Panic", 0.75, 0.5),
    F("Break Points On Knockback", 0.25, 0.2),
    F("Break Points On Death", 1.5, 1.0),
    F("Low Morale Breakpoint Proportion", 0.8, 0.7),
    F("High Morale Recovery Proportion", 0.3, 0.2),
};

// End game: 40 victory song, 41 defeat song.
ArchiveChunk EndGameChunk(bool set) {
  if (!set) return ArchiveChunk();
  return ArchiveChunk().String(40, "Victory.mp3").String(41, "Defeat.mp3");
}
void EndGameExtra(TEObject* object, bool set) {
  auto* end = static_cast<TEndGameRS*>(object);
  end->victorySong = set ? "Victory.mp3" : "";
  end->defeatSong = set ? "Defeat.mp3" : "";
}

// --- Sound effects -----------------------------------------------------------------

// The sound-effect links by property, with their ids; one more link (78) has
// no property.
const struct {
  const char* property;
  int32_t id;
} kSoundLinks[] = {
    {"Send Minion SFX", 45},
    {"CallBack Minion SFX", 44},
    {"CallBack Minion Woosh SFX", 111},
    {"Target Lock SFX", 49},
    {"Target Switch SFX", 133},
    {"Callback all Minions SFX, Minor", 50},
    {"Callback all Minions SFX, Major", 84},
    {"Callback all Minions SFX, Minor&Major", 104},
    {"Callback all Red Minions SFX, Minor&Major", 106},
    {"Callback all Green Minions SFX, Minor&Major", 107},
    {"Callback all Blue Minions SFX, Minor&Major", 108},
    {"Callback all Brown Minions SFX, Minor&Major", 105},
    {"Single Flag Spawn SFX", 46},
    {"Single Flag Failed SFX", 47},
    {"Multiple Flags Spawn SFX", 48},
    {"Multiple Flags Failed SFX", 51},
    {"SelectEmptyMinionSlotSFX", 100},
    {"Select Minion Button Press SFX", 52},
    {"Brown Minion Button Press SFX", 53},
    {"Red Minion Button Press SFX", 54},
    {"Green Minion Button Press SFX", 55},
    {"Blue Minion Button Press SFX", 56},
    {"Select Empty Magic Slot SFX", 57},
    {"Select Fire Magic Slot 1 SFX", 58},
    {"Select Fire Magic Slot 2 SFX", 59},
    {"Select Fire Magic Slot 3 SFX", 60},
    {"Select Fire Magic Slot 4 SFX", 61},
    {"Select Mind Magic Slot 1 SFX", 62},
    {"Select Mind Magic Slot 2 SFX", 63},
    {"Select Mind Magic Slot 3 SFX", 64},
    {"Select Mind Magic Slot 4 SFX", 65},
    {"Select Minion Magic Slot 1 SFX", 66},
    {"Select Minion Magic Slot 2 SFX", 67},
    {"Select Minion Magic Slot 3 SFX", 68},
    {"Select Minion Magic Slot 4 SFX", 69},
    {"Select Shield Magic Slot 1 SFX", 70},
    {"Select Shield Magic Slot 2 SFX", 71},
    {"Select Shield Magic Slot 3 SFX", 72},
    {"Select Shield Magic Slot 4 SFX", 73},
    {"Minion Gate Cap Reached SFX", 74},
    {"Minions in Tower Depleted SFX", 75},
    {"Switch Camera Zoom Level SFX", 76},
    {"Start Minion Sweep SFX", 77},
    {"Start Minion Sweep SFX (second)", 131},
    {"Stop Minion Sweep SFX", 132},
    {"Add Gold to Tower SFX", 79},
    {"Add FairyGem to Tower SFX", 129},
    {"Add DarkCrystal to Tower SFX", 130},
    {"Out Of Mana SFX", 80},
    {"Out Of Minions SFX", 81},
    {"ButtonPress SFX", 85},
    {"FocusChange SFX", 86},
    {"DecPress SFX", 87},
    {"IncPress SFX", 88},
    {"QuestNewSFX", 95},
    {"QuestCompleteVorthaneSFX", 96},
    {"QuestCompleteMinionSFX", 97},
    {"QuestCompleteEvilSFX", 98},
    {"QuestCompleteGoodSFX", 101},
    {"HealthWarningSFX", 99},
    {"PossessedHealthWarningSFX", 125},
    {"PossessedDyingWarningSFX", 126},
    {"Brown Minion Failed Damage SFX", 112},
    {"Red Minion Failed Damage SFX", 113},
    {"Green Minion Failed Damage SFX", 114},
    {"Blue Minion Failed Damage SFX", 115},
    {"Mounted Brown Minion Button Press SFX", 116},
    {"Mounted Red Minion Button Press SFX", 117},
    {"Mounted Green Minion Button Press SFX", 118},
    {"Mounted Blue Minion Button Press SFX", 119},
    {"Non-Mounted Brown Minion Button Press SFX", 120},
    {"Non-Mounted Red Minion Button Press SFX", 121},
    {"Non-Mounted Green Minion Button Press SFX", 122},
    {"Non-Mounted Blue Minion Button Press SFX", 123}
};

// A sound-effect link: 20 its settings link (19 the resource id, default -1),
// 21 the delay (no default).
ArchiveChunk SoundLinkChunk(int32_t id, bool set) {
  if (!set) return ArchiveChunk().Chunk(20, ArchiveChunk());
  return ArchiveChunk().Chunk(20, ArchiveChunk().Int(19, 1000 + id)).Float(21, static_cast<float>(id) / 256.0f);
}

// Every field in ascending id order, 44-133 (91-94 unused): the links, and
// 82 sound channels (64; a new object holds 0), 83 speech modifier (1), 89
// speech fade (0.5), 90 map fade (1), 102 speech distance (10), 103 speech
// 3D (byte, 1), 109 and 110 the speech volumes (0.6, 1), 124 the sweep loop
// (byte, 0), 127 and 128 the distance multipliers (1, 1).
// The scalars among them: kind 'i' 4 bytes, 'f' a float, 'b' a byte, with
// the set form's value.
const struct {
  int32_t id;
  char kind;
  float value;
} kSoundScalars[] = {{82, 'i', 128}, {83, 'f', 0.5f},  {89, 'f', 0.75f}, {90, 'f', 1.5f},  {102, 'f', 12.0f}, {103, 'b', 0},
                     {109, 'f', 0.7f}, {110, 'f', 1.25f}, {124, 'b', 1},    {127, 'f', 1.5f}, {128, 'f', 2.0f}};

ArchiveChunk SoundChunk(bool set, bool bare = false) {
  ArchiveChunk c;
  for (int32_t id = 44; id <= 133; ++id) {
    if (id >= 91 && id <= 94) continue;
    const auto* scalar = std::find_if(std::begin(kSoundScalars), std::end(kSoundScalars),
                                      [id](const auto& row) { return row.id == id; });
    if (scalar == std::end(kSoundScalars)) {
      c.Chunk(id, SoundLinkChunk(id, set));
    } else if (set) {
      if (scalar->kind == 'i') c.Int(id, static_cast<int32_t>(scalar->value));
      if (scalar->kind == 'f') c.Float(id, scalar->value);
      if (scalar->kind == 'b') c.Byte(id, static_cast<uint8_t>(scalar->value));
    } else if (id == 82 && !bare) {
      c.Int(82, 0);  // a new object's channel count
    }
  }
  return c;
}

const std::vector<Field> kSoundFields = {
    I("Sound Channels (16-256)", 128, 64),
    F("SpeechVolumeModifier (0-1)", 0.5, 1.0),
    F("SpeechModifierFadeTime (s)", 0.75, 0.5),
    F("MapTransitionFadeTime (s)", 1.5, 1.0),
    F("Minimum Speech Distance", 12.0, 10.0),
    I("Speech 3D Enabled", 0, 1),
    F("Speech Volume: 2D", 0.7, 0.6),
    F("Speech Volume: 3D", 1.25, 1.0),
    F("Volume Min Distance", 1.5, 1.0),
    F("Volume Max Distance", 2.0, 1.0),
    I("Loop Minion Sweep SFX", 1, 0),
};

void SetSoundLink(TKZSFXLink* link, int32_t id) {
  ASSERT_NE(link, nullptr) << id;
  SetF(link, "Delay [0.0 - 1.0]", static_cast<float>(id) / 256.0f);
  static_cast<TKZResourceLink*>(Member(link, "Resource"))->SetResourceId(1000 + id);
}

void SoundExtra(TEObject* object, bool set) {
  if (!set) return;
  for (const auto& link : kSoundLinks)
    SetSoundLink(static_cast<TKZSFXLink*>(Member(object, link.property)), link.id);
  SetSoundLink(static_cast<TSoundFXRS*>(object)->FindLinkById(78), 78);
}

// --- Multiplayer -------------------------------------------------------------------

const char* const kPlayerColours[11] = {"Black", "White",  "Yellow", "Orange", "Pink",  "Red",
                                        "Purple", "Blue", "Green",  "Brown",  "Silver"};
// The colours as constructed (alpha in the high byte, red in the low one).
constexpr uint32_t kColourValues[11] = {0xFF000000u, 0xFFFFFFFFu, 0xFF00FFFFu, 0xFF007FFFu, 0xFFFF7FFFu, 0xFF0000FFu,
                                        0xFFFF007Fu, 0xFFFF0000u, 0xFF00FF00u, 0xFF3F3F7Fu, 0xFFBFBFBFu};

// Declared 30-38: 30 the safe range (30), 31 the plunder item link, 32-37
// the score limits (500, 5000, 500, 500, 5000, 500; a new object holds 0),
// 38 the player colours: 40-50 the colours (no default), 60-70 the icon
// links. A set colour is stored with its high byte forced to 0xFF.
ArchiveChunk MultiplayerChunk(bool set, bool bare = false) {
  ArchiveChunk c;
  if (set) c.Float(30, 35.0f);
  c.Chunk(31, ArchiveChunk());
  if (set)
    c.Int(32, 600).Int(33, 6000).Int(34, 250).Int(35, 400).Int(36, 4000).Int(37, 200);
  else if (!bare)
    c.Int(32, 0).Int(33, 0).Int(34, 0).Int(35, 0).Int(36, 0).Int(37, 0);
  ArchiveChunk colours;
  for (int32_t i = 0; i < 11; ++i) colours.UInt(40 + i, set && i == 5 ? 0xFF123456u : kColourValues[i]);
  for (int32_t i = 0; i < 11; ++i) colours.Chunk(60 + i, ArchiveChunk());
  return c.Chunk(38, colours);
}

const std::vector<Field> kMultiplayerFields = {
    F("Gate spawn safe range", 35.0, 30.0),
    I("Min Plunder Score Limit", 600, 500),
    I("Max Plunder Score Limit", 6000, 5000),
    I("Plunder Score Limit Step", 250, 500),
    I("Min Death Match Score Limit", 400, 500),
    I("Max Death Match Score Limit", 4000, 5000),
    I("Death Match Score Limit Step", 200, 500),
};

void MultiplayerExtra(TEObject* object, bool set) {
  if (!set) return;
  SetI(Member(object, "Player Colors"), kPlayerColours[5], 0x00123456);
}

std::vector<SettingsCase> Cases() {
  return {
      {"TCombatRS", Maker<TCombatRS>(), CombatChunk(false), kCombatFields, CombatExtra, CombatChunk(true),
       CombatChunk(false)},
      {"TBehaviorRS", Maker<TBehaviorRS>(), BehaviorChunk(false), kBehaviorFields, BehaviorExtra, BehaviorChunk(true),
       BehaviorChunk(false)},
      {"TMinionRS", Maker<TMinionRS>(), MinionChunk(false), kMinionFields, MinionExtra, MinionChunk(true),
       MinionChunk(false, true)},
      {"TCharacterRS", Maker<TCharacterRS>(), CharacterChunk(false), kCharacterFields, CharacterExtra, CharacterChunk(true),
       CharacterChunk(false)},
      {"TControlRS", Maker<TControlRS>(), ControlChunk(false), kControlFields, ControlExtra, ControlChunk(true),
       ControlChunk(false, true)},
      {"TCameraRS", Maker<TCameraRS>(), CameraChunk(false), kCameraFields, nullptr, CameraChunk(true),
       CameraChunk(false)},
      {"TForgeInfoRS", Maker<TForgeInfoRS>(), ForgeChunk(false), kForgeFields, ForgeExtra, ForgeChunk(true),
       ForgeChunk(false)},
      {"TInterfaceRS", Maker<TInterfaceRS>(), InterfaceChunk(false), kInterfaceFields, InterfaceExtra,
       InterfaceChunk(true), InterfaceChunk(false)},
      {"TEnvironmentRS", Maker<TEnvironmentRS>(), EnvironmentChunk(false), kEnvironmentFields, nullptr,
       EnvironmentChunk(true), EnvironmentChunk(false)},
      {"TPlayerCombatAssistRS", Maker<TPlayerCombatAssistRS>(), CombatAssistChunk(false), kCombatAssistFields, nullptr,
       CombatAssistChunk(true), CombatAssistChunk(false)},
      {"TMinimapRS", Maker<TMinimapRS>(), MinimapChunk(false), kMinimapFields, nullptr, MinimapChunk(true),
       MinimapChunk(false)},
      {"TFormationRS", Maker<TFormationRS>(), FormationChunk(false), kFormationFields, nullptr, FormationChunk(true),
       FormationChunk(false)},
      {"TEndGameRS", Maker<TEndGameRS>(), EndGameChunk(false), {}, EndGameExtra, EndGameChunk(true),
       EndGameChunk(false)},
      {"TSoundFXRS", Maker<TSoundFXRS>(), SoundChunk(false), kSoundFields, SoundExtra, SoundChunk(true),
       SoundChunk(false, true)},
      {"TMultiplayerRS", Maker<TMultiplayerRS>(), MultiplayerChunk(false), kMultiplayerFields, MultiplayerExtra,
       MultiplayerChunk(true), MultiplayerChunk(false, true)},
  };
}

TEST_F(SettingsStoredForms, EachClassWritesAndReadsItsFieldTable) {
  for (const SettingsCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TEObject> fresh = c.make();
    EXPECT_EQ(c.fresh.Bytes(), testsupport::WriteArchive(*fresh)) << "new";
    std::unique_ptr<TEObject> set = c.make();
    Apply(set.get(), c.fields, false);
    if (c.extra) c.extra(set.get(), true);
    EXPECT_EQ(c.set_form.Bytes(), testsupport::WriteArchive(*set)) << "set";
    std::unique_ptr<TEObject> back = c.make();
    ASSERT_TRUE(testsupport::ReadArchive(*back, c.set_form.Bytes()));
    EXPECT_EQ(c.set_form.Bytes(), testsupport::WriteArchive(*back)) << "read back";
    std::unique_ptr<TEObject> bare = c.make();
    ASSERT_TRUE(testsupport::ReadArchive(*bare, ArchiveChunk().Bytes()));
    EXPECT_EQ(c.bare.Bytes(), testsupport::WriteArchive(*bare)) << "read from an empty archive";
    // Every field at the table's default: only what is always written.
    std::unique_ptr<TEObject> defaults = c.make();
    Apply(defaults.get(), c.fields, true);
    if (c.extra) c.extra(defaults.get(), false);
    EXPECT_EQ(c.bare.Bytes(), testsupport::WriteArchive(*defaults)) << "at the defaults";
  }
}

// --- Physics -----------------------------------------------------------------------

// The mass thresholds: 20 light (1000), 21 medium (3500).
TEST_F(SettingsStoredForms, MassDefinitionsWriteBothThresholds) {
  TPhysicsMassDefinitions masses;
  EXPECT_EQ(ArchiveChunk().Bytes(), testsupport::WriteArchive(masses));
  SetF(&masses, "Medium Mass Threshold", 4000.0f);
  SetF(&masses, "Light Mass Threshold", 1500.0f);
  const ArchiveChunk form = ArchiveChunk().Float(20, 1500.0f).Float(21, 4000.0f);
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(masses));
  TPhysicsMassDefinitions back;
  ASSERT_TRUE(testsupport::ReadArchive(back, form.Bytes()));
  EXPECT_EQ(form.Bytes(), testsupport::WriteArchive(back));
  ASSERT_TRUE(testsupport::ReadArchive(back, ArchiveChunk().Bytes()));
  EXPECT_EQ(ArchiveChunk().Bytes(), testsupport::WriteArchive(back)) << "absent thresholds read their defaults";
}

// A material's fields after the resource's: 25 density (1000), 26
// restitution, 27 static and 28 dynamic friction (no defaults; a new material
// holds 0.5 each), 29 and 30 the friction and restitution combine modes (4
// bytes, 0), then the 19 impact-sound sets under 40-58, each with its light,
// medium and heavy sound links under 20-22 (19 the resource id, default -1).
TEST_F(SettingsStoredForms, PhysicsMaterialWritesItsValuesThenTheImpactSounds) {
  auto own = [](bool set, bool bare) {
    ArchiveChunk c;
    if (set) c.Float(25, 800.0f).Float(26, 0.25f).Float(27, 0.75f).Float(28, 0.6f).Int(29, 2).Int(30, 1);
    else if (!bare) c.Float(26, 0.5f).Float(27, 0.5f).Float(28, 0.5f);
    for (int32_t k = 0; k < 19; ++k) {
      ArchiveChunk sounds;
      for (int32_t g = 0; g < 3; ++g)
        sounds.Chunk(20 + g, set && k == 4 ? ArchiveChunk().Int(19, 100 + g) : ArchiveChunk());
      c.Chunk(40 + k, sounds);
    }
    return c;
  };
  auto ownOf = [](const std::vector<uint8_t>& bytes) { return testsupport::ArchiveEntriesBetween(bytes, 25, 255); };
  TPhysicsMaterialR fresh;
  EXPECT_EQ(ownOf(own(false, false).Bytes()), ownOf(testsupport::WriteArchive(fresh)));

  TPhysicsMaterialR material;
  SetF(&material, "Density", 800.0f);
  SetF(&material, "Restitution", 0.25f);
  SetI(&material, "Restitution Combine Mode", 1);
  SetF(&material, "Dynamic Friction", 0.6f);
  SetF(&material, "Static Friction", 0.75f);
  SetI(&material, "Friction Combine Mode", 2);
  for (int32_t g = 0; g < 3; ++g) material.GetImpactSounds(4)->sounds[g].SetResourceId(100 + g);
  const std::vector<uint8_t> written = testsupport::WriteArchive(material);
  EXPECT_EQ(ownOf(own(true, false).Bytes()), ownOf(written));

  TPhysicsMaterialR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  EXPECT_EQ(written, testsupport::WriteArchive(back));
  TPhysicsMaterialR bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(ownOf(own(false, true).Bytes()), ownOf(testsupport::WriteArchive(bare)))
      << "absent values: density 1000, restitution and frictions 0";
}

// --- Expansion ---------------------------------------------------------------------

// A domain: the record's 1 id (-1 until a list numbers it) and 2 name, 42
// the maps (a settings list), 49 the display name, 50 the description.
ArchiveChunk DomainChunk(const std::string& name, const std::string& displayKey, const std::string& descriptionKey) {
  return SettingsRecordChunk(-1, name)
      .Chunk(42, SettingsListChunk(1))
      .Chunk(49, LocalizedChunk(displayKey))
      .Chunk(50, LocalizedChunk(descriptionKey));
}

// The expansion's meta-game settings: 50-59 domains 1 to 10, 60 the tower,
// 61 the QA cheat scripts (a list whose form the tables leave to the cheat
// records; taken as a new one writes itself), 62 the quests (kept in the
// archive, unlike the gameplay settings').
TEST_F(SettingsStoredForms, ExpansionWritesItsDomainsTowerCheatsAndQuests) {
  TExpansionRS fresh;
  const std::vector<uint8_t> cheats = testsupport::WriteArchive(fresh.cheatScripts);
  auto form = [&](bool set) {
    ArchiveChunk c;
    for (int32_t i = 0; i < 10; ++i)
      c.Chunk(50 + i, set && i == 2 ? DomainChunk("Swamp", "domain_swamp", "domain_swamp_text") : DomainChunk("", "", ""));
    c.Chunk(60, DomainChunk(set ? "Tower" : "", "", ""));
    c.Raw(61, ByteFixture().Bytes(cheats.data(), cheats.size()));
    return c.Chunk(62, SettingsListChunk(set ? 5 : 1));
  };
  EXPECT_EQ(form(false).Bytes(), testsupport::WriteArchive(fresh));

  TExpansionRS set;
  auto* swamp = static_cast<TDomainSettings*>(Member(&set, "Domain 3"));
  swamp->name = "Swamp";
  static_cast<TELocalizedString*>(Member(swamp, "Display Name"))->SetKey("domain_swamp");
  static_cast<TELocalizedString*>(Member(swamp, "Description"))->SetKey("domain_swamp_text");
  static_cast<TDomainSettings*>(Member(&set, "The Tower"))->name = "Tower";
  // The quest list as an archive leaves it: next id 5, no items.
  ASSERT_TRUE(testsupport::ReadArchive(*Member(&set, "Quests"), SettingsListChunk(5).Bytes()));
  EXPECT_EQ(form(true).Bytes(), testsupport::WriteArchive(set));

  TExpansionRS back;
  ASSERT_TRUE(testsupport::ReadArchive(back, form(true).Bytes()));
  EXPECT_EQ(form(true).Bytes(), testsupport::WriteArchive(back));
  EXPECT_STREQ("Swamp", back.domains[2].name.CStr());
}

// --- Meta game ---------------------------------------------------------------------

const std::vector<Field> kGameplayFields = {
    I("Brown Minions in Tower", 11, 10),
    I("Red Minions in Tower", 12, 10),
    I("Green Minions in Tower", 13, 10),
    I("Blue Minions in Tower", 14, 10),
    F("ShowMessage() Duration", 3.5, 3.0),
    I("Default gold", 500, 10000),
    F("Health Timer Time (Sec, 0 for no timer)", 60.0, 0.0),
    I("Red Minions Allowed", 1, 0),
    I("Blue Minions Allowed", 1, 0),
    I("Green Minions Allowed", 1, 0),
    I("Tower Rooms Open", 1, 0),
    I("Default Reputation (>=0)", 7, 0),
    I("Teleportation Gate Enabled", 1, 0),
    I("Tower Dungeon Locked", 0, 1),
    I("Good Mistress Joined", 1, 0),
    I("Dark Mistress Joined", 1, 0),
    I("Fire Magic Upgrade Count (0-3)", 1, 0),
    I("Mind Magic Upgrade Count (0-3)", 2, 0),
    I("Minion Magic Upgrade Count (0-3)", 3, 0),
    I("Shield Magic Upgrade Count (0-3)", 7, 0),  // stored as 3
    I("Brown Minion (Strength?) Upgrade", 1, 0),
    I("Red Minion (Strength?) Upgrade", 1, 0),
    I("Green Minion (Strength?) Upgrade", 1, 0),
    I("Blue Minion (Strength?) Upgrade", 1, 0),
    I("Elithium Armor Upgrade", 1, 0),
    I("Durium Armor Upgrade", 1, 0),
    I("Arcanium Armor Upgrade", 1, 0),
    F("Default Vorthane Mana (>=0.0)", 120.0, 100.0),
    F("Default Vorthane Hit Points (>=0.0)", 350.0, 300.0),
    F("QuestHUDPopup Duration", 4.0, 3.0),
    I("Minion Cap", 25, 20),
    I("TyrannyMin", -100, -32000),
    I("TyrannyMax", 100, 32000),
    I("MinionUniqueNameCount", 6, 0),
};

// In ascending id order up to 98: 48-51 the minions in the tower (10 each),
// 52-58 domains 1 to 7, 59 the variables (a settings list), 60 the
// transition song, 61 message duration (3), 62 gold (10000), 63 health
// timer (0), 64 red, 65 blue, 66 green, 67 rooms (bytes, 0), 68 reputation
// (0), 69 gate, 70 dungeon locked (1), 71, 72 the mistresses, 73-76 the
// magic upgrade counts, 77-80 the minion upgrades, 81-83 the armour upgrades
// (bytes, 0), 84 corruption titles, 85 mana (100), 86 hit points (300), 87
// dungeon enemy types (settings lists), 88-90 domains 8 to 10, 92 buyables,
// 94 quest popup (3), 95 the tower, 96 minion cap (20), 98 the QA cheat
// scripts; neither the quests nor the progression data (99, 103) are
// written; then 105 and 106 the tyranny range (-32000, 32000), 107 unique
// names (0), 108 the save-game subtitles (a string list, left out when
// empty).
ArchiveChunk GameplayChunk(bool set, const std::vector<uint8_t>& cheats) {
  ArchiveChunk c;
  if (set) c.Int(48, 11).Int(49, 12).Int(50, 13).Int(51, 14);
  for (int32_t i = 0; i < 7; ++i) c.Chunk(52 + i, DomainChunk(set && i == 0 ? "Wasteland" : "", "", ""));
  c.Chunk(59, SettingsListChunk(1));
  if (set) {
    c.String(60, "Transition.mp3").Float(61, 3.5f).Int(62, 500).Float(63, 60.0f);
    c.Byte(64, 1).Byte(65, 1).Byte(66, 1).Byte(67, 1).Int(68, 7).Byte(69, 1).Byte(70, 0).Byte(71, 1).Byte(72, 1);
    c.Byte(73, 1).Byte(74, 2).Byte(75, 3).Byte(76, 3);
    for (int32_t id = 77; id <= 83; ++id) c.Byte(id, 1);
  }
  c.Chunk(84, SettingsListChunk(1));
  if (set) c.Float(85, 120.0f).Float(86, 350.0f);
  c.Chunk(87, SettingsListChunk(1));
  for (int32_t i = 7; i < 10; ++i) c.Chunk(81 + i, DomainChunk("", "", ""));
  c.Chunk(92, SettingsListChunk(1));
  if (set) c.Float(94, 4.0f);
  c.Chunk(95, DomainChunk(set ? "Tower" : "", "", ""));
  if (set) c.Int(96, 25);
  c.Raw(98, ByteFixture().Bytes(cheats.data(), cheats.size()));
  if (set) c.Int(105, -100).Int(106, 100).Int(107, 6);
  if (set) c.StringList(108, {"SAVE@SUB@ONE", "SAVE@SUB@TWO"});
  return c;
}

TEST_F(SettingsStoredForms, MetaGameWritesItsFieldsAndLeavesQuestsToTheProgressionFile) {
  testsupport::TempGameFolder folder;
  folder.MakeFolder("Resources");  // where the progression file goes
  TGameplayRS fresh;
  const std::vector<uint8_t> cheats = testsupport::WriteArchive(fresh.cheatScripts);
  EXPECT_EQ(GameplayChunk(false, cheats).Bytes(), testsupport::WriteArchive(fresh)) << "new";

  TGameplayRS set;
  Apply(&set, kGameplayFields, false);
  static_cast<TDomainSettings*>(Member(&set, "Domain 1"))->name = "Wasteland";
  static_cast<TDomainSettings*>(Member(&set, "The Tower"))->name = "Tower";
  set.transitionSong = "Transition.mp3";
  TEStringList subtitles;
  subtitles.Add("SAVE@SUB@ONE", 0);
  subtitles.Add("SAVE@SUB@TWO", 0);
  EXPECT_TRUE(SetObjectProperty(&set, "Save Game Sub-Titles", PropertyWordFromPointer(&subtitles)));
  const ArchiveChunk setForm = GameplayChunk(true, cheats);
  EXPECT_EQ(setForm.Bytes(), testsupport::WriteArchive(set)) << "set";

  TGameplayRS back;
  ASSERT_TRUE(testsupport::ReadArchive(back, setForm.Bytes()));
  EXPECT_EQ(setForm.Bytes(), testsupport::WriteArchive(back)) << "read back";
  TGameplayRS bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(GameplayChunk(false, cheats).Bytes(), testsupport::WriteArchive(bare)) << "read defaults";
  TGameplayRS atDefaults;
  Apply(&atDefaults, kGameplayFields, true);
  EXPECT_EQ(GameplayChunk(false, cheats).Bytes(), testsupport::WriteArchive(atDefaults)) << "at the defaults";
}

// --- The meta game's records -------------------------------------------------------

struct RecordCase {
  const char* name;
  std::function<std::unique_ptr<TEObject>()> make;
  std::function<void(TEObject*)> set;  // every field away from its default
  ArchiveChunk fresh;                  // a new record (id -1, no name)
  ArchiveChunk set_form;
};

// An index link: 20 the index (default -1).
ArchiveChunk IndexLinkChunk(int32_t index) {
  ArchiveChunk c;
  if (index != -1) c.Int(20, index);
  return c;
}

// Quests and tasks, in the order 1, 2, 43, 44 the descriptions, 45 domain, 46
// map, 47-49 the enabled, completed and counter scripts, 50 counter maximum
// (0), 51 type (0), 52 the evil description, 53 show quest (byte, 1), 54
// show corruption, 55 redemption (bytes, 0), 56 priority (0), 57 and 58 the
// selected and activated scripts, 59 town control (byte, 0), 60 the
// deselected script, 61 gate, 62 and 63 the wrong-map scripts. The scripts
// (pinned with the script data) are taken as new ones write themselves.
ArchiveChunk QuestChunk(bool set, const ByteFixture& script) {
  ArchiveChunk c = set ? SettingsRecordChunk(3, "QUEST3") : SettingsRecordChunk(-1, "");
  c.Chunk(43, LocalizedChunk(set ? "quest_text" : "")).Chunk(44, LocalizedChunk(set ? "quest_done" : ""));
  c.Chunk(45, IndexLinkChunk(set ? 2 : -1)).Chunk(46, IndexLinkChunk(set ? 1 : -1));
  c.Raw(47, script).Raw(48, script).Raw(49, script);
  if (set) c.Int(50, 5).Int(51, 4);
  c.Chunk(52, LocalizedChunk(set ? "quest_evil" : ""));
  if (set) c.Byte(53, 0).Byte(54, 1).Byte(55, 1).Int(56, 7);
  c.Raw(57, script).Raw(58, script);
  if (set) c.Byte(59, 1);
  c.Raw(60, script).Chunk(61, IndexLinkChunk(set ? 0 : -1)).Raw(62, script).Raw(63, script);
  return c;
}

void SetQuest(TEObject* object) {
  auto* q = static_cast<TAbstractQuestSettings*>(object);
  q->id = 3;
  q->name = "QUEST3";
  q->description.SetKey("quest_text");
  q->descriptionDone.SetKey("quest_done");
  q->descriptionDoneEvil.SetKey("quest_evil");
  q->domain.index = 2;
  q->map.index = 1;
  q->gate.index = 0;
  SetI(object, "CounterMax", 5);
  SetI(object, "Type", 4);
  SetI(object, "ShowQuest", 0);
  SetI(object, "ShowCorruption", 1);
  SetI(object, "Redemption", 1);
  SetI(object, "Priority", 7);
  SetI(object, "TownControl", 1);
}

std::vector<RecordCase> RecordCases(const ByteFixture& script) {
  // A buyable: 1, 2, 40 title, 41 description, 42 and 43 the scripts, 44
  // gold, 45 type (0), 46-49 the minion prices (no default), 50, 51 (0), 52
  // list type (4 bytes, 0), 53 the model link (its reference under 20).
  ArchiveChunk buyableFresh = SettingsRecordChunk(-1, "").Chunk(40, ArchiveChunk()).Chunk(41, ArchiveChunk());
  buyableFresh.Raw(42, script).Raw(43, script).Chunk(53, ArchiveChunk());
  ArchiveChunk buyableSet = SettingsRecordChunk(4, "BUYABLE4").Chunk(40, LocalizedChunk("buy_title"));
  buyableSet.Chunk(41, LocalizedChunk("buy_text")).Raw(42, script).Raw(43, script);
  buyableSet.Int(44, 44).Int(45, 45).Int(46, 46).Int(47, 47).Int(48, 48).Int(49, 49).Int(50, 50).Int(51, 51).Int(52, 2);
  buyableSet.Chunk(53, ArchiveChunk().String(20, "[Tower]OBJ\\7"));

  // A map: 1, 2, 40 the file, 43 display name, 44 description, 45 type (4
  // bytes, 0), 46 gates, 47 default unlocked (byte, 0), 48 loading screens,
  // 49 loading sounds, 50 autosave, 51 custom mounts (bytes, 0). A gate: 1,
  // 2, 40 display name, 41 default unlocked (byte, 0).
  ArchiveChunk mapFresh = SettingsRecordChunk(-1, "").Chunk(43, ArchiveChunk()).Chunk(44, ArchiveChunk());
  mapFresh.Chunk(46, SettingsListChunk(1)).Chunk(48, SettingsListChunk(1)).Chunk(49, SettingsListChunk(1));
  const ArchiveChunk gate = SettingsRecordChunk(1, "Gate1").Chunk(40, LocalizedChunk("gate_name")).Byte(41, 1);
  ArchiveChunk mapSet = SettingsRecordChunk(2, "Map2").String(40, "Maps\\Swamp.vmp").Chunk(43, LocalizedChunk("map_name"));
  mapSet.Chunk(44, LocalizedChunk("map_text")).Int(45, 17);
  mapSet.Chunk(46, SettingsListChunk(2, ArchiveChunk().Object(0, TGateSettings::kClassId, gate))).Byte(47, 1);
  mapSet.Chunk(48, SettingsListChunk(1)).Chunk(49, SettingsListChunk(1)).Byte(50, 1).Byte(51, 1);

  // A dungeon enemy: 1, 2, 22 enabled (byte, 0), 25 entry alias, 26 screen
  // name, 27 hide when defeated (byte, 0), 28 and 29 the scripts.
  ArchiveChunk enemyFresh = SettingsRecordChunk(-1, "").Chunk(26, ArchiveChunk()).Raw(28, script).Raw(29, script);
  ArchiveChunk enemySet = SettingsRecordChunk(6, "Dungeon Enemy6").Byte(22, 1).String(25, "CELL_2");
  enemySet.Chunk(26, LocalizedChunk("troll")).Byte(27, 1).Raw(28, script).Raw(29, script);

  return {
      {"TTaskSettings", Maker<TTaskSettings>(), SetQuest, QuestChunk(false, script), QuestChunk(true, script)},
      // A quest adds its tasks under 70 (a settings list).
      {"TQuestSettings", Maker<TQuestSettings>(),
       [](TEObject* object) {
         SetQuest(object);
         TERef task;
         task.Adopt(new TTaskSettings);
         task.As<TTaskSettings>()->name = "TASK1";
         static_cast<TQuestSettings*>(object)->tasks.AddItem(task.As<TESettings>());
       },
       QuestChunk(false, script).Chunk(70, SettingsListChunk(1)),
       QuestChunk(true, script).Chunk(
           70, SettingsListChunk(2, ArchiveChunk().Object(
                                        0, TTaskSettings::kClassId,
                                        [&] {
                                          ArchiveChunk t = SettingsRecordChunk(1, "TASK1");
                                          t.Chunk(43, ArchiveChunk()).Chunk(44, ArchiveChunk());
                                          t.Chunk(45, ArchiveChunk()).Chunk(46, ArchiveChunk());
                                          t.Raw(47, script).Raw(48, script).Raw(49, script).Chunk(52, ArchiveChunk());
                                          t.Raw(57, script).Raw(58, script).Raw(60, script);
                                          return t.Chunk(61, ArchiveChunk()).Raw(62, script).Raw(63, script);
                                        }())))},
      {"TBuyableSettings", Maker<TBuyableSettings>(),
       [](TEObject* object) {
         auto* b = static_cast<TBuyableSettings*>(object);
         b->id = 4;
         b->name = "BUYABLE4";
         b->title.SetKey("buy_title");
         b->description.SetKey("buy_text");
         const char* prices[] = {"Gold", "Type", "Browns", "Reds", "Greens", "Blues", "Value2", "Value3"};
         for (int32_t i = 0; i < 8; ++i) SetI(object, prices[i], 44 + i);
         SetI(object, "ListType", 2);
         ReadLink(b->model, "[Tower]OBJ\\7");
       },
       buyableFresh, buyableSet},
      {"TMapSettings", Maker<TMapSettings>(),
       [](TEObject* object) {
         auto* m = static_cast<TMapSettings*>(object);
         m->id = 2;
         m->name = "Map2";
         m->map = "Maps\\Swamp.vmp";
         m->displayName.SetKey("map_name");
         m->description.SetKey("map_text");
         SetI(object, "Type", 17);
         SetI(object, "DefaultUnlocked", 1);
         SetI(object, "Autosave On Load", 1);
         SetI(object, "UseCustomMounts", 1);
         TERef g;
         g.Adopt(new TGateSettings);
         g.As<TGateSettings>()->name = "Gate1";
         g.As<TGateSettings>()->displayName.SetKey("gate_name");
         SetI(g.Get(), "DefaultUnlocked", 1);
         m->gates.AddItem(g.As<TESettings>());
       },
       mapFresh, mapSet},
      {"TCorruptionTitle", Maker<TCorruptionTitle>(),
       [](TEObject* object) {
         auto* t = static_cast<TCorruptionTitle*>(object);
         t->id = 5;
         t->name = "SheepSlayer";
         t->displayName = "Slayer of Sheep";
         SetI(object, "Corruption points", 25);
       },
       // 1, 2, 41 the display name, 42 the points.
       SettingsRecordChunk(-1, ""),
       SettingsRecordChunk(5, "SheepSlayer").String(41, "Slayer of Sheep").Int(42, 25)},
      {"TDungeonEnemySettings", Maker<TDungeonEnemySettings>(),
       [](TEObject* object) {
         auto* e = static_cast<TDungeonEnemySettings*>(object);
         e->id = 6;
         e->name = "Dungeon Enemy6";
         SetI(object, "Enabled (At Startup)", 1);
         SetI(object, "HideWhenDefeated", 1);
         e->entryPointAlias = "CELL_2";
         e->screenName.SetKey("troll");
       },
       enemyFresh, enemySet},
      {"TLoadingScreenSettings", Maker<TLoadingScreenSettings>(),
       [](TEObject* object) {
         auto* l = static_cast<TLoadingScreenSettings*>(object);
         l->id = 1;
         l->name = "LoadingScreen1";
         l->image = "Swamp_Loading.dds";
       },
       // 1, 2, 40 the picture.
       SettingsRecordChunk(-1, ""), SettingsRecordChunk(1, "LoadingScreen1").String(40, "Swamp_Loading.dds")},
      {"TLoadingSoundSettings", Maker<TLoadingSoundSettings>(),
       [](TEObject* object) {
         auto* l = static_cast<TLoadingSoundSettings*>(object);
         l->id = 1;
         l->name = "LoadingSound1";
         l->musicFile = "Swamp.mp3";
       },
       // 1, 2, 40 the song.
       SettingsRecordChunk(-1, ""), SettingsRecordChunk(1, "LoadingSound1").String(40, "Swamp.mp3")},
      // A hint: its model type (4 bytes) is left out at its default 0.
      {"TLoadingHintSettings", Maker<TLoadingHintSettings>(),
       [](TEObject* object) {
         auto* h = static_cast<TLoadingHintSettings*>(object);
         h->id = 1;
         h->name = "LoadingHint1";
         SetI(object, "ModelType", 3);
         h->tip.SetKey("tip_one");
         SetI(object, "DefaultEnabled", 0);
         SetI(object, "TowerOnly", 1);
       },
       SettingsRecordChunk(-1, "").Chunk(41, ArchiveChunk()), HintChunk()},
      // Meta-game variables: 1, 2, 40 the description, 50 the initial value
      // (a byte or an int, no default).
      {"TMetaBool", Maker<TMetaBool>(),
       [](TEObject* object) {
         auto* v = static_cast<TMetaBool*>(object);
         v->id = 2;
         v->name = "BridgeDown";
         v->description = "The bridge was lowered";
         SetI(object, "Initial Value", 5);
       },
       SettingsRecordChunk(-1, ""),
       SettingsRecordChunk(2, "BridgeDown").String(40, "The bridge was lowered").Byte(50, 1)},
      {"TMetaInt", Maker<TMetaInt>(),
       [](TEObject* object) {
         auto* v = static_cast<TMetaInt*>(object);
         v->id = 3;
         v->name = "Sheep";
         SetI(object, "Initial Value", -4);
       },
       SettingsRecordChunk(-1, ""), SettingsRecordChunk(3, "Sheep").Int(50, -4)},
      // An interaction type: 1, 2, 40 its trigger mode (4 bytes, default 0).
      {"TInteractionType", Maker<TInteractionType>(),
       [](TEObject* object) {
         auto* t = static_cast<TInteractionType*>(object);
         t->id = 1;
         t->name = "Interaction Type1";
         SetI(object, "Trigger Mode", 2);
       },
       SettingsRecordChunk(-1, ""), SettingsRecordChunk(1, "Interaction Type1").Int(40, 2)},
  };
}

TEST_F(SettingsStoredForms, MetaGameRecordsWriteAndReadTheirFieldTables) {
  RegisterObjectClass<TAbstractQuestSettings>();
  RegisterObjectClass<TTaskSettings>();
  RegisterObjectClass<TGateSettings>();
  TKZScriptData newScript;
  const std::vector<uint8_t> scriptBytes = testsupport::WriteArchive(newScript);
  const ByteFixture script = ByteFixture().Bytes(scriptBytes.data(), scriptBytes.size());
  for (const RecordCase& c : RecordCases(script)) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TEObject> fresh = c.make();
    EXPECT_EQ(c.fresh.Bytes(), testsupport::WriteArchive(*fresh)) << "new";
    std::unique_ptr<TEObject> set = c.make();
    c.set(set.get());
    EXPECT_EQ(c.set_form.Bytes(), testsupport::WriteArchive(*set)) << "set";
    std::unique_ptr<TEObject> back = c.make();
    ASSERT_TRUE(testsupport::ReadArchive(*back, c.set_form.Bytes()));
    EXPECT_EQ(c.set_form.Bytes(), testsupport::WriteArchive(*back)) << "read back";
  }
}

}  // namespace
