#include "game/App/CoreClasses.h"

#include "base/Storage/EStorageStream.h"
#include "game/App/ClientCommands.h"
#include "kz/Entity/KZEntityAlias.h"

void TMapHeader::SerializeFields(TEStorageStream* stream) {
  TKZMapHeader::SerializeFields(stream);
  stream->SerializeString(text30, 30);
  stream->SerializeIntDefault(value31, -1, 31);
  stream->SerializeBoolDefault(flag32, true, 32);
  stream->SerializeBoolDefault(flag33, true, 33);
  stream->SerializeIntDefault(value36, 0, 36);
  stream->SerializeIntDefault(value37, 0, 37);
  stream->SerializeIntDefault(value38, -1, 38);
  stream->SerializeIntDefault(value39, -1, 39);
  stream->SerializeString(text40, 40);
}

void TMapHeader::Assign(const TKZMapHeader& other) {
  if (&other == this) return;
  width = other.width;
  depth = other.depth;
  version = other.version;
  if (!other.IsKindOf(TMapHeader::kClassId)) return;
  const auto& game = static_cast<const TMapHeader&>(other);
  text30 = game.text30;
  value31 = game.value31;
  flag32 = game.flag32;
  flag33 = game.flag33;
  value36 = game.value36;
  value37 = game.value37;
  value38 = game.value38;
  value39 = game.value39;
  text40 = game.text40;
}

TWorld::TWorld() = default;
TWorld::~TWorld() = default;

TPlayerTableEntry* TWorld::FindEntryByOwnerId(int32_t playerId) const {
  for (int32_t i = playerTable.GetCount() - 1; i >= 0; --i) {
    auto* entry = static_cast<TPlayerTableEntry*>(playerTable.GetItem(i));
    if (entry && entry->playerId == playerId) return entry;
  }
  return nullptr;
}

void TWorld::StartCutScenePreview(const TCutScenePreviewTCD& command) {
  if (previewedCutScene_) return;
  TKZEntity* entity = FindEntityByAlias(&GetEntityManager().GetAliasTable(), command.alias);
  if (!entity) return;
  previewedCutScene_ = entity;
  previewStartIndex_ = command.startIndex;
  previewValue_ = command.startIndex == -1 ? -1 : command.value;
}

bool TWorld::StopCutScenePreview() {
  if (!previewedCutScene_) return false;
  previewedCutScene_.ReleaseRef();
  previewStartIndex_ = previewValue_ = -1;
  return true;
}

TKZEntity* TWorld::GetPreviewedCutScene() const { return static_cast<TKZEntity*>(previewedCutScene_.Get()); }
