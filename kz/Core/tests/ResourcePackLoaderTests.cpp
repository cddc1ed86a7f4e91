// The pack loader, the core's resource-pack manager, the core resources and
// map loading through the core.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Storage/ECompressor.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Resource/ELibrary.h"
#include "base/Text/EDictionary.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Object/EVersion.h"
#include "kz/Core/KZCoreResources.h"
#include "kz/Core/KZLayerHooks.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZPackLibrary.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Core/KZResourcePackLoader.h"
#include "kz/Core/KZResourcePackManager.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/Core/tests/PackFixtures.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/TempGameFolder.h"

using namespace coretest;
using testsupport::ByteFixture;
using testsupport::TempGameFolder;

namespace {

// A map class of the game's (the map archives its pack list and names).
class PackListMap : public TKZMap {
  // The two test classes carry different ids because IsKindOf goes by them.
  // LoadMapBuildsWorldAndResults checks this one to see that the file gave back a PackListMap and
  // not just some TKZMap.
  TE_CLASS_INFO(PackListMap, TKZMap, 0x7F0601)
};

// A world that needs one pack beyond the map's list.
class PackWorld : public TKZWorld {
  TE_CLASS_INFO(PackWorld, TKZWorld, 0x7F0602)

 public:
  // The packs are requested before the base class attaches the map, so they are in the list by the
  // time the results are put together. "shared.RPK" differs only in case from the map's own
  // "Shared.rpk" and must be merged with it, while "Extra.rpk" is new and must be appended.
  int32_t AttachMap(const TKZWorldAttachRecord& record) override {
    GetRequestedPacks().Add("shared.RPK", 0);
    GetRequestedPacks().Add("Extra.rpk", 0);
    return TKZWorld::AttachMap(record);
  }
};

class PackCore : public TestCore {
 public:
  HRESULT CreateWorld(TERef& out) override {
    // Adopt takes over the reference that new created, so the caller's reference becomes the owner
    // of the world.
    out.Adopt(new PackWorld);
    return S_OK;
  }
};

// Collects the payloads of the messages it is given.
struct PayloadRecorder {
  // codes and payloads grow together, so index i in one belongs to index i in the other.
  std::vector<int32_t> codes;
  std::vector<TERef> payloads;
  // Static so that it fits the handler signature; the recorder comes back through the context
  // pointer. That pointer must be the same one given to AddMessageHandler and must stay valid
  // until the handler is removed.
  static void Handler(TKZCoreMessage* message, void* context) {
    auto* self = static_cast<PayloadRecorder*>(context);
    self->codes.push_back(message->code);
    self->payloads.push_back(message->payload);
  }
  // Returns the payload of the first message with this code. Null means either that no such
  // message has arrived or that it came without a payload, so a null result alone doesn't prove
  // the message is missing. The recorder keeps the reference; the caller only borrows the pointer.
  TEObject* Find(int32_t code) const {
    for (size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return payloads[i].Get();
    return nullptr;
  }
};

// Keeps the order of the remaining codes. Activity changes can arrive between or after the others,
// so a test that looks at the last status has to drop them first.
std::vector<int32_t> WithoutActivity(const std::vector<int32_t>& codes) {
  std::vector<int32_t> out;
  for (int32_t c : codes)
    if (c != kCoreStatusActivityChanged) out.push_back(c);
  return out;
}

// Atomic, so the count holds whichever thread calls the hook. It is shared by all tests of the
// fixture, which is why SetUp sets it back to 0.
std::atomic<int32_t> g_collisionReleases{0};
void CountCollisionRelease() { g_collisionReleases.fetch_add(1); }

struct Dependency {
  const char* fileName;
  bool optional;
};

// The bytes of a pack file with one own resource.
std::string PackFileBytes(int32_t number, const char* resourceName, std::vector<Dependency> dependencies = {},
                          const std::function<void(TKZResourcePack*)>& fill = nullptr) {
  // The local reference owns the pack for the whole function, so the raw pointer below stays valid
  // until the bytes are returned.
  TERef ref;
  ref.Adopt(new TKZResourcePack);
  auto* pack = static_cast<TKZResourcePack*>(ref.Get());
  pack->SetPackNumber(number);
  pack->SetPackName(resourceName);
  TERef resource;
  auto* data = new TEDataResource;
  resource.Adopt(data);
  data->SetName(resourceName);
  // The id is built from the pack number and 20480. RzxReadsAlikeThroughReadPackFileAndTheManager
  // computes the same id to check the first part, so the two places must change together.
  data->SetId(PackResourceId(number, 20480));
  pack->GetOwnResources().Add(data);
  for (const Dependency& d : dependencies) {
    TERef dep;
    auto* record = new TKZResourcePackDependency;
    dep.Adopt(record);
    record->fileName = d.fileName;
    record->optional = d.optional ? 1 : 0;
    pack->GetDependencies().Add(record);
  }
  // The caller's additions come last, just before archiving, so fill sees the pack with its name,
  // resource and dependencies already set.
  if (fill) fill(pack);
  TEMemoryStream archive;
  {
    // The writer lives in its own block, so it is finished with the stream before the archive's
    // size and buffer are read below.
    TEWriteStorageStream writer(&archive);
    pack->Serialize(&writer);
    EXPECT_EQ(writer.Complete(), S_OK);
  }
  uint8_t header[kPackHeaderSize];
  // The header records the archive's size, so it can be encoded only after the pack is serialized,
  // although it stands first in the file.
  EncodePackHeader(header, TKZResourcePack::kClassId, number, archive.GetSize(), resourceName);
  std::string bytes(reinterpret_cast<const char*>(header), kPackHeaderSize);
  bytes.append(reinterpret_cast<const char*>(archive.GetBuffer()), static_cast<size_t>(archive.GetSize()));
  return bytes;
}

// The single-stream compressed form (size prefix, zlib stream, trailer).
std::string CompressedBytes(const std::string& plain) {
  uint8_t* out = nullptr;
  int32_t size = 0;
  // The compressor is looked up by file ending, the same ".rzf" that ResolvePackPath reports, so
  // the bytes written here are in the form the loader expects to undo.
  EXPECT_EQ(S_OK, CompressBuffer(FindCompressor(".rzf"), plain.data(), static_cast<int32_t>(plain.size()),
                                 &out, &size));
  std::string bytes(reinterpret_cast<const char*>(out), static_cast<size_t>(size));
  // The buffer was allocated by CompressBuffer and belongs to the caller, so it is copied into the
  // string first and then given back to the thread heap.
  ThreadHeapFree(out);
  return bytes;
}

std::string Deflate(const std::string& plain) {
  // compressBound gives the largest size the stream could need. compress2 takes that as the room
  // available and overwrites length with the bytes really used, so the string is cut down to it
  // afterwards.
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  std::string out(length, '\0');
  EXPECT_EQ(Z_OK,
            compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                      reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()), 2));
  out.resize(length);
  return out;
}

// A ".rzx" container of the given parts, each deflated (and followed by a
// pack data trailer when `trailers`).
std::string RzxBytes(const std::vector<std::string>& parts, bool trailers = false) {
  std::vector<std::string> packed;
  for (const std::string& p : parts) {
    // With trailers, each entry becomes the deflated bytes followed by the trailer. The sizes
    // written into the header are taken from these entries, so they count the trailer as well.
    packed.push_back(Deflate(p));
    if (!trailers) continue;
    ByteFixture part;
    part.Bytes(packed.back().data(), packed.back().size()).Trailer();
    packed.back().assign(reinterpret_cast<const char*>(part.data()), part.size());
  }
  ByteFixture header;
  // Byte 3 holds the number of parts and the 4-byte little-endian sizes follow from byte 4. With
  // three parts that is 3 + 1 + 12 = 16 bytes, and 112 zeros fill the header up to 128. At most 31
  // sizes fit, since 4 + 31 * 4 = 128.
  header.Tag("rzx").U8(static_cast<uint8_t>(parts.size()));
  for (const std::string& p : packed) header.LE32(static_cast<uint32_t>(p.size()));
  header.Zeros(128 - header.size());
  std::string bytes(reinterpret_cast<const char*>(header.data()), header.size());
  // The parts follow with no gaps, the first at offset 128, so a reader can find each later part
  // only by adding up the sizes before it.
  for (const std::string& p : packed) bytes += p;
  return bytes;
}

