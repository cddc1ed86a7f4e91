/*
 * Turns a terrain set and its parts to and from storage, answers property requests on them, and
 * attaches or detaches the resources they link to. Stored fields are found by numeric id and
 * edited ones by name; two tables tie both to the texture and mesh slots, so the table order has
 * to match the enums. Resolving first makes sure that the set has terrain types, then finds a
 * resource manager and walks the links; releasing walks the same links without one. After
 * resolving, a texture can be fetched by slot number. Registering the module makes the classes
 * creatable by class id, which resolving uses to build its default types.
 */
#include "kz/Terrain/KZTerrainSet.h"

#include <algorithm>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Terrain/KZCliffData.h"
#include "kz/Terrain/KZLowTerrain.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrainShaders.h"
#include "render/Resources/RETextureResource.h"

namespace {

// An embedded render-resource link edited in place.
constexpr uint32_t kPropertyTypeRenderLink = 0x410801;
constexpr uint32_t kPropertyTypeTextureScale = 0x400A007;
constexpr uint32_t kPropertyTypeFootstep = 0x400A008;

// A float property whose set clamps into [low, high].
void ClampedFloat(TEPropertyAnswer& a, const char* name, float* field, float low, float high) {
  // When Declare refuses, the helper leaves at once, so neither the field nor the answer changes.
  // A get and a set both end in Answered. The clamp works only on a set: for a range of 0 to 24,
  // setting 30 stores 24, while a get reports the field as it is.
  if (!a.Declare(name, "", kPropertyTypeFloat)) return;
  if (a.IsGet())
    a.SetWord(PropertyWordFromFloat(*field));
  else
    *field = std::clamp(FloatFromPropertyWord(a.Word()), low, high);
  a.Answered();
}

// A float property shown in degrees and kept in radians.
void DegreesFloat(TEPropertyAnswer& a, const char* name, const char* description, float* field) {
  if (!a.Declare(name, description, kPropertyTypeFloat)) return;
  if (a.IsGet())
    a.SetWord(PropertyWordFromFloat(*field * (1.0f / 3.14159265f) * 180.0f));
  else
    *field = FloatFromPropertyWord(a.Word()) * (1.0f / 180.0f) * 3.14159265f;
  a.Answered();
}

// A byte edited as an integer.
void ByteAsInt(TEPropertyAnswer& a, const char* name, uint8_t* field, uint8_t highest) {
  if (!a.Declare(name, "", kPropertyTypeInt)) return;
  if (a.IsGet()) {
    a.SetWord(PropertyWordFromInt(*field));
  } else {
    const auto v = static_cast<uint8_t>(IntFromPropertyWord(a.Word()));
    *field = std::min(v, highest);
  }
  a.Answered();
}

}  // namespace

// --- Soil cover --------------------------------------------------------------------

void TKZSoilCover::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&mesh, this, 30);
  stream->SerializeString(name, 31);
  stream->SerializeFloat(weight, 32);
  stream->SerializeFloat(fadeStart, 33);
  // Id 34 is not used between fade start and this field. The ids are the stored format, so a field
  // keeps its number even when its neighbours change. The mesh index is not stored, as it is
  // filled in at run time.
  stream->SerializeUInt(colorVariation, 35);
  stream->SerializeFloat(fadeEnd, 36);
  stream->SerializeFloat(sizeMin, 37);
  stream->SerializeFloat(sizeMax, 38);
}

void TKZSoilCover::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer a(request, value);
  a.Text("Name", "", &name);
  a.Member("Mesh", "", kPropertyTypeRenderLink, &mesh);
  // The upper bound is close to the largest float, so in practice only the lower bound of 0 takes
  // effect.
  ClampedFloat(a, "Weight (>=0.0)", &weight, 0.0f, 3.4e38f);
  // Each field is clamped on its own, without a look at its partner: the start is not compared
  // with the end here, nor the minimum size with the maximum.
  ClampedFloat(a, "Fade Start (0.0-24.0)", &fadeStart, 0.0f, 24.0f);
  ClampedFloat(a, "Fade End (0.0-24.0)", &fadeEnd, 0.0f, 24.0f);
  ClampedFloat(a, "Size Min (0.0-10.0)", &sizeMin, 0.0f, 10.0f);
  ClampedFloat(a, "Size Max (0.0-10.0)", &sizeMax, 0.0f, 10.0f);
  a.Color("Color Variation", "", &colorVariation);
}

