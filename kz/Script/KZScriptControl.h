// Script controls: the member through which an entity raises its named script
// events. Each event is a TKZScriptTrigger, a named list of links to map
// scripts by their entity ID. A control registers with the world's script
// manager while its owner is active in a map and unregisters when the owner
// is deactivated or destroyed.
//
// Script-control classes embed their triggers as members and append them to
// the control's trigger list in a fixed order (the trigger's index). Running
// the linked scripts belongs to level scripting.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TKZScriptControl;
class TKZScriptManager;

// One link of a trigger to a map script.
class TKZScriptTriggerLink : public TEObject {
  TE_CLASS_INFO(TKZScriptTriggerLink, TEObject, 0x400009C)

 public:
  // Script ID 10. An ID of -1 is logged as an invalid link on read and write.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t scriptId = -1;
  TEObject* script = nullptr;  // the resolved script; not counted
};

class TKZScriptTriggerLinkList : public TEObjectList {
  TE_CLASS_INFO(TKZScriptTriggerLinkList, TEObjectList, 0x400009F)
};

// A named event of a script control.
class TKZScriptTrigger : public TEObject {
  TE_CLASS_INFO(TKZScriptTrigger, TEObject, 0x400009A)

 public:
  TKZScriptTrigger() = default;
  // A trigger of the control named `name` (a constant text).
  TKZScriptTrigger(TKZScriptControl* owner, const char* name) : owner(owner), name(name) {}

  // Links 10 (only link objects are read back).
  void SerializeFields(TEStorageStream* stream) override;

  TKZScriptTriggerLinkList links;
  TKZScriptControl* owner = nullptr;  // not counted
  const char* name = nullptr;
};

class TKZScriptTriggerList : public TEObjectList {
  TE_CLASS_INFO(TKZScriptTriggerList, TEObjectList, 0x400009B)

 public:
  TKZScriptTrigger* GetTrigger(int32_t index) const { return static_cast<TKZScriptTrigger*>(GetItem(index)); }
};

class TKZScriptControl : public TEObject {
  TE_CLASS_INFO(TKZScriptControl, TEObject, 0x4000098)

 public:
  TKZScriptControl() = default;
  // Unregisters from the manager it is still attached to, then releases the
  // triggers.
  ~TKZScriptControl() override;

  // Stores a new control of this class into `out`.
  virtual void CreateInstance(TERef& out);

  // Keeps the manager (not counted) and registers the control with it, which
  // takes a reference. The world's script links are resolved by level
  // scripting when the map's scripts exist. Nothing without a manager or
  // control, or when the control is attached to that manager already; a
  // control attached to another manager leaves that one first.
  static void Attach(TKZScriptManager* manager, TKZScriptControl* control, TEObject* world);
  // Unregisters the control from its manager and forgets the manager.
  void Detach();

  TKZScriptManager* GetScriptManager() const { return manager_; }
  TKZScriptTriggerList& GetTriggers() { return triggers_; }
  // The first trigger with the name (exact bytes), or null.
  TKZScriptTrigger* FindTrigger(const char* name) const;

 protected:
  // Appends an embedded trigger; its owner becomes this control.
  void AddTrigger(TKZScriptTrigger* trigger);

 private:
  friend class TKZScriptManager;

  TKZScriptManager* manager_ = nullptr;  // not counted
  TKZScriptTriggerList triggers_;
};

class TKZScriptControlList : public TEObjectList {
  TE_CLASS_INFO(TKZScriptControlList, TEObjectList, 0x4000099)
};

// Registers the trigger, link and control classes with their lists.
void RegisterScriptControlClasses();
