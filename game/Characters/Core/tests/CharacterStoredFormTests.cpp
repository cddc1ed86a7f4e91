// The character's saved fields after the local entity's: ids, order and the
// defaults left out, pinned against hand-built bytes; absent fields; the
// scale seed's whole byte; and a round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

namespace {

using Bytes = std::vector<uint8_t>;
using Fields = std::vector<std::pair<int32_t, Bytes>>;

// Pins the bytes a character writes for its own fields, and what it reads back from full, partial
// and empty archives. CharacterFields takes an archive chunk apart by hand into id and bytes
// pairs, using Le32 to join four bytes with the lowest first, so the archive code is not checked
// against itself. The expected lists are built from fixtures and from the embedded components
// written on their own. Later tests go the other way, reading hand-built chunks into a character,
// and the last one writes, reads and writes again.
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

// The top-level values of an archive chunk with id 26 or above, in data
// order: the directory is read by hand, not by the archive code.
Fields CharacterFields(const Bytes& chunk) {
  std::vector<std::pair<int32_t, uint32_t>> entries;  // id, offset
  size_t at = 1;
  // The low seven bits of the first byte count the narrow entries, and the top bit says that a
  // 32-bit count of wide entries follows. A first byte of 0x83, for example, means three narrow
  // entries and a wide count in the next four bytes.
  const uint32_t narrow = chunk.at(0) & 0x7f;
  uint32_t wide = 0;
  if (chunk[0] & 0x80) {
    wide = Le32(chunk, at);
    at += 4;
  }
  // A narrow entry is two bytes, id then offset. A wide entry is eight, with 32 bits for each. All
  // narrow entries come before the wide ones.
  for (uint32_t i = 0; i < narrow; ++i, at += 2) entries.emplace_back(chunk.at(at), chunk.at(at + 1));
  for (uint32_t i = 0; i < wide; ++i, at += 8)
    entries.emplace_back(static_cast<int32_t>(Le32(chunk, at)), Le32(chunk, at + 4));
  // Offsets in the directory count from the first byte after it, so this position is known only
  // once both kinds of entries have been passed.
  const size_t data = at;
  // No lengths are stored: a value ends where the next one begins, and the last one ends with the
  // chunk. This needs the entries in offset order. With offsets 0, 4 and 9 in 12 bytes of data,
  // the values are 4, 5 and 3 bytes long.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  Fields out;
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t begin = data + entries[i].second;
    const size_t end = i + 1 < entries.size() ? data + entries[i + 1].second : chunk.size();
    // The lower ids are dropped only here, after the end has been worked out. Without them in the
    // list, a value could run on over the bytes of a lower id stored behind it.
    if (entries[i].first >= 26) out.emplace_back(entries[i].first, Bytes(chunk.begin() + begin, chunk.begin() + end));
  }
  return out;
}

Bytes CharacterStoredFormOf(const ByteFixture& fixture) { return fixture.Vector(); }

// Supplies the expected bytes of the embedded components. Where a component is written alone from
// the same character, its inner layout is not pinned here, only that the character stores that
// form unchanged under its own id.
class CharacterStoredForm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    // Behaviour resources the forms hold (the program has them from the
    // behaviour class table).
    RegisterObjectClass<TCBehaviorResource>();
  }
  // The forms of the embedded components as they stand alone.
  static Bytes LifeTrackerForm(TCharacterE& character) { return testsupport::WriteArchive(character.lifeTracker); }
  static Bytes AttachParentForm(TCharacterE& character) { return testsupport::WriteArchive(character.attachParent); }
  // The child tracker keeps nothing of its own.
  static Bytes AttachChildForm() { return ArchiveChunk().Bytes(); }
  static Bytes ScriptControlForm(TCharacterE& character) {
    return testsupport::WriteArchive(*character.GetCharacterScriptControl());
  }
  // A way-point table without any settings still writes its five inner chunks, each of them empty,
  // so field 60 is never just an empty chunk here.
  static Bytes EmptyWayPoints() {
    const ArchiveChunk empty;
    ArchiveChunk table;
    table.Chunk(20, empty).Chunk(21, empty).Chunk(22, empty).Chunk(23, empty).Chunk(40, empty);
    return table.Bytes();
  }
  // An empty object list: its item chunk (1) with nothing in it.
  static Bytes EmptyAnnouncements() { return ArchiveChunk().Chunk(1, ArchiveChunk()).Bytes(); }
  // A built-in component writes no component id: the empty chunk.
  static Bytes ItemsForm() { return ArchiveChunk().Bytes(); }
  // Written from a list made on the spot, which must give the same bytes as the untouched list
  // inside a character.
  static Bytes EmptyList() {
    TKZAnnouncementSetLinkListE list;
    return testsupport::WriteArchive(list);
  }
};

}  // namespace

