// The character resource's lookups and derived values: appearances and their
// models, the body bone map, the forward direction, the movement-grid masks,
// the dead-fade duration and the editor's jump-distance suggestion.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>

#include "base/Math/EMatrix.h"
#include "base/Resource/ELibrary.h"
#include "base/System/EDebug.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/System/CharacterSettings.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "base/Storage/EStream.h"
#include "platform/FacialAnimation.h"
#include "platform/Path.h"
#include "render/Models/REComposedModel.h"
#include "render/Models/REModelResource.h"

namespace {

// A link can point to a resource of another class, so the kind is tested before the cast; a wrong
// kind reads as null, just like an unset link.
TREModelResource* CharacterResourceOpsModelOf(TEResourceLink& link) {
  TEResource* resource = link.GetResource();
  return resource && resource->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(resource)
                                                                    : nullptr;
}

// The C library's _gcvt form with three significant digits: "%g", with a
// trailing point when neither a point nor an exponent is written.
void FormatThreeDigits(double value, char* out, size_t size) {
  // 5 prints as "5" and becomes "5."; 12.34 gives "12.3" and 1234 gives "1.23e+03", both left as
  // they are. The length test keeps room for the point and the terminator.
  std::snprintf(out, size, "%.3g", value);
  if (!std::strpbrk(out, ".e") && std::strlen(out) + 1 < size) std::strcat(out, ".");
}

// One cap for the whole process, shared by every character resource.
int32_t g_faceFXSizeCap = 16 * 1024 * 1024;

// Compares byte by byte without regard to case. The size test keeps the index inside text, and the
// unsigned char casts keep bytes above 127 from reaching tolower as negative values.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

template <class T>
T* CharacterResourceOpsAs(TEObject* item) {
  return item && item->IsKindOf(T::kClassId) ? static_cast<T*>(item) : nullptr;
}

// Null for a null manager and for one that is not a TResourceManager, so users have to test the
// pack before reading settings from it.
TSystemResourcePack* SystemPackOf(TEResourceManager* manager) {
  auto* game = dynamic_cast<TResourceManager*>(manager);
  return game ? game->GetSystemPack() : nullptr;
}

}  // namespace

// The actor is held by a raw pointer, so it has to be destroyed here for a resource that goes away
// without ReleaseLinks.
TCharacterR::~TCharacterR() { DestroyFaceFXActor(); }

// A negative size becomes 0, and then only an empty file passes the size test in LoadFaceFXData.
void TCharacterR::SetFaceFXSizeCap(int32_t bytes) { g_faceFXSizeCap = bytes < 0 ? 0 : bytes; }

int32_t TCharacterR::GetFaceFXSizeCap() { return g_faceFXSizeCap; }

// Checks the name twice: first as text, then by comparing the resolved full paths of folder and
// file. path is written only on success.
bool TCharacterR::BuildFaceFXPath(const char* root, const char* name, TEString* path) {
  if (!name || !*name || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
  // No ".." component, with either separator.
  for (const char* part = name; *part;) {
    // "a\..\b" splits into "a", ".." and "b" and is refused at the second part; "a..b" is a single
    // part of four characters and passes.
    const size_t length = std::strcspn(part, "\\/");
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    part += length;
    if (*part) ++part;
  }
  std::string folder = root ? root : "";
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  folder += "FaceFX\\";
  const std::string joined = folder + name;
  std::string fullFolder, fullFile;
  if (!plat::GetFullPathName(folder, &fullFolder) || !plat::GetFullPathName(joined, &fullFile)) return false;
  // The file's path must be strictly longer than the folder's, so a name such as "." that resolves
  // to the folder itself is refused too.
  if (fullFile.size() <= fullFolder.size() || !StartsWithNoCase(fullFile, fullFolder)) return false;
  path->Assign(joined.c_str());
  return true;
}

void TCharacterR::LoadFaceFXData() {
  // Data already held is kept without looking at the file. CreateFaceFXActor frees the buffer
  // after use, so its next call reads the file again.
  if (faceFXData.GetSize() > 0) return;
  auto* manager = dynamic_cast<TKZResourceManager*>(GetResourceManager());
  TEString path;
  if (!BuildFaceFXPath(manager ? manager->GetRootFolder().CStr() : "", faceFXFile.CStr(), &path)) {
    // Asked again at every link resolution: the name is logged once.
    if (!faceFXRefusalLogged || std::strcmp(faceFXRefusedName.CStr(), faceFXFile.CStr()) != 0) {
      DebugPrintf("FaceFX file refused (not inside the FaceFX folder): %s", kDebugWarning, faceFXFile.CStr());
      // Only the last refused name is remembered: refusing A, then B, then A again logs three
      // times, while A twice in a row logs once.
      faceFXRefusedName = faceFXFile;
      faceFXRefusalLogged = 1;
    }
    return;
  }
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path.CStr(), true))) return;  // missing: stays empty
  // Tested before anything is read into memory; a file of exactly the cap's size is accepted.
  if (file.GetSize() > g_faceFXSizeCap) {
    DebugPrintf("FaceFX file refused (larger than %d bytes): %s", kDebugWarning, g_faceFXSizeCap, faceFXFile.CStr());
    return;
  }
  // A failed read must not leave partial data behind, because CreateFaceFXActor takes any size
  // above 0 as a loaded file.
  if (!faceFXData.LoadFromStream(&file)) faceFXData.Free();
}

