// The game's data records as the class registry creates them and the archive
// reads and writes them: one table of every record's saved plain fields with
// their read defaults and creation values, then the behaviours of single
// records (camera items, links, lists, variables, the conversation manager).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/Camera/CameraResources.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/CutScene/Dialogue.h"
#include "game/Items/ItemSets.h"
#include "game/Machines/CommitFilter.h"
#include "game/World/MapState.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAttachPoint.h"

namespace {

// One saved plain field: its id, its kind (I 32-bit integer, E 4-byte
// enumeration, B byte or flag, F float, P float kept in [0, 1], S text), the value a reader takes
// when the field is absent, the value of a new record and the value the
// writer leaves out (E and S never matter there).
struct Field {
  // The number a value is filed under in the archive. Lookups go by this id and not by position,
  // so a record's fields may stand in any order in the table, as TAnnouncementNode's 30 and 31 do
  // after 38.
  int32_t id;
  // Picks the branch in WrittenText, NumberText, ArchiveOf and Observed, which have to agree on
  // every letter. A letter they do not know falls through to the 32-bit integer branch in each of
  // them.
  char kind;
  // Checked through archives that lack the field. It may differ from the creation value:
  // TMinionData's field 28 reads as 50 when it is absent, although a new minion holds 0.
  double read;
  // Checked on an object straight from the class registry, before anything has been read into it.
  double created;
  // Stands in for the value when the object's archive has no such id. With TMinionData's field 20,
  // a missing entry means 1, while a new minion's -1 is really written out.
  double omitted;
};

// What the table tests need of one class: the id that creates it, the name it must then report,
// and its plain fields. An empty field list still gets the class created, written, read back and
// compared.
struct Record {
  const char* name;
  uint32_t classId;
  std::vector<Field> fields;
};

// Settings records, entities and links share these.
#define VT_QUEST_FIELDS                                                                                 \
  {50, 'I', 0, 0, 0}, {51, 'I', 0, 0, 0}, {53, 'B', 1, 1, 1}, {54, 'B', 0, 0, 0}, {55, 'B', 0, 0, 0}, \
      {56, 'I', 0, 0, 0}, {59, 'B', 0, 0, 0}
// The entries carry no outer braces, so a record can add fields of its own after them;
// TAnnouncementNode follows these nine with 30, 31 and 50.
#define VT_DIALOGUE_FIELDS                                                                                   \
  {21, 'S', 0, 0, 0}, {22, 'S', 0, 0, 0}, {23, 'I', 0, 0, 0}, {29, 'F', 1.0, 1.0, 1.0}, {32, 'B', 1, 1, 1}, \
      {34, 'B', 1, 1, 1}, {36, 'F', 0.3, 0.3, 0.3}, {37, 'F', 0.3, 0.3, 0.3}, {38, 'F', -1, -1, -1}
// A single entry, kept as a macro so that the links which file their target under id 10 stay
// alike. It expands to one braced field and therefore still needs the braces of the field list
// around it.
#define VT_ENTITY_LINK_FIELDS {10, 'I', -1, -1, -1}

// Three tests walk this whole table, so one added row is checked for creation values, read
// defaults and single missing fields. Most fields carry the same number three times. The rows to
// watch are those that differ, such as TMapHeader's field 31: a new header holds 0 and writes it,
// while an archive without the field gives -1, which is also what the writer leaves out.
const Record kRecords[] = {
    // Game subclasses of engine data.
    {"TSimulationData", 0x460027, {}},
    {"TClientSimulationData", 0x460026, {}},
    {"TLayer", 0x460009, {}},
    {"TMapHeader",
     0x460011,
     {{30, 'S', 0, 0, 0},
      {31, 'I', -1, 0, -1},
      {32, 'B', 1, 0, 1},
      {33, 'B', 1, 0, 1},
      {36, 'I', 0, 0, 0},
      {37, 'I', 0, 0, 0},
      {38, 'I', -1, -1, -1},
      {39, 'I', -1, -1, -1},
      {40, 'S', 0, 0, 0}}},
    {"TBlockWalkPlane", 0x461036, {}},
    // Camera map resources.
    {"TCameraMapResource", 0x46073a, {}},
    {"TCameraSequenceMR", 0x460731, {{30, 'B', 0, 0, 0}}},
    {"TCameraRailMR", 0x46073b, {{50, 'F', -1, -1, -1}, {51, 'F', -1, -1, -1}}},
    {"TCameraItemMR", 0x460730, {}},
    {"TSimpleCameraMoveMR",
     0x460735,
     {{52, 'F', 3.0, 3.0, 3.0}, {53, 'P', 0.1, 0.1, 0.1}, {54, 'P', 0.1, 0.1, 0.1}, {55, 'B', 0, 0, 0},
      {56, 'B', 0, 0, 0}}},
    {"TSimpleCameraMoveI", 0x460737, {}},
    {"TCameraRailItemMR", 0x46073c, {}},
    {"TCameraProfileResource", 0x460121, {{5, 'I', 0, 0, 0}}},
    {"TCameraSequenceMRSC", 0x46073e, {}},
    {"TCameraSetting", 0x460073, {}},
    {"TCameraSettingList", 0x460074, {}},
    {"TCameraMRList", 0x460733, {}},
    // Map, gate, domain and loading settings.
    {"TDomainSettings", 0x460060, {}},
    {"TMapSettings",
     0x46005e,
     {{40, 'S', 0, 0, 0}, {45, 'E', 0, 0, 0}, {47, 'B', 0, 0, 0}, {50, 'B', 0, 0, 0}, {51, 'B', 0, 0, 0}}},
    {"TGateSettings", 0x46011a, {{41, 'B', 0, 0, 0}}},
    {"TLoadingScreenSettings", 0x46012a, {{40, 'S', 0, 0, 0}}},
    {"TLoadingSoundSettings", 0x460136, {{40, 'S', 0, 0, 0}}},
    {"TLoadingHintSettings", 0x46012c, {{40, 'E', 0, 0, 0}, {42, 'B', 1, 1, 1}, {43, 'B', 0, 0, 0}}},
    {"TCorruptionTitle", 0x460085, {{41, 'S', 0, 0, 0}, {42, 'I', 0, 0, 0}}},
    {"TDomainLink", 0x4600ba, {{20, 'I', -1, -1, -1}}},
    {"TMapLink", 0x4600bb, {{20, 'I', -1, -1, -1}}},
    {"TGateLink", 0x46015f, {{20, 'I', -1, -1, -1}}},
    {"TDomainSettingsList", 0x4600b9, {}},
    {"TMapSettingsList", 0x46005f, {}},
    {"TGateSettingsList", 0x46011b, {}},
    {"TLoadingScreenSettingsList", 0x46012b, {}},
    {"TLoadingSoundSettingsList", 0x460137, {}},
    {"TLoadingHintSettingsList", 0x46012d, {}},
    {"TCorruptionTitleList", 0x460086, {}},
    // Quest, task, variable and source settings.
    {"TAbstractQuestSettings", 0x46013d, {VT_QUEST_FIELDS}},
    {"TQuestSettings", 0x46005c, {VT_QUEST_FIELDS}},
    {"TTaskSettings", 0x46013e, {VT_QUEST_FIELDS}},
    {"TQuestSettingsList", 0x46005d, {}},
    {"TTaskSettingsList", 0x46013f, {}},
    {"TMetaBool", 0x460059, {{40, 'S', 0, 0, 0}, {50, 'B', 0, 0, 0}}},
    {"TMetaInt", 0x46005a, {{40, 'S', 0, 0, 0}, {50, 'I', 0, 0, 0}}},
    {"TMetaVariableList", 0x46005b, {}},
    {"TSourceInfo", 0x46016a, {}},
    {"TSourceInfoList", 0x46016b, {}},
    // Dialogue and conversation data.
    {"TDialogueNode", 0x461100, {VT_DIALOGUE_FIELDS}},
    {"TConversationNode", 0x461102, {VT_DIALOGUE_FIELDS}},
    {"TAnnouncementNode",
     0x461101,
     {VT_DIALOGUE_FIELDS, {30, 'B', 0, 0, 0}, {31, 'B', 1, 1, 1}, {50, 'B', 1, 1, 1}}},
    {"TTalkActionLink", 0x461115, {}},
    {"TDialogueNodeActionSC", 0x461104, {}},
    {"TAnnouncementO", 0x461108, {{21, 'I', -1, -1, -1}}},
    {"TConversationE", 0x461112, {}},
    {"TConversationELink", 0x461116, {VT_ENTITY_LINK_FIELDS}},
    {"TConversationManager", 0x461111, {}},
    {"TConversationList", 0x461109, {}},
    {"TAnnouncementList", 0x461110, {}},
    {"TAnnouncementE", 0x460133, {}},
    {"TAnnouncementSetE", 0x460134, {}},
    // Interaction types.
    {"TInteractionType", 0x460147, {{40, 'E', 0, 0, 0}}},
    {"TInteractionTypeList", 0x460148, {}},
    {"TInteractionTypeLink", 0x460149, {{20, 'I', -1, -1, -1}}},
    {"TInteractionTypeSetItem", 0x46014a, {}},
    {"TInteractionTypeSetItemList", 0x46014b, {}},
    {"TInteractionTypeSet", 0x46014c, {}},
    {"TInteractionTypeSetList", 0x46014d, {}},
    // Campaign records and small editor records.
    {"TMinionData",
     0x46003f,
     {{20, 'I', 1, -1, 1},
      {21, 'I', -1, -1, -1},
      {22, 'I', -1, -1, -1},
      {23, 'I', -1, -1, -1},
      {24, 'I', -1, -1, -1},
      {25, 'E', 1, 1, 1},
      {26, 'I', 6, 0, 6},
      {27, 'B', 1, 1, 1},
      {28, 'I', 50, 0, 50},
      {33, 'I', -1, -1, -1},
      {34, 'I', -1, -1, -1}}},
    {"TMinionDataList", 0x460040, {}},
    {"TItemData",
     0x460043,
     {{20, 'I', 0, 0, 0}, {21, 'I', 0, 0, 0}, {22, 'I', 0, 0, 0}, {23, 'I', 0, 0, 0}, {24, 'I', -1, -1, -1}}},
    {"TItemDataList", 0x460044, {}},
    {"TBonusData", 0x460045, {}},
    {"TBonusDataList", 0x460046, {}},
    {"TAbstractQuestData", 0x460140, {{20, 'I', -1, -1, -1}, {21, 'E', 0, 0, 0}, {22, 'I', 0, 0, 0}, {23, 'B', 0, 0, 0}}},
    {"TTaskData", 0x460142, {{20, 'I', -1, -1, -1}, {21, 'E', 0, 0, 0}, {22, 'I', 0, 0, 0}, {23, 'B', 0, 0, 0}}},
    {"TQuestData", 0x460041, {{20, 'I', -1, -1, -1}, {21, 'E', 0, 0, 0}, {22, 'I', 0, 0, 0}, {23, 'B', 0, 0, 0}}},
    {"TTaskDataList", 0x460141, {}},
    {"TQuestDataList", 0x460042, {}},
    {"TBuyableData", 0x4600c3, {{20, 'I', -1, -1, -1}, {21, 'E', 0, 0, 0}}},
    {"TBuyableDataList", 0x4600c4, {}},
    {"TForgePlan", 0x4600d2, {{20, 'I', -1, -1, -1}, {21, 'B', 1, 1, 1}}},
    {"TForgePlanList", 0x4600d3, {}},
    {"TDungeonEnemyData", 0x4600d8, {{20, 'I', -1, -1, -1}, {21, 'B', 0, 0, 0}, {22, 'B', 0, 0, 0}}},
    {"TDungeonEnemyDataList", 0x460130, {}},
    {"TMapStatus", 0x460083, {{10, 'I', -1, -1, -1}, {13, 'B', 0, 0, 0}, {14, 'I', -1, -1, -1}}},
    {"TMapStatusList", 0x460084, {}},
    {"TEnabledSkill", 0x460087, {{10, 'S', 0, 0, 0}, {11, 'I', -1, -1, -1}}},
    {"TEnabledSkillList", 0x460088, {}},
    {"TItemSetItem", 0x4600a0, {{20, 'S', 0, 0, 0}, {21, 'I', -1, -1, -1}}},
    {"TObjectSetItem", 0x4600a9, {{20, 'S', 0, 0, 0}, {21, 'I', -1, -1, -1}}},
    {"TItemObjectSet", 0x46009f, {}},
    {"TCharacterSet", 0x460064, {}},
    {"TCharacterSetList", 0x460063, {}},
    {"TCharacterSetItem", 0x460062, {}},
    {"TSideRelationItem", 0x460077, {{10, 'I', -1, -1, -1}, {11, 'E', 1, 0, 0}}},
    {"TCharacterSetLink", 0x460061, {VT_ENTITY_LINK_FIELDS}},
    {"TGroupELink", 0x46007c, {VT_ENTITY_LINK_FIELDS}},
    {"TCutsceneMRLink", 0x46065a, {VT_ENTITY_LINK_FIELDS}},
    {"TTransportableCommitAcceptFilter",
     0x4600d9,
     {{40, 'B', 0, 0, 0}, {41, 'B', 0, 0, 0}, {42, 'B', 0, 0, 0}, {43, 'B', 0, 0, 0}, {44, 'B', 0, 0, 0}}},
    {"TCharacterResourcePreview",
     0x4640df,
     {{30, 'B', 0, 0, 0},
      {32, 'B', 0, 0, 0},
      {33, 'E', 128, 128, 128},
      {34, 'E', 0, 0, 0},
      {35, 'B', 0, 0, 0},
      {36, 'B', 0, 0, 0},
      {37, 'B', 0, 0, 0},
      {38, 'B', 0, 0, 0}}},
    {"TTargetPrioritySetOverrideResponses",
     0x46011f,
     {{30, 'E', 0, 0, 0},
      {31, 'E', 0, 0, 0},
      {32, 'E', 0, 0, 0},
      {33, 'E', 0, 0, 0},
      {34, 'E', 0, 0, 0},
      {35, 'E', 0, 0, 0},
      {36, 'E', 0, 0, 0},
      {37, 'E', 0, 0, 0}}},
    {"TMapState", 0x460054, {{50, 'S', 0, 0, 0}, {51, 'B', 0, 0, 0}}},
    {"TAttachPoint", 0x46105a, {{32, 'I', -1, -1, -1}, {33, 'I', 0, 0, 0}, {35, 'S', 0, 0, 0}}},
};

using Bytes = std::vector<uint8_t>;

// The value written for a field in the full archive: never a default.
// Fractions ('P') are kept in [0, 1] by their readers: written inside it.
float WrittenFraction(int32_t id) { return static_cast<float>(id % 10) * 0.1f + 0.05f; }

// The expected text for a field that was present in the archive. A flag gets the opposite of its
// read default, so a flag that reads as 1 when absent is written as 0; the other kinds get a
// number built from the id, so two fields of one kind swapped by a reader show up as a mismatch.
std::string WrittenText(const Field& f) {
  switch (f.kind) {
    case 'B': return f.read != 0.0 ? "0" : "1";
    // Half steps are exact in binary, so the text comes back unchanged: field 52 gives 152.5 and
    // prints as 152.500000.
    case 'F': return std::to_string(100.5f + static_cast<float>(f.id));
    // Field 53 gives 3 * 0.1 + 0.05, about 0.35, and the largest last digit, 9, gives about 0.95,
    // so a reader that clamps to [0, 1] leaves the value alone.
    case 'P': return std::to_string(WrittenFraction(f.id));
    case 'S': return "text" + std::to_string(f.id);
    // The largest enumeration id in the table is 45, which gives 145 and still fits an unsigned
    // byte.
    case 'E': return std::to_string(100 + f.id);  // fits enumerations one byte wide
    default: return std::to_string(1000 + f.id);
  }
}

// Turns a number from the table into the same text that Observed produces, so that all kinds can
// be compared as strings.
std::string NumberText(char kind, double value) {
  // The double is narrowed to float first because the object holds a float. Both sides then go
  // through the same rounding and print the same six decimals, 0.1 as 0.100000.
  if (kind == 'F' || kind == 'P') return std::to_string(static_cast<float>(value));
  // The table has no room for a text, so the default of a text field is the empty string whatever
  // number stands in its row.
  if (kind == 'S') return "";
  // The cast drops the decimals that std::to_string would print for a double: -1.0 becomes -1,
  // matching the integer text read from the archive.
  return std::to_string(static_cast<int64_t>(value));
}

// An archive holding every field of the record but `skipped`, each written
// raw so that none is left out.
Bytes ArchiveOf(const Record& record, int32_t skipped) {
  // The skip test compares ids, not positions. Callers pass -1 to skip nothing, which works
  // because no field in the table has a negative id.
  TEMemoryStream target;
  {
    // The writer lives in a scope of its own, so its destructor has run before the bytes are taken
    // from the target below.
    TEWriteStorageStream writer(&target);
    for (const Field& f : record.fields) {
      // Leaving the entry out altogether is what makes the reader fall back to its default;
      // writing a zero instead would test something else.
      if (f.id == skipped) continue;
      uint8_t bytes[4];
      if (f.kind == 'S') {
        // Texts go through the stream's own string call, while the other kinds are laid down as
        // raw bytes of the width given by their letter.
        TEString text(WrittenText(f).c_str());
        writer.SerializeString(text, f.id);
      } else if (f.kind == 'B') {
        // A flag takes one byte here, not four, and Observed reads it back with the one-byte call.
        bytes[0] = static_cast<uint8_t>(std::stoi(WrittenText(f)));
        writer.SerializeBytes(bytes, 1, f.id);
      } else if (f.kind == 'F' || f.kind == 'P') {
        // Repeats the formulas of WrittenText in order to have the float itself and not its text.
        // The two have to change together, or every F and P field fails its comparison.
        const float value = f.kind == 'P' ? WrittenFraction(f.id) : 100.5f + static_cast<float>(f.id);
        uint32_t bits;
        // Copying the bits keeps the exact float pattern; a numeric conversion to uint32_t would
        // turn 152.5 into 152.
        std::memcpy(&bits, &value, 4);
        StoreLE32(bytes, bits);
        writer.SerializeBytes(bytes, 4, f.id);
      } else {
        // Integers and enumerations both take four little-endian bytes in the archive, even where
        // the object keeps its enumeration in a single byte. Field 20 is stored as 1020, that is
        // FC 03 00 00.
        StoreLE32(bytes, static_cast<uint32_t>(std::stoi(WrittenText(f))));
        writer.SerializeBytes(bytes, 4, f.id);
      }
    }
  }
  // The result is a copy, because the target and its buffer end with this function.
  return Bytes(target.GetBuffer(), target.GetBuffer() + target.GetSize());
}

// Archives the object into a byte vector that tests can compare whole. A failing write is reported
// without ending the test, and whatever reached the target is still returned.
Bytes Write(TEObject* object) {
  TEMemoryStream target;
  EXPECT_EQ(WriteObjectToStream(object, &target), S_OK);
  return Bytes(target.GetBuffer(), target.GetBuffer() + target.GetSize());
}

// Creates through the class registry, as the archive reader has to, and not with a constructor.
// EXPECT cannot stop the caller, so the table tests assert on the returned reference before they
// use it.
TERef DataRecordCreate(uint32_t classId) {
  TERef created;
  EXPECT_EQ(CreateObjectByClassId(classId, created), S_OK) << std::hex << classId;
  return created;
}

// Reads into a freshly created object, so a field missing from the bytes would show its creation
// value if the reader did not set its own default. That is what tells the read and created columns
// apart.
TERef ReadNew(const Record& record, const Bytes& bytes) {
  TERef object = DataRecordCreate(record.classId);
  if (object) {
    // The object is returned even when the read fails; the failure is recorded here and the
    // caller's comparisons still run.
    EXPECT_EQ(ReadObjectFromMemory(object.Get(), bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  }
  return object;
}

// The field's value as the object writes it again: read raw from its own
// archive, the writer's left-out value when it wrote none.
std::string Observed(TEObject* object, const Field& f) {
  // Going through the archive lets one function look at every class by field id, without knowing
  // its C++ members. Each call writes the object afresh, so the result reflects its state at that
  // moment.
  const Bytes bytes = Write(object);
  TEDataReadStream source(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&source);
  // A missing entry is a normal answer and not a failure: writers leave out a value equal to their
  // default. For TSimpleCameraMoveMR's field 52 at 3.0 nothing is written, and the text becomes
  // 3.000000 from the table.
  if (!reader.HasValue(f.id)) return NumberText(f.kind, f.omitted);
  switch (f.kind) {
    case 'S': {
      TEString text;
      reader.SerializeString(text, f.id);
      // The return type is std::string, so the characters are copied before the local text is
      // destroyed.
      return text.CStr();
    }
    case 'B': {
      // The locals start at zero only to be defined; HasValue has already confirmed that there is
      // an entry to replace them.
      uint8_t value = 0;
      reader.SerializeByte(value, f.id);
      return std::to_string(value);
    }
    case 'F':
    case 'P': {
      float value = 0.0f;
      reader.SerializeFloat(value, f.id);
      return std::to_string(value);
    }
    default: {
      int32_t value = 0;
      reader.SerializeInt(value, f.id);
      return std::to_string(value);
    }
  }
}

// Gives each test a started base library and a filled class registry. The objects a test body
// holds in local references are gone before TearDown runs, so none of them outlives the registry.
class DataRecords : public ::testing::Test {
 protected:
  // The base library has to come up before the classes are registered. Registration is checked for
  // a non-negative result and not for S_OK, so other success codes pass as well.
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(RegisterGameClasses(), 0);
  }
  // Registration is counted, so the shutdown is repeated until the count reaches zero and the next
  // test starts from nothing. The base library goes last, in the reverse order of SetUp.
  void TearDown() override {
    while (GetGameClassesCount() > 0) ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
};

// Checks each class three ways: the registry returns the class named in the table, each field
// holds its creation value, and writing, reading and writing again gives the same bytes.
TEST_F(DataRecords, NewRecordsHoldTheirCreationValuesAndReadBackEqual) {
  for (const Record& record : kRecords) {
    SCOPED_TRACE(record.name);
    TERef created = DataRecordCreate(record.classId);
    ASSERT_TRUE(created);
    EXPECT_STREQ(created->GetClassName(), record.name);
    for (const Field& f : record.fields)
      EXPECT_EQ(Observed(created.Get(), f), NumberText(f.kind, f.created)) << "field " << f.id;
    const Bytes written = Write(created.Get());
    TERef read = ReadNew(record, written);
    ASSERT_TRUE(read);
    // Comparing the whole archive also covers what the field table does not list, such as nested
    // lists, links and scripts.
    EXPECT_EQ(Write(read.Get()), written);
  }
}

TEST_F(DataRecords, AnEmptyChunkGivesTheReadDefaults) {
  for (const Record& record : kRecords) {
    SCOPED_TRACE(record.name);
    // A record with the same class but no fields makes ArchiveOf write an archive without entries,
    // so whatever the object shows afterwards comes from the reader's defaults.
    TERef read = ReadNew(record, ArchiveOf(Record{record.name, record.classId, {}}, -1));
    ASSERT_TRUE(read);
    for (const Field& f : record.fields)
      EXPECT_EQ(Observed(read.Get(), f), NumberText(f.kind, f.read)) << "field " << f.id;
  }
}

// Reads a full archive first and then one archive for each field left out. The fields still
// present must keep their written values, which shows that a missing entry does not disturb its
// neighbours.
TEST_F(DataRecords, EachFieldReadsAsWrittenAndTakesItsReadDefaultWhenMissing) {
  for (const Record& record : kRecords) {
    // Starts at -1 for the pass with nothing skipped, so TSimpleCameraMoveMR's five fields give
    // six archives and a record without fields still gets one. The cast matters: compared with an
    // unsigned size, -1 would become a huge number and the loop would never run.
    for (int32_t skipped = -1; skipped < static_cast<int32_t>(record.fields.size()); ++skipped) {
      // From here on the position in the table becomes a field id, which is what ArchiveOf and the
      // comparison below work with.
      const int32_t skippedId = skipped < 0 ? -1 : record.fields[skipped].id;
      SCOPED_TRACE(std::string(record.name) + " without " + std::to_string(skippedId));
      TERef read = ReadNew(record, ArchiveOf(record, skippedId));
      ASSERT_TRUE(read);
      for (const Field& f : record.fields) {
        const std::string expected = f.id == skippedId ? NumberText(f.kind, f.read) : WrittenText(f);
        EXPECT_EQ(Observed(read.Get(), f), expected) << "field " << f.id;
      }
    }
  }
}

// The editor's view: every property in order with its type code.
TEST_F(DataRecords, EditorPropertiesComeInOrderWithTheirTypes) {
  // One class with the properties it must list, as pairs of name and type code. Order counts,
  // because the comparison goes by position.
  struct Case {
    uint32_t classId;
    std::vector<std::pair<const char*, uint32_t>> properties;
  };
  // The names are compared letter by letter, including odd ones such as "Animation: " with its
  // trailing space. Renaming or moving a property in a class means changing its row here too.
  const Case cases[] = {
      {TQuestSettings::kClassId,
       {{"Name", kPropertyTypeText},          {"Type", 0x466023},
        {"Description", 0x400215},            {"DescriptionDone", 0x400215},
        {"DescriptionDoneEvil", 0x400215},    {"Domain", 0x4600bc},
        {"Map", 0x4600bd},                    {"Gate", 0x460160},
        {"CounterMax", 0x400200},             {"Script OnSelected", 0x466008},
        {"Script OnSelectedWrongMap", 0x466008}, {"Script OnDeselected", 0x466008},
        {"Script OnDeselectedWrongMap", 0x466008}, {"Script OnActivated", 0x466008},
        {"Script OnEnabled", 0x466008},       {"Script OnCompleted", 0x466008},
        {"Script OnCounterChanged", 0x466008}, {"ShowQuest", kPropertyTypeBool},
        {"ShowCorruption", kPropertyTypeBool}, {"Redemption", kPropertyTypeBool},
        {"TownControl", kPropertyTypeBool},   {"Priority", 0x400200},
        {"Tasks", 0x400212}}},
      {TMapSettings::kClassId,
       {{"Name", kPropertyTypeText}, {"Map", 0x46600e}, {"Type", 0x46c00f}, {"DefaultUnlocked", kPropertyTypeBool},
        {"Display Name", 0x400215}, {"Description", 0x400215}, {"Gates", 0x400212}, {"LoadingScreens", 0x400212},
        {"LoadingSounds", 0x400212}, {"Autosave On Load", kPropertyTypeBool},
        {"UseCustomMounts", kPropertyTypeBool}}},
      {TLoadingHintSettings::kClassId,
       {{"Name", kPropertyTypeText}, {"Tip", 0x400215}, {"ModelType", 0x46012f},
        {"DefaultEnabled", kPropertyTypeBool}, {"TowerOnly", kPropertyTypeBool}}},
      {TInteractionTypeSetItem::kClassId, {{"Interaction Type", 0x400213}}},  // no name of its own
      {TSimpleCameraMoveMR::kClassId,
       {{"Begin Cam Position", 0x40000a8}, {"Use original position instead", kPropertyTypeBool},
        {"End Cam Position", 0x40000a8}, {"Snap back to original position", kPropertyTypeBool},
        {"Duration (s)", kPropertyTypeFloat}, {"Ease In (0.0 - 1.0)", kPropertyTypeFloat},
        {"Ease Out (0.0 - 1.0)", kPropertyTypeFloat}}},
      {TCharacterResourcePreview::kClassId,
       {{"Model Forward Direction", kPropertyTypeBool}, {"Override Encirclement Radius", kPropertyTypeBool},
        {"Multi-player Color", 0x466029}, {"Single-player Color", 0x46602a},
        {"Multi-player Other Client Appearance", kPropertyTypeBool}, {"Visible Area", kPropertyTypeBool},
        {"Cancel Task Sphere (Hot-Fix Wizard)", kPropertyTypeBool}, {"Cheap Perception Mode", kPropertyTypeBool}}},
      {TAnnouncementNode::kClassId,
       {{"Localized String", 0x400215}, {"(old) Native Text", kPropertyTypeText}, {"(old) SFX", 0x466012},
        {"Volume Modifier", kPropertyTypeFloat}, {"Play in 3D", kPropertyTypeBool}, {"Mood Style", 0x466011},
        {"Animation: ", 0x400203}, {"Scripts", 0x400a006}, {"Check Script", 0x400208}, {"LookAt", 0x40000a8},
        {"Stop Animation on End", kPropertyTypeBool}, {"FaceFX Link", 0x400203},
        {"FadeInTime(sec)", kPropertyTypeFloat}, {"FadeOutTime(sec)", kPropertyTypeFloat},
        {"Minimum Distance", kPropertyTypeFloat}, {"Announce once", kPropertyTypeBool},
        {"Can be interrupted/aborted", kPropertyTypeBool}, {"Automatic Mode", kPropertyTypeBool}}},
  };
  for (const Case& c : cases) {
    TERef object = DataRecordCreate(c.classId);
    SCOPED_TRACE(object->GetClassName());
    TEPropertyInfoList list;
    EnumerateObjectProperties(object.Get(), &list);
    // Has to be an ASSERT: the loop below indexes the expected properties by the object's own
    // count and would run past their end if the object listed more.
    ASSERT_EQ(list.count, static_cast<int32_t>(c.properties.size()));
    for (int32_t i = 0; i < list.count; ++i) {
      EXPECT_STREQ(list.items[i].name, c.properties[i].first);
      EXPECT_EQ(list.items[i].type, c.properties[i].second) << list.items[i].name;
    }
  }
  // A text set through its property is copied; the speaker is got, not set.
  TDialogueNode line;
  // Property values travel as one machine word, so a text is handed over as a pointer to its
  // characters.
  EXPECT_TRUE(SetObjectProperty(&line, "(old) SFX", PropertyWordFromPointer("speech\\a.wav")));
  EXPECT_STREQ(line.sfx.CStr(), "speech\\a.wav");
  uintptr_t word = 0;
  // Not every property can be fetched as a word; here the getter must report false and not deliver
  // a value.
  EXPECT_FALSE(GetObjectProperty(&line, "Check Script", &word));
  TMinionData minion;
  EXPECT_FALSE(GetObjectProperty(&minion, "Level", &word));
}

// --- Game subclasses of engine data ------------------------------------------------

TEST_F(DataRecords, GameSimulationDataArchivesLikeTheEngines) {
  TERef game = DataRecordCreate(0x460027);
  ASSERT_TRUE(game);
  EXPECT_TRUE(game->IsKindOf(0x4000015));
  EXPECT_TRUE(game->IsKindOf(0x400009));
  TKZSimulationData engine;
  // The engine's base type is enough here, because the comparison needs only what that type can
  // write.
  auto* data = game.As<TKZSimulationData>();
  ASSERT_NE(data, nullptr);
  // Equal bytes from two fresh objects mean that the game subclass adds nothing of its own to the
  // archive at its starting values.
  EXPECT_EQ(Write(data), Write(&engine));
  TERef client = DataRecordCreate(0x460026);
  TKZClientSimulationData engineClient;
  EXPECT_EQ(Write(client.Get()), Write(&engineClient));
}

TEST_F(DataRecords, BlockWalkPlaneKeepsItsNodeAddressInEitherByteOrder) {
  TBlockWalkPlane plane;
  EXPECT_EQ(plane.node, (TKZNode{-1, -1, -1}));
  // The OR is zero only if both bytes are, which checks the first and the last byte of the 128 in
  // one go.
  EXPECT_EQ(plane.block[0] | plane.block[127], 0);
  // A positive, a negative and a larger number in the three places would expose swapped
  // coordinates or a lost sign.
  plane.node = {12, -3, 127};
  plane.block[5] = 0xAB;
  const Bytes bytes = Write(&plane);
  TBlockWalkPlane copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_EQ(copy.node, (TKZNode{12, -3, 127}));
  EXPECT_EQ(copy.block[5], 0xAB);

  // The same record from a big-endian archive: the address words swap, the
  // raw block does not.
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target, 1);
    // Three big-endian words given byte by byte: 00 00 00 0C is 12, FF FF FF FD is -3 and 00 00 00
    // 7F is 127. They go in as raw bytes so that the test itself fixes the order and does not rely
    // on the writer for it.
    uint8_t address[12] = {0, 0, 0, 12, 0xFF, 0xFF, 0xFF, 0xFD, 0, 0, 0, 127};
    writer.SerializeBytes(address, 12, 20);
    uint8_t block[128] = {1, 2, 3};
    writer.SerializeBytes(block, 128, 21);
  }
  TEDataReadStream source(target.GetBuffer(), target.GetSize());
  // The swapping reader is used directly through Serialize, because the order has to be chosen
  // here by the type of the reader.
  TEReadSwapStorageStream reader(&source);
  TBlockWalkPlane swapped;
  swapped.Serialize(&reader);
  EXPECT_EQ(swapped.node, (TKZNode{12, -3, 127}));
  // If the block were swapped in four-byte words as well, 1, 2, 3, 0 would come out as 0, 3, 2, 1,
  // and both this check and the one on the third byte would fail.
  EXPECT_EQ(swapped.block[0], 1);
  EXPECT_EQ(swapped.block[2], 3);
}

TEST_F(DataRecords, TheCoresScriptManagerIsAClosedWorldScriptManager) {
  // A newly built manager is closed and has no controls, so nothing needs to be shut down before
  // it goes out of scope.
  TCoreScriptManager manager;
  EXPECT_TRUE(manager.IsKindOf(0x400006c));
  EXPECT_FALSE(manager.IsOpen());
  EXPECT_EQ(manager.GetControls().GetCount(), 0);
}

// --- Camera map resources ------------------------------------------------------------

TEST_F(DataRecords, CameraItemsMakeTheirRunItems) {
  TSimpleCameraMoveMR move;
  EXPECT_STREQ(move.GetDisplayName(), "Simple Move");
  TERef run;
  // The camera resource is the factory for the object that carries out the move. The run item
  // comes back without knowing its resource; SetResource makes that tie in a separate step.
  ASSERT_EQ(move.CreateRunItem(run), S_OK);
  auto* item = run.As<TSimpleCameraMoveI>();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(std::isinf(item->startUp.x));
  EXPECT_FALSE(item->item);
  item->SetResource(&move);
  EXPECT_EQ(item->item.Get(), &move);

  TCameraRailItemMR railItem;
  // An item kind without a run item must answer with a negative code and leave the reference
  // empty. The same reference can therefore be passed to the base class afterwards.
  TERef none;
  EXPECT_LT(railItem.CreateRunItem(none), 0);
  EXPECT_FALSE(none);
  TCameraItemMR base;
  EXPECT_LT(base.CreateRunItem(none), 0);
  EXPECT_FALSE(none);
  EXPECT_STREQ(base.GetDisplayName(), "SeqItem");
  EXPECT_STREQ(railItem.GetDisplayName(), "Rail Position");
}

TEST_F(DataRecords, CameraMapResourcesCreateItemsOfTheirKind) {
  TCameraSequenceMR sequence;
  TCameraRailMR rail;
  EXPECT_STREQ(sequence.GetTypeWord(), "Sequence");
  EXPECT_STREQ(rail.GetTypeWord(), "Camera Rail");
  EXPECT_EQ(sequence.GetScriptControl(), &sequence.scriptControl);
  TERef item;
  // Each resource decides which class of item it accepts as new: a sequence makes camera moves and
  // a rail makes rail positions. The second call puts its item in place of the first in the same
  // reference.
  ASSERT_EQ(sequence.CreateItem(item), S_OK);
  EXPECT_EQ(item->GetClassId(), TSimpleCameraMoveMR::kClassId);
  ASSERT_EQ(rail.CreateItem(item), S_OK);
  EXPECT_EQ(item->GetClassId(), TCameraRailItemMR::kClassId);

  // Items travel with the resource.
  rail.items.Add(item.Get());
  static_cast<TCameraRailItemMR*>(item.Get())->camPosition.targetId = 42;
  const Bytes bytes = Write(&rail);
  TCameraRailMR copy;
  // The copy starts with an item already in its list. Finding 42 in first place afterwards shows
  // that the read did not merely append behind the old item. The temporary reference ends with
  // this statement, so the list must keep the item alive by itself.
  copy.items.Add(DataRecordCreate(TCameraRailItemMR::kClassId).Get());
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  ASSERT_NE(copy.items.GetCameraItem(0), nullptr);
  EXPECT_EQ(static_cast<TCameraRailItemMR*>(copy.items.GetCameraItem(0))->camPosition.targetId, 42);
}

TEST_F(DataRecords, ARailItemAnswersOnlyARegisteredCameraSetting) {
  TCameraRailItemMR item;
  EXPECT_EQ(item.GetCameraSetting(), nullptr);
  TERef setting = DataRecordCreate(TCameraSetting::kClassId);
  // Setting the target and the id by hand puts the link in the state of a resolved one without
  // needing a world or an entity manager.
  item.GetLink()->target = setting;
  item.GetLink()->targetId = 7;
  auto* entity = setting.As<TKZEntity>();
  EXPECT_EQ(item.GetCameraSetting(), nullptr);  // not registered
  // GetCameraSetting looks at this flag on the target, so a link that already points at the right
  // entity still answers null until the flag is set.
  entity->flags |= TKZEntity::kFlagOwned;
  EXPECT_EQ(item.GetCameraSetting(), entity);
  item.ReleaseLinks();
  EXPECT_EQ(item.GetCameraSetting(), nullptr);
  // Releasing drops the pointer but not the id, so the link still knows which entity it was meant
  // for.
  EXPECT_EQ(item.GetLink()->targetId, 7);
  // The flag was set by hand with no manager behind it, so it is taken back before the entity is
  // released.
  entity->flags &= ~TKZEntity::kFlagOwned;
  EXPECT_FALSE(item.GetLink()->Accepts(DataRecordCreate(TCameraRailMR::kClassId).As<TKZEntity>()));
}

// --- Map, gate, domain and loading settings ---------------------------------------------

TEST_F(DataRecords, MapAndGateLinksResolveByPosition) {
  // Builds a domain with three maps and one gate in the second, then follows the chain from domain
  // to map to gate. Each link holds only a position and finds its target in the list of the link
  // above it.
  TDomainSettings domain;
  for (int i = 0; i < 3; ++i) {
    TERef map;
    domain.maps.CreateItem(map);
    domain.maps.AddItem(map.As<TESettings>());
  }
  // Position 1 is the second map; the gate goes only there, so a link resolved against the wrong
  // map cannot find it.
  auto* second = static_cast<TMapSettings*>(domain.maps.GetItem(1));
  TERef gate;
  second->gates.CreateItem(gate);
  second->gates.AddItem(gate.As<TESettings>());

  TDomainLink domainLink;
  TMapLink mapLink;
  TGateLink gateLink;
  // Never set: nothing resolves.
  mapLink.Resolve(&domainLink);
  gateLink.Resolve(&mapLink);
  EXPECT_EQ(mapLink.index, -1);
  EXPECT_EQ(mapLink.target, nullptr);
  EXPECT_EQ(gateLink.target, nullptr);

  // The domain link is given its target directly, which leaves the two links below it as the ones
  // under test.
  domainLink.target = &domain;
  mapLink.index = 1;
  gateLink.index = 0;
  // The map link has to be resolved before the gate link, because the gate is looked up in the
  // gates of the map found here.
  mapLink.Resolve(&domainLink);
  gateLink.Resolve(&mapLink);
  EXPECT_EQ(mapLink.target, second);
  EXPECT_EQ(gateLink.target, gate.Get());

  // Past the domain's maps: the map and then the gate fall back to none.
  mapLink.index = 5;
  mapLink.Resolve(&domainLink);
  gateLink.Resolve(&mapLink);
  // Resolving rewrites the stored position and not just the target. Index 5 in a list of three
  // becomes -1, and the gate's index 0, valid a moment ago, is lost too because there is no longer
  // a map to look in.
  EXPECT_EQ(mapLink.index, -1);
  EXPECT_EQ(gateLink.index, -1);
  EXPECT_EQ(gateLink.target, nullptr);
  gateLink.ReleaseLink();
  EXPECT_EQ(gateLink.source, nullptr);
}

TEST_F(DataRecords, MapSettingsKeepTheirListsAndTexts) {
  TMapSettings map;
  // Counts cannot be negative, so a sum of zero means that all three lists are empty.
  EXPECT_EQ(map.gates.GetCount() + map.loadingScreens.GetCount() + map.loadingSounds.GetCount(), 0);
  map.map = "maps\\Tower.vmp";
  map.displayName.SetKey("MAPS@TOWER@NAME");
  TERef gate;
  map.gates.CreateItem(gate);
  map.gates.AddItem(gate.As<TESettings>());
  static_cast<TGateSettings*>(gate.Get())->defaultUnlocked = true;
  TERef screen;
  map.loadingScreens.CreateItem(screen);
  map.loadingScreens.AddItem(screen.As<TESettings>());
  const Bytes bytes = Write(&map);
  TMapSettings copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_STREQ(copy.map.CStr(), "maps\\Tower.vmp");
  EXPECT_STREQ(copy.displayName.GetKey().CStr(), "MAPS@TOWER@NAME");
  ASSERT_EQ(copy.gates.GetCount(), 1);
  EXPECT_TRUE(static_cast<TGateSettings*>(copy.gates.GetItem(0))->defaultUnlocked);
  // The name was given when the list created the gate, and it has to survive the archive like any
  // other text.
  EXPECT_STREQ(copy.gates.GetSettings(0)->GetName(), "Gate1");
  EXPECT_STREQ(copy.loadingScreens.GetSettings(0)->GetName(), "LoadingScreen1");
  // The counter for new ids is saved with the list, so items added after loading continue the
  // numbering and do not take an id already used.
  EXPECT_EQ(copy.gates.GetNextId(), map.gates.GetNextId());
}

// --- Quest, task, variable and source settings ------------------------------------------

TEST_F(DataRecords, AQuestWritesItsFieldsInNumberOrderAndKeepsItsTasks) {
  // The loop below demands an entry for every id from 43 to 63, and a writer leaves out defaults,
  // so each field is first moved off its default. That is why showQuest becomes false while the
  // other three flags become true, and why gate index 0 counts as set: its default is -1.
  TQuestSettings quest;
  quest.description.SetKey("Q@A@D");
  quest.descriptionDone.SetKey("Q@A@DD");
  quest.descriptionDoneEvil.SetKey("Q@A@DE");
  quest.domain.index = 2;
  quest.map.index = 1;
  quest.gate.index = 0;
  quest.counterMax = 3;
  quest.type = 4;
  quest.priority = 5;
  quest.showQuest = false;
  quest.showCorruption = quest.redemption = quest.townControl = true;
  TKZScriptData* scripts[] = {&quest.onSelected,  &quest.onSelectedWrongMap, &quest.onDeselected,
                              &quest.onDeselectedWrongMap, &quest.onActivated, &quest.onEnabled,
                              &quest.onCompleted, &quest.onCounterChanged};
  // The 11 is the length of the chunk's text without a terminator. An assertion here keeps a
  // refused script from turning up later as a puzzling missing entry.
  for (TKZScriptData* script : scripts) ASSERT_TRUE(script->SetChunk("return true", 11));
  TERef task;
  quest.tasks.CreateItem(task);
  quest.tasks.AddItem(task.As<TESettings>());
  // A value inside the nested task, unlike the default 0, shows that the list saves whole tasks
  // and not only their number.
  static_cast<TTaskSettings*>(task.Get())->counterMax = 9;

  const Bytes bytes = Write(&quest);
  TEDataReadStream source(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&source);
  // A value filed earlier has more bytes after it.
  int32_t previous = 0x7FFFFFFF;
  // The available bytes must shrink strictly from one id to the next, which proves the file order
  // without naming any offset. The start value is the largest 32-bit integer, so the first
  // comparison cannot fail for lack of a predecessor.
  for (int32_t id = 43; id <= 63; ++id) {
    ASSERT_TRUE(reader.HasValue(id)) << id;
    const int32_t available = reader.GetAvailableBytes(id);
    EXPECT_LT(available, previous) << id;
    previous = available;
  }
  // The task list under id 70 comes after all the plain fields and scripts.
  EXPECT_LT(reader.GetAvailableBytes(70), previous);

  TQuestSettings copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_EQ(Write(&copy), bytes);
  ASSERT_EQ(copy.tasks.GetCount(), 1);
  EXPECT_STREQ(copy.tasks.GetSettings(0)->GetName(), "TASK1");
  EXPECT_EQ(static_cast<TTaskSettings*>(copy.tasks.GetItem(0))->counterMax, 9);
  EXPECT_EQ(copy.gate.index, 0);
  EXPECT_FALSE(copy.showQuest);
}

// A quest without a place uses -1 for domain, map and gate, because 0 is a real position: the
// first entry of the list.
TEST_F(DataRecords, NewQuestsShowWithNoCounterAndNoPlace) {
  TQuestSettings quest;
  EXPECT_TRUE(quest.showQuest);
  EXPECT_EQ(quest.counterMax + quest.priority + quest.type, 0);
  EXPECT_EQ(quest.domain.index, -1);
  EXPECT_EQ(quest.map.index, -1);
  EXPECT_EQ(quest.gate.index, -1);
  EXPECT_EQ(quest.tasks.GetCount(), 0);
}

TEST_F(DataRecords, MetaVariablesFormatAndApplyTheirInitialValues) {
  TMetaBool flag;
  TMetaInt number;
  // One text serves all four calls, so each FormatValue has to replace the earlier content;
  // appending would give false0 at the second check.
  TEString text;
  flag.FormatValue(&text);
  EXPECT_STREQ(text.CStr(), "false");
  number.FormatValue(&text);
  EXPECT_STREQ(text.CStr(), "0");
  number.initialValue = -5;
  number.FormatValue(&text);
  EXPECT_STREQ(text.CStr(), "-5");
  flag.initialValue = true;
  flag.FormatValue(&text);
  EXPECT_STREQ(text.CStr(), "true");

  flag.name = "Doors";
  number.name = "Gold";
  TKZPropertyList values;
  flag.ApplyInitialValue(&values);
  number.ApplyInitialValue(&values);
  // The fallbacks passed to the getters differ from the expected values, so a variable that never
  // reached the list would show up as false or 0.
  EXPECT_TRUE(values.GetBool("Doors", false));
  EXPECT_EQ(values.GetInt("Gold", 0), -5);
}

// The variables' base is abstract and registered without a creator, so that
// the list, which keeps only settings records, knows them for such.
TEST_F(DataRecords, AMetaVariableListReadsItsVariablesBack) {
  TMetaBool flag;
  TMetaInt number;
  number.initialValue = -5;
  TMetaVariableList list;
  list.AddItem(&flag);
  list.AddItem(&number);
  const Bytes bytes = Write(&list);
  // The two variables live on the stack, so the list lets go of them as soon as its bytes have
  // been taken.
  list.SetCount(0);
  TMetaVariableList copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  ASSERT_EQ(copy.GetCount(), 2);
  // The class of each entry is kept along with its value, and the order too: the flag stays first
  // and the number second.
  EXPECT_EQ(copy.GetItem(0)->GetClassId(), TMetaBool::kClassId);
  EXPECT_EQ(static_cast<TMetaInt*>(copy.GetItem(1))->initialValue, -5);
}

// --- Dialogue and conversation data -------------------------------------------------

TEST_F(DataRecords, TheConversationManagerRegistersAConversationAndKeepsItOnce) {
  TKZWorld world;
  // The entity manager has to be open before a conversation is added, since adding one also
  // registers it there and gives it an id.
  ASSERT_EQ(world.GetEntityManager().Open(&world), S_OK);
  TConversationManager manager;
  manager.owner = &world;
  TERef conversation = DataRecordCreate(TConversationE::kClassId);
  auto* entity = conversation.As<TConversationE>();
  manager.AddConversation(entity);
  manager.AddConversation(entity);
  // A null conversation is ignored, as is the second add of the same one, which leaves a count of
  // 1 after three calls.
  manager.AddConversation(nullptr);
  EXPECT_EQ(manager.GetConversations()->GetCount(), 1);
  ASSERT_GE(entity->id, 0);
  EXPECT_EQ(world.GetEntityManager().FindEntityById(entity->id), entity);
  // Removal undoes both halves, the manager's list entry and the registration in the world. The
  // repeated call finds nothing to do.
  manager.RemoveConversation(entity);
  manager.RemoveConversation(entity);
  EXPECT_EQ(manager.GetConversations()->GetCount(), 0);
  EXPECT_EQ(world.GetEntityManager().FindEntityById(entity->id), nullptr);
  // Only the local reference is left, so neither the list nor the entity manager has kept one. A
  // count above 1 would mean that an add or a remove is not balanced.
  EXPECT_EQ(conversation->GetRefCount(), 1);
  world.GetEntityManager().Close();

  TConversationELink link;
  EXPECT_TRUE(link.Accepts(entity));
  // The link checks the class of the entity: a conversation is taken, a camera setting turned
  // away.
  EXPECT_FALSE(link.Accepts(DataRecordCreate(TCameraSetting::kClassId).As<TKZEntity>()));
}

TEST_F(DataRecords, ConversationLinesForgetTheirSpeakerAndKeepTheirChildren) {
  TConversationE conversation;
  TERef root = DataRecordCreate(TConversationNode::kClassId);
  auto* node = root.As<TConversationNode>();
  node->speaker.character.targetId = 12;
  node->text.SetKey("CONV@A@LINE1");
  // The child is nested in the root and not added to the conversation, so the conversation has one
  // node on reading and that node has one child.
  node->children.Add(DataRecordCreate(TConversationNode::kClassId).Get());
  conversation.nodes.Add(node);
  const Bytes bytes = Write(&conversation);
  TConversationE copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  ASSERT_EQ(copy.nodes.GetCount(), 1);
  auto* read = static_cast<TConversationNode*>(copy.nodes.GetItem(0));
  ASSERT_TRUE(read->IsKindOf(TConversationNode::kClassId));
  // The reader leaves the speaker at its default of -1, although the original pointed at 12.
  EXPECT_EQ(read->speaker.character.targetId, -1);
  EXPECT_STREQ(read->text.GetKey().CStr(), "CONV@A@LINE1");
  EXPECT_EQ(read->children.GetCount(), 1);
  // Both conversations write the same bytes with speakers 12 and -1, so nothing in the archive
  // depends on the speaker's target.
  EXPECT_EQ(Write(&copy), bytes);
}

TEST_F(DataRecords, NewLinesPlayIn3DWithTheirOwnFades) {
  TAnnouncementNode announcement;
  EXPECT_TRUE(announcement.automaticMode);
  EXPECT_TRUE(announcement.canBeInterrupted);
  EXPECT_FALSE(announcement.announceOnce);
  TDialogueNode line;
  EXPECT_TRUE(line.playIn3D);
  EXPECT_EQ(line.volumeModifier, 1.0f);
  // The comparison is exact and needs the float literal: 0.3 as a double is a different number
  // from 0.3f.
  EXPECT_EQ(line.fadeInTime, 0.3f);
  EXPECT_EQ(line.fadeOutTime, 0.3f);
  EXPECT_EQ(line.minimumDistance, -1.0f);
  // A line creates its two script triggers itself, so they can be looked up before anything has
  // been loaded.
  EXPECT_NE(line.scripts.FindTrigger("BeforeSpeech"), nullptr);
  EXPECT_NE(line.scripts.FindTrigger("AfterSpeech"), nullptr);
}

// --- Interaction types --------------------------------------------------------------

TEST_F(DataRecords, InteractionTypesAreNumberedWhenTheirListGetsItsContext) {
  // The index is not known when a type is created or added; it stays at -1 until AttachContext
  // goes through the list and gives each type its position.
  TInteractionTypeList list;
  TERef types[3];
  for (TERef& type : types) {
    list.CreateItem(type);
    EXPECT_EQ(type.As<TInteractionType>()->index, -1);
    EXPECT_EQ(type.As<TInteractionType>()->triggerMode, 0);
    list.AddItem(type.As<TESettings>());
  }
  TEObject context;
  list.AttachContext(&context);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(types[i].As<TInteractionType>()->index, i);
  EXPECT_TRUE(types[1].As<TESettings>()->IsAttached());

  // An empty place still counts.
  TInteractionTypeList holed;
  TERef late;
  holed.CreateItem(late);
  // Places 0 and 1 are set directly, without AddItem, to leave a real gap in front of the only
  // type. Its index must then be 1; counting only the filled places would give 0.
  holed.SetItem(0, nullptr);
  holed.SetItem(1, late.Get());
  holed.AttachContext(&context);
  EXPECT_EQ(late.As<TInteractionType>()->index, 1);
  EXPECT_STREQ(late.As<TESettings>()->GetName(), "Interaction Type1");

  TInteractionTypeSet set;
  TERef item;
  set.items.CreateItem(item);
  EXPECT_EQ(item.As<TInteractionTypeSetItem>()->interactionType.id, -1);
  // The context is declared after the first list and is therefore destroyed before it. Detaching
  // here ends the tie while both still exist.
  list.DetachContext();
  holed.DetachContext();
}

// --- Campaign records ---------------------------------------------------------------

TEST_F(DataRecords, MinionListsCountTheirKindsWhenTheCountsAreMissing) {
  TMinionDataList list;
  // Two browns, one blue and a kind numbered 3 that the list does not count. The last stays in the
  // list as a minion but adds to no total.
  const int32_t kinds[] = {TMinionData::kBrown, TMinionData::kBrown, TMinionData::kBlue, 3};
  for (int32_t kind : kinds) {
    TERef minion = DataRecordCreate(TMinionData::kClassId);
    minion.As<TMinionData>()->minionType = kind;
    list.Add(minion.Get());
  }
  // The list also takes a record that is not a minion. Recount has to check the class of each
  // entry before it looks at the kind.
  list.Add(DataRecordCreate(TItemData::kClassId).Get());
  list.Recount();
  EXPECT_EQ(list.GetKindCount(TMinionData::kBrown), 2);
  EXPECT_EQ(list.GetKindCount(TMinionData::kBlue), 1);
  EXPECT_EQ(list.GetKindCount(3), 0);
  const Bytes bytes = Write(&list);

  // Stored counts win, absent ones are counted again.
  TMinionDataList kept;
  ASSERT_EQ(ReadObjectFromMemory(&kept, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  // Four minions and the item record: entries that are not counted by kind are still saved and
  // read.
  EXPECT_EQ(kept.GetCount(), 5);
  EXPECT_EQ(kept.counts[0], 2);
  // The blue minion is counted in the fourth place of the array and the browns in the first, so
  // the place is not the order in which kinds appear in the list.
  EXPECT_EQ(kept.counts[3], 1);

  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    // Writes the list's objects alone under id 1, which gives an archive with all the entries but
    // none of the totals.
    writer.SerializeObjectList(&list, &list, 1);
  }
  TMinionDataList counted;
  // A leftover total that must be back at zero after the read, which shows that counting again
  // starts from cleared totals and does not add to the old ones.
  counted.counts[1] = 77;
  ASSERT_EQ(ReadObjectFromMemory(&counted, target.GetBuffer(), target.GetSize()), S_OK);
  EXPECT_EQ(counted.counts[0], 2);
  EXPECT_EQ(counted.counts[1], 0);
  EXPECT_EQ(counted.counts[2], 0);
  EXPECT_EQ(counted.counts[3], 1);
}

TEST_F(DataRecords, ANewAttachPointSitsAtTheOriginUnrotated) {
  TERef created = DataRecordCreate(TAttachPoint::kClassId);
  auto* point = created.As<TAttachPoint>();
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->position.x + point->position.y + point->position.z, 0.0f);
  EXPECT_EQ(point->direction.x + point->direction.y + point->direction.z, 0.0f);
  // One in w with zeros elsewhere is the identity quaternion. Four zeros would not describe a
  // rotation at all, so this member cannot simply start out cleared like the two vectors.
  EXPECT_EQ(point->rotation.w, 1.0f);
  EXPECT_EQ(point->rotation.x + point->rotation.y + point->rotation.z, 0.0f);
  EXPECT_EQ(point->nodeIndex, -1);
}

TEST_F(DataRecords, ABonusWritesAnEmptyChunk) {
  // The bonus has an id and values in memory, but none of them reaches the archive.
  TBonusData bonus;
  EXPECT_EQ(bonus.id, -1);
  EXPECT_EQ(bonus.values[0] + bonus.values[1], 0);
  // ArchiveOf looks only at the field list, so the empty name and the class id 0 are never used to
  // create anything.
  const Bytes empty = ArchiveOf(Record{"", 0, {}}, -1);
  EXPECT_EQ(Write(&bonus), empty);
  // The braces make a vector with one zero byte; with round brackets it would be a vector of
  // length zero.
  EXPECT_EQ(empty, Bytes{0x00});
}

// A zero written into a field whose new value is -1 is not left out of the
// archive, so it reads back as zero and not as the new value.
TEST_F(DataRecords, ZeroIdsOfCampaignRecordsReadBackAsWritten) {
  TForgePlan plan;
  plan.itemId = 0;
  TItemData item;
  item.resourceId = 0;
  TAbstractQuestData quest;
  quest.id = 0;
  TEnabledSkill skill;
  skill.key = 0;
  TSideRelationItem relation;
  relation.sideId = 0;
  // All five are handled through their common base, so the loop needs only the class id to make a
  // fresh copy of each.
  TEObject* records[] = {&plan, &item, &quest, &skill, &relation};
  for (TEObject* record : records) {
    SCOPED_TRACE(record->GetClassName());
    const Bytes bytes = Write(record);
    TERef copy = DataRecordCreate(record->GetClassId());
    ASSERT_EQ(ReadObjectFromMemory(copy.Get(), bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
    EXPECT_EQ(Write(copy.Get()), bytes);
  }
  TForgePlan copy;
  const Bytes bytes = Write(&plan);
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  // Equal bytes alone would not show a zero lost by the writer: the copy would read -1, which is
  // left out as well, and both archives would match. The member itself is therefore looked at
  // here.
  EXPECT_EQ(copy.itemId, 0);
}

TEST_F(DataRecords, MapStatusesKeepTheirActivatedGates) {
  TMapStatus status;
  status.domain = 3;
  status.activatedGates.AddUnique(2);
  // Adding gate 2 again changes nothing, so the list is 2, 5: two entries, with 5 at position 1
  // after the round trip.
  status.activatedGates.AddUnique(2);
  status.activatedGates.AddUnique(5);
  const Bytes bytes = Write(&status);
  TMapStatus copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  ASSERT_EQ(copy.activatedGates.GetCount(), 2);
  EXPECT_EQ(copy.activatedGates.GetAt(1), 5);
  EXPECT_EQ(copy.domain, 3);
}

}  // namespace

#undef VT_QUEST_FIELDS
#undef VT_DIALOGUE_FIELDS
#undef VT_ENTITY_LINK_FIELDS
