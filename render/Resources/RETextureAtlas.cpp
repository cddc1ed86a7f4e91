/*
 * Assembles many small images into one texture and tells callers where each landed. Named pictures
 * are sorted by short side and packed into shelves; glyphs go straight into a grid of cells and
 * may push out unused ones. Both routes only record rectangles and clear layoutValid; texels reach
 * the texture when EnsureAtlasLayout next runs, before which a new image has no texels to draw.
 * The entries list owns the images, while the grid holds plain pointers that must be cleared
 * before an entry goes. Lookups set an entry's used flag, which eviction reads.
 */
#include "render/Resources/RETextureAtlas.h"

#include <algorithm>
#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Resources/REImage.h"

namespace {

// Side of a grid cell and of the placeholder's pixels, so the placeholder fills exactly one cell.
constexpr int32_t kCellSize = 16;
// Bitmaps beyond this many texels a side are refused: their bordered copy
// would not fit 32-bit sizes.
constexpr int32_t kLargestBitmapSide = 1 << 14;

// The atlases alive, in the order they were made (not counted).
std::vector<TRETextureAtlas*>& Atlases() {
  // Built at the first call, so an atlas constructed during static initialisation still finds a
  // working list. The pointers do not own the atlases; the destructor takes each one out.
  static std::vector<TRETextureAtlas*> list;
  return list;
}
// Counts from 1 so that 0 can mean off; DrawAtlasDebug subtracts 1 to get the list index.
int32_t debugAtlasNumber = 0;

// The 16 bytes are four 32-bit integers, so the array passed in must hold at least four.
void SerializeRectangle(TEStorageStream* stream, int32_t* rectangle, int32_t id) {
  stream->SerializeBytes(rectangle, 16, id, "4i");
}

// The TREImage test is needed as well as the picture classes because callers cast the object to
// TREImage on the strength of this answer.
bool IsPicture(const TEObject* object) {
  return object && (object->IsKindOf(TREPicture16::kClassId) || object->IsKindOf(TREPicture32::kClassId)) &&
         object->IsKindOf(TREImage::kClassId);
}

}  // namespace

// ---- Entries -------------------------------------------------------------------------

void TRETextureAtlasColumn::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const bool reading = stream->HasMode(kStorageModeRead);
  // Writing always stores the name. Reading accepts a stream without field 20 and falls back to
  // the default.
  if (!reading || stream->HasValue(20)) {
    stream->SerializeString(name, 20);
  } else {
    name = "-";
  }
  // Only placement data is stored: source, pixels and key are not. An entry read back can answer
  // name lookups, but GetSourceSize gives 0 x 0 for it.
  SerializeRectangle(stream, image, 21);
  SerializeRectangle(stream, cell, 22);
  stream->SerializeByte(rotated, 23);
  stream->SerializeBytes(fullSize, 8, 24, "2i");
}

// The source object wins over the entry's own pixels, and an entry with neither gives 0 x 0.
// CopyAtlasEntry follows the same precedence, so size and texels come from the same place.
void TRETextureAtlasColumn::GetSourceSize(int32_t* w, int32_t* h) const {
  int32_t sw = 0, sh = 0;
  if (TEObject* object = source.Get()) {
    if (object->IsKindOf(TRETexture::kClassId)) {
      sw = static_cast<TRETexture*>(object)->width;
      sh = static_cast<TRETexture*>(object)->height;
    } else if (object->IsKindOf(TREImage::kClassId)) {
      sw = static_cast<TREImage*>(object)->width;
      sh = static_cast<TREImage*>(object)->height;
    }
  } else if (hasPixels) {
    sw = pixels.width;
    sh = pixels.rows;
  }
  *w = sw;
  *h = sh;
}

void TRETextureAtlasColumn::GetPackingSize(int32_t* w, int32_t* h) const {
  int32_t sw, sh;
  GetSourceSize(&sw, &sh);
  // Cell mode adds nothing here because InsertAtlasGlyph already builds the border into the
  // entry's own pixels.
  if (atlas && !atlas->cellMode) {
    sw += 2 * atlas->border;
    sh += 2 * atlas->border;
  }
  // The upper bound is at least cellWidth because std::clamp is undefined when its bounds are
  // reversed. With both sizes 16, a 40 wide source packs as 16 and a 5 wide one also as 16.
  if (atlas && atlas->cellWidth != 0) sw = std::clamp(sw, atlas->cellWidth, std::max(atlas->cellWidth, atlas->largestWidth));
  if (atlas && atlas->cellHeight != 0)
    sh = std::clamp(sh, atlas->cellHeight, std::max(atlas->cellHeight, atlas->largestHeight));
  *w = sw;
  *h = sh;
}

// In row mode this becomes the height on the shelf and LongSide the width, so every image lies
// flat. An image taller than wide is therefore stored turned, which AddAtlasImage records in
// rotated.
int32_t TRETextureAtlasColumn::ShortSide() const {
  int32_t w, h;
  GetPackingSize(&w, &h);
  return std::min(w, h);
}

int32_t TRETextureAtlasColumn::LongSide() const {
  int32_t w, h;
  GetPackingSize(&w, &h);
  return std::max(w, h);
}

// ---- Rows ----------------------------------------------------------------------------