int32_t TCharacterR::CreateFaceFXActor() {
  if (faceFXFile.IsEmpty()) return 0;
  if (faceFXData.GetSize() <= 0) LoadFaceFXData();
  if (faceFXData.GetSize() <= 0) return -1;
  // The old actor goes only once new data is at hand; when loading fails, the return above leaves
  // the previous actor in place.
  DestroyFaceFXActor();
  faceFXActor = plat::CreateFaceActor(faceFXData.GetData(), static_cast<size_t>(faceFXData.GetSize()));
  faceFXData.Free();
  return faceFXActor ? 0 : -1;
}

void TCharacterR::DestroyFaceFXActor() {
  plat::DestroyFaceActor(static_cast<plat::FaceActor*>(faceFXActor));
  // Cleared so that a second call, such as the destructor after ReleaseLinks, does not hand over
  // the same actor again.
  faceFXActor = nullptr;
}

TEResourceManager* TCharacterR::GetResourceManager() const {
  TELibrary* library = GetLibrary();
  return library ? library->GetManager() : nullptr;
}

void TCharacterR::MarkDeformedBones(TCBoneBits* bits) const {
  if (!bits) return;
  // Cleared once ahead of the loop, so the marks of several configurations add up in the set.
  bits->Clear();
  for (int32_t i = 0; i < deformationConfigs.GetCount(); ++i) {
    TEObject* item = deformationConfigs.GetItem(i);
    if (item && item->IsKindOf(TDeformationConfiguration::kClassId))
      static_cast<TDeformationConfiguration*>(item)->MarkBones(bits);
  }
}

TREModelResource* TCharacterR::GetModel() const { return CharacterResourceOpsModelOf(const_cast<TREModelLink&>(body)); }

// Reads the body link's target, so the body link must be attached before this is called, as
// ResolveLinks does.
int32_t TCharacterR::ResolveAttachTracker(TEResourceManager*) {
  return attachTracker.Validate(GetName().CStr(), GetBodyModel());
}