TEST_F(CharacterStoredForm, ANewCharacterWritesOnlyWhatHasNoDefault) {
  TCharacterE character;
  const Fields expected = {
      {42, CharacterStoredFormOf(ByteFixture().I32(-1))},  // groupId: a plain int, left out only at 0
      {46, CharacterStoredFormOf(ByteFixture().I32(-1))},  // appearanceId
      {47, ArchiveChunk().Bytes()},                        // the mode link without a name
      {48, LifeTrackerForm(character)},
      {49, EmptyAnnouncements()},
      {53, ItemsForm()},
      {54, AttachParentForm(character)},
      {55, AttachChildForm()},
      {56, ScriptControlForm(character)},
      {60, EmptyWayPoints()},
      {64, EmptyList()},
  };
  // The vectors are compared whole, so an extra field, a missing one or a different data order
  // fails as surely as a wrong value.
  EXPECT_EQ(CharacterFields(testsupport::WriteArchive(character)), expected)
      << "26 and 27 at their defaults, scaleSeed 0, an empty name and every defaulted field are left out";
}

TEST_F(CharacterStoredForm, EveryFieldAwayFromItsDefaultInOrder) {
  TCharacterE character;
  character.playerVisibilityOverride = 2;
  character.visibilityRange = 9;
  // Too large for a bool or a signed byte, so the stored 200 shows that the seed is kept as a full
  // unsigned byte.
  character.scaleSeed = 200;
  character.name = "Grub";
  // Zero is the value that a plain int leaves out, so this change makes field 42 disappear from
  // the expected list, while the -1 of a new character is written.
  character.groupId = 0;
  character.appearanceId = 3;
  character.contactRadius = 4.5f;
  character.onDamageHostile = 2;
  character.onDeathHostile = 3;
  character.waterReflect = 1;
  character.contactRadiusOnHit = 6.0f;
  // This flag defaults to 1, so here it is the 0 that has to be stored, unlike the shadow and
  // water flags, which are written when they are 1.
  character.walkAway = 0;
  character.disableShadow = 1;
  character.highBiasShadow = 1;
  character.defaultBehaviorMode.modeName = "Guard";
  // Text is stored as a 32-bit length and then its bytes with no terminator, so "Grub" takes 4 + 4
  // bytes. The mode name sits one level deeper, as string 30 inside the chunk of field 47.
  const Fields expected = {
      {26, CharacterStoredFormOf(ByteFixture().I32(2))},
      {27, CharacterStoredFormOf(ByteFixture().I32(9))},
      {40, CharacterStoredFormOf(ByteFixture().U8(200))},
      {41, CharacterStoredFormOf(ByteFixture().LE32(4).Bytes("Grub", 4))},
      {46, CharacterStoredFormOf(ByteFixture().I32(3))},
      {47, ArchiveChunk().String(30, "Guard").Bytes()},
      {48, LifeTrackerForm(character)},
      {49, EmptyAnnouncements()},
      {53, ItemsForm()},
      {54, AttachParentForm(character)},
      {55, AttachChildForm()},
      {56, ScriptControlForm(character)},
      {57, CharacterStoredFormOf(ByteFixture().F32(4.5f))},
      {58, CharacterStoredFormOf(ByteFixture().I32(2))},
      {59, CharacterStoredFormOf(ByteFixture().I32(3))},
      {60, EmptyWayPoints()},
      {61, CharacterStoredFormOf(ByteFixture().U8(1))},
      {62, CharacterStoredFormOf(ByteFixture().F32(6.0f))},
      {63, CharacterStoredFormOf(ByteFixture().U8(0))},
      {64, EmptyList()},
      {65, CharacterStoredFormOf(ByteFixture().U8(1))},
      {66, CharacterStoredFormOf(ByteFixture().U8(1))},
  };
  EXPECT_EQ(CharacterFields(testsupport::WriteArchive(character)), expected);
}

