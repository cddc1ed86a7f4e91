// The texture atlas: a texture resource whose texels are assembled at run
// time from many small images. Two modes:
// - row mode (the interface toolkit): pictures and textures are registered
//   under their names, laid out once into shelves (rows split into sub-rows)
//   when the layout is needed, copied into the texture, and found by the
//   djb2 hash of their name through a lookup sorted once;
// - cell mode (the fonts): a grid of 16 x 16 cells caching rendered glyphs
//   keyed by (size, glyph index); a glyph not in the cache is inserted,
//   evicting glyphs not used since the used flags were last cleared when the
//   grid is full. Cell (0, 0) holds a placeholder drawn for missing glyphs.
// Every atlas is kept in a process-wide list for the debug view. Main
// thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "render/Resources/RETextureResource.h"

class TREDevice;
class TRETexture;
struct TRESurfaceRecord;
class TRETextureAtlas;

// A bitmap handed to the atlas (the font library's glyph bitmap record):
// rows of `pitch` bytes; format 5 is four bytes a texel in the order alpha,
// red, green, blue, any other one byte (coverage or alpha). With noCopy set
// the pixels are not copied.
struct TREAtlasBitmap {
  int32_t rows = 0;
  int32_t width = 0;
  int32_t pitch = 0;
  const uint8_t* pixels = nullptr;
  uint16_t grays = 0;
  uint8_t format = 0;
  int32_t noCopy = 0;
};

// An atlas entry's own pixels (cell mode), same layout as the bitmap.
struct TREAtlasPixels {
  int32_t rows = 0;
  int32_t width = 0;
  int32_t pitch = 0;
  std::vector<uint8_t> bytes;  // empty: no pixels
  uint8_t format = 0;
  int32_t BytesPerTexel() const { return format == 5 ? 4 : 1; }
};

// One image in the atlas. Rectangles are inclusive texel bounds (left, top,
// right, bottom).
class TRETextureAtlasColumn : public TEObject {
  TE_CLASS_INFO(TRETextureAtlasColumn, TEObject, 0x411502)

 public:
  // 20 name (default "-"), 21 image rectangle, 22 cell rectangle (blocks of
  // four integers), 23 rotated flag, 24 full size (two integers).
  void SerializeFields(TEStorageStream* stream) override;

  // Width and height of the source (texture, image or own pixels).
  void GetSourceSize(int32_t* w, int32_t* h) const;
  // Packing width and height: the source's, with the row-mode border on
  // each side, clamped to the cell sizes where the atlas has them.
  void GetPackingSize(int32_t* w, int32_t* h) const;
  int32_t ShortSide() const;
  int32_t LongSide() const;

  TRETextureAtlas* atlas = nullptr;
  int32_t cell[4] = {0, 0, 0, 0};   // owned area, border included
  int32_t image[4] = {0, 0, 0, 0};  // where the image's texels are
  TERef source;                     // TRETexture, TREPicture16 or TREPicture32
  TREAtlasPixels pixels;  // cell mode: the entry's own copy (when hasPixels)
  uint8_t hasPixels = 0;
  int64_t key = -1;                  // -1: registered by name
  uint8_t wrap = 0;
  uint8_t rotated = 0;
  int32_t copyCount = 0;
  uint8_t used = 1;
  int32_t fullSize[2] = {1, 1};
  TEString name;
  int32_t extra[2] = {16, 16};
};

class TRETextureAtlasColumnList : public TEObjectList {
  TE_CLASS_INFO(TRETextureAtlasColumnList, TEObjectList, 0x411503)

 public:
  TRETextureAtlasColumn* At(int32_t i) const { return static_cast<TRETextureAtlasColumn*>(GetItem(i)); }
};

// A shelf of row mode: inclusive rectangle, a cursor at the last x used, the
// entries placed in it and, once split, its sub-rows.
class TRETextureAtlasRow : public TEObject {
  TE_CLASS_INFO(TRETextureAtlasRow, TEObject, 0x411501)

 public:
  // Places the entry in this row or one of its sub-rows; false when it does
  // not fit.
  bool InsertIntoRow(TRETextureAtlasColumn* entry);

  TRETextureAtlas* atlas = nullptr;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t startX = 0, startY = 0;
  int32_t cursor = -1;
  int32_t bottomAgain = 0;
  TEObjectList entries;
  TEObjectList subRows;
};

class TRETextureAtlas : public TRETextureResource {
  TE_CLASS_INFO(TRETextureAtlas, TRETextureResource, 0x411500)

 public:
  // Joins the process-wide list.
  TRETextureAtlas();
  // Leaves the list; frees the grid and the lookup, releases the
  // placeholder, rows and entries, then the texture.
  ~TRETextureAtlas() override;

  // The resource's fields, then 40 width, 41 height, 45 the entries. A
  // reader enters the entries' names in the lookup, sorts it and marks the
  // layout valid; entries whose stored rectangles leave the atlas are kept
  // but never copied.
  void SerializeFields(TEStorageStream* stream) override;

