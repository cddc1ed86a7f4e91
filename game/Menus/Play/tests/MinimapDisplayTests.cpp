// The minimap displays: the fixed panel's view kept inside the map, its
// place markers, the compass's layout, rim fade, sticky markers, turning,
// pulse and cinematic hiding, and the visibility rule of every marker.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Object/ESettings.h"
#include "base/Resource/EResourceManager.h"
#include "game/Menus/Play/MinimapDisplays.h"
#include "render/Device/REDeviceResource.h"
#include "render/Resources/RETextureResource.h"

namespace minimap_display_tests {

// A texture resource handing out one texture of the given width.
class IconResource : public TRETextureResource {
 public:
  // The texture has a size but no picture. Giving each resource another width lets a test tell by
  // the width which one was picked.
  explicit IconResource(int32_t width) {
    texture_.Adopt(new TRETexture);
    texture_.As<TRETexture>()->width = width;
    texture_.As<TRETexture>()->height = width;
  }
  HRESULT GetTexture(TERef& out) override {
    out = texture_;
    return 0;
  }

 private:
  TERef texture_;
};

class Source : public IMinimapSource {
 public:
  Source() { map.Adopt(new TRETexture); }
  int32_t GetSelectedQuest() const override { return quest; }
  // Explored everywhere except the one hidden cell; its default of -1, -1 lies outside the world
  // and so hides nothing there.
  bool IsCellExplored(int32_t x, int32_t z) const override {
    return explored && !(x == hiddenCell[0] && z == hiddenCell[1]);
  }
  // Null stands for a source whose map picture is not there, which the displays must take as
  // nothing to draw.
  TRETexture* GetMapTexture() const override { return withMap ? map.As<TRETexture>() : nullptr; }
  TEVector2 GetMapOffset() const override { return {0.0f, 0.0f}; }

  TERef map;
  int32_t quest = -1;
  bool explored = true;
  bool withMap = true;
  int32_t hiddenCell[2] = {-1, -1};
};

class MinimapDisplayTest : public ::testing::Test {
 protected:
  // The icons are registered with the manager before the markers name them. Both markers share the
  // fixed icon; their pulse image is attached but gets no target.
  void SetUp() override {
    icon.Adopt(new IconResource(16));
    pulse.Adopt(new IconResource(32));
    ASSERT_EQ(manager.RegisterResource(icon.As<TEResource>(), "[MINIMAP]TX\\3", 9001), 0);
    ASSERT_EQ(manager.RegisterResource(pulse.As<TEResource>(), "[MINIMAP]TX\\5", 9002), 0);
    for (TERef* made : {&plainMarker, &stickyMarker}) {
      made->Adopt(new TMinimapMarkerR);
      auto* marker = made->As<TMinimapMarkerR>();
      marker->fixedImage.Attach(marker, &manager, nullptr);
      marker->fixedImage.SetTargetByName("[MINIMAP]TX\\3");
      marker->pulseImage.Attach(marker, &manager, nullptr);
    }
    Sticky()->sticky = 1;
    // The frame only points at the list, so markers added later in a test are seen by the next
    // Update.
    frame.markers = &images;
  }
  void TearDown() override {
    // Taken apart in the reverse of the set-up: the images let go of their marker resources, the
    // markers leave the manager, and the icons are unregistered last.
    for (TERef& image : made) image.As<TMinimapMarkerI>()->resource = nullptr;
    images.Clear();
    for (TERef* marker : {&plainMarker, &stickyMarker}) {
      marker->As<TMinimapMarkerR>()->fixedImage.Detach();
      marker->As<TMinimapMarkerR>()->pulseImage.Detach();
    }
    manager.UnregisterResource(icon.As<TEResource>());
    manager.UnregisterResource(pulse.As<TEResource>());
  }
  TMinimapMarkerR* Plain() { return plainMarker.As<TMinimapMarkerR>(); }
  TMinimapMarkerR* Sticky() { return stickyMarker.As<TMinimapMarkerR>(); }
  // The order of the calls matters to the tests, since the compass places markers from the last
  // image to the first. The resource may be null. The image is also kept in made, through which
  // TearDown reaches it.
  TMinimapMarkerI* AddMarker(TMinimapMarkerR* resource, float x, float z, float rotation = 0.0f) {
    TERef ref;
    ref.Adopt(new TMinimapMarkerI);
    auto* image = ref.As<TMinimapMarkerI>();
    image->resource = resource;
    image->state.x = x;
    image->state.z = z;
    image->state.rotation = rotation;
    images.Add(image);
    made.push_back(ref);
    return image;
  }
  // A compass of radius 100 px at (164, 644), 1 px a metre, centred on the
  // world's middle.
  void LayCompass(TCompassMinimapDisplay& compass) {
    // The side is a quarter of the height, 200 px, with its corner at (64, 544), which puts the
    // centre at (164, 644). Zoom 0.4 shows 80 / 0.4 = 200 m over those 200 px, hence 1 px a metre.
    // Most expected positions below rest on these numbers.
    compass.Layout(0, 0, 800, 800, 800, 1.0f);
    compass.SetZoom(0.4f);
    compass.SetCenter(256.0f, 256.0f);
    compass.SetImage(&source);
  }