// The order matters: the list is resolved before the table and flags are derived from it, and the
// model links are attached before the attach tracker, bone map and perception read them.
HRESULT TCharacterR::ResolveLinks() {
  const HRESULT result = TPriorityCharacterR::ResolveLinks();
  TEResourceManager* manager = GetResourceManager();
  TELibrary* library = GetLibrary();
  TSystemResourcePack* pack = SystemPackOf(manager);

  ResolveActionList(&actionList, this, manager);
  lookupTable.Build(actionList);
  actionManager.ResolveLinks(&actionList);
  footprint.ResolveLinks(this, manager);
  colliderSettings.ResolveLinks(this, manager);
  body.Attach(this, manager, nullptr);
  bodyLowDetail.Attach(this, manager, nullptr);
  head.Attach(this, manager, nullptr);
  headHelmet.Attach(this, manager, nullptr);
  gibbedBody.Attach(this, manager, nullptr);
  skillList.ResolveLinks(this, manager);
  appearances.ResolveLinks(manager, library);
  behaviorResources.ResolveLinks(nullptr, this);
  lifeValues.AttachToResource(this);
  // Without a system pack the priority links, and further down the source info, are left
  // unresolved; the rest still runs.
  if (pack) {
    task.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
    resurrectTask.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  }
  const int32_t tracker = ResolveAttachTracker(manager);
  // Returns the tracker's own code in place of the base result. The flags, FaceFX actor, bone map
  // and perception then keep whatever values they had.
  if (tracker < 0) return tracker;
  faceExpressions.ResolveLinks(manager, library);
  for (TMultimediaR* list : {&multimedia, &impactMultimedia, &normalDeathEffect, &beingResurrectedEffect})
    list->ResolveLinks(this, manager);

  // Derived from the action list, so both flags hold only for the list as it was at this
  // resolution.
  hasTunnelAction = FindTunnelAction() != nullptr;
  lacksTurnAction = actionList.FindClassId(TCTurnAR::kClassId) < 0;
  bossProperties.extraCameraColliders.CountColliders();
  // The answer is ignored on purpose of the flow: a missing or refused FaceFX file does not make
  // the resolution fail.
  CreateFaceFXActor();
  for (int32_t index = 0; index < deformationConfigs.GetCount(); ++index)
    if (auto* configuration = CharacterResourceOpsAs<TDeformationConfiguration>(deformationConfigs.GetItem(index)))
      configuration->ResolveLinks(manager, library);
  if (pack) sourceInfo.Resolve(&pack->GetCombatSettings().sourceInfos);
  cameraColliderOverride.Attach(this, manager, library);
  BuildBodyBoneMap();
  RefreshPerception();
  return result;
}

HRESULT TCharacterR::ReleaseLinks() {
  const HRESULT result = TPriorityCharacterR::ReleaseLinks();
  for (TMultimediaR* list : {&multimedia, &impactMultimedia, &normalDeathEffect, &beingResurrectedEffect})
    list->ReleaseLinks();
  actionManager.ReleaseLinks();
  actionManager.actionList = nullptr;
  // Emptied before the actions release their links, so that the table no longer describes actions
  // that are being taken apart.
  lookupTable.Clear();
  for (int32_t index = 0; index < actionList.GetCount(); ++index)
    if (auto* action = CharacterResourceOpsAs<TCActionR>(actionList.GetItem(index))) action->ReleaseLinks();
  footprint.ReleaseLinks();
  colliderSettings.ReleaseLinks();
  bodyLowDetail.Detach();
  body.Detach();
  head.Detach();
  headHelmet.Detach();
  gibbedBody.Detach();
  behaviorResources.ReleaseLinks();
  appearances.ReleaseLinks();
  skillList.ReleaseLinks();
  lifeValues.scriptControl.Unbind();
  task.priorityLink.Unresolve();
  resurrectTask.priorityLink.Unresolve();
  faceExpressions.ReleaseLinks();
  // The FaceFX data was freed when the actor was made, so the next ResolveLinks loads the file
  // again to rebuild it.
  DestroyFaceFXActor();
  for (int32_t index = 0; index < deformationConfigs.GetCount(); ++index)
    if (auto* configuration = CharacterResourceOpsAs<TDeformationConfiguration>(deformationConfigs.GetItem(index)))
      configuration->ReleaseLinks();
  sourceInfo.Unresolve();
  cameraColliderOverride.Detach();
  return result;
}

void TCharacterR::Notify(TENotifyMessage* message) {
  TPriorityCharacterR::Notify(message);
  appearances.Notify(message);
  // Perception depends on the body model and the table on the action list, and a link change can
  // alter either. The base class and the appearances are notified first, whatever the code.
  if (message && (message->code == 0x10001 || message->code == 0x20001)) {
    RefreshPerception();
    lookupTable.Build(actionList);
  }
}

int32_t TCharacterR::RefreshPerception() {
  const int32_t result = perception.SetUpFromModel(this, GetBodyModel());
  if (result < 0) perception.cheapPerception.ResetModelValues();
  return result;
}

