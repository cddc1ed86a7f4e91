// Appearances, their manager and list, the multiplayer models and the
// particle drops: stored fields, editor properties and link binding.
#include "game/Characters/Resources/Appearance.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/PropertyRules.h"
#include "render/Models/REComposedModel.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kPropertyTypeRenderLink = 0x410801;
constexpr uint32_t kPropertyTypeItemLink = 0x400a002;
constexpr uint32_t kPropertyTypeColorShift = 0x466001;
constexpr uint32_t kPropertyTypeOutfitType = 0x460770;
constexpr uint32_t kPropertyTypeBone = 0x460079;

constexpr int32_t kMessageMapActivated = 0x5000c;
constexpr int32_t kMessageMapDeactivated = 0x5000d;
constexpr int32_t kMessageLinkChanged = 0x10001;
constexpr int32_t kMessageLinkTargetChanged = 0x20001;

// Answers null both for a link with no resource and for a resource of another class, so callers
// need a single null check for "no model".
TREModelResource* ModelOf(TEResourceLink& link) {
  TEResource* resource = link.GetResource();
  return resource && resource->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(resource)
                                                                    : nullptr;
}

// The frames of `high` mapped by name onto those of `low`; empty unless both
// exist and the mapping succeeds.
void BuildFrameMap(TEIntList* map, TREModelResource* high, TREModelResource* low) {
  // Emptied first, so that a missing model cannot leave the mapping of an earlier pair behind.
  map->SetCount(0);
  if (!high || !low) return;
  // The low-detail frame set is passed before the high-detail one. A negative result empties the
  // map again, so a partly filled map is not kept.
  if (EConstructModelFrameSetMapping(map, &low->frameSet, &high->frameSet) < 0) map->SetCount(0);
}

}  // namespace

// --- Particle drops -----------------------------------------------------------------

TCParticleDropSettings::~TCParticleDropSettings() {
  // modelBound is set by BindDrop and cleared by Detach, so a drop that was already detached does
  // not release its link a second time.
  if (modelBound) model.Detach();
}

void TCParticleDropSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeEmbedded(&bone, this, 40);
  stream->SerializeEmbedded(&model, this, 41);
}

void TCParticleDropSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Model", "Model for the particle", kPropertyTypeRenderLink, &model);
  answer.Member("Bone", "Bone to attach the particle to when it spawns", kPropertyTypeBone, &bone);
}

void TCParticleDropSettings::Detach() {
  // The flag makes a repeated call do nothing. Clearing it at the end lets BindDrop bind the same
  // drop again later.
  if (!modelBound) return;
  model.Detach();
  TESettings::Detach();
  modelBound = 0;
}

void TCParticleDropSettingsList::BindDrop(TCParticleDropSettings* drop) {
  // Binding happens once per drop until Detach clears the flag. CreateItem, AddItem and
  // AttachToAppearance can therefore all call this for the same drop.
  if (!drop || drop->modelBound) return;
  TEObject* context = GetContext();
  // The model link needs a resource manager. A context of any other class is passed on as a null
  // manager.
  TEResourceManager* manager = context && context->IsKindOf(TEResourceManager::kClassId)
                                   ? static_cast<TEResourceManager*>(context)
                                   : nullptr;
  drop->model.Attach(appearance, manager, nullptr);
  TREModelResource* bodyModel = appearance ? appearance->GetBodyModel() : nullptr;
  // The bone is chosen from the frames of a body model. An appearance without a body model of its
  // own falls back to the body of its owner; if that has none either, the bone gets null.
  if (!bodyModel && appearance && appearance->owner) bodyModel = ModelOf(appearance->owner->body);
  drop->bone.SetModel(bodyModel);
  drop->modelBound = 1;
}

void TCParticleDropSettingsList::CreateItem(TERef& out) {
  TESettingsList::CreateItem(out);
  // The base class makes the item, so its type is checked before it is bound as a drop.
  if (TCParticleDropSettings* drop = out.As<TCParticleDropSettings>()) BindDrop(drop);
}

