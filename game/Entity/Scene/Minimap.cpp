/*
 * Keeps one player's explored cells for each minimap of a map and carries them between the saved
 * data, the manager entity and the on-screen image. RestoreMinimaps first loads kept exploration,
 * then BindToMap matches it by name to the map's descriptions and chooses the current minimap.
 * RevealAround marks cells on that minimap, and WriteData turns the list back into data records.
 * Changes reach the image in two steps: the view copies a snapshot from the manager, then hands
 * that copy to the image. Minimaps hold uncounted pointers to their manager and descriptions, so
 * these are cleared whenever either side goes away.
 */
#include "game/Entity/Scene/Minimap.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "kz/Entity/KZImage.h"
#include "render/Resources/RETextureResource.h"

namespace {

constexpr uint32_t kPropertyTypeTextureLink = 0x410801;
constexpr uint32_t kPropertyTypeFlag = 0x400206;

// Null counts as an empty string, so searching for null finds an unnamed item.
bool SameName(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

// The record is created on the first call, so hooks can be set during static initialisation
// whatever the order of the source files. Its pointers are null until then, and the script
// operations test them before use.
TMinimapHooks& Hooks() {
  static TMinimapHooks hooks;
  return hooks;
}

// Rounds down and not towards zero: -0.5 gives -1, so a position just outside the low edge does
// not land in cell 0.
int32_t FloorToInt(float value) { return static_cast<int32_t>(std::floor(value)); }

}  // namespace

// --- Mask ----------------------------------------------------------------------

bool TMinimapMask::IsExplored(int32_t x, int32_t z) const {
  // The range test has to come before the bit number is formed, since x = 128 would otherwise read
  // cell 0 of the next row. For example, cell (3, 2) is bit 259, which is bit 3 of byte 32.
  if (x < 0 || z < 0 || x >= kMinimapCells || z >= kMinimapCells) return false;
  const int32_t bit = x + z * kMinimapCells;
  return (bytes[bit / 8] >> (bit % 8)) & 1;
}

// True means the bit went from 0 to 1 in this call. RevealCircle relies on this to list a cell as
// new only once.
bool TMinimapMask::Explore(int32_t x, int32_t z) {
  if (x < 0 || z < 0 || x >= kMinimapCells || z >= kMinimapCells) return false;
  const int32_t bit = x + z * kMinimapCells;
  const uint8_t flag = static_cast<uint8_t>(1u << (bit % 8));
  if (bytes[bit / 8] & flag) return false;
  bytes[bit / 8] |= flag;
  return true;
}

int32_t TMinimapMask::CountExplored() const {
  int32_t count = 0;
  for (uint8_t byte : bytes) count += __builtin_popcount(byte);
  return count;
}

bool SerializeMinimapMask(TEStorageStream* stream, TMinimapMask& mask, int32_t id, const char* owner) {
  TEMemoryStream block;
  if (!stream->HasMode(kStorageModeRead)) {
    block.Write(mask.bytes, kMinimapMaskBytes);
    stream->SerializeBlock(&block, id);
    return true;
  }
  const HRESULT result = stream->SerializeBlock(&block, id);
  // Tested ahead of the general failure check because -1 is also a failing HRESULT. An absent
  // block counts as success and leaves the mask as it was before the call, whereas a refused block
  // clears it.
  if (result == -1) return true;  // absent: nothing explored was written
  if (Failed(result) || block.GetSize() != kMinimapMaskBytes) {
    std::memset(mask.bytes, 0, sizeof mask.bytes);
    DebugPrintf("Minimap \"%s\": explored mask of %d bytes refused (2048 expected); it starts unexplored.",
                kDebugWarning, owner ? owner : "", Failed(result) ? -1 : block.GetSize());
    return false;
  }
  std::memcpy(mask.bytes, block.GetBuffer(), kMinimapMaskBytes);
  return true;
}

// --- TMinimapR -----------------------------------------------------------------

void TMinimapR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 100);
  stream->SerializeEmbedded(&mapTexture, this, 101);
  stream->SerializeBytes(mapOffset, sizeof mapOffset, 102, "ii");
  stream->SerializeBytes(mapSize, sizeof mapSize, 103, "ii");
  stream->SerializeByte(isDefault, 105);
  // Any nonzero byte read from storage becomes 1, the only set value SetDefault stores.
  if (stream->HasMode(kStorageModeRead)) isDefault = isDefault ? 1 : 0;
}

