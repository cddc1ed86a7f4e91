// The engine's dictionary manager and the language-load thread. Suites that
// start the thread are Threaded* (ThreadSanitizer runs them too); every wait
// of a test is bounded.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Text/EDictionary.h"
#include "base/Text/ELanguageFile.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/ETextFile.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZLanguageLoad.h"
#include "testsupport/TempGameFolder.h"

using testsupport::TempGameFolder;

namespace {

// Waits return as soon as their event is set, so the full time is spent only on a failure. Waits
// that are expected to fail use 20 ms instead, because those run to their end.
constexpr int32_t kWaitMs = 10000;  // a phase that takes longer has hung

// A null wide text becomes an empty string, so a lookup that found nothing compares equal to u"".
std::u16string Text(const TELocalizedString& s) { return s.GetWideText() ? s.GetWideText() : u""; }

// --- Language sheets ------------------------------------------------------------

std::string Cell(const std::string& text) { return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>"; }
std::string Row(std::initializer_list<std::string> cells) {
  std::string row = "<Row>";
  for (const std::string& cell : cells) row += cell;
  return row + "</Row>\n";
}
struct Entry {
  std::string id, native, german;
};
// A sheet named area with texts under the scene "Menu".
std::string Sheet(const std::string& area, std::initializer_list<Entry> entries) {
  // The texts go into the XML unescaped, so they must not contain characters such as & or <.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Worksheet><Table>\n";
  // The first row names the area, the second holds the headings, and the cells of each entry line
  // up with those headings. With area "Pack", the entry {"B", "B", "B-de"} is looked up as
  // "pack@menu@b" and gives "B-de" while the language is GERMAN; keys are written in lower case.
  text += Row({Cell(area)});
  text += Row({Cell("NOTE"), Cell("SCENE ID"), Cell("TEXT ID"), Cell("TEXT / SPEECH"), Cell("GERMAN")});
  for (const Entry& e : entries) text += Row({Cell(""), Cell("Menu"), Cell(e.id), Cell(e.native), Cell(e.german)});
  return text + "</Table></Worksheet></Workbook>\n";
}

// The ".8ld" image of a text, as bytes.
std::string Enciphered(const std::string& text, uint8_t keyStart = 3) {
  TEDataBuffer image;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not compile
  // in a function that returns a string.
  EXPECT_EQ(EncipherLanguageText(text.data(), static_cast<int32_t>(text.size()), keyStart, image), S_OK);
  // The explicit length keeps zero bytes in the image from cutting the string short.
  return std::string(reinterpret_cast<const char*>(image.GetData()), static_cast<size_t>(image.GetSize()));
}

struct Names : TEStringList {
  Names(std::initializer_list<const char*> names) {
    for (const char* name : names) Add(name, 0);
  }
};

// --- The engine's dictionary manager -----------------------------------------------

TEST(KZDictionaryManager, SpeechFilePathJoinsTheBasePathWithOneSeparator) {
  TERef held;
  TKZDictionaryManager::Create(held);
  auto* manager = held.As<TKZDictionaryManager>();
  ASSERT_NE(manager, nullptr);
  // The one reference is the one in held; manager is a borrowed pointer that lives as long as held
  // does.
  EXPECT_EQ(manager->GetRefCount(), 1);
  manager->SetLanguage("GERMAN");
  // The part of the key before the first @ becomes the folder, and the whole key stays the file
  // name.
  const char* const kRelative = "Language\\GERMAN\\core\\core@menu@start.mp3";
  const struct {
    const char* base;
    std::string expected;
  } cases[] = {
      {"C:\\Game\\", std::string("C:\\Game\\") + kRelative},
      {"C:\\Game", std::string("C:\\Game\\") + kRelative},
      {"C:\\Game\\/\\", std::string("C:\\Game\\") + kRelative},
      {"C:\\", std::string("C:\\") + kRelative},
      {"\\", std::string("\\") + kRelative},  // the root keeps its one separator
      {"", kRelative},                        // no base path: relative to the current folder
  };
  for (const auto& c : cases) {
    manager->SetBasePath(c.base);
    EXPECT_EQ(manager->GetSpeechFilePath("core@menu@start").CStr(), c.expected) << c.base;
    // A key without an area has no folder to look in, so the path is empty whatever the base path
    // is.
    EXPECT_STREQ(manager->GetSpeechFilePath("no-area").CStr(), "") << c.base;
  }
  EXPECT_STREQ(manager->GetSpeechFilePath(nullptr).CStr(), "");
}

TEST(KZDictionaryManager, LoadedTextsFindTheirSpokenVersionUnderTheBasePath) {
  StartupBaseLibrary();
  {
    // The inner block destroys the manager and the folder before the library they use is shut
    // down.
    TempGameFolder folder;
    // Speech exists for "Start" alone, so the two entries of the sheet must differ in hasSpeech.
    folder.MakeFile("Language/GERMAN/core/core@menu@start.mp3");
    TERef held;
    TKZDictionaryManager::Create(held);
    auto* manager = held.As<TKZDictionaryManager>();
    // Files made in the temporary folder are seen by the engine under C:\, so this base path leads
    // to the mp3 above.
    manager->SetBasePath("C:\\");
    manager->SetLanguage("GERMAN");
    const std::string sheet = Sheet("Core", {{"Start", "Start", "Los"}, {"Quit", "Quit", "Ende"}});
    // Loading from memory takes the plain sheet, not the enciphered image, and returns the area
    // name from its first row.
    EXPECT_STREQ(
        manager->LoadDictionaryFromMemory(sheet.c_str(), static_cast<int32_t>(sheet.size()), false, "m", false)
            .CStr(),
        "Core");
    EXPECT_TRUE(manager->FindItem("core@menu@start").hasSpeech);
    EXPECT_FALSE(manager->FindItem("core@menu@quit").hasSpeech);
  }
  ShutdownBaseLibrary();
}

TEST(KZDictionaryManager, CoreAccessorAndLanguageBasePath) {
  TEDictionaryManager* instance = GetCoreDictionaryManager();
  ASSERT_NE(instance, nullptr);
  // Repeated calls must give the same object, and it must also be the one the base class hands out
  // as its instance.
  EXPECT_EQ(GetCoreDictionaryManager(), instance);
  EXPECT_EQ(TEDictionaryManager::GetInstance(), instance);

  TERef engine;
  TKZDictionaryManager::Create(engine);
  engine.As<TKZDictionaryManager>()->SetBasePath("C:\\Game\\");
  // The argument has the base type, so the function itself has to tell an engine manager, which
  // has a base path, from a plain one.
  EXPECT_STREQ(GetLanguageBasePath(engine.As<TEDictionaryManager>()).CStr(), "C:\\Game\\");
  TERef plain;
  plain.Adopt(new TEDictionaryManager);
  EXPECT_STREQ(GetLanguageBasePath(plain.As<TEDictionaryManager>()).CStr(), "");  // no core in this test
}

// --- The language-load thread ------------------------------------------------------

// Stops at the first file it has read until the test lets it go on.
class PausingLoadThread : public TKZLanguageLoadThread {
 public:
  // Serves as signal and as flag: nothing resets it, so only the first read pauses and a second
  // run of the same object goes straight through.
  TEThreadEvent firstRead;
  TEThreadEvent resume;

 protected:
  HRESULT ReadLanguageFile(const TEString& path) override {
    // The read is completed before the pause, so the first file already counts as loaded when the
    // test calls Stop.
    const HRESULT result = TKZLanguageLoadThread::ReadLanguageFile(path);
    if (!firstRead.IsSignalled()) {
      firstRead.Set();
      // Bounded, so that a test that fails before setting resume does not leave the thread, and
      // whoever waits for it, stuck here.
      resume.Wait(kWaitMs);
    }
    return result;
  }
};

class ThreadedLanguageLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    folder_ = std::make_unique<TempGameFolder>();
    folder_->MakeFolder("Language");
    TKZDictionaryManager::Create(managerRef_);
    manager_ = managerRef_.As<TKZDictionaryManager>();
    manager_->SetBasePath("C:\\");
    manager_->SetLanguage("GERMAN");
    packs_ = std::make_unique<TKZPCSPContentPackManager>();
    packs_->SetGameFolder("C:\\");
    ASSERT_EQ(rings_.AddMessageHandler(&RecordStatus, &statuses_), S_OK);
    thread_ = MakeThread<TKZLanguageLoadThread>();
  }
  void TearDown() override {
    // The thread goes first because it holds plain pointers to the manager and the packs and may
    // still be running. The library is shut down last, after everything that uses it.
    thread_.reset();
    packs_.reset();
    managerRef_ = nullptr;
    folder_.reset();
    ShutdownBaseLibrary();
  }

