/*
 * Follows a shader from its name to the device: a name gets an integer id, the resource of that
 * name supplies variants, loading fills per-id tables on the device, and selection picks a variant
 * from them by key. The fixture registers classes and engine names, then sets up the resource
 * manager and a recording device; AddProgram puts programs into that manager, where the loaders
 * find them. Setting failOn to an operation's name makes it fail with -7. Names live in a registry
 * outside the fixture, so tests compare with counts read at run time or use names of their own.
 * Further tests write variant lists to archives and read them back, whole or cut short.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "base/Text/EStrings.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Resources/REShaderResource.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

// A resource manager with the render resource manager's shader lists.
class ShaderTestManager : public TEResourceManager {
  TE_CLASS_INFO(ShaderTestManager, TEResourceManager, 0x7F3101)

 public:
  ShaderTestManager() {
    // The casts give both pointers one type; without them the braced list has no common element
    // type and the loop does not compile.
    for (TEObject* list : {static_cast<TEObject*>(new TREVertexShaderResourceList),
                           static_cast<TEObject*>(new TREPixelShaderResourceList)}) {
      GetSelectionSet().Add(list);
      // Drops the creation reference once the set holds the list. Released before Add, the list
      // would be destroyed while still needed.
      list->Release();
    }
  }
};

// Copies the report into standard strings, so a whole report can be compared in one EXPECT_EQ and
// is printed in full when it differs.
std::vector<std::string> Lines(const TEStringList& report) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < report.GetCount(); ++i) lines.emplace_back(report.GetItem(i)->CStr());
  return lines;
}

class ShaderPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    // Classes come first because the manager is asked for by class id just below. The engine names
    // fill g_engineShaders, which the tests read for expected ids.
    RegisterObjectClass<ShaderTestManager>();
    RegisterObjectClass<TREShaderCode>();
    RegisterEngineShaderNames();
    // A fatal failure in SetUp keeps the test body from running, so tests use manager_ without
    // checking it.
    ASSERT_EQ(GetResourceManager(ShaderTestManager::kClassId, manager_), 0);
    ASSERT_EQ(device_.CreateDevice(nullptr), 0);
  }

  // A program resource whose second text is `name`, with a variant per key;
  // `noCode` names a key whose variant has no byte code.
  TREShaderResource* AddProgram(bool pixel, const char* name, std::initializer_list<uint32_t> keys,
                                uint32_t noCode = 0xFFFFFFFFu) {
    TREShaderResource* resource = pixel ? static_cast<TREShaderResource*>(new TREPixelShaderResource)
                                        : static_cast<TREShaderResource*>(new TREVertexShaderResource);
    resource->SetSecondName(name);
    for (uint32_t key : keys) {
      TREShaderCode* code = CreateShaderCode();
      code->key = key;
      // The arguments are byte count and platform: 8 bytes for platform 0. The default noCode,
      // 0xFFFFFFFF, equals none of the keys used here, so by default each variant gets code.
      if (key != noCode) code->SetCodeSize(8, 0);
      resource->variants.Add(code);
      code->Release();
    }
    // Find looks variants up through this index, so it is rebuilt after the last Add and covers
    // the complete list.
    resource->variants.RebuildIndex();
    // The loaders go by the second name; this one only has to be unique within the manager. The
    // third program of a test gets serial 2, as in "PS\SelectGlowOnlyPS2".
    const std::string unique = std::string(pixel ? "PS\\" : "VS\\") + name + std::to_string(serial_++);
    EXPECT_EQ(manager_.As<TEResourceManager>()->RegisterResource(resource, unique.c_str(), -1), 0);
    // From here the manager's reference keeps the resource alive. The returned pointer is
    // borrowed, and callers do not release it.
    resource->Release();
    return resource;
  }

  // Members are destroyed in reverse order, so the device and its tables go before the reference
  // to the manager.
  TERef manager_;
  TRecordingDevice device_;
  int serial_ = 0;
};

// An id is the number of names registered before it: with vertexCount names present, the new one
// gets id vertexCount. Repeating a name returns its old id, null gives -1 and adds nothing, and
// the vertex and pixel registries count separately.
TEST_F(ShaderPrograms, NamesGetDenseIdsOncePerKind) {
  const int32_t vertexCount = GetVertexShaderNameCount();
  const int32_t pixelCount = GetPixelShaderNameCount();
  EXPECT_EQ(RegisterVertexShaderName(nullptr), -1);
  EXPECT_EQ(GetVertexShaderNameCount(), vertexCount);
  const int32_t id = RegisterVertexShaderName("NamesGetDenseIds");
  EXPECT_EQ(id, vertexCount);
  EXPECT_EQ(RegisterVertexShaderName("NamesGetDenseIds"), id);
  EXPECT_EQ(RegisterVertexShaderName("namesgetdenseids"), id + 1);  // case counts
  EXPECT_EQ(GetPixelShaderNameCount(), pixelCount);
  EXPECT_EQ(RegisterPixelShaderName("Bloom"), g_engineShaders.bloomPixel);
  // "FillSimple" and "Interface" have a vertex and a pixel id each.
  EXPECT_STREQ(GetVertexShaderName(g_engineShaders.fillSimpleVertex), "FillSimple");
  EXPECT_STREQ(GetPixelShaderName(g_engineShaders.fillSimplePixel), "FillSimple");
  EXPECT_STREQ(GetVertexShaderName(g_engineShaders.interfaceVertex), "Interface");
  EXPECT_STREQ(GetPixelShaderName(g_engineShaders.interfacePixel), "Interface");
  EXPECT_EQ(FindPixelShaderName("PS3ResolveDepthINV"), g_engineShaders.ps3ResolveDepthInvPixel);
  // SetUp has already registered these names, so this second run finds them in place and still
  // returns the id of that pixel name.
  EXPECT_EQ(RegisterEngineShaderNames(), g_engineShaders.ps3ResolveDepthInvPixel);
  // The device registers "Filter4" of both kinds with its adapter.
  TREDevice device;
  device.InitializeAdapter();
  EXPECT_STREQ(GetVertexShaderName(g_engineShaders.filter4Vertex), "Filter4");
  EXPECT_STREQ(GetPixelShaderName(g_engineShaders.filter4Pixel), "Filter4");
}

// The lookup ignores both case and extension: "Foo.vs" finds the resource whose second name is
// "foo". The table then holds the resource itself, which counts one use, and each of its two
// variants has its own device shader.
TEST_F(ShaderPrograms, AProgramLoadsFromTheResourceOfItsNameWithoutExtension) {
  TREShaderResource* resource = AddProgram(false, "foo", {1, 2});
  const int32_t id = RegisterVertexShaderName("Foo.vs");
  TEStringList report;
  ASSERT_EQ(LoadVertexShaderProgram(&device_, id, "Foo.vs", &report), 0);
  EXPECT_EQ(report.GetCount(), 0);
  EXPECT_EQ(device_.defaultVertexShaders.GetItem(id), resource);
  EXPECT_EQ(resource->GetUseCount(), 1);
  for (int32_t i = 0; i < 2; ++i) {
    // GetCode goes by position in the list, 0 and 1 here, whereas Find goes by key, 1 and 2.
    TEObject* shader = resource->variants.GetCode(i)->GetDeviceShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->IsKindOf(TREVertexShader::kClassId));
  }
  EXPECT_EQ(device_.vertexShaders.GetCount(), 2);
  // Unloading empties the tables; the variants keep their shaders.
  UnloadShaderPrograms(&device_);
  EXPECT_EQ(device_.defaultVertexShaders.GetCount(), 0);
  EXPECT_EQ(device_.vertexShaders.GetCount(), 2);
}

// The two kinds treat a variant without byte code differently. A vertex program is refused as a
// whole, with a report line and an empty table slot; a pixel program loads, leaves that variant
// without a shader and reports nothing.
TEST_F(ShaderPrograms, FailuresAndTheirReportLines) {
  testsupport::DebugCapture capture;
  AddProgram(false, "NoCodeVS", {1, 2}, 2);
  AddProgram(true, "NoCodePS", {1, 2}, 2);
  AddProgram(false, "RefusedVS", {1});
  AddProgram(true, "RefusedPS", {1});
  TEStringList report;
  // The loader takes the table index and the name separately, so an id such as 900 works without
  // being registered.
  EXPECT_EQ(LoadVertexShaderProgram(&device_, 900, "NoCodeVS", &report), -1);
  EXPECT_EQ(device_.defaultVertexShaders.GetItem(900), nullptr);
  // A pixel program loads with that variant left without a shader.
  TREShaderResource* pixel = nullptr;
  ASSERT_EQ(LoadPixelShaderProgram(&device_, 3, "NoCodePS", &report), 0);
  pixel = static_cast<TREShaderResource*>(device_.defaultPixelShaders.GetItem(3));
  ASSERT_NE(pixel, nullptr);
  EXPECT_NE(pixel->variants.Find(1)->GetDeviceShader(), nullptr);
  EXPECT_EQ(pixel->variants.Find(2)->GetDeviceShader(), nullptr);

  device_.failOn = "CreateVertexShader";
  EXPECT_EQ(LoadVertexShaderProgram(&device_, 4, "RefusedVS", &report), -7);
  device_.failOn = "CreatePixelShader";
  EXPECT_EQ(LoadPixelShaderProgram(&device_, 4, "RefusedPS", &report), -7);
  device_.failOn = nullptr;
  // The codeless pixel variant adds no line, so four loads leave three lines, in the order of the
  // calls.
  EXPECT_EQ(Lines(report),
            (std::vector<std::string>{"Failed to obtain shader byte code for vertex shader 'NoCodeVS'!",
                                      "Error creating vertex shader: RefusedVS",
                                      "Error creating pixel shader: RefusedPS"}));
  // A refused pixel shader is also written to the debug output at level 3; a refused vertex shader
  // appears in the report but not at that level.
  EXPECT_TRUE(capture.Contains(3, "Error creating pixel shader: RefusedPS"));
  EXPECT_FALSE(capture.Contains(3, "RefusedVS"));

  // No resource, or a shader model below 2.0: -1 without a line.
  EXPECT_EQ(LoadVertexShaderProgram(&device_, 5, "Missing", &report), -1);
  // failOn is null again, so the -1 comes from the shader model check and not from a refused
  // creation, which would give -7.
  device_.pixelShaderMajor = 1;
  EXPECT_EQ(LoadPixelShaderProgram(&device_, 5, "RefusedPS", &report), -1);
  EXPECT_EQ(report.GetCount(), 3);
}

TEST_F(ShaderPrograms, AllRegisteredProgramsLoadAndReport) {
  AddProgram(false, "LoadAllVS", {1});
  AddProgram(true, "LoadAllPS", {1, 8});
  AddProgram(false, "LoadAllBroken", {1}, 1);
  RegisterVertexShaderName("LoadAllVS");
  RegisterPixelShaderName("LoadAllPS");
  RegisterVertexShaderName("LoadAllBroken");
  TEStringList report;
  const int32_t loaded = LoadRegisteredShaders(&report, &device_);
  // Only a lower bound, since the registry also holds names from elsewhere. LoadAllVS and
  // LoadAllPS load; LoadAllBroken has a codeless vertex variant and does not.
  EXPECT_GE(loaded, 2);
  ASSERT_GE(report.GetCount(), 1);
  // The total is the last line, after the lines for failed programs: a count of 2 reads "2 shaders
  // loaded".
  EXPECT_EQ(Lines(report).back(), std::to_string(loaded) + " shaders loaded");
  EXPECT_NE(device_.defaultPixelShaders.GetItem(FindPixelShaderName("LoadAllPS")), nullptr);
  EXPECT_EQ(device_.defaultVertexShaders.GetItem(FindVertexShaderName("LoadAllBroken")), nullptr);
  // Without a report: the same count and no line; without a device -1.
  UnloadShaderPrograms(&device_);
  EXPECT_EQ(LoadRegisteredShaders(nullptr, &device_), loaded);
  EXPECT_EQ(LoadRegisteredShaders(&report, nullptr), -1);

  // Reloading makes new device shaders for the registered name.
  const int32_t id = FindPixelShaderName("LoadAllPS");
  auto* program = static_cast<TREShaderResource*>(device_.defaultPixelShaders.GetItem(id));
  // Holding a reference keeps the old shader allocated. Otherwise the new one could be given the
  // same address, and the pointer comparison below would prove nothing.
  TERef before = program->variants.Find(8)->GetDeviceShader();
  EXPECT_EQ(ReloadPixelShaderProgram("LoadAllPS", &device_, nullptr), 0);
  // The resource in the table stays the same; only the device shaders of its variants are
  // replaced.
  EXPECT_EQ(device_.defaultPixelShaders.GetItem(id), program);
  EXPECT_NE(program->variants.Find(8)->GetDeviceShader(), before.Get());
  EXPECT_EQ(ReloadVertexShaderProgram("NeverRegistered", &device_, nullptr), -1);
}

// --- Stored variants -------------------------------------------------------------

TREShaderCodeList* ListOf(int32_t tableSize, std::initializer_list<uint32_t> keys) {
  // The caller receives the creation reference. The tests wrap the list in a TERef and release
  // once, which leaves the TERef as the owner.
  auto* list = new TREShaderCodeList(tableSize);
  for (uint32_t key : keys) {
    TREShaderCode* code = CreateShaderCode();
    code->key = key;
    // Platform 0 gets 3 bytes and platform 2 gets 2, while platform 1 stays empty, so a reader
    // that mixes up the blocks is noticed. The size has to be set before the write: without one,
    // GetCode returns null.
    code->SetCodeSize(3, 0);
    code->GetCode(0)[0] = static_cast<uint8_t>(key);
    code->SetCodeSize(2, 2);
    list->Add(code);
    code->Release();
  }
  return list;
}

TEST_F(ShaderPrograms, StoredVariantsRebuildTheirTable) {
  TERef written(ListOf(kVertexVariantTableSize, {1, 8, 9}));
  written->Release();
  TREShaderCodeList read(kVertexVariantTableSize);
  ASSERT_TRUE(ReadArchive(read, WriteArchive(*written.Get())));
  ASSERT_EQ(read.GetCount(), 3);
  // For keys 1, 8 and 9 the result equals their bitwise OR: 0001 | 1000 | 1001 = 1001, which is 9.
  EXPECT_EQ(read.GetPresentKeys(), 9u);
  for (uint32_t key = 0; key < kVertexVariantTableSize; ++key)
    EXPECT_EQ(read.Find(key) != nullptr, key == 1 || key == 8 || key == 9) << key;
  EXPECT_EQ(read.Find(99), nullptr);
  const TREShaderCode* nine = read.Find(9);
  EXPECT_EQ(nine->GetCodeSize(0), 3);
  EXPECT_EQ(nine->GetCode(0)[0], 9);
  EXPECT_EQ(nine->GetCodeSize(1), 0);
  EXPECT_EQ(nine->GetCodeSize(2), 2);

  // Of two variants with one key, the later is found.
  TERef twice(ListOf(kPixelVariantTableSize, {4, 4}));
  twice->Release();
  auto* list = static_cast<TREShaderCodeList*>(twice.Get());
  // Both variants stay in the list; the index entry for key 4 ends up at position 1, the later
  // one.
  list->RebuildIndex();
  EXPECT_EQ(list->Find(4), list->GetCode(1));
}

// Key 16 fits the pixel table but not the vertex table, so the same bytes read well into one list
// and fail in the other. The failed read leaves the list empty, without even the valid key 1
// stored ahead of it, and logs the key in hex at level 4.
TEST_F(ShaderPrograms, AStoredKeyBeyondTheTableIsRefused) {
  testsupport::DebugCapture capture;
  TERef written(ListOf(kPixelVariantTableSize, {1, 16}));
  written->Release();
  const std::vector<uint8_t> archive = WriteArchive(*written.Get());
  TREShaderCodeList pixel(kPixelVariantTableSize);
  ASSERT_TRUE(ReadArchive(pixel, archive));
  EXPECT_EQ(pixel.GetCount(), 2);
  TREShaderCodeList vertex(kVertexVariantTableSize);
  EXPECT_FALSE(ReadArchive(vertex, archive));
  EXPECT_EQ(vertex.GetCount(), 0);
  EXPECT_EQ(vertex.Find(1), nullptr);
  EXPECT_TRUE(capture.Contains(4, "0x10"));
}

TEST_F(ShaderPrograms, CodeBlocksAreSizedOnlyFromWhatTheArchiveHolds) {
  TERef written(ListOf(kVertexVariantTableSize, {1}));
  written->Release();
  const std::vector<uint8_t> archive = WriteArchive(*written.Get());
  // Cuts the archive at each possible length. The result of the read is ignored; what counts is
  // that no code block is larger than the n bytes supplied.
  for (size_t n = 0; n < archive.size(); ++n) {
    TREShaderCodeList list(kVertexVariantTableSize);
    ReadArchive(list, archive.data(), n);
    for (int32_t i = 0; i < list.GetCount(); ++i)
      for (int32_t p = 0; p < TREShaderCode::kPlatformCount; ++p)
        EXPECT_LE(static_cast<size_t>(list.GetCode(i)->GetCodeSize(p)), n);
  }
  // A size with no bytes behind it reads as an empty block.
  TREShaderCode code;
  // Writes a key and a block size of 1 << 30, about a billion bytes, and then no data. The reader
  // has to fail and leave the block empty, not trust the size.
  struct SizeOnly : TEObject {
    void SerializeFields(TEStorageStream* stream) override {
      uint32_t key = 1;
      int32_t size = 1 << 30;
      stream->SerializeUInt(key, 10);
      stream->SerializeInt(size, 100);
    }
  } sizeOnly;
  EXPECT_FALSE(ReadArchive(code, WriteArchive(sizeOnly)));
  EXPECT_EQ(code.GetCodeSize(0), 0);
  EXPECT_EQ(code.GetCode(0), nullptr);
}

// --- Selection ---------------------------------------------------------------------

class ShaderSelection : public ShaderPrograms {
 protected:
  // The base SetUp runs first because AddProgram needs the manager. The keys combine bits, such as
  // 0x88 = 0x80 | 0x08 and 0x50 = 0x40 | 0x10; what each program lacks decides the fallbacks
  // tested below.
  void SetUp() override {
    ShaderPrograms::SetUp();
    AddProgram(true, "SelectPS", {1, 0x08, 0x40, 0x80, 0x88, 0x50});
    AddProgram(true, "SelectPlainPS", {1, 0x40});
    AddProgram(true, "SelectGlowOnlyPS", {0x80});
    AddProgram(false, "SelectVS", {1, 2});
    glowOnlyId_ = RegisterPixelShaderName("SelectGlowOnlyPS");
    ASSERT_EQ(LoadPixelShaderProgram(&device_, glowOnlyId_, "SelectGlowOnlyPS", nullptr), 0);
    pixelId_ = RegisterPixelShaderName("SelectPS");
    plainId_ = RegisterPixelShaderName("SelectPlainPS");
    vertexId_ = RegisterVertexShaderName("SelectVS");
    ASSERT_EQ(LoadPixelShaderProgram(&device_, pixelId_, "SelectPS", nullptr), 0);
    ASSERT_EQ(LoadPixelShaderProgram(&device_, plainId_, "SelectPlainPS", nullptr), 0);
    ASSERT_EQ(LoadVertexShaderProgram(&device_, vertexId_, "SelectVS", nullptr), 0);
  }
  // Expects a loaded program and a key that was built for it; neither lookup is checked for null.
  TEObject* PixelVariant(int32_t id, uint32_t key) const {
    return static_cast<TREShaderResource*>(device_.defaultPixelShaders.GetItem(id))
        ->variants.Find(key)
        ->GetDeviceShader();
  }

  int32_t pixelId_ = -1, plainId_ = -1, glowOnlyId_ = -1, vertexId_ = -1;
};

TEST_F(ShaderSelection, PixelVariantsTakeTheDevicesOwnBits) {
  device_.alphaTestEnable = 1;
  struct Case {
    const char* what;
    uint8_t alphaTest, glowPass, glowOnce;
    uint32_t key, expected;
  };
  // Device bits replace the basic key 1 and are not added to it: a glow pass gives 0x80, not 0x81.
  // Glow enabled once gives 0x40 even while the glow pass is active. With no device bits, key 0
  // becomes the basic key 1.
  const Case cases[] = {
      {"key 0 without device bits", 1, 0, 0, 0, 0x01},
      {"basic in a glow pass", 1, 1, 0, 1, 0x80},
      {"glow enabled once", 1, 1, 1, 1, 0x40},
      {"alpha testing off", 0, 0, 0, 1, 0x08},
      {"alpha testing off in a glow pass", 0, 1, 0, 0, 0x88},
  };
  for (const Case& c : cases) {
    device_.alphaTestEnable = c.alphaTest;
    device_.glowPassActive = c.glowPass;
    device_.glowEnabledOnce = c.glowOnce;
    EXPECT_EQ(device_.SelectPixelShader(pixelId_, static_cast<int32_t>(c.key)), 0) << c.what;
    EXPECT_EQ(device_.pixelShader, PixelVariant(pixelId_, c.expected)) << c.what;
    // Selecting a shader uses up the one-time flag, so the next selection no longer sees it.
    EXPECT_EQ(device_.glowEnabledOnce, 0) << c.what;
  }
  // A program without a "DISABLE_ALPHA_TEST" variant keeps its plain one.
  device_.alphaTestEnable = 0;
  device_.glowPassActive = 0;
  EXPECT_EQ(device_.SelectPixelShader(plainId_, 1), 0);
  EXPECT_EQ(device_.pixelShader, PixelVariant(plainId_, 1));
}

TEST_F(ShaderSelection, AMissingVariantFallsBackWithOneWarning) {
  testsupport::DebugCapture capture;
  device_.alphaTestEnable = 1;
  device_.glowPassActive = 1;
  device_.glowEnabledOnce = 1;
  device_.SetRenderTargetMask(1);                        // extra colour output 1: 0x10
  // Glow enabled once gives 0x40 and target mask 1 adds 0x10, so 0x50 is wanted. This program has
  // just 1 and 0x40; the fallback drops the output bit and keeps the glow bit.
  EXPECT_EQ(device_.SelectPixelShader(plainId_, 1), 0);  // 0x50 is not built there
  EXPECT_EQ(device_.pixelShader, PixelVariant(plainId_, 0x40));
  const std::vector<std::string> messages = capture.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "4:WARNING: Pixel shader config not found for \"SelectPlainPS\" - shader compiled with 'develop "
            "debug'?\n");
  // Without the glow bits the fallback is the basic variant; without that
  // too the selection fails and the bound shader stays.
  device_.glowPassActive = 0;
  device_.SetRenderTargetMask(2);  // 0x20 alone is not built
  EXPECT_EQ(device_.SelectPixelShader(plainId_, 1), 0);
  EXPECT_EQ(device_.pixelShader, PixelVariant(plainId_, 1));
  device_.SetRenderTargetMask(0);
  // With glow and extra outputs off, the next program is asked for key 1 but has only 0x80.
  // Nothing is left to fall back to, so the shader bound here has to stay.
  TEObject* bound = device_.pixelShader;
  EXPECT_EQ(device_.SelectPixelShader(glowOnlyId_, 1), kDeviceFailed);
  EXPECT_EQ(device_.pixelShader, bound);
  EXPECT_EQ(device_.SelectPixelShader(pixelId_ + 1000, 1), kDeviceFailed);
  // Id -1 is a request to unbind and succeeds, unlike an id with no program loaded.
  EXPECT_EQ(device_.SelectPixelShader(-1, 1), 0);
  EXPECT_EQ(device_.pixelShader, nullptr);
}

// Vertex selection has no fallback: a key that was not built fails, and the shader bound before
// stays in place.
TEST_F(ShaderSelection, VertexSelectionAndUnbinding) {
  EXPECT_EQ(device_.SelectVertexShader(vertexId_, 2), 0);
  const TREVertexShader* two = device_.vertexShader;
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(device_.SelectVertexShader(vertexId_, 4), kDeviceFailed);   // not built
  EXPECT_EQ(device_.SelectVertexShader(vertexId_, 99), kDeviceFailed);  // outside the table
  EXPECT_EQ(device_.SelectVertexShader(vertexId_ + 1000, 1), kDeviceFailed);
  EXPECT_EQ(device_.vertexShader, two);
  device_.failOn = "SetVertexShader";
  EXPECT_EQ(device_.SelectVertexShader(-1, 1), -7);  // the set operation's result
  device_.failOn = nullptr;
  EXPECT_EQ(device_.SelectVertexShader(-1, 1), 0);
  EXPECT_EQ(device_.vertexShader, nullptr);
  // Released device objects empty the tables.
  device_.ReleaseDeviceObjects();
  EXPECT_EQ(device_.SelectVertexShader(vertexId_, 2), kDeviceFailed);
}

TEST(ShaderFiles, ProgramsFromFilesGetTheFilesBytes) {
  testsupport::TempGameFolder folder;
  folder.MakeFile("Shaders/a.vso", "12345");
  TRecordingDevice device;
  TERef out;
  // The file is found although drive, separators and case differ from the path it was made with.
  // The size of 5 is the length of "12345".
  EXPECT_EQ(device.CreateVertexShaderFromFile(out, "C:\\SHADERS\\A.VSO"), 0);
  EXPECT_EQ(device.lastCodeSize, 5);
  EXPECT_NE(out.As<TREVertexShader>(), nullptr);
  // A file that cannot be read gives the device no bytes.
  EXPECT_EQ(device.CreatePixelShaderFromFile(out, "C:\\Shaders\\missing.pso"), E_FAIL);
  EXPECT_EQ(device.lastCodeSize, 0);
  EXPECT_EQ(device.CreatePixelShaderFromFile(out, nullptr), E_FAIL);
}

}  // namespace