void TMinimapR::SetDefault(bool value) {
  // Siblings are reached through the owner list, so AdoptItems must have run for the one-default
  // rule to hold. Passing false also clears the siblings and leaves the list with no default.
  if (ownerList)
    for (int32_t i = 0; i < ownerList->GetCount(); ++i)
      if (TMinimapR* item = ownerList->GetMinimap(i)) item->isDefault = 0;
  isDefault = value ? 1 : 0;
}

void TMinimapR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "Short name for identification", &name);
  answer.Member("Map Texture", "Texture with map overview", kPropertyTypeTextureLink, &mapTexture);
  // Setting goes through SetDefault and not straight to the field, so an edit here also takes the
  // mark off the other minimaps.
  if (answer.Declare("Default", "Default indicates the initial minimap on level load in game", kPropertyTypeFlag)) {
    if (answer.IsSet())
      SetDefault(answer.Word() != 0);
    else
      answer.SetWord(isDefault);
    answer.Answered();
  }
}

// --- TMinimapRList -------------------------------------------------------------

TMinimapR* TMinimapRList::GetMinimap(int32_t index) const {
  TEObject* item = GetItem(index);
  // Items of another class give null, which is why the loops over this list test each result
  // before using it.
  return item && item->IsKindOf(TMinimapR::kClassId) ? static_cast<TMinimapR*>(item) : nullptr;
}

TMinimapR* TMinimapRList::FindByName(const char* text) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TMinimapR* item = GetMinimap(i); item && SameName(item->name.CStr(), text)) return item;
  return nullptr;
}

void TMinimapRList::AdoptItems() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TMinimapR* item = GetMinimap(i)) item->ownerList = this;
}

void TMinimapRList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TMinimapR::kClassId, this, 1);
  // The owner pointer is not part of an item's saved fields, so it has to be set again after
  // reading.
  if (stream->HasMode(kStorageModeRead)) AdoptItems();
}

void TMinimapRList::ActivateResources(TKZMap* map, TKZWorld* world) {
  map_ = map;
  world_ = world;
  ++activations_;
  // Repeated here so that items added by hand since the last read also know their list before the
  // map uses them.
  AdoptItems();
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (TMinimapR* item = GetMinimap(i)) {
      item->ownerMap = map;
      item->mapTexture.Attach(item, nullptr, nullptr);
    }
  }
}

// Undoes the map pointers and texture links but leaves each item's owner list and the activation
// count alone, so the list can be activated again.
void TMinimapRList::DeactivateResources() {
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (TMinimapR* item = GetMinimap(i)) {
      item->mapTexture.Detach();
      item->ownerMap = nullptr;
    }
  }
  map_ = nullptr;
  world_ = nullptr;
}

// --- TMinimapData --------------------------------------------------------------

void TMinimapData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 100);
  // The name is read before the mask so that a warning about a refused block can say which minimap
  // it concerns.
  SerializeMinimapMask(stream, mask, 101, name.CStr());
  stream->SerializeInt(domain, 102);
  stream->SerializeInt(map, 103);
  stream->SerializeByte(current, 104);
}

// --- TMinimap ------------------------------------------------------------------

void TMinimap::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 100);
  SerializeMinimapMask(stream, mask, 101, name.CStr());
}

// Drops only the uncounted pointers. Name, mask and new cells stay, so the exploration can still
// be matched to a description later.
void TMinimap::ForgetDescription() {
  owner = nullptr;
  description = nullptr;
  mapTexture = nullptr;
}