TEST_F(CharacterStoredForm, AbsentFieldsReadTheirDefaultsAndTheSeedKeepsItsByte) {
  TCharacterE read;
  // These values differ from the defaults on purpose. The archive below holds only field 40, so a
  // read that skipped absent fields would leave the old values standing and fail the checks.
  read.scaleSeed = 9;
  read.contactRadius = 3.0f;
  read.walkAway = 0;
  read.groupId = 5;
  read.wayPoints.homeRadius = 1.0f;
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Byte(40, 200).Bytes()));
  EXPECT_EQ(read.scaleSeed, 200) << "the whole byte, not a bool";
  EXPECT_EQ(read.contactRadius, -1.0f);
  EXPECT_EQ(read.contactRadiusOnHit, -1.0f);
  EXPECT_EQ(read.walkAway, 1);
  EXPECT_EQ(read.groupId, 0) << "a plain int reads 0 when absent";
  EXPECT_EQ(read.onDamageHostile, 0);
  EXPECT_EQ(read.visibilityRange, 127) << "27's default";

  // The same object is read again from an archive with no fields at all, so the 200 from the first
  // read has to give way to 0.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Bytes()));
  EXPECT_EQ(read.scaleSeed, 0);
}

TEST_F(CharacterStoredForm, TheModeLinkAndTheAnnouncementsReadFromTheirChunks) {
  // Field 49 is nested three deep: the list's chunk, its item chunk 1, and in that an object at
  // index 0 with its class id and an empty body. The class id is what lets the read make the right
  // kind of item. Field 53 is present but empty, which must read as no items.
  const Bytes stored =
      ArchiveChunk()
          .Chunk(47, ArchiveChunk().String(30, "Hold"))
          .Chunk(49, ArchiveChunk().Chunk(1, ArchiveChunk().Object(0, TCBehaviorResource::kClassId, ArchiveChunk())))
          .Chunk(53, ArchiveChunk())
          .Bytes();
  TCharacterE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, stored));
  EXPECT_STREQ(read.defaultBehaviorMode.modeName.CStr(), "Hold");
  ASSERT_EQ(read.announcements.GetCount(), 1);
  EXPECT_TRUE(read.announcements.GetItem(0)->IsKindOf(TCBehaviorResource::kClassId));
  EXPECT_EQ(read.items.GetEntityCount(), 0);
  EXPECT_TRUE(read.items.IsBuiltIn()) << "a read never gives the items a component id of their own";
}

TEST_F(CharacterStoredForm, ASaveRestoreRoundTripKeepsTheFields) {
  TCharacterE character;
  // The highest value of the byte, which a bool would bring back as 1 and a signed byte as -1.
  character.scaleSeed = 255;
  character.name = "Brute";
  character.groupId = 12;
  character.appearanceId = 1;
  character.contactRadius = 20.0f;
  // Zero is not the default of this field, which is -1, so it has to be stored. If it were left
  // out as a zero, it would come back as -1.
  character.contactRadiusOnHit = 0.0f;
  character.onDeathHostile = 1;
  character.highBiasShadow = 1;
  character.wayPoints.homeRadius = 7.0f;
  // The second marker is used, so a table that kept only its first entry or mixed up the order
  // would show.
  character.wayPoints.markers[1].targetId = 44;
  character.defaultBehaviorMode.modeName = "Patrol";
  TERef listed;
  TECreateObject<TCBehaviorResource>(listed);
  character.announcements.Add(listed.Get());
  const Bytes bytes = testsupport::WriteArchive(character);
  TCharacterE back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.scaleSeed, 255);
  EXPECT_STREQ(back.name.CStr(), "Brute");
  EXPECT_EQ(back.groupId, 12);
  EXPECT_EQ(back.appearanceId, 1);
  EXPECT_EQ(back.contactRadius, 20.0f);
  EXPECT_EQ(back.contactRadiusOnHit, 0.0f);
  EXPECT_EQ(back.onDeathHostile, 1);
  EXPECT_EQ(back.highBiasShadow, 1);
  EXPECT_EQ(back.wayPoints.homeRadius, 7.0f);
  EXPECT_EQ(back.wayPoints.markers[1].targetId, 44);
  EXPECT_STREQ(back.defaultBehaviorMode.modeName.CStr(), "Patrol");
  ASSERT_EQ(back.announcements.GetCount(), 1);
  EXPECT_TRUE(back.announcements.GetItem(0)->IsKindOf(TCBehaviorResource::kClassId)) << "items keep their class";
  // Writing the restored character again compares all the stored fields at once, including the
  // ones not checked by name above.
  EXPECT_EQ(testsupport::WriteArchive(back), bytes);
}