// The class check comes before the cast, so an item of another class gives null rather than a
// wrongly typed pointer. Callers have to test the result.
TKZSoilCover* TKZSoilCoverList::GetCover(int32_t n) const {
  TEObject* item = GetItem(n);
  return item && item->IsKindOf(TKZSoilCover::kClassId) ? static_cast<TKZSoilCover*>(item) : nullptr;
}

// --- Terrain types -----------------------------------------------------------------

void TKZTerrainType::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 20);
  stream->SerializeEmbedded(&soilCovers, this, 21);
  stream->SerializeByte(soilCoverPerSquareMetre, 22);
  stream->SerializeByte(soilCoverProbability, 23);
  stream->SerializeEmbedded(&soilCovers, this, 24);
  stream->SerializeByteDefault(textureIndex, 0, 25);
  stream->SerializeIntDefault(footstepType, 0, 26);
}

// The name and the soil cover list are stored with the type but are not offered as properties
// here.
void TKZTerrainType::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer a(request, value);
  ByteAsInt(a, "Texture Index (0-27)", &textureIndex, 27);
  ByteAsInt(a, "SoilCover per Square Meter (0-255)", &soilCoverPerSquareMetre, 255);
  ByteAsInt(a, "SoilCover Probability (%)", &soilCoverProbability, 255);
  a.Enum("Footstep Type", "Surface type used for footsteps", kPropertyTypeFootstep, &footstepType);
}

// Gives null for an item that is not a terrain type, so loops over the list can skip it.
TKZTerrainType* TKZTerrainTypeList::GetType(int32_t n) const {
  TEObject* item = GetItem(n);
  return item && item->IsKindOf(TKZTerrainType::kClassId) ? static_cast<TKZTerrainType*>(item) : nullptr;
}

// --- Thunder -----------------------------------------------------------------------

void TKZThunderRange::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  // Stored in radians, the unit of the field itself; the conversion to degrees belongs to the
  // property access.
  stream->SerializeFloatDefault(skyAngle, 0.0f, 20);
  stream->SerializeFloatDefault(thunderRange, 0.0f, 21);
}

void TKZThunderRange::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer a(request, value);
  DegreesFloat(a, "Sky Angle", "Angle in degrees relative to far clouds skydome", &skyAngle);
  DegreesFloat(a, "Thunder range", "Wide range in degrees where to spawn thunder", &thunderRange);
}

void TKZThunderLightning::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&texture, this, 20);
  stream->SerializeEmbedded(&sound, this, 21);
  // The defaults given in these calls repeat the member initialisers in the class (50, 0, 0, 50,
  // 100). Change both places together.
  stream->SerializeIntDefault(frameDuration, 50, 22);
  stream->SerializeIntDefault(framesWide, 0, 23);
  stream->SerializeIntDefault(totalFrames, 0, 24);
  stream->SerializeIntDefault(fadeDelay, 50, 25);
  stream->SerializeIntDefault(fadeDuration, 100, 26);
  stream->SerializeFloatDefault(skyLightingIntensity, 0.0f, 27);
  stream->SerializeByteDefault(spawnAtHighIntensity, 0, 28);
}

void TKZThunderLightning::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer a(request, value);
  a.Member("Texture", "Lightning animation texture with frames sorted from left to right, then top to bottom",
           kPropertyTypeRenderLink, &texture);
  a.Member("Sound", "Thunder sound to play when this lightning is spawned", kPropertyTypeObject, &sound);
  a.Int("Frame duration (ms)", "Duration of a single lightning frame in milliseconds", &frameDuration);
  a.Int("Frames wide", "Number of frames in the width of the texture", &framesWide);
  a.Int("Total frames", "Number of total frames in the animation", &totalFrames);
  a.Int("Fade Delay", "Delay in milliseconds before fade out starts", &fadeDelay);
  a.Int("Fade Duration", "Duration of the fade out in milliseconds", &fadeDuration);
  a.Float("Sky Lighting Intensity", "Sky lighting intensity when this lightning spawns (0-1)",
          &skyLightingIntensity);
  a.Bool("Spawn at High Intensity", "True to spawn only at high intensity thunder (not when thunder fades out)",
         &spawnAtHighIntensity);
}

