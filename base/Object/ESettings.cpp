#include "base/Object/ESettings.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

// ---------------------------------------------------------------------------
// TESettings

void TESettings::SerializeFields(TEStorageStream* stream) {
  stream->SerializeInt(id, 1);
  stream->SerializeString(name, 2);
}

void TESettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  if (!HasNameProperty()) return;
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &name);
}

void TESettings::Attach(TEObject*) { flags |= kFlagAttached; }

void TESettings::Detach() { flags &= static_cast<uint8_t>(~kFlagAttached); }

// ---------------------------------------------------------------------------
// TESettingsList

void TESettingsList::Serialize(TEStorageStream* stream) {
  TEObjectList::Serialize(stream);
  if (!stream->TestMode(5, kStorageModeRead)) return;
  // A damaged or foreign archive may lack the next id (it then reads as -1)
  // or carry one that records already use. Numbers are never reused and -1
  // means "no record" to links, so the next id is raised to at least 1 and
  // past every record's number.
  int64_t next = nextId_ < 1 ? 1 : nextId_;
  for (int32_t i = 0; i < count_; ++i)
    if (const TESettings* item = GetSettings(i))
      if (item->id >= next) next = static_cast<int64_t>(item->id) + 1;
  nextId_ = next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

void TESettingsList::SerializeFields(TEStorageStream* stream) {
  stream->SerializeIntDefault(nextId_, -1, 10);
}

void TESettingsList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TESettings::kClassId, this, 1);
}

bool TESettingsList::TakeNextId(int32_t* id) {
  // Numbers end below INT32_MAX: raising the next id past it would wrap round
  // to numbers already in use.
  if (nextId_ == INT32_MAX) return false;
  *id = nextId_++;
  return true;
}

void TESettingsList::CreateItem(TERef& out) {
  out.ReleaseRef();
  if (nextId_ == INT32_MAX) return;
  if (Failed(CreateObjectByClassId(GetItemClassId(), out))) return;
  TESettings* item = out.As<TESettings>();
  if (!item) {
    out.ReleaseRef();
    return;
  }
  TakeNextId(&item->id);
  item->name.Assign(GetNamePrefix());
  item->name.AppendInt(item->id);
}

int32_t TESettingsList::AddItem(TESettings* item) {
  if (!item) return -1;
  TERef hold(item);
  if (!TakeNextId(&item->id)) return -1;
  const int32_t index = Add(item);
  if (!item->IsAttached()) item->Attach(context_.Get());
  return index;
}

void TESettingsList::RemoveItem(int32_t index) {
  if (index < 0 || index >= count_) return;
  TERef hold(items_[index]);
  if (TESettings* item = hold.As<TESettings>())
    if (item->IsAttached()) item->Detach();
  // Detach may have changed the list: remove the same item wherever it is now.
  const int32_t at = index < count_ && items_[index] == hold.Get() ? index : IndexOf(hold.Get());
  if (at >= 0) RemoveAt(at);
}

void TESettingsList::SwapItems(int32_t a, int32_t b) { Swap(a, b); }

void TESettingsList::AttachContext(TEObject* context) {
  context_ = context;  // no change when it is the same object
  // A record may change the list while it attaches: the count is read afresh
  // and each record is held while it is called.
  for (int32_t i = 0; i < count_; ++i) {
    TERef hold(items_[i]);
    if (TESettings* item = hold.As<TESettings>()) item->Attach(context);
  }
}

void TESettingsList::DetachContext() {
  for (int32_t i = 0; i < count_; ++i) {
    TERef hold(items_[i]);
    if (TESettings* item = hold.As<TESettings>()) item->Detach();
  }
  context_.ReleaseRef();
}

TESettings* TESettingsList::GetSettings(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TESettings::kClassId) ? static_cast<TESettings*>(item) : nullptr;
}

TESettings* TESettingsList::FindById(int32_t id) const {
  for (int32_t i = count_ - 1; i >= 0; --i)
    if (TESettings* item = GetSettings(i))
      if (item->id == id) return item;
  return nullptr;
}

TESettings* TESettingsList::FindByName(const char* text) const {
  if (!text) text = "";
  for (int32_t i = count_ - 1; i >= 0; --i) {
    TESettings* item = GetSettings(i);
    if (!item) continue;
    const char* name = item->GetName();
    if (std::strcmp(name ? name : "", text) == 0) return item;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TESettingsLink

void TESettingsLink::SerializeFields(TEStorageStream* stream) { stream->SerializeIntDefault(id, -1, 20); }

void TESettingsLink::Resolve(TESettingsList* settingsList) {
  if (!settingsList) return;
  list = settingsList;
  // A link without a record points nowhere, whatever it pointed to before.
  target = id == kNoRecord ? nullptr : settingsList->FindById(id);
}

HRESULT TESettingsLink::Unresolve() {
  target = nullptr;
  list = nullptr;
  return S_OK;
}
