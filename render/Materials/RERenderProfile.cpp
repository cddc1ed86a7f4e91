/*
 * Keeps named sets of scene settings, each with two reflection maps, and finds them by alias. A
 * profile is filled from storage or through properties; ResolveLinks then attaches its links and
 * fetches the device textures into its holders. Those textures can be dropped and fetched again
 * while the links stay attached, whereas ReleaseLinks gives up both. The list applies these steps
 * to each profile it holds and can add the two built-in ones, whose aliases SetAlias does not
 * change.
 */
#include "render/Materials/RERenderProfile.h"

#include <strings.h>

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Resources/RETextureResource.h"

namespace {

// Case is ignored, so "Default" matches "DEFAULT". A null name is compared as an empty one and
// therefore matches a profile without an alias.
bool SameAlias(const TEString& alias, const char* other) {
  return strcasecmp(alias.CStr(), other ? other : "") == 0;
}

void DefaultWhenNaN(float& field, float defaultValue) {
  if (std::isnan(field)) field = defaultValue;
}

// The link's target (cached, else looked up) puts its device texture into
// the holder; nothing for an empty link or a missing target.
void AcquireLinkTexture(TRETextureLink& link, TERef& holder) {
  if (link.GetReference().IsEmpty()) return;
  TEResource* target = link.GetCachedTarget();
  if (target == nullptr) target = link.FindResource();
  // The class check has to precede the cast below, since a link may lead to a resource of another
  // kind.
  if (target == nullptr || !target->IsKindOf(TRETextureResource::kClassId)) return;
  // The texture arrives in a temporary holder first, so a failed fetch leaves the caller's holder
  // with what it had before.
  TERef texture;
  if (static_cast<TRETextureResource*>(target)->GetTexture(texture) >= 0 && texture.Get() != nullptr)
    holder = texture.Get();
}

}  // namespace

TRERenderProfile::TRERenderProfile() {
  // Both links start with a default name, so a profile that was never loaded still has maps to
  // look up in ResolveLinks.
  reflectionMapLink.SetTargetByName(kDefaultReflectionMap);
  poolReflectionMapLink.SetTargetByName(kDefaultPoolReflectionMap);
  reflectionMapLink.SetNotifyTarget(this);
  poolReflectionMapLink.SetNotifyTarget(this);
}

void TRERenderProfile::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 10);
  stream->SerializeString(alias, 11);
  stream->SerializeByteDefault(waterReflection, 1, 12);
  stream->SerializeByteDefault(sunGlare, 1, 13);
  stream->SerializeFloatDefault(renderDistance, 200.0f, 14);
  stream->SerializeFloatDefault(soilCoverRange, 36.0f, 15);
  stream->SerializeEmbedded(&reflectionMapLink, this, 16);
  stream->SerializeFloatDefault(fresnelMin, 0.0f, 17);
  stream->SerializeFloatDefault(fresnelMax, 1.0f, 18);
  stream->SerializeEmbedded(&poolReflectionMapLink, this, 19);
  // The four ranges occupy fields 22 to 25: index 0 is stored as 22 and index 3 as 25.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeFloatDefault(visibilityRanges[i], -1.0f, 22 + i);
  // The repair below is for values just read. It must use the same defaults as the calls above, so
  // that a NaN and an absent field end up alike.
  if (!stream->HasMode(kStorageModeRead)) return;
  DefaultWhenNaN(renderDistance, 200.0f);
  DefaultWhenNaN(soilCoverRange, 36.0f);
  DefaultWhenNaN(fresnelMin, 0.0f);
  DefaultWhenNaN(fresnelMax, 1.0f);
  for (float& range : visibilityRanges) DefaultWhenNaN(range, -1.0f);
}

void TRERenderProfile::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer a(request, value);
  a.Text("Name", "Name to be displayed in the editor.", &name);
  if (a.Declare("Alias", "The alias with which this render profile can be selected.", kPropertyTypeText)) {
    if (a.IsGet())
      a.SetWord(PropertyWordFromPointer(alias.GetCharacters()));
    else
      SetAlias(reinterpret_cast<const char*>(a.Word()));
    a.Answered();
  }
  a.Bool("Water reflection", "True, if water reflection is to be rendered; false otherise.", &waterReflection);
  a.Bool("Sun glare", "True, if sun glare is to be rendered; false otherise.", &sunGlare);
  a.Float("Render distance", "Total render distance.", &renderDistance);
  a.Float("Soil cover range", "Range over which the soil cover is to be rendered.", &soilCoverRange);
  a.Member("Reflection map", "Reflection map the scene is rendered with when this render profile is active.",
           kPropertyTypeTextureLink, &reflectionMapLink);
  a.Member("Pool reflection map",
           "Reflection map for pool shaded objects. The reflection map above will be used if no pool reflection "
           "map is set, and if that one's not set, the default pool reflection map will be used "
           "([REFLECTIONMAPS]TX\\18)",
           kPropertyTypeTextureLink, &poolReflectionMapLink);
  a.Float("Reflection fresnel min", "Reflection fresnel min value.", &fresnelMin);
  a.Float("Reflection fresnel max", "Reflection fresnel max value.", &fresnelMax);
  a.Float("Visibility Range Near", "range in meters", &visibilityRanges[0]);
  a.Float("Visibility Range Mid", "range in meters", &visibilityRanges[1]);
  a.Float("Visibility Range Far", "range in meters", &visibilityRanges[2]);
  a.Float("Visibility Range Very Far", "range in meters", &visibilityRanges[3]);
}