// A drop already in the list is renumbered but not added again.
int32_t TCParticleDropSettingsList::AddItem(TESettings* item) {
  if (!item) return -1;
  // Keeps a reference for the length of the call, whatever the steps below do with the item.
  TERef hold(item);
  // The id is taken before the list changes, so running out of ids answers -1 with nothing added.
  if (!TakeNextId(&item->id)) return -1;
  const int32_t index = AddUnique(item);
  if (!item->IsAttached()) item->Attach(context_.Get());
  // Comes after the item has its context. A drop that is already bound passes through unchanged.
  if (item->IsKindOf(TCParticleDropSettings::kClassId)) BindDrop(static_cast<TCParticleDropSettings*>(item));
  return index;
}

void TCParticleDropSettingsList::DetachContext() {
  TESettingsList::DetachContext();
  // Clears the back pointer, so a drop bound after this does not reach into an appearance that has
  // released its links.
  appearance = nullptr;
}

void TCParticleDropSettingsList::AttachToAppearance(TCAppearance* owner, TEObject* context) {
  // The context and the appearance must both be in place before the loop, because BindDrop reads
  // both for each drop.
  AttachContext(context);
  appearance = owner;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (item && item->IsKindOf(TCParticleDropSettings::kClassId))
      BindDrop(static_cast<TCParticleDropSettings*>(item));
  }
}

// --- Multiplayer appearance -----------------------------------------------------------

namespace {
const char kOtherClientText[] =
    "This model will be used to render other clients (asin: not the current player.";
}

void TCMultiplayerAppearance::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&otherClientBody, this, 40);
  stream->SerializeEmbedded(&otherClientBodyLowDetail, this, 41);
}

void TCMultiplayerAppearance::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Other Client Body", kOtherClientText, kPropertyTypeRenderLink, &otherClientBody);
  answer.Member("Other Client Body (Low-Detail)", kOtherClientText, kPropertyTypeRenderLink,
                &otherClientBodyLowDetail);
}

// Looks both models up again and rebuilds the map from them, so the three cached values change
// together. The map is empty whenever either model is missing.
void TCMultiplayerAppearance::RefreshModels() {
  bodyModel = ModelOf(otherClientBody);
  lowDetailModel = ModelOf(otherClientBodyLowDetail);
  BuildFrameMap(&frameMap, bodyModel, lowDetailModel);
}

void TCMultiplayerAppearance::Notify(TENotifyMessage* message) {
  TEObject::Notify(message);
  if (!message) return;
  // Activation and both kinds of link change can alter what the links resolve to, so the cached
  // pointers are looked up again rather than patched.
  if (message->code == kMessageMapActivated || message->code == kMessageLinkChanged ||
      message->code == kMessageLinkTargetChanged) {
    RefreshModels();
  } else if (message->code == kMessageMapDeactivated) {
    // The cached pointers are plain pointers that hold no reference, so they are cleared along
    // with the map that was built from them.
    bodyModel = nullptr;
    lowDetailModel = nullptr;
    frameMap.SetCount(0);
  }
}

// Attaches the links and does no lookup of its own; bodyModel, lowDetailModel and frameMap are
// filled by RefreshModels when Notify gets a matching message.
void TCMultiplayerAppearance::ResolveLinks(TEResourceManager* manager, TELibrary* library) {
  otherClientBody.Attach(this, manager, library);
  otherClientBodyLowDetail.Attach(this, manager, library);
}

void TCMultiplayerAppearance::ReleaseLinks() {
  otherClientBody.Detach();
  otherClientBodyLowDetail.Detach();
}

// --- Appearance -----------------------------------------------------------------------------

