/*
 * Checks how language sheets in spreadsheet XML become dictionaries, from memory, from disc and in
 * enciphered form, and how regional settings are read. Small builders put together sheets as
 * strings; the fixture feeds them to a manager and looks at the resulting items, names and error
 * messages. The language must be set before a sheet is loaded, because it decides which column
 * gives the translation. Error collection stays open throughout, and reading the messages closes
 * and reopens it. The tests at the end cover the regional manager, including its process-wide
 * instance.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/Storage/EDataBuffer.h"
#include "base/Text/EDictionary.h"
#include "base/Text/ELanguageFile.h"
#include "base/Text/EXml.h"
#include "testsupport/TempGameFolder.h"

namespace {

std::u16string LanguageFileText(const TELocalizedString& s) { return s.GetWideText() ? s.GetWideText() : u""; }

// --- Spreadsheet text -------------------------------------------------------

std::string Cell(const std::string& text) { return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>"; }
// The ss:Index attribute counts from 1, so index 4 means the fourth column, which is position 3
// when counting from 0.
std::string IndexCell(int index, const std::string& text) {
  return "<Cell ss:Index=\"" + std::to_string(index) + "\"><Data ss:Type=\"String\">" + text + "</Data></Cell>";
}
// A cell element with no Data child, which is not the same as a cell whose Data is empty.
std::string EmptyCell() { return "<Cell ss:StyleID=\"s1\"></Cell>"; }
// The tag can be changed to write a prefixed row such as "ss:Row".
std::string Row(std::initializer_list<std::string> cells, const char* tag = "Row") {
  std::string row = std::string("<") + tag + ">";
  for (const std::string& cell : cells) row += cell;
  return row + "</" + tag + ">\n";
}
std::string Workbook(std::initializer_list<std::string> rows, const char* encoding = "UTF-8") {
  std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                     "\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
                     "<Worksheet ss:Name=\"Texts\"><Table>\n";
  for (const std::string& row : rows) text += row;
  return text + "</Table></Worksheet></Workbook>\n";
}
// The column titles are matched by their text: the scene and text ids form the key, "TEXT /
// SPEECH" holds the native text, and a column named after the language holds the translation.
std::string StandardHeader() {
  return Row({Cell("NOTE"), Cell("SCENE ID"), Cell("TEXT ID"), Cell("TEXT / SPEECH"), Cell("GERMAN")});
}
// Name row, header, two texts.
std::string CoreSheet() {
  return Workbook({Row({Cell("Core")}), StandardHeader(),
                   Row({Cell(""), Cell("Menu"), Cell("Start"), Cell("Start game"), Cell("Spiel starten")}),
                   Row({Cell(""), Cell("Menu"), Cell("Quit"), Cell("Quit"), Cell("Beenden")})});
}

// The temporary game folder base supplies the folder in which MakeFile and MakeFolder place files,
// and which the manager's relative paths then reach.
class LanguageFile : public ::testing::Test, protected testsupport::TempGameFolder {
 protected:
  void SetUp() override {
    manager_ = new TEDictionaryManager;
    // Errors reported outside a collection are dropped, so it has to be open before the first
    // load.
    manager_->BeginErrorCollection();
  }
  void TearDown() override { manager_->Release(); }

  // Loads a sheet held in memory in the given language.
  TEString Load(const std::string& sheet, const char* language = "GERMAN", bool automaticIds = false) {
    manager_->SetLanguage(language);
    return manager_->LoadDictionaryFromMemory(sheet.c_str(), static_cast<int32_t>(sheet.size()), true, "sheet",
                                              automaticIds);
  }
  std::u16string Look(const char* key) {
    TELocalizedString out;
    manager_->Lookup(key, out);
    return LanguageFileText(out);
  }
  // The messages reported since the last call.
  std::vector<std::string> Errors() {
    TEDictionaryErrorList list;
    manager_->EndErrorCollection(list);
    manager_->BeginErrorCollection();
    std::vector<std::string> messages;
    for (int32_t i = 0; i < list.GetCount(); ++i) messages.emplace_back(list.Get(i).message.CStr());
    return messages;
  }
  // The dictionary loaded last (not the manager's own).
  TEDictionary* Last() {
    return manager_->GetDictionaryCount() > 1 ? manager_->GetDictionary(manager_->GetDictionaryCount() - 1)
                                              : nullptr;
  }
  static std::vector<uint8_t> Enciphered(const std::string& text, uint8_t keyStart) {
    TEDataBuffer image;
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded here and the function goes on.
    EXPECT_EQ(EncipherLanguageText(text.c_str(), static_cast<int32_t>(text.size()), keyStart, image), S_OK);
    return std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetSize());
  }

  TEDictionaryManager* manager_ = nullptr;
};

// ---------------------------------------------------------------------------
// Sheet layout

TEST_F(LanguageFile, RowsBecomeLowerCaseKeysWithNativeAndTranslation) {
  // The dictionary's name keeps the case of the sheet, while the keys made from it are lowered.
  EXPECT_STREQ(Load(CoreSheet()).CStr(), "Core");
  ASSERT_NE(Last(), nullptr);
  EXPECT_FALSE(Last()->IsNative());
  EXPECT_TRUE(Last()->IsResident());
  EXPECT_EQ(Last()->GetItemCount(), 2);
  EXPECT_EQ(Look("CORE@MENU@START"), u"Spiel starten");
  const TEDictionaryItem item = manager_->FindItem("core@menu@quit");
  EXPECT_STREQ(item.key.CStr(), "core@menu@quit");
  EXPECT_EQ(LanguageFileText(item.native), u"Quit");
  EXPECT_EQ(LanguageFileText(item.translation), u"Beenden");
  EXPECT_FALSE(item.hasSpeech);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LanguageFile, EnglishOrNoLanguageMarksTheDictionaryNative) {
  // Both names mean that the native text is the one to show. The parser is called directly here,
  // so the language is an argument and not the manager's setting.
  for (const char* language : {"ENGLISH", ""}) {
    auto* dictionary = new TEDictionary;
    dictionary->SetOwner(manager_);
    const std::string sheet = CoreSheet();
    ParseLanguageText("sheet", static_cast<int32_t>(sheet.size()), dictionary, sheet.c_str(), false, language);
    EXPECT_TRUE(dictionary->IsNative()) << language;
    dictionary->Release();
  }
  Load(CoreSheet(), "ENGLISH");
  EXPECT_EQ(Look("core@menu@start"), u"Start game");
}

TEST_F(LanguageFile, FirstRowMayBeTheHeaderToo) {
  // One row serves as both name row and header: the first cell names the area and the others are
  // column titles.
  Load(Workbook({Row({Cell("CORE"), Cell("SCENE ID"), Cell("TEXT ID"), Cell("TEXT / SPEECH"), Cell("GERMAN")}),
                 Row({Cell("x"), Cell("s"), Cell("t"), Cell("native"), Cell("deutsch")})}));
  ASSERT_NE(Last(), nullptr);
  EXPECT_STREQ(Last()->GetName().CStr(), "CORE");
  EXPECT_EQ(Look("core@s@t"), u"deutsch");
}

TEST_F(LanguageFile, RowsBeforeTheHeaderAndPrefixedRowsAreNotRead) {
  // Of the three text rows one loads. The "early" row stands before the header, and the "ss:Row"
  // element is not accepted as a row because its tag has to be plain "Row".
  Load(Workbook({Row({Cell("Area")}),
                 Row({Cell(""), Cell("s"), Cell("early"), Cell("Lower case"), Cell("X")}),  // not a header
                 StandardHeader(), Row({Cell(""), Cell("s"), Cell("a"), Cell("A"), Cell("Ä")}),
                 Row({Cell(""), Cell("s"), Cell("b"), Cell("B"), Cell("Ö")}, "ss:Row")}));
  ASSERT_NE(Last(), nullptr);
  EXPECT_EQ(Last()->GetItemCount(), 1);
  EXPECT_EQ(Look("area@s@a"), u"\u00c4");
  EXPECT_EQ(Last()->FindItem("area@s@early"), nullptr);
  EXPECT_EQ(Last()->FindItem("area@s@b"), nullptr);
}

TEST_F(LanguageFile, HeaderGapsShiftLaterColumnsWhileEntryCellsHonourIndex) {
  // The header's first cell has no Data, so its columns count from the
  // second cell; entry rows count every cell.
  Load(Workbook({Row({Cell("Gap")}),
                 Row({EmptyCell(), Cell("SCENE ID"), Cell("TEXT ID"), Cell("TEXT / SPEECH"), Cell("GERMAN")}),
                 Row({Cell("s"), Cell("t"), Cell("native"), Cell("deutsch"), Cell("spare")}),
                 Row({IndexCell(1, "s"), IndexCell(2, "u"), IndexCell(4, "moved")})}));
  EXPECT_EQ(Look("gap@s@t"), u"deutsch");
  EXPECT_EQ(Look("gap@s@u"), u"moved");
}

TEST_F(LanguageFile, AutomaticTextIdsForRowsWithoutTheirCell) {
  const std::string sheet =
      Workbook({Row({Cell("Auto")}),
                Row({Cell("X"), Cell("SCENE ID"), Cell("TEXT / SPEECH"), Cell("GERMAN"), Cell("TEXT ID")}),
                Row({Cell(""), Cell("s"), Cell("zero"), Cell("null")}),
                Row({Cell(""), Cell("s"), Cell("one"), Cell("eins")}),
                Row({Cell(""), Cell("s"), Cell("named"), Cell("benannt"), Cell("name")}),
                Row({Cell(""), Cell("s"), Cell("two"), Cell("zwei")})});
  // Rows without an id take 0, 1 and 2 in order. The row with the id "name" uses up no number, so
  // the next free id is 3.
  Load(sheet, "GERMAN", true);
  EXPECT_EQ(Look("auto@s@0"), u"null");
  EXPECT_EQ(Look("auto@s@1"), u"eins");
  EXPECT_EQ(Look("auto@s@name"), u"benannt");
  EXPECT_EQ(Look("auto@s@2"), u"zwei");
  EXPECT_EQ(Last()->GetNextTextId(), 3);

  // The first loaded dictionary wins a lookup, so the old one has to go before the same sheet is
  // read with numbering off. Then the rows without an id are skipped and one item is left.
  manager_->UnloadDictionary("Auto");
  Load(sheet, "GERMAN", false);
  ASSERT_NE(Last(), nullptr);
  EXPECT_EQ(Last()->GetItemCount(), 1);
}

// Two cases that are easy to confuse. If the language has a column but the row has no text in it,
// the key itself becomes the translation, which makes the gap visible on screen. If the sheet has
// no column for the language, there is no translation and the lookup falls back to the native
// text.
TEST_F(LanguageFile, MissingLanguageCellGivesTheKeyAndNoColumnGivesNoTranslation) {
  const std::string sheet = Workbook({Row({Cell("Core")}), StandardHeader(),
                                      Row({Cell(""), Cell("s"), Cell("short"), Cell("Native")}),
                                      Row({Cell(""), Cell("s"), Cell("empty"), Cell("Native"), EmptyCell()})});
  Load(sheet, "GERMAN");
  EXPECT_EQ(Look("core@s@short"), u"core@s@short");
  EXPECT_EQ(Look("core@s@empty"), u"core@s@empty");

  manager_->UnloadDictionary("Core");
  Load(sheet, "FRENCH");
  EXPECT_FALSE(manager_->FindItem("core@s@short").HasTranslation());
  EXPECT_EQ(Look("core@s@short"), u"Native");
}

TEST_F(LanguageFile, RowsWithoutIdsOrHeaderColumnsAreSkipped) {
  Load(Workbook({Row({Cell("Core")}), StandardHeader(),
                 Row({Cell(""), Cell(""), Cell("t"), Cell("no scene")}),
                 Row({Cell(""), Cell("s"), Cell(""), Cell("no id")}), Row({Cell("")}),
                 Row({Cell(""), Cell("s"), Cell("dup"), Cell("first")}),
                 Row({Cell(""), Cell("s"), Cell("dup"), Cell("second")})}),
       "ENGLISH");
  ASSERT_NE(Last(), nullptr);
  EXPECT_EQ(Last()->GetItemCount(), 2) << "only the duplicate key's two rows";
  EXPECT_EQ(Look("core@s@dup"), u"first");

  // Without "TEXT / SPEECH" the rows load without native text.
  Load(Workbook({Row({Cell("NoNative")}), Row({Cell("A"), Cell("SCENE ID"), Cell("TEXT ID"), Cell("B"), Cell("GERMAN")}),
                 Row({Cell(""), Cell("s"), Cell("t"), Cell("b"), Cell("Deutsch")})}),
       "GERMAN");
  const TEDictionaryItem item = manager_->FindItem("nonative@s@t");
  EXPECT_FALSE(item.HasNative());
  EXPECT_EQ(LanguageFileText(item.translation), u"Deutsch");

  // Without "SCENE ID" nothing loads, and an empty dictionary is not added.
  const int32_t count = manager_->GetDictionaryCount();
  Load(Workbook({Row({Cell("Bad")}), Row({Cell("A"), Cell("B"), Cell("TEXT ID"), Cell("TEXT / SPEECH"), Cell("C")}),
                 Row({Cell(""), Cell("s"), Cell("t"), Cell("x"), Cell("y")})}));
  EXPECT_EQ(manager_->GetDictionaryCount(), count);
}

TEST_F(LanguageFile, CellTextsJoinPiecesAndDecodeReferences) {
  Load(Workbook({Row({Cell("Core")}), StandardHeader(),
                 Row({Cell(""), Cell("s"), Cell("rich"),
                      "<Cell><ss:Data>Fire<Font>and</Font>Ice</ss:Data></Cell>"}),
                 Row({Cell(""), Cell("s"), Cell("refs"), Cell("Caf&#233; &amp;#65; &#8230;")})}),
       "ENGLISH");
  EXPECT_EQ(Look("core@s@rich"), u"Fire and Ice");
  EXPECT_EQ(Look("core@s@refs"), u"Caf\u00e9 A ...");

  // An empty node is a valid argument to these helpers. It gives a string with no wide text at
  // all, or another empty node, even for a negative index.
  TELocalizedString none = GetNodeText(XmlTreeNode());
  EXPECT_EQ(none.GetWideText(), nullptr);
  EXPECT_TRUE(GetCellData(XmlTreeNode(), 0).IsEmpty());
  EXPECT_TRUE(GetSpreadsheetChild(XmlTreeNode(), "Row", -1).IsEmpty());
}

TEST_F(LanguageFile, LegacyEncodedSheetsReadInTheirCodePage) {
  // The single byte E9 is an accented e in windows-1252 but not valid UTF-8 on its own, so the
  // result depends on the encoding declared in the sheet.
  Load(Workbook({Row({Cell("Core")}), StandardHeader(), Row({Cell(""), Cell("s"), Cell("t"), Cell("Caf\xE9")})},
                "windows-1252"),
       "ENGLISH");
  EXPECT_EQ(Look("core@s@t"), u"Caf\u00e9");
}

TEST_F(LanguageFile, SpeechFlagFollowsTheSpeechFile) {
  // The folders are the manager's language and the area part of the key. The second text has no
  // such file, and its flag stays false.
  MakeFile("Language/GERMAN/core/core@menu@start.mp3");
  Load(CoreSheet(), "GERMAN");
  EXPECT_TRUE(manager_->FindItem("core@menu@start").hasSpeech);
  EXPECT_FALSE(manager_->FindItem("core@menu@quit").hasSpeech);
}

// ---------------------------------------------------------------------------
// Broken input

TEST_F(LanguageFile, UnparsableMemoryTextReportsBothMessages) {
  // Well-formed XML with the wrong root element, so the failure comes from looking for the
  // workbook and not from the syntax.
  const std::string noWorkbook = "<Other><Row/></Other>";
  EXPECT_STREQ(Load(noWorkbook).CStr(), "");
  EXPECT_EQ(manager_->GetDictionaryCount(), 1);
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 2u);
  // The position after " L:" is copied from the actual message, so the wording and the error text
  // are compared but the reported location is left open.
  EXPECT_EQ(errors[0], std::string("Packed XML data (\"sheet\") could not be parsed! Error was: ") +
                           XmlErrorText(kXmlErrorFirstTagNotFound) + " L:" +
                           errors[0].substr(errors[0].find(" L:") + 3));
  EXPECT_EQ(errors[1], "XML data (\"sheet\") could not be parsed!");

  Load(std::string(""));
  EXPECT_TRUE(Errors().empty()) << "an empty text is not parsed at all";
}

TEST_F(LanguageFile, EveryTruncationOfASheetIsSafe) {
  const std::string sheet = CoreSheet();
  // Runs from an empty input up to the end of the sheet. For n = 0 the vector's data pointer may
  // be null, and the parser must cope with that as well.
  for (size_t n = 0; n <= sheet.size(); n += 3) {
    // Exactly n bytes without a terminator behind them.
    std::vector<char> bytes(sheet.begin(), sheet.begin() + static_cast<std::ptrdiff_t>(n));
    auto* dictionary = new TEDictionary;
    dictionary->SetOwner(manager_);
    // The size is the one limit the parser has, since no terminator follows the last byte. Reading
    // further would leave the vector's block.
    ParseLanguageText("cut", static_cast<int32_t>(n), dictionary, bytes.data(), true, "GERMAN");
    // A cut sheet may lose texts but must not yield more than the two it was made from.
    EXPECT_LE(dictionary->GetItemCount(), 2);
    dictionary->Release();
  }
  std::vector<char> whole(sheet.begin(), sheet.end());
  auto* dictionary = new TEDictionary;
  dictionary->SetOwner(manager_);
  // The full sheet, still without a terminator, must give both items. This shows that the loop
  // above did not pass merely because nothing was ever read.
  ParseLanguageText("whole", static_cast<int32_t>(whole.size()), dictionary, whole.data(), false, "GERMAN");
  EXPECT_EQ(dictionary->GetItemCount(), 2);
  dictionary->Release();
}

TEST_F(LanguageFile, DiscErrorsCarryTheReaderCode) {
  // Three different causes: a file without bytes, readable XML with the wrong root element, and a
  // folder where a file is expected. The last is reported as not found, although something exists
  // at that path.
  MakeFile("Language/empty.xml", "");
  MakeFile("Language/other.xml", "<Other>text</Other>");
  MakeFolder("Language/folder.xml");
  struct Case {
    const char* path;
    int32_t code;
  };
  for (const Case& c : {Case{"Language\\empty.xml", kXmlErrorNoData}, Case{"Language\\other.xml", kXmlErrorFirstTagNotFound},
                        Case{"Language\\folder.xml", kXmlErrorFileNotFound}}) {
    manager_->LoadDictionaryFile(c.path, false);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << c.path;
    const std::string expected = std::string("XML data from disc (\"") + c.path +
                                 "\") could not be parsed! Error was: " + XmlErrorText(c.code) + ".";
    // Only the beginning is compared, because the message may continue after the error text.
    EXPECT_EQ(errors[0].substr(0, expected.size()), expected);
  }
  manager_->LoadDictionaryFile("Language\\missing.xml", false);
  EXPECT_TRUE(Errors().empty()) << "a missing file is skipped silently";
  EXPECT_EQ(manager_->GetDictionaryCount(), 1);
}

// ---------------------------------------------------------------------------
// Files

TEST_F(LanguageFile, SameFileLoadedTwiceIsKeptOnceWhileTheGenerationRises) {
  MakeFile("Language/Core.xml", CoreSheet());
  EXPECT_STREQ(manager_->LoadDictionaryFile("Language\\Core.xml", false).CStr(), "Core");
  EXPECT_EQ(manager_->GetGeneration(), 1);
  // The path differs in case alone, so the new dictionary is refused as a repeat of the same file.
  // The call still returns the name and raises the generation, and the first spelling of the path
  // is the one kept.
  EXPECT_STREQ(manager_->LoadDictionaryFile("language\\CORE.XML", false).CStr(), "Core");
  EXPECT_EQ(manager_->GetGeneration(), 2);
  ASSERT_EQ(manager_->GetDictionaryCount(), 2);
  const TEStringList& sources = Last()->GetSourceFiles();
  ASSERT_EQ(sources.GetCount(), 1);
  EXPECT_STREQ(sources.GetItem(0)->CStr(), "Language\\Core.xml");
}

TEST_F(LanguageFile, EncipheredTwinIsPreferredAndThePlainPathRecorded) {
  // The plain file names its area "Plain" and the enciphered one names it "Core", so the returned
  // name shows which of the two was read.
  MakeFile("Language/Core.xml", Workbook({Row({Cell("Plain")})}));
  const std::string twin = CoreSheet();
  ASSERT_EQ(WriteEncipheredFile("Language\\Core.8ld", twin.c_str(), 200), S_OK);
  EXPECT_STREQ(manager_->LoadDictionaryFile("Language\\Core.xml", false).CStr(), "Core");
  ASSERT_NE(Last(), nullptr);
  EXPECT_STREQ(Last()->GetSourceFiles().GetItem(0)->CStr(), "Language\\Core.xml");
  EXPECT_TRUE(Last()->IsResident());
  EXPECT_EQ(Look("core@menu@quit"), u"Quit") << "the manager's language is ENGLISH";
  EXPECT_TRUE(Errors().empty());
}

// A sheet of one area in two languages.
std::string TwoLanguageSheet(const std::string& area) {
  return Workbook({Row({Cell(area)}),
                   Row({Cell("NOTE"), Cell("SCENE ID"), Cell("TEXT ID"), Cell("TEXT / SPEECH"), Cell("GERMAN"),
                        Cell("FRENCH")}),
                   Row({Cell(""), Cell("s"), Cell("t"), Cell("Native " + area), Cell("Deutsch " + area),
                        Cell("Francais " + area)})});
}

// A language change reads every dictionary again from where it came: a
// file, a text given in memory (its block gone since) and an enciphered
// text, each in place; one whose file went keeps its texts.
TEST_F(LanguageFile, ReloadReadsEveryDictionaryAgainInTheNewLanguage) {
  MakeFile("Language/Disk.xml", TwoLanguageSheet("Disk"));
  manager_->SetLanguage("GERMAN");
  EXPECT_STREQ(manager_->LoadDictionaryFile("Language\\Disk.xml", false).CStr(), "Disk");
  {
    std::string block = TwoLanguageSheet("Mem");
    // The size includes the terminator here, unlike in Load, and both forms are accepted.
    EXPECT_STREQ(manager_->LoadDictionaryFromMemory(block.c_str(), static_cast<int32_t>(block.size()) + 1, true,
                                                    "C:\\Language\\Mem.xml", false)
                     .CStr(),
                 "Mem");
    // The caller's block is overwritten and then destroyed. A reload can succeed only if the
    // manager kept the text itself and not a pointer to this memory.
    block.assign(block.size(), 'x');
  }
  std::vector<uint8_t> image = Enciphered(TwoLanguageSheet("Sealed"), 5);
  manager_->LoadEncipheredDictionaryFromMemory(image.data(), static_cast<int32_t>(image.size()), "sealed");
  // The same check for the enciphered image, which is cleared after loading.
  image.assign(image.size(), 0);
  ASSERT_EQ(manager_->GetDictionaryCount(), 4);
  EXPECT_EQ(Look("disk@s@t"), u"Deutsch Disk");

  const int32_t generation = manager_->GetGeneration();
  manager_->SetLanguage("FRENCH");
  // SetLanguage by itself does not read any sheet again, so the German texts would stay until this
  // call.
  manager_->Reload();
  EXPECT_GT(manager_->GetGeneration(), generation);
  EXPECT_EQ(Look("disk@s@t"), u"Francais Disk");
  EXPECT_EQ(Look("mem@s@t"), u"Francais Mem");
  EXPECT_EQ(Look("sealed@s@t"), u"Francais Sealed");
  ASSERT_EQ(manager_->GetDictionaryCount(), 4);
  EXPECT_STREQ(manager_->GetDictionary(1)->GetName().CStr(), "Disk") << "the lookup order stays";
  EXPECT_STREQ(manager_->GetDictionary(2)->GetName().CStr(), "Mem");
  // The enciphered text was loaded as not resident, and a reload keeps that state as well as the
  // position in the list.
  EXPECT_FALSE(manager_->GetDictionary(3)->IsResident());

  // With its file gone, "Disk" cannot follow the change to GERMAN and goes on showing French,
  // while "Mem" is read from the kept text and does change.
  std::remove(Host("Language/Disk.xml").c_str());
  manager_->SetLanguage("GERMAN");
  manager_->Reload();
  EXPECT_EQ(Look("disk@s@t"), u"Francais Disk") << "a source that no longer reads keeps its texts";
  EXPECT_EQ(Look("mem@s@t"), u"Deutsch Mem");
  manager_->UnloadDictionary("Mem");
  EXPECT_FALSE(manager_->FindItem("mem@s@t").HasNative()) << "a reloaded dictionary unloads by its name";
}

TEST_F(LanguageFile, EncipheringRoundTripsForEveryKeyStart) {
  const std::string text = CoreSheet();
  for (int keyStart = 0; keyStart < 16; ++keyStart) {
    std::vector<uint8_t> image = Enciphered(text, static_cast<uint8_t>(keyStart));
    // The image is six bytes longer than the text: four for the signature, one more before the
    // text, which starts at offset 5, and one after it.
    ASSERT_EQ(image.size(), text.size() + 6);
    EXPECT_EQ(std::memcmp(image.data(), kLanguageFileSignature, 4), 0);
    EXPECT_NE(std::memcmp(image.data() + 5, text.data(), 16), 0);
    // Works in place on the same bytes. Afterwards the last byte is 0, so the text from offset 5
    // on is a terminated string.
    ASSERT_TRUE(DecipherLanguageBytes(image.data(), static_cast<int32_t>(image.size())));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data()) + 5, text.size()), text);
    EXPECT_EQ(image.back(), 0);
  }
}

TEST_F(LanguageFile, EncipheredMemoryLoadIsNotResident) {
  std::vector<uint8_t> image = Enciphered(CoreSheet(), 3);
  EXPECT_STREQ(
      manager_->LoadEncipheredDictionaryFromMemory(image.data(), static_cast<int32_t>(image.size()), "mem").CStr(),
      "Core");
  ASSERT_NE(Last(), nullptr);
  EXPECT_FALSE(Last()->IsResident());
  // An enciphered text from memory is dropped here, whereas the enciphered file loaded from disc
  // in the earlier test is marked resident.
  manager_->DropNonResidentDictionaries();
  EXPECT_EQ(manager_->GetDictionaryCount(), 1);
}

TEST_F(LanguageFile, BrokenEncipheredFiles) {
  std::vector<uint8_t> wrong = Enciphered(CoreSheet(), 0);
  // Changing one bit of the signature is enough for the file to be refused.
  wrong[0] ^= 1;
  // Five bytes are one short of the smallest valid image. The explicit length gives the string its
  // exact size.
  MakeFile("Language/short.8ld", std::string("V2LD\x01", 5));
  MakeFile("Language/wrong.8ld", std::string(wrong.begin(), wrong.end()));
  // A folder with the file's name exists but cannot be opened for reading, which has a message of
  // its own and is not treated as missing.
  MakeFolder("Language/locked.8ld");
  // Six bytes are the signature, the byte after it and the one behind the text, so the text has
  // length zero. That is valid and adds no dictionary.
  MakeFile("Language/blank.8ld", std::string("V2LD\x01\x5A", 6));
  struct Case {
    const char* path;
    const char* message;
  };
  // The loads ask for .xml paths that do not exist, while the messages name the .8ld files: the
  // enciphered twin is looked for under the same base name.
  for (const Case& c : {Case{"Language\\short.xml", "Encrypted XML file (\"Language\\short.8ld\") is of an incorrect length!"},
                        Case{"Language\\wrong.xml", "Encrypted XML file (\"Language\\wrong.8ld\") has a corrupted error."},
                        Case{"Language\\locked.xml",
                             "Encrypted XML file (\"Language\\locked.8ld\") does exist but could not be read!"}}) {
    manager_->LoadDictionaryFile(c.path, false);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << c.path;
    EXPECT_EQ(errors[0], c.message);
  }
  manager_->LoadDictionaryFile("Language\\blank.xml", false);
  EXPECT_TRUE(Errors().empty()) << "a file of header and filler holds an empty text";
  EXPECT_EQ(manager_->GetDictionaryCount(), 1);

  auto* dictionary = new TEDictionary;
  // Errors reach the queue of the owning manager, so without an owner the two messages below would
  // not arrive there. They also outlive the dictionary, which is released before they are read.
  dictionary->SetOwner(manager_);
  // A null block is reported as an error even though a length of 100 is claimed. The next call
  // gives five real bytes, again one too few.
  DecipherLanguageText(nullptr, dictionary, 100, false, "null", "");
  uint8_t five[5] = {'V', '2', 'L', 'D', 0};
  DecipherLanguageText(five, dictionary, 5, false, "five", "");
  dictionary->Release();
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "Encrypted XML file (\"five\") is of an incorrect length!");
}

TEST_F(LanguageFile, ConfigDictionaryComesFromTheAppsFolder) {
  MakeFolder("Language/apps");
  // The folder has to exist before the file can be written into it.
  ASSERT_EQ(WriteEncipheredFile(kConfigLanguageFile, CoreSheet().c_str(), 9), S_OK);
  manager_->SetLanguage("GERMAN");
  EXPECT_STREQ(manager_->LoadConfigDictionary().CStr(), "Core");
  EXPECT_EQ(Look("core@menu@start"), u"Spiel starten");

  // Its rows need their own text ids: none are numbered for a row without.
  manager_->UnloadDictionary("Core");
  const std::string sheet =
      Workbook({Row({Cell("Core")}),
                Row({Cell("X"), Cell("SCENE ID"), Cell("TEXT / SPEECH"), Cell("GERMAN"), Cell("TEXT ID")}),
                Row({Cell(""), Cell("menu"), Cell("unnamed"), Cell("namenlos")}),
                Row({Cell(""), Cell("menu"), Cell("Quit"), Cell("Beenden"), Cell("quit")})});
  ASSERT_EQ(WriteEncipheredFile(kConfigLanguageFile, sheet.c_str(), 9), S_OK);
  EXPECT_STREQ(manager_->LoadConfigDictionary().CStr(), "Core");
  EXPECT_EQ(Look("core@menu@quit"), u"Beenden");
  ASSERT_NE(Last(), nullptr);
  // The row with the id "quit" is the one that loads. Had numbering been on, the unnamed row would
  // have made it two.
  EXPECT_EQ(Last()->GetItemCount(), 1);
}

// ---------------------------------------------------------------------------
// Regional settings

TEST_F(LanguageFile, RegionalSettingsFallBackToEnglish) {
  TERegionalManager regional;
  EXPECT_EQ(regional.GetClassId(), 0x40004Bu);
  EXPECT_TRUE(regional.IsStandardOrder());
  // No settings file exists yet, not even the English one, so there is nothing to fall back to.
  EXPECT_EQ(regional.Load("", "GERMAN"), E_FAIL);

  MakeFile("Language/ENGLISH/LanguageSettings.ini", "LocaleId = 1033\n");
  // The setting's name is matched without regard to case, the spaces around "=" are optional, and
  // a line starting with "#" is skipped.
  MakeFile("Language/GERMAN/LanguageSettings.ini", "# German\nlocaleid=1031\n");
  MakeFile("Language/FRENCH/LanguageSettings.ini", "LocaleId = fr\n");
  EXPECT_EQ(regional.Load("", "GERMAN"), S_OK);
  EXPECT_EQ(regional.GetValue(), 1031.0f);
  EXPECT_TRUE(regional.IsLoaded());
  // There is no Polish file, so the English one is read and gives 1033.
  EXPECT_EQ(regional.Load("C:\\", "POLISH"), S_OK);
  EXPECT_EQ(regional.GetValue(), 1033.0f);
  // The fallback covers a missing file, not a bad one. The French file exists but "fr" is not a
  // number, so the load fails and also clears the 1033 of the previous load.
  EXPECT_EQ(regional.Load("", "FRENCH"), E_FAIL);
  EXPECT_FALSE(regional.IsLoaded());
  EXPECT_EQ(regional.GetValue(), 0.0f);
}

TEST(RegionalManager, ProcessWideInstanceAndSwappedButtons) {
  // Start from no instance; one made by the base library's start-up comes back afterwards.
  const bool existed = GetRegionalManager() != nullptr;
  ReleaseRegionalManager();
  ASSERT_EQ(GetRegionalManager(), nullptr);
  // Without an instance the answer is false, so callers may ask before the manager has been
  // created.
  EXPECT_FALSE(IsOKCancelSwapped());
  CreateRegionalManager();
  ASSERT_NE(GetRegionalManager(), nullptr);
  EXPECT_FALSE(IsOKCancelSwapped());
  // The swap is the opposite of the standard order. It belongs to the instance, so releasing that
  // brings the answer back to false.
  GetRegionalManager()->SetStandardOrder(false);
  EXPECT_TRUE(IsOKCancelSwapped());
  ReleaseRegionalManager();
  EXPECT_EQ(GetRegionalManager(), nullptr);
  EXPECT_FALSE(IsOKCancelSwapped());
  // The instance is shared by the whole process, so later tests should find one if there was one
  // before.
  if (existed) CreateRegionalManager();
}

}  // namespace