void TRERenderProfile::SetAlias(const char* value) {
  // The test looks at the present alias, not the new one. A profile already called "DEFAULT" or
  // "EDITOR" keeps that alias without any error being reported, and EnsureDefaultProfiles assigns
  // the member directly.
  if (SameAlias(alias, "DEFAULT") || SameAlias(alias, "EDITOR")) return;
  alias = value ? value : "";
}

HRESULT TRERenderProfile::ResolveLinks(TEResourceManager* manager) {
  // Both links must be attached before AcquireTextures follows them. The return value is 0 even
  // when a map could not be found.
  reflectionMapLink.Attach(this, manager, nullptr);
  poolReflectionMapLink.Attach(this, manager, nullptr);
  AcquireTextures();
  return 0;
}

void TRERenderProfile::AcquireTextures() {
  AcquireLinkTexture(reflectionMapLink, reflectionMap);
  AcquireLinkTexture(poolReflectionMapLink, poolReflectionMap);
}

void TRERenderProfile::ReleaseTextures() {
  // Only the textures go. The links stay attached, so AcquireTextures can fill the holders again.
  reflectionMap = nullptr;
  poolReflectionMap = nullptr;
}

void TRERenderProfile::ReleaseLinks() {
  // After this the links are detached as well, so ResolveLinks is the way back, not
  // AcquireTextures alone.
  reflectionMapLink.Detach();
  reflectionMap = nullptr;
  poolReflectionMapLink.Detach();
  poolReflectionMap = nullptr;
}

HRESULT TRERenderProfile::InitRenderProfile(TEObject* resourceManager) {
  // A null object or one of another class becomes a null manager, and the links are still
  // processed with it.
  auto* manager = resourceManager && resourceManager->IsKindOf(TEResourceManager::kClassId)
                      ? static_cast<TEResourceManager*>(resourceManager)
                      : nullptr;
  return ResolveLinks(manager);
}

int32_t TRERenderProfileList::FindProfile(const char* wanted) const {
  // The lowest index wins when several profiles share an alias. Items that are not profiles are
  // passed over but still count in the index returned.
  for (int32_t i = 0; i < GetCount(); ++i)
    if (const TRERenderProfile* profile = GetProfile(i); profile && SameAlias(profile->alias, wanted)) return i;
  return -1;
}

TRERenderProfile* TRERenderProfileList::GetProfile(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TRERenderProfile::kClassId) ? static_cast<TRERenderProfile*>(item) : nullptr;
}

void TRERenderProfileList::EnsureDefaultProfiles() {
  if (FindProfile("EDITOR") < 0) {
    // This reference keeps the new profile alive while it is being filled and inserted.
    TERef held;
    TRERenderProfile* editor = NewRenderProfile(held);
    editor->name = "Editor";
    editor->alias = "EDITOR";
    // The editor profile sees farther than a new profile's stored defaults: 400 against 200 for
    // rendering and 100 against 36 for soil cover.
    editor->renderDistance = 400.0f;
    editor->soilCoverRange = 100.0f;
    Insert(0, editor);
  }
  if (FindProfile("DEFAULT") < 0) {
    TERef held;
    TRERenderProfile* profile = NewRenderProfile(held);
    profile->name = "Default";
    profile->alias = "DEFAULT";
    // The step above guarantees an editor profile, so the list has at least one item and index 1
    // is at most its end. When both were missing, the editor ends up at 0 and the default at 1.
    Insert(1, profile);
  }
}

void TRERenderProfileList::ResolveLinks(TEResourceManager* manager) {
  // GetProfile gives null for items of another class, so this loop and the three after it skip
  // them.
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TRERenderProfile* profile = GetProfile(i)) profile->ResolveLinks(manager);
}

void TRERenderProfileList::AcquireTextures() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TRERenderProfile* profile = GetProfile(i)) profile->AcquireTextures();
}

void TRERenderProfileList::ReleaseTextures() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TRERenderProfile* profile = GetProfile(i)) profile->ReleaseTextures();
}

void TRERenderProfileList::ReleaseLinks() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TRERenderProfile* profile = GetProfile(i)) profile->ReleaseLinks();
}

TRERenderProfile* NewRenderProfile(TERef& holder) {
  // The holder owns the new profile. The returned pointer is only a typed view of it and must not
  // be used once the last reference is gone.
  holder.Adopt(new TRERenderProfile);
  return holder.As<TRERenderProfile>();
}

int32_t FindRenderProfile(const TRERenderProfileList* list, const char* alias) {
  // A missing list gives the same -1 as an alias that was not found, so callers need a single
  // test.
  return list ? list->FindProfile(alias) : -1;
}
