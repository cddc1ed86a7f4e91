// Scripts that resources carry: script data (a precompiled level-script
// chunk), the resource's numbered scripts, links to them by number, named
// triggers holding links, and the script control that holds a resource's
// triggers. Running them belongs to the level-script manager; these classes
// keep and archive the data, bind triggers to a script list and run a
// trigger's scripts through a script manager.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TKZResourceScriptControl;
class TKZResourceScriptList;
class TKZScriptManager;
struct TKZScriptTriggerArgs;

// One script as resources and maps hold it: its name, the source lines an
// editor holds and the block the script manager runs: the source text (lines
// joined, each followed by CR LF). Blocks are never precompiled chunks: the
// manager refuses a block that starts with byte 27.
class TKZScriptData : public TEObject {
  TE_CLASS_INFO(TKZScriptData, TEObject, 0x4000097)

 public:
  TKZScriptData() = default;
  TKZScriptData(const TKZScriptData&) = delete;
  TKZScriptData& operator=(const TKZScriptData&) = delete;
  ~TKZScriptData() override;

  // 20 name, 22 chunk byte count, 23 chunk bytes. A count that the archive
  // cannot hold reads as an empty chunk.
  void SerializeFields(TEStorageStream* stream) override;

  // Replaces the chunk (size 0 empties it); false when memory runs out.
  bool SetChunk(const void* bytes, int32_t size);
  const uint8_t* GetChunk() const { return chunk_; }
  int32_t GetChunkSize() const { return chunkSize_; }
  // Whether there is anything to run.
  bool HasScript() const { return chunkSize_ > 0; }
  // Replaces the source lines by the text split at line ends (CR LF or LF)
  // and empties the block, which the next run compiles.
  void SetSource(const char* text);

  TEString name;
  TEStringList source;  // not saved
  int32_t runCount = 0;

 private:
  uint8_t* chunk_ = nullptr;
  int32_t chunkSize_ = 0;
};

class TKZResourceScript : public TEObject {
  TE_CLASS_INFO(TKZResourceScript, TEObject, 0x40000F6)

 public:
  TKZResourceScript() = default;
  // 20 script id (raw "i"), 21 name, 22 script data (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // "Name" (text): get answers "Untitled" for an empty name.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString name;
  TKZScriptData data;
  int32_t scriptId = 0;
};

class TKZResourceScriptList : public TEObjectList {
  TE_CLASS_INFO(TKZResourceScriptList, TEObjectList, 0x40000F7)

 public:
  TKZResourceScriptList() = default;
  // 20 the further integer (raw "i"), then the items.
  void SerializeFields(TEStorageStream* stream) override;
  // The first script of the list whose id equals `scriptId`, or null.
  TKZResourceScript* FindScript(int32_t scriptId) const;

  int32_t extra = 0;
};

class TKZResourceScriptLink : public TEObject {
  TE_CLASS_INFO(TKZResourceScriptLink, TEObject, 0x40000FA)

 public:
  TKZResourceScriptLink() = default;
  // 30 script id (raw "i").
  void SerializeFields(TEStorageStream* stream) override;

  virtual void Bind(TKZResourceScriptList* list);
  virtual void Unbind();

  int32_t scriptId = 0;
  int32_t bound = 0;
  TERef script;  // TKZResourceScript
  TKZResourceScriptList* scriptList = nullptr;
};

class TKZResourceScriptLinkList : public TEObjectList {
  TE_CLASS_INFO(TKZResourceScriptLinkList, TEObjectList, 0x40000FC)

 public:
  TKZResourceScriptLinkList() = default;
  void BindAll(TKZResourceScriptList* list);
  void UnbindAll();
};

class TKZResourceScriptTrigger : public TEObject {
  TE_CLASS_INFO(TKZResourceScriptTrigger, TEObject, 0x40000F8)

 public:
  TKZResourceScriptTrigger() = default;
  // 30 links (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  // Takes the other trigger's name (its links come by the archive copy that
  // calls this).
  void CopyFrom(TERef& source) override;

  virtual void Bind(TKZResourceScriptList* list) { links.BindAll(list); }
  virtual void Unbind() { links.UnbindAll(); }

  TKZResourceScriptControl* owner = nullptr;
  TEString name;
  TKZResourceScriptLinkList links;
};

class TKZResourceScriptTriggerList : public TEObjectList {
  TE_CLASS_INFO(TKZResourceScriptTriggerList, TEObjectList, 0x40000F9)

 public:
  TKZResourceScriptTriggerList() = default;
  // Each trigger takes the name of the other list's trigger at its position.
  void CopyFrom(TERef& source) override;
  void BindAll(TKZResourceScriptList* list);
  void UnbindAll();
  // The trigger at the index; null outside the list or for another kind.
  TKZResourceScriptTrigger* GetTrigger(int32_t i) const {
    TEObject* item = GetItem(i);
    return item && item->IsKindOf(TKZResourceScriptTrigger::kClassId) ? static_cast<TKZResourceScriptTrigger*>(item)
                                                                        : nullptr;
  }
  // The trigger of that name (case-insensitive), or null.
  TKZResourceScriptTrigger* FindTrigger(const char* name) const;
};

class TKZResourceScriptControl : public TEObject {
  TE_CLASS_INFO(TKZResourceScriptControl, TEObject, 0x40000FB)

 public:
  TKZResourceScriptControl() = default;
  TKZResourceScriptControl(const TKZResourceScriptControl&) = delete;
  TKZResourceScriptControl& operator=(const TKZResourceScriptControl&) = delete;

  // 30: the triggers it holds, each embedded under its index.
  void SerializeFields(TEStorageStream* stream) override;
  // Copies the other control's triggers: the whole list when the counts
  // differ (the copies then belong to this control), else trigger by
  // trigger. An unbound control then takes a bound one's script list and
  // binds its triggers to it.
  void CopyFrom(TERef& source) override;

  // Binds every trigger to the script list and records it.
  void Bind(TKZResourceScriptList* list);
  void Unbind();
  // Appends a new trigger owned by this control.
  TKZResourceScriptTrigger* AddTrigger(const char* name);

  TKZResourceScriptTriggerList triggers;
  TKZResourceScriptList* scriptList = nullptr;
  int32_t word = 0;
  uint8_t bound = 0;
};

// The ready-made control with one trigger, "Trigger".
class TKZGenericScriptControl : public TKZResourceScriptControl {
  TE_CLASS_INFO(TKZGenericScriptControl, TKZResourceScriptControl, 0x40000FE)

 public:
  TKZGenericScriptControl();
  ~TKZGenericScriptControl() override;

  TKZResourceScriptTrigger trigger;
};

// Runs the trigger's linked scripts in order through the manager for the
// record's entity and other entity, named after the trigger. 0 without a
// manager or links; else the last run's result, or the first failure once a
// run failed. A link without a script logs "Invalid script link! No script
// referenced!" (level 4) and fails with -1.
int32_t RunResourceScriptTrigger(TKZResourceScriptTrigger* trigger, const TKZScriptTriggerArgs* record,
                                 TKZScriptManager* manager);

// Registers the classes above.
void RegisterResourceScriptClasses();