// An archived resource list with one resource (a later ".rzx" part).
std::string ResourceListBytes(const char* name, int32_t id) {
  // Unlike PackFileBytes, this writes no pack header: the bytes are a bare archive. That is why
  // such a part can follow a pack in a container but is refused as the first part.
  TEResourceList list;
  TERef resource;
  auto* data = new TEDataResource;
  resource.Adopt(data);
  data->SetName(name);
  data->SetId(id);
  list.Add(data);
  TEMemoryStream stream;
  {
    TEWriteStorageStream writer(&stream);
    list.Serialize(&writer);
    EXPECT_EQ(writer.Complete(), S_OK);
  }
  return std::string(reinterpret_cast<const char*>(stream.GetBuffer()),
                     static_cast<size_t>(stream.GetSize()));
}

// Joins a resource pack manager and a loader to the core that CoreFixture provides. Tests with
// packs call Attach first, write files under Game/Resources, then use Start and Run and look at
// the records, the manager's items and the recorded statuses. Tests of core resources and map
// loading use the core alone.
class ThreadedPackLoading : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    SetNetworkTickFeedEnabled(false);
    // The classes must be registered before anything is read, because objects in an archive are
    // created from their class ids.
    RegisterObjectClass<TEDataResource>();
    RegisterObjectClass<TEVersionData>();
    RegisterResourcePackClasses();
    RegisterPackLibraryClasses();
    RegisterResourcePackLoadingClasses();
    RegisterObjectClass<PackListMap>();
    folder_.MakeFolder("Game/Resources");
    // The counter is cleared before the hook is installed, so calls left over from an earlier test
    // are not counted.
    g_collisionReleases = 0;
    SetReleaseUnusedCollisionDataHook(&CountCollisionRelease);
  }
  void TearDown() override {
    // Teardown runs from the outside in: the hook goes, the loader lets go of the core, the packs
    // are released while the core's resource manager still exists, and only then does the base
    // class take the core down.
    SetReleaseUnusedCollisionDataHook(nullptr);
    loader_.SetCore(nullptr);
    // The packs go before the resource manager they are loaded into.
    manager_.ReleaseAll();
    manager_.SetCore(nullptr);
    // payloads_ is a member of this class and is destroyed before the base fixture's members, so
    // the core must not keep a pointer to it. Some tests create no core, hence the check.
    if (core_) core_->RemoveMessageHandler(&PayloadRecorder::Handler, &payloads_);
    CoreFixture::TearDown();
  }

  // Must be called before Start. The manager gets the core before the loader does, and teardown
  // undoes this in the opposite order.
  TestCore& Attach(TestCore& core) {
    manager_.SetCore(&core);
    loader_.SetCore(&core);
    core.AddMessageHandler(&PayloadRecorder::Handler, &payloads_);
    return core;
  }
  // Does for a PackCore what the tests otherwise get from MakeCore: it sets the process affinity
  // mask before Initialize and records statuses in statuses_. It attaches neither the manager nor
  // the loader, as map loading needs neither.
  TestCore& MakePackCore() {
    plat::SetFakeProcessAffinityMask(0xF);
    core_ = std::make_unique<PackCore>();
    TKZCoreSettings settings;
    settings.basePath = "C:\\Game\\";
    core_->Initialize(settings);
    core_->AddMessageHandler(&StatusRecorder::Handler, &statuses_);
    return *core_;
  }

  // Steps the loader once a frame until the run ends; its status.
  int32_t Run() {
    // The loader moves forward only when stepped, and its results arrive through the core's
    // messages, so both happen in each round. If the wait runs out, the status is still
    // kStatusRunning and the caller's comparison fails as well.
    EXPECT_TRUE(PumpUntil([&] {
      loader_.Step();
      return loader_.GetStatus() != TKZResourcePackLoader::kStatusRunning;
    }));
    return loader_.GetStatus();
  }
  // Returns the loader's own result: 0 when the run has begun, -1 when a wanted file is missing.
  // Start only sets the run up; Run has to follow for packs to be loaded. An empty list is valid
  // and asks for everything to be unloaded.
  int32_t Start(std::vector<const char*> names) {
    TEStringList list;
    for (const char* n : names) list.Add(n, 0);
    return loader_.Start(list, false);
  }
  // Counts over the whole test, not since the last call, and sees only messages already delivered.
  // Use Drain or PumpUntil first when a status may still be queued.
  int32_t Count(int32_t code) const {
    int32_t n = 0;
    for (int32_t c : statuses_.codes) n += c == code ? 1 : 0;
    return n;
  }
  TEResource* Find(const char* name) { return core_->GetResourceManager()->FindResource(name); }

  TempGameFolder folder_;
  TKZCResourcePackManager manager_;
  TKZResourcePackLoader loader_;
  PayloadRecorder payloads_;
};

}  // namespace

// ---------------------------------------------------------------------------

TEST(PackFileName, VariantAndCompressedFormsWin) {
  TempGameFolder folder;
  // These tests have no fixture, so they start and shut down the base library themselves.
  StartupBaseLibrary();
  struct Case {
    std::vector<std::string> files;
    const char* path;
    const char* expected;
    const char* compressor;
  } cases[] = {
      {{"R/a.rpk"}, "C:\\R\\a.rpk", "C:\\R\\a.rpk", nullptr},
      {{"R/a.rpk", "R/a.prp"}, "C:\\R\\a.rpk", "C:\\R\\a.prp", nullptr},
      {{"R/s.SPK", "R/s.psp"}, "C:\\R\\s.SPK", "C:\\R\\s.psp", nullptr},
      {{"R/v.vpk", "R/v.pvp"}, "C:\\R\\v.vpk", "C:\\R\\v.pvp", nullptr},
      {{"R/b.rpk", "R/b.rpk.rzf"}, "C:\\R\\b.rpk", "C:\\R\\b.rpk.rzf", ".rzf"},
      {{"R/c.prp", "R/c.prp.rzx"}, "C:\\R\\c.rpk", "C:\\R\\c.prp.rzx", ".rzx"},
      {{}, "C:\\R\\none.rpk", "C:\\R\\none.rpk", nullptr},
      {{"R/System.psp"}, "C:\\R\\System.spk", "C:\\R\\System.psp", nullptr},
      {{}, "C:\\R\\System.spk", "C:\\R\\System.spk", nullptr},
      {{"R/System.spk.rzf"}, "C:\\R\\System.spk", "C:\\R\\System.spk.rzf", ".rzf"},
      {{"R/Voice.pvp"}, "C:\\R\\Voice.VPK", "C:\\R\\Voice.pvp", nullptr},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Each case gets its own folder, T0, T1 and so on. Several cases ask for the same name, such
    // as System.spk, and a file left by one would change the answer of the next.
    const std::string dir = "T" + std::to_string(i++);
    TEString path(c.path);
    // Moves the case into its folder: "C:\R\a.rpk" becomes "C:\T0\a.rpk" in the first case. The
    // expected path is changed in the same way.
    path.ReplaceFirst("C:\\R\\", (std::string("C:\\") + dir + "\\").c_str());
    TEString expected(c.expected);
    expected.ReplaceFirst("C:\\R\\", (std::string("C:\\") + dir + "\\").c_str());
    folder.MakeFolder(dir);
    // substr(1) drops the "R" and keeps the slash, so "R/a.rpk" becomes "T0/a.rpk", the file that
    // "C:\T0\a.rpk" names.
    for (std::string f : c.files) folder.MakeFile(dir + f.substr(1));
    TEString out;
    // Variant and compression are resolved together: with only c.prp and c.prp.rzx present, a
    // request for c.rpk ends at c.prp.rzx. When nothing is found the path comes back as it was
    // asked for, with no compressor.
    TECompressor* compressor = ResolvePackPath(out, path.CStr());
    EXPECT_STREQ(expected.CStr(), out.CStr()) << c.path;
    // A null compressor means the file is read as it is. Both sides turn null into an empty
    // string, so that "none" can be compared like an extension.
    EXPECT_STREQ(c.compressor ? c.compressor : "", compressor ? compressor->GetExtension() : "") << c.path;
  }
  ShutdownBaseLibrary();
}

