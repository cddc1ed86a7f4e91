/*
 * Stores, edits and links the data an avatar's look is computed from, and condenses it into a
 * table of ready values. The resource classes pass their fields through SerializeFields, one path
 * for reading and writing, and offer them to property requests in AccessProperty.
 * TAvatarR::ResolveLinks attaches the armour links, then lets the corruption resource attach its
 * spike and banner models, sort its levels by percentage and call RefreshLookTable. The table has
 * one row per list entry, with unpacked colours, the nearest rows holding a valid colour, and the
 * models per armour index. Its rows copy values and link targets, so they go stale unless rebuilt
 * after such a change.
 */
#include "game/Characters/Resources/AvatarResource.h"

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Resources/AvatarLook.h"
#include "game/Characters/Resources/PropertyRules.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kAvatarResourcePropertyTypeRenderLink = 0x410801;
constexpr uint32_t kPropertyTypeLookAtLink = 0x46415c;
constexpr uint32_t kPropertyTypeAvatarType = 0x464167;

// "Corruption %" and "Spike Model Index" sets are clamped.
float ClampPercent(float value) { return charprops::Clamp(value, 0.0f, 100.0f); }
// Applies to property edits only. SerializeFields stores the index as read, so RefreshLookTable
// tests the range itself before indexing the spike levels. An edit to -2 is stored as 0.
int32_t ClampSpikeIndex(int32_t value) {
  return std::clamp(value, 0, TAvatarCorruptionLevelAttr::kMaxSpikeIndex);
}

}  // namespace

// Null means either that the link has no target or that the target is not a model, so callers need
// a single check. The null test has to precede typeid, which throws when given a dereferenced null
// pointer.
TREModelResource* ModelTarget(TEResourceLink& link) {
  TEResource* resource = link.GetResource();
  if (!resource) return nullptr;
  // Each look asks for five targets: a plain model is recognised from its
  // type info alone, derived classes through the virtual kind check.
  if (typeid(*resource) == typeid(TREModelResource)) return static_cast<TREModelResource*>(resource);
  return resource->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(resource) : nullptr;
}

// --- Multiplayer damage bonuses ---------------------------------------------------

void TCMultiplayerBalanceBuffEffectR::SerializeFields(TEStorageStream* stream) {
  // Its duration is a float of its own under the resource's id.
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(duration, 0.0f, 20);
  // The last argument is the id the field is stored under. Data already saved relies on these
  // numbers, so a new field needs an unused one instead of shifting the others.
  stream->SerializeFloatDefault(avatarBonus, 1.0f, 30);
  stream->SerializeFloatDefault(brownBonus, 1.0f, 31);
  stream->SerializeFloatDefault(redBonus, 1.0f, 32);
  stream->SerializeFloatDefault(greenBonus, 1.0f, 33);
  stream->SerializeFloatDefault(blueBonus, 1.0f, 34);
}

// Only the five bonuses are offered here. The duration is serialized but this class gives it no
// property.
void TCMultiplayerBalanceBuffEffectR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Avatar Dmg Bonus", "Damage bonus versus Avatars", &avatarBonus);
  answer.Float("Brown Dmg Bonus", "Damage bonus versus Browns", &brownBonus);
  answer.Float("Red Dmg Bonus", "Damage bonus versus Reds", &redBonus);
  answer.Float("Green Dmg Bonus", "Damage bonus versus Greens", &greenBonus);
  answer.Float("Blue Dmg Bonus", "Damage bonus versus Blues", &blueBonus);
}

// --- Armour set ------------------------------------------------------------------

void TAvatarArmorSetLevelAttr::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Ids need to be unique only within one object: 40 and 41 are used again by other embedded
  // classes below.
  stream->SerializeEmbedded(&skinModel, this, 40);
  stream->SerializeEmbedded(&armorModel, this, 41);
}

void TAvatarArmorSetLevelAttr::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Skin Model", "The model for the base skin.", kAvatarResourcePropertyTypeRenderLink, &skinModel);
  answer.Member("Armor Model", "The model for the armor bits and pieces.", kAvatarResourcePropertyTypeRenderLink, &armorModel);
}

