/*
 * Checks how a dictionary manager resolves text keys, orders and drops its dictionaries, queues
 * errors and chooses the heap for its data. Small helpers build dictionaries by hand, pass them to
 * the manager and give up their own references, so the manager decides what stays alive. The
 * fixture gives its tests a fresh manager, and Look turns a lookup into a plain string that can be
 * compared. The heap and thread tests make their own managers, because they must control when the
 * manager is released relative to local heaps and running threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "base/Text/EDictionary.h"
#include "base/Memory/EHeap.h"
#include "base/Text/ELocalizedString.h"

namespace {

// A string without wide text gives a null pointer, which must not reach the std::u16string
// constructor. Null and empty text therefore look alike here, and tests that care about the
// difference use the found flag of Look.
std::u16string Text(const TELocalizedString& s) { return s.GetWideText() ? s.GetWideText() : u""; }

// Either text may be null, meaning the item lacks it. The key may be in any case, since it is
// lowered when the item is built.
struct Entry {
  const char* key;
  const char16_t* native;
  const char16_t* translation;
};

// A dictionary of the manager filled by hand; the caller releases it.
TEDictionary* MakeDictionary(TEDictionaryManager* owner, const char* name, bool native,
                             std::initializer_list<Entry> entries, const char* source = nullptr) {
  auto* dictionary = new TEDictionary;
  dictionary->SetOwner(owner);
  dictionary->SetName(name);
  dictionary->SetNative(native);
  // Without a source the list stays empty, and AddDictionary then has no file by which to
  // recognise a repeat.
  if (source) dictionary->GetSourceFiles().Add(source, 0);
  for (const Entry& e : entries) {
    auto* item = new TEDictionaryItem;
    // Keys are stored in lower case: "A@S@SHARED" becomes "a@s@shared", the form that FindItem
    // hands back.
    LowerAsciiInto(item->key, e.key);
    item->native.SetWideText(e.native);
    item->translation.SetWideText(e.translation);
    dictionary->AddItem(item);
    // The dictionary keeps its own reference to the item, so the one from new is given up here.
    // Keeping it would leak the item.
    item->Release();
  }
  return dictionary;
}

class DictionaryManager : public ::testing::Test {
 protected:
  void SetUp() override { manager_ = new TEDictionaryManager; }
  void TearDown() override { manager_->Release(); }

  void Add(const char* name, bool native, std::initializer_list<Entry> entries, const char* source = nullptr) {
    TEDictionary* dictionary = MakeDictionary(manager_, name, native, entries, source);
    manager_->AddDictionary(dictionary);
    // An accepted dictionary lives on through the manager's reference. A rejected one has no other
    // holder and goes away here.
    dictionary->Release();
  }
  std::u16string Look(const char* key, bool* found = nullptr) {
    TELocalizedString out;
    const bool ok = manager_->Lookup(key, out);
    if (found) *found = ok;
    return Text(out);
  }

  TEDictionaryManager* manager_ = nullptr;
};

TEST_F(DictionaryManager, StartsWithItsOwnDictionaryAndEnglish) {
  // Index 0 is the manager's own dictionary, so the counts in these tests include it: a count of 2
  // means one dictionary was added.
  ASSERT_EQ(manager_->GetDictionaryCount(), 1);
  TEDictionary* own = manager_->GetOwnDictionary();
  EXPECT_EQ(manager_->GetDictionary(0), own);
  EXPECT_TRUE(own->IsNative());
  EXPECT_TRUE(own->IsResident());
  EXPECT_EQ(own->GetOwner(), manager_);
  EXPECT_STREQ(manager_->GetLanguage().CStr(), "ENGLISH");

  manager_->SetLanguage("GERMAN");
  EXPECT_STREQ(manager_->GetLanguage().CStr(), "GERMAN");
  EXPECT_EQ(manager_->GetGeneration(), 0) << "SetLanguage leaves the generation alone";
  manager_->RefreshTexts();
  EXPECT_EQ(manager_->GetGeneration(), 1);
  // An empty language name selects ENGLISH instead of leaving the name empty.
  manager_->SetLanguage("");
  EXPECT_STREQ(manager_->GetLanguage().CStr(), "ENGLISH");
}

TEST_F(DictionaryManager, LookupOrderAndNativeRules) {
  Add("first", false, {{"A@S@SHARED", u"first native", u"first translation"},
                       {"a@s@untranslated", u"native only", nullptr}});
  Add("second", false, {{"a@s@shared", u"second native", u"second translation"}});
  // This item has no native text and its dictionary is native, so its translation is ignored and
  // the lookup goes on to the next dictionary, where the same key is found.
  Add("third", true, {{"a@s@translationonly", nullptr, u"hidden"}});
  Add("fourth", false, {{"a@s@translationonly", nullptr, u"shown"}});

  bool found = false;
  EXPECT_EQ(Look("A@S@Shared", &found), u"first translation") << "loaded first wins, any case";
  EXPECT_TRUE(found);
  EXPECT_EQ(Look("a@s@untranslated"), u"native only");
  EXPECT_EQ(Look("a@s@translationonly"), u"shown") << "a native dictionary gives only native texts";
  EXPECT_EQ(Look("a@s@missing", &found), u"");
  EXPECT_FALSE(found);
  EXPECT_EQ(Look(nullptr, &found), u"");
  EXPECT_FALSE(found);
}

TEST_F(DictionaryManager, FindItemCopiesTheFirstItem) {
  Add("d", false, {{"x@y@z", u"native", u"translated"}});
  // The item comes back by value, so a missing key gives an empty item, not a null pointer.
  // Callers tell the two apart by the key or by HasNative and HasTranslation.
  TEDictionaryItem item = manager_->FindItem("X@Y@Z");
  EXPECT_STREQ(item.key.CStr(), "x@y@z");
  EXPECT_EQ(Text(item.native), u"native");
  EXPECT_EQ(Text(item.translation), u"translated");
  EXPECT_FALSE(item.hasSpeech);

  const TEDictionaryItem none = manager_->FindItem("no@such@key");
  EXPECT_TRUE(none.key.IsEmpty());
  EXPECT_FALSE(none.HasNative());
  EXPECT_FALSE(none.HasTranslation());
}

TEST_F(DictionaryManager, OverridesWinInEveryLanguage) {
  Add("d", false, {{"ui@menu@start", u"Start", u"Starten"}});
  manager_->SetOverride("UI@MENU@START", u"Go");
  for (const char* language : {"", "GERMAN", "FRENCH"}) {
    manager_->SetLanguage(language);
    EXPECT_EQ(Look("ui@menu@start"), u"Go") << language;
  }
  manager_->SetOverride("ui@menu@start", u"Again");
  EXPECT_EQ(Look("ui@menu@start"), u"Again");
  // The second override replaced the text of the existing item, whatever the case of the key, so
  // the count stays at one.
  EXPECT_EQ(manager_->GetOwnDictionary()->GetItemCount(), 1);
  manager_->RemoveOverride("UI@Menu@Start");
  // The language is still FRENCH here. The translation shows because "d" was built as not native;
  // the language name does not matter to a lookup in a dictionary already filled.
  EXPECT_EQ(Look("ui@menu@start"), u"Starten");

  // An empty override must not hide a later one.
  manager_->SetOverride("ui@menu@start", u"");
  EXPECT_EQ(Look("ui@menu@start"), u"Starten");
  manager_->SetOverride("ui@menu@start", u"Later");
  EXPECT_EQ(Look("ui@menu@start"), u"Later");
}

// AddRuntimeText differs from SetOverride in one rule: a key that is already present keeps its
// text. Both win over loaded dictionaries.
TEST_F(DictionaryManager, RuntimeTextsShowInEveryLanguageAndKeepTheirFirstText) {
  Add("d", false, {{"mp@map@name", u"Loaded", u"Geladen"}});
  TEDictionary* runtime = manager_->GetRuntimeDictionary();
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(runtime->FindItem("mp@pack@one"), nullptr);
  AddRuntimeText(runtime, "MP@Pack@One", u"Pack one");
  ASSERT_NE(runtime->FindItem("mp@pack@one"), nullptr);
  EXPECT_STREQ(runtime->FindItem("mp@pack@one")->key.CStr(), "mp@pack@one");
  manager_->SetLanguage("GERMAN");
  EXPECT_EQ(Look("mp@pack@one"), u"Pack one");
  AddRuntimeText(runtime, "mp@pack@one", u"Second");
  EXPECT_EQ(Look("mp@pack@one"), u"Pack one");
  AddRuntimeText(runtime, "mp@map@name", u"Runtime");
  EXPECT_EQ(Look("mp@map@name"), u"Runtime");
  // A null dictionary is accepted and the text is dropped.
  AddRuntimeText(nullptr, "mp@pack@two", u"Nowhere");
  EXPECT_EQ(runtime->FindItem("mp@pack@two"), nullptr);
}

TEST_F(DictionaryManager, AddDictionaryRejectsEmptyRepeatedAndSameFile) {
  // A dictionary without items is refused, so the count stays at 1 and the test still holds the
  // sole reference.
  TEDictionary* empty = MakeDictionary(manager_, "empty", true, {});
  manager_->AddDictionary(empty);
  EXPECT_EQ(manager_->GetDictionaryCount(), 1);
  empty->Release();

  Add("one", true, {{"a@b@c", u"1", nullptr}}, "Language\\Core.xml");
  // The source paths differ just in case, so they count as the same file and the second dictionary
  // is refused, although its text differs.
  Add("two", true, {{"a@b@c", u"2", nullptr}}, "LANGUAGE\\core.XML");
  EXPECT_EQ(manager_->GetDictionaryCount(), 2);
  TEDictionary* again = manager_->GetDictionary(1);
  // Adding a dictionary that is already in the list changes nothing.
  manager_->AddDictionary(again);
  EXPECT_EQ(manager_->GetDictionaryCount(), 2);

  Add("memory", true, {{"a@b@d", u"3", nullptr}});
  Add("memory", true, {{"a@b@d", u"4", nullptr}});
  EXPECT_EQ(manager_->GetDictionaryCount(), 4) << "dictionaries without source files are never rejected";
}

TEST_F(DictionaryManager, UnloadByNameAndDropNonResident) {
  Add("shared", true, {{"a@b@1", u"1", nullptr}});
  Add("other", true, {{"a@b@2", u"2", nullptr}});
  Add("shared", true, {{"a@b@3", u"3", nullptr}});
  manager_->UnloadDictionary("");
  manager_->UnloadDictionary(nullptr);
  EXPECT_EQ(manager_->GetDictionaryCount(), 4);
  manager_->UnloadDictionary("SHARED");
  EXPECT_EQ(manager_->GetDictionaryCount(), 4) << "names compare case-sensitively";
  // One call removes both dictionaries of that name, even with another between them: 4 falls to 2,
  // and "other" moves up to index 1.
  manager_->UnloadDictionary("shared");
  ASSERT_EQ(manager_->GetDictionaryCount(), 2);
  EXPECT_STREQ(manager_->GetDictionary(1)->GetName().CStr(), "other");

  TEDictionary* transient = MakeDictionary(manager_, "level", true, {{"a@b@4", u"4", nullptr}});
  transient->SetResident(false);
  manager_->AddDictionary(transient);
  transient->Release();
  // A new dictionary is not resident, so "other" has to be marked or it would be dropped together
  // with "level". The manager's own dictionary is resident from the start.
  manager_->GetDictionary(1)->SetResident(true);
  manager_->DropNonResidentDictionaries();
  ASSERT_EQ(manager_->GetDictionaryCount(), 2);
  EXPECT_EQ(manager_->GetDictionary(0), manager_->GetOwnDictionary());
}

TEST_F(DictionaryManager, ErrorsAreQueuedOnlyWhileCollecting) {
  manager_->ReportError("dropped", kDictionaryErrorParse);
  TEDictionaryErrorList list;
  // The list starts with an entry to show what the caller gets back: an empty queue leaves it as
  // it is, while a filled one replaces it, so two errors later give a count of 2 and not 3.
  list.Add("kept", 7);
  manager_->BeginErrorCollection();
  manager_->EndErrorCollection(list);
  ASSERT_EQ(list.GetCount(), 1) << "an empty queue leaves the caller's list";
  EXPECT_STREQ(list.Get(0).message.CStr(), "kept");

  manager_->BeginErrorCollection();
  EXPECT_TRUE(manager_->IsCollectingErrors());
  manager_->ReportError("first", kDictionaryErrorFileAccess);
  manager_->ReportError("second", kDictionaryErrorParse);
  manager_->EndErrorCollection(list);
  EXPECT_FALSE(manager_->IsCollectingErrors());
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.Get(0).message.CStr(), "first");
  EXPECT_EQ(list.Get(1).kind, kDictionaryErrorParse);
  // Reported after the collection ended, so it is lost. The next collection is empty and the list
  // keeps its two entries.
  manager_->ReportError("late", kDictionaryErrorParse);
  manager_->BeginErrorCollection();
  manager_->EndErrorCollection(list);
  EXPECT_EQ(list.GetCount(), 2);

  EXPECT_STREQ(DictionaryErrorKindName(0), "FILEACCESS");
  EXPECT_STREQ(DictionaryErrorKindName(1), "PARSEERROR");
  EXPECT_STREQ(DictionaryErrorKindName(2), "UNKNOWN");
}

TEST_F(DictionaryManager, SpeechAndPackLanguagePaths) {
  manager_->SetLanguage("GERMAN");
  // The part of the key before the first "@" names the folder, and the key's case is kept. A key
  // without "@" has no such part and gives an empty path.
  EXPECT_STREQ(manager_->GetSpeechFilePath("A@scene@key").CStr(), "Language\\GERMAN\\A\\A@scene@key.mp3");
  EXPECT_STREQ(manager_->GetSpeechFilePath("nokey").CStr(), "");
  manager_->SetLanguage("");
  EXPECT_STREQ(manager_->GetSpeechFilePath("core@s@k").CStr(), "Language\\ENGLISH\\core\\core@s@k.mp3");

  TEString out;
  EXPECT_TRUE(TEDictionaryManager::MakePackLanguageFilePath("Game\\Resources\\Units.RPK", out));
  EXPECT_STREQ(out.CStr(), "game\\language\\resources\\units.xml");
  // With two "Resources" folders the language folder goes in before the last one. A path without
  // such a folder returns false, yet the output still holds the lowered path ending in .xml.
  EXPECT_TRUE(TEDictionaryManager::MakePackLanguageFilePath("Resources\\a\\Resources\\b.spk", out));
  EXPECT_STREQ(out.CStr(), "resources\\a\\language\\resources\\b.xml");
  EXPECT_FALSE(TEDictionaryManager::MakePackLanguageFilePath("Data\\Pack.SPK", out));
  EXPECT_STREQ(out.CStr(), "data\\pack.xml");
}

TEST_F(DictionaryManager, DumpEntriesLines) {
  Add("d", false, {{"a@b@c", u"N\u00e9", u"T"}, {"a@b@d", u"Only", nullptr}});
  const TEString dump = manager_->DumpEntries();
  const std::string text = dump.CStr();
  // The dump is UTF-8, so U+00E9 appears as the two bytes C3 A9. An item without a translation
  // gets no translation line.
  EXPECT_NE(text.find("a@b@c\tNative: \"N\xC3\xA9\".\r\na@b@c\tTranslation: \"T\".\r\n"), std::string::npos);
  EXPECT_NE(text.find("a@b@d\tNative: \"Only\".\r\n"), std::string::npos);
  EXPECT_EQ(text.find("a@b@d\tTranslation"), std::string::npos);
}

TEST(DictionaryManagerHeap, DataComesFromTheManagersHeapWhateverTheThreadUses) {
  // The thread needs its heap slot before a heap can be set or read.
  ASSERT_TRUE(AllocThreadHeapSlot());
  TEHeap* previous = GetThreadHeap();
  TEDLHeap threadHeap;
  TEDLHeap managerHeap;
  ASSERT_EQ(threadHeap.CreateDefault(), S_OK);
  ASSERT_EQ(managerHeap.CreateDefault(), S_OK);
  // A heap that the manager must not use. Any block taken from it would show up in the owner
  // checks or in the live count at the end.
  SetThreadHeap(&threadHeap);
  auto* manager = new TEDictionaryManager;
  manager->SetOverride("a@b@c", u"general");
  const TEDictionaryItem* item = manager->GetOwnDictionary()->FindItem("a@b@c");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ThreadHeapOwner(item), nullptr) << "no heap of its own: the general heap";
  EXPECT_EQ(ThreadHeapOwner(item->native.GetWideText()), nullptr);

  // Affects what is allocated from now on; the first item stays in the general heap.
  manager->SetHeap(&managerHeap);
  manager->SetOverride("a@b@d", u"own");
  item = manager->GetOwnDictionary()->FindItem("a@b@d");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ThreadHeapOwner(item), &managerHeap);
  EXPECT_EQ(ThreadHeapOwner(item->key.GetCharacters()), &managerHeap);
  EXPECT_EQ(GetThreadHeap(), &threadHeap) << "the thread's heap is restored";
  // The manager must go first, while the heap holding its items still exists. The thread's heap is
  // put back before the local one is destroyed, so the thread is not left with a dangling pointer.
  manager->Release();
  SetThreadHeap(previous);
  EXPECT_EQ(managerHeap.GetLiveBlockCount(), 0);
  EXPECT_EQ(threadHeap.GetLiveBlockCount(), 0);
}

TEST(DictionaryClasses, IdsAndNames) {
  TEDictionaryItem item;
  TEDictionary dictionary;
  TEDictionaryList list;
  EXPECT_EQ(item.GetClassId(), 0x400038u);
  EXPECT_EQ(dictionary.GetClassId(), 0x400039u);
  EXPECT_EQ(list.GetClassId(), 0x40003Bu);
  EXPECT_EQ(list.GetBaseClassId(), 0x40000Au);
  EXPECT_TRUE(list.IsKindOfName("TEObjectList"));
  EXPECT_TRUE(item.IsKindOfName("tedictionaryitem"));
  // The defaults that other tests build on: a new dictionary is native and not resident.
  EXPECT_TRUE(dictionary.IsNative());
  EXPECT_FALSE(dictionary.IsResident());
  TEDictionaryManager* instance = TEDictionaryManager::GetInstance();
  EXPECT_EQ(instance, TEDictionaryManager::GetInstance());
  EXPECT_EQ(instance->GetClassId(), 0x40003Au);
  EXPECT_STREQ(instance->GetClassName(), "TEDictionaryManager");
}

// Strings on several threads resolve while the main thread changes overrides
// and the language.
TEST(ThreadedDictionaryManager, ConcurrentResolutionAndChanges) {
  auto* manager = new TEDictionaryManager;
  manager->SetOverride("t@s@k", u"zero");
  std::atomic<bool> stop{false};
  // Readers only count failures, and the main thread checks the total once after joining them.
  std::atomic<int32_t> bad{0};
  std::vector<std::thread> readers;
  for (int32_t t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      // Each reader has its own string, so the manager is the sole shared object under test.
      TELocalizedString s = TELocalizedString::FromKey("T@S@K");
      s.SetManager(manager);
      while (!stop.load()) {
        const TEString text = s.GetText();
        if (text.IsEmpty()) bad.fetch_add(1);
        const TEString language = manager->GetLanguage();
        if (language.IsEmpty()) bad.fetch_add(1);
      }
    });
  }
  for (int32_t i = 0; i < 300; ++i) {
    // The override is replaced and never removed, so a reader may see "zero", "odd" or "even" but
    // at no moment an empty text.
    manager->SetOverride("t@s@k", i % 2 ? u"odd" : u"even");
    manager->SetLanguage(i % 2 ? "GERMAN" : "FRENCH");
    manager->RefreshTexts();
  }
  stop.store(true);
  // The readers use the manager and the local flags by reference, so they must end before the
  // manager is released.
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
  manager->Release();
}

}  // namespace