TEST(PackInflate, RefusesDamagedAndTrailingData) {
  StartupBaseLibrary();
  // One repeated byte deflates to very little, so a short input has to grow into a large output.
  const std::string plain(200000, 'q');
  const std::string packed = Deflate(plain);
  {
    TEMemoryStream out;
    // On success the result is the number of bytes inflated, not the number consumed.
    EXPECT_EQ(200000, InflateStream(reinterpret_cast<const uint8_t*>(packed.data()),
                                    static_cast<int32_t>(packed.size()), &out));
  }
  struct Case {
    // Each input breaks one rule: the stream must reach its end, nothing may follow that end, and
    // it must begin with a valid zlib header, which two 0x55 bytes are not. Empty input is a
    // failure too, and not a success with 0 bytes.
    const char* name;
    std::string bytes;
  } cases[] = {{"truncated", packed.substr(0, packed.size() / 2)},
               {"trailing", packed + "x"},
               {"garbage", std::string(64, '\x55')},
               {"empty", std::string()}};
  for (const Case& c : cases) {
    TEMemoryStream out;
    EXPECT_EQ(-1, InflateStream(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                static_cast<int32_t>(c.bytes.size()), &out))
        << c.name;
  }
  ShutdownBaseLibrary();
}

TEST_F(ThreadedPackLoading, LargestPackLoadsFirstAndRzxCountsTenMiBMore) {
  Attach(MakeCore());
  // The contents are junk because only the sizes matter here: the test stops as soon as the first
  // load is under way.
  folder_.MakeFile("Game/Resources/Big.rpk", std::string(1000001, 'b'));
  folder_.MakeFile("Game/Resources/Small.rpk.rzx", std::string(1000000, 's'));
  folder_.MakeFile("Game/Resources/Tiny.rpk", std::string(10, 't'));
  ASSERT_EQ(0, Start({"Tiny.rpk", "big.RPK", "Small.rpk", "BIG.rpk"}));
  ASSERT_EQ(3, loader_.GetRecordCount());  // one record for both spellings
  // Records keep the order of the names given to Start; the sort key decides only what is loaded
  // first. A plain file's key is its size. For the ".rzx" file it is 1000000 + 10 * 1048576 =
  // 11485760, which puts it ahead of Big.rpk although it is one byte smaller.
  EXPECT_EQ(10, loader_.GetRecord(0)->GetSortKey());
  EXPECT_EQ(1000001, loader_.GetRecord(1)->GetSortKey());
  EXPECT_EQ(11485760, loader_.GetRecord(2)->GetSortKey());
  EXPECT_STREQ("C:\\Game\\Resources\\Small.rpk.rzx", loader_.GetRecord(2)->resolvedName.CStr());
  // -1 means that no load is in flight. Three steps are allowed for the loader to begin one, and
  // stepping stops at once when it does, so the handle read below is that of the first load.
  for (int i = 0; i < 3 && loader_.GetLoadInFlight() == -1; ++i) loader_.Step();
  const int32_t first = loader_.GetLoadInFlight();
  ASSERT_NE(-1, first);
  EXPECT_EQ(loader_.GetRecord(2)->packHandle, first);
  // By the time the first load is in flight, unused collision data has been released exactly once.
  EXPECT_EQ(1, g_collisionReleases.load());
}