void TMinimap::RevealCircle(float x, float z, float radius) {
  // World units become cells by dividing by 4 and rounding down: a radius of 10 gives 2 cells, and
  // x = 10 falls in column 2.
  const int32_t r = FloorToInt(radius * 0.25f);
  const int32_t cx = FloorToInt(x * 0.25f);
  const int32_t cz = FloorToInt(z * 0.25f);
  auto mark = [this](int32_t px, int32_t pz) {
    // Explore refuses cells off the map and cells already set, so a circle may hang over the edge
    // and overlapping segments add no duplicates.
    if (mask.Explore(px, pz)) newCells.push_back({px, pz});
  };
  // A straight segment: both ends, then along the longer axis from its lower
  // end, the shorter coordinate following by the error term.
  auto segment = [&](int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
    mark(x0, z0);
    mark(x1, z1);
    const bool alongX = std::abs(x1 - x0) >= std::abs(z1 - z0);
    int32_t longStart = alongX ? x0 : z0, longEnd = alongX ? x1 : z1;
    int32_t shortStart = alongX ? z0 : x0, shortEnd = alongX ? z1 : x1;
    // Both pairs are swapped together, which keeps the same line and only reverses its direction.
    // The step sign is worked out afterwards from the swapped ends.
    if (longStart > longEnd) {
      std::swap(longStart, longEnd);
      std::swap(shortStart, shortEnd);
    }
    const int32_t length = longEnd - longStart;
    const int32_t shortLength = std::abs(shortEnd - shortStart);
    const int32_t step = shortEnd > shortStart ? 1 : -1;
    // Starting at minus half the length centres the sideways steps. With length 4 and short length
    // 2, the error starts at -2 and the short offsets come out as 0, 0, 1, 1, 2. The short side is
    // never longer than the long one, so one step per cell is enough.
    int32_t error = FloorToInt(-static_cast<float>(length) / 2.0f);
    int32_t shortAt = shortStart;
    for (int32_t longAt = longStart; longAt <= longEnd; ++longAt) {
      if (alongX)
        mark(longAt, shortAt);
      else
        mark(shortAt, longAt);
      error += shortLength;
      if (error > 0) {
        shortAt += step;
        error -= length;
      }
    }
  };
  auto plot = [&](int32_t u, int32_t v) {
    // Each segment joins two opposite points through the centre, so cells inside the circle are
    // marked and not just its rim. The first four reach one cell further in z at both ends, the
    // last four one cell further in x. With u = 0 and v = 2 this one runs from cz + 3 to cz - 3.
    segment(cx + u, cz + v + 1, cx - u, cz - v - 1);
    segment(cx - u, cz + v + 1, cx + u, cz - v - 1);
    segment(cx + v, cz + u + 1, cx - v, cz - u - 1);
    segment(cx - v, cz + u + 1, cx + v, cz - u - 1);
    segment(cx + u + 1, cz + v, cx - u - 1, cz - v);
    segment(cx - u - 1, cz + v, cx + u + 1, cz - v);
    segment(cx + v + 1, cz + u, cx - v - 1, cz - u);
    segment(cx - v - 1, cz + u, cx + v + 1, cz - u);
  };
  int32_t u = 0, v = r;
  // For r = 2 the integer division gives 0, and the loop plots (0, 2), (1, 1) and (2, 0).
  int32_t d = (5 - 4 * r) / 4;
  for (;;) {
    plot(u, v);
    // Tested after plotting, so the first step with v below u is still drawn.
    if (v < u) break;
    if (d < 0) {
      d += 2 * u + 3;
    } else {
      d += 2 * u + 5 - 2 * v;
      --v;
    }
    ++u;
  }
}

void TMinimap::CopyToData(TMinimapData* data, int32_t domain, int32_t map) const {
  if (!data) return;
  data->domain = domain;
  data->map = map;
  data->name = name;
  data->mask = mask;
  // Compared by object and not by name, so of two minimaps with the same name only the one being
  // shown is marked. Without an owner the flag is 0.
  data->current = owner && owner->GetCurrent() == this ? 1 : 0;
}

void TMinimapList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TMinimap::kClassId, this, 1);
}

TMinimap* TMinimapList::GetMinimap(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TMinimap::kClassId) ? static_cast<TMinimap*>(item) : nullptr;
}

int32_t TMinimapList::FindByName(const char* text) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TMinimap* item = GetMinimap(i); item && SameName(item->name.CStr(), text)) return i;
  return -1;
}

// --- TMinimapManagerE ----------------------------------------------------------

TMinimapManagerE::TMinimapManagerE() = default;

// A minimap still referenced elsewhere would otherwise keep pointing at a destroyed manager.
TMinimapManagerE::~TMinimapManagerE() {
  for (int32_t i = 0; i < minimaps.GetCount(); ++i)
    if (TMinimap* item = minimaps.GetMinimap(i)) item->ForgetDescription();
}

