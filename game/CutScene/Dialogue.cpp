/*
 * Ties dialogue data to its stored form and to its editor properties, and keeps the list of
 * conversations. The dialogue, conversation and announcement nodes describe their fields twice:
 * SerializeFields by number for the stream, AccessProperty by name for the editor. Both call the
 * base class first and then add their own, so the derived nodes carry all that a dialogue node
 * has. The numbers are the stored format, so changing one breaks the reading of existing data.
 */
#include "game/CutScene/Dialogue.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

TDialogueNodeActionSC::TDialogueNodeActionSC()
    : beforeSpeech(this, "BeforeSpeech"), onSpeech(this, "OnSpeech"), afterSpeech(this, "AfterSpeech") {
  // The trigger list takes the addresses of members of this object, which is why the destructor
  // has to take them out again.
  AddTrigger(&beforeSpeech);
  AddTrigger(&onSpeech);
  AddTrigger(&afterSpeech);
}

TDialogueNodeActionSC::~TDialogueNodeActionSC() {
  // These members are destroyed before the base class is, so triggers left in the list would be
  // dangling pointers while the base destructor runs.
  GetTriggers().Remove(&afterSpeech);
  GetTriggers().Remove(&onSpeech);
  GetTriggers().Remove(&beforeSpeech);
}

void TDialogueNodeActionSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&beforeSpeech, this, 20);
  stream->SerializeEmbedded(&onSpeech, this, 21);
  stream->SerializeEmbedded(&afterSpeech, this, 22);
}

void TDialogueNodeActionSC::CreateInstance(TERef& out) { TECreateObject<TDialogueNodeActionSC>(out); }

void TDialogueNode::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&children, this, 20);
  stream->SerializeString(nativeText, 21);
  stream->SerializeString(sfx, 22);
  stream->SerializeInt(moodStyle, 23);
  stream->SerializeEmbedded(&scripts, this, 24);
  stream->SerializeEmbedded(&checkScript, this, 25);
  stream->SerializeEmbedded(&animation, this, 26);
  stream->SerializeEmbedded(&lookAt, this, 27);
  stream->SerializeFloatDefault(volumeModifier, 1.0f, 29);
  // Numbers 30 and 31 are passed over here because TAnnouncementNode stores its own fields under
  // them in the same stream. A new field in this class must also keep clear of 50, which both
  // derived nodes use.
  stream->SerializeBoolDefault(playIn3D, true, 32);
  stream->SerializeEmbedded(&text, this, 33);
  stream->SerializeBoolDefault(stopAnimationOnEnd, true, 34);
  stream->SerializeEmbedded(&faceFX, this, 35);
  stream->SerializeFloatDefault(fadeInTime, 0.3f, 36);
  stream->SerializeFloatDefault(fadeOutTime, 0.3f, 37);
  // The default of -1 lies below 0, where the override begins, so a line keeps the general speech
  // distance unless a value is set.
  stream->SerializeFloatDefault(minimumDistance, -1.0f, 38);
}

void TDialogueNode::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Localized String", "", kPropertyTypeLocalizedText, &text);
  answer.Text("(old) Native Text", "", &nativeText);
  if (answer.Declare("(old) SFX",
                     "If no TAG has been set, the system will use this file for speech. If the TAG has been set, "
                     "the system will look for an audio file based on the TAG.",
                     kPropertyTypeSoundFile)) {
    // The word means different things in each direction: a get hands out the address of the string
    // object inside this node, while a set expects a plain character pointer. A word obtained by a
    // get therefore can't be passed back to a set, and it is good only as long as the node lives.
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(&sfx));
    else
      sfx = reinterpret_cast<const char*>(answer.Word());
    // Marks the request as handled for both directions; a property that is only declared counts as
    // listed but unanswered.
    answer.Answered();
  }
  answer.Float("Volume Modifier", "Volume Modifier. Gets applied on top of the Resource System Setting.",
               &volumeModifier);
  answer.Bool("Play in 3D", "", &playIn3D);
  answer.Enum("Mood Style", "", kPropertyTypeMoodStyle, &moodStyle);
  answer.Member("Animation: ", "", kPropertyTypeObject, &animation);
  answer.Member("Scripts", "", kPropertyTypeScripts, &scripts);
  // Its value is the script's text list, which the script data does not
  // carry yet: listed, never answered, so no caller takes the script data
  // for a text list.
  answer.Declare("Check Script", "", kPropertyTypeStrings);
  answer.Member("LookAt", "", kPropertyTypeEntityLink, &lookAt);
  answer.Bool("Stop Animation on End", "Stops the animation when the line finishes playing.", &stopAnimationOnEnd);
  answer.Member("FaceFX Link", "", kPropertyTypeObject, &faceFX);
  answer.Float("FadeInTime(sec)", "", &fadeInTime);
  answer.Float("FadeOutTime(sec)", "", &fadeOutTime);
  answer.Float("Minimum Distance",
               "Minimum distance before volume loss. If 0 or possitive, this value will override the Minimum "
               "Speech Distance from the ResourcePack setting.",
               &minimumDistance);
}

void TConversationNode::SerializeFields(TEStorageStream* stream) {
  TDialogueNode::SerializeFields(stream);
  // TAnnouncementNode also uses 50, without a clash, as neither class derives from the other.
  stream->SerializeEmbedded(&speaker, this, 50);
}

void TConversationNode::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TDialogueNode::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("CharacterSpeaking", "", kPropertyTypeObject, &speaker);
}

void TAnnouncementNode::SerializeFields(TEStorageStream* stream) {
  TDialogueNode::SerializeFields(stream);
  stream->SerializeBool(announceOnce, 30);
  stream->SerializeBoolDefault(canBeInterrupted, true, 31);
  stream->SerializeBoolDefault(automaticMode, true, 50);
}

void TAnnouncementNode::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TDialogueNode::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Announce once", "Always fail the check script if this announcement has already played.",
              &announceOnce);
  answer.Bool("Can be interrupted/aborted", "", &canBeInterrupted);
  answer.Bool("Automatic Mode", "Configured whether this line can be picked automatically.", &automaticMode);
}

void TAnnouncementO::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&node, this, 20);
  stream->SerializeIntDefault(value, -1, 21);
}

void TConversationE::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeEmbedded(&nodes, this, 20);
}

const uint32_t* TConversationELink::GetClassFilter() {
  // Static, so the returned pointer stays valid after the call; kFilterEnd closes the list, as no
  // length is passed along.
  static const uint32_t kFilter[] = {TConversationE::kClassId, kFilterEnd};
  return kFilter;
}

void TConversationManager::AddConversation(TConversationE* conversation) {
  if (!conversation) return;
  // Without an owner the conversation is only listed, and nothing here registers it once an owner
  // is set.
  if (owner) owner->GetEntityManager().RegisterEntity(conversation, nullptr);
  conversations_.AddUnique(conversation);
}

void TConversationManager::RemoveConversation(TConversationE* conversation) {
  if (!conversation) return;
  // Uses the owner of this moment, so it must be the same as when the conversation was added, or
  // the registration stays behind in the earlier manager.
  if (owner) owner->GetEntityManager().UnregisterEntity(conversation);
  conversations_.Remove(conversation);
}