bool TRETextureAtlasRow::InsertIntoRow(TRETextureAtlasColumn* entry) {
  // Takes the entry directly only when its height equals the row's. A lower entry splits the row
  // first, and a split row places nothing itself but passes entries to its sub-rows in order.
  const int32_t h = entry->ShortSide(), l = entry->LongSide();
  const int32_t rowHeight = bottom - top + 1;
  if (h > rowHeight) return false;
  // Example: a shelf covering y 0 to 31 with cursor 99 gets an entry 10 high. The upper sub-row
  // covers y 0 to 9 and the lower one y 10 to 31, both starting at x 100, so entries already left
  // of the cursor are untouched.
  if (subRows.GetCount() == 0 && h < rowHeight) {
    // The free part splits into an upper sub-row of the entry's height and
    // a lower one with the rest.
    for (int32_t part = 0; part < 2; ++part) {
      TERef made;
      made.Adopt(new TRETextureAtlasRow);
      auto* sub = made.As<TRETextureAtlasRow>();
      sub->atlas = atlas;
      sub->left = cursor + 1;
      sub->right = right;
      sub->top = part == 0 ? top : top + h;
      sub->bottom = part == 0 ? top + h - 1 : bottom;
      sub->bottomAgain = sub->bottom;
      sub->startX = cursor + 1;
      sub->startY = sub->top;
      sub->cursor = cursor;
      subRows.Add(sub);
    }
    // The upper sub-row has exactly the entry's height, so this call cannot split again; it either
    // places the entry or finds it too wide.
    return static_cast<TRETextureAtlasRow*>(subRows.GetItem(0))->InsertIntoRow(entry);
  }
  if (subRows.GetCount() == 0) {
    // The cursor is the last x in use, so right - cursor is the free width. With right 255 and
    // cursor 99, 156 texels remain, x 100 to 255.
    if (right - cursor < l) return false;
    atlas->PlaceAtlasEntry(entry, cursor + 1, startY, cursor + l, startY + h - 1);
    entries.Add(entry);
    cursor += l;
    return true;
  }
  for (int32_t i = 0; i < subRows.GetCount(); ++i)
    if (static_cast<TRETextureAtlasRow*>(subRows.GetItem(i))->InsertIntoRow(entry)) return true;
  return false;
}

// ---- The atlas -----------------------------------------------------------------------

TRETextureAtlas::TRETextureAtlas() { Atlases().push_back(this); }

// The grid's plain pointers go before the entries they point to.
TRETextureAtlas::~TRETextureAtlas() {
  std::vector<TRETextureAtlas*>& atlases = Atlases();
  atlases.erase(std::find(atlases.begin(), atlases.end(), this));
  grid_.clear();
  lookup_.clear();
  nameHashes_.clear();
  placeholder_.ReleaseRef();
  rows.SetCount(0);
  // An entry can outlive the atlas through a reference held elsewhere, so its back pointer is
  // cleared; GetPackingSize tests for null.
  for (int32_t i = 0; i < entries.GetCount(); ++i)
    if (TRETextureAtlasColumn* entry = entries.At(i)) entry->atlas = nullptr;
  entries.SetCount(0);
  texture_.ReleaseRef();
}

void TRETextureAtlas::SerializeFields(TEStorageStream* stream) {
  TRETextureResource::SerializeFields(stream);
  stream->SerializeInt(width, 40);
  stream->SerializeInt(height, 41);
  const bool reading = stream->HasMode(kStorageModeRead);
  // Reading replaces the old contents. The lookup must be emptied too, since its records hold
  // references to the old entries and an old name would block a new one with the same hash.
  if (reading) {
    entries.SetCount(0);
    lookup_.clear();
    nameHashes_.clear();
  }
  stream->SerializeEmbedded(&entries, this, 45);
  if (!reading) return;
  if (width < 0 || height < 0) {
    DebugPrintf("Texture atlas '%s': stored size %d x %d refused\n", 2, GetName().CStr(), width, height);
    width = height = 0;
    stream->SetFailed();
  }
  // Entries.At casts without a check, so items of another class are dropped before its first use.
  // Going backwards keeps the indexes still to be visited stable while items are removed.
  for (int32_t i = entries.GetCount() - 1; i >= 0; --i) {
    TEObject* item = entries.GetItem(i);
    if (!item || !item->IsKindOf(TRETextureAtlasColumn::kClassId)) entries.RemoveAt(i);
  }
  for (int32_t i = 0; i < entries.GetCount(); ++i) {
    TRETextureAtlasColumn* entry = entries.At(i);
    // The back pointer is not stored, and the packing size depends on it for border and cell
    // sizes.
    entry->atlas = this;
    AddNameToLookup(entry->name.CStr(), entry);
  }
  SortLookup();
  layoutValid = 1;
}