TCAppearance* TCharacterR::FindAppearanceByMappingName(const char* text) const {
  const bool absent = !text || !*text;
  for (int32_t index = 0; index < appearances.list.GetCount(); ++index) {
    TCAppearance* appearance = appearances.list.GetAppearance(index);
    if (!appearance) continue;
    // Without a text, the first appearance lacking a mapping name matches; otherwise the name must
    // be present and equal, case included.
    if (absent ? appearance->mappingName.IsEmpty()
               : !appearance->mappingName.IsEmpty() && std::strcmp(appearance->mappingName.CStr(), text) == 0)
      return appearance;
  }
  return nullptr;
}

TCAppearance* TCharacterR::FindAppearanceByAbsorbLevel(int32_t level) const {
  // Walking down makes the last entry win among duplicates: with the same level at indexes 1 and
  // 4, index 4 is returned.
  for (int32_t index = appearances.list.GetCount() - 1; index >= 0; --index)
    if (TCAppearance* appearance = appearances.list.GetAppearance(index);
        appearance && appearance->minionAbsorbLevel == level)
      return appearance;
  return nullptr;
}

TCAppearance* TCharacterR::FindAppearanceByOutfitType(int32_t type) const {
  for (int32_t index = appearances.list.GetCount() - 1; index >= 0; --index)
    if (TCAppearance* appearance = appearances.list.GetAppearance(index);
        appearance && appearance->outfitType == type)
      return appearance;
  return nullptr;
}

TREModelResource* TCharacterR::GetBodyModel() { return CharacterResourceOpsModelOf(body); }

TREModelResource* TCharacterR::GetBodyLowDetailModel() { return CharacterResourceOpsModelOf(bodyLowDetail); }

void TCharacterR::GetAppearanceModels(int32_t appearanceId, TCAppearanceModels* out, int32_t mode) {
  *out = TCAppearanceModels{};
  TCAppearance* appearance = FindAppearance(appearanceId);
  TREModelResource* own = appearance ? appearance->GetBodyModel() : nullptr;
  // Body and low-detail model fall back separately, so an appearance with only its own body is
  // paired with the resource's low-detail model.
  out->body = own ? own : GetBodyModel();
  own = appearance ? appearance->GetLowDetailModel() : nullptr;
  out->lowDetail = own ? own : GetBodyLowDetailModel();
  // A found appearance supplies its own map even when its models came from the resource. The
  // pointer refers to a member, so it is valid only as long as that owner lives.
  out->boneMap = appearance ? &appearance->lodFrameMap : &bodyBoneMap;
  if (mode == 1 && appearance) {
    // Each multiplayer model replaces the normal one only where it is set, but the multiplayer map
    // is taken in either case.
    if (appearance->multiplayer.bodyModel) out->body = appearance->multiplayer.bodyModel;
    if (appearance->multiplayer.lowDetailModel) out->lowDetail = appearance->multiplayer.lowDetailModel;
    out->boneMap = &appearance->multiplayer.frameMap;
  }
}

TREModelResource* TCharacterR::GetAppearanceModel(int32_t appearanceId, int32_t, int32_t mode) {
  TCAppearanceModels models;
  GetAppearanceModels(appearanceId, &models, mode);
  return models.body;
}

TREModelResource* TCharacterR::GetAppearanceLowDetailModel(int32_t appearanceId, int32_t, int32_t mode) {
  TCAppearanceModels models;
  GetAppearanceModels(appearanceId, &models, mode);
  return models.lowDetail;
}

void TCharacterR::BuildBodyBoneMap() {
  // Emptied first, so that the early return below leaves no map from earlier models.
  bodyBoneMap.SetCount(0);
  TREModelResource* high = GetBodyModel();
  TREModelResource* low = GetBodyLowDetailModel();
  if (!high || !low) return;
  // The low-detail frame set is passed before the full one; a failed mapping is emptied so that no
  // partial map remains.
  if (EConstructModelFrameSetMapping(&bodyBoneMap, &low->frameSet, &high->frameSet) < 0) bodyBoneMap.SetCount(0);
}