// Reads both the legacy links and the per-level attributes, then carries old data over. Ids 20 to
// 22 hold the first three legacy links, 23 the conversion flag and 24 the fourth link, which is
// why that one is serialized outside the loop.
void TAvatarArmorSet::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const bool reading = IsReadingStorage(stream);
  for (int32_t i = 0; i < 3; ++i) stream->SerializeEmbedded(&legacy[i], this, 20 + i);
  // The default of 0 makes data without this id count as not converted.
  stream->SerializeIntDefault(converted, 0, 23);
  stream->SerializeEmbedded(&legacy[3], this, 24);
  for (int32_t i = 0; i < kLevels; ++i) stream->SerializeEmbedded(&levels[i], this, 40 + i);
  // Has to run after the levels are read, or their stored values would replace the converted
  // names. Writing leaves the flag alone.
  if (reading && converted == 0) {
    // Older data kept the armour models in the legacy links.
    for (int32_t i = 0; i < kLevels; ++i) levels[i].armorModel.SetTargetByName(legacy[i].GetReference().CStr());
    // Marks the set as converted, so the next save stores 1 and a later load keeps the levels' own
    // armour models instead of overwriting them from the legacy links.
    converted = 1;
  }
}

void TAvatarArmorSet::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Armor level #1", "The attributes for armor set level 1.", &levels[0]);
  answer.Object("Armor level #2", "The attributes for armor set level 2.", &levels[1]);
  answer.Object("Armor level #3", "The attributes for armor set level 3.", &levels[2]);
  answer.Object("Armor #4 (Plan-Abysmal)", "The attributes for armor set 4.", &levels[3]);
}

// The legacy links are attached even after conversion, because GetArmorKindModel still takes its
// models from them. Attach results are not reported, so an armour link without a target shows up
// later as a null from ModelTarget.
void TAvatarArmorSet::AttachLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  for (TREModelLink& link : legacy) link.Attach(owner, manager, library);
  for (TAvatarArmorSetLevelAttr& level : levels) {
    level.skinModel.Attach(owner, manager, library);
    level.armorModel.Attach(owner, manager, library);
  }
}

// Mirrors AttachLinks: a link added to one has to be added to the other.
void TAvatarArmorSet::DetachLinks() {
  for (TREModelLink& link : legacy) link.Detach();
  for (TAvatarArmorSetLevelAttr& level : levels) {
    level.skinModel.Detach();
    level.armorModel.Detach();
  }
}

// --- Colours and spike models -------------------------------------------------------

void TAvatarCorruptionColor::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(valid, 0, 40);
  // Serialized whether or not the flag is set, so a colour that is switched off keeps its value
  // and returns when the flag is set again.
  stream->SerializeUInt(color, 41);
}

void TAvatarCorruptionColor::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Valid",
              "Only if this flag is set will the color be used (otherwise the final color will be constructed "
              "using interpolation between the previous and netx valid color.",
              &valid);
  answer.Color("Color", "The color.", &color);
}

void TAvatarSpikeModelAttrs::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&spikeModel, this, 40);
  stream->SerializeEmbedded(&bannerModel, this, 41);
}

void TAvatarSpikeModelAttrs::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Spike Model", "The model for the spikes.", kAvatarResourcePropertyTypeRenderLink, &spikeModel);
  answer.Member("Banner Model", "The model for the banner (also known as: cape).", kAvatarResourcePropertyTypeRenderLink,
                &bannerModel);
}

// Attaches both links before looking at either result, so a failing spike model does not keep the
// banner model from being attached. The spike error wins if both fail, and non-negative results
// become 0: -1 and 0 give -1, 0 and 1 give 0.
int32_t TAvatarSpikeModelAttrs::ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) {
  const int32_t first = spikeModel.Attach(owner, manager, library);
  const int32_t second = bannerModel.Attach(owner, manager, library);
  if (first < 0) return first;
  return second < 0 ? second : 0;
}

// The result is always 0, so the release loops in the two enclosing classes run through all their
// entries.
int32_t TAvatarSpikeModelAttrs::ReleaseLinks() {
  spikeModel.Detach();
  bannerModel.Detach();
  return 0;
}

void TAvatarSpikeAttrs::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Spike level i is stored under 50 + i, so level 5 has id 55. The order of the array is
  // therefore part of the stored format.
  for (int32_t i = 0; i < kSpikeLevels; ++i) stream->SerializeEmbedded(&levels[i], this, 50 + i);
}