  template <class T>
  std::unique_ptr<T> MakeThread() {
    // The thread owns none of the three objects it is given. A test that makes its own thread must
    // let it go before TearDown releases them, which a local unique_ptr does.
    auto thread = std::make_unique<T>();
    thread->SetDictionaryManager(manager_);
    thread->SetContentPackManager(packs_.get());
    thread->SetStatusRings(&rings_);
    return thread;
  }

  static void RecordStatus(TKZCoreMessage* message, void* context) {
    static_cast<std::vector<int32_t>*>(context)->push_back(message->code);
  }
  // The statuses posted since the last call.
  std::vector<int32_t> Statuses() {
    // Dispatching comes before the swap because it is what runs RecordStatus and fills statuses_.
    rings_.ProcessMainThreadMessages();
    std::vector<int32_t> codes;
    // The swap empties statuses_, so each status is returned by one call only and a test with
    // several runs can check them one by one.
    codes.swap(statuses_);
    return codes;
  }

  void WriteFile(const std::string& relative, const std::string& bytes) { folder_->MakeFile(relative, bytes); }
  void WriteSheet(const std::string& relative, const std::string& area, std::initializer_list<Entry> entries) {
    WriteFile(relative, Enciphered(Sheet(area, entries)));
  }
  // Registers and activates a content pack from a folder under the game folder.
  void AddPack(int32_t id, const char* folder) {
    ASSERT_EQ(RegisterContentPack(packs_.get(), id, folder, TELocalizedString::FromUtf8("Pack"), TEKeyValueFile()),
              S_OK);
    // Registering alone is not relied on; the pack is activated here, before the load is
    // requested.
    packs_->ActivateAll();
  }

