#include "ui/Widgets/Component.h"

void TintComponent::ClearItems() { items_.SetCount(0); }

void TintComponent::AddItem(const char* text) { items_.Add(text ? text : "", 0); }

const char* TintComponent::GetItem(int32_t index) const {
  const TEString* item = index >= 0 && index < items_.GetCount() ? items_.GetItem(index) : nullptr;
  return item ? item->CStr() : nullptr;
}
