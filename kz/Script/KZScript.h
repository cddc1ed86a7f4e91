// Map scripts: a script entity holds one script (its name and compiled
// chunk); a map keeps them in its script list, where trigger links find them
// by entity ID.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZResourceScript.h"

class TKZScript : public TKZEntity {
  TE_CLASS_INFO(TKZScript, TKZEntity, 0x4000095)

 public:
  TKZScript() = default;
  ~TKZScript() override = default;

  // The entity's fields, then 30 the script data (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // The entity's properties, then "Name" (text): the script data's name.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TKZScriptData data;
};

class TKZScriptList : public TEObjectList {
  TE_CLASS_INFO(TKZScriptList, TEObjectList, 0x4000096)

 public:
  TKZScript* GetScript(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZScript::kClassId) ? static_cast<TKZScript*>(item) : nullptr;
  }
  // The first script whose entity ID is `id`, or null.
  TKZScript* FindById(int32_t id) const;
};

// Registers TKZScript and TKZScriptList.
void RegisterScriptClasses();
