/*
 * Passes a context value, or a character to judge, from a list on to the conditions in it. A
 * condition archives its name but not its bound context, so one created from an archive stays
 * unbound until SetValue runs.
 */
#include "game/Skills/Conditions.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

void TCCondition::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 20);
}

void TCCondition::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &name);
}

// Reaches only the entries present at the call; a condition added later keeps its own value until
// the next SetValue.
void TCConditionList::SetValue(uintptr_t context) {
  boundValue = context;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TEObject* item = GetItem(i); item && item->IsKindOf(TCCondition::kClassId))
      static_cast<TCCondition*>(item)->SetValue(context);
}

void TCConditionList::ClearValue() {
  boundValue = 0;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TEObject* item = GetItem(i); item && item->IsKindOf(TCCondition::kClassId))
      static_cast<TCCondition*>(item)->ClearValue();
}

bool TCConditionList::TestAll(TCharacterE* character) const {
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    TEObject* item = GetItem(i);
    if (!item || !item->IsKindOf(TCCondition::kClassId)) continue;
    if (!static_cast<TCCondition*>(item)->Test(character)) return false;
  }
  return true;
}

void TCConditionList::CopyFrom(TERef& source) {
  const auto* other = source.As<TCConditionList>();
  if (!other) return;
  // Zero is the mark for unbound, so a source bound to context 0 unbinds this list.
  if (other->boundValue)
    SetValue(other->boundValue);
  else
    ClearValue();
}