// --- Terrain set -------------------------------------------------------------------

namespace {

// Stored id and property name of each texture link, in resolve order.
struct LinkRow {
  int32_t id;
  const char* property;
};
// Row t describes textures[t], so the rows must follow the Texture enum. The array length comes
// from the enum, so a forgotten last row would still compile, with id 0 and a null name, and its
// texture would never match a stored id.
constexpr LinkRow kTextureRows[TKZTerrainSet::kTextureCount] = {
    {40, "Terrain Diffuse"},     {81, "Terrain Specular"},    {41, "Terrain NormalMap"},
    {42, "Cliff Diffuse 1"},     {43, "Cliff NormalMap 1"},   {44, "Cliff Specular 1"},
    {45, "Cliff Diffuse 2"},     {46, "Cliff NormalMap 2"},   {47, "Cliff Specular 2"},
    {48, "Cliff Diffuse 3"},     {49, "Cliff NormalMap 3"},   {50, "Cliff Specular 3"},
    {51, "Cliff Diffuse 4"},     {52, "Cliff NormalMap 4"},   {53, "Cliff Specular 4"},
    {79, "Low-Detail Ground"},   {80, "Low-Detail Cliff"},    {64, "Water Waves 1"},
    {65, "Water Waves 2"},       {66, "Water Ripple"},        {55, "Tidle Wave"},
    {63, "Sun"},                 {56, "Sun Glare"},           {61, "Soil Cover"},
    {74, "Sky - Landmark"},      {57, "Sky - Far Landscape"}, {58, "Sky - Near Clouds"},
    {59, "Sky - Far Clouds"},    {72, "Sky - Near Landscape"},
};
// Indexed by the Mesh enum in the same way as the texture rows.
constexpr LinkRow kMeshRows[TKZTerrainSet::kMeshCount] = {
    {67, "Sky - Far Landscape Mesh"}, {68, "Sky - Near Clouds Mesh"}, {69, "Sky - Far Clouds Mesh"},
    {73, "Sky - Near Landscape Mesh"}, {75, "Sky - Landmark Mesh"},   {77, "Sky - Lightning Mesh"},
};

}  // namespace

TKZTerrainSet::TKZTerrainSet() = default;

TKZTerrainSet::~TKZTerrainSet() {
  // The flag keeps a set that was never resolved from detaching anything. The release runs in the
  // destructor body because the links and lists are members, which are destroyed only after it.
  // Called from here, ReleaseLinks is this class's own version.
  if (GetFlags() & kFlagLinksResolved) ReleaseLinks();
}

void TKZTerrainSet::SerializeFields(TEStorageStream* stream) {
  TKZResource::SerializeFields(stream);
  // The fields in id order: each id names its link or value.
  for (int32_t id = 40; id <= 81; ++id) {
    bool done = false;
    // Looks the id up in the tables before the switch. Id 57 is found at row 25 and goes to
    // textures[kFarLandscape]; id 67 matches no texture and goes to meshes[kFarLandscapeMesh]; id
    // 54 is in neither table and reaches the switch. A switch case whose id is also in a table
    // would never run. Id 60 belongs to nothing and is passed over.
    for (int32_t t = 0; t < kTextureCount && !done; ++t)
      if (kTextureRows[t].id == id) stream->SerializeEmbedded(&textures[t], this, id), done = true;
    for (int32_t m = 0; m < kMeshCount && !done; ++m)
      if (kMeshRows[m].id == id) stream->SerializeEmbedded(&meshes[m], this, id), done = true;
    if (done) continue;
    switch (id) {
      case 54:
        stream->SerializeEmbedded(&types, this, 54);
        break;
      case 62:
        stream->SerializeString(thumbnailFileName, 62);
        break;
      case 70:
        stream->SerializeEnumDefault(&textureScale, 4, 1, 70);
        break;
      case 71:
        stream->SerializeFloatDefault(cliffTextureScale, 6.0f, 71);
        break;
      case 76:
        stream->SerializeEmbedded(&thunderRanges, this, 76);
        break;
      case 78:
        stream->SerializeEmbedded(&thunderLightnings, this, 78);
        break;
      default:
        break;
    }
  }
}