void TMinimapManagerE::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  const bool reading = stream->HasMode(kStorageModeRead);
  if (reading) {
    // The old items are emptied out before reading, so the stored list replaces them and is not
    // added to them.
    for (int32_t i = 0; i < minimaps.GetCount(); ++i)
      if (TMinimap* item = minimaps.GetMinimap(i)) item->ForgetDescription();
    minimaps.SetCount(0);
  }
  stream->SerializeEmbedded(&minimaps, this, 100);
  if (!reading) return;
  // Only minimaps come back; the map decides again which are kept.
  for (int32_t i = minimaps.GetCount() - 1; i >= 0; --i)
    if (!minimaps.GetMinimap(i)) minimaps.RemoveAt(i);
  // The result is used without a test, which holds only because the loop above has removed
  // everything that is not a minimap. Descriptions and textures stay null until BindToMap runs.
  for (int32_t i = 0; i < minimaps.GetCount(); ++i) minimaps.GetMinimap(i)->owner = this;
  // The index is not stored by this class, so the value held before the read is checked against
  // the new count.
  if (currentIndex >= minimaps.GetCount()) currentIndex = -1;
}

void TMinimapManagerE::CreateView(TERef& out) { TECreateObject<TMinimapManagerV>(out); }

void TMinimapManagerE::Update(int64_t, int64_t) {
  // Without a source the last known quest is kept.
  if (selectedQuestSource) selectedQuest = selectedQuestSource(this);
  QueueView();
  // Each update asks for the next one; without this call the quest would no longer be polled.
  ScheduleUpdate(0);
}

// Call this before BindToMap, which joins the new items to descriptions by name. The map keys and
// the current mark of the data are not looked at, so the caller must pass only the records that
// belong to this map.
void TMinimapManagerE::RestoreMinimaps(const TEObjectList& data) {
  for (int32_t i = 0; i < data.GetCount(); ++i) {
    TEObject* item = data.GetItem(i);
    if (!item || !item->IsKindOf(TMinimapData::kClassId)) continue;
    const auto* entry = static_cast<const TMinimapData*>(item);
    TERef made;
    TECreateObject<TMinimap>(made);
    auto* minimap = made.As<TMinimap>();
    if (!minimap) continue;
    minimap->name = entry->name;
    minimap->mask = entry->mask;
    minimap->owner = this;
    minimaps.Add(minimap);
  }
}

void TMinimapManagerE::BindToMap(int32_t index, TKZWorld* boundWorld, const TMinimapRList* descriptions,
                                 bool unrestrictedView) {
  playerIndex = index;
  world = boundWorld;
  TMinimapList previous;
  // The old minimaps are held here while the list is emptied and rebuilt in the order of the
  // descriptions.
  previous.AddList(minimaps);
  minimaps.SetCount(0);
  const int32_t count = descriptions ? descriptions->GetCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    TMinimapR* description = descriptions->GetMinimap(i);
    if (!description) continue;
    const int32_t kept = previous.FindByName(description->name.CStr());
    TERef item;
    if (kept >= 0) {
      item = previous.GetItem(kept);
      // Taking the match out means a second description of the same name gets a minimap of its own
      // and not the same object twice.
      previous.RemoveAt(kept);
    } else {
      TECreateObject<TMinimap>(item);
      if (auto* made = item.As<TMinimap>()) {
        made->name = description->name;
        // Only a newly made minimap is filled, giving all 16,384 cells as explored. A kept one
        // retains its mask even with the unrestricted view.
        if (unrestrictedView) std::memset(made->mask.bytes, 0xFF, sizeof made->mask.bytes);
      }
    }
    auto* minimap = item.As<TMinimap>();
    if (!minimap) continue;
    minimap->owner = this;
    // Looked up by name again, so minimaps that share a name all point to the first description
    // carrying it.
    minimap->description = descriptions->FindByName(minimap->name.CStr());
    minimap->mapTexture = minimap->description ? &minimap->description->mapTexture : nullptr;
    minimaps.Add(minimap);
  }
  // The automatic minimap's exploration comes back too when the map still
  // has no descriptions of its own.
  TERef automaticKept;
  if (minimaps.GetCount() == 0) {
    const int32_t kept = previous.FindByName(kAutomaticMinimapName);
    if (kept >= 0) {
      automaticKept = previous.GetItem(kept);
      previous.RemoveAt(kept);
    }
  }
  // Whatever matched no description is dropped here, and its pointers are cleared first because
  // others may still hold the object.
  for (int32_t i = 0; i < previous.GetCount(); ++i)
    if (TMinimap* gone = previous.GetMinimap(i)) gone->ForgetDescription();
  previous.SetCount(0);

  if (!unrestrictedView) {
    // An index that still fits is kept even if the list has changed: index 1 with three minimaps
    // stays 1, whichever one is the default.
    if (currentIndex == -1 || currentIndex >= minimaps.GetCount()) {
      if (minimaps.GetCount() == 0) {
        automatic = 1;
        TERef item = automaticKept;
        if (!item) TECreateObject<TMinimap>(item);
        if (auto* made = item.As<TMinimap>()) {
          made->name = kAutomaticMinimapName;
          made->owner = this;
          made->description = descriptions ? descriptions->FindByName(kAutomaticMinimapName) : nullptr;
          made->mapTexture = made->description ? &made->description->mapTexture : nullptr;
          minimaps.Add(made);
        }
        currentIndex = 0;
      } else {
        // The first default wins. If there is none the index is unchanged here: -1 stays, meaning
        // no current minimap, while 5 in a list of two becomes 0 further down.
        for (int32_t i = 0; i < minimaps.GetCount(); ++i) {
          TMinimap* item = minimaps.GetMinimap(i);
          if (item && item->description && item->description->isDefault) {
            currentIndex = i;
            break;
          }
        }
      }
    }
  } else if (currentIndex == -1) {
    currentIndex = 0;
  }
  if (currentIndex >= minimaps.GetCount()) currentIndex = 0;
  // Bumped before the view is queued so that the snapshot carries the new number. The counter
  // wraps from 999,999 to 0, so a reader should test for a different value and not a larger one.
  BumpCounter();
  QueueView();
  ScheduleUpdate(0);
}