void TAvatarSpikeAttrs::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Names, descriptions and levels are paired by index, so the three have to stay in the same
  // order.
  static const char* const kNames[kSpikeLevels] = {"Spike Level #0", "Spike Level #1", "Spike Level #2",
                                                   "Spike Level #3", "Spike Level #4", "Spike Level #5"};
  static const char* const kDescriptions[kSpikeLevels] = {
      "The attributes for spike level 0.", "The attributes for spike level 1.",
      "The attributes for spike level 2.", "The attributes for spike level 3.",
      "The attributes for spike level 4.", "The attributes for spike level 5."};
  for (int32_t i = 0; i < kSpikeLevels; ++i) answer.Object(kNames[i], kDescriptions[i], &levels[i]);
}

// Stops at the first level that fails and passes its error up; the levels after it are not
// attached by this call.
int32_t TAvatarSpikeAttrs::ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) {
  for (TAvatarSpikeModelAttrs& level : levels) {
    const int32_t result = level.ResolveLinks(owner, manager, library);
    if (result < 0) return result;
  }
  return 0;
}

int32_t TAvatarSpikeAttrs::ReleaseLinks() {
  for (TAvatarSpikeModelAttrs& level : levels) {
    const int32_t result = level.ReleaseLinks();
    if (result < 0) return result;
  }
  return 0;
}

// One set of spike levels per armour index: four armour levels with six spike levels each, and two
// links in each of those, make 48 links to attach and release.
void TAvatarSpikeDependencies::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  for (int32_t i = 0; i < TAvatarArmorSet::kLevels; ++i) stream->SerializeEmbedded(&armorLevels[i], this, 40 + i);
}

void TAvatarSpikeDependencies::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Armor Level #1", "Spike dependend models for armor level #1.", &armorLevels[0]);
  answer.Object("Armor Level #2", "Spike dependend models for armor level #2.", &armorLevels[1]);
  answer.Object("Armor Level #3", "Spike dependend models for armor level #3.", &armorLevels[2]);
  answer.Object("Armor Level #4", "Spike dependend models for armor level #4.", &armorLevels[3]);
}

// The error of a single link travels from here through TAvatarCorruptionResource::ResolveLinks to
// TAvatarR::ResolveLinks, which returns it.
int32_t TAvatarSpikeDependencies::ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) {
  for (TAvatarSpikeAttrs& level : armorLevels) {
    const int32_t result = level.ResolveLinks(owner, manager, library);
    if (result < 0) return result;
  }
  return 0;
}

int32_t TAvatarSpikeDependencies::ReleaseLinks() {
  for (TAvatarSpikeAttrs& level : armorLevels) {
    const int32_t result = level.ReleaseLinks();
    if (result < 0) return result;
  }
  return 0;
}

// --- Corruption levels ----------------------------------------------------------------

void TAvatarCorruptionLevelAttr::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Kept as a percentage and not clamped on reading; RefreshLookTable converts it to a fraction.
  stream->SerializeFloatDefault(corruptionPercent, 0.0f, 40);
  stream->SerializeIntDefault(spikeModelIndex, 0, 41);
  stream->SerializeEmbedded(&skinColor, this, 42);
  stream->SerializeEmbedded(&armorColor, this, 43);
  stream->SerializeEmbedded(&light1Color, this, 44);
  stream->SerializeVector3(light1Vector, 45);
  stream->SerializeEmbedded(&light2Color, this, 46);
  stream->SerializeVector3(light2Vector, 47);
  stream->SerializeEmbedded(&multimedia, this, 48);
  stream->SerializeEmbedded(&bannerColor, this, 49);
  stream->SerializeEmbedded(&itemColor, this, 50);
}