  // Requester side, up to the files-read event.
  void StartLoad(TKZLanguageLoadThread& thread, const TEStringList& names) {
    // The request is made before the thread starts and before the start event, so the names are in
    // place when reading begins. A failed ASSERT in this helper leaves the helper, not the test
    // that called it.
    ASSERT_EQ(thread.RequestLoad(names), S_OK);
    thread.Start(0);
    ASSERT_TRUE(thread.IsRunning());
    thread.GetStartEvent().Set();
    // From here until the parse is allowed the thread is parked, which lets the test look at the
    // loaded files without a race.
    ASSERT_TRUE(thread.GetFilesReadEvent().Wait(kWaitMs));
  }
  // Allows the parse and waits until the thread has finished.
  void FinishLoad(TKZLanguageLoadThread& thread) {
    thread.GetParseAllowedEvent().Set();
    ASSERT_TRUE(thread.GetFinishedEvent().Wait(kWaitMs));
    EXPECT_TRUE(thread.GetParsedEvent().IsSignalled());
    // The finished event is set by the thread while it still runs. Waiting for its real end lets
    // the same object be started again.
    thread.WaitUntilFinished();
  }
  // Useful only between StartLoad and FinishLoad, because the list is empty once the run has
  // finished.
  std::vector<std::string> LoadedNames(const TKZLanguageLoadThread& thread) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < thread.GetLoadedFileCount(); ++i) names.push_back(thread.GetLoadedFile(i).name.CStr());
    return names;
  }
  std::u16string Look(const char* key) {
    TELocalizedString out;
    // The result of Lookup is not checked; for a key that is not found, out is left to show it.
    manager_->Lookup(key, out);
    return Text(out);
  }

  std::unique_ptr<TempGameFolder> folder_;
  TERef managerRef_;
  TKZDictionaryManager* manager_ = nullptr;
  std::unique_ptr<TKZPCSPContentPackManager> packs_;
  TKZCoreRings rings_;
  std::vector<int32_t> statuses_;
  std::unique_ptr<TKZLanguageLoadThread> thread_;
};

TEST_F(ThreadedLanguageLoad, WithoutNamesTheRunPassesEveryPhase) {
  TKZLanguageLoadThread& thread = *thread_;
  EXPECT_STREQ(thread.GetHeap().GetName(), "LanguageLoad Thread");
  EXPECT_EQ(thread.GetHeap().GetCreateInfo().growthStep, 0x10000);
  ASSERT_EQ(thread.RequestLoad(TEStringList()), S_OK);
  EXPECT_TRUE(thread.IsRequested());
  thread.Start(0);
  // This wait has to time out. A slow machine cannot make the check fail wrongly; it can only hide
  // a thread that went ahead too early.
  EXPECT_FALSE(thread.GetFilesReadEvent().Wait(20));  // nothing before the start event
  thread.GetStartEvent().Set();
  ASSERT_TRUE(thread.GetFilesReadEvent().Wait(kWaitMs));
  EXPECT_EQ(thread.GetLoadedFileCount(), 0);
  EXPECT_FALSE(thread.GetParsedEvent().Wait(20));  // nothing parsed before it is allowed
  FinishLoad(thread);
  EXPECT_FALSE(thread.IsRequested());
  // One dictionary is there without any load. The other tests use this count of 1 to show that
  // nothing was parsed.
  EXPECT_EQ(manager_->GetDictionaryCount(), 1);
  EXPECT_TRUE(Statuses().empty());
}