TCAppearance::TCAppearance() {
  name = "(unknown)";
  // Each item link is marked with the one kind of item that suits its equip slot.
  // EquipAppearanceItems later fills those slots from the same four links.
  weapon.acceptedKinds = TItemLinkR::kWeapons;
  shield.acceptedKinds = TItemLinkR::kShields;
  helmet.acceptedKinds = TItemLinkR::kHelmets;
  armor.acceptedKinds = TItemLinkR::kArmour;
}

void TCAppearance::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(id, 30);
  stream->SerializeString(name, 31);
  stream->SerializeEmbedded(&weapon, this, 40);
  stream->SerializeEmbedded(&shield, this, 41);
  stream->SerializeEmbedded(&helmet, this, 42);
  stream->SerializeEmbedded(&armor, this, 43);
  // The two scale modifiers take 1.0 as their default, whereas the speed and regeneration
  // modifiers take 0.0. A new modifier needs the default that fits its own use.
  stream->SerializeFloatDefault(scaleMinMod, 1.0f, 44);
  stream->SerializeFloatDefault(scaleMaxMod, 1.0f, 45);
  stream->SerializeFloatDefault(runSpeedMod, 0.0f, 46);
  stream->SerializeFloatDefault(walkSpeedMod, 0.0f, 47);
  stream->SerializeFloatDefault(sprintSpeedMod, 0.0f, 48);
  stream->SerializeEmbedded(&body, this, 49);
  stream->SerializeEmbedded(&bodyLowDetail, this, 50);
  stream->SerializeInt(hitPointsMod, 55);
  stream->SerializeInt(attackSpeedMod, 60);
  stream->SerializeEnum(&colorShift, 4, 61);
  stream->SerializeFloatDefault(stepSpeedMod, 0.0f, 62);
  stream->SerializeFloatDefault(regenRateMod, 0.0f, 63);
  stream->SerializeString(screenName, 64);
  stream->SerializeEmbedded(&portraitIcon, this, 65);
  stream->SerializeInt(minionAbsorbLevel, 67);
  stream->SerializeEmbedded(&damageBonus, this, 68);
  // The default of 1 is also the lowest level the property editor accepts.
  stream->SerializeByteDefault(minionLevel, 1, 69);
  stream->SerializeIntDefault(scoreValueMod, 0, 70);
  stream->SerializeEmbedded(&multiplayer, this, 73);
  stream->SerializeEnumDefault(&outfitType, 4, 0, 74);
  stream->SerializeString(mappingName, 75);
  stream->SerializeEmbedded(&resistMod, this, 76);
  stream->SerializeEmbedded(&onDeathDrops, this, 77);
  stream->SerializeString(onDeathAppearance, 78);
  // These defaults already satisfy the rules AccessProperty applies to edits: the minimum 1.5 does
  // not exceed the maximum 3.0, and the duration 2.5 is above the 0.75 floor.
  stream->SerializeFloatDefault(onDeathDropMinSpeed, 1.5f, 79);
  stream->SerializeFloatDefault(onDeathDropMaxSpeed, 3.0f, 80);
  stream->SerializeFloatDefault(onDeathDropDuration, 2.5f, 81);
  stream->SerializeEmbedded(&minionTitle, this, 82);
}