void TAvatarCorruptionLevelAttr::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  float percent = 0.0f;
  if (charprops::FloatSet(answer, "Corruption %", "The corruption percentage (in the range of [0.0 .. 100.0].",
                          &corruptionPercent, &percent))
  {
    // Clamped before it is stored, so an edit to 130 becomes 100 and the row's fraction stays
    // within [0, 1].
    corruptionPercent = ClampPercent(percent);
    // The row's fraction is a copy of this percentage, so the table has to be rebuilt with it. The
    // owner is null until SetOwner or ResolveLinks has reached this level, and then there is no
    // resource to refresh.
    if (owner) owner->corruption.RefreshLookTable();
  }
  int32_t index = 0;
  if (charprops::IntSet(answer, "Spike Model Index",
                        "The index of the spike model that should be rendered (in the range of [0 .. 5]",
                        kPropertyTypeInt, spikeModelIndex, &index))
    spikeModelIndex = ClampSpikeIndex(index);
  answer.Object("Skin Model Color Multiplier",
                "The skin model color multiplier (if disabled then the color will be interpolated using the next "
                "and previous enabled color).",
                &skinColor);
  answer.Object("Armor Model Color Multiplier",
                "The armor model color multiplier (if disabled then the color will be interpolated using the next "
                "and previous enabled color).",
                &armorColor);
  answer.Object("Banner Model Color Multiplier",
                "The banner model color multiplier (if disabled then the color will be interpolated using the "
                "next and previous enabled color).",
                &bannerColor);
  answer.Object("Directional Light #1: Color",
                "The first directional light color (if disabled then the color will be interpolated using the "
                "next and previous enabled color.",
                &light1Color);
  answer.Vector3("Directional Light #1: Vector",
                 "The first direcional light vector (if disabled then the vector will be interpolated using the "
                 "next and previous enabled vector.",
                 &light1Vector);
  answer.Object("Directional Light #2: Color",
                "The second directional light color (if disabled then the color will be interpolated using the "
                "next and previous enabled color.",
                &light2Color);
  answer.Vector3("Directional Light #2: Vector",
                 "The second directional light vector (if disabled then the vector will be interpolated using the "
                 "next and previous enabled vector.",
                 &light2Vector);
  answer.Member("Multimedia", "The multimedia that is played when the Avatar has this level of corruption.",
                kPropertyTypeMultimedia, &multimedia);
  answer.Object("Item Color", "The discoloration that will be applied to any item the avatar is holding or carrying.",
                &itemColor);
}

// Attaches nothing and cannot fail. It records the owner, through which AccessProperty reaches the
// look table.
int32_t TAvatarCorruptionLevelAttr::ResolveLinks(TAvatarR* newOwner, TEResourceManager*, TELibrary*) {
  owner = newOwner;
  return 0;
}

void TAvatarCorruptionLevelAttrList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TAvatarCorruptionLevelAttr::kClassId, this, 1);
}

void TAvatarCorruptionResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&levels, this, 41);
  stream->SerializeEmbedded(&spikeDependencies, this, 42);
}

void TAvatarCorruptionResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Spike Dependencies", "The models that are dependend on the spike index.", &spikeDependencies);
}

// Passes the owner on to the levels present at the time of the call, skipping null entries. Levels
// that arrive later do not have it, so this is repeated after reading and before links are
// resolved. It does not rebuild the table.
void TAvatarCorruptionResource::SetOwner(TAvatarR* newOwner) {
  owner = newOwner;
  for (int32_t i = 0; i < levels.GetCount(); ++i)
    if (TAvatarCorruptionLevelAttr* level = levels.GetLevel(i)) level->owner = newOwner;
}

// Records the link together with the target it has now, that target's dynamic type and the model
// it yields. The link is not owned: it is a member of the avatar resource or of the spike
// dependencies and has to outlive the record. Passing null clears all four fields, which is how
// rows without spike models are filled.
void TAvatarLookModel::Take(TEResourceLink* from) {
  link = from;
  seen = from ? from->GetResource() : nullptr;
  type = seen ? &typeid(*seen) : nullptr;
  model = from ? ModelTarget(*from) : nullptr;
  // A target found by lookup (a link that does not cache) is never taken
  // from the record: Current reads such a link each time.
}

// Reads the link afresh instead of using the recorded model. The link is dereferenced unchecked,
// so this must not be called on a record taken from null.
TREModelResource* TAvatarLookModel::Resolve() const { return ModelTarget(*link); }