void TKZTerrainSet::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZResource::AccessProperty(request, value);
  TEPropertyAnswer a(request, value);
  a.Enum("Terrain Texture Scale", "", kPropertyTypeTextureScale, &textureScale);
  // Written out instead of using the clamping helper because there is only a lower bound: setting
  // 0.5 stores 1.0 and setting 50 stores 50. The bound applies to a set, not to the value read
  // from a stream.
  if (a.Declare("Cliff Texture Scale (>=1.0)", "", kPropertyTypeFloat)) {
    if (a.IsGet())
      a.SetWord(PropertyWordFromFloat(cliffTextureScale));
    else
      cliffTextureScale = std::max(1.0f, FloatFromPropertyWord(a.Word()));
    a.Answered();
  }
  // The ground, cliff, low-detail, water, sun and soil cover textures as
  // listed; then the sky's textures and meshes by name.
  for (int32_t t = 0; t < kLandmark; ++t) a.Member(kTextureRows[t].property, "", kPropertyTypeRenderLink, &textures[t]);
  // Takes up where the loop above stopped: 24 textures there, and 5 textures and 6 meshes here,
  // cover all 35 links once. The names repeat those in the tables, so renaming a sky property
  // means editing both.
  const struct {
    const char* property;
    TEObject* link;
  } sky[] = {
      {"Sky - Far Clouds", &textures[kFarClouds]},       {"Sky - Far Clouds Mesh", &meshes[kFarCloudsMesh]},
      {"Sky - Far Landscape", &textures[kFarLandscape]}, {"Sky - Far Landscape Mesh", &meshes[kFarLandscapeMesh]},
      {"Sky - Near Clouds", &textures[kNearClouds]},     {"Sky - Near Clouds Mesh", &meshes[kNearCloudsMesh]},
      {"Sky - Near Landscape", &textures[kNearLandscape]}, {"Sky - Near Landscape Mesh", &meshes[kNearLandscapeMesh]},
      {"Sky - Landmark", &textures[kLandmark]},          {"Sky - Landmark Mesh", &meshes[kLandmarkMesh]},
      {"Sky - Lightning Mesh", &meshes[kLightningMesh]},
  };
  for (const auto& row : sky) a.Member(row.property, "", kPropertyTypeRenderLink, row.link);
  a.Text("Thumbnail File Name", "", &thumbnailFileName);
  // The thunder lightnings and the terrain types are stored but not listed as properties of the
  // set.
  a.ObjectList("Thunder Ranges", "", &thunderRanges);
}

// One walk serves both directions, so a link added here is attached and detached alike. The
// manager and library are used only when resolving; a release passes null for both.
void TKZTerrainSet::ForEachLink(bool resolve, TEResourceManager* manager, TELibrary* library) {
  const auto link = [&](TEResourceLink& l) {
    if (resolve)
      l.Attach(this, manager, library);
    else
      l.Detach();
  };
  const auto covers = [&] {
    for (int32_t t = 0; t < types.GetCount(); ++t)
      if (TKZTerrainType* type = types.GetType(t))
        for (int32_t c = 0; c < type->soilCovers.GetCount(); ++c)
          if (TKZSoilCover* cover = type->soilCovers.GetCover(c)) link(cover->mesh);
  };
  // The soil covers' meshes are attached before the set's own links and detached after them, hence
  // the two calls at opposite ends of the walk.
  if (resolve) covers();
  for (int32_t t = 0; t < kLandmark; ++t) link(textures[t]);
  // The sky pairs: far landscape, near clouds, far clouds, near landscape.
  for (int32_t p = 0; p < 4; ++p) {
    // Relies on the first four meshes and the last four textures being in the same order in their
    // enums. For p = 1 this links meshes[1] and textures[26], both the near clouds.
    link(meshes[kFarLandscapeMesh + p]);
    link(textures[kFarLandscape + p]);
  }
  // The landmark comes before the sky pairs in the enum, and the loop over the plain textures
  // stops short of it, so it is linked here by itself.
  link(textures[kLandmark]);
  link(meshes[kLandmarkMesh]);
  link(meshes[kLightningMesh]);
  for (int32_t n = 0; n < thunderLightnings.GetCount(); ++n) {
    TEObject* item = thunderLightnings.GetItem(n);
    // Items that are empty or of another class are skipped, as the cast below depends on the
    // class.
    if (!item || !item->IsKindOf(TKZThunderLightning::kClassId)) continue;
    auto* lightning = static_cast<TKZThunderLightning*>(item);
    link(lightning->texture);
    // The engine's link finds its target by resource id.
    if (resolve)
      lightning->sound.settings.AttachById(this, manager);
    else
      lightning->sound.settings.Detach();
  }
  if (!resolve) covers();
}

