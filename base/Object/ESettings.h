// Numbered settings records, the lists that own and number them, and links
// that refer to one record of a list by its number.
//
// Resources keep small lists of records (the settings of each gate, each sound
// effect, ...) that the editor creates, names and numbers; other records point
// to them by number. Game classes derive from all three classes and add their
// own fields:
//
//   TESettingsList  creates records ("Settings1", "Settings2", ...), numbers
//                   them with an ever-growing next id and hands them a shared
//                   context object (AttachContext).
//   TESettings      one record: a name and a number.
//   TESettingsLink  the number of a record plus, once resolved against a list,
//                   uncounted pointers to the record and the list.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TESettings : public TEObject {
  TE_CLASS_INFO(TESettings, TEObject, 0x400033)

 public:
  // Bit of `flags`: the record is attached to its list's context.
  static constexpr uint8_t kFlagAttached = 0x01;

  TESettings() = default;

  // Id as property 1, name as property 2.
  void SerializeFields(TEStorageStream* stream) override;
  // "Name" (text), only while HasNameProperty answers true.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Marks the record attached. The base takes nothing from the context;
  // derived records take what they need (and call this).
  virtual void Attach(TEObject* context);
  // Clears the attached mark.
  virtual void Detach();
  // Whether the record offers its name as the property "Name".
  virtual bool HasNameProperty() const { return true; }
  // The record's name; "" when it has none (never null).
  virtual const char* GetName() const { return name.CStr(); }

  bool IsAttached() const { return (flags & kFlagAttached) != 0; }

  uint8_t flags = 0;  // not archived
  TEString name;
  int32_t id = -1;  // the record's number in its list
};

class TESettingsList : public TEObjectList {
  TE_CLASS_INFO(TESettingsList, TEObjectList, 0x400034)

 public:
  TESettingsList() = default;

  // Reading also makes sure that numbers handed out later are not already in
  // use (see SerializeFields).
  void Serialize(TEStorageStream* stream) override;
  // Next id as property 10 (default -1).
  void SerializeFields(TEStorageStream* stream) override;
  // Archives the items as one object list; a reader keeps only records
  // (classes derived from TESettings).
  void SerializeItems(TEStorageStream* stream) override;

  // Name prefix of created records: "Settings".
  virtual const char* GetNamePrefix() const { return "Settings"; }
  // Class of created records; derived lists return their record class.
  virtual uint32_t GetItemClassId() const { return TESettings::kClassId; }
  // Creates a record of GetItemClassId into `out`, named prefix + next id
  // ("Settings1", ...), numbered with the next id, which then grows by one. The
  // record is not added to the list. When no record can be made (the class
  // is not registered or is no TESettings, or the numbers are used up) `out`
  // ends empty and the next id is unchanged.
  virtual void CreateItem(TERef& out);
  // Numbers the record with the next id (which grows by one), appends it and
  // attaches it to the context when it is not attached. Returns its index, or
  // -1 (nothing done) for a null record or when the numbers are used up.
  virtual int32_t AddItem(TESettings* item);
  // Detaches the item when it is attached, then removes it (releasing it).
  // An index outside the list does nothing.
  virtual void RemoveItem(int32_t index);
  // Exchanges two items.
  virtual void SwapItems(int32_t a, int32_t b);
  // Holds `context` (counted) in place of the old one, then attaches every
  // record to it, attached or not.
  virtual void AttachContext(TEObject* context);
  // Detaches every record, then drops the context.
  virtual void DetachContext();

  // The last record with this id, or null.
  TESettings* FindById(int32_t id) const;
  // The last record whose GetName equals the text byte for byte (a null
  // text counts as ""), or null.
  TESettings* FindByName(const char* text) const;
  // The item at the index when it is a record, else null.
  TESettings* GetSettings(int32_t index) const;

  TEObject* GetContext() const { return context_.Get(); }
  int32_t GetNextId() const { return nextId_; }
  void SetNextId(int32_t nextId) { nextId_ = nextId; }

 protected:
  // Takes the next id for a new record; false when the numbers are used up.
  bool TakeNextId(int32_t* id);

  TERef context_;  // not archived
  int32_t nextId_ = 1;
};

class TESettingsLink : public TEObject {
  TE_CLASS_INFO(TESettingsLink, TEObject, 0x400036)

 public:
  static constexpr int32_t kNoRecord = -1;

  TESettingsLink() = default;

  // Id as property 20 (default -1).
  void SerializeFields(TEStorageStream* stream) override;

  // Nothing for a null list. Otherwise remembers the list and points the
  // target at the list's record with the link's id (null when there is none
  // or the id is kNoRecord).
  virtual void Resolve(TESettingsList* list);
  // Forgets target and list; 0.
  virtual HRESULT Unresolve();

  int32_t id = kNoRecord;
  TESettings* target = nullptr;    // not counted
  TESettingsList* list = nullptr;  // not counted
};