// Works in a fixed order: level owners, spike and banner links, sorting, table. The parameter
// hides the member of the same name, while RefreshLookTable uses the member, so SetOwner has to be
// called beforehand. An error leaves before the sort and the rebuild.
int32_t TAvatarCorruptionResource::ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) {
  for (int32_t i = 0; i < levels.GetCount(); ++i) {
    TAvatarCorruptionLevelAttr* level = levels.GetLevel(i);
    if (!level) continue;
    const int32_t result = level->ResolveLinks(owner, manager, library);
    if (result < 0) return result;
  }
  const int32_t spikes = spikeDependencies.ResolveLinks(owner, manager, library);
  if (spikes < 0) return spikes;
  if (levels.GetCount() > 1) {
    // The copies hold a reference to each level while the list is overwritten. With levels at 50
    // and 0 percent, slot 0 is given the second level before the first is put into slot 1, and the
    // first must survive in between.
    std::vector<TERef> sorted(levels.GetItems(), levels.GetItems() + levels.GetCount());
    // Null entries compare equal to everything; a stable sort keeps their
    // places among equals.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TERef& a, const TERef& b) {
      const auto* left = a.As<TAvatarCorruptionLevelAttr>();
      const auto* right = b.As<TAvatarCorruptionLevelAttr>();
      return left && right && left->corruptionPercent < right->corruptionPercent;
    });
    for (int32_t i = 0; i < static_cast<int32_t>(sorted.size()); ++i) levels.SetItem(i, sorted[i].Get());
  }
  // Comes last because rows are matched to list entries by index, and because the records need the
  // targets of links that are already attached.
  RefreshLookTable();
  return 0;
}

// Builds the table in two passes. The forward pass fills each row and notes the last row so far
// with a valid colour of each kind; the backward pass notes the next one. With valid colours in
// rows 1 and 3 of four, lowUpTo is -1, 1, 1, 3 and highFrom is 1, 1, 3, 3. Rows follow the order
// of the list, which is not sorted here.
void TAvatarCorruptionResource::RefreshLookTable() {
  const int32_t count = levels.GetCount();
  ClearLookTable();
  lookRows.resize(static_cast<size_t>(count));
  lookItems.reserve(static_cast<size_t>(count));
  // Indexed by colour kind: skin, armour, item, banner. The same numbering applies to channels,
  // lowUpTo and highFrom, and -1 means that no valid colour has been met.
  int32_t last[4] = {-1, -1, -1, -1};
  for (int32_t i = 0; i < count; ++i) {
    LookRow& row = lookRows[static_cast<size_t>(i)];
    // Keeps a counted reference to each entry, so its address cannot be reused by a new level
    // while CurrentLookRows still compares against it.
    lookItems.emplace_back(levels.GetItem(i));
    TAvatarCorruptionLevelAttr* level = levels.GetLevel(i);
    row.level = level;
    // Turns 45 percent into 0.45, the scale of the corruption passed to ComputeAvatarLook. A null
    // entry gets minus infinity, which lies below any corruption, and still takes up a row so that
    // indices agree with the list.
    row.fraction = level ? level->corruptionPercent * 0.01f : -std::numeric_limits<float>::infinity();
    const TAvatarCorruptionColor* colours[4] = {};
    if (level) {
      colours[0] = &level->skinColor;
      colours[1] = &level->armorColor;
      colours[2] = &level->itemColor;
      colours[3] = &level->bannerColor;
    }
    for (int32_t kind = 0; kind < 4; ++kind) {
      const bool valid = colours[kind] && colours[kind]->valid != 0;
      if (valid) {
        last[kind] = i;
        // Done once here, so that blending can work on floats. The low byte comes first:
        // 0xFF0000FF gives 1, 0, 0, 1.
        UnpackAvatarColor(colours[kind]->color, row.channels[kind]);
      } else {
        // 1.0 on each channel is neutral for a multiplier, so a row without a valid colour of this
        // kind still holds usable numbers.
        for (float& channel : row.channels[kind]) channel = 1.0f;
      }
      // A row with a valid colour points to itself; otherwise this is the nearest earlier valid
      // row, or -1.
      row.lowUpTo[kind] = last[kind];
    }
    // The index may come unclamped from the stream, so it is checked here before it selects an
    // array element. Without an owner, a level or an index in range, the row has no spike or
    // banner models.
    const bool spikes = owner && level && level->spikeModelIndex >= 0 &&
                        level->spikeModelIndex < TAvatarSpikeAttrs::kSpikeLevels;
    row.spikeIndex = spikes ? level->spikeModelIndex : -1;
    for (int32_t armor = 0; armor < TAvatarArmorSet::kLevels; ++armor) {
      // The models depend on both the row's spike index and the armour index, so each row stores
      // one pair per armour level.
      TAvatarSpikeModelAttrs* models =
          spikes ? &spikeDependencies.armorLevels[armor].levels[row.spikeIndex] : nullptr;
      row.spikeModels[armor].Take(models ? &models->spikeModel : nullptr);
      row.bannerModels[armor].Take(models ? &models->bannerModel : nullptr);
    }
  }
  // Body, skin and armour models do not vary with corruption, so they are recorded once for the
  // whole table instead of in each row.
  if (owner) {
    lookModels.body.Take(&owner->body);
    for (int32_t armor = 0; armor < TAvatarArmorSet::kLevels; ++armor) {
      lookModels.skin[armor].Take(&owner->armor.levels[armor].skinModel);
      lookModels.armor[armor].Take(&owner->armor.levels[armor].armorModel);
    }
  }
  int32_t next[4] = {-1, -1, -1, -1};
  for (int32_t i = count - 1; i >= 0; --i) {
    LookRow& row = lookRows[static_cast<size_t>(i)];
    for (int32_t kind = 0; kind < 4; ++kind) {
      // lowUpTo equals the row's own index exactly when that row's colour is valid, so the flags
      // need not be read again. Rows after the last valid colour keep -1.
      if (row.lowUpTo[kind] == i) next[kind] = i;
      row.highFrom[kind] = next[kind];
    }
  }
}