void TCharacterR::GetForwardDirection(TCharacterBonePose* mixer, TEVector3* out, const TEVector3& fallback,
                                      const TEMatrix4x4& matrix) const {
  *out = TEVector3{0.0f, 0.0f, 0.0f};
  TEMatrix4x4 m;
  MatrixIdentity(&m);
  if (forwardMethod == 0) {
    m = matrix;
  } else if (forwardMethod == 1 || forwardMethod == 2) {
    const TEMatrix4x4* bone = mixer ? mixer->GetBoneMatrix(forwardMethod == 1 ? 20 : 21) : nullptr;
    // With no mixer or bone, m stays the identity and the entity's matrix has no part in the
    // result.
    if (bone) MatrixMultiply(*bone, matrix, &m);
  } else {
    // An unknown method leaves zeros in out; the fallback is not used here.
    return;
  }
  const TEVector3& v = forwardVector;
  // Row vector times the rotation part; translation is left out and y is never computed, which
  // flattens the result. The default (0, 0, -1) under the identity gives x 0 and z -1.
  float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
  float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
  const float length = std::sqrt(x * x + z * z);
  // Guards the division: a vector that ends up vertical, such as (0, 1, 0) under the identity, has
  // length 0 and goes on to the fallback.
  if (length > 0.0f) {
    x /= length;
    z /= length;
  }
  if (x == 0.0f && z == 0.0f) {
    *out = fallback;
    return;
  }
  *out = TEVector3{x, 0.0f, z};
}

TCNodeMasks TCharacterR::ComputeNodeMasks() const {
  TCNodeMasks masks;
  // Bit 0x40 is excluded for every character, whatever its movement flags.
  masks.exclude = 0x40;
  if (movesOnOpenGround) {
    // On open ground, water is barred by exclusion. The default flags (open ground and shallow
    // water, no deep water) give exclude 0x800040 and include 0x10.
    if (!movesInShallowWater) masks.exclude |= 0x80;
    if (!movesInDeepWater) masks.exclude |= 0x800000;
    masks.include = 0x10;
  } else {
    // Off open ground, water is required instead: with shallow water alone, include is 0x80 and
    // exclude stays 0x40.
    if (movesInShallowWater) masks.include |= 0x80;
    if (movesInDeepWater) masks.include |= 0x800000;
    // With no ground or water allowed, include equals the excluded bit, so no cell can pass.
    if (!masks.include) masks.include = 0x40;
  }
  return masks;
}

float TCharacterR::GetDeadFadeDuration() const {
  // 0 counts as a value of its own; only a negative one, like the default -1, asks for the
  // game-wide setting.
  if (deadFadeDuration >= 0.0f) return deadFadeDuration;
  TELibrary* library = GetLibrary();
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? pack->GetCharacterSettings().deathFadeDuration : 0.0f;
}

float TCharacterR::GetCorpseTime() const {
  // Same rule as the fade duration, but it falls back to the game-wide deathFadeMoment.
  if (deadFadeMoment >= 0.0f) return deadFadeMoment;
  TELibrary* library = GetLibrary();
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? pack->GetCharacterSettings().deathFadeMoment : 0.0f;
}

void TCharacterR::SetAttachEncirclementOverride(float value) {
  if (value < 0.0f) {
    // Every negative input is stored as -1, and nothing is logged for it.
    attachEncirclementOverride = -1.0f;
    return;
  }
  attachEncirclementOverride = value;
  // The estimate uses the mean of the scale range, never below 0: 0.8 and 1.2 give 1.0.
  const float scale = std::max((scaleMin + scaleMax) * 0.5f, 0.0f);
  float extent = 0.0f;
  if (!colliderSettings.GetHeightExtent(scale, &extent)) {
    // The override is already stored at this point; only the suggestion is dropped.
    DebugWrite(kDebugInfo, "Unable to estimate an appropriate jump distance.\n");
    return;
  }
  // The suggestion is the diagonal of both distances, each lengthened by 2: a value of 1 and an
  // extent of 2 give 3 and 4, so the log shows "5.".
  const double across = static_cast<double>(value) + 2.0;
  const double up = static_cast<double>(extent) + 2.0;
  char digits[32];
  FormatThreeDigits(std::sqrt(across * across + up * up), digits, sizeof digits);
  DebugPrintf("Suggested appropriate attach jump distance (approximation): %s", kDebugInfo, digits);
}
