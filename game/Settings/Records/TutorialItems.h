// A tutorial message: a data resource of "TutorialMessages.rpk" that level
// scripts name by its resource id when they show or close the message. It
// holds the message's name, the localised text the player reads, and an old
// plain text kept from an earlier form of the data (stored, never shown).
#pragma once

#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "kz/World/KZResource.h"

class TTutorialItemR : public TKZResource {
  TE_CLASS_INFO(TTutorialItemR, TKZResource, 0x46008d)

 public:
  static constexpr uint32_t kPropertyTypeText = 0x400202;
  static constexpr uint32_t kPropertyTypeLocalizedText = 0x400215;

  // The resource's fields (5 the kind number), then 30 the name, 31 the old
  // text, 32 the text (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // "Message Name" (setting it names the resource too), "Message Text" (the
  // text object itself, get only) and "[OLD] Message Text"; nothing else.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's flag rule; in both cases the text is linked to the game's
  // dictionary when it has none yet, then translated.
  HRESULT ResolveLinks() override;

  TEString messageName;
  TEString oldMessageText;
  TELocalizedString messageText;
};
