// The minimap manager's image: turns the explored mask into the fog texture
// the minimap displays combine with the map picture (a 256 x 256 target,
// 2 x 2 texels a cell, drawn with the brush texture: in full after a change
// of minimap, else only the newly explored cells), and for the automatic
// minimap generates the map picture from the terrain.
//
// Main thread only; the entity's state arrives through its view.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Entity/Scene/Minimap.h"
#include "game/Menus/Play/MinimapDisplays.h"
#include "kz/Entity/KZImage.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REStateRecord.h"

class TKZTerrainData;
class TREDevice;
class TRERenderTarget;
class TRETexture;
class TScannerRS;

// Colours of the generated picture (engine colours: red in the lowest byte,
// stored in the texels as bytes in that order).
struct TMinimapPictureColours {
  uint32_t water = 0xFFFACE87;
  uint32_t inaccessibleTerrain = 0xFF000000;
  uint32_t inaccessibleWater = 0xFF8B4E10;
};

class TMinimapManagerI : public TKZImage, public IMinimapImage, public IMinimapSource {
  TE_CLASS_INFO(TMinimapManagerI, TKZImage, 0x46BBF1)

 public:
  static constexpr int32_t kFogSize = 256;
  static constexpr int32_t kPictureSize = 1024;
  static constexpr int32_t kBatchCells = 128;
  static constexpr int32_t kBatchVertices = kBatchCells * 6;  // 768
  static constexpr const char* kFogTargetName = "Minimap";
  static constexpr const char* kBrushName = "[MINIMAP]TX\\2";

  TMinimapManagerI();
  ~TMinimapManagerI() override;

  // Finds the brush, resets the fog state and allocates the vertex buffer.
  void EnterScene(TKZScene* scene) override;
  void LeaveScene() override;
  void TakeMinimapSnapshot(const TMinimapSnapshot& snapshot, TEObject* mapTexture) override;

  // Once a frame: the generated picture when due, then the fog (created and
  // drawn in full, redrawn in full after a change, or the new cells).
  virtual HRESULT RenderTextures(TREDevice* device);
  virtual HRESULT DrawFog(TREDevice* device, bool full, bool clear);
  // Device reset: the fog state's programs again, the target released so
  // the next frame makes and draws it anew. 0.
  HRESULT ResetFogTarget();
  // Device objects go: the map texture reference, the generated picture and
  // the fog target.
  void ReleaseDeviceTextures();

  // Makes the picture from the terrain (2 x 2 texels a metre); the terrain
  // data is read by the caller's lock.
  HRESULT GeneratePicture(TREDevice* device, const TKZTerrainData& terrain, const TMinimapPictureColours& colours);

  TRERenderTarget* GetFogTarget() const;
  TRETexture* GetGeneratedTexture() const;
  const TMinimapMask& GetMask() const { return mask_; }
  // What the minimap displays read (IMinimapSource).
  TRETexture* GetMapTexture() const override { return mapTexture_; }
  int32_t GetSelectedQuest() const override { return selectedQuest_; }
  bool IsCellExplored(int32_t x, int32_t z) const override { return mask_.IsExplored(x, z); }
  TEVector2 GetMapOffset() const override {
    return {static_cast<float>(mapOffset_[0]), static_cast<float>(mapOffset_[1])};
  }
  TRETexture* GetFogTexture() const override;
  int32_t GetCurrentIndex() const { return currentIndex_; }
  bool IsAutomatic() const { return automatic_ != 0; }
  const int32_t* GetMapSize() const { return mapSize_; }
  // Where the scene's world is read from (tests give their own); null: the
  // scene's core.
  void SetTerrainSource(const TKZTerrainData* terrain, const TMinimapPictureColours* colours) {
    terrainSource_ = terrain;
    coloursSource_ = colours;
  }
  void SetBrush(TRETexture* brush) { brushTexture_ = brush; }

 private:
  // The six vertices of the cell at the buffer position.
  void WriteCell(int32_t at, int32_t x, int32_t z) const;
  bool GenerateFromScene(TREDevice* device);

  int32_t playerIndex_ = -1;
  int32_t currentIndex_ = -1;
  TERef generatedTexture_;
  TRETexture* mapTexture_ = nullptr;  // the view's texture or the generated one; not counted
  TERef viewTexture_;                 // the view's current map texture
  int32_t mapOffset_[2] = {0, 0};
  int32_t mapSize_[2] = {0, 0};
  TMinimapMask mask_;
  std::vector<TMinimapCell> newCells_;
  TERef fogTarget_;
  TREInputVertex* vertices_ = nullptr;  // kBatchVertices, thread heap
  TERef brushResource_;
  TRETexture* brushTexture_ = nullptr;  // the brush's first texture; held by brushHeld_
  TERef brushHeld_;
  int32_t changeCounter_ = 0;
  int32_t drawnCounter_ = -1;
  TRERenderStateRecord fogState_{};
  TRERenderStateRecord defaultState_{};
  int32_t selectedQuest_ = 0;
  uint8_t automatic_ = 0;
  TKZScene* scene_ = nullptr;  // not counted
  const TKZTerrainData* terrainSource_ = nullptr;
  const TMinimapPictureColours* coloursSource_ = nullptr;
};

// The scene's device events for every minimap image of its selection: reset
// stops at the first negative result; release drops the device textures.
HRESULT ResetMinimapImages(const TKZImageSelection& images);
void ReleaseMinimapImages(const TKZImageSelection& images);
// Each frame: every minimap image of the selection renders its textures.
void RenderMinimapImages(const TKZImageSelection& images, TREDevice* device);