// Run WriteData first if the exploration is to be kept, because the manager lets go of its
// minimaps here. The current index is left alone and is checked again by the next BindToMap.
void TMinimapManagerE::ReleaseMinimaps() {
  for (int32_t i = 0; i < minimaps.GetCount(); ++i)
    if (TMinimap* item = minimaps.GetMinimap(i)) item->ForgetDescription();
  minimaps.SetCount(0);
  minimaps.SetCapacity(0);
  world = nullptr;
}

bool TMinimapManagerE::SelectMinimap(const char* text) {
  const int32_t found = minimaps.FindByName(text);
  if (found < 0) return false;
  currentIndex = found;
  // Choosing the minimap that is already current still counts as a change.
  BumpCounter();
  QueueView();
  return true;
}

void TMinimapManagerE::ClearSelection() {
  // With -1 RevealAround marks nothing, and the next restricted BindToMap looks for the default
  // again.
  currentIndex = -1;
  BumpCounter();
  QueueView();
}

void TMinimapManagerE::RevealAround(float x, float z, float radius) {
  if (TMinimap* current = GetCurrent()) current->RevealCircle(x, z, radius);
  QueueView();
}

void TMinimapManagerE::WriteData(TEObjectList* out, int32_t domain, int32_t map) const {
  if (!out) return;
  for (int32_t i = 0; i < minimaps.GetCount(); ++i) {
    const TMinimap* item = minimaps.GetMinimap(i);
    if (!item) continue;
    // Runs from the end so that a removal does not shift entries still to be visited. Records of
    // other maps and objects of other classes stay. If two minimaps share a name, the later one
    // replaces the record just written for the earlier.
    for (int32_t j = out->GetCount() - 1; j >= 0; --j) {
      TEObject* kept = out->GetItem(j);
      if (!kept || !kept->IsKindOf(TMinimapData::kClassId)) continue;
      const auto* old = static_cast<const TMinimapData*>(kept);
      if (old->domain == domain && old->map == map && SameName(old->name.CStr(), item->name.CStr()))
        out->RemoveAt(j);
    }
    TERef data;
    TECreateObject<TMinimapData>(data);
    if (auto* made = data.As<TMinimapData>()) {
      item->CopyToData(made, domain, map);
      out->Add(made);
    }
  }
}

// --- TMinimapManagerV ----------------------------------------------------------