// Returns the rows only while the table still describes the current list: same length, same
// objects, same order. Null means the list is empty or has changed since the last
// RefreshLookTable, so the caller cannot use the rows. Values inside a level are not compared;
// changes to those need an explicit refresh.
const TAvatarCorruptionResource::LookRow* TAvatarCorruptionResource::CurrentLookRows() const {
  const int32_t count = levels.GetCount();
  // The sizes have to match before the loop, which indexes both arrays up to count.
  if (count == 0 || static_cast<int32_t>(lookItems.size()) != count) return nullptr;
  TEObject* const* items = levels.GetItems();
  const TERef* held = lookItems.data();
  bool same = true;
  for (int32_t i = 0; i < count; ++i) same &= held[i].Get() == items[i];
  return same ? lookRows.data() : nullptr;
}

int32_t TAvatarCorruptionResource::ReleaseLinks() {
  // Cleared before the spike and banner links are released, because its records refer to those
  // links and their targets.
  ClearLookTable();
  for (int32_t i = 0; i < levels.GetCount(); ++i) {
    TAvatarCorruptionLevelAttr* level = levels.GetLevel(i);
    if (!level) continue;
    const int32_t result = level->ReleaseLinks();
    if (result < 0) return result;
  }
  return spikeDependencies.ReleaseLinks();
}

// --- Banner colours ---------------------------------------------------------------------

void TAvatarBannerColorsResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Colour i has id 40 + i, so the seven colours take 40 to 46.
  for (int32_t i = 0; i < kColors; ++i) stream->SerializeUInt(colors[i], 40 + i);
}

void TAvatarBannerColorsResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Paired with the colours by index: "Banner 04 R03" is colors[3], stored under 43. Reordering
  // the names would show existing colours under the wrong label.
  static const char* const kNames[kColors] = {"Banner 01 broken", "Banner 02 R01", "Banner 03 R02", "Banner 04 R03",
                                              "Banner 05 V01",    "Banner 06 V02", "Banner 07 V03"};
  static const char* const kDescriptions[kColors] = {
      "AKA: Banner 01 broken.", "AKA: Banner 02 R01.", "AKA: Banner 03 R02.", "AKA: Banner 04 R03.",
      "AKA: Banner 05 V01.",    "AKA: Banner 06 V02.", "AKA: Banner 07 V03."};
  for (int32_t i = 0; i < kColors; ++i) answer.Color(kNames[i], kDescriptions[i], &colors[i]);
}

// --- The avatar resource --------------------------------------------------------------------

TAvatarR::TAvatarR() { corruption.SetOwner(this); }

void TAvatarR::SerializeFields(TEStorageStream* stream) {
  TCharacterR::SerializeFields(stream);
  stream->SerializeVector3(lightOffset, 300);
  stream->SerializeEmbedded(&armor, this, 301);
  stream->SerializeEmbedded(&corruption, this, 303);
  stream->SerializeEmbedded(&bannerColors, this, 304);
  stream->SerializeFloatDefault(respawnInvulnerability, 8.0f, 305);
  stream->SerializeFloatDefault(idleInitialTime, 10.0f, 306);
  stream->SerializeFloatDefault(idleInitialSpread, 1.5f, 307);
  stream->SerializeFloatDefault(idleRepeatDelay, 20.0f, 308);
  stream->SerializeFloatDefault(idleRepeatSpread, 7.5f, 309);
  // This id lies outside the 300 range of its neighbours; it belongs to the stored format like the
  // others.
  stream->SerializeEmbedded(&multiplayerMods, this, 211);
  stream->SerializeEmbedded(&lookAtIdle, this, 310);
  stream->SerializeEmbedded(&lookAtCombat, this, 311);
  stream->SerializeEnumDefault(&avatarType, 4, 1, 312);
  // Reading can bring in new levels that have no owner yet, so the constructor's call is not
  // enough.
  if (IsReadingStorage(stream)) corruption.SetOwner(this);
}