void TCAppearance::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Body", "", kPropertyTypeRenderLink, &body);
  answer.Member("BodyLowDetail", "", kPropertyTypeRenderLink, &bodyLowDetail);
  answer.Member("Weapon", "", kPropertyTypeItemLink, &weapon);
  answer.Member("Shield", "", kPropertyTypeItemLink, &shield);
  answer.Member("Helmet", "", kPropertyTypeItemLink, &helmet);
  answer.Member("Armor", "", kPropertyTypeItemLink, &armor);
  answer.Member("Portrait Icon", "", kPropertyTypeRenderLink, &portraitIcon);
  answer.Text("Screen Name", "", &screenName);
  answer.Float("Scale Min (mod)", "", &scaleMinMod);
  answer.Float("Scale Max (mod)", "", &scaleMaxMod);
  answer.Float("Walk Speed (mod)", "", &walkSpeedMod);
  answer.Float("Run Speed (mod)", "", &runSpeedMod);
  answer.Float("Sprint Speed (mod)", "", &sprintSpeedMod);
  answer.Float("Step Speed (mod)", "", &stepSpeedMod);
  answer.Int("Attack Speed (mod)", "", &attackSpeedMod);
  answer.Int("Attack (mod)", "", &attackMod);
  answer.Int("Hit Points (mod)", "", &hitPointsMod);
  answer.Enum("Color Shift", "", kPropertyTypeColorShift, &colorShift);
  answer.Float("Regen Rate (mod%)", "", &regenRateMod);
  answer.Int("Minion Absorb Level", "", &minionAbsorbLevel);
  answer.Object("Damage Bonus", "", &damageBonus);
  answer.Object("Resist Mod", "", &resistMod);
  answer.ObjectList("On Death Drops", "List of objects to dorp when the character dies", &onDeathDrops);
  answer.Text("On Death Appearance", "Namne of the appearance to change to when the character dies",
              &onDeathAppearance);
  // Receives the entered value, which is then limited before it is stored. The two speeds are
  // limited against each other so that an edit keeps 0 <= minimum <= maximum.
  float speed = 0.0f;
  // With a maximum of 3.0, entering 5.0 stores 3.0 and entering -1.0 stores 0.0. To move the whole
  // range up, the maximum has to be raised first.
  if (charprops::FloatSet(answer, "On Death Drop Min Speed", "Min speed that death drop particles move at",
                          &onDeathDropMinSpeed, &speed))
    onDeathDropMinSpeed = speed < 0.0f ? 0.0f : (speed > onDeathDropMaxSpeed ? onDeathDropMaxSpeed : speed);
  // The maximum is held up by the minimum: with a minimum of 1.5, entering 1.0 stores 1.5. There
  // is no upper limit.
  if (charprops::FloatSet(answer, "On Death Drop Max Speed", "Max speed that death drop particles move at",
                          &onDeathDropMaxSpeed, &speed))
    onDeathDropMaxSpeed = speed < onDeathDropMinSpeed ? onDeathDropMinSpeed : speed;
  // The lifetime has a floor of 0.75 and no upper bound.
  charprops::ClampedFloat(answer, "On Death Drop Duration", "Lifetime of death drop particles",
                          &onDeathDropDuration, 0.75f, charprops::kNoBound);
  // The level, title and outfit type are offered just for appearances owned by a minion resource,
  // so the owner has to be set before properties are asked for. SetOwners does this for the
  // appearances in a manager's list.
  if (owner && owner->IsKindOf(kMinionResourceClassId)) {
    int32_t level = 0;
    // The level is limited to 1 through 10 while it is still an int. Entering 0 stores 1 and
    // entering 300 stores 10; narrowing to eight bits first would have turned 300 into 44.
    if (charprops::IntSet(answer, "Minion Level", "", kPropertyTypeInt, minionLevel, &level))
      minionLevel = static_cast<uint8_t>(level <= 0 ? 1 : (level > 10 ? 10 : level));
    answer.Member("Minion Title", "", kPropertyTypeLocalizedText, &minionTitle);
    answer.Enum("OutfitType", "The type of outfit the appearance will be used for", kPropertyTypeOutfitType,
                &outfitType);
  }
  answer.Int("Score Value (mod)", "Value added to the characters score value in multiplayer games",
             &scoreValueMod);
  answer.Object("Multiplayer", "Various modifications that are applied for multiplayer games.", &multiplayer);
  answer.Text(
      "Mapping Name",
      "This optional name is used when appearances need to mapped onto eachother. Mounting for example uses "
      "this name to determine how a minion appearance is mapped onto the corresponding appearance of a "
      "mounted minion. Basically 2 matching appearances should have the same mapping name.",
      &mappingName);
}

