/*
 * Stores character sets and the editor preview's switches, and names the class each entity link
 * accepts. Both stored records let their base class serialize first and then add their own
 * numbered fields. The preview exposes the same members a second time as named editor properties,
 * so a new switch needs an entry in both of its methods.
 */
#include "game/Characters/CharacterRecords.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Character.h"

void TCharacterSet::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  // The items are embedded in the set, which is passed along as their owner object.
  stream->SerializeEmbedded(&items, this, 21);
}

const uint32_t* TCharacterSetLink::GetClassFilter() {
  // The array is static so the returned pointer stays valid after the call, and kFilterEnd closes
  // it because no length is returned.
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

// Ids tie stored values to members, so they must not be renumbered or reused for another meaning;
// 31 is skipped in this sequence.
void TCharacterResourcePreview::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeBool(modelForwardDirection, 30);
  stream->SerializeBool(overrideEncirclementRadius, 32);
  // The defaults passed for the two colours, 128 and 0, equal the member initialisers and should
  // be changed together with them.
  stream->SerializeEnumDefault(&multiPlayerColour, 4, kNoMultiPlayerColour, 33);
  stream->SerializeEnumDefault(&singlePlayerColour, 4, 0, 34);
  stream->SerializeBool(otherClientAppearance, 35);
  stream->SerializeBool(visibleArea, 36);
  stream->SerializeBool(cancelTaskSphere, 37);
  stream->SerializeBool(cheapPerception, 38);
}

// One answer object carries the request through the whole list, and each call pairs a property
// name with the address of the member behind it. The colours also pass a property type id, which
// tells the two enums apart.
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