bool TRETextureAtlas::AddAtlasImage(TEObject* object) {
  if (!object) return false;
  int32_t w = 0, h = 0;
  const char* name = "";
  if (object->IsKindOf(TRETexture::kClassId)) {
    w = static_cast<TRETexture*>(object)->width;
    h = static_cast<TRETexture*>(object)->height;
  } else if (IsPicture(object)) {
    auto* picture = static_cast<TREImage*>(object);
    // CopyAtlasEntry reads the texels later, when the layout is made, so a picture that drops its
    // pixels cannot be used.
    if (!picture->keepPixels) return false;
    w = picture->width;
    h = picture->height;
    name = picture->GetName().CStr();
  } else {
    return false;
  }
  TERef made;
  made.Adopt(new TRETextureAtlasColumn);
  auto* entry = made.As<TRETextureAtlasColumn>();
  entry->atlas = this;
  entry->key = -1;
  entry->source = object;
  entry->copyCount = 0;
  entry->name = name;
  // Must agree with ShortSide and LongSide: a 10 x 30 picture takes an area 30 wide and 10 high,
  // and the copy then swaps its axes.
  entry->rotated = w < h ? 1 : 0;
  entry->fullSize[0] = w;
  entry->fullSize[1] = h;
  int32_t pw, ph;
  entry->GetPackingSize(&pw, &ph);
  // An image with an empty packing size gets no entry, yet the call still returns true.
  if (pw > 0 && ph > 0) {
    entries.Add(entry);
    AddNameToLookup(name, entry);
  }
  layoutValid = 0;
  return true;
}

// The first entry for a hash keeps it: a later entry with the same name, or with another name of
// equal hash, gets no record and cannot be found by name. A null name counts as an empty one.
uint32_t TRETextureAtlas::AddNameToLookup(const char* name, TRETextureAtlasColumn* entry) {
  const uint32_t hash = HashStringDjb2(name ? name : "");
  for (const LookupRecord& record : lookup_)
    if (record.hash == hash && record.second == 0) return hash;
  if (lookup_.size() == lookup_.capacity()) lookup_.reserve(lookup_.size() + 32);
  lookup_.push_back({hash, 0, TERef(entry)});
  // The new record sits at the end, out of order. FindInLookup scans linearly until SortLookup
  // runs again.
  sorted_ = 0;
  return hash;
}

// Orders by second word, then hash. Both bisections in FindInLookup rely on this order, and
// nameHashes_ must stay index for index equal to the start of lookup_.
void TRETextureAtlas::SortLookup() {
  std::sort(lookup_.begin(), lookup_.end(), [](const LookupRecord& a, const LookupRecord& b) {
    return a.second != b.second ? a.second < b.second : a.hash < b.hash;
  });
  // Names (second word 0) sort first; their hashes alone, 4 bytes a record
  // in one block, are what a name's bisection reads.
  nameHashes_.clear();
  for (size_t i = 0; i < lookup_.size() && lookup_[i].second == 0; ++i) nameHashes_.push_back(lookup_[i].hash);
  sorted_ = 1;
}

int32_t TRETextureAtlas::FindInLookup(uint32_t hash, uint32_t second) const {
  if (!sorted_) {
    for (size_t i = 0; i < lookup_.size(); ++i)
      if (lookup_[i].hash == hash && lookup_[i].second == second) return static_cast<int32_t>(i);
    return -1;
  }
  // Records with a nonzero second word lie behind all names, so the search starts at
  // nameHashes_.size().
  if (second != 0) {
    size_t low = nameHashes_.size(), high = lookup_.size();
    while (low < high) {
      const size_t middle = (low + high) / 2;
      const LookupRecord& r = lookup_[middle];
      if (r.second < second || (r.second == second && r.hash < hash))
        low = middle + 1;
      else
        high = middle;
    }
    if (low < lookup_.size() && lookup_[low].hash == hash && lookup_[low].second == second)
      return static_cast<int32_t>(low);
    return -1;
  }
  if (nameHashes_.empty()) return -1;
  // Lower bound without branches on the data: the halving follows the
  // comparison through a conditional move, so random names cost no
  // mispredicted jumps.
  const uint32_t* first = nameHashes_.data();
  size_t count = nameHashes_.size();
  // Example with hashes 3, 7, 9 and a search for 7: count goes 3, 2, 1 while first stays on 3,
  // since neither comparison finds a value below 7. The final step then moves first to 7, index 1.
  while (count > 1) {
    const size_t half = count / 2;
    first = first[half] < hash ? first + half : first;
    count -= half;
  }
  first += *first < hash;
  // A hash above all others moves first one past the end, so the bound is tested before the value
  // is read.
  if (first == nameHashes_.data() + nameHashes_.size() || *first != hash) return -1;
  return static_cast<int32_t>(first - nameHashes_.data());
}

bool TRETextureAtlas::FindAtlasImage(const char* name, int32_t* rectangle, uint8_t* rotated) {
  const int32_t index = FindInLookup(HashStringDjb2(name ? name : ""), 0);
  if (index < 0) return false;
  // Records are only ever made from entries (AddNameToLookup).
  auto* entry = static_cast<TRETextureAtlasColumn*>(lookup_[static_cast<size_t>(index)].entry.Get());
  // Marking a hit as used matters in cell mode, where FindBlock may hand out the cells of entries
  // not used.
  entry->used = 1;
  if (rectangle) std::memcpy(rectangle, entry->image, sizeof(entry->image));
  if (rotated) *rotated = entry->rotated;
  return true;
}

TRETextureAtlasColumn* TRETextureAtlas::FindByKey(int64_t key) const {
  // The placeholder keeps the default key -1, which MakeKey(-1, -1) also produces, so it is
  // skipped to avoid being reported as a real hit. The scan is linear over all entries.
  for (int32_t i = 0; i < entries.GetCount(); ++i)
    if (TRETextureAtlasColumn* entry = entries.At(i); entry->key == key && entry != GetPlaceholder()) return entry;
  return nullptr;
}

