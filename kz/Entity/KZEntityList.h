// The small containers of the entity model: counted entity lists, entity
// selections and the list of them, and the hash map from entity ID to entity.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "kz/Entity/KZEntity.h"

class TKZEntity;

// Counted list of entities.
class TKZEntityList : public TEObjectList {
  TE_CLASS_INFO(TKZEntityList, TEObjectList, 0x400000D)

 public:
  TKZEntityList() = default;
  ~TKZEntityList() override = default;

  TKZEntity* GetEntity(int32_t index) const { return static_cast<TKZEntity*>(GetItem(index)); }
};

// Counted list of local entities.
class TKZLocalEntityList : public TKZEntityList {
  TE_CLASS_INFO(TKZLocalEntityList, TKZEntityList, 0x4000073)

 public:
  TKZLocalEntityList() = default;
  ~TKZLocalEntityList() override = default;
};

// The members of an owning entity (groups and the like): the owner and the
// counted list of its members, each of whose member-owner field points back
// at the owner. The owner keeps the record; when the record goes with it, the
// members' back-pointers are cleared, so that no member is left pointing at
// an owner that is gone (and the scheduler ticks it again).
struct TKZEntityMemberList {
  explicit TKZEntityMemberList(TKZEntity* ownerEntity) : owner(ownerEntity) {}
  ~TKZEntityMemberList() { ClearEntityMembers(this); }
  TKZEntityMemberList(const TKZEntityMemberList&) = delete;
  TKZEntityMemberList& operator=(const TKZEntityMemberList&) = delete;

  TKZEntity* owner;
  TKZEntityList members;
};

// True when the pointer is in the list (false for null).
bool ListContainsEntity(const TEObjectList* list, const TKZEntity* entity);

// A live set of entities chosen by a test of its own. The entity manager
// offers it every entity it registers and unregisters; the entries are not
// counted (the manager drops them before the entity goes). The base accepts
// nothing; each kind of selection names its own test.
class TKZEntitySelection : public TEList {
  TE_CLASS_INFO(TKZEntitySelection, TEList, 0x4000020)

 public:
  TKZEntitySelection() = default;
  ~TKZEntitySelection() override = default;

  // Whether the entity belongs in this selection; false here.
  virtual bool Accepts(TKZEntity* entity);

  TKZEntity* GetEntity(int32_t index) const { return reinterpret_cast<TKZEntity*>(GetAt(index)); }
  bool Contains(const TKZEntity* entity) const;
};

// The entity manager's selections.
class TKZEntitySelectionList : public TEObjectList {
  TE_CLASS_INFO(TKZEntitySelectionList, TEObjectList, 0x4000021)

 public:
  TKZEntitySelectionList() = default;
  ~TKZEntitySelectionList() override = default;

  TKZEntitySelection* GetSelection(int32_t index) const {
    return static_cast<TKZEntitySelection*>(GetItem(index));
  }
  // Appends the entity to every selection that accepts it.
  void OnEntityRegistered(TKZEntity* entity);
  // Takes the entity out of every selection that holds it.
  void OnEntityUnregistered(TKZEntity* entity);
};

// Hash map from entity ID to entity, one entry per ID. The entries are not
// counted: the manager removes an entity's entry before it lets it go.
// Open addressing with linear probing over a power-of-two table.
class TKZEntityHashMap : public TEObject {
  TE_CLASS_INFO(TKZEntityHashMap, TEObject, 0x4000078)

 public:
  TKZEntityHashMap() = default;
  TKZEntityHashMap(const TKZEntityHashMap&) = delete;
  TKZEntityHashMap& operator=(const TKZEntityHashMap&) = delete;
  // Frees the table.
  ~TKZEntityHashMap() override;

  // Stores the entity under the ID, replacing an entry with the same ID.
  // False when the table could not grow.
  bool Insert(int32_t id, TKZEntity* entity);
  // Removes the ID's entry; false when there is none.
  bool Remove(int32_t id);
  // The entity under the ID, or null.
  TKZEntity* Find(int32_t id) const {
    if (!slots_) return nullptr;
    for (uint32_t i = Home(id);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.entity) return nullptr;
      if (slot.id == id) return slot.entity;
    }
  }
  // Empties the map and frees the table.
  void Clear();
  int32_t GetCount() const { return count_; }

  // fn(id, entity) for every entry, in table order. The map must not change
  // meanwhile.
  template <class Fn>
  void Visit(Fn&& fn) const {
    for (uint32_t i = 0; slots_ && i <= mask_; ++i)
      if (slots_[i].entity) fn(slots_[i].id, slots_[i].entity);
  }

 private:
  struct Slot {
    int32_t id;
    TKZEntity* entity;  // null: free slot
  };
  uint32_t Home(int32_t id) const {
    // Fibonacci hashing spreads the map's runs of consecutive IDs.
    return static_cast<uint32_t>((static_cast<uint32_t>(id) * 2654435769u) >> shift_) & mask_;
  }
  bool Grow();

  Slot* slots_ = nullptr;
  uint32_t mask_ = 0;
  uint32_t shift_ = 32;
  int32_t count_ = 0;
};