void TCAppearance::Notify(TENotifyMessage* message) {
  TEObject::Notify(message);
  // The multiplayer part is an embedded member, so the message is passed on by hand. Without this
  // call its cached models and frame map would not follow these messages.
  multiplayer.Notify(message);
}

// Looks the model up on each call instead of caching it, so the answer follows the link's current
// resource and can be null.
TREModelResource* TCAppearance::GetBodyModel() { return ModelOf(body); }

TREModelResource* TCAppearance::GetLowDetailModel() { return ModelOf(bodyLowDetail); }

void TCAppearance::ResolveLinks(TEResourceManager* manager, TELibrary* library) {
  weapon.Attach(this, manager, library);
  shield.Attach(this, manager, library);
  helmet.Attach(this, manager, library);
  armor.Attach(this, manager, library);
  // The body link has to be attached before the drops are. BindDrop asks for the body model to set
  // up the bone, and it does not repeat that for a drop already marked as bound.
  body.Attach(this, manager, library);
  bodyLowDetail.Attach(this, manager, library);
  portraitIcon.Attach(this, manager, library);
  multiplayer.ResolveLinks(manager, library);
  // The drops take the resource table as their context: their model links
  // are attached through it.
  onDeathDrops.AttachToAppearance(this, manager);
  // Needs both body links attached, so it comes after them. The map stays empty when either detail
  // level has no model.
  BuildFrameMap(&lodFrameMap, GetBodyModel(), GetLowDetailModel());
}

void TCAppearance::ReleaseLinks() {
  weapon.Detach();
  shield.Detach();
  helmet.Detach();
  armor.Detach();
  body.Detach();
  bodyLowDetail.Detach();
  portraitIcon.Detach();
  multiplayer.ReleaseLinks();
  // Also clears the list's pointer back to this appearance, undoing AttachToAppearance.
  onDeathDrops.DetachContext();
}

TCAppearance* TCAppearanceList::GetAppearance(int32_t index) const {
  TEObject* item = GetItem(index);
  // An empty entry or an item of another class answers null, which is why the loops over the list
  // test each result.
  return item && item->IsKindOf(TCAppearance::kClassId) ? static_cast<TCAppearance*>(item) : nullptr;
}

int32_t TCAppearanceList::FindByName(const char* text) const {
  if (!text) return -1;
  // Searches from the end, so among duplicate names the highest index wins: with "a", "b", "a" the
  // name "a" answers 2. The comparison is case-sensitive.
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (TCAppearance* appearance = GetAppearance(i);
        appearance && std::strcmp(appearance->name.CStr(), text) == 0)
      return i;
  return -1;
}

// --- Manager -----------------------------------------------------------------------------------

void TCAppearanceManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&list, this, 20);
  // The owner is not among the fields an appearance stores, so it is filled in again after the
  // list has been read.
  if (IsReadingStorage(stream)) SetOwners();
}

// Copies the manager's own owner into each appearance. It has to run again if that owner changes,
// since each appearance keeps its own pointer.
void TCAppearanceManager::SetOwners() {
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (TCAppearance* appearance = list.GetAppearance(i)) appearance->owner = owner;
}

void TCAppearanceManager::ResolveLinks(TEResourceManager* manager, TELibrary* ownLibrary) {
  // The manager and library are kept in the fields as well as being passed down to each
  // appearance.
  resourceManager = manager;
  library = ownLibrary;
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (TCAppearance* appearance = list.GetAppearance(i)) appearance->ResolveLinks(manager, ownLibrary);
}

void TCAppearanceManager::ReleaseLinks() {
  // Walks the same entries as ResolveLinks, so each appearance attached there is released here as
  // long as the list has not changed in between.
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (TCAppearance* appearance = list.GetAppearance(i)) appearance->ReleaseLinks();
}

