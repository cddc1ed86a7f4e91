// What the character resource holds of the behaviours so far: its behaviour
// resources and modes, and the morph record used when the character is
// turned into another.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Resource/ELink.h"
#include "base/Text/EString.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "sound/Multimedia.h"

class TCBehaviorResource : public TEObject {
  TE_CLASS_INFO(TCBehaviorResource, TEObject, 0x46402b)

 public:
  TCActionSelection actions;  // "Actions": what the behaviour prefers
  // Rings added to the character's footprint for friends and enemies while
  // the behaviour runs ("Footprint Mod (Friendly)", "Footprint Mod
  // (Enemy)"); -1 takes the footprint away.
  int32_t footprintModFriendly = 0;
  int32_t footprintModEnemy = 0;
};

// A behaviour mode: its name and the actions used when the running
// behaviour names none.
class TCBehaviorMode : public TEObject {
  TE_CLASS_INFO(TCBehaviorMode, TEObject, 0x464320)

 public:
  TEString name;
  TCActionSelection actions;  // "Actions"
  bool isDefault = false;     // "Default": the mode a link without a name takes
};

class TCBehaviorResourceList : public TEObjectList {
  TE_CLASS_INFO(TCBehaviorResourceList, TEObjectList, 0x46402f)
};

class TCBehaviorModeList : public TEObjectList {
  TE_CLASS_INFO(TCBehaviorModeList, TEObjectList, 0x464321)
};

class TCBehaviorResourceManager : public TEObject {
  TE_CLASS_INFO(TCBehaviorResourceManager, TEObject, 0x464033)

 public:
  // 20 the resources (a reader then drops the empty entries), 22 a value
  // kept as found, 24 the modes.
  void SerializeFields(TEStorageStream* stream) override;

  TCBehaviorResourceList resources;
  TCBehaviorModeList modes;
  TEObject* characterResource = nullptr;  // while links are resolved; not counted
  int32_t keptValue = 0;
};

// Names a behaviour mode by text and resolves it against the modes of a
// behaviour resource manager: the mode of that name, else the manager's
// default mode.
class TCBehaviorModeLink : public TELink {
  TE_CLASS_INFO(TCBehaviorModeLink, TELink, 0x46432c)

 public:
  static constexpr uint32_t kPropertyType = 0x46432d;

  // 30 the mode name.
  void SerializeFields(TEStorageStream* stream) override;
  // Forgets the mode source and the resolved mode; the name stays.
  void Reset();
  // Without a source no mode; else the last mode named exactly `modeName`
  // and, when the name is empty or unknown, the first default mode.
  void Resolve();

  TCBehaviorResourceManager* resourceManager = nullptr;  // not counted
  TEString modeName;
  TCBehaviorMode* mode = nullptr;  // not counted
};

// "Morph Info".
class TMorphInfo : public TEObject {
  TE_CLASS_INFO(TMorphInfo, TEObject, 0x4640b8)

 public:
  // 20 morph time, 21 multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float morphTime = 0.0f;
  TMultimediaR multimedia;
};

void RegisterCharacterBehaviorClasses();