TEST_F(ThreadedPackLoading, LoadsRegistersActivatesThenUnloadsOnEmptyList) {
  Attach(MakeCore());
  folder_.MakeFile("Game/Resources/Plain.rpk", PackFileBytes(3, "PlainThing"));
  // The list below asks for "Packed.rpk"; the loader has to find the ".rzf" file by itself.
  folder_.MakeFile("Game/Resources/Packed.rpk.rzf", CompressedBytes(PackFileBytes(4, "PackedThing")));
  ASSERT_EQ(0, Start({"Plain.rpk", "Packed.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusDone, Run());
  ASSERT_NE(nullptr, Find("PlainThing"));
  ASSERT_NE(nullptr, Find("PackedThing"));
  for (int32_t i = 0; i < loader_.GetRecordCount(); ++i) {
    TKZResourcePackRPL* r = loader_.GetRecord(i);
    EXPECT_TRUE(r->loaded && r->inMemory && r->registered && r->active) << r->name.CStr();
  }
  EXPECT_EQ(2, manager_.GetItemCount());
  // The loader opens a batch on the resource manager when a run starts, and the use count shows
  // it. A count above 0 here would mean that the finished run had left it open.
  EXPECT_EQ(0, core_->GetResourceManager()->GetUseCount());  // the batch was closed
  for (int32_t i = 0; i < manager_.GetItemCount(); ++i) {
    EXPECT_EQ(1, manager_.GetItem(i)->locked);
    EXPECT_TRUE(manager_.GetItem(i)->GetPack()->AreResourcesActive());
  }
  EXPECT_TRUE(payloads_.Find(kCoreStatusResourcePackDecompressed));

  // The same list again starts no load.
  ASSERT_EQ(0, Start({"Plain.rpk", "Packed.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusDone, Run());
  // Still 1, from the first run: only Packed.rpk sends this status, and loading it again would
  // have made it 2.
  EXPECT_EQ(1, Count(kCoreStatusResourcePackDecompressed));

  // The handler sees each pack before it deactivates, its resources still
  // registered and active.
  struct Seen {
    // packs counts handler calls, active those whose pack was still active, and things the named
    // resources found in the pack's own registered list. Each pack holds one of the two names, so
    // two packs give 2 and not 4.
    int32_t packs = 0, active = 0, things = 0;
    TKZCore* core = nullptr;
  } seen;
  seen.core = core_.get();
  loader_.SetDeactivateHandler(
      [](TKZResourcePack* pack, void* context) {
        auto* s = static_cast<Seen*>(context);
        ++s->packs;
        s->active += pack->AreResourcesActive() ? 1 : 0;
        TEResourceList& resources = pack->GetRegisteredResources();
        for (const char* name : {"PlainThing", "PackedThing"})
          if (TEResource* thing = s->core->GetResourceManager()->FindResource(name))
            s->things += resources.IndexOf(thing) >= 0 ? 1 : 0;
      },
      &seen);
  // An empty list wants no pack, so the run unloads all that the previous list had loaded.
  ASSERT_EQ(0, Start({}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusDone, Run());
  // The handler holds a pointer to seen, a local variable, so it is removed before the test
  // returns and teardown releases packs.
  loader_.SetDeactivateHandler(nullptr, nullptr);
  EXPECT_EQ(seen.packs, 2);
  EXPECT_EQ(seen.active, 2);
  EXPECT_EQ(seen.things, 2);
  EXPECT_EQ(2, Count(kCoreStatusResourcePackUnloaded));
  EXPECT_EQ(0, manager_.GetItemCount());
  EXPECT_EQ(nullptr, Find("PlainThing"));
  EXPECT_EQ(nullptr, Find("PackedThing"));
  // The records may outlive their packs: unloading clears loaded and does not have to remove the
  // record.
  for (int32_t i = 0; i < loader_.GetRecordCount(); ++i) EXPECT_FALSE(loader_.GetRecord(i)->loaded);
  EXPECT_EQ(0, Count(kCoreStatusInstallFileUnreadable));
}

// Pack data names library and language files from the game folder, which the
// core's resource folder lies in: the core's own folders find them.
TEST_F(ThreadedPackLoading, PackFilesAreFoundFromTheCoresGameFolder) {
  Attach(MakeCore());
  // Writes a library file with one resource. The ASSERT inside leaves only this lambda, so the
  // test goes on after a failed save and fails again where the resource is looked up.
  auto library = [&](const char* file, const char* name, const char* resource) {
    TERef ref;
    ref.Adopt(new TELibrary);
    auto* lib = static_cast<TELibrary*>(ref.Get());
    lib->SetName(nullptr, name);
    TERef r;
    r.Adopt(new TEDataResource);
    static_cast<TEResource*>(r.Get())->SetName(resource);
    lib->GetResources().Add(r.Get());
    ASSERT_EQ(lib->Save(file), S_OK);
  };
  folder_.MakeFolder("Game/RESOURCES/Deep");
  folder_.MakeFolder("Game/EXPANSION/One");
  library("C:\\Game\\RESOURCES\\forest.clb", "FOREST", "[FOREST]Oak");
  library("C:\\Game\\RESOURCES\\Deep\\cave.clb", "CAVE", "[CAVE]Bat");
  library("C:\\Game\\EXPANSION\\One\\swamp.clb", "SWAMP", "[SWAMP]Frog");
  folder_.MakeFile("Game/Language/Resources/Named.xml", LanguageSheet("Named"));
  folder_.MakeFile("Game/Resources/Forest.rpk", PackFileBytes(3, "ForestThing", {}, [](TKZResourcePack* pack) {
    // Three ways of naming a file: with its real folder, with a folder that doesn't exist, and
    // with none. cave.clb lies in RESOURCES\Deep and swamp.clb in EXPANSION\One, so the last two
    // are found only by searching below the game's folders for the bare file name.
    for (const char* name : {"RESOURCES\\forest.clb", "Old\\cave.clb", "swamp.clb"})
      pack->GetLibraryFileNames().Add(name, 0);
    pack->GetLanguageFileNames().Add("Named.xml", 0);
  }));
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  // Other dictionaries may be loaded already, so the test compares with this count instead of a
  // fixed number.
  const int32_t before = dictionaries->GetDictionaryCount();

  ASSERT_EQ(0, Start({"Forest.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusDone, Run());
  EXPECT_NE(nullptr, Find("ForestThing"));
  EXPECT_NE(nullptr, Find("[FOREST]Oak"));
  EXPECT_NE(nullptr, Find("[CAVE]Bat"));
  EXPECT_NE(nullptr, Find("[SWAMP]Frog"));
  EXPECT_EQ(before + 1, dictionaries->GetDictionaryCount());
  EXPECT_EQ(0, Count(kCoreStatusInstallFileUnreadable));
  ASSERT_EQ(0, Start({}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusDone, Run());
  // Libraries and dictionaries that came in with a pack must leave with it, or they would pile up
  // with each change of the pack list.
  EXPECT_EQ(nullptr, Find("[FOREST]Oak"));
  EXPECT_EQ(before, dictionaries->GetDictionaryCount());
}

TEST_F(ThreadedPackLoading, DependenciesAreLoadedUnlessOptional) {
  Attach(MakeCore());
  folder_.MakeFile(
      "Game/Resources/Main.rpk",
      PackFileBytes(5, "MainThing", {{"Needed.rpk", false}, {"Optional.rpk", true}, {"..\\Up.rpk", false}}));
  folder_.MakeFile("Game/Resources/Needed.rpk", PackFileBytes(6, "NeededThing"));
  folder_.MakeFile("Game/Resources/Optional.rpk", PackFileBytes(7, "OptionalThing"));
  folder_.MakeFile("Game/Up.rpk", PackFileBytes(8, "UpThing"));
  // Only Main.rpk is asked for; the other files can get in only through its dependencies. All of
  // them exist on disk, so whatever is not loaded was left out by rule and not because it was
  // missing.
  ASSERT_EQ(0, Start({"Main.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusDone, Run());
  EXPECT_NE(nullptr, Find("MainThing"));
  EXPECT_NE(nullptr, Find("NeededThing"));
  EXPECT_EQ(nullptr, Find("OptionalThing"));
  EXPECT_EQ(nullptr, Find("UpThing"));
  // One record for Main and one for Needed. The optional pack and the one reached through "..\"
  // get none, and neither of them makes the run fail.
  EXPECT_EQ(2, loader_.GetRecordCount());
}

TEST_F(ThreadedPackLoading, RzxContainerIsDecompressedPartByPart) {
  Attach(MakeCore());
  folder_.MakeFile(
      "Game/Resources/Streamed.rpk.rzx",
      RzxBytes({PackFileBytes(9, "FirstPart"), ResourceListBytes("SecondPart", PackResourceId(9, 30000)),
                ResourceListBytes("ThirdPart", PackResourceId(9, 30001))}));
  ASSERT_EQ(0, Start({"Streamed.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusDone, Run());
  EXPECT_NE(nullptr, Find("FirstPart"));
  EXPECT_NE(nullptr, Find("SecondPart"));
  EXPECT_NE(nullptr, Find("ThirdPart"));
  // The chain that reads the parts may end a little after the run is done, so the test waits for
  // it instead of checking once. Only then must the file thread hold no more part data.
  EXPECT_TRUE(PumpUntil([] { return TKZRzxChain::GetLiveCount() == 0; }));
  EXPECT_EQ(0, core_->GetFileThread().GetHeldCount());
}

// A part whose bytes cannot be held (its command unknown to the core's file
// thread) still ends the load, with a failure, instead of leaving it waiting.
TEST_F(ThreadedPackLoading, RzxPartWhoseBytesCannotBeHeldEndsTheLoad) {
  TestCore& core = Attach(MakeCore());
  folder_.MakeFile("Game/Resources/Streamed.rpk.rzx",
                   RzxBytes({PackFileBytes(9, "FirstPart"), ResourceListBytes("SecondPart", PackResourceId(9, 1)),
                             ResourceListBytes("ThirdPart", PackResourceId(9, 2))}));
  TERef request;
  TECreateObject<TKZLoadResourcePackTCD>(request);
  auto* load = static_cast<TKZLoadResourcePackTCD*>(request.Get());
  load->fileName = "C:\\Game\\Resources\\Streamed.rpk.rzx";
  // The loader isn't used here, so the test picks a handle itself and asks the manager directly.
  load->packHandle = 5;
  ASSERT_EQ(S_OK, manager_.RequestPackFile(load));
  // The same parts read by another file thread, whose command ids the core's
  // thread does not hold, reach the manager first.
  TKZFileThread other;
  // These commands use up ids on the second thread, so that the load queued after them gets ids
  // the core's thread does not know. The file named doesn't exist, so nothing is deleted.
  for (int i = 0; i < 10; ++i) {
    TKZDeleteRequest skip;
    skip.fileName = "C:\\Game\\none";
    ASSERT_GT(other.QueueDelete(skip), 0);
  }
  TKZLoadRequest parts;
  parts.fileName = load->fileName.CStr();
  // Tag, callback and user data are those of the manager's own reads, so it takes the parts from
  // this thread as answers to the request it has pending.
  parts.requestTag = kPackFileRequestTag;
  parts.callback = &TKZCResourcePackManager::FileReadThunk;
  parts.userData = &manager_;
  ASSERT_GT(other.QueueLoad(parts), 0);
  other.Start(0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The ten deletes and two completions from the load make 12. The time limit keeps a stuck thread
  // from blocking the test run; the ASSERT after the loop then reports it.
  while (other.GetCompletedCount() < 12 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(12, other.GetCompletedCount());
  // Runs the callbacks here, on the test's thread, before anything pumps the core. This is what
  // puts the other thread's parts ahead of the core's own.
  other.ProcessCompletedCommands();

  ASSERT_TRUE(PumpUntil([&] { return Count(kCoreStatusResourcePackLoadFailed) > 0; }));
  // -1 means that no request is pending, so the manager can take the next pack after this failure.
  EXPECT_EQ(-1, manager_.GetPendingHandle());
  EXPECT_TRUE(PumpUntil([] { return TKZRzxChain::GetLiveCount() == 0; }));
  EXPECT_EQ(0, Count(kCoreStatusResourcePackLoaded));
  EXPECT_EQ(0, manager_.GetItemCount());
  EXPECT_EQ(0, core.GetFileThread().GetHeldCount());
  other.StopAndWait();
}

// A loader that goes while its run has the resource manager's batch open
// closes it: the manager's use count comes back to 0.
TEST_F(ThreadedPackLoading, ALoaderGoingWithItsBatchOpenClosesIt) {
  TestCore& core = Attach(MakeCore());
  folder_.MakeFile("Game/Resources/Plain.rpk", PackFileBytes(3, "PlainThing"));
  TKZResourceManager* resources = core.GetResourceManager();
  {
    // A loader of its own, destroyed at the end of the block without being stepped, so its batch
    // is certainly still open then.
    TKZResourcePackLoader loader;
    loader.SetCore(&core);
    TEStringList names;
    names.Add("Plain.rpk", 0);
    ASSERT_EQ(0, loader.Start(names, false));
    EXPECT_EQ(1, resources->GetUseCount());
  }
  EXPECT_EQ(0, resources->GetUseCount());
  ASSERT_EQ(0, Start({"Plain.rpk"}));
  EXPECT_EQ(1, resources->GetUseCount());
  // Taking the core away must close the batch just as destruction does, since the loader could no
  // longer reach the resource manager afterwards.
  loader_.SetCore(nullptr);
  EXPECT_EQ(0, resources->GetUseCount());
}

// Names and ids of a pack's own resources, in order.
std::vector<std::string> OwnResources(TEObject* object) {
  std::vector<std::string> out;
  auto* pack = static_cast<TKZResourcePack*>(object);
  // A null object gives an empty list, so a failed read shows up as a mismatch with the expected
  // names and not as a crash.
  for (int32_t i = 0; pack && i < pack->GetOwnResources().GetCount(); ++i) {
    TEResource* r = pack->GetOwnResources().GetResource(i);
    out.push_back(std::string(r->GetName().CStr()) + "#" + std::to_string(r->GetId()));
  }
  return out;
}

TEST_F(ThreadedPackLoading, RzxReadsAlikeThroughReadPackFileAndTheManager) {
  const int32_t second = PackResourceId(9, 30000);
  const int32_t third = PackResourceId(9, 30001);
  const std::vector<std::string> expected = {"FirstPart#" + std::to_string(PackResourceId(9, 20480)),
                                             "SecondPart#" + std::to_string(second),
                                             "ThirdPart#" + std::to_string(third)};
  const std::vector<std::string> parts = {PackFileBytes(9, "FirstPart"), ResourceListBytes("SecondPart", second),
                                          ResourceListBytes("ThirdPart", third)};
  // The same parts are read without and with data trailers and must give the same pack. The file
  // written last, with trailers, is also the one the resource manager and the loader read below.
  for (bool trailers : {false, true}) {
    folder_.MakeFile("Game/Resources/Streamed.rpk.rzx", RzxBytes(parts, trailers));
    TERef read;
    ASSERT_EQ(S_OK, ReadPackFile("C:\\Game\\Resources\\Streamed.rpk", read)) << trailers;
    EXPECT_EQ(expected, OwnResources(read.Get())) << trailers;
    // The pack remembers the path it was asked for, without the ".rzx" ending of the file that was
    // really read.
    EXPECT_STREQ("C:\\Game\\Resources\\Streamed.rpk",
                 static_cast<TKZResourcePack*>(read.Get())->GetFilePath().CStr());
  }
  // The resource manager's reader (core resources read packs through it).
  {
    TKZResourceManager resources;
    TERef read;
    ASSERT_EQ(S_OK, resources.ReadPack("C:\\Game\\Resources\\Streamed.rpk", read));
    EXPECT_EQ(expected, OwnResources(read.Get()));
  }

  Attach(MakeCore());
  ASSERT_EQ(0, Start({"Streamed.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusDone, Run());
  ASSERT_EQ(1, manager_.GetItemCount());
  EXPECT_EQ(expected, OwnResources(manager_.GetItem(0)->GetPack()));
}

TEST_F(ThreadedPackLoading, DamagedOrTruncatedRzxFailsReadPackFileCleanly) {
  const std::string good = RzxBytes({PackFileBytes(9, "FirstPart"), ResourceListBytes("SecondPart", 1),
                                     ResourceListBytes("ThirdPart", 2)});
  std::string damagedLast = good;
  // A zlib stream ends with a 4-byte checksum, and the third byte from the end lies in it. The
  // data inflates as before, so only the checksum comparison can reveal the damage.
  damagedLast[damagedLast.size() - 3] ^= 0x5A;
  std::string damagedTrailer = RzxBytes({PackFileBytes(9, "FirstPart"), ResourceListBytes("SecondPart", 1)}, true);
  damagedTrailer[damagedTrailer.size() - 20] ^= 0x5A;  // the part's bytes, not its trailer
  std::string moreParts = good;
  // The count now says four parts. The fourth size comes from the header's zero padding, so the
  // container claims a part of length 0 that isn't there.
  moreParts[3] = 4;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"damaged later part", damagedLast},
      {"later part against its trailer", damagedTrailer},
      {"empty", std::string()},
      {"header only", good.substr(0, 128)},
      {"cut in the header", good.substr(0, 60)},
      {"cut in the first part", good.substr(0, 140)},
      {"cut in the last part", good.substr(0, good.size() - 1)},
      {"bytes after the parts", good + "x"},
      {"count beyond the parts", moreParts},
      {"no parts", good.substr(0, 3) + std::string(1, '\0') + good.substr(4)},
      {"resource list first", RzxBytes({ResourceListBytes("SecondPart", 1)})},
      {"later part not a list", RzxBytes({PackFileBytes(9, "FirstPart"), std::string(40, '\x7F')})},
  };
  // The cases cover the rules for a container: a full 128-byte header, at least one part, sizes
  // that use up the file exactly, a pack first, and a resource list in each later part.
  for (const Case& c : cases) {
    folder_.MakeFile("Game/Resources/Streamed.rpk.rzx", c.bytes);
    TERef read;
    // The reference is given a pack beforehand, so the null check shows that a failed read clears
    // it and doesn't just leave it alone.
    read.Adopt(new TKZResourcePack);
    EXPECT_EQ(E_FAIL, ReadPackFile("C:\\Game\\Resources\\Streamed.rpk", read)) << c.name;
    EXPECT_EQ(nullptr, read.Get()) << c.name;
    TERef viaBuffer;
    // The same bytes are read from memory and must fail in the same way, so the checks can't
    // depend on how the file was opened.
    EXPECT_EQ(E_FAIL, ReadPackContainer(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                        static_cast<int32_t>(c.bytes.size()), "C:\\x.rpk", viaBuffer))
        << c.name;
    EXPECT_EQ(nullptr, viaBuffer.Get()) << c.name;
  }
}

TEST_F(ThreadedPackLoading, DamagedRzxPartFailsTheLoadInsteadOfHanging) {
  Attach(MakeCore());
  std::string bytes = RzxBytes({PackFileBytes(9, "FirstPart"), ResourceListBytes("SecondPart", 1)});
  // Damages the checksum of the second part. The first part is intact and is readable before the
  // fault is found, so the load has to be given up halfway.
  bytes[bytes.size() - 3] ^= 0x5A;
  folder_.MakeFile("Game/Resources/Streamed.rpk.rzx", bytes);
  ASSERT_EQ(0, Start({"Streamed.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusFailed, Run());
  EXPECT_EQ(1, Count(kCoreStatusResourcePackLoadFailed));
  // One failure gives two statuses: one for the pack that didn't load and one for the unreadable
  // file behind it.
  EXPECT_EQ(1, Count(kCoreStatusInstallFileUnreadable));
  EXPECT_EQ(0, manager_.GetItemCount());
  EXPECT_EQ(nullptr, Find("FirstPart"));
}

TEST_F(ThreadedPackLoading, UnreadableLaterRzxPartLeavesNoHalfPackBehind) {
  Attach(MakeCore());
  std::string bytes = RzxBytes({PackFileBytes(9, "FirstPart"), ResourceListBytes("SecondPart", 1)});
  bytes.resize(bytes.size() - 8);  // the second part's read comes up short
  folder_.MakeFile("Game/Resources/Streamed.rpk.rzx", bytes);
  ASSERT_EQ(0, Start({"Streamed.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusFailed, Run());
  // The item may go only after the run has ended, when the unload comes through, so the test waits
  // for it.
  EXPECT_TRUE(PumpUntil([&] { return manager_.GetItemCount() == 0; }));
  EXPECT_EQ(nullptr, Find("FirstPart"));
}

TEST_F(ThreadedPackLoading, DamagedRzfIsUnloadedReportedAndRetriedOnce) {
  Attach(MakeCore());
  std::string bytes = CompressedBytes(PackFileBytes(4, "PackedThing"));
  bytes[10] ^= 0x01;  // the trailer's checksum no longer matches
  folder_.MakeFile("Game/Resources/Packed.rpk.rzf", bytes);
  folder_.MakeFile("Game/Resources/Good.rpk", PackFileBytes(3, "GoodThing"));
  ASSERT_EQ(0, Start({"Packed.rpk", "Good.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusFailed, Run());
  // The retry reads the same damaged file, so each status of a failed try appears twice. A third
  // try would make it 3, and endless retries would keep Run from ending.
  EXPECT_EQ(2, Count(kCoreStatusResourcePackDecompressFailed));  // the first try and one retry
  EXPECT_EQ(2, Count(kCoreStatusInstallFileUnreadable));
  EXPECT_TRUE(PumpUntil([&] { return Count(kCoreStatusResourcePackUnloaded) == 2; }));
  EXPECT_EQ(nullptr, Find("PackedThing"));
  EXPECT_NE(nullptr, Find("GoodThing"));
  // Records are found by the full path that was asked for, without the ".rzf" of the file on disk.
  TKZResourcePackRPL* record = loader_.FindRecord("C:\\Game\\Resources\\Packed.rpk");
  ASSERT_NE(nullptr, record);
  // The record stays, still wanted but not loaded, unlike that of a file that doesn't read as a
  // pack, which is removed.
  EXPECT_TRUE(record->wanted);
  EXPECT_FALSE(record->loaded);
  EXPECT_EQ(1, manager_.GetItemCount());
}

TEST_F(ThreadedPackLoading, MissingAndUnreadablePacks) {
  Attach(MakeCore());
  folder_.MakeFile("Game/Resources/Junk.rpk", std::string(300, 'j'));
  folder_.MakeFile("Game/Resources/Good.rpk", PackFileBytes(3, "GoodThing"));
  // A wanted file that does not exist: status 36 and the rest of the list is
  // not looked at; under "Expansion\" no status.
  EXPECT_EQ(-1, Start({"Missing.rpk", "Good.rpk"}));
  EXPECT_NE(0, loader_.GetFlags() & TKZResourcePackLoader::kFlagPackFailed);
  // Good.rpk comes after the missing name, so it was never reached and has no record even though
  // the file exists.
  EXPECT_EQ(nullptr, loader_.FindRecord("C:\\Game\\Resources\\Good.rpk"));
  EXPECT_EQ(-1, Start({"C:\\Game\\Expansion\\Gone.rpk"}));
  // Statuses are queued, so they are delivered before counting. Otherwise the missing second
  // status could simply be one that had not arrived yet.
  Drain();
  EXPECT_EQ(1, Count(kCoreStatusInstallFileUnreadable));

  // A file that does not read as a pack: 29, then 36, the record goes and
  // the run ends as failed.
  ASSERT_EQ(0, Start({"Junk.rpk", "Good.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusFailed, Run());
  EXPECT_EQ(1, Count(kCoreStatusResourcePackLoadFailed));
  // The count includes the 1 from Missing.rpk above; Junk.rpk adds the second.
  EXPECT_EQ(2, Count(kCoreStatusInstallFileUnreadable));
  EXPECT_EQ(nullptr, loader_.FindRecord("C:\\Game\\Resources\\Junk.rpk"));
}

TEST_F(ThreadedPackLoading, LoadResultsTravelWithTheirDependencies) {
  TKZResourcePackLoadResults results;
  results.packHandle = 12;
  results.inMemory = 1;
  TERef dep;
  auto* record = new TKZResourcePackDependency;
  dep.Adopt(record);
  record->fileName = "Other.rpk";
  record->optional = 1;
  results.dependencies.Add(record);
  TEMemoryStream stream;
  {
    TERef source(&results);
    ASSERT_EQ(S_OK, WriteObjectWithClassToStream(&stream, source));
    results.AddRef();  // the local object is not heap-owned by the reference
  }
  // Writing left the position at the end of the stream, so it is set back before the object is
  // read.
  stream.SetPosition(0);
  TERef read;
  ASSERT_EQ(S_OK, ReadObjectWithClassFromStream(read, &stream));
  auto* copy = read.As<TKZResourcePackLoadResults>();
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(12, copy->packHandle);
  EXPECT_EQ(1, copy->inMemory);
  ASSERT_EQ(1, copy->dependencies.GetCount());
  TEString path;
  bool optional = false;
  // The dependency holds only a file name; the folder passed in is put in front, which gives
  // "C:\R\Other.rpk".
  ASSERT_TRUE(ReadPackDependency(copy->dependencies.GetItem(0), "C:\\R\\", path, optional));
  EXPECT_STREQ("C:\\R\\Other.rpk", path.CStr());
  EXPECT_TRUE(optional);
}

// ---------------------------------------------------------------------------
// Core resources.

TEST_F(ThreadedPackLoading, CoreResourcesReportEveryUnreadablePack) {
  TestCore& core = MakeCore();
  // System.spk depends on Shared.rpk, which is not itself one of the core's packs, so finding
  // SharedThing shows that dependencies are followed here too.
  folder_.MakeFile("Game/Resources/System.spk", PackFileBytes(1, "SystemThing", {{"Shared.rpk", false}}));
  folder_.MakeFile("Game/Resources/Shared.rpk", PackFileBytes(2, "SharedThing"));
  folder_.MakeFile("Game/Resources/Interface.rpk.rzf", CompressedBytes(PackFileBytes(3, "InterfaceThing")));
  // The completion is reset before each command, so that the result read afterwards belongs to
  // this run.
  core.ResetCompletion(kCompletionCoreResourcesLoaded);
  ASSERT_TRUE(core.Run(kCoreCommandLoadCoreResources));
  // The overall result is a failure as soon as packs are missing, yet the ones that exist are
  // still loaded and registered, as the lookups below show.
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionCoreResourcesLoaded));
  Drain();
  // Tutorial messages, two content packs and the voice data are missing.
  EXPECT_EQ(4, Count(kCoreStatusInstallFileUnreadable));
  // The closing status must come after the reports of unreadable files, so that a listener knows
  // no more of them will follow.
  ASSERT_EQ(kCoreStatusCoreResourcesLoaded, WithoutActivity(statuses_.codes).back());
  TKZResourceManager* manager = core.GetResourceManager();
  EXPECT_NE(nullptr, manager->FindResource("SystemThing"));
  EXPECT_NE(nullptr, manager->FindResource("SharedThing"));
  EXPECT_NE(nullptr, manager->FindResource("InterfaceThing"));
  ASSERT_NE(nullptr, manager->GetSystemPack());
  EXPECT_STREQ("SystemThing", manager->GetSystemPack()->GetPackName().CStr());
  EXPECT_EQ(0, manager->GetUseCount());
  // Bit 0 of the lock bits must be set on each pack loaded this way, packs brought in as
  // dependencies included.
  for (int32_t i = 0; i < manager->GetLoadedPacks().GetCount(); ++i)
    EXPECT_EQ(1u, static_cast<TKZResourcePack*>(manager->GetLoadedPacks().GetItem(i))->GetLockBits() & 1u);
}

TEST_F(ThreadedPackLoading, CoreResourcesOfModeOneNeedTwoPacks) {
  TestCore& core = MakeCore(0xF, 1, 1);
  folder_.MakeFile("Game/Resources/System.spk", PackFileBytes(1, "SystemThing"));
  folder_.MakeFile("Game/Resources/MinionVoiceData_ENGLISH.vpk", PackFileBytes(2, "Voice"));
  core.ResetCompletion(kCompletionCoreResourcesLoaded);
  ASSERT_TRUE(core.Run(kCoreCommandLoadCoreResources));
  EXPECT_EQ(0, core.GetCompletionResult(kCompletionCoreResourcesLoaded));
  ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusCoreResourcesLoaded); }));
  EXPECT_EQ(0, Count(kCoreStatusInstallFileUnreadable));
  // In this mode the system pack and the voice pack are the whole list, so the four files reported
  // in the test above are not looked for.
  EXPECT_EQ(2, core.GetResourceManager()->GetLoadedPacks().GetCount());
}

// ---------------------------------------------------------------------------
// Map loading through the core.

TEST(MapLoadResults, ArchiveRoundTrip) {
  StartupBaseLibrary();
  RegisterResourcePackItemClasses();
  TKZMapLoadResults results;
  AddPackItem(results.packs, 4, "Forest", "Forest.rpk", 1, 0);
  // The second item has no number and no name, only a file name. It checks that -1 and an empty
  // string survive the archive, and that the two flags aren't swapped.
  AddPackItem(results.packs, -1, "", "extra.rpk", 0, 1);
  results.names.Add("Level One", 0);
  TEMemoryStream stream;
  ASSERT_EQ(S_OK, WriteObjectToStream(&results, &stream));
  stream.SetPosition(0);
  TKZMapLoadResults copy;
  ASSERT_EQ(S_OK, ReadObjectFromStream(&copy, &stream));
  ASSERT_EQ(2, copy.packs.GetCount());
  EXPECT_EQ(4, copy.packs.GetPackItem(0)->packNumber);
  EXPECT_STREQ("Forest", copy.packs.GetPackItem(0)->packName.CStr());
  EXPECT_EQ(1, copy.packs.GetPackItem(0)->firstFlag);
  EXPECT_EQ(1, copy.packs.GetPackItem(1)->secondFlag);
  // The search ignores case and returns the item's index, here 1, or -1 when no item has the file
  // name.
  EXPECT_EQ(1, FindPackItemByFileName("EXTRA.RPK", copy.packs));
  EXPECT_EQ(-1, FindPackItemByFileName("other.rpk", copy.packs));
  ASSERT_EQ(1, copy.names.GetCount());
  EXPECT_STREQ("Level One", copy.names.GetItem(0)->CStr());
  ShutdownBaseLibrary();
}

TEST_F(ThreadedPackLoading, LoadMapBuildsWorldAndResults) {
  TestCore& core = MakePackCore();
  core.AddMessageHandler(&PayloadRecorder::Handler, &payloads_);
  {
    PackListMap map;
    // The map is on the stack. The extra reference keeps its count above zero when references
    // taken while saving are released, so it is never deleted as a heap object.
    map.AddRef();
    AddPackItem(map.GetPackItems(), 1, "Shared", "Shared.rpk", 1, 0);
    AddPackItem(map.GetPackItems(), 2, "Level", "Level.rpk", 1, 1);
    // Same file as the item before it except for case, with another number and name. The results
    // must keep the first entry and drop this one.
    AddPackItem(map.GetPackItems(), 3, "Again", "level.rpk", 0, 0);
    map.GetNames().Add("First Map", 0);
    ASSERT_EQ(0, SaveMapFile(&map, "C:\\Game\\Maps.vmp"));
  }
  TERef command;
  TECreateObject<TKZLoadMapTCD>(command);
  auto* load = static_cast<TKZLoadMapTCD*>(command.Get());
  load->fileName = "C:\\Game\\Maps.vmp";
  load->mapProperties.SetInt("Difficulty", 3);
  core.ResetCompletion(kCompletionMapLoaded);
  ASSERT_TRUE(core.Run(kCoreCommandLoadMap, load));
  EXPECT_EQ(0, core.GetCompletionResult(kCompletionMapLoaded));
  ASSERT_TRUE(PumpUntil([&] { return payloads_.Find(kCoreStatusMapLoaded) != nullptr; }));
  auto* results = static_cast<TKZMapLoadResults*>(payloads_.Find(kCoreStatusMapLoaded));
  ASSERT_TRUE(results->IsKindOf(TKZMapLoadResults::kClassId));
  // The map lists three items and the world asks for two, five in all. "level.rpk" and
  // "shared.RPK" repeat earlier names, so Shared, Level and Extra remain, in the map's order with
  // the world's addition last.
  ASSERT_EQ(3, results->packs.GetCount());
  EXPECT_STREQ("Shared.rpk", results->packs.GetPackItem(0)->fileName.CStr());
  // The map set this flag to 1; it is cleared because the world asked for the same file.
  // Level.rpk, which only the map lists, keeps its 1.
  EXPECT_EQ(0, results->packs.GetPackItem(0)->firstFlag);  // the world needs it too
  EXPECT_STREQ("Level.rpk", results->packs.GetPackItem(1)->fileName.CStr());
  EXPECT_EQ(1, results->packs.GetPackItem(1)->firstFlag);
  EXPECT_EQ(1, results->packs.GetPackItem(1)->secondFlag);
  EXPECT_STREQ("Extra.rpk", results->packs.GetPackItem(2)->fileName.CStr());
  ASSERT_EQ(1, results->names.GetCount());
  EXPECT_STREQ("First Map", results->names.GetItem(0)->CStr());
  {
    // The map and world belong to the core and are used by its threads, so they are looked at only
    // under the core lock.
    TECriticalSectionGuard guard(core.GetCoreLock());
    ASSERT_NE(nullptr, core.GetMap());
    ASSERT_NE(nullptr, core.GetWorld());
    EXPECT_TRUE(core.GetMap()->IsKindOf(PackListMap::kClassId));
    EXPECT_STREQ("C:\\Game\\Maps.vmp", core.GetMap()->GetFileName().CStr());
    EXPECT_EQ(core.GetWorld(), core.GetMap()->GetWorld());
    EXPECT_EQ(core.GetMap(), core.GetWorld()->GetMap());
    EXPECT_EQ(3, core.GetWorld()->GetPropertyList().GetInt("Difficulty", 0));
  }

  // A second load while a map is loaded fails and says so.
  core.ResetCompletion(kCompletionMapLoaded);
  ASSERT_TRUE(core.Run(kCoreCommandLoadMap, load));
  // A refused load must still signal completion, or a thread waiting for it would wait forever.
  EXPECT_TRUE(core.GetCompletionEvent(kCompletionMapLoaded).IsSignalled());
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionMapLoaded));
  ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusMapLoadFailed); }));
}

// Results too large for the message ring: the main thread would never learn of
// the map, so the load fails whole and a later one succeeds.
TEST_F(ThreadedPackLoading, LoadMapWhoseResultsCannotBePostedFails) {
  TestCore& core = MakePackCore();
  core.AddMessageHandler(&PayloadRecorder::Handler, &payloads_);
  {
    PackListMap map;
    map.AddRef();
    // 40 names of 500 characters make 20000 characters of names alone. The file itself is valid
    // and loads, so the failure can come only from posting the results.
    for (int32_t i = 0; i < 40; ++i) map.GetNames().Add(std::string(500, static_cast<char>('a' + i % 26)).c_str(), 0);
    ASSERT_EQ(0, SaveMapFile(&map, "C:\\Game\\Huge.vmp"));
    PackListMap small;
    small.AddRef();
    ASSERT_EQ(0, SaveMapFile(&small, "C:\\Game\\Small.vmp"));
  }
  TERef command;
  TECreateObject<TKZLoadMapTCD>(command);
  auto* load = static_cast<TKZLoadMapTCD*>(command.Get());
  load->fileName = "C:\\Game\\Huge.vmp";
  core.ResetCompletion(kCompletionMapLoaded);
  ASSERT_TRUE(core.Run(kCoreCommandLoadMap, load));
  EXPECT_EQ(-1, core.GetCompletionResult(kCompletionMapLoaded));
  ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(kCoreStatusMapLoadFailed); }));
  EXPECT_EQ(nullptr, payloads_.Find(kCoreStatusMapLoaded));
  // World and flag are checked separately, since the load had already built a world that must be
  // taken back. If either stayed, the next load would be refused as a second map.
  EXPECT_FALSE(core.HasWorld());
  EXPECT_EQ(0, core.GetCoreFlags() & kCoreFlagWorldExists);

  // The same command object is used again with another file, which shows that the failed load left
  // nothing behind in the core.
  load->fileName = "C:\\Game\\Small.vmp";
  core.ResetCompletion(kCompletionMapLoaded);
  ASSERT_TRUE(core.Run(kCoreCommandLoadMap, load));
  EXPECT_EQ(0, core.GetCompletionResult(kCompletionMapLoaded));
  ASSERT_TRUE(PumpUntil([&] { return payloads_.Find(kCoreStatusMapLoaded) != nullptr; }));
}

TEST_F(ThreadedPackLoading, DamagedMapFilesFailCleanly) {
  TestCore& core = MakeCore();
  std::string good;
  {
    TKZMap map;
    map.AddRef();
    ASSERT_EQ(0, SaveMapFile(&map, "C:\\Game\\Good.vmp"));
    // The damaged files are made from the bytes of a real map file, so each case differs from a
    // readable one only in the part it is about.
    good = folder_.HostBytes("Game/Good.vmp");
  }
  std::string wrongTag = good;
  wrongTag[0] = 'X';
  std::string unknownClass = good;
  unknownClass[16] = 0x77;
  folder_.MakeFolder("Game/Expansion");
  struct Case {
    const char* name;
    const char* file;  // relative to the game drive; null: not created
    std::string bytes;
    // What is reported depends on the fault and the place. A missing or too short file counts as
    // an unreadable install file, but a short one under Expansion gives only a failed load, as do
    // files that are long enough but wrong inside.
    int32_t status;
  } cases[] = {
      {"missing", nullptr, "", kCoreStatusInstallFileUnreadable},
      {"36 bytes", "Game/Short.vmp", good.substr(0, 36), kCoreStatusInstallFileUnreadable},
      {"short expansion file", "Game/Expansion/Short.vmp", good.substr(0, 20), kCoreStatusMapLoadFailed},
      {"wrong tag", "Game/Tag.vmp", wrongTag, kCoreStatusMapLoadFailed},
      {"unknown class", "Game/Class.vmp", unknownClass, kCoreStatusMapLoadFailed},
      {"truncated archive", "Game/Cut.vmp", good.substr(0, good.size() - 24), kCoreStatusMapLoadFailed},
  };
  for (const Case& c : cases) {
    std::string path = "C:\\Game\\Nothing.vmp";
    if (c.file) {
      folder_.MakeFile(c.file, c.bytes);
      path = std::string("C:\\") + c.file;
      for (char& ch : path)
        if (ch == '/') ch = '\\';
    }
    // Old codes are dropped for each case, because otherwise a status from the case before would
    // satisfy the wait below at once.
    statuses_.codes.clear();
    TERef command;
    TECreateObject<TKZLoadMapTCD>(command);
    static_cast<TKZLoadMapTCD*>(command.Get())->fileName = path.c_str();
    core.ResetCompletion(kCompletionMapLoaded);
    ASSERT_TRUE(core.Run(kCoreCommandLoadMap, command.Get())) << c.name;
    EXPECT_EQ(-1, core.GetCompletionResult(kCompletionMapLoaded)) << c.name;
    ASSERT_TRUE(PumpUntil([&] { return statuses_.Has(c.status); })) << c.name;
    EXPECT_FALSE(statuses_.Has(kCoreStatusMapLoaded)) << c.name;
    // Held until the end of the loop body, so both checks see the core in one state. It is taken
    // after the pumping is done, so the test does not wait for messages while holding the lock.
    TECriticalSectionGuard guard(core.GetCoreLock());
    EXPECT_EQ(nullptr, core.GetMap()) << c.name;
    EXPECT_EQ(nullptr, core.GetWorld()) << c.name;
  }
}

TEST_F(ThreadedPackLoading, DamagedPackAfterAnotherFailureStillEndsAsFailed) {
  Attach(MakeCore());
  std::string bytes = CompressedBytes(PackFileBytes(4, "PackedThing"));
  // Same damage as in DamagedRzfIsUnloadedReportedAndRetriedOnce, so this pack loads but fails to
  // decompress, while Junk.rpk fails already at loading. The two kinds of failure have separate
  // statuses, which is why only one load failure is counted below.
  bytes[10] ^= 0x01;
  folder_.MakeFile("Game/Resources/Packed.rpk.rzf", bytes);
  folder_.MakeFile("Game/Resources/Junk.rpk", std::string(20, 'j'));  // smaller: read second
  ASSERT_EQ(0, Start({"Packed.rpk", "Junk.rpk"}));
  EXPECT_EQ(TKZResourcePackLoader::kStatusFailed, Run());
  EXPECT_EQ(1, Count(kCoreStatusResourcePackLoadFailed));
}