  TEResourceManager manager;
  TERef icon, pulse, plainMarker, stickyMarker;
  std::vector<TERef> made;
  TKZImageSelection images;
  Source source;
  TMinimapFrame frame;
};

TEST_F(MinimapDisplayTest, TheRectGrowsItsFrameAndSetsTheAspect) {
  TFixedMinimapDisplay display;
  // The rect is left, top, right, bottom. The frame adds a twentieth of the size on each side: 10
  // px across for the width of 200 and 5 px down for the height of 100.
  display.SetRect(10, 20, 210, 120);
  EXPECT_EQ(display.FrameRect()[0], 0);
  EXPECT_EQ(display.FrameRect()[1], 15);
  EXPECT_EQ(display.FrameRect()[2], 220);
  EXPECT_EQ(display.FrameRect()[3], 125);
  EXPECT_FLOAT_EQ(display.Aspect(), 2.0f);
  display.SetRect(5, 5, 5, 5);
  EXPECT_EQ(display.Aspect(), 1.0f) << "an empty rect divides by nothing";
  display.SetCenter(300.0f, 200.0f);
  display.Update(frame, 0);
  EXPECT_EQ(display.GetCenter()->x, 300.0f) << "an empty rect has no view to keep inside the map";
  EXPECT_EQ(display.GetCenter()->y, 200.0f);
  // Straight back: half a turn, not minus half a turn.
  display.SetRotationFromDirection({0.0f, 0.0f, -1.0f});
  // The angle is that of x against z, in the range from minus to plus half a turn. With x = 0 and
  // z = -1 either end would be right, and the positive one is expected.
  EXPECT_FLOAT_EQ(display.GetRotation(), 3.14159265f);
  display.SetRotationFromDirection({-1.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(display.GetRotation(), -1.5707964f);
}

TEST_F(MinimapDisplayTest, TexturesAreLookedUpByNameInTheManagersTextureList) {
  // Widths 8 to 12 follow the order of the names, so each expected width below names one entry: 9
  // is the second name, 11 the fourth.
  TRETextureResourceList textures;
  TERef made[5];
  const char* names[5] = {"[SYSTEM]TX\\5", "[MINIMAP]TX\\0", "[MINIMAP]TX\\1", "[MINIMAP]TX\\22", "[MINIMAP]TX\\21"};
  for (int32_t i = 0; i < 5; ++i) {
    made[i].Adopt(new IconResource(8 + i));
    made[i].As<TEResource>()->SetName(names[i]);
    textures.Add(made[i].Get());
  }
  TEResourceManager local;
  local.GetSelectionSet().Add(&textures);
  EXPECT_EQ(FindTextureResource(&local, "[SYSTEM]TX\\5"), made[0].Get()) << "the list's first entry";
  // An unknown name and a missing manager both give null, not a failure.
  EXPECT_EQ(FindTextureResource(&local, "[MINIMAP]TX\\9"), nullptr);
  EXPECT_EQ(FindTextureResource(nullptr, "[SYSTEM]TX\\5"), nullptr);
  TCompassMinimapDisplay compass;
  compass.LoadTextures(&local);
  ASSERT_NE(compass.GetFrameTexture(), nullptr);
  EXPECT_EQ(compass.GetFrameTexture()->width, 9);
  EXPECT_EQ(compass.GetMaskTexture()->width, 10);
  EXPECT_EQ(compass.GetArrowTexture()->width, 11);
  TFixedMinimapDisplay fixed;
  fixed.LoadTextures(&local);
  // The fixed display takes its mask from the system texture and shares the arrow with the
  // compass.
  EXPECT_EQ(fixed.GetMaskTexture()->width, 8);
  EXPECT_EQ(fixed.GetArrowTexture()->width, 11);
  EXPECT_EQ(fixed.GetFrameTexture(), nullptr) << "the fixed display has no frame";
  // The list is a local of the test, so it leaves the manager's set before either is destroyed.
  local.GetSelectionSet().Remove(&textures);
}

// f = 80 / zoom is the width of the view in metres, on a map 512 m wide. The centre is kept
// between f / 2 and 512 - f / 2, so at zoom 1 between 40 and 472. If the view is as wide as the
// map or wider, the centre is f / 2: zoom 0.1 gives f = 800 and a centre of 400.
TEST_F(MinimapDisplayTest, AFixedDisplayKeepsItsViewInsideTheMap) {
  const struct {
    float zoom;
    float centre;
    float kept;
  } cases[] = {
      {0.1f, 256.0f, 400.0f},  // 2f = 1600 >= 1024: f / 2
      {0.15625f, 10.0f, 256.0f},  // 2f = 1024 exactly
      {1.0f, 500.0f, 472.0f},  // past the far edge: (1024 - 80) / 2
      {1.0f, 10.0f, 40.0f},    // past the near edge: 80 / 2
      {1.0f, 256.0f, 256.0f},  // inside
  };
  for (const auto& c : cases) {
    TFixedMinimapDisplay display;
    // A square rect has aspect 1, so both axes are limited alike and one expected value serves for
    // x and y.
    display.SetRect(0, 0, 200, 200);
    display.SetImage(&source);
    display.SetZoom(c.zoom);
    display.SetCenter(c.centre, c.centre);
    display.Update(frame, 0);
    EXPECT_FLOAT_EQ(display.GetCenter()->x, c.kept) << c.zoom << " " << c.centre;
    EXPECT_FLOAT_EQ(display.GetCenter()->y, c.kept) << c.zoom << " " << c.centre;
  }
}

TEST_F(MinimapDisplayTest, AZoomOfZeroOrLessIsTheDefault) {
  // NaN is in the list because every ordered comparison with it is false: a plain test for zoom <=
  // 0 would let it through.
  for (float zoom : {0.0f, -2.0f, NAN}) {
    TFixedMinimapDisplay display;
    display.SetRect(0, 0, 200, 200);
    display.SetZoom(zoom);
    EXPECT_EQ(display.GetZoom(), 0.5f) << zoom;
    // Beyond the far edge on purpose: with the default 0.5 the view is 160 m wide, so the centre
    // is brought back to 512 - 80 = 432.
    display.SetCenter(600.0f, 600.0f);
    display.Update(frame, 0);
    EXPECT_FLOAT_EQ(display.GetCenter()->x, 432.0f) << "the default's clamp (f = 160), not a division by zero";
  }
}

TEST_F(MinimapDisplayTest, CompassLayoutIsASquareOfAQuarterOfTheHeightWithAFortyFiveTriangleRing) {
  TCompassMinimapDisplay compass;
  // The side is 900 / 4 = 225, so the radius is 112.5 and the bottom 612 + 225 = 837. The left
  // edge is 0.08 of the width and the top 0.68 of the height, the same shares as in LayCompass.
  compass.Layout(0, 0, 1600, 900, 900, 16.0f / 9.0f);
  EXPECT_EQ(compass.Left(), 128);
  EXPECT_EQ(compass.Top(), 612);
  EXPECT_EQ(compass.Bottom(), 837);
  EXPECT_EQ(compass.Right() - compass.Left(), 225);
  EXPECT_FLOAT_EQ(compass.Radius(), 112.5f);
  // Three vertices a triangle: the first is the centre, at texture coordinate (0.5, 0.5), the
  // other two lie on the rim.
  const TREInputVertex* ring = compass.Ring();
  for (int32_t k = 0; k < TCompassMinimapDisplay::kRingTriangles; ++k) {
    EXPECT_EQ(ring[3 * k].u, 0.5f);
    EXPECT_EQ(ring[3 * k].v, 0.5f);
    const float dx = ring[3 * k + 1].x - ring[3 * k].x, dy = ring[3 * k + 1].y - ring[3 * k].y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 112.5f, 1e-3f) << k;
    // Unturned, a rim vertex samples where it stands.
    EXPECT_NEAR(ring[3 * k + 1].u, (ring[3 * k + 1].x - 128.0f) / 225.0f, 1e-5f) << k;
  }
  // Vertex 3 * 44 + 2 is the last rim point of the 45th and last triangle. It must meet the first
  // rim point of the first triangle, or the ring has a gap.
  EXPECT_NEAR(ring[3 * 44 + 2].x, ring[1].x, 1e-3f) << "the ring closes";
  // Copied before the turn, because SetRotation changes the ring's coordinates. Half a turn about
  // (0.5, 0.5) takes u to 1 - u and v to 1 - v.
  const float u = ring[1].u, v = ring[1].v;
  compass.SetRotation(3.14159265f);
  EXPECT_NEAR(compass.Ring()[1].u, 1.0f - u, 1e-5f) << "half a turn mirrors the texture coordinates";
  EXPECT_NEAR(compass.Ring()[1].v, 1.0f - v, 1e-5f);
}

// Up to 0.65 of the radius a marker is fully opaque, so 0.64 still gives 1. Beyond that it fades:
// 0.9 gives 0.95 - (0.9 - 0.65) / 0.35 = 0.236. A marker past the rim is dropped unless it is
// sticky.
TEST_F(MinimapDisplayTest, CompassMarkersFadeTowardTheRim) {
  TCompassMinimapDisplay compass;
  LayCompass(compass);
  AddMarker(Plain(), 256.0f, 256.0f + 90.0f);   // 0.9 R
  AddMarker(Plain(), 256.0f + 64.0f, 256.0f);   // 0.64 R
  AddMarker(Plain(), 256.0f, 256.0f - 120.0f);  // outside
  compass.Update(frame, 0);
  const std::vector<TPlacedMarker>& placed = compass.PlacedMarkers();
  // The marker at 120 m is gone. The remaining two come in reverse, so the one added second is
  // placed[0].
  ASSERT_EQ(placed.size(), 2u);
  // From the last image to the first.
  EXPECT_FLOAT_EQ(placed[0].alpha, 1.0f);
  EXPECT_FLOAT_EQ(placed[0].x, 164.0f + 64.0f);
  EXPECT_NEAR(placed[1].alpha, 0.95f - 0.25f / 0.35f, 1e-4f);
  EXPECT_NEAR(placed[1].alpha, 0.236f, 1e-3f);
  EXPECT_FLOAT_EQ(placed[1].y, 644.0f + 90.0f);
}

TEST_F(MinimapDisplayTest, AFarStickyMarkerSitsOnTheInnerCircleInItsDirection) {
  TCompassMinimapDisplay compass;
  LayCompass(compass);
  Sticky()->aboveFog = 1;  // outside the world, else the fog hides them
  // Markers past the inner circle of 95 px, 0.95 of the radius, are drawn on it in their own
  // direction. This one lies straight along x and lands at 164 + 95.
  AddMarker(Sticky(), 256.0f + 1000.0f, 256.0f);
  // 500 m away in the direction (-0.6, -0.8), so it is placed at (164 - 57, 644 - 76) = (107,
  // 568).
  AddMarker(Sticky(), 256.0f - 300.0f, 256.0f - 400.0f);
  AddMarker(Sticky(), 256.0f + 20.0f, 256.0f);  // near: where it is
  compass.Update(frame, 0);
  const std::vector<TPlacedMarker>& placed = compass.PlacedMarkers();
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_FLOAT_EQ(placed[0].x, 184.0f);
  EXPECT_FLOAT_EQ(placed[0].alpha, 1.0f);
  EXPECT_NEAR(placed[1].x, 164.0f - 0.6f * 95.0f, 1e-3f);
  EXPECT_NEAR(placed[1].y, 644.0f - 0.8f * 95.0f, 1e-3f);
  EXPECT_NEAR(placed[2].x, 164.0f + 95.0f, 1e-3f);
  EXPECT_NEAR(placed[2].y, 644.0f, 1e-3f);
  EXPECT_FLOAT_EQ(placed[2].alpha, 1.0f) << "sticky markers do not fade";
}

TEST_F(MinimapDisplayTest, TheCompassTurnsMarkersWithTheCameraUnlessTheirOrientationIsFixed) {
  TCompassMinimapDisplay compass;
  LayCompass(compass);
  AddMarker(Plain(), 256.0f, 256.0f + 50.0f, 0.3f);
  // The height component of 5 plays no part; only x and z count, which makes this a quarter turn.
  compass.SetRotationFromDirection({1.0f, 5.0f, 0.0f});
  EXPECT_NEAR(compass.GetRotation(), 1.5707964f, 1e-5f);
  compass.Update(frame, 0);
  ASSERT_EQ(compass.PlacedMarkers().size(), 1u);
  EXPECT_NEAR(compass.PlacedMarkers()[0].rotation, 0.3f - 1.5707964f, 1e-5f);
  // Unturned, the marker would stand 50 px below the centre. The quarter turn carries it to 50 px
  // left of the centre, at the centre's height.
  EXPECT_NEAR(compass.PlacedMarkers()[0].x, 164.0f - 50.0f, 1e-3f) << "turned about the centre";
  EXPECT_NEAR(compass.PlacedMarkers()[0].y, 644.0f, 1e-3f);
  // Only the marker's own rotation is exempt from the camera: it stays at 0.3 although the compass
  // now faces the other way.
  Plain()->fixedOrientation = 1;
  compass.SetRotationFromDirection({-1.0f, 0.0f, 0.0f});
  compass.Update(frame, 0);
  ASSERT_EQ(compass.PlacedMarkers().size(), 1u);
  EXPECT_FLOAT_EQ(compass.PlacedMarkers()[0].rotation, 0.3f);
}

TEST_F(MinimapDisplayTest, TheCompassIsNotDrawnInTheCinematicState) {
  TCompassMinimapDisplay compass;
  LayCompass(compass);
  AddMarker(Plain(), 256.0f, 256.0f);
  // Each condition is switched back before the next one is tried, so every empty list below has a
  // single cause. The full list after the cinematic state shows that hiding does not last.
  frame.cinematic = true;
  compass.Update(frame, 0);
  EXPECT_TRUE(compass.PlacedMarkers().empty());
  frame.cinematic = false;
  compass.Update(frame, 0);
  EXPECT_EQ(compass.PlacedMarkers().size(), 1u);
  compass.SetMarkersVisible(false);
  compass.Update(frame, 0);
  EXPECT_TRUE(compass.PlacedMarkers().empty()) << "hidden markers";
  compass.SetMarkersVisible(true);
  compass.SetImage(nullptr);
  compass.Update(frame, 0);
  EXPECT_TRUE(compass.PlacedMarkers().empty()) << "no image, no markers";
  compass.SetImage(&source);
  source.withMap = false;
  compass.Update(frame, 0);
  EXPECT_TRUE(compass.PlacedMarkers().empty()) << "no map picture, no markers";
}

TEST_F(MinimapDisplayTest, VisibilityFollowsTheFlagTheQuestAndTheFog) {
  TCompassMinimapDisplay compass;
  LayCompass(compass);
  TMinimapMarkerI* marker = AddMarker(Plain(), 258.0f, 258.0f);
  AddMarker(nullptr, 257.0f, 257.0f);  // an image without its resource draws nothing
  TESettings quest;
  quest.id = 3;
  // Exactly one marker is expected, not at least one: the image without a resource would make it
  // two if it were drawn.
  const auto shown = [&] {
    compass.Update(frame, 0);
    return compass.PlacedMarkers().size() == 1;
  };
  EXPECT_TRUE(shown());
  marker->state.visible = 0;
  EXPECT_FALSE(shown());
  marker->state.visible = 1;
  // The quest rule applies only while the marker has a quest target. The marker then shows when
  // its quest id equals the selected one, 3 here.
  marker->state.quest.target = &quest;
  marker->state.quest.id = 3;
  source.quest = 4;
  EXPECT_FALSE(shown()) << "another quest is selected";
  source.quest = 3;
  EXPECT_TRUE(shown());
  // Clearing the target takes the quest rule out again, so the checks that follow depend on the
  // fog alone.
  marker->state.quest.target = nullptr;
  source.hiddenCell[0] = 64;
  source.hiddenCell[1] = 64;
  EXPECT_FALSE(shown()) << "its cell (258 / 4, 258 / 4) is unexplored";
  // A marker above the fog shows even in an unexplored cell.
  Plain()->aboveFog = 1;
  EXPECT_TRUE(shown());
  Plain()->aboveFog = 0;
  frame.unrestricted = true;
  EXPECT_TRUE(shown()) << "fog does not hide under the unrestricted view";
  frame.unrestricted = false;
  source.hiddenCell[0] = -1;
  EXPECT_TRUE(shown());
  // Outside the world it is never explored.
  compass.SetCenter(0.0f, 258.0f);
  // The centre was moved to the edge of the world so that x = -1 is still well inside the compass;
  // only the fog rule can hide the marker, not its distance.
  marker->state.x = -1.0f;
  EXPECT_FALSE(shown());
  Plain()->aboveFog = 1;
  EXPECT_TRUE(shown());
  Plain()->aboveFog = 0;
  // The fixed display applies the same rule.
  TFixedMinimapDisplay fixed;
  // The marker is put back at 258 first, inside the world and in this display's view, so that its
  // visible flag alone decides.
  fixed.SetRect(0, 0, 200, 200);
  fixed.SetImage(&source);
  fixed.SetCenter(256.0f, 256.0f);
  marker->state.x = 258.0f;
  marker->state.visible = 0;
  fixed.Update(frame, 0);
  EXPECT_TRUE(fixed.PlacedMarkers().empty());
  marker->state.visible = 1;
  fixed.Update(frame, 0);
  EXPECT_EQ(fixed.PlacedMarkers().size(), 1u);
}

TEST_F(MinimapDisplayTest, PlaceMarkersAreDrawnAtTheirPlaceUnlessALiveMarkerCoversThem) {
  TEResourceList resources;
  // A place marker finds its picture by id: 77 leads to this resource, while 12 matches none and
  // is not drawn.
  Plain()->SetId(77);
  resources.Add(Plain());
  frame.markerResources = &resources;
  TMarkerDataList places;
  TERef covered, free, unknown;
  for (TERef* ref : {&covered, &free, &unknown}) {
    ref->Adopt(new TMarkerData);
    places.Add(ref->Get());
  }
  covered.As<TMarkerData>()->x = 300.0f;
  covered.As<TMarkerData>()->z = 310.0f;
  covered.As<TMarkerData>()->markerId = 77;
  free.As<TMarkerData>()->x = 250.0f;
  free.As<TMarkerData>()->z = 260.0f;
  free.As<TMarkerData>()->markerId = 77;
  unknown.As<TMarkerData>()->markerId = 12;
  // Exactly on the place of covered, which is what makes the two a match.
  AddMarker(Plain(), 300.0f, 310.0f);
  TFixedMinimapDisplay display;
  display.SetRect(0, 0, 200, 200);
  display.SetImage(&source);
  display.SetZoom(0.5f);
  display.SetCenter(256.0f, 256.0f);
  display.placeMarkers = &places;
  display.Update(frame, 0);
  // The two known place markers at their places; the live marker over one
  // of them is not drawn again.
  ASSERT_EQ(display.PlacedMarkers().size(), 2u);
  // Zoom 0.5 shows 160 m over 200 px, so 1.25 px a metre, written as 2 * 0.625, from the rect's
  // middle at 100. x is 100 + 1.25 * (300 - 256) = 155 and y is 100 + 1.25 * 54 = 167.5.
  EXPECT_FLOAT_EQ(display.PlacedMarkers()[0].x, 100.0f + 2.0f * 0.625f * 44.0f);
  EXPECT_FLOAT_EQ(display.PlacedMarkers()[0].y, 100.0f + 2.0f * 0.625f * 54.0f);
  EXPECT_FLOAT_EQ(display.PlacedMarkers()[1].x, 100.0f + 2.0f * 0.625f * -6.0f);
  EXPECT_EQ(display.PlacedMarkers()[1].rotation, 0.0f);
  ASSERT_EQ(display.matchedMarkers.GetCount(), 1);
  // The match is recorded by its place marker, not by the live one.
  EXPECT_EQ(display.matchedMarkers.GetItem(0), covered.Get());
  // Update does not empty the matched list. With the place markers gone, the live marker stays
  // hidden until the caller clears that list.
  display.placeMarkers = nullptr;
  display.Update(frame, 0);
  EXPECT_TRUE(display.PlacedMarkers().empty()) << "the matched list still holds its place";
  display.matchedMarkers.SetCount(0);
  display.Update(frame, 0);
  EXPECT_EQ(display.PlacedMarkers().size(), 1u);
  Plain()->SetId(-1);
}

TEST_F(MinimapDisplayTest, FadeAndPulseFollowTheClock) {
  TCompassMinimapDisplay compass;
  LayCompass(compass);
  compass.SetOpacity(1.0f);
  // The flag picks white over black; the opacity and the fade go into the top byte.
  EXPECT_EQ(compass.GetColor(false), 0xFF000000u);
  EXPECT_EQ(compass.GetColor(true), 0xFFFFFFFFu);
  // Times are in microseconds and a fade lasts 100000 of them, so 50000 after the start half is
  // left.
  compass.StartFade(TMinimapDisplay::kFadingOut, 1000000);
  compass.Update(frame, 1050000);
  EXPECT_NEAR(compass.FadeAlpha(), 0.5f, 1e-4f);
  // Had this call restarted the fade, the alpha at 1100000 would be 0.6 and not 0.
  compass.StartFade(TMinimapDisplay::kFadingOut, 1060000);  // no change of state: no restart
  compass.Update(frame, 1100000);
  EXPECT_EQ(compass.FadeAlpha(), 0.0f);
  EXPECT_EQ(compass.GetColor(false), 0u);
  compass.StartFade(TMinimapDisplay::kFadingIn, 2000000);
  // A quarter of the fade has passed, so fading in has reached 0.25.
  compass.Update(frame, 2025000);
  EXPECT_NEAR(compass.FadeAlpha(), 0.25f, 1e-4f);
  compass.SetOpacity(0.5f);
  compass.Update(frame, 2200000);
  EXPECT_EQ(compass.FadeAlpha(), 1.0f);
  // Half of 255 is 127.5, which is cut to 127, or 7F, and not rounded up.
  EXPECT_EQ(compass.GetColor(false), 0x7F000000u);
  // The pulse restarts on every whole second, for every marker alike.
  for (int64_t now : {int64_t{3000000}, int64_t{7000000}}) {
    compass.Update(frame, now);
    EXPECT_EQ(compass.BlinkPhase(), 0.0f);
  }
  // The phase is the fraction of the current second: 7250000 is 0.25 s into it.
  compass.Update(frame, 7250000);
  EXPECT_FLOAT_EQ(compass.BlinkPhase(), 0.25f);
}

}  // namespace minimap_display_tests

namespace minimap_display_tests {

// The marker's view writes its image through the access start-up installs.
TEST(MinimapMarkerImage, TheViewWritesTheImagesStateThroughTheInstalledAccess) {
  // Installed before anything else, because the reads and the writes of a marker's state below go
  // through this access.
  InstallMinimapMarkerImages();
  EXPECT_EQ(GetMinimapMarkerState(nullptr), nullptr);
  TERef image;
  image.Adopt(new TMinimapMarkerI);
  TERef other;
  other.Adopt(new TKZImage);
  // A plain image is not a marker's, so it has no marker state and null is the answer.
  EXPECT_EQ(GetMinimapMarkerState(other.As<TKZImage>()), nullptr) << "another kind of image";
  TESettings quest;
  quest.id = 12;
  TMinimapMarkerV view;
  view.x = 40.0f;
  view.z = 50.0f;
  view.rotation = 0.5f;
  view.visible = 0;
  view.questTarget = &quest;
  view.questId = 12;
  // The view's values reach the image only with this call, so all of them are set beforehand.
  view.ApplyToImage(0, image.As<TKZImage>());
  const TMinimapMarkerState& state = image.As<TMinimapMarkerI>()->state;
  EXPECT_EQ(state.x, 40.0f);
  EXPECT_EQ(state.z, 50.0f);
  EXPECT_EQ(state.rotation, 0.5f);
  EXPECT_EQ(state.visible, 0);
  EXPECT_EQ(state.quest.target, &quest);
  EXPECT_EQ(state.quest.id, 12);
  view.ApplyToImage(1, other.As<TKZImage>());  // nothing to write, no harm
}

}  // namespace minimap_display_tests