TEST_F(ThreadedLanguageLoad, GameFilesAreReadFirstThenTheFilesContentPacksSupply) {
  WriteSheet("Language/A.8ld", "A", {{"Start", "Start", "A-de"}});
  WriteSheet("Language/B.8ld", "Pack", {{"Start", "Start", "game copy"}});  // the pack's copy wins
  WriteSheet("Language/C.8ld", "C", {{"Start", "Start", "C-de"}});
  WriteSheet("EXPANSION/P1/Language/B.8ld", "Pack", {{"Start", "Start", "from B"}, {"B", "B", "B-de"}});
  WriteSheet("EXPANSION/P1/Language/D.8ld", "Pack", {{"Start", "Start", "from D"}});
  AddPack(7, "C:\\EXPANSION\\P1");
  TKZLanguageLoadThread& thread = *thread_;

  StartLoad(thread, Names({"A.xml", "B.xml", "C.xml", "D.xml"}));
  // A and C come from the game folder in the order requested. The pack's files follow in reverse:
  // B was requested before D, yet D is read first.
  const std::vector<std::string> expected = {"C:\\Language\\A.8ld", "C:\\Language\\C.8ld",
                                             "C:\\EXPANSION\\P1\\Language\\D.8ld",
                                             "C:\\EXPANSION\\P1\\Language\\B.8ld"};
  EXPECT_EQ(LoadedNames(thread), expected);
  uint32_t total = 0;
  for (int32_t i = 0; i < thread.GetLoadedFileCount(); ++i) {
    const TKZLoadedLanguageFile& file = thread.GetLoadedFile(i);
    ASSERT_GT(file.size, 1);
    // The size counts a closing zero byte, which is why it is one more than the size of the file
    // on disk below.
    EXPECT_EQ(file.buffer[file.size - 1], 0) << i;
    total += static_cast<uint32_t>(file.size);
  }
  // The buffers come from the thread's own heap, and go back to it.
  TEHeapStatistics reading;
  thread.GetHeap().GetStatistics(&reading);
  // At least, not exactly, since the heap may hold more than the file buffers.
  EXPECT_GE(reading.bytesInUse, total);
  EXPECT_EQ(thread.GetLoadedFile(0).size, static_cast<int32_t>(folder_->HostBytes("Language/A.8ld").size()) + 1);
  EXPECT_EQ(manager_->GetDictionaryCount(), 1);  // nothing parsed yet

  FinishLoad(thread);
  EXPECT_EQ(thread.GetLoadedFileCount(), 0);
  TEHeapStatistics released;
  thread.GetHeap().GetStatistics(&released);
  // After the run the heap must have got back at least the bytes of all four buffers.
  EXPECT_LE(released.bytesInUse + total, reading.bytesInUse);
  // The one from before plus one for each of the four files; B and D count separately although
  // both have the area "Pack".
  EXPECT_EQ(manager_->GetDictionaryCount(), 5);
  EXPECT_EQ(Look("a@menu@start"), u"A-de");
  EXPECT_EQ(Look("c@menu@start"), u"C-de");
  // Both pack files define this key and the one parsed first keeps it. B still adds the keys that
  // D lacks, as the next check shows.
  EXPECT_EQ(Look("pack@menu@start"), u"from D");  // read before B
  EXPECT_EQ(Look("pack@menu@b"), u"B-de");
  EXPECT_TRUE(Statuses().empty());
  manager_->DropNonResidentDictionaries();
  EXPECT_EQ(manager_->GetDictionaryCount(), 1);
}

