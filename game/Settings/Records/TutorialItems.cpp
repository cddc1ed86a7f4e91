/*
 * Saves, shows for editing and links one tutorial message. SerializeFields and ResolveLinks run
 * the base resource's part first and then handle the message's own texts, while AccessProperty
 * answers without the base.
 */
#include "game/Settings/Records/TutorialItems.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EDictionary.h"

void TTutorialItemR::SerializeFields(TEStorageStream* stream) {
  TKZResource::SerializeFields(stream);
  stream->SerializeString(messageName, 30);
  stream->SerializeString(oldMessageText, 31);
  stream->SerializeEmbedded(&messageText, this, 32);
}

void TTutorialItemR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Message Name", "Name of this Tutorial Message", kPropertyTypeText)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromPointer(messageName.GetCharacters()));
    } else {
      messageName.Assign(reinterpret_cast<const char*>(answer.Word()));
      // The resource name is taken from the stored message name, so the assignment above has to
      // come first.
      SetName(messageName.CStr());
    }
    answer.Answered();
  }
  answer.Member("Message Text", "Tutorial Text", kPropertyTypeLocalizedText, &messageText);
  answer.Text("[OLD] Message Text", "The old hardcoded text of this Tutorial Message", &oldMessageText);
}

HRESULT TTutorialItemR::ResolveLinks() {
  const HRESULT result = TKZResource::ResolveLinks();
  // A manager set earlier is kept. Without a dictionary instance the text stays unlinked, yet
  // Translate still runs and the base's result is returned.
  if (!messageText.GetManager())
    if (TEDictionaryManager* dictionaries = TEDictionaryManager::GetInstance()) messageText.SetManager(dictionaries);
  messageText.Translate();
  return result;
}
