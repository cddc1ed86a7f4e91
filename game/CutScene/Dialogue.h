// Dialogue data: dialogue nodes (one spoken line with its voice settings,
// scripts, animation, facial animation, look-at target and child lines),
// conversation nodes naming their speaker, announcement nodes the game picks
// by itself, conversations placed in a map and the world's conversation
// manager, announcement entries and the game's announcement entities.
//
// Playing the lines and attaching nodes to a world come with the speech
// system; these classes keep and archive the data.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Resource/ELink.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "game/Characters/Core/CharacterLists.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Entity/Values/SceneLinks.h"
#include "game/Entity/Values/FaceFXLink.h"
#include "game/Settings/Maps/MapResources.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZHookUp.h"
#include "kz/World/KZResourceScript.h"

class TKZWorld;

// The scripts around a line: 20 "BeforeSpeech", 21 "OnSpeech", 22
// "AfterSpeech".
class TDialogueNodeActionSC : public TKZScriptControl {
  TE_CLASS_INFO(TDialogueNodeActionSC, TKZScriptControl, 0x461104)

 public:
  TDialogueNodeActionSC();
  // Takes the embedded triggers out of the trigger list before they go.
  ~TDialogueNodeActionSC() override;

  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger beforeSpeech;
  TKZScriptTrigger onSpeech;
  TKZScriptTrigger afterSpeech;
};

class TDialogueNodeList : public TEObjectList {
  TE_CLASS_INFO(TDialogueNodeList, TEObjectList, 0x461103)
};

// One line, archived 20 to 38 in the order of their numbers.
class TDialogueNode : public TEObject {
  TE_CLASS_INFO(TDialogueNode, TEObject, 0x461100)

 public:
  static constexpr uint32_t kPropertyTypeSoundFile = 0x466012;
  static constexpr uint32_t kPropertyTypeMoodStyle = 0x466011;
  static constexpr uint32_t kPropertyTypeScripts = 0x400a006;
  static constexpr uint32_t kPropertyTypeEntityLink = 0x40000a8;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TDialogueNodeList children;
  TEString nativeText;
  TEString sfx;
  int32_t moodStyle = 0;
  TDialogueNodeActionSC scripts;
  TKZScriptData checkScript;
  TKZAnimationLink animation;
  TKZELink lookAt;
  float volumeModifier = 1.0f;
  bool playIn3D = true;
  TELocalizedString text;
  bool stopAnimationOnEnd = true;
  TFaceFXLink faceFX;
  float fadeInTime = 0.3f;
  float fadeOutTime = 0.3f;
  float minimumDistance = -1.0f;
};

// The speaking character of a conversation line. It archives nothing: the
// speaker is set when the conversation plays.
class TTalkActionLink : public TEObject {
  TE_CLASS_INFO(TTalkActionLink, TEObject, 0x461115)

 public:
  TCharacterELink character;
  uint8_t flags[2] = {};
};

// A line of a conversation: the node's fields, then 50 the speaker.
class TConversationNode : public TDialogueNode {
  TE_CLASS_INFO(TConversationNode, TDialogueNode, 0x461102)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TTalkActionLink speaker;
};

// A line the game may pick by itself: the node's fields, then 30 once only,
// 31 can be interrupted, 50 automatic.
class TAnnouncementNode : public TDialogueNode {
  TE_CLASS_INFO(TAnnouncementNode, TDialogueNode, 0x461101)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  bool announceOnce = false;
  bool canBeInterrupted = true;
  bool automaticMode = true;
};

// An announcement of a character: 20 its root node, 21 a stored value.
class TAnnouncementO : public TEObject {
  TE_CLASS_INFO(TAnnouncementO, TEObject, 0x461108)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TAnnouncementNode node;
  int32_t value = -1;
};

// A conversation placed in a map: the entity's fields, then 20 its nodes.
class TConversationE : public TKZEntity {
  TE_CLASS_INFO(TConversationE, TKZEntity, 0x461112)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TDialogueNodeList nodes;
};

// An entity link that accepts conversations only.
class TConversationELink : public TKZELink {
  TE_CLASS_INFO(TConversationELink, TKZELink, 0x461116)

 public:
  const uint32_t* GetClassFilter() override;
};

// The conversations of a world. Simulation thread only.
class TConversationManager : public TEObject {
  TE_CLASS_INFO(TConversationManager, TEObject, 0x461111)

 public:
  // Registers the conversation with the owner world's entity manager (when
  // there is an owner) and keeps it once. Nothing for null.
  virtual void AddConversation(TConversationE* conversation);
  // Unregisters it and lets it go. Nothing for null.
  virtual void RemoveConversation(TConversationE* conversation);
  virtual TConversationList* GetConversations() { return &conversations_; }

  TKZWorld* owner = nullptr;  // not counted

 private:
  TConversationList conversations_;
};

// The game's announcement entities.
class TAnnouncementE : public TKZAnnouncementE {
  TE_CLASS_INFO(TAnnouncementE, TKZAnnouncementE, 0x460133)
};

class TAnnouncementSetE : public TKZAnnouncementSetE {
  TE_CLASS_INFO(TAnnouncementSetE, TKZAnnouncementSetE, 0x460134)

 public:
  int32_t value = 0;
};

