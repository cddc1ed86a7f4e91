// The minimap displays: the current minimap (map picture, fog, markers)
// drawn into a rectangle of the screen. The fixed display is the upright map
// panel of the information window and can list place markers; the compass is
// the round map of the HUD that turns with the camera, fades markers out
// toward its rim and pins sticky markers to its edge. Both are plain members
// of their owners and run on the main thread while the frame is drawn.
//
// Also here: the marker image, the render side of a minimap marker that the
// scene lists and the displays draw.
//
// Units: world metres (0..512), map pixels (1024 per world width), fog texels
// (256 per world width), screen pixels.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "kz/Entity/KZImage.h"
#include "render/Device/REHelpers.h"
#include "render/Device/REImmediate.h"

class TEResourceList;
class TEResourceManager;
class TREDevice;
class TRETexture;
class TRETextureResource;
class TKZImageSelection;

class TMinimapMarkerI : public TKZImage {
  TE_CLASS_INFO(TMinimapMarkerI, TKZImage, kMinimapMarkerImageClassId)

 public:
  // Clears the in-scene flag only.
  void LeaveScene() override;
  TMinimapMarkerR* GetMarkerResource() const;

  TMinimapMarkerState state;
};

// What a display reads of the minimap manager image: the selected quest,
// the explored mask, the map picture and its offset.
class IMinimapSource {
 public:
  virtual ~IMinimapSource() = default;
  // The quest the player follows; -1 none.
  virtual int32_t GetSelectedQuest() const = 0;
  // Whether the 4 x 4 m cell (0..127 each) is explored.
  virtual bool IsCellExplored(int32_t x, int32_t z) const = 0;
  // The map picture; null when the minimap has none.
  virtual TRETexture* GetMapTexture() const = 0;
  // Offset of the picture, map pixels.
  virtual TEVector2 GetMapOffset() const = 0;
  // The fog texture when the source holds it; null: the owner looks up the
  // device's render target "Minimap".
  virtual TRETexture* GetFogTexture() const { return nullptr; }
};

// What one frame's drawing reads of the scene.
struct TMinimapFrame {
  TREDevice* device = nullptr;                  // null: placement only, nothing drawn
  const TKZImageSelection* markers = nullptr;   // the scene's marker images
  const TEResourceList* markerResources = nullptr;  // place markers' resources
  TRETexture* fogTarget = nullptr;              // the fog texture; null: no fog drawn
  bool unrestricted = false;                    // the core's unrestricted-view flag
  bool cinematic = false;                       // the scene shows its letterbox
  TEVector3 cameraPosition{0.0f, 0.0f, 0.0f};
  TEVector3 cameraForward{0.0f, 0.0f, 1.0f};
};

// A marker as a frame placed it (kept for the owner and for checks).
struct TPlacedMarker {
  const TMinimapMarkerR* resource = nullptr;
  float x = 0.0f;
  float y = 0.0f;
  float rotation = 0.0f;
  float alpha = 1.0f;
};

// The overlay record: a flag and a texture, drawn only under the
// unrestricted-view flag.
struct TMinimapOverlay {
  bool enabled = false;
  TRETexture* texture = nullptr;
};

// The colour texture of the device's render target named `name`, or null.
TRETexture* FindRenderTargetTexture(TREDevice* device, const char* name);
// The first texture of the named texture resource of the manager, or null.
TRETextureResource* FindTextureResource(TEResourceManager* manager, const char* name);

class TMinimapDisplay {
 public:
  static constexpr float kDefaultZoom = 0.5f;
  static constexpr int64_t kFadeTime = 100000;  // microseconds
  enum FadeState : int32_t { kNoFade = -1, kFadingIn = 0, kFadingOut = 1 };

  TMinimapDisplay();
  virtual ~TMinimapDisplay() = default;
  TMinimapDisplay(const TMinimapDisplay&) = delete;
  TMinimapDisplay& operator=(const TMinimapDisplay&) = delete;

  virtual void DrawMarkers(const TMinimapFrame&) {}
  virtual void DrawOverlayMarkers(const TMinimapFrame&) {}
  virtual void DrawFrame(const TMinimapFrame& frame);
  virtual void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  virtual void SetImage(const IMinimapSource* source) { image_ = source; }
  // A zoom of 0 or less (or not a number) is the default.
  virtual void SetZoom(float zoom);
  virtual float GetZoom() const { return zoom_; }
  virtual void SetCenter(float x, float z) { centre_ = {x, z}; }
  virtual const TEVector2* GetCenter() const { return &centre_; }
  virtual void SetRotation(float radians) { rotation_ = radians; }
  // The heading of the direction in the ground plane.
  virtual void SetRotationFromDirection(const TEVector3& direction);
  virtual float GetRotation() const { return rotation_; }
  virtual void SetOpacity(float opacity) { opacity_ = opacity; }
  virtual float GetOpacity() const { return opacity_; }
  virtual void SetOverlay(const TMinimapOverlay* overlay) { overlay_ = overlay; }
  virtual void SetIconScale(float scale) { iconScale_ = scale; }
  virtual void SetMarkersVisible(bool visible) { markersVisible_ = visible; }
  virtual bool AreMarkersVisible() const { return markersVisible_; }
  // Fade, blink and scales; each kind adds its drawing.
  virtual void Update(const TMinimapFrame& frame, int64_t now);