// Language file names come from map data: names that would leave the
// language folder are passed over, as pack names are; the safe ones load.
TEST_F(ThreadedLanguageLoad, NamesLeavingTheLanguageFolderAreIgnored) {
  WriteSheet("Language/A.8ld", "A", {{"Start", "Start", "A-de"}});
  // The file really exists outside the language folder, so a name that got through would show up
  // in the list and not merely fail to open.
  WriteSheet("Secret.8ld", "Secret", {{"Start", "Start", "secret"}});
  WriteSheet("Language/Sub/Secret.8ld", "Sub", {{"Start", "Start", "sub"}});
  TKZLanguageLoadThread& thread = *thread_;
  // The bad names cover a parent step, a root path, a full path, a drive without a root, and a
  // path that enters a subfolder before climbing out. A plain subfolder is allowed. The good names
  // come last, so a bad one must not end the reading.
  StartLoad(thread, Names({"..\\Secret.xml", "\\Secret.xml", "C:\\Secret.xml", "C:Secret.xml", "Sub\\..\\..\\Secret.xml",
                           "A.xml", "Sub\\Secret.xml"}));
  EXPECT_EQ(LoadedNames(thread), (std::vector<std::string>{"C:\\Language\\A.8ld", "C:\\Language\\Sub\\Secret.8ld"}));
  FinishLoad(thread);
  EXPECT_EQ(Look("a@menu@start"), u"A-de");
  EXPECT_NE(Look("secret@menu@start"), u"secret");
  EXPECT_EQ(Look("sub@menu@start"), u"sub");
  // An ignored name posts no status, unlike a file that is missing.
  EXPECT_TRUE(Statuses().empty());
}

TEST_F(ThreadedLanguageLoad, MissingFilePostsOneStatusAndTheFilesBeforeItAreParsed) {
  WriteSheet("Language/A.8ld", "A", {{"Start", "Start", "A-de"}});
  WriteSheet("Language/C.8ld", "C", {{"Start", "Start", "C-de"}});
  WriteFile("Language/Missing.xml", Sheet("M", {{"Start", "Start", "M-de"}}));  // only the ".8ld" form is read
  TKZLanguageLoadThread& thread = *thread_;

  // Reading ends at the first file that cannot be read, so C is never loaded although it exists. A
  // was read before that and is still parsed.
  StartLoad(thread, Names({"A.xml", "Missing.xml", "C.xml"}));
  EXPECT_EQ(LoadedNames(thread), std::vector<std::string>{"C:\\Language\\A.8ld"});
  FinishLoad(thread);
  EXPECT_EQ(Statuses(), std::vector<int32_t>{kCoreStatusInstallFileUnreadable});
  EXPECT_EQ(Look("a@menu@start"), u"A-de");
  EXPECT_EQ(Look("c@menu@start"), u"");
  EXPECT_EQ(Look("m@menu@start"), u"");
}

TEST_F(ThreadedLanguageLoad, DamagedFilesReportOneStatusPerRun) {
  WriteSheet("Language/Good.8ld", "Good", {{"Start", "Start", "Good-de"}});
  const std::string image = Enciphered(Sheet("Bad", {{"Start", "Start", "Bad-de"}}));
  std::string wrongSignature = image;
  // Flips a single bit of the first byte; the rest of the image stays valid.
  wrongSignature[0] ^= 0x20;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"signature only", image.substr(0, 4)},
      {"wrong signature", wrongSignature},
      {"cut in the middle of the sheet", image.substr(0, image.size() / 2)},
      {"not a workbook", Enciphered("<Other><Row/></Other>")},
      {"plain text", Enciphered("just words")},
  };
  // Reusing the thread also shows that a failed run leaves nothing behind that spoils the next
  // one.
  TKZLanguageLoadThread& thread = *thread_;  // one thread for every run
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("Language/Bad.8ld", c.bytes);
    StartLoad(thread, Names({"Good.xml", "Bad.xml"}));
    // Damage does not stop the reading: even the empty file counts as loaded. The error appears in
    // the parse, so Good, which comes first, is already in place.
    EXPECT_EQ(thread.GetLoadedFileCount(), 2);
    FinishLoad(thread);
    EXPECT_EQ(Statuses(), std::vector<int32_t>{kCoreStatusInstallFileUnreadable});
    EXPECT_EQ(Look("good@menu@start"), u"Good-de");
    EXPECT_EQ(Look("bad@menu@start"), u"");
    // Error collection must be switched off again on the failing path too.
    EXPECT_FALSE(manager_->IsCollectingErrors());
    // Without this, Good's text from the previous case would satisfy the lookup in the next one.
    manager_->DropNonResidentDictionaries();
  }
}

