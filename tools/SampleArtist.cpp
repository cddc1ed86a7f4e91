#include "tools/SampleArtist.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "kz/Core/KZResourcePack.h"
#include "render/D3D9/DXDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureResource.h"
#include "testsupport/SampleArtist.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleMaterials.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample artist materials: %s\n", message.c_str());
  return 1;
}

std::string Reference(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kArtistPackNumber)) + "]" + name;
}

// Planks: warm brown boards across with darker seams and a grain.
Picture WoodPicture() {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const bool seam = y % 16 == 0;
      const int32_t grain = ((x * 5 + (y % 16) * 23) % 13) * 3;
      const int32_t v = seam ? 50 : 120 + grain;
      picture.Set(x, y, static_cast<uint8_t>(v + 30), static_cast<uint8_t>(v), static_cast<uint8_t>(v / 2));
    }
  return picture;
}

// The planks' mask: reflection none (r), shine on the boards (g), the relief
// height low in the seams (b), opaque (a).
Picture WoodMaskPicture() {
  Picture picture(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const bool seam = y % 16 == 0;
      picture.Set(x, y, 0, seam ? 0 : 160, seam ? 0 : 255, 255);
    }
  return picture;
}

// The normals of flat boards (0, 0, 1), in the layout the generated pixel
// programs read: x in alpha, y in green (z is made from them).
Picture FlatNormalPicture() {
  Picture picture(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.Set(x, y, 128, 128, 255, 128);
  return picture;
}

// A pale highlight colour.
Picture ShinePicture() {
  Picture picture(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.Set(x, y, 255, 240, 200, 255);
  return picture;
}

// The banner: a red cloth with a golden band across its middle.
Picture BannerPicture() {
  Picture picture(32, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const bool band = y > 28 && y < 36;
      if (band) picture.Set(x, y, 230, 190, 60, 255);
      else picture.Set(x, y, 170, 20, 30, 255);
    }
  return picture;
}

// Their meshes carry the vertex colour and tangents the generated programs
// read.
const PlacedBox kPlaced[] = {
    {"ARTIST_PROP", "ARTIST_PROP_MESH", "ARTIST_PROP_MATERIAL", "ARTIST_PROP_MODEL", {-0.5f, 0.0f, -0.5f},
     {0.5f, 1.0f, 0.5f}, kArtistPropId, kArtistPropPosition, true},
    // Facing along -z, thin across.
    {"ARTIST_BANNER", "ARTIST_BANNER_MESH", "ARTIST_BANNER_MATERIAL", "ARTIST_BANNER_MODEL", {-0.4f, 0.0f, -0.02f},
     {0.4f, 2.4f, 0.02f}, kArtistBannerId, kArtistBannerPosition, true},
};

// The device's compiler without a device: the pack tool compiles the
// artist materials' variants as the program's device would and saves their
// code; the program makes each code's device shader when it makes the
// material. The device objects it answers are bare (textures take their
// source's format): nothing draws here.
class TBareTexture : public TRETexture {
 public:
  bool IsLockable() const override { return false; }  // no pixels to take
};

class TCompileOnlyDevice : public TDXDevice {
 public:
  HRESULT CreateVertexShader(TERef& out, const void*, int32_t) override { return Bare<TREVertexShader>(out); }
  HRESULT CreatePixelShader(TERef& out, const void*, int32_t) override { return Bare<TREPixelShader>(out); }
  HRESULT CreateTexture(TERef& out, const TRETextureRequest&) override { return Bare<TBareTexture>(out); }
  HRESULT AdjustTextureFormat(int32_t* out, int32_t format) override {
    *out = format;
    return 0;
  }

 private:
  template <class Object>
  static HRESULT Bare(TERef& out) {
    out.Adopt(new Object);
    return 0;
  }
};

// The variants of the pack's artist materials generated below the game
// folder (their sources "Shaders\VS\..." and "Shaders\PS\..." beside the
// headers) and compiled, as the program's first making of a material does,
// with the pack's textures found by the materials' links (the generated
// texts follow the textures a material holds); false unless every variant
// holds its code.
bool BuildVariants(TKZResourcePackLibrary& library) {
  TERef device;
  device.Adopt(new TCompileOnlyDevice);
  TREResourceManager manager;
  manager.SetBasePath("C:\\");
  if (Failed(manager.AttachDevice(device.As<TREDevice>()))) return false;
  std::vector<TERef> registered;
  std::vector<TREArtistCustomMR*> materials;
  bool built = true;
  TEResourceList& resources = library.GetResources();
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    TEResource* resource = resources.GetResource(i);
    if (!resource || !(resource->IsKindOf(TRETextureResource::kClassId) || resource->IsKindOf(TREArtistCustomMR::kClassId)))
      continue;
    const TEString name(resource->GetName());
    built = built && Succeeded(manager.RegisterResource(resource, name.CStr(), resource->GetId()));
    registered.emplace_back(resource);
    if (resource->IsKindOf(TREArtistCustomMR::kClassId)) materials.push_back(static_cast<TREArtistCustomMR*>(resource));
  }
  const auto compiled = [](TREShaderResource& shader) {
    return shader.variants.GetCount() > 0 && shader.variants.GetCode(0)->GetCodeSize(0) > 0;
  };
  for (TREArtistCustomMR* material : materials) {
    TERef live;
    built = built && Succeeded(manager.ResolveResourceLinks(material)) && Succeeded(material->CreateMaterial(live));
    for (int32_t i = 0; built && i < material->vertexVariants.GetCount(); ++i)
      built = compiled(static_cast<TREACVSListItem*>(material->vertexVariants.GetItem(i))->shader);
    for (int32_t i = 0; built && i < material->pixelVariants.GetCount(); ++i)
      built = compiled(static_cast<TREACPSListItem*>(material->pixelVariants.GetItem(i))->shader);
    if (!built) Fail(std::string("cannot compile the variants of ") + material->GetSecondName().CStr());
  }
  // The device objects go with the device, before the resources leave.
  manager.DetachDevice();
  for (TERef& resource : registered) {
    manager.ReleaseResourceLinks(resource.As<TEResource>());
    manager.UnregisterResource(resource.As<TEResource>());
  }
  return built && !materials.empty();
}

TERef NewMaterial(size_t index) {
  TERef held;
  auto* material = new TREArtistCustomMR;
  held.Adopt(material);
  // Saved with its compiled variants (BuildVariants), which the program
  // keeps.
  if (index == 0) {
    material->SetSecondName("ArtistProp");
    material->diffuseLink.SetTargetByName(Reference("WOOD").c_str());
    material->normalMapLink.SetTargetByName(Reference("WOOD_NORMAL").c_str());
    material->maskLink.SetTargetByName(Reference("WOOD_MASK").c_str());
    material->weightsNeeded = 0;
    material->specular.use = 1;
    material->specular.multiplier = 1;
    material->specular.link.SetTargetByName(Reference("WOOD_SHINE").c_str());
    material->relief.use = 1;
    material->levelOfDetail.use = 1;
    material->levelOfDetail.fadeStart = kArtistPropFadeStart;
    material->levelOfDetail.fadeRange = kArtistPropFadeRange;
  } else {
    material->SetSecondName("ArtistBanner");
    material->diffuseLink.SetTargetByName(Reference("BANNER").c_str());
    material->weightsNeeded = 1;
    material->dither = 1;
    material->wind.use = 1;
  }
  return held;
}

int WritePack(int32_t objectIds[]) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kArtistPackNumber);
  pack.SetPackName("SampleArtist");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kArtistPackPath).c_str());
  const struct {
    const char* name;
    Picture picture;
  } textures[] = {{"WOOD", WoodPicture()},
                  {"WOOD_MASK", WoodMaskPicture()},
                  {"WOOD_NORMAL", FlatNormalPicture()},
                  {"WOOD_SHINE", ShinePicture()},
                  {"BANNER", BannerPicture()}};
  for (const auto& texture : textures) {
    TERef made = NewTexture(texture.picture);
    if (AddToPackLibrary(pack, made, texture.name) < 0) return Fail(std::string("cannot add ") + texture.name);
  }
  if (AddPlacedBoxes(pack, kPlaced, std::size(kPlaced), &NewMaterial, &Reference, objectIds, "artist materials"))
    return 1;
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  if (!library || !BuildVariants(*library)) return Fail("cannot build the materials' variants");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kArtistPackPath);
  return 0;
}

}  // namespace

int WriteSampleArtist(const char* mapPath) {
  int32_t objectIds[std::size(kPlaced)] = {};
  if (int result = WritePack(objectIds)) return result;
  return PlaceBoxes(mapPath, kPlaced, std::size(kPlaced), objectIds, kArtistPackNumber, "SampleArtist",
                    kArtistPackFile, "artist materials");
}

}  // namespace sample
