// Script controls: the member through which an entity raises its named script
// events. Each event is a TKZScriptTrigger, a named list of links to map
// scripts by their entity ID. A control registers with the world's script
// manager while its owner is active in a map and unregisters when the owner
// is deactivated or destroyed.
//
// Script-control classes embed their triggers as members and append them to
// the control's trigger list in a fixed order (the trigger's index). Links
// resolve against the script table of the control's script manager (the
// current map's scripts); running a trigger runs the linked scripts through
// that manager.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TEObjectList;
class TKZEntity;
class TKZScriptControl;
class TKZScriptData;
class TKZScriptManager;

// What a trigger's run is given: the entity that raises the event, its
// counterpart and the progression event behind it (each may be null).
struct TKZScriptTriggerArgs {
  TKZEntity* entity = nullptr;
  TKZEntity* other = nullptr;
  TEObject* progressionEvent = nullptr;
};

// One link of a trigger to a map script.
class TKZScriptTriggerLink : public TEObject {
  TE_CLASS_INFO(TKZScriptTriggerLink, TEObject, 0x400009C)

 public:
  // Script ID 10. An ID of -1 is logged as an invalid link on read and write.
  void SerializeFields(TEStorageStream* stream) override;

  // Finds the first script of the table (TKZScript entities) whose entity ID
  // is the link's script ID. None: "Corrupt script link in map - needs
  // resave!" at level 4 and the link is cleared (ID -1).
  void Resolve(const TEObjectList* scripts);

  int32_t scriptId = -1;
  TEObject* script = nullptr;  // the resolved TKZScript; not counted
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

  // Resolves every link, then drops (from the back) those left without a
  // script.
  void ResolveLinks(const TEObjectList* scripts);
  // Runs the linked scripts in order through the owner's script manager.
  // `out` (optional) becomes 0 when nothing ran, 1 when every script answered
  // true, 2 when every one answered false, 3 when the answers were mixed. The
  // result is the first negative run result, else the last one; 0 without a
  // manager. A link without a script logs "Invalid script link! No script
  // referenced!" (level 4) and counts as -1.
  int32_t Execute(const TKZScriptTriggerArgs* args, int32_t* out);
  // Removes the first link holding the script ID; false when none does.
  bool RemoveLinkToScript(int32_t scriptId);
  // Appends the other trigger's link objects that this trigger does not hold
  // (by identity; the links are then shared).
  void MergeLinks(const TKZScriptTrigger* other);

  TKZScriptTriggerLinkList links;
  TKZScriptControl* owner = nullptr;  // not counted
  const char* name = nullptr;
};

class TKZScriptTriggerList : public TEObjectList {
  TE_CLASS_INFO(TKZScriptTriggerList, TEObjectList, 0x400009B)

 public:
  TKZScriptTrigger* GetTrigger(int32_t index) const { return static_cast<TKZScriptTrigger*>(GetItem(index)); }
};

// One named value level scripts keep on an entity's script control: a
// number, or a text when `isText` is set.
struct TKZScriptVariable {
  std::string name;
  double number = 0.0;
  std::string text;
  bool isText = false;
};

// A table of script variables in the order they were first set.
using TKZScriptVariableTable = std::vector<TKZScriptVariable>;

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
  // takes a reference, then resolves every trigger's links against the
  // world's current map (a world without a map, or none given: the manager's
  // script table). Nothing without a manager or control, or when the control
  // is attached to that manager already; a control attached to another
  // manager leaves that one first.
  static void Attach(TKZScriptManager* manager, TKZScriptControl* control, TEObject* world);
  // Unregisters the control from its manager and forgets the manager.
  void Detach();

  TKZScriptManager* GetScriptManager() const { return manager_; }
  TKZScriptTriggerList& GetTriggers() { return triggers_; }
  // The first trigger with the name (exact bytes), or null.
  TKZScriptTrigger* FindTrigger(const char* name) const;
  // For every trigger index of the other control: empties this control's
  // trigger of that index and appends the other's links (shared).
  void CopyTriggerLinks(const TKZScriptControl* other);
  // Every trigger merges the links of the other control's first trigger of
  // the same name (compared without regard to case).
  void MergeTriggerLinksByName(const TKZScriptControl* other);
  // Whether a link of any trigger names the script ID (false for -1).
  bool ReferencesScript(int32_t scriptId) const;
  // Every trigger drops its first link naming the script ID.
  void RemoveScriptLinks(int32_t scriptId);
  // Runs a resource's script for one of its owner's events through the
  // control's script manager, the label naming the run's origin: the
  // manager's result, or -1 without running when the control has no manager
  // or the manager's script state is not open.
  int32_t RunScript(TKZEntity* entity, TKZScriptData* script, const char* label, TKZEntity* other);

  // The variables level scripts keep on the owner; they live as long as the
  // control (never stored with the map).
  TKZScriptVariableTable variables;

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

// Copies the source table into the destination element by element: a
// variable of the same name takes the source's value, the others are
// appended in the source's order; the destination's own variables stay.
void CopyScriptVariables(TKZScriptVariableTable& destination, const TKZScriptVariableTable& source);
// The same for two controls' tables; nothing when either is null or both
// are one.
void CopyScriptVariables(TKZScriptControl* destination, const TKZScriptControl* source);

// Registers the trigger, link and control classes with their lists.
void RegisterScriptControlClasses();