  // Row mode: registers a texture or a picture that keeps its pixels under
  // its resource name; false for anything else.
  bool AddAtlasImage(TEObject* image);
  // The name's hash, entered unless present already.
  uint32_t AddNameToLookup(const char* name, TRETextureAtlasColumn* entry);
  void SortLookup();
  // The record index of (hash, second), or -1.
  int32_t FindInLookup(uint32_t hash, uint32_t second) const;
  // The entry of the name, marked used: its image rectangle and rotated flag.
  bool FindAtlasImage(const char* name, int32_t* rectangle, uint8_t* rotated);
  // The entry of the key (first in the high word): rectangle and rotated
  // flag, true; else the placeholder's rectangle with false.
  bool FindAtlasImageByKey(int32_t first, int32_t second, int32_t* rectangle, uint8_t* rotated);
  // As FindAtlasImageByKey, also handing out the two extra integers.
  bool FindAtlasGlyph(int32_t first, int32_t second, int32_t* rectangle, uint8_t* rotated, int32_t* extra);
  // The full size of the key's entry, or of the placeholder; false without
  // either.
  bool GetAtlasImageSize(int32_t first, int32_t second, int32_t* size);
  // Cell width, cell height, largest width, largest height.
  bool GetAtlasCellSizes(int32_t* sizes) const;
  // When the layout is not valid: sorts, packs (row mode), uploads to the
  // device's texture and marks it valid. Clears the used flags when asked.
  // -1 without a device.
  HRESULT EnsureAtlasLayout(TREDevice* device, bool clearUsed);
  // Forces a full copy at the next EnsureAtlasLayout.
  void InvalidateAtlas();
  HRESULT BindAtlasTexture(TREDevice* device);
  // Cell mode: 16 x 16 cells over the atlas, an empty grid.
  void InitAtlasCells();
  // Cell mode: caches the bitmap under (size, glyph index); false when no
  // cells can be found even for a shrunk glyph.
  bool InsertAtlasGlyph(int32_t glyphIndex, int32_t size, const TREAtlasBitmap& bitmap, const int32_t* extra);

  // Pieces of the layout, public for the debug tools and tests.
  void SortAtlasEntries();
  void PackAtlasRows();
  void PlaceAtlasEntry(TRETextureAtlasColumn* entry, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  HRESULT UploadAtlas(TREDevice* device);

  int32_t GetEntryCount() const { return entries.GetCount(); }
  TRETextureAtlasColumn* GetEntry(int32_t i) const { return entries.At(i); }
  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  TRETexture* GetAtlasTexture() const;
  TRETextureAtlasColumn* GetPlaceholder() const { return placeholder_.As<TRETextureAtlasColumn>(); }
  // The entry in grid cell (column, row), or null.
  TRETextureAtlasColumn* GetCell(int32_t column, int32_t row) const;
  bool IsLayoutValid() const { return layoutValid != 0; }

  static int64_t MakeKey(int32_t high, int32_t low) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | static_cast<uint32_t>(low));
  }

  TRETextureAtlasColumnList entries;
  int32_t width = 0;
  int32_t height = 0;
  TEObjectList rows;
  int32_t border = 0;
  uint8_t layoutValid = 1;
  uint8_t cellMode = 0;
  uint8_t multiCell = 0;
  int32_t cellCount = 0, cellsAcross = 0, cellsDown = 0;
  int32_t cellWidth = 0, cellHeight = 0, largestWidth = 0, largestHeight = 0;
  uint8_t dynamicTexture = 0;
  uint8_t colour = 1;
  TEObject* owner = nullptr;
  float blur = 0.0f;  // a font's glyph blur: drawn with the blurred text program when above 0

 private:
  struct LookupRecord {
    uint32_t hash;
    uint32_t second;
    TERef entry;
  };
  bool CopyAtlasEntry(TRETextureAtlasColumn* entry, const TRESurfaceRecord& target);
  HRESULT CreateAtlasTexture(TREDevice* device);
  TRETextureAtlasColumn* FindByKey(int64_t key) const;
  bool FindBlock(int32_t pass, int32_t n, int32_t m, int32_t* column, int32_t* row) const;
  void RemoveEntry(TRETextureAtlasColumn* entry);

  std::vector<TRETextureAtlasColumn*> grid_;  // cellsDown x cellsAcross, not counted
  TERef placeholder_;
  TERef texture_;
  std::vector<LookupRecord> lookup_;
  std::vector<uint32_t> nameHashes_;  // hashes of the sorted lookup's first records, those of second word 0
  uint8_t sorted_ = 1;
};

// Shrinks the bitmap to at most the target size by averaging, into `out`
// (which the returned descriptor reads).
TREAtlasBitmap ShrinkAtlasBitmap(const TREAtlasBitmap& bitmap, int32_t targetWidth, int32_t targetRows,
                                 std::vector<uint8_t>* out);

// Debug view: 0 off, else the atlas of that number (1 the first made) is
// drawn at the top left by DrawAtlasDebug.
void SetAtlasDebugNumber(int32_t number);
HRESULT DrawAtlasDebug(TREDevice* device);
// The atlases alive, in the order they were made.
int32_t GetAtlasCount();
TRETextureAtlas* GetAtlasAt(int32_t index);
