#include "game/Settings/Maps/MapResources.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Entity/KZEntityAlias.h"

namespace {
constexpr const char* kItemDescription =
    "Description of what this event does. For humans. Doesn't get used by code.";
}  // namespace

TMapResourceItem::~TMapResourceItem() { FreeAllocatedText(alias_); }

void TMapResourceItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeAlias(stream, alias_, 20);
  stream->SerializeString(description, 21);
}

bool TMapResourceItem::SetName(const char* text) {
  TEString upper;
  upper.AssignUpper(text);
  if (AliasTextsEqual(upper.CStr(), alias_) || (upper.IsEmpty() && !alias_)) return false;
  const TEString refusal = AliasRefusalText(upper.CStr());
  if (!refusal.IsEmpty()) {
    DebugWrite(kDebugError, refusal.CStr());
    return false;
  }
  SetAliasText(alias_, upper.CStr());
  return true;
}

void TMapResourceItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Name", "", kPropertyTypeText)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(alias_));
    else
      SetName(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  answer.Text("Description", kItemDescription, &description);
}

// ---------------------------------------------------------------------------

void TMapResource::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeEmbedded(&items, this, 20);
}

void TMapResource::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  boundWorld_ = world;
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    TEObject* item = items.GetItem(i);
    if (item && item->IsKindOf(TMapResourceItem::kClassId)) static_cast<TMapResourceItem*>(item)->Bind(world);
  }
}

void TMapResource::Deactivate() {
  TKZEntity::Deactivate();
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    TEObject* item = items.GetItem(i);
    if (item && item->IsKindOf(TMapResourceItem::kClassId)) static_cast<TMapResourceItem*>(item)->Unbind();
  }
  boundWorld_ = nullptr;
}

void TMachineWallManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&walls, this, 12);
}