void TMinimapManagerV::CreateImage(TERef& out) { CreateObjectByClassId(kImageClassId, out); }

void TMinimapManagerV::CopyFromEntity(int32_t, TKZEntity* from) {
  if (!from || !from->IsKindOf(TMinimapManagerE::kClassId)) return;
  auto* manager = static_cast<TMinimapManagerE*>(from);
  snapshot.playerIndex = manager->playerIndex;
  snapshot.currentIndex = manager->currentIndex;
  snapshot.changeCounter = manager->changeCounter;
  snapshot.selectedQuest = manager->selectedQuest;
  snapshot.automatic = manager->automatic;
  // Cleared before the early return below. Without a current minimap the old mask, offset and size
  // remain in the snapshot, and this flag is what tells the image not to take them as fresh.
  snapshot.maskCopied = 0;
  snapshot.newCells.clear();
  // Released first so that a minimap without a texture does not go on showing the previous one's.
  mapTextureResource.ReleaseRef();
  TMinimap* current = manager->GetCurrent();
  if (!current) return;
  if (current->mapTexture) mapTextureResource = current->mapTexture->GetResource();
  if (const TMinimapR* description = current->description) {
    std::memcpy(snapshot.mapOffset, description->mapOffset, sizeof snapshot.mapOffset);
    std::memcpy(snapshot.mapSize, description->mapSize, sizeof snapshot.mapSize);
  }
  snapshot.mask = current->mask;
  // Moves the new cells out of the minimap, so each goes into one snapshot only. The full mask is
  // copied as well and holds the same cells.
  snapshot.newCells.swap(current->newCells);
  current->newCells.clear();
  snapshot.maskCopied = 1;
}

// Runs on the main thread and so reads only what CopyFromEntity stored, not the manager itself. An
// image without the minimap interface is skipped, and one without a texture resource still gets
// its snapshot.
void TMinimapManagerV::ApplyToImage(int32_t, TKZImage* image) {
  auto* target = dynamic_cast<IMinimapImage*>(image);
  if (!target) return;
  TERef texture;
  if (auto* resource = mapTextureResource.As<TRETextureResource>()) resource->GetTexture(texture);
  target->TakeMinimapSnapshot(snapshot, texture.Get());
}

// --- Script operations -----------------------------------------------------------

void SetMinimapHooks(const TMinimapHooks& hooks) { Hooks() = hooks; }
VT_HOOK("SetMinimapHooks", IsSetRecord(Hooks()))
const TMinimapHooks& GetMinimapHooks() { return Hooks(); }

void ScriptChangeMinimap(TKZWorld* world, const char* name) {
  // A missing hook and a player without a manager end the same way: nothing happens.
  TMinimapManagerE* manager = Hooks().playerManager ? Hooks().playerManager(world, 0) : nullptr;
  if (!manager) return;
  if (!name || !*name)
    manager->ClearSelection();
  else
    manager->SelectMinimap(name);
}

void ScriptRemoveMinimap(TKZWorld* world) {
  if (TMinimapManagerE* manager = Hooks().playerManager ? Hooks().playerManager(world, 0) : nullptr)
    manager->ClearSelection();
}

void ScriptRevealMinimapAround(TKZWorld* world, const char* entityName, const char* playerName, float radius) {
  float x = 0.0f, z = 0.0f;
  if (!Hooks().entityPosition || !Hooks().namedPlayerManager || !entityName || !playerName) return;
  // The position is found before the player, and if either lookup fails no cell is marked. The
  // radius stays in world units until RevealCircle converts it to cells.
  if (!Hooks().entityPosition(world, entityName, &x, &z)) return;
  if (TMinimapManagerE* manager = Hooks().namedPlayerManager(world, playerName)) manager->RevealAround(x, z, radius);
}

// Must run before stored objects of these classes are read or created by id. The image class that
// CreateImage asks for is not in this list and has to be registered separately.
void RegisterMinimapClasses() {
  RegisterObjectClass<TMinimapR>();
  RegisterObjectClass<TMinimapRList>();
  RegisterObjectClass<TMinimap>();
  RegisterObjectClass<TMinimapList>();
  RegisterObjectClass<TMinimapData>();
  RegisterObjectClass<TMinimapDataList>();
  RegisterObjectClass<TMinimapManagerE>();
  RegisterObjectClass<TMinimapManagerV>();
}
