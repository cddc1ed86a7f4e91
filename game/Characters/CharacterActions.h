// What the character resource holds of the character actions so far: its
// owning list of action resources and the action manager that keeps the
// action sets built from it, both stored with the resource.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TActionResourceList : public TEObjectList {
  TE_CLASS_INFO(TActionResourceList, TEObjectList, 0x467007)
};

// The character resource's actions.
class TCActionListR : public TActionResourceList {
  TE_CLASS_INFO(TCActionListR, TActionResourceList, 0x464012)

 public:
  // Drops the empty entries.
  void ResolveLinks() { RemoveNulls(); }
};

class TCActionSetList : public TEObjectList {
  TE_CLASS_INFO(TCActionSetList, TEObjectList, 0x464139)
};

// The action sets of a character resource.
class TCActionManager : public TEObject {
  TE_CLASS_INFO(TCActionManager, TEObject, 0x46413a)

 public:
  // 30 last set id, 31 the set list.
  void SerializeFields(TEStorageStream* stream) override;

  TCActionListR* actionList = nullptr;  // set when links are resolved; not counted
  int32_t lastSetId = 0;
  TCActionSetList sets;
};

void RegisterCharacterActionClasses();
