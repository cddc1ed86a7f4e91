/*
 * Serialises, exposes to the property editor and activates the character sets of a map, names the
 * class each of three entity links accepts, and stores the switches of the resource preview.
 * Activation passes from a set to the items in its list; an item attaches its two script controls
 * to the world's script manager, then binds its behaviour mode through the resource its id names.
 * That lookup goes through the world pointer the item keeps, so it finds nothing before activation
 * or after deactivation.
 */
#include "game/Characters/Catalogue/CharacterRecords.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"

void TCharacterSetItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(itemName, 20);
  // An id absent from the stream reads as 0, not as the -1 a new item starts with. The lookups
  // below treat just -1 as no id, so 0 is searched for like any other.
  stream->SerializeIntDefault(itemAppearanceId, 0, 21);
  stream->SerializeIntDefault(itemResourceId, 0, 22);
  stream->SerializeEmbedded(&lifeTrackerScripts, this, 26);
  stream->SerializeEmbedded(&characterScripts, this, 27);
  stream->SerializeEmbedded(&behaviorMode, this, 28);
  // The view range is a member of the character scripts but is stored as a field of the item
  // itself, with 127 standing for an absent value.
  stream->SerializeEnumDefault(&characterScripts.viewRange, 4, 127, 29);
}

void TCharacterSetItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Behavior Mode", "The spawned character will be active in this mode.", TCBehaviorModeLink::kPropertyType,
                &behaviorMode);
  answer.Member("LifeTracker Scripts", "", kPropertyTypeScripts, &lifeTrackerScripts);
  answer.Member("Character Scripts", "", kPropertyTypeScripts, &characterScripts);
  answer.Enum("View Range", "View range of the character", kPropertyTypeViewRange, &characterScripts.viewRange);
}

void TCharacterSetItem::Activate(TKZWorld* world) {
  itemActivating = 1;
  // The world is stored before anything else uses it, because GetCharacterResource reads it
  // further down. With a null world both controls attach to a null script manager and the mode
  // stays unbound.
  itemWorld = world;
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  TKZScriptControl::Attach(scripts, &lifeTrackerScripts, world);
  TKZScriptControl::Attach(scripts, &characterScripts, world);
  // Clearing the mode first means that a missing resource leaves it unbound instead of tied to an
  // earlier one.
  behaviorMode.Reset();
  if (itemResourceId != -1)
    if (TCharacterR* resource = GetCharacterResource()) {
      // Resolve takes no arguments, so the list of modes it searches has to be set before the
      // call.
      behaviorMode.resourceManager = &resource->behaviorResources;
      behaviorMode.Resolve();
    }
  // The active flag goes up before the activating flag comes down, so the two never both read 0 in
  // between.
  itemActive = 1;
  itemActivating = 0;
}

void TCharacterSetItem::Deactivate() {
  lifeTrackerScripts.Detach();
  characterScripts.Detach();
  // The mode points into the resource's own behaviour list, so that tie is dropped together with
  // the world.
  behaviorMode.Reset();
  itemWorld = nullptr;
  itemActive = 0;
}

TCharacterR* TCharacterSetItem::GetCharacterResource() const {
  // Resources are registered by id with the world's resource manager.
  TKZResourceManager* resources = itemWorld ? itemWorld->GetResourceManager() : nullptr;
  if (itemResourceId == -1 || !resources) return nullptr;
  TEResource* found = resources->FindResourceById(itemResourceId);
  // The id may belong to a resource of another kind; the class check comes before the cast, and a
  // mismatch gives null just as an unknown id does.
  return found && found->IsKindOf(TCharacterR::kClassId) ? static_cast<TCharacterR*>(found) : nullptr;
}

