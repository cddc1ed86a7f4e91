/*
 * Checks how entity aliases are stored, validated, hashed, archived, registered and listed.
 * SetAliasText is the store rule behind most of the tests: it upper-cases and truncates, while
 * ValidateAlias judges a text without changing it. The table tests look entities up through the
 * manager's alias table, by exact alias text or by a hexadecimal ID reference that starts with #.
 * The list tests parse and write separated lists and check that a failed parse leaves the old list
 * alone. Alias texts sit behind raw owning pointers, so the test's own holders must free them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "testsupport/DebugCapture.h"

namespace {

struct AliasField {
  char* text = nullptr;
  // SetAliasText works through a reference to this pointer, so the field owns whatever text was
  // stored last and gives it back here.
  ~AliasField() { FreeAllocatedText(text); }
};

TEST(EntityAlias, StoringUpperCasesAndKeepsTwentyFourCharacters) {
  AliasField field;
  SetAliasText(field.text, "abc");
  EXPECT_STREQ(field.text, "ABC");
  SetAliasText(field.text, "abcdefghijklmnopqrstuvwxyz0123");  // 30 characters
  // The first 24 letters, A to X, are kept; y, z and the digits are dropped.
  EXPECT_STREQ(field.text, "ABCDEFGHIJKLMNOPQRSTUVWX");
  // Only a-z change; every other byte is copied as it is.
  SetAliasText(field.text, "a-b\xE9z");
  // The hex escape ends at the Z, which is no hex digit, so the text is four bytes: A, hyphen, E9,
  // Z. The hyphen stays because storing does not validate; ValidateAlias would report it.
  EXPECT_STREQ(field.text, "A-B\xE9Z");
  SetAliasText(field.text, "");
  // An empty text is stored as a null pointer, not as an empty string.
  EXPECT_EQ(field.text, nullptr);
  // Gives the null call below something to clear.
  SetAliasText(field.text, "x");
  SetAliasText(field.text, nullptr);
  EXPECT_EQ(field.text, nullptr);
}

TEST(EntityAlias, ValidationNamesTheFirstOffence) {
  struct Case {
    const char* text;
    // Empty when the text is valid.
    const char* error;
  };
  // The number in a message is the byte as a signed char: '1' is 49, and E9 is 233 - 256 = -23.
  // The first offending character from the left decides which message is given.
  const Case cases[] = {
      {"1ABC", "Alias name may not start with a cipher, found ASCII: '49'!"},
      {"A-B", "Found invalid character in alias name, ASCII: '45'!"},
      {"\xE9", "Found invalid character in alias name, ASCII: '-23'!"},
      {"ABc", "Alias name must be uppercase, found ASCII: '99'!"},
      {"A B", "Found invalid character in alias name, ASCII: '32'!"},
      // The lower-case letter comes first.
      {"aB-", "Alias name must be uppercase, found ASCII: '97'!"},
      // The whole text counts, also beyond what storing keeps.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ-", "Found invalid character in alias name, ASCII: '45'!"},
      {"A1_B", ""},
      {"_9", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(ValidateAlias(c.text).CStr(), c.error) << c.text;
  EXPECT_TRUE(ValidateAlias(nullptr).IsEmpty());
}

TEST(EntityAlias, IdReferencesAndHash) {
  // 33554432 is 0x2000000. The ID is printed as unsigned lower-case hex without padding, so -1
  // gives eight f digits and 0 a single digit.
  EXPECT_STREQ(FormatEntityIdAlias(33554432).CStr(), "#2000000");
  EXPECT_STREQ(FormatEntityIdAlias(-1).CStr(), "#ffffffff");
  EXPECT_STREQ(FormatEntityIdAlias(0).CStr(), "#0");
  // A lone # has the form of a reference, although the table lookup finds no entity for it.
  EXPECT_TRUE(IsIdReference("#"));
  EXPECT_TRUE(IsIdReference("#2000000"));
  EXPECT_TRUE(IsIdReference("#aBcDeF09"));
  EXPECT_FALSE(IsIdReference("#12G"));
  EXPECT_FALSE(IsIdReference("ABC"));
  EXPECT_FALSE(IsIdReference(nullptr));
  // djb2 over signed bytes.
  EXPECT_EQ(AliasHash("A"), 5381u * 33u + 65u);
  // 5381 * 33 = 177573. As a signed byte E9 is -23, so the hash is 177550; read as unsigned it
  // would be 177806.
  EXPECT_EQ(AliasHash("\xE9"), 5381u * 33u - 23u);
  EXPECT_TRUE(AliasTextsEqual("AB", "AB"));
  EXPECT_FALSE(AliasTextsEqual("AB", "ab"));
  // Null equals nothing here, not even another null.
  EXPECT_FALSE(AliasTextsEqual(nullptr, nullptr));
}

// Archives its alias as field 12: raw text when writing, through the alias
// store rule when reading.
class AliasHolder : public TEObject {
  TE_CLASS_INFO(AliasHolder, TEObject, 0x7F1E01)

 public:
  ~AliasHolder() override { FreeAllocatedText(alias); }
  void SerializeFields(TEStorageStream* stream) override {
    if (stream->HasMode(kStorageModeWrite)) {
      TEString raw(rawText);
      stream->SerializeString(raw, 12);
    } else {
      // The field number has to match the one in the write branch, or the reader would not find
      // the value.
      SerializeAlias(stream, alias, 12);
    }
  }
  // Borrowed, not freed here; used only when writing.
  const char* rawText = nullptr;
  char* alias = nullptr;
};

TEST(EntityAlias, ArchiveReadsBackThroughTheStoreRule) {
  // A field written as lower case and overlong comes back in the alias form.
  AliasHolder written;
  written.rawText = "gate_of_the_north_tower_extra";
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&written, &stream), S_OK);
  AliasHolder read;
  ASSERT_EQ(ReadObjectFromMemory(&read, stream.GetBuffer(), stream.GetSize()), S_OK);
  // The kept part ends with the underscore after TOWER: 5 + 3 + 4 + 6 + 6 = 24 characters, so
  // EXTRA is lost.
  EXPECT_STREQ(read.alias, "GATE_OF_THE_NORTH_TOWER_");
}

// --- Alias table --------------------------------------------------------------

TKZEntity* NewEntity(int32_t id, const char* alias) {
  // Returned with its creation reference, which the caller has to release once a TERef or a list
  // holds the entity.
  auto* entity = new TKZEntity;
  entity->id = id;
  SetAliasText(entity->alias, alias);
  return entity;
}

TEST(EntityAliasTable, RegisterFindUnregister) {
  TKZEntityManager manager;
  TKZEntityAliasTable& table = manager.GetAliasTable();
  TERef none(NewEntity(1, nullptr));
  TERef gate(NewEntity(2, "GATE"));
  TERef other(NewEntity(3, "GATE"));
  // Each TERef has taken its own reference, so giving up the creation reference leaves a count of
  // 1.
  none->Release();
  gate->Release();
  other->Release();
  auto* g = static_cast<TKZEntity*>(gate.Get());
  auto* o = static_cast<TKZEntity*>(other.Get());

  // An entity without an alias is refused and leaves no entry behind.
  EXPECT_FALSE(RegisterEntityAlias(static_cast<TKZEntity*>(none.Get()), &table));
  EXPECT_EQ(table.entries.GetCount(), 0);
  EXPECT_TRUE(RegisterEntityAlias(g, &table));
  EXPECT_FALSE(RegisterEntityAlias(g, &table));  // already holds it
  EXPECT_FALSE(RegisterEntityAlias(o, &table));  // another holds it
  EXPECT_EQ(FindEntityByAliasText(&table, "GATE"), g);
  EXPECT_EQ(FindEntityByAlias(&table, TEString("GATE")), g);
  EXPECT_EQ(FindEntityByAliasText(&table, "gate"), nullptr);  // case-sensitive
  EXPECT_EQ(FindEntityByAliasText(&table, "DOOR"), nullptr);
  // The table holds a counted reference.
  EXPECT_EQ(g->GetRefCount(), 2);

  // The entity that never registered the text cannot take the holder's entry.
  EXPECT_FALSE(UnregisterEntityAlias(o, &table));
  EXPECT_EQ(FindEntityByAliasText(&table, "GATE"), g);
  // Removing the entry also gives back the table's reference, so the count falls from 2 to 1.
  EXPECT_TRUE(UnregisterEntityAlias(g, &table));
  EXPECT_FALSE(UnregisterEntityAlias(g, &table));
  EXPECT_EQ(FindEntityByAliasText(&table, "GATE"), nullptr);
  EXPECT_EQ(g->GetRefCount(), 1);
}

TEST(EntityAliasTable, ManyAliasesAreFoundByText) {
  TKZEntityManager manager;
  TKZEntityAliasTable& table = manager.GetAliasTable();
  TEObjectList keep;
  char name[16];
  for (int i = 0; i < 200; ++i) {
    std::snprintf(name, sizeof name, "E%d", i);
    TKZEntity* e = NewEntity(i, name);
    keep.Add(e);
    // The list holds the entity from here on, so e stays valid after the release.
    e->Release();
    ASSERT_TRUE(RegisterEntityAlias(e, &table));
  }
  for (int i = 0; i < 200; ++i) {
    std::snprintf(name, sizeof name, "E%d", i);
    // Entities were added in order, so entity i is at index i of the list.
    EXPECT_EQ(FindEntityByAliasText(&table, name), keep.GetItem(i)) << name;
  }
  // Locals are destroyed in reverse order, so keep goes before manager. The table is emptied here
  // while the list still holds the entities.
  table.entries.Clear();
}

TEST(EntityAliasTable, IdReferenceLooksUpTheIdMap) {
  TKZEntityManager manager;
  TERef entity(NewEntity(-1, nullptr));
  entity->Release();
  auto* e = static_cast<TKZEntity*>(entity.Get());
  // An entity that comes with ID -1 is given one by AddEntity: 33554432, which is 0x2000000 and so
  // the reference looked up below.
  ASSERT_EQ(manager.GetRoot().AddEntity(e), 0);
  ASSERT_EQ(e->id, 33554432);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "#2000000"), e);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "#2000001"), nullptr);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "#"), nullptr);
  // Too long for 32 bits: unreadable, not wrapped onto another ID.
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "#102000000"), nullptr);
  EXPECT_STREQ(AliasOrIdText(e).CStr(), "#2000000");
  // Writes the field directly, so the alias table has no entry for BOSS. AliasOrIdText reads the
  // field, and the removal below succeeds all the same.
  SetAliasText(e->alias, "boss");
  EXPECT_STREQ(AliasOrIdText(e).CStr(), "BOSS");
  EXPECT_EQ(manager.GetRoot().RemoveEntity(e), 0);
}

// --- Alias lists --------------------------------------------------------------

TEST(EntityAliasList, ParsesNormalizesAndFinds) {
  TKZEntityAliasList list;
  ASSERT_EQ(list.SetAliasListText("ONE; two ;THREE"), 0);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_STREQ(list.GetAlias(0), "ONE");
  EXPECT_STREQ(list.GetAlias(1), "TWO");
  EXPECT_STREQ(list.GetAlias(2), "THREE");
  // Blanks around an alias are dropped on parsing, and the text is written back with a semicolon
  // and one blank between aliases, however the input was spaced.
  EXPECT_STREQ(list.GetText().CStr(), "ONE; TWO; THREE");
  EXPECT_EQ(list.FindAliasInList("TWO"), 1);
  // The search compares exactly, so callers have to pass the stored upper-case form.
  EXPECT_EQ(list.FindAliasInList("two"), -1);
  EXPECT_EQ(list.FindAliasInList(nullptr), -1);
  // A trailing separator ends the list; overlong aliases keep 24 characters.
  ASSERT_EQ(list.SetAliasListText("\tA_1;ABCDEFGHIJKLMNOPQRSTUVWXYZ;"), 0);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetAlias(1), "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_STREQ(list.GetText().CStr(), "A_1; ABCDEFGHIJKLMNOPQRSTUVWX");
  ASSERT_EQ(list.SetAliasListText(""), 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(list.GetText().IsEmpty());
  list.Clear();
  EXPECT_EQ(list.GetAlias(0), nullptr);
}

TEST(EntityAliasList, MalformedTextsFailWithTheirMessages) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Positions count from 0 and name the place just after the separator, before blanks are skipped:
  // in "ONE; ;TWO" the separator is at 3, so the empty alias is at 4. A blank inside an alias is
  // not trimmed and counts as an invalid character.
  const Case cases[] = {
      {";ONE", "String started with a separator and not an alias!"},
      {"ONE;;TWO", "Empty alias found at position 4!"},
      {"ONE; ;TWO", "Empty alias found at position 4!"},
      {" ", "Empty alias found at position 0!"},
      {"ONE;1X", "Invalid alias found at position 4: '1X' Alias name may not start with a cipher, found ASCII: '49'!"},
      {"A-B", "Invalid alias found at position 0: 'A-B' Found invalid character in alias name, ASCII: '45'!"},
      {"OK;\xE9", "Invalid alias found at position 3: '\xE9' Found invalid character in alias name, ASCII: '-23'!"},
      {"ONE TWO", "Invalid alias found at position 0: 'ONE TWO' Found invalid character in alias name, ASCII: '32'!"},
  };
  for (const Case& c : cases) {
    std::vector<char*> out;
    TEString error;
    out.push_back(nullptr);  // emptied by the parse
    EXPECT_EQ(TKZEntityAliasList::ParseAliasList(c.text, &out, &error), -1) << c.text;
    EXPECT_TRUE(out.empty()) << c.text;
    EXPECT_STREQ(error.CStr(), c.error) << c.text;
  }
  // Neither output is required.
  EXPECT_EQ(TKZEntityAliasList::ParseAliasList("A;;B", nullptr, nullptr), -1);
  EXPECT_EQ(TKZEntityAliasList::ParseAliasList("A;B", nullptr, nullptr), 0);
}

TEST(EntityAliasList, FailedTextIsLoggedAndKeepsTheList) {
  // Has to exist before the failing call to record its message.
  testsupport::DebugCapture capture;
  TKZEntityAliasList list;
  ASSERT_EQ(list.SetAliasListText("KEEP;ME"), 0);
  // ONE is valid and comes before the error, yet it does not reach the list: a text is taken over
  // as a whole or not at all.
  EXPECT_EQ(list.SetAliasListText("ONE;;TWO"), -1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetText().CStr(), "KEEP; ME");
  const auto messages = capture.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "1:Empty alias found at position 4!\n");
}

TEST(EntityAliasList, EncodeSkipsEmptyEntries) {
  // The middle entry stays null, to show that it leaves no doubled separator in the text.
  std::vector<char*> aliases = {nullptr, nullptr, nullptr};
  SetAliasText(aliases[0], "ONE");
  SetAliasText(aliases[2], "TWO");
  TEString text;
  EXPECT_EQ(TKZEntityAliasList::EncodeAliasList(aliases, &text), 0);
  EXPECT_STREQ(text.CStr(), "ONE; TWO");
  // The vector holds raw owned texts that its destructor would not free, so this call frees them
  // and empties the vector.
  TKZEntityAliasList::FreeAliasVector(&aliases);
  EXPECT_TRUE(aliases.empty());
}

}  // namespace