TEST_F(ThreadedLanguageLoad, StopWhileReadingEndsAtTheNextFileAndParsesNothing) {
  WriteSheet("Language/A.8ld", "A", {{"Start", "Start", "A-de"}});
  WriteSheet("Language/C.8ld", "C", {{"Start", "Start", "C-de"}});
  auto thread = MakeThread<PausingLoadThread>();
  ASSERT_EQ(thread->RequestLoad(Names({"A.xml", "C.xml"})), S_OK);
  thread->Start(0);
  thread->GetStartEvent().Set();
  ASSERT_TRUE(thread->firstRead.Wait(kWaitMs));
  // The thread is held inside its first read, so Stop arrives at a known point. Setting resume
  // before it would let the thread go on to C.
  thread->Stop();
  EXPECT_FALSE(thread->IsRequested());
  EXPECT_EQ(thread->GetPriority(), 4);
  thread->resume.Set();

  ASSERT_TRUE(thread->GetFilesReadEvent().Wait(kWaitMs));
  // A was complete when Stop came and stays in the list; C is not begun.
  EXPECT_EQ(thread->GetLoadedFileCount(), 1);
  EXPECT_FALSE(thread->GetFinishedEvent().Wait(20));  // still waits for the parse to be allowed
  // A stopped run passes through the same events as a normal one, so the requester still has to
  // allow the parse. The thread then frees its file without parsing it.
  FinishLoad(*thread);
  EXPECT_EQ(thread->GetLoadedFileCount(), 0);
  EXPECT_EQ(manager_->GetDictionaryCount(), 1);
  EXPECT_TRUE(Statuses().empty());

  // The next request runs normally again.
  StartLoad(*thread, Names({"A.xml", "C.xml"}));
  // The priority of 4 that was seen after Stop does not carry over into the next run.
  EXPECT_EQ(thread->GetPriority(), TEThread::kNormalPriority);
  FinishLoad(*thread);
  EXPECT_EQ(Look("a@menu@start"), u"A-de");
  EXPECT_EQ(Look("c@menu@start"), u"C-de");
}

TEST_F(ThreadedLanguageLoad, DestroyingAThreadThatWaitsForItsEventsReturns) {
  WriteSheet("Language/A.8ld", "A", {{"Start", "Start", "A-de"}});
  // The two cases cover both events the thread can be parked on. The destructor has to wake it
  // from either, or reset() would not return.
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "waiting for the parse" : "waiting for the start");
    auto thread = MakeThread<TKZLanguageLoadThread>();
    ASSERT_EQ(thread->RequestLoad(Names({"A.xml"})), S_OK);
    thread->Start(0);
    if (started) {
      thread->GetStartEvent().Set();
      ASSERT_TRUE(thread->GetFilesReadEvent().Wait(kWaitMs));
      EXPECT_EQ(thread->GetLoadedFileCount(), 1);
    }
    thread.reset();
    // Waking the thread this way must not count as permission to parse: the file it had read is
    // dropped.
    EXPECT_EQ(manager_->GetDictionaryCount(), 1);
    EXPECT_FALSE(manager_->IsCollectingErrors());
    EXPECT_TRUE(Statuses().empty());
  }
}

TEST_F(ThreadedLanguageLoad, RequestDuringARunIsRefusedAfterItsTimeOut) {
  WriteSheet("Language/A.8ld", "A", {{"Start", "Start", "A-de"}});
  TKZLanguageLoadThread& thread = *thread_;
  // A request made during a run waits this long before it is refused, so a short time keeps the
  // test quick.
  thread.SetRequestTimeout(30);
  StartLoad(thread, Names({"A.xml"}));
  EXPECT_EQ(thread.RequestLoad(Names({"Other.xml"})), E_FAIL);
  // The refused request must leave the running one alone, both its names and the file already
  // read.
  EXPECT_EQ(thread.GetRequestedNames().GetCount(), 1);
  EXPECT_EQ(thread.GetLoadedFileCount(), 1);
  FinishLoad(thread);
  EXPECT_EQ(Look("a@menu@start"), u"A-de");
  // Once the run is over the same request is accepted and replaces the old names. It is never
  // started, so TearDown destroys a thread with an open request.
  EXPECT_EQ(thread.RequestLoad(Names({"Other.xml"})), S_OK);
  EXPECT_STREQ(thread.GetRequestedNames().GetItem(0)->CStr(), "Other.xml");
}

}  // namespace
