// Conditions a behaviour, a mode item or a skill puts on the character it
// judges, and the lists that hold them. The kinds test characters, so they
// live with them (game/Characters/States/ConditionKinds.h).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TCharacterE;

// The base of every condition kind: a name (20) and a bound context word.
class TCCondition : public TEObject {
  TE_CLASS_INFO(TCCondition, TEObject, 0x46431f)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  virtual void SetValue(uintptr_t context) { boundValue = context; }
  virtual void ClearValue() { boundValue = 0; }
  // Whether the condition holds for the character; the base never holds.
  virtual bool Test(TCharacterE* character) {
    (void)character;
    return false;
  }
  virtual TEString GetDisplayName() { return TEString(); }

  TEString name;
  uintptr_t boundValue = 0;
};

// An owning list of conditions, saved as an object list.
class TCConditionList : public TEObjectList {
  TE_CLASS_INFO(TCConditionList, TEObjectList, 0x46430f)

 public:
  // Adopts the other list's binding (its items are not copied): bound, this
  // list binds to the same context, else it unbinds.
  void CopyFrom(TERef& source) override;
  virtual void SetValue(uintptr_t context);
  virtual void ClearValue();
  // Every condition holds for the character, the last one asked first; an
  // empty list holds. An entry of another class is skipped.
  bool TestAll(TCharacterE* character) const;

  uintptr_t boundValue = 0;
};

// One embedded condition list, unbound and empty at construction. It saves
// nothing and has no properties, so an archived set restores empty.
class TCConditionSet : public TEObject {
  TE_CLASS_INFO(TCConditionSet, TEObject, 0x46430e)

 public:
  TCConditionList list;
};