TCAppearance* TCharacterSetItem::FindAppearance() const {
  if (itemAppearanceId == -1) return nullptr;
  const TCharacterR* resource = GetCharacterResource();
  if (!resource) return nullptr;
  const TCAppearanceList& list = resource->appearances.list;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    auto* appearance = static_cast<TCAppearance*>(list.GetItem(i));
    // Empty slots are skipped and the first match wins: with ids 3, 7, 7 in the list and 7 wanted,
    // the entry at index 1 is returned.
    if (appearance && appearance->id == itemAppearanceId) return appearance;
  }
  return nullptr;
}

namespace {

// Map data may hold other objects in the list; only items take part.
TCharacterSetItem* SetItemAt(const TCharacterSetList& list, int32_t index) {
  TEObject* item = list.GetItem(index);
  // An empty slot and a foreign object both give null, which the two loops below skip.
  return item && item->IsKindOf(TCharacterSetItem::kClassId) ? static_cast<TCharacterSetItem*>(item) : nullptr;
}

}  // namespace

void TCharacterSet::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeEmbedded(&setItems, this, 21);
}

void TCharacterSet::Activate(TKZWorld* world) {
  // The entity's own activation runs before that of the items; Deactivate keeps the same order,
  // base first.
  TKZEntity::Activate(world);
  setWorld = world;
  for (int32_t i = 0; i < setItems.GetCount(); ++i)
    if (TCharacterSetItem* item = SetItemAt(setItems, i)) item->Activate(world);
}

void TCharacterSet::Deactivate() {
  TKZEntity::Deactivate();
  for (int32_t i = 0; i < setItems.GetCount(); ++i)
    if (TCharacterSetItem* item = SetItemAt(setItems, i)) item->Deactivate();
}

const uint32_t* TCharacterSetLink::GetClassFilter() {
  // The array is static because the caller gets a pointer to it, and kFilterEnd marks where the
  // list stops.
  static const uint32_t kFilter[] = {TCharacterSet::kClassId, kFilterEnd};
  return kFilter;
}

const uint32_t* TGroupELink::GetClassFilter() {
  static const uint32_t kFilter[] = {TGroupE::kClassId, kFilterEnd};
  return kFilter;
}

const uint32_t* TCharacterELink::GetClassFilter() {
  static const uint32_t kFilter[] = {TCharacterE::kClassId, kFilterEnd};
  return kFilter;
}

void TCharacterResourcePreview::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeBool(modelForwardDirection, 30);
  stream->SerializeBool(overrideEncirclementRadius, 32);
  // Absent colours load as the values a new preview has: 128, meaning none, for multi-player and 0
  // for single-player.
  stream->SerializeEnumDefault(&multiPlayerColour, 4, kNoMultiPlayerColour, 33);
  stream->SerializeEnumDefault(&singlePlayerColour, 4, 0, 34);
  stream->SerializeBool(otherClientAppearance, 35);
  stream->SerializeBool(visibleArea, 36);
  stream->SerializeBool(cancelTaskSphere, 37);
  stream->SerializeBool(cheapPerception, 38);
}

void TCharacterResourcePreview::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Model Forward Direction", "Toggle showing the model forward direction.", &modelForwardDirection);
  answer.Bool("Override Encirclement Radius", "Toggle showing the override encirclement radius",
              &overrideEncirclementRadius);
  answer.Enum("Multi-player Color",
              "The ID of the multi-player color that is to be shown ('none' will just show single player).",
              kPropertyTypeMultiPlayerColour, &multiPlayerColour);
  answer.Enum("Single-player Color", "The ID of the single-player color that is to be shown (banners).",
              kPropertyTypeSinglePlayerColour, &singlePlayerColour);
  answer.Bool("Multi-player Other Client Appearance",
              "If set to true then the appearance will be rendered asif the character belongs to 'the other "
              "client'.",
              &otherClientAppearance);
  answer.Bool("Visible Area", "Toggle the rendering of the visible area.", &visibleArea);
  answer.Bool("Cancel Task Sphere (Hot-Fix Wizard)", "Toggle the rendering of the visible area.", &cancelTaskSphere);
  answer.Bool("Cheap Perception Mode", "If true then we will preview the perception in 'cheap' mode.",
              &cheapPerception);
}