bool TRETextureAtlas::FindAtlasGlyph(int32_t first, int32_t second, int32_t* rectangle, uint8_t* rotated,
                                     int32_t* extra) {
  TRETextureAtlasColumn* entry = FindByKey(MakeKey(first, second));
  const bool found = entry != nullptr;
  if (found) {
    entry->used = 1;
  } else {
    // On a miss the outputs still get the placeholder's values while the result is false, so a
    // caller can draw something and also knows to insert the glyph. Without a grid or placeholder
    // the outputs stay untouched.
    if (grid_.empty() || !(entry = GetPlaceholder())) return false;
  }
  if (rectangle) std::memcpy(rectangle, entry->image, sizeof(entry->image));
  if (rotated) *rotated = entry->rotated;
  if (extra) {
    extra[0] = entry->extra[0];
    extra[1] = entry->extra[1];
  }
  return found;
}

bool TRETextureAtlas::FindAtlasImageByKey(int32_t first, int32_t second, int32_t* rectangle, uint8_t* rotated) {
  return FindAtlasGlyph(first, second, rectangle, rotated, nullptr);
}

bool TRETextureAtlas::GetAtlasImageSize(int32_t first, int32_t second, int32_t* size) {
  TRETextureAtlasColumn* entry = FindByKey(MakeKey(first, second));
  // Unlike the rectangle lookups, asking for a size does not mark the entry as used.
  if (!entry) entry = GetPlaceholder();
  if (!entry) return false;
  size[0] = entry->fullSize[0];
  size[1] = entry->fullSize[1];
  return true;
}

bool TRETextureAtlas::GetAtlasCellSizes(int32_t* sizes) const {
  sizes[0] = cellWidth;
  sizes[1] = cellHeight;
  sizes[2] = largestWidth;
  sizes[3] = largestHeight;
  // True when each axis has a cell size or a largest size; the four values are written either way.
  return !((cellWidth == 0 && largestWidth == 0) || (cellHeight == 0 && largestHeight == 0));
}

void TRETextureAtlas::SortAtlasEntries() {
  // A glyph's place is fixed by its grid cells, so cell mode neither sorts nor packs.
  if (cellMode) return;
  const int32_t n = entries.GetCount();
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) {
      TRETextureAtlasColumn* a = entries.At(i);
      TRETextureAtlasColumn* b = entries.At(j);
      // Puts the largest short sides first, so shelves are opened by tall entries and lower ones
      // fill their sub-rows. Entries with two counted copies already have their texels in the
      // texture and keep their position.
      if (a->copyCount < 2 && b->copyCount < 2 && a->ShortSide() < b->ShortSide()) {
        // Holds the entry while its slot is overwritten; the list might otherwise drop the last
        // reference before the second SetItem.
        TERef keep(a);
        entries.SetItem(i, b);
        entries.SetItem(j, a);
      }
    }
}

void TRETextureAtlas::PackAtlasRows() {
  if (cellMode) return;
  for (int32_t i = 0; i < entries.GetCount(); ++i) {
    TRETextureAtlasColumn* entry = entries.At(i);
    // Fully copied entries were placed by an earlier layout, and the rows persist between layouts,
    // so new images are added around them.
    if (entry->copyCount >= 2) continue;
    bool placed = false;
    for (int32_t r = 0; r < rows.GetCount() && !placed; ++r)
      placed = static_cast<TRETextureAtlasRow*>(rows.GetItem(r))->InsertIntoRow(entry);
    if (placed) continue;
    const int32_t rowCount = rows.GetCount();
    // Shelves stack downwards without gaps: after one covering y 0 to 31 the next starts at 32.
    // Each opens with the height of the entry that did not fit in the earlier ones.
    const int32_t top = rowCount == 0 ? 0 : static_cast<TRETextureAtlasRow*>(rows.GetItem(rowCount - 1))->bottom + 1;
    const int32_t h = entry->ShortSide();
    if (h <= 0 || static_cast<int64_t>(top) + h - 1 >= height) continue;  // does not fit: not placed
    TERef made;
    made.Adopt(new TRETextureAtlasRow);
    auto* row = made.As<TRETextureAtlasRow>();
    row->atlas = this;
    row->left = 0;
    row->right = width - 1;
    row->top = top;
    row->bottom = top + h - 1;
    row->bottomAgain = row->bottom;
    row->startX = 0;
    row->startY = top;
    row->cursor = -1;
    rows.Add(row);
    row->InsertIntoRow(entry);
  }
}

// Sets the owned area and, within it, the part holding the image. Example for row mode with border
// 1: a 20 x 10 picture gets cell (0, 0, 21, 11) and image (1, 1, 20, 10).
void TRETextureAtlas::PlaceAtlasEntry(TRETextureAtlasColumn* entry, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  entry->cell[0] = x0;
  entry->cell[1] = y0;
  entry->cell[2] = x1;
  entry->cell[3] = y1;
  if (cellWidth == 0 && cellHeight == 0) {
    entry->image[0] = x0 + border;
    entry->image[1] = y0 + border;
    entry->image[2] = x1 - border;
    entry->image[3] = y1 - border;
    return;
  }
  // With cell sizes the image starts at the cell's corner and is cut at its far edge. A 12 x 14
  // glyph copy in one cell at the origin gets image (0, 0, 11, 13).
  int32_t w, h;
  entry->GetSourceSize(&w, &h);
  entry->image[0] = x0;
  entry->image[1] = y0;
  entry->image[2] = std::min(x0 + w - 1, x1);
  entry->image[3] = std::min(y0 + h - 1, y1);
}

