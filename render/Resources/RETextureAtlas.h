// The texture atlas as the fonts use it: a glyph cache in cell mode. The
// atlas is divided into cells; a glyph bitmap with a 2-pixel border takes
// the smallest block of whole cells around it, found first-fit. Entries are
// keyed by a 64-bit number (for glyphs: pixel size in the high word, glyph
// index in the low word) and carry two numbers for their owner. Lookups mark
// entries used; when no block is free, the entries not marked used are
// evicted and the search runs once more.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObjectList.h"
#include "render/Resources/RETextureResource.h"

class TRETextureAtlas;

// One image in the atlas.
class TRETextureAtlasColumn : public TEObject {
  TE_CLASS_INFO(TRETextureAtlasColumn, TEObject, 0x411502)

 public:
  int64_t key = -1;
  // Cells owned (left, top, right, bottom; exclusive) and where the image's
  // texels are (x0, y0, x1, y1; exclusive), in texels.
  int32_t cell[4] = {0, 0, 0, 0};
  int32_t image[4] = {0, 0, 0, 0};
  uint8_t used = 1;
  int32_t extra[2] = {16, 16};
};

// A shelf of the atlas's row mode (not used by the glyph cache).
class TRETextureAtlasRow : public TEObject {
  TE_CLASS_INFO(TRETextureAtlasRow, TEObject, 0x411501)
};

// An 8-bit glyph bitmap: rows of `pitch` bytes.
struct TREGlyphBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  const uint8_t* pixels = nullptr;
};

class TRETextureAtlas : public TRETextureResource {
  TE_CLASS_INFO(TRETextureAtlas, TRETextureResource, 0x411500)

 public:
  TRETextureAtlas() = default;
  ~TRETextureAtlas() override;

  // Cell mode over width x height texels in cells of cellWidth x cellHeight;
  // drops every entry. -1 for sizes that are not positive.
  HRESULT Initialize(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight);
  // The entry of the key, marked used, its two numbers handed out; null when
  // absent.
  TRETextureAtlasColumn* Lookup(int64_t key, int32_t* first, int32_t* second);
  // Copies the bitmap into free cells under the key with the two numbers.
  // The new entry; null when it cannot be placed even after evicting.
  TRETextureAtlasColumn* AddGlyph(int64_t key, const TREGlyphBitmap& bitmap, int32_t first, int32_t second);
  void ClearUsedMarks();

  int32_t GetEntryCount() const { return entries_.GetCount(); }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  // The atlas's 8-bit texels, rows of GetWidth bytes.
  const uint8_t* GetTexels() const { return texels_.data(); }

  // Makes a key from the two numbers.
  static int64_t MakeKey(int32_t high, int32_t low) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | static_cast<uint32_t>(low));
  }

 private:
  bool FindCells(int32_t across, int32_t down, int32_t* x, int32_t* y) const;
  void MarkCells(const TRETextureAtlasColumn& entry, int32_t owner);
  void Evict();

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t cellWidth_ = 16;
  int32_t cellHeight_ = 16;
  int32_t cellsAcross_ = 0;
  int32_t cellsDown_ = 0;
  std::vector<uint8_t> occupied_;  // one byte a cell
  std::vector<uint8_t> texels_;
  TEObjectList entries_;
  // The entries by key, sorted, for the lookups.
  struct Keyed {
    int64_t key;
    TRETextureAtlasColumn* entry;
  };
  std::vector<Keyed> index_;
};

void RegisterTextureAtlasClasses();
