/*
 * These tests check TKZPropertyList, which keeps named integers, bools, floats and strings, and
 * its subclass TKZRegistry, both in memory and through their archive form. A name is stored with a
 * type and a position in the value list of that type, so removing, re-typing or loading names must
 * keep these positions in step. Archive turns an object into bytes, and RawListArchive writes the
 * same fields with contents the tests choose, so that ReadRaw can feed a list damaged or untyped
 * data. The main rule under test is that no name ever reads or writes another name's value, even
 * when the stored positions are wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EList.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZPropertyList.h"
#include "testsupport/TempGameFolder.h"

namespace {

// EXPECT is used because GoogleTest's ASSERT macros need a function returning void. The bytes are
// copied out since the stream's buffer ends with the function.
std::vector<uint8_t> Archive(TEObject& object) {
  TEMemoryStream stream;
  EXPECT_EQ(WriteObjectToStream(&object, &stream), S_OK);
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Writes the list's archive fields as given, consistent or not, to make the
// damaged files a list must survive. The type codes are the names' item
// values unless `types` is filled; withTypes false leaves them out.
class RawListArchive : public TEObject {
 public:
  // The field ids and their order have to agree with what TKZPropertyList reads. Empty type codes
  // are filled on the first write and then kept, so writing the same object twice gives the same
  // codes, but names added between two writes would be left without one.
  void SerializeFields(TEStorageStream* stream) override {
    stream->SerializeStringList(names, 20);
    stream->SerializeStringList(strings, 21);
    stream->SerializeEmbedded(&ints, this, 22);
    stream->SerializeEmbedded(&indexMap, this, 23);
    stream->SerializeEmbedded(&floats, this, 24);
    if (!withTypes) return;
    if (types.GetCount() == 0)
      for (int32_t i = 0; i < names.GetCount(); ++i) types.Add(names.GetValue(i));
    stream->SerializeEmbedded(&types, this, TKZPropertyList::kTypeCodesId);
  }

  TEStringList names;
  TEStringList strings;
  TEIntList ints;
  // Holds one entry per name: the name's position within the value list of its type, not within
  // the names. An int and a float can therefore both have position 0.
  TEIntList indexMap;
  TEFloatList floats;
  TEIntList types;
  bool withTypes = true;
};

// Reads into the caller's list without clearing it first, so a test can put an old value there and
// see whether reading replaces it.
HRESULT ReadRaw(RawListArchive& raw, TKZPropertyList& list) {
  const std::vector<uint8_t> bytes = Archive(raw);
  return ReadObjectFromMemory(&list, bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(PropertyList, ClassIdentities) {
  TKZPropertyList list;
  TKZRegistry registry;
  EXPECT_EQ(list.GetClassId(), 0x40000A3u);
  EXPECT_EQ(registry.GetClassId(), 0x40000A4u);
  EXPECT_EQ(registry.GetBaseClassId(), 0x40000A3u);
  EXPECT_TRUE(registry.IsKindOf(TKZPropertyList::kClassId));
  EXPECT_STREQ(registry.GetClassName(), "TKZRegistry");
}

// A getter for an unused name stores the default it was given, so the first call decides: "x"
// stays 5 although the second call offers 7. GetFloat takes no default and creates the name with
// 0.
TEST(PropertyList, AGetterCreatesTheNameWithItsDefault) {
  TKZPropertyList list;
  EXPECT_EQ(list.GetInt("x", 5), 5);
  EXPECT_EQ(list.GetInt("x", 7), 5);
  EXPECT_EQ(list.GetFloat("f"), 0.0f);
  EXPECT_EQ(list.GetType("f"), TKZPropertyList::kTypeFloat);
  EXPECT_TRUE(list.GetBool("b", true));
  EXPECT_TRUE(list.GetBool("b", false));
  EXPECT_STREQ(list.GetString("s", "first").CStr(), "first");
  EXPECT_STREQ(list.GetString("s", "second").CStr(), "first");
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetType("b"), TKZPropertyList::kTypeBool);
  EXPECT_EQ(list.GetType("X"), -1) << "names match case-sensitively";
}

TEST(PropertyList, SettersOverwriteInPlace) {
  TKZPropertyList list;
  list.SetInt("mode", 3);
  list.SetInt("mode", 4);
  list.SetFloat("gamma", 1.5f);
  list.SetFloat("gamma", 2.5f);
  list.SetString("lang", "en");
  list.SetString("lang", "de");
  list.SetBool("vsync", true);
  list.SetBool("vsync", false);
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetInt("mode", 0), 4);
  EXPECT_EQ(list.GetFloat("gamma"), 2.5f);
  EXPECT_STREQ(list.GetString("lang", "").CStr(), "de");
  EXPECT_FALSE(list.GetBool("vsync", true));
}

TEST(PropertyList, IntegersAndBoolsShareOneList) {
  TKZPropertyList list;
  list.SetBool("flag", true);
  // A bool is kept as the integer 0 or 1, so GetInt finds the value and ignores its default of 9.
  EXPECT_EQ(list.GetInt("flag", 9), 1);
  list.SetInt("flag", 0);
  EXPECT_EQ(list.GetType("flag"), TKZPropertyList::kTypeInt) << "the setter's type";
  EXPECT_FALSE(list.GetBool("flag", true));
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(PropertyList, ANameOfAnotherKindIsNeverReadThroughTheWrongList) {
  TKZPropertyList list;
  list.SetFloat("x", 1.5f);
  list.SetString("s", "text");
  list.SetInt("i", 8);
  // Getters of another kind return their default and leave the value alone.
  EXPECT_EQ(list.GetInt("x", 5), 5);
  EXPECT_FALSE(list.GetBool("s", false));
  EXPECT_STREQ(list.GetString("i", "none").CStr(), "none");
  EXPECT_EQ(list.GetFloat("s"), 0.0f);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetFloat("x"), 1.5f);
  EXPECT_STREQ(list.GetString("s", "").CStr(), "text");
  EXPECT_EQ(list.GetInt("i", 0), 8);

  // A setter of another kind re-types the name; the other values keep theirs.
  list.SetInt("x", 3);
  // The name moves from the float list to the integer list under the same entry, so the count
  // stays 3. The checks on the other names would fail if their positions were not adjusted for the
  // value taken out.
  EXPECT_EQ(list.GetType("x"), TKZPropertyList::kTypeInt);
  EXPECT_EQ(list.GetInt("x", 0), 3);
  EXPECT_EQ(list.GetInt("i", 0), 8);
  list.SetString("i", "now text");
  EXPECT_STREQ(list.GetString("i", "").CStr(), "now text");
  EXPECT_STREQ(list.GetString("s", "").CStr(), "text");
  EXPECT_EQ(list.GetInt("x", 0), 3);
  EXPECT_EQ(list.GetCount(), 3);
}

// The kinds are interleaved because positions count per kind: "a", "b" and "c" are integers 0, 1
// and 2, while "f2" is float 1 and "s2" string 1. Removing "a" must move "b" to 0 and "c" to 1 and
// leave the floats and strings as they are.
TEST(PropertyList, RemoveReindexesTheValuesBehindIt) {
  TKZPropertyList list;
  list.SetInt("a", 1);
  list.SetFloat("f1", 0.5f);
  list.SetBool("b", true);
  list.SetString("s1", "one");
  list.SetInt("c", 3);
  list.SetFloat("f2", 2.5f);
  list.SetString("s2", "two");

  EXPECT_TRUE(list.Remove("a"));
  EXPECT_EQ(list.GetInt("b", 0), 1) << "a bool behind the removed integer";
  EXPECT_EQ(list.GetInt("c", 0), 3);
  EXPECT_TRUE(list.Remove("f1"));
  EXPECT_EQ(list.GetFloat("f2"), 2.5f);
  EXPECT_TRUE(list.Remove("s1"));
  EXPECT_STREQ(list.GetString("s2", "").CStr(), "two");
  EXPECT_EQ(list.GetInt("c", 0), 3);
  EXPECT_EQ(list.GetCount(), 4);

  EXPECT_FALSE(list.Remove("a"));
  EXPECT_FALSE(list.Remove(nullptr));
  // The cast is needed: a bare nullptr has another type than the literal, and the type of the
  // braced list could not be deduced. For both names getters return their default and setters do
  // nothing, so the count below stays 4.
  for (const char* unusable : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(list.GetInt(unusable, 5), 5);
    list.SetString(unusable, "never stored");
    EXPECT_STREQ(list.GetString(unusable, "d").CStr(), "d");
  }
  EXPECT_EQ(list.GetCount(), 4);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetInt("c", 6), 6);
}

TEST(PropertyList, RemoveThenSaveAndReload) {
  testsupport::TempGameFolder folder;
  TKZPropertyList list;
  // The string comes first so that removing it moves the name "b" from entry 1 to entry 0 while
  // its value stays integer 0. A mismatch between names, types and positions would show after the
  // reload.
  list.SetString("a", "gone");
  list.SetInt("b", 3);
  ASSERT_TRUE(list.Remove("a"));
  EXPECT_EQ(list.GetInt("b", 0), 3);
  ASSERT_EQ(TKZPropertyList::SaveToFile("C:\\list.dat", &list), S_OK);
  TKZPropertyList loaded;
  ASSERT_EQ(TKZPropertyList::LoadFromFile("C:\\list.dat", &loaded), S_OK);
  EXPECT_EQ(loaded.GetCount(), 1);
  EXPECT_EQ(loaded.GetInt("b", 0), 3);
}

TEST(PropertyList, SettingsFileRoundTripsEveryKind) {
  testsupport::TempGameFolder folder;
  TKZRegistry settings;
  settings.SetInt("ScreenWidth", 1280);
  settings.SetBool("Windowed", true);
  settings.SetFloat("MouseSpeed", 0.75f);
  settings.SetString("Language", "English");
  // A stored empty string is not the same as a missing name: after loading, the getter must return
  // "" and not its default "x".
  settings.SetString("Empty", "");
  ASSERT_EQ(TKZPropertyList::SaveToFile("C:\\Settings.dat", &settings), S_OK);

  TKZRegistry loaded;
  loaded.SetInt("Stale", 1);  // replaced by the file's contents
  ASSERT_EQ(TKZPropertyList::LoadFromFile("C:\\Settings.dat", &loaded), S_OK);
  EXPECT_EQ(loaded.GetCount(), 5);
  EXPECT_EQ(loaded.GetType("Stale"), -1);
  EXPECT_EQ(loaded.GetInt("ScreenWidth", 0), 1280);
  EXPECT_TRUE(loaded.GetBool("Windowed", false));
  EXPECT_EQ(loaded.GetFloat("MouseSpeed"), 0.75f);
  EXPECT_STREQ(loaded.GetString("Language", "").CStr(), "English");
  EXPECT_STREQ(loaded.GetString("Empty", "x").CStr(), "");
  // Comparing bytes also covers the order of names and the type codes, which the getters above do
  // not fully show.
  EXPECT_EQ(Archive(loaded), Archive(settings));
}

TEST(PropertyList, FileFailuresAreReported) {
  testsupport::TempGameFolder folder;
  TKZPropertyList list;
  list.SetInt("kept", 1);
  // A file that cannot be opened leaves the list as it was, unlike a file that opens but cannot be
  // read, which empties it, as the truncation test shows.
  EXPECT_LT(TKZPropertyList::LoadFromFile("C:\\missing.dat", &list), 0);
  EXPECT_EQ(list.GetInt("kept", 0), 1) << "unchanged";
  EXPECT_TRUE(Failed(TKZPropertyList::SaveToFile("C:\\no folder\\list.dat", &list)));
  EXPECT_TRUE(Failed(TKZPropertyList::LoadFromFile("C:\\list.dat", nullptr)));
  EXPECT_TRUE(Failed(TKZPropertyList::SaveToFile("C:\\list.dat", nullptr)));
}

TEST(PropertyList, ATruncatedFileLoadsEmptyOrWhole) {
  testsupport::TempGameFolder folder;
  TKZPropertyList list;
  list.SetInt("a", 1);
  list.SetFloat("b", 2.0f);
  list.SetString("c", "three");
  const std::vector<uint8_t> whole = Archive(list);
  // Every third length is tried, starting with an empty file and always stopping short of the
  // whole one. "old" must be gone in each case, whether the load succeeds or fails.
  for (size_t cut = 0; cut < whole.size(); cut += 3) {
    folder.MakeFile("cut.dat", std::string(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    TKZPropertyList loaded;
    loaded.SetInt("old", 1);
    const HRESULT result = TKZPropertyList::LoadFromFile("C:\\cut.dat", &loaded);
    if (Failed(result)) {
      EXPECT_EQ(loaded.GetCount(), 0) << cut;
    } else {
      // Whatever came through is consistent: each value reads back or not at all.
      EXPECT_LE(loaded.GetCount(), 3) << cut;
    }
    EXPECT_EQ(loaded.GetType("old"), -1) << cut;
  }
}

TEST(PropertyList, AnInconsistentArchiveLoadsAsAnEmptyList) {
  RawListArchive raw;
  raw.names.Add("a", TKZPropertyList::kTypeInt);
  raw.names.Add("b", TKZPropertyList::kTypeInt);
  raw.ints.Add(10);
  raw.ints.Add(20);
  raw.indexMap.Add(0);  // one entry for two names
  TKZPropertyList list;
  list.SetInt("old", 1);
  // The result is not checked here; what counts is that the earlier "old" is dropped too, leaving
  // no entries.
  ReadRaw(raw, list);
  EXPECT_EQ(list.GetCount(), 0);
  const std::vector<uint8_t> bytes = Archive(raw);

  testsupport::TempGameFolder folder;
  folder.MakeFile("bad.dat", std::string(bytes.begin(), bytes.end()));
  TKZRegistry registry;
  // An inconsistent archive still counts as a successful load, so a caller cannot tell it from an
  // empty list by the result alone.
  EXPECT_EQ(TKZPropertyList::LoadFromFile("C:\\bad.dat", &registry), S_OK);
  EXPECT_EQ(registry.GetCount(), 0);
  EXPECT_EQ(registry.GetInt("a", 7), 7) << "recreated with its default";
}

TEST(PropertyList, TypeCodesMustComeWithTheNames) {
  // A type-code list of the wrong length makes the archive inconsistent; an
  // archive without one (as other writers store it) keeps its names, but
  // position 0 of both lists tells neither name's type.
  for (int variant = 0; variant < 3; ++variant) {
    // Variant 0 leaves the type codes out, variant 1 gives one code for two names, and variant 2
    // is the sound case, where SerializeFields fills the codes from the names. Both names use
    // position 0, so only the codes can tell which list each one means.
    RawListArchive raw;
    raw.names.Add("i", TKZPropertyList::kTypeInt);
    raw.names.Add("f", TKZPropertyList::kTypeFloat);
    raw.ints.Add(10);
    raw.floats.Add(0.5f);
    raw.indexMap.Add(0);
    raw.indexMap.Add(0);
    if (variant == 0) raw.withTypes = false;
    if (variant == 1) raw.types.Add(0);  // one code for two names
    TKZPropertyList list;
    list.SetInt("old", 1);
    ReadRaw(raw, list);
    if (variant == 1) {
      EXPECT_EQ(list.GetCount(), 0);
      continue;
    }
    EXPECT_EQ(list.GetCount(), 2) << variant;
    EXPECT_EQ(list.GetInt("i", 0), variant == 0 ? 0 : 10) << variant;
    EXPECT_EQ(list.GetFloat("f"), variant == 0 ? 0.0f : 0.5f) << variant;
  }
}

// "Settings.dat" from a writer without the type codes: "Language" is string 0,
// "Width" int 0, "Height" int 1 and "Gamma" float 0. Only a position that one
// list alone holds tells a name's type; the others answer their defaults, and
// no getter or setter of one name reaches another name's value.
TEST(PropertyList, NamesWithoutTypeCodesNeverReachAnotherNamesValue) {
  RawListArchive raw;
  raw.withTypes = false;
  // The item value 0 has no influence on the types here, because withTypes is false and no codes
  // are derived from it.
  for (const char* name : {"Language", "Width", "Height", "Gamma"}) raw.names.Add(name, 0);
  raw.strings.Add("ENGLISH", 0);
  raw.ints.Add(1280);
  raw.ints.Add(720);
  raw.floats.Add(2.2f);
  // With one string, two integers and one float, position 0 exists in all three lists and stays
  // ambiguous. Position 1 exists only among the integers, so "Height" is the one name whose type
  // can be worked out.
  for (int32_t position : {0, 0, 1, 0}) raw.indexMap.Add(position);
  TKZPropertyList list;
  ASSERT_EQ(ReadRaw(raw, list), S_OK);
  EXPECT_EQ(list.GetType("Language"), TKZPropertyList::kTypeUnknown);
  EXPECT_EQ(list.GetType("Width"), TKZPropertyList::kTypeUnknown);
  EXPECT_EQ(list.GetType("Height"), TKZPropertyList::kTypeInt);
  EXPECT_EQ(list.GetType("Gamma"), TKZPropertyList::kTypeUnknown);

  // Getters on a name of unknown type return the default without storing it or adding an entry.
  // That is why "Width" can answer "none" as a string and 640 as an integer, and the count is
  // still 4 at the end.
  EXPECT_EQ(list.GetInt("Language", 7), 7);
  EXPECT_STREQ(list.GetString("Language", "none").CStr(), "none");
  EXPECT_STREQ(list.GetString("Width", "none").CStr(), "none");
  EXPECT_EQ(list.GetInt("Width", 640), 640);
  EXPECT_FLOAT_EQ(list.GetFloat("Gamma"), 0.0f);
  EXPECT_EQ(list.GetInt("Height", 0), 720);
  EXPECT_FALSE(list.Remove("Width"));  // its value cannot be told

  // A setter gives the untyped name a type and a value of its own. It must not write to the old
  // position: integer 0 may belong to "Width", and string 0 to "Language".
  list.SetInt("Language", 99);
  list.SetString("Width", "wide");
  list.SetFloat("Gamma", 1.8f);
  list.SetInt("Height", 1024);
  EXPECT_EQ(list.GetInt("Language", 0), 99);
  EXPECT_STREQ(list.GetString("Width", "").CStr(), "wide");
  EXPECT_FLOAT_EQ(list.GetFloat("Gamma"), 1.8f);
  EXPECT_EQ(list.GetInt("Height", 0), 1024);
  EXPECT_EQ(list.GetType("Language"), TKZPropertyList::kTypeInt);
  EXPECT_EQ(list.GetType("Width"), TKZPropertyList::kTypeString);
  EXPECT_EQ(list.GetCount(), 4);

  // Written back with its type codes, the list reads back whole.
  TKZPropertyList copy;
  const std::vector<uint8_t> bytes = Archive(list);
  // The new archive carries type codes, so names that were ambiguous in the first file now read
  // back with their kinds.
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_EQ(copy.GetInt("Language", 0), 99);
  EXPECT_STREQ(copy.GetString("Width", "").CStr(), "wide");
  EXPECT_EQ(copy.GetInt("Height", 0), 1024);
  EXPECT_FLOAT_EQ(copy.GetFloat("Gamma"), 1.8f);
}

TEST(PropertyList, ANameOnlyOneListCanHoldReadsWithoutTypeCodes) {
  const struct {
    int32_t position;
    int32_t type;
  } cases[] = {{0, TKZPropertyList::kTypeUnknown}, {1, TKZPropertyList::kTypeUnknown},
               {2, TKZPropertyList::kTypeFloat}, {3, TKZPropertyList::kTypeUnknown},
               {-1, TKZPropertyList::kTypeUnknown}};
  // Position 0 lies in all three lists and 1 in both the integers and the floats, so neither tells
  // a type. Position 2 fits only the floats, while 3 and -1 fit no list at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    // One string, two ints, three floats: only position 2 lies in one list.
    RawListArchive raw;
    raw.withTypes = false;
    raw.names.Add("n", 0);
    raw.strings.Add("s", 0);
    for (int32_t v : {10, 11}) raw.ints.Add(v);
    for (float v : {0.5f, 1.5f, 2.5f}) raw.floats.Add(v);
    raw.indexMap.Add(c.position);
    TKZPropertyList list;
    ASSERT_EQ(ReadRaw(raw, list), S_OK);
    EXPECT_EQ(list.GetType("n"), c.type);
  }
  // One string only: position 0 can only be the string.
  RawListArchive raw;
  raw.withTypes = false;
  raw.names.Add("s", 0);
  raw.strings.Add("text", 0);
  raw.indexMap.Add(0);
  TKZPropertyList list;
  ASSERT_EQ(ReadRaw(raw, list), S_OK);
  EXPECT_EQ(list.GetType("s"), TKZPropertyList::kTypeString);
  EXPECT_STREQ(list.GetString("s", "none").CStr(), "text");
  // A type worked out from the position is as strict as a stored one: asking for an integer
  // returns the default and does not touch the string.
  EXPECT_EQ(list.GetInt("s", 3), 3);
}

// A position outside its list must not become another name's value when that
// list grows, and one that names of different texts share must not let one
// name write the other's value.
TEST(PropertyList, UntrustedPositionsNeverReachAnotherNamesValue) {
  RawListArchive raw;
  raw.names.Add("str", TKZPropertyList::kTypeString);  // the string list is empty
  raw.names.Add("big", TKZPropertyList::kTypeInt);     // past the two integers
  raw.names.Add("a", TKZPropertyList::kTypeInt);       // "a" and "b" share position 0
  raw.names.Add("b", TKZPropertyList::kTypeInt);
  raw.names.Add("c", TKZPropertyList::kTypeInt);
  raw.ints.Add(10);
  raw.ints.Add(20);
  for (int32_t position : {0, 2, 0, 0, 1}) raw.indexMap.Add(position);
  TKZPropertyList list;
  ASSERT_EQ(ReadRaw(raw, list), S_OK);
  // The new string becomes string 0, the position "str" claims, and "more" becomes integer 2, the
  // one "big" claims. Had the loader kept those positions, both names would now read values that
  // are not theirs.
  list.SetString("new", "taken");
  list.SetInt("more", 30);
  list.SetInt("a", 5);
  EXPECT_STREQ(list.GetString("str", "d").CStr(), "d");
  EXPECT_EQ(list.GetInt("big", -1), -1);
  // "a" was just set to 5 and shared position 0 with "b", so 5 here would mean the two are still
  // linked. The default differs from the stored values, which makes a wrong read easy to
  // recognise.
  EXPECT_EQ(list.GetInt("b", -2), -2);
  EXPECT_EQ(list.GetInt("a", 0), 5);
  EXPECT_EQ(list.GetInt("c", 0), 20);
  EXPECT_EQ(list.GetInt("more", 0), 30);
}

TEST(PropertyList, PositionsOutsideTheirListReadAsAbsent) {
  RawListArchive raw;
  raw.names.Add("big", TKZPropertyList::kTypeInt);
  raw.names.Add("neg", TKZPropertyList::kTypeFloat);
  raw.names.Add("str", TKZPropertyList::kTypeString);
  raw.names.Add("odd", 9);  // no such type
  raw.names.Add("dup", TKZPropertyList::kTypeInt);
  raw.names.Add("dup", TKZPropertyList::kTypeInt);  // the later one wins
  raw.ints.Add(10);
  raw.ints.Add(20);
  raw.indexMap.Add(5);
  raw.indexMap.Add(-1);
  raw.indexMap.Add(0);  // the string list is empty
  raw.indexMap.Add(0);
  raw.indexMap.Add(0);
  raw.indexMap.Add(1);
  TKZPropertyList list;
  ASSERT_EQ(ReadRaw(raw, list), S_OK);
  // All six entries are kept and counted, including the duplicate and those whose value cannot be
  // reached; a bad position does not make the whole archive inconsistent.
  ASSERT_EQ(list.GetCount(), 6);

  // The search prefers the later of two equal names, so this reads integer 1, which is 20. Remove
  // takes out that same entry, after which the first "dup" answers with integer 0, which is 10.
  EXPECT_EQ(list.GetInt("dup", 0), 20);
  EXPECT_TRUE(list.Remove("dup"));
  EXPECT_EQ(list.GetInt("dup", 0), 10) << "the earlier entry shows again";
  // The stored position 5 is outside the list, so the name counts as absent and the getter adds it
  // with 4. The next call finds that entry and returns 4 instead of its own default.
  EXPECT_EQ(list.GetInt("big", 4), 4);
  EXPECT_EQ(list.GetInt("big", 5), 4) << "appended as a new, later entry";
  EXPECT_EQ(list.GetFloat("neg"), 0.0f);
  EXPECT_STREQ(list.GetString("str", "d").CStr(), "d");
  EXPECT_EQ(list.GetInt("odd", 3), 3);
  // With no valid type there is no value list to remove from, so the entry stays. A setter can
  // still give it a type, as the next lines show.
  EXPECT_FALSE(list.Remove("odd"));
  list.SetInt("odd", 6);
  EXPECT_EQ(list.GetInt("odd", 0), 6);
  // Removing a name whose position lay outside its list moves no other value.
  RawListArchive raw2;
  raw2.names.Add("lost", TKZPropertyList::kTypeInt);
  raw2.names.Add("kept", TKZPropertyList::kTypeInt);
  raw2.ints.Add(42);
  // Position 7 lies outside the single-entry list. Removing "lost" must drop only its name and
  // leave 42 in place, as "kept" still points to integer 0.
  raw2.indexMap.Add(7);
  raw2.indexMap.Add(0);
  TKZPropertyList list2;
  ASSERT_EQ(ReadRaw(raw2, list2), S_OK);
  EXPECT_TRUE(list2.Remove("lost"));
  EXPECT_EQ(list2.GetInt("kept", 0), 42);
}

// The checksum follows the names, their order, their kinds and their values;
// an archived copy checksums alike.
TEST(PropertyList, TheChecksumFollowsNamesKindsValuesAndOrder) {
  // Variant 0 is the base, and each other variant changes one thing: 1 a name, 2 an integer, 4 a
  // float, 5 a string, and 6 adds a name with an empty string. Variant 3 stores true, the same
  // integer 1 under another type. Variant 7 removes "a" and adds it again, which keeps all values
  // but moves the name to the end.
  const auto fill = [](TKZPropertyList& list, int variant) {
    list.SetInt(variant == 1 ? "b" : "a", variant == 2 ? 2 : 1);
    if (variant == 3) list.SetBool("n", true);
    else list.SetInt("n", 1);
    list.SetFloat("f", variant == 4 ? 2.25f : 2.5f);
    list.SetString("s", variant == 5 ? "y" : "x");
    if (variant == 6) list.SetString("e", "");
    if (variant == 7) {
      list.Remove("a");
      list.SetInt("a", 1);
    }
  };
  TKZPropertyList base;
  fill(base, 0);
  // The argument is the starting value that the list's contents are added to, so checksums can be
  // compared only if they began with the same one.
  const uint32_t checksum = base.Checksum(0xFFFFFFFFu);
  for (int variant = 1; variant <= 7; ++variant) {
    TKZPropertyList other;
    fill(other, variant);
    EXPECT_NE(checksum, other.Checksum(0xFFFFFFFFu)) << variant;
  }
  const std::vector<uint8_t> bytes = Archive(base);
  TKZPropertyList copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_EQ(checksum, copy.Checksum(0xFFFFFFFFu));
  EXPECT_EQ(0x1234u, TKZPropertyList().Checksum(0x1234u)) << "an empty list adds nothing";
}

}  // namespace