TRETexture* TRETextureAtlas::GetAtlasTexture() const { return texture_.As<TRETexture>(); }

TRETextureAtlasColumn* TRETextureAtlas::GetCell(int32_t column, int32_t row) const {
  if (column < 0 || row < 0 || column >= cellsAcross || row >= cellsDown || grid_.empty()) return nullptr;
  return grid_[static_cast<size_t>(row) * cellsAcross + column];
}

HRESULT TRETextureAtlas::CreateAtlasTexture(TREDevice* device) {
  if (width <= 0 || height <= 0) {
    DebugPrintf("Texture atlas '%s': size %d x %d makes no texture\n", 2, GetName().CStr(), width, height);
    return -1;
  }
  TRETextureRequest request;
  request.width = width;
  request.height = height;
  // CopyAtlasEntry writes four bytes a texel when colour is set and one otherwise, so the format
  // and that choice must change together.
  request.format = colour ? 5 : 24;
  request.levels = 1;
  request.usage = dynamicTexture ? 8 : 0;
  const HRESULT result = device->CreateTexture(texture_, request);
  if (result < 0) return result;
  device->SetTextureFilter(0, 0);
  device->SetTextureMipFilter(0, cellMode ? 0 : 2);
  if (!cellMode) return 0;
  // The placeholder: a 16 x 16 check of 80 and 255 in cell (0, 0), drawn
  // for glyphs not in the cache.
  TERef made;
  made.Adopt(new TRETextureAtlasColumn);
  auto* entry = made.As<TRETextureAtlasColumn>();
  entry->atlas = this;
  entry->hasPixels = 1;
  entry->pixels.width = entry->pixels.rows = kCellSize;
  entry->pixels.format = 5;
  entry->pixels.pitch = kCellSize * 4;
  entry->pixels.bytes.resize(kCellSize * kCellSize * 4);
  for (int32_t y = 0; y < kCellSize; ++y)
    for (int32_t x = 0; x < kCellSize; ++x) {
      // Makes squares of 4 x 4 texels: (0, 0) gives 80, (4, 0) gives 255 and (4, 4) gives 80
      // again.
      const uint8_t v = ((x / 4 + y / 4) & 1) ? 255 : 80;
      uint8_t* texel = entry->pixels.bytes.data() + (y * kCellSize + x) * 4;
      texel[0] = 255;
      texel[1] = texel[2] = texel[3] = v;
    }
  entry->extra[0] = entry->extra[1] = 2048;
  placeholder_ = entry;
  // Cell (0, 0) is free for this because FindBlock skips it.
  if (!grid_.empty()) grid_[0] = entry;
  // UploadAtlas creates the texture before it walks the entries, so the placeholder is copied in
  // that same pass.
  entries.Add(entry);
  PlaceAtlasEntry(entry, 0, 0, cellWidth - 1, cellHeight - 1);
  return 0;
}

