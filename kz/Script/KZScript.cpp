/*
 * Saves a map script on top of its entity fields, exposes its name as a property, searches a list
 * by entity ID and registers both classes.
 */
#include "kz/Script/KZScript.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

void TKZScript::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeEmbedded(&data, this, 30);
}

void TKZScript::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZEntity::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &data.name);
}

TKZScript* TKZScriptList::FindById(int32_t id) const {
  // GetScript gives null for entries of another class, so the search passes over them.
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZScript* script = GetScript(i); script && script->id == id) return script;
  return nullptr;
}

void RegisterScriptClasses() {
  RegisterObjectClass<TKZScript>();
  RegisterObjectClass<TKZScriptList>();
}
