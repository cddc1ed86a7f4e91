#include "render/Resources/RETextureAtlas.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kBorder = 2;

}  // namespace

TRETextureAtlas::~TRETextureAtlas() = default;

HRESULT TRETextureAtlas::Initialize(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight) {
  if (width <= 0 || height <= 0 || cellWidth <= 0 || cellHeight <= 0) return -1;
  entries_.SetCount(0);
  index_.clear();
  width_ = width;
  height_ = height;
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  cellsAcross_ = width / cellWidth;
  cellsDown_ = height / cellHeight;
  occupied_.assign(static_cast<size_t>(cellsAcross_) * static_cast<size_t>(cellsDown_), 0);
  texels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return 0;
}

TRETextureAtlasColumn* TRETextureAtlas::Lookup(int64_t key, int32_t* first, int32_t* second) {
  const auto at = std::lower_bound(index_.begin(), index_.end(), key,
                                   [](const Keyed& keyed, int64_t k) { return keyed.key < k; });
  if (at == index_.end() || at->key != key) return nullptr;
  TRETextureAtlasColumn* entry = at->entry;
  entry->used = 1;
  if (first) *first = entry->extra[0];
  if (second) *second = entry->extra[1];
  return entry;
}

bool TRETextureAtlas::FindCells(int32_t across, int32_t down, int32_t* x, int32_t* y) const {
  for (int32_t top = 0; top + down <= cellsDown_; ++top)
    for (int32_t left = 0; left + across <= cellsAcross_; ++left) {
      bool free = true;
      for (int32_t j = 0; j < down && free; ++j)
        for (int32_t i = 0; i < across && free; ++i)
          free = occupied_[static_cast<size_t>(top + j) * cellsAcross_ + left + i] == 0;
      if (free) {
        *x = left;
        *y = top;
        return true;
      }
    }
  return false;
}

void TRETextureAtlas::MarkCells(const TRETextureAtlasColumn& entry, int32_t owner) {
  for (int32_t j = entry.cell[1] / cellHeight_; j < entry.cell[3] / cellHeight_; ++j)
    for (int32_t i = entry.cell[0] / cellWidth_; i < entry.cell[2] / cellWidth_; ++i)
      occupied_[static_cast<size_t>(j) * cellsAcross_ + i] = static_cast<uint8_t>(owner);
}

void TRETextureAtlas::Evict() {
  for (int32_t i = entries_.GetCount() - 1; i >= 0; --i) {
    auto* entry = static_cast<TRETextureAtlasColumn*>(entries_.GetItem(i));
    if (entry->used) continue;
    MarkCells(*entry, 0);
    const auto keyed = std::find_if(index_.begin(), index_.end(), [entry](const Keyed& k) { return k.entry == entry; });
    if (keyed != index_.end()) index_.erase(keyed);
    entries_.RemoveAt(i);
  }
}

TRETextureAtlasColumn* TRETextureAtlas::AddGlyph(int64_t key, const TREGlyphBitmap& bitmap, int32_t first,
                                                 int32_t second) {
  if (cellsAcross_ <= 0 || bitmap.width < 0 || bitmap.height < 0 || (bitmap.width > 0 && !bitmap.pixels)) return nullptr;
  const int32_t across = (bitmap.width + 2 * kBorder + cellWidth_ - 1) / cellWidth_;
  const int32_t down = (bitmap.height + 2 * kBorder + cellHeight_ - 1) / cellHeight_;
  int32_t x = 0, y = 0;
  if (!FindCells(across, down, &x, &y)) {
    Evict();
    if (!FindCells(across, down, &x, &y)) return nullptr;
  }
  TERef made(new TRETextureAtlasColumn);
  made.Get()->Release();
  auto* entry = static_cast<TRETextureAtlasColumn*>(made.Get());
  entry->key = key;
  entry->cell[0] = x * cellWidth_;
  entry->cell[1] = y * cellHeight_;
  entry->cell[2] = (x + across) * cellWidth_;
  entry->cell[3] = (y + down) * cellHeight_;
  entry->image[0] = entry->cell[0] + kBorder;
  entry->image[1] = entry->cell[1] + kBorder;
  entry->image[2] = entry->image[0] + bitmap.width;
  entry->image[3] = entry->image[1] + bitmap.height;
  entry->extra[0] = first;
  entry->extra[1] = second;
  // The cells are cleared first, so the border stays empty.
  for (int32_t row = entry->cell[1]; row < entry->cell[3]; ++row)
    std::memset(texels_.data() + static_cast<size_t>(row) * width_ + entry->cell[0], 0,
                static_cast<size_t>(entry->cell[2] - entry->cell[0]));
  for (int32_t row = 0; row < bitmap.height; ++row)
    std::memcpy(texels_.data() + static_cast<size_t>(entry->image[1] + row) * width_ + entry->image[0],
                bitmap.pixels + static_cast<ptrdiff_t>(row) * bitmap.pitch, static_cast<size_t>(bitmap.width));
  MarkCells(*entry, 1);
  entries_.Add(entry);
  const auto at = std::lower_bound(index_.begin(), index_.end(), key,
                                   [](const Keyed& keyed, int64_t k) { return keyed.key < k; });
  if (at != index_.end() && at->key == key)
    at->entry = entry;  // the newer glyph of a key wins; the older keeps its cells until evicted
  else
    index_.insert(at, Keyed{key, entry});
  return entry;
}

void TRETextureAtlas::ClearUsedMarks() {
  for (int32_t i = 0; i < entries_.GetCount(); ++i) static_cast<TRETextureAtlasColumn*>(entries_.GetItem(i))->used = 0;
}

void RegisterTextureAtlasClasses() {
  RegisterObjectClass<TRETextureAtlas>();
  RegisterObjectClass<TRETextureAtlasRow>();
  RegisterObjectClass<TRETextureAtlasColumn>();
}