bool TRETextureAtlas::CopyAtlasEntry(TRETextureAtlasColumn* entry, const TRESurfaceRecord& target) {
  if (entry->copyCount > 1) return true;
  const int32_t* c = entry->cell;
  // Rectangles may come from a stream, so they are tested against the target before any texel is
  // written. Bounds are inclusive, hence >= for the far edges.
  if (c[0] < 0 || c[1] < 0 || c[2] >= target.width || c[3] >= target.height || c[0] > c[2] || c[1] > c[3]) {
    DebugPrintf("Texture atlas '%s': entry '%s' at (%d, %d, %d, %d) lies outside the atlas; not copied\n", 2,
                GetName().CStr(), entry->name.CStr(), c[0], c[1], c[2], c[3]);
    return false;
  }
  // An entry is finished at count 2. A static texture gets there in one copy, while a dynamic one
  // needs two separate uploads.
  entry->copyCount += dynamicTexture ? 1 : 2;
  int32_t sw, sh;
  entry->GetSourceSize(&sw, &sh);
  TREImage* picture = IsPicture(entry->source.Get()) ? entry->source.As<TREImage>() : nullptr;
  const bool hasSize = sw > 0 && sh > 0;
  const TREAtlasPixels& copy = entry->pixels;
  const bool fromCopy = entry->hasPixels && !copy.bytes.empty() && !entry->source.Get();
  // Paired with ReleaseUse after the loops, so the picture stays in use while GetPixelColour reads
  // it; a return added between them would break the pairing.
  if (picture) picture->AddUse();
  const int32_t texelBytes = colour ? 4 : 1;
  // Walks the whole cell and not just the image, so the border is filled too.
  for (int32_t y = c[1]; y <= c[3]; ++y) {
    uint8_t* row = target.pixels + static_cast<int64_t>(y) * target.pitch;
    for (int32_t x = c[0]; x <= c[2]; ++x) {
      uint8_t* texel = row + static_cast<int64_t>(x) * texelBytes;
      // Blue, green, red, alpha in colour mode; alpha alone otherwise.
      uint8_t a = 0, r = 255, g = 0, b = 255;
      if (hasSize) {
        int32_t sx = x - entry->image[0], sy = y - entry->image[1];
        // For a 10 x 30 picture lying on its side, the atlas texel at offset (25, 4) reads source
        // texel (4, 25).
        if (entry->rotated) std::swap(sx, sy);
        // Decides what the border shows. One texel left of an 8 wide image sx is -1: wrapping
        // gives 7, the opposite edge, and clamping gives 0, the nearest edge. The remainder of a
        // negative number is negative in C++, hence the added sw and sh.
        if (entry->wrap) {
          sx %= sw;
          sy %= sh;
          if (sx < 0) sx += sw;
          if (sy < 0) sy += sh;
        } else {
          sx = std::clamp(sx, 0, sw - 1);
          sy = std::clamp(sy, 0, sh - 1);
        }
        if (fromCopy) {
          const uint8_t* s = copy.bytes.data() + static_cast<int64_t>(sy) * copy.pitch +
                             static_cast<int64_t>(sx) * copy.BytesPerTexel();
          if (copy.format == 5) {
            a = s[0];
            r = s[1];
            g = s[2];
            b = s[3];
          } else {
            a = s[0];
            // One-byte pixels carry only coverage; the colour becomes white wherever there is some
            // and black where there is none.
            r = g = b = s[0] == 0 ? 0 : 255;
          }
        } else if (picture) {
          float rgba[4];
          picture->GetPixelColour(sx, sy, rgba);
          r = static_cast<uint8_t>(255.0f * rgba[0]);
          g = static_cast<uint8_t>(255.0f * rgba[1]);
          b = static_cast<uint8_t>(255.0f * rgba[2]);
          a = static_cast<uint8_t>(255.0f * rgba[3]);
        }
      }
      if (colour) {
        texel[0] = b;
        texel[1] = g;
        texel[2] = r;
        texel[3] = a;
      } else {
        texel[0] = a;
      }
    }
  }
  if (picture) picture->ReleaseUse();
  return true;
}

HRESULT TRETextureAtlas::UploadAtlas(TREDevice* device) {
  if (!GetAtlasTexture()) {
    const HRESULT made = CreateAtlasTexture(device);
    if (made < 0) return made;
  }
  TRETexture* texture = GetAtlasTexture();
  TRESurfaceRecord target;
  HRESULT result = texture->Lock(&target, 0);
  if (result < 0) return result;
  // A texture may be larger than requested. Narrowing the record to the atlas size makes
  // CopyAtlasEntry test rectangles against the atlas itself.
  if (target.pixels && target.width >= width && target.height >= height) {
    target.width = width;
    target.height = height;
    for (int32_t i = 0; i < entries.GetCount(); ++i)
      if (entries.At(i)->copyCount < 2) CopyAtlasEntry(entries.At(i), target);
  }
  // Runs after every successful Lock, also when nothing was copied.
  return texture->Unlock(&target, 0);
}

HRESULT TRETextureAtlas::EnsureAtlasLayout(TREDevice* device, bool clearUsed) {
  if (!device) return -1;
  HRESULT result = 0;
  if (!layoutValid) {
    // Restores the bisection order before the entries are placed. Packing must follow sorting, and
    // the upload must follow packing because it reads the rectangles packing writes.
    if (!sorted_) SortLookup();
    SortAtlasEntries();
    PackAtlasRows();
    result = UploadAtlas(device);
    layoutValid = 1;
  }
  // Starts a new period of use: glyphs not looked up from here on may be evicted by
  // InsertAtlasGlyph. It happens even when the layout was already valid.
  if (clearUsed)
    for (int32_t i = 0; i < entries.GetCount(); ++i) entries.At(i)->used = 0;
  return result;
}

void TRETextureAtlas::InvalidateAtlas() {
  // Glyphs keep their cells, so resetting the counts only has their texels written again. In row
  // mode a reset count would make PackAtlasRows place the entry a second time.
  if (cellMode)
    for (int32_t i = 0; i < entries.GetCount(); ++i) entries.At(i)->copyCount = 0;
  layoutValid = 0;
}

HRESULT TRETextureAtlas::BindAtlasTexture(TREDevice* device) {
  if (!device) return -1;
  TRETexture* texture = GetAtlasTexture();
  HRESULT result = 0;
  // Skips the call when the texture is already bound at stage 0. Each later step runs only if the
  // ones before succeeded.
  if (device->stages[0].texture != texture) result = device->SetTexture(0, texture);
  if (result >= 0) result = device->SetTextureFilter(0, 1);
  if (result >= 0) result = device->SetTextureMipFilter(0, cellMode ? 0 : 2);
  return result;
}