HRESULT TKZTerrainSet::ResolveLinks() {
  // Only an entirely empty list is filled. A set that already has one type keeps just that one and
  // is not topped up to 64. This comes before the walk over the links, but the new types have no
  // soil covers and so add no meshes to it.
  if (types.GetCount() == 0) {
    for (int32_t n = 0; n < kDefaultTypeCount; ++n) {
      TERef made;
      CreateObjectByClassId(TKZTerrainType::kClassId, made);
      auto* type = made.As<TKZTerrainType>();
      if (!type) {
        // Unregistered: the set is still given its types.
        made.Adopt(new TKZTerrainType);
        type = made.As<TKZTerrainType>();
      }
      type->name = "noname";
      types.Add(type);
    }
  }
  // The base class resolves first here and releases last in ReleaseLinks, so the set's own links
  // are attached and detached inside that span.
  TKZResource::ResolveLinks();
  // The library's manager is preferred. Without one, the owner is used if it is itself a resource
  // manager; otherwise the manager stays null and the links are still walked with it.
  TELibrary* library = GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager && GetOwner() && GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(GetOwner());
  ForEachLink(true, manager, library);
  // The result is always success; a link that found no target is not reported here. Code that
  // needs a resource has to check the link itself, as LoadSetTexture does.
  return 0;
}

// Terrain types that were added while resolving stay in the list, so a later resolve does not add
// them again.
HRESULT TKZTerrainSet::ReleaseLinks() {
  ForEachLink(false, nullptr, nullptr);
  TKZResource::ReleaseLinks();
  return 0;
}

void RegisterTerrainModule() {
  RegisterTerrainModuleShaders();
  RegisterObjectClass<TKZTerrainSet>();
  // ResolveLinks creates its default types through this registration and falls back to building
  // them directly if it has not happened.
  RegisterObjectClass<TKZTerrainType>();
  RegisterObjectClass<TKZTerrainTypeList>();
  RegisterObjectClass<TKZSoilCover>();
  RegisterObjectClass<TKZSoilCoverList>();
  RegisterObjectClass<TKZThunderRange>();
  RegisterObjectClass<TKZThunderRangeList>();
  RegisterObjectClass<TKZThunderLightning>();
  RegisterObjectClass<TKZThunderLightningList>();
  RegisterObjectClass<TKZSkydomeLightning>();
  RegisterObjectClass<TKZSkydomeLightningList>();
  RegisterCliffDataClasses();
  RegisterLowTerrainClasses();
}

void LoadSetTexture(TKZTerrainSet* set, int32_t slot, TERef& out) {
  // Released before any check, so a bad slot or an unresolved link leaves no earlier texture
  // behind in the output.
  out.ReleaseRef();
  // Valid slots run from 0 to 28, the values of the Texture enum; -1 or 29 returns with the output
  // empty.
  if (!set || slot < 0 || slot >= TKZTerrainSet::kTextureCount) return;
  TEResource* resource = set->textures[slot].GetResource();
  // The link may have no resource or one of another kind, so both are tested before the cast.
  if (resource && resource->IsKindOf(TRETextureResource::kClassId))
    static_cast<TRETextureResource*>(resource)->GetTexture(out);
}