void TAvatarR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCharacterR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector3("Avatar Light Offset", "offset to the avatar's location in worldspace", &lightOffset);
  answer.Object("Armor", "", &armor);
  answer.Object("Single Player Banner Colors", "All the banner colors for a single player game.", &bannerColors);
  answer.Float("Respawn Invulnerability", "Period in seconds that vorthane is invulnerable for after respawning\n",
               &respawnInvulnerability);
  answer.Float("Idle - Initial Time", "", &idleInitialTime);
  answer.Float("Idle - Initial Time +/-", "", &idleInitialSpread);
  answer.Float("Idle - Repeat Delay", "", &idleRepeatDelay);
  answer.Float("Idle - Repeat Delay +/-", "", &idleRepeatSpread);
  answer.Object("Multiplayer Mods", "Damage bonuses given to the avatar in multiplayer matches", &multiplayerMods);
  answer.Member("Look At(Idle)", "Look at deformation when idling", kPropertyTypeLookAtLink, &lookAtIdle);
  answer.Member("Look At(Combat)", "Look at deformation when enemies are near", kPropertyTypeLookAtLink,
                &lookAtCombat);
  answer.Enum("Avatar Type",
              "Type of the avatar, used for picking the right spell and other body related distinctions",
              kPropertyTypeAvatarType, &avatarType);
}

// A failure of the base class does not stop the work here; it is returned at the end. A failure of
// the corruption resource returns at once and takes precedence over the base result.
HRESULT TAvatarR::ResolveLinks() {
  const HRESULT result = TCharacterR::ResolveLinks();
  TEResourceManager* manager = GetResourceManager();
  TELibrary* library = GetLibrary();
  // Must precede corruption.ResolveLinks, whose table rebuild takes the body, skin and armour
  // links from this owner.
  corruption.SetOwner(this);
  // Attached before the corruption resource, so that the table it builds records the armour
  // targets as attached.
  armor.AttachLinks(this, manager, library);
  const int32_t levels = corruption.ResolveLinks(this, manager, library);
  if (levels < 0) return levels;
  bannerColors.ResolveLinks(this, manager, library);
  lookAtIdle.SetOwner(this);
  lookAtCombat.SetOwner(this);
  return result;
}

// Only the base class result is reported; the results of the corruption and banner colour releases
// are dropped.
HRESULT TAvatarR::ReleaseLinks() {
  const HRESULT result = TCharacterR::ReleaseLinks();
  armor.DetachLinks();
  corruption.ReleaseLinks();
  bannerColors.ReleaseLinks();
  lookAtIdle.ClearOwner();
  lookAtCombat.ClearOwner();
  return result;
}

void TAvatarR::Notify(TENotifyMessage* message) {
  TCharacterR::Notify(message);
  // The base class sees the message first, even a null one. On either of these codes the links are
  // read again, so the table does not keep targets recorded earlier.
  if (message && (message->code == 0x10001 || message->code == 0x20001)) corruption.RefreshLookTable();
}

// Kinds count from 1: kind 1 reads legacy[0] and kind 4 legacy[3]. Kind 0, kind 5 or a link
// without a model falls back to the body model. The per-level armour models are not consulted, so
// editing those does not change this result.
TREModelResource* TAvatarR::GetArmorKindModel(int32_t armorKind) {
  if (armorKind >= 1 && armorKind <= TAvatarArmorSet::kLevels) {
    if (TREModelResource* target = ModelTarget(armor.legacy[armorKind - 1])) return target;
  }
  return GetBodyModel();
}

// Only the armour kind decides the model; the other two arguments are ignored.
TREModelResource* TAvatarR::GetAppearanceModel(int32_t, int32_t armorKind, int32_t) {
  return GetArmorKindModel(armorKind);
}