void TRETextureAtlas::InitAtlasCells() {
  grid_.clear();
  cellWidth = cellHeight = largestWidth = largestHeight = kCellSize;
  // Only whole cells count: 256 x 128 gives 16 across and 8 down, and a width of 250 gives 15 with
  // the rest left unused.
  cellsAcross = std::max(width, 0) / kCellSize;
  cellsDown = std::max(height, 0) / kCellSize;
  cellCount = cellsAcross * cellsDown;
  multiCell = 1;
  cellMode = 1;
  grid_.assign(static_cast<size_t>(cellCount), nullptr);
  // A placeholder made earlier with the texture gets its cell back in the new grid.
  if (TRETextureAtlasColumn* placeholder = GetPlaceholder(); placeholder && cellCount > 0) grid_[0] = placeholder;
}

// Searches top to bottom, left to right for n x m cells. Pass 1 accepts empty cells only; later
// passes also accept cells of entries whose used flag is clear. A block larger than the grid is
// never found.
bool TRETextureAtlas::FindBlock(int32_t pass, int32_t n, int32_t m, int32_t* column, int32_t* row) const {
  for (int32_t j = 0; j + m <= cellsDown; ++j)
    for (int32_t k = 0; k + n <= cellsAcross; ++k) {
      // Reserved for the placeholder. Blocks extend right and down, so one starting anywhere else
      // cannot cover it.
      if (j == 0 && k == 0) continue;
      bool free = true;
      for (int32_t y = j; y < j + m && free; ++y)
        for (int32_t x = k; x < k + n && free; ++x) {
          const TRETextureAtlasColumn* held = grid_[static_cast<size_t>(y) * cellsAcross + x];
          free = held == nullptr || (pass >= 2 && !held->used);
        }
      if (free) {
        *column = k;
        *row = j;
        return true;
      }
    }
  return false;
}

// Empties all cells of the entry, also those outside the block being filled, before the list drops
// its reference; the grid would otherwise keep pointing at a freed entry.
void TRETextureAtlas::RemoveEntry(TRETextureAtlasColumn* entry) {
  for (TRETextureAtlasColumn*& cell : grid_)
    if (cell == entry) cell = nullptr;
  if (entry == GetPlaceholder()) placeholder_.ReleaseRef();
  entries.Remove(entry);
}

TREAtlasBitmap ShrinkAtlasBitmap(const TREAtlasBitmap& bitmap, int32_t targetWidth, int32_t targetRows,
                                 std::vector<uint8_t>* out) {
  const int32_t bytes = bitmap.format == 5 ? 4 : 1;
  // The target is clamped to the source size, so the bitmap is never enlarged.
  const int32_t w = std::clamp(targetWidth, 0, bitmap.width), h = std::clamp(targetRows, 0, bitmap.rows);
  TREAtlasBitmap shrunk = bitmap;
  shrunk.width = w;
  shrunk.rows = h;
  shrunk.pitch = w * bytes;
  out->assign(static_cast<size_t>(w) * h * bytes, 0);
  // The result points into out, which must stay alive and unchanged while the result is in use.
  shrunk.pixels = out->data();
  if (w == 0 || h == 0 || !bitmap.pixels || bitmap.noCopy) return shrunk;
  const float scaleX = std::min(static_cast<float>(w) / static_cast<float>(bitmap.width), 1.0000001f);
  const float scaleY = std::min(static_cast<float>(h) / static_cast<float>(bitmap.rows), 1.0000001f);
  std::vector<uint32_t> sums(out->size(), 0), counts(static_cast<size_t>(w) * h, 0);
  for (int32_t y = 0; y < bitmap.rows; ++y) {
    // Each source texel is added to the one target texel it falls on. Shrinking 28 rows to 14
    // scales by 0.5, so rows 0 and 1 land on 0, and 26 and 27 on 13. The min guards against
    // rounding past the last row.
    const int32_t dy = std::min(static_cast<int32_t>(static_cast<float>(y) * scaleY), h - 1);
    const uint8_t* s = bitmap.pixels + static_cast<int64_t>(y) * bitmap.pitch;
    for (int32_t x = 0; x < bitmap.width; ++x) {
      const int32_t dx = std::min(static_cast<int32_t>(static_cast<float>(x) * scaleX), w - 1);
      const size_t at = static_cast<size_t>(dy) * w + dx;
      ++counts[at];
      for (int32_t c = 0; c < bytes; ++c) sums[at * bytes + c] += s[x * bytes + c];
    }
  }
  for (size_t i = 0; i < counts.size(); ++i)
    for (int32_t c = 0; c < bytes; ++c)
      (*out)[i * bytes + c] = counts[i] ? static_cast<uint8_t>(sums[i * bytes + c] / counts[i]) : 0;
  return shrunk;
}