  // The textures by name from the manager, then InitStates.
  virtual void LoadTextures(TEResourceManager* manager) = 0;
  // Nothing kept across a device reset: the states are set per draw.
  void InitStates() { statesReady_ = true; }
  // Starts a fade in or out on a change of fade state only.
  void StartFade(FadeState state, int64_t now);
  // Opaque white under the unrestricted-view flag, else fade x opacity in
  // the top byte.
  uint32_t GetColor(bool unrestricted) const;
  // Screen position of a live marker.
  TEVector2 WorldToScreen(float x, float z) const;
  // The visibility rule every display applies to every marker image.
  bool IsMarkerShown(const TMinimapMarkerState& state, const TMinimapMarkerR* resource,
                     const TMinimapFrame& frame) const;
  // Draws one marker quad (and its pulse); placement is kept.
  void DrawMarker(const TMinimapFrame& frame, const TMinimapMarkerR* resource, float x, float y, float rotation,
                  float alpha);

  int32_t Left() const { return rect_[0]; }
  int32_t Top() const { return rect_[1]; }
  int32_t Right() const { return rect_[2]; }
  int32_t Bottom() const { return rect_[3]; }
  const int32_t* FrameRect() const { return frameRect_; }
  float Aspect() const { return aspect_; }
  float MapScale() const { return mapScale_; }
  float IconSize() const { return iconSize_; }
  float FadeAlpha() const { return fadeAlpha_; }
  float BlinkPhase() const { return blinkPhase_; }
  // Markers drawn in the last frame, in drawing order.
  const std::vector<TPlacedMarker>& PlacedMarkers() const { return placed_; }
  TRETexture* GetArrowTexture() const { return arrowTexture_.As<TRETexture>(); }
  TRETexture* GetMaskTexture() const { return maskTexture_.As<TRETexture>(); }
  TRETexture* GetFrameTexture() const { return frameTexture_.As<TRETexture>(); }
  // Draw calls of the map in the last frame (0 or 1).
  int32_t MapDraws() const { return mapDraws_; }

 protected:
  // Draws map, fog and mask through `geometry`, then the markers and frame.
  void DrawMap(const TMinimapFrame& frame, const TREInputVertex* geometry, int32_t vertexCount,
               int32_t primitiveType, int32_t primitiveCount);
  // Starts a frame's bookkeeping.
  void BeginFrame();
  int32_t Width() const { return rect_[2] - rect_[0]; }
  int32_t Height() const { return rect_[3] - rect_[1]; }
  void DrawQuad(const TMinimapFrame& frame, TRETexture* texture, float x, float y, float angle, float size,
                uint32_t colour0, int32_t blend);

  const IMinimapSource* image_ = nullptr;
  int32_t rect_[4] = {0, 0, 128, 128};
  int32_t frameRect_[4] = {0, 0, 0, 0};
  float aspect_ = 1.0f;
  float zoom_ = kDefaultZoom;
  float mapScale_ = 0.0f;
  float iconScale_ = 0.5f;
  float iconSize_ = 0.0f;
  TEVector2 centre_{0.0f, 0.0f};
  float rotation_ = 0.0f;
  float opacity_ = 1.0f;
  float blinkPhase_ = 0.0f;
  float fadeAlpha_ = 1.0f;
  int32_t fadeState_ = kNoFade;
  int64_t fadeStart_ = 0;
  const TMinimapOverlay* overlay_ = nullptr;
  TERef arrowTexture_;  // TRETexture
  TERef maskTexture_;   // TRETexture
  TERef frameTexture_;  // TRETexture
  TERef whiteTexture_;  // stands in for an absent fog texture
  bool markersVisible_ = true;
  bool statesReady_ = false;
  std::vector<TPlacedMarker> placed_;
  int32_t mapDraws_ = 0;
};

// The upright map panel.
class TFixedMinimapDisplay : public TMinimapDisplay {
 public:
  TFixedMinimapDisplay();
  void Update(const TMinimapFrame& frame, int64_t now) override;
  void DrawMarkers(const TMinimapFrame& frame) override;
  void DrawOverlayMarkers(const TMinimapFrame& frame) override;
  // "[SYSTEM]TX\5" mask, "[MINIMAP]TX\22" arrow.
  void LoadTextures(TEResourceManager* manager) override;
  // Keeps the view inside the 1024-pixel map.
  void ClampCenter();

  const TMarkerDataList* placeMarkers = nullptr;  // owned by the window; may be null
  TMarkerDataList matchedMarkers;  // place markers a live marker covers; the owner empties it
};

// The round HUD map.
class TCompassMinimapDisplay : public TMinimapDisplay {
 public:
  static constexpr int32_t kRingTriangles = 45;
  static constexpr int32_t kRingVertices = 3 * kRingTriangles;

  TCompassMinimapDisplay();
  // The rect from the viewport (a square a quarter of the screen height),
  // then the ring. `targetHeight` and `aspect` are the screen target's.
  void Layout(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t targetHeight, float aspect);
  // Also turns the ring's texture coordinates.
  void SetRotation(float radians) override;
  void Update(const TMinimapFrame& frame, int64_t now) override;
  void DrawMarkers(const TMinimapFrame& frame) override;
  void DrawOverlayMarkers(const TMinimapFrame& frame) override;
  // "[MINIMAP]TX\0" frame, "\1" mask, "\22" arrow.
  void LoadTextures(TEResourceManager* manager) override;
  // A screen point turned about the centre by the display's rotation.
  TEVector2 RotateAroundCenter(TEVector2 point) const;
  float Radius() const { return radius_; }
  const TREInputVertex* Ring() const { return ring_; }

  // The client's hooks (counted for its checks).
  void Reset();
  void Clear();
  void RestoreDeviceObjects(void* device);
  int32_t resets = 0;
  int32_t clears = 0;
  int32_t restores = 0;

 private:
  TREInputVertex ring_[kRingVertices] = {};
  float radius_ = 64.0f;
};

// Lets the marker views write their images: installed at start-up.
void InstallMinimapMarkerImages();