bool TRETextureAtlas::InsertAtlasGlyph(int32_t glyphIndex, int32_t size, const TREAtlasBitmap& given,
                                       const int32_t* extra) {
  if (!cellMode || cellWidth <= 0 || cellHeight <= 0 || grid_.empty()) return false;
  const int32_t bytes = given.format == 5 ? 4 : 1;
  // The bitmap comes from the font library: sizes and rows must describe
  // memory it holds.
  if (given.width < 0 || given.rows < 0 || given.width > kLargestBitmapSide || given.rows > kLargestBitmapSide ||
      (!given.noCopy && given.width > 0 && given.rows > 0 &&
       (!given.pixels || given.pitch < given.width * bytes)))
    return false;
  TREAtlasBitmap bitmap = given;
  int32_t n = 1, m = 1;
  if (multiCell) {
    // Rounds up after adding a border texel on each side. With 16 wide cells, a width of 14 needs
    // (14 + 2 + 15) / 16 = 1 cell and a width of 15 needs 2.
    n = (bitmap.width + 2 + cellWidth - 1) / cellWidth;
    m = (bitmap.rows + 2 + cellHeight - 1) / cellHeight;
  }
  int32_t column = 0, row = 0;
  // Declared out here because bitmap.pixels may point into it until the copy below is done.
  std::vector<uint8_t> shrunkBytes;
  // Tries empty cells first, then evicts unused glyphs, and only then settles for a single cell
  // with the glyph shrunk to at most 14 x 14 texels, which leaves room for its border.
  if (!FindBlock(1, n, m, &column, &row) && !FindBlock(2, n, m, &column, &row)) {
    n = m = 1;
    if (!FindBlock(3, 1, 1, &column, &row)) return false;
    if (bitmap.width > cellWidth - 2 || bitmap.rows > cellHeight - 2)
      bitmap = ShrinkAtlasBitmap(bitmap, cellWidth - 2, cellHeight - 2, &shrunkBytes);
  }
  TERef made;
  made.Adopt(new TRETextureAtlasColumn);
  auto* entry = made.As<TRETextureAtlasColumn>();
  entry->atlas = this;
  // Lookups must pass the size first and the glyph index second. A key already cached is not
  // checked for here, and FindByKey would go on returning the earlier entry.
  entry->key = MakeKey(size, glyphIndex);
  entry->hasPixels = 1;
  TREAtlasPixels& copy = entry->pixels;
  copy.width = bitmap.width + 2;
  copy.rows = bitmap.rows + 2;
  copy.format = bitmap.format;
  copy.pitch = copy.width * bytes;
  if (!bitmap.noCopy) {
    // Zero-filled, so the one-texel frame stays empty when the rows are copied in one texel right
    // and one down. A noCopy bitmap leaves the bytes empty.
    copy.bytes.assign(static_cast<size_t>(copy.pitch) * copy.rows, 0);
    for (int32_t y = 0; y < bitmap.rows && bitmap.width > 0; ++y)
      std::memcpy(copy.bytes.data() + static_cast<size_t>(y + 1) * copy.pitch + bytes,
                  bitmap.pixels + static_cast<int64_t>(y) * bitmap.pitch, static_cast<size_t>(bitmap.width) * bytes);
  }
  if (extra) {
    entry->extra[0] = extra[0];
    entry->extra[1] = extra[1];
  }
  // Keeps the size before any shrinking, so GetAtlasImageSize reports the glyph's true size even
  // when a smaller copy is stored.
  entry->fullSize[0] = given.width;
  entry->fullSize[1] = given.rows;
  PlaceAtlasEntry(entry, column * cellWidth, row * cellHeight, (column + n) * cellWidth - 1,
                  (row + m) * cellHeight - 1);
  entries.Add(entry);
  for (int32_t y = row; y < row + m; ++y)
    for (int32_t x = column; x < column + n; ++x) {
      TRETextureAtlasColumn*& cell = grid_[static_cast<size_t>(y) * cellsAcross + x];
      // A block found in pass 2 or 3 may still hold other glyphs. Each is removed whole, and a
      // glyph spanning several of these cells is gone after the first, leaving the others null.
      if (cell && cell != entry) RemoveEntry(cell);
      cell = entry;
    }
  layoutValid = 0;
  return true;
}

// ---- Debug view ----------------------------------------------------------------------

void SetAtlasDebugNumber(int32_t number) { debugAtlasNumber = number; }

int32_t GetAtlasCount() { return static_cast<int32_t>(Atlases().size()); }

// Indexes close up when an atlas is destroyed, so the same number can later mean another atlas.
TRETextureAtlas* GetAtlasAt(int32_t index) {
  if (index < 0 || index >= GetAtlasCount()) return nullptr;
  return Atlases()[static_cast<size_t>(index)];
}

HRESULT DrawAtlasDebug(TREDevice* device) {
  if (debugAtlasNumber == 0 || !device) return 0;
  TRETextureAtlas* atlas = GetAtlasAt(debugAtlasNumber - 1);
  if (!atlas || atlas->width <= 0) return 0;
  HRESULT result = atlas->BindAtlasTexture(device);
  // Scales the height to a width of 400: a 512 x 256 atlas is drawn 200 high. The width test above
  // also prevents a division by zero.
  const int32_t h = 400 * atlas->height / atlas->width;
  TRERectangleRecord record;
  record.vertexProgram = FindVertexShaderName("Overlay");
  // The atlas itself, then a strip 5 wide along its right edge and one 5 high below it, marking
  // its extent.
  const int32_t rectangles[3][4] = {{0, 0, 400, h}, {400, 0, 405, h}, {0, h, 400, h + 5}};
  for (int32_t i = 0; i < 3 && result >= 0; ++i) {
    // Both strips are drawn without a texture, so it is unbound once, after the atlas has been
    // drawn.
    if (i == 1) result = device->SetTexture(0, nullptr);
    record.left = rectangles[i][0];
    record.top = rectangles[i][1];
    record.right = rectangles[i][2];
    record.bottom = rectangles[i][3];
    if (result >= 0) result = device->DrawRectangle(record);
  }
  return result;
}
