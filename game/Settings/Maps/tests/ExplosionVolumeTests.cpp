// The explosion volumes' shared sampling grid and base volume, and the
// level-of-detail cross-fader: its hysteresis, its fades and its draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "game/Settings/Maps/ExplosionVolumes.h"
#include "game/Settings/System/LODCrossFader.h"
#include "game/Settings/System/SystemSettings.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Models/REModelResource.h"
#include "render/Scene/RECamera.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

// The empty Apply leaves just the base class's own behaviour for the tests to observe.
class TTestVolume : public TExplosionVolume {
 public:
  void Apply(TKZEntity*) override {}
};

// Adds nothing to a local entity but its class id, so the id alone must lead Classify to answer
// kCharacter instead of kEntity.
class TCharacterDouble : public TKZLocalEntity {
  TE_CLASS_INFO(TCharacterDouble, TKZLocalEntity, 0x464016)
};

TEST(ExplosionVolumes, TheSharedGridHoldsAtMost16383Cells) {
  testsupport::DebugCapture log;
  // An edge of 25 gives 25 * 25 * 25 = 15625 cells, below the limit of 16384; the next edge, 26,
  // gives 17576 and is the smallest one refused.
  EXPECT_EQ(TExplosionVolume::ResetSamplingGrid(25), 0);
  EXPECT_EQ(TExplosionVolume::GetSamplingGridSize(), 15625);
  const uint8_t* grid = TExplosionVolume::GetSamplingGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid[15624], 0);

  EXPECT_EQ(TExplosionVolume::ResetSamplingGrid(26), -1);
  EXPECT_TRUE(log.Contains(kDebugError, "TExplosionVolume::ResetSamplingGrid(): cell maximum exceeded! 17576 >= 16384"));
  EXPECT_EQ(TExplosionVolume::GetSamplingGridSize(), 15625);  // unchanged
  // An edge whose cube does not fit 32 bits is refused too.
  EXPECT_EQ(TExplosionVolume::ResetSamplingGrid(2048), -1);
  // Zero and negative edges need their own refusal: the cube of -3 is -27, which a comparison with
  // the maximum alone would let through.
  EXPECT_EQ(TExplosionVolume::ResetSamplingGrid(0), -1);
  EXPECT_EQ(TExplosionVolume::ResetSamplingGrid(-3), -1);
  EXPECT_EQ(TExplosionVolume::GetSamplingGridSize(), 15625);

  // A smaller grid keeps the buffer.
  EXPECT_EQ(TExplosionVolume::ResetSamplingGrid(10), 0);
  EXPECT_EQ(TExplosionVolume::GetSamplingGrid(), grid);
  // The grid pointer taken above must not be used after this. Freeing clears the size as well as
  // the buffer, and the following reset has to work from that empty state.
  TExplosionVolume::FreeSamplingGrid();
  EXPECT_EQ(TExplosionVolume::GetSamplingGrid(), nullptr);
  EXPECT_EQ(TExplosionVolume::GetSamplingGridSize(), 0);
  EXPECT_EQ(TExplosionVolume::ResetSamplingGrid(10), 0);
  EXPECT_EQ(TExplosionVolume::GetSamplingGridSize(), 1000);
}

TEST(ExplosionVolumes, ResetEmptiesTheVolumeAndCharactersClassifyApart) {
  TTestVolume volume;
  EXPECT_EQ(volume.factorA, 0.5f);
  EXPECT_EQ(volume.factorB, 0.25f);
  EXPECT_FALSE(volume.IsActive());

  TERef plain(new TKZLocalEntity);
  // The TERef holds its own reference, so the one from new is given back at once and the entity
  // goes away with the TERef.
  plain->Release();
  TERef character(new TCharacterDouble);
  character->Release();
  EXPECT_EQ(volume.Classify(static_cast<TKZEntity*>(plain.Get())), TExplosionVolume::kEntity);
  EXPECT_EQ(volume.Classify(static_cast<TKZEntity*>(character.Get())), TExplosionVolume::kCharacter);
  EXPECT_EQ(volume.Classify(nullptr), TExplosionVolume::kSkip);

  // Every member checked below first gets a value other than its default; otherwise a Reset that
  // did nothing would pass.
  volume.affected.Add(plain.Get());
  volume.held = new TExplosionVolume::THeldRecord;
  volume.held->reference = character.Get();
  volume.factorA = 3.0f;
  volume.values[2] = 1.0f;
  volume.counter = 4;
  // Read after the held record has taken its reference, so the drop by one below is that reference
  // being returned by Reset.
  const int32_t references = character->GetRefCount();
  volume.Reset();
  EXPECT_EQ(volume.affected.GetCount(), 0);
  // A capacity of zero shows that the list gives up its storage, not merely its items.
  EXPECT_EQ(volume.affected.GetCapacity(), 0);
  EXPECT_EQ(volume.held, nullptr);
  EXPECT_EQ(character->GetRefCount(), references - 1);
  EXPECT_EQ(volume.factorA, 0.5f);
  EXPECT_EQ(volume.values[2], 0.0f);
  EXPECT_EQ(volume.counter, 0);
}

// --- Cross-fading ----------------------------------------------------------------------

struct DrawRecord {
  std::string model;
  float factor;
  uint32_t firstWord;
  uint32_t pass;
};

// Replaces drawing with a log, so the order and parameters of the draws can be checked without a
// renderer. The models are told apart by address, so high and low must be set first.
class TRecordingFader : public TLODCrossFaderI {
 public:
  int32_t DrawModel(TREModelResource* model, const TLODDrawParameters& parameters) override {
    draws.push_back({model == high ? "high" : model == low ? "low" : "?", parameters.GetFadeFactor(),
                     parameters.words[0], parameters.words[7]});
    // The draw is logged before this test, so a failing draw is in the log too. failAt counts from
    // 1; 0 never matches, because the log already holds at least one entry here.
    return failAt == static_cast<int32_t>(draws.size()) ? -5 : 0;
  }
  TREModelResource* high = nullptr;
  TREModelResource* low = nullptr;
  std::vector<DrawRecord> draws;
  int32_t failAt = 0;
};

// An image at x = 100 whose model is a sphere of radius 1 around its origin
// (a box of half size 1 / sqrt(3) per axis); the camera on the x axis.
class CrossFading : public ::testing::Test {
 protected:
  void SetUp() override {
    image_.Adopt(new TKZLocalImage);
    Image()->transform = {{100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    for (TREModelResource* m : {&high_, &low_}) {
      const float e = 1.0f / std::sqrt(3.0f);
      m->box.extents[0] = m->box.extents[1] = m->box.extents[2] = e;
    }
    fader_.high = &high_;
    fader_.low = &low_;
    // At speed 2 a whole fade takes half a second, or 500000 units of the microsecond clock the
    // tests pass in.
    resource_.overrideDistances.fadeSpeed = 2.0f;
    resource_.useOverrides = true;
  }
  TKZLocalImage* Image() { return static_cast<TKZLocalImage*>(image_.Get()); }
  // Camera `d` metres from the sphere's surface.
  void At(float d) { camera_.SetPosition({101.0f + d, 0.0f, 0.0f}); }
  // Takes one decision at the given distance for scale 1. Apart from the first decision after
  // setup, which sets the fade outright, the fade itself moves in Advance.
  void Update(float d) {
    At(d);
    fader_.UpdateTarget(&high_, &camera_, 1.0f);
  }

  TERef image_;
  TREModelResource high_, low_;
  TRECamera camera_;
  TLODCrossFaderR resource_;
  // Declared last and therefore destroyed first, while the image, models and resource it refers to
  // still exist.
  TRecordingFader fader_;
};

TEST_F(CrossFading, SetupNeedsAnImageAndDistancesComeFromTheResourceOrTheScene) {
  // A refused setup must leave the fader as it was: the speed stays at 1 although the resource
  // says 2, so the resource was not taken either.
  EXPECT_EQ(TLODCrossFaderR::SetupFader(77, &fader_, &resource_, nullptr), -1);
  EXPECT_EQ(fader_.state, TLODCrossFaderI::kSteady);
  EXPECT_EQ(fader_.image, nullptr);
  EXPECT_EQ(fader_.GetHighDetailRange(), 0.0f);
  EXPECT_EQ(fader_.GetFadeSpeed(), 1.0f);

  EXPECT_EQ(TLODCrossFaderR::SetupFader(77, &fader_, &resource_, Image()), 0);
  EXPECT_EQ(fader_.state, TLODCrossFaderI::kUninitialised);
  EXPECT_EQ(fader_.lastTime, 77);
  EXPECT_EQ(fader_.fade, 1.0f);
  EXPECT_EQ(fader_.GetFadeSpeed(), 2.0f);

  // The distances are looked up at each call: the resource's overrides come first, then the
  // scene's distances, then the built-in ones. Changing the flag therefore takes effect without
  // another setup.
  resource_.useOverrides = false;
  EXPECT_EQ(fader_.GetHighDetailRange(), 18.0f);  // built-in
  TLODCrossFaderDistancesR scene;
  scene.highDetailRange = 5.0f;
  TLODCrossFaderI::SetSceneDistances(&scene);
  EXPECT_EQ(fader_.GetHighDetailRange(), 5.0f);
  // The scene distances are shared by all faders and point at a local here. They are cleared
  // before that local ends, and so that later tests find the built-in 18 again.
  TLODCrossFaderI::SetSceneDistances(nullptr);

  // The resource's own fields.
  resource_.useOverrides = true;
  resource_.overrideDistances.lowDetailRange = 30.0f;
  TLODCrossFaderR read;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(resource_);
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_TRUE(read.useOverrides);
  EXPECT_EQ(read.overrideDistances.lowDetailRange, 30.0f);
  EXPECT_EQ(read.overrideDistances.fadeSpeed, 2.0f);
  ASSERT_TRUE(SetObjectProperty(&read, "Use Overrides", PropertyWordFromInt(0)));
  EXPECT_FALSE(read.useOverrides);
}

TEST_F(CrossFading, FirstDecisionStartsLowUnlessTheCameraIsInsideTheSphere) {
  TLODCrossFaderR::SetupFader(0, &fader_, &resource_, Image());
  // The first decision picks a side without fading. At 5 m the camera is outside the sphere, so
  // the object starts low, and the threshold becomes 18, the range for switching to high.
  Update(5.0f);
  EXPECT_EQ(fader_.fade, 0.0f);
  EXPECT_EQ(fader_.threshold, 18.0f);
  Update(5.0f);  // within the high range: fades in
  EXPECT_EQ(fader_.state, TLODCrossFaderI::kFadingIn);
  // Advance takes the clock's time, not a step. From 0 to 250000 is a quarter second, which at
  // speed 2 gives 0.5; going on to 500000 adds the other half.
  fader_.Advance(250000);
  EXPECT_FLOAT_EQ(fader_.fade, 0.5f);
  fader_.Advance(500000);
  EXPECT_EQ(fader_.fade, 1.0f);
  EXPECT_EQ(fader_.state, TLODCrossFaderI::kSteady);

  TLODCrossFaderR::SetupFader(0, &fader_, &resource_, Image());
  // Half a metre below the surface counts as inside, so the object starts high and the threshold
  // is 20, the range for leaving high detail.
  At(-0.5f);
  fader_.UpdateTarget(&high_, &camera_, 1.0f);
  EXPECT_EQ(fader_.fade, 1.0f);
  EXPECT_EQ(fader_.threshold, 20.0f);

  // Scale and placement: the sphere doubled reaches the camera 1.5 m away.
  TLODCrossFaderR::SetupFader(0, &fader_, &resource_, Image());
  At(0.5f);
  fader_.UpdateTarget(&high_, &camera_, 2.0f);
  EXPECT_EQ(fader_.fade, 1.0f);
  EXPECT_EQ(fader_.TestInRange(nullptr, &camera_, 1.0f), 0.0f);

  // The sphere's centre is placed by the image's whole transform: a centre
  // 3 m along x, the image turned a quarter about y, lands where the
  // image's matrix takes it.
  high_.box.centre = {3.0f, 0.0f, 0.0f};
  QuaternionRotationY(&Image()->transform.rotation, 1.5707964f);
  TEMatrix4x4 world;
  Image()->GetMatrix(&world);
  TEVector3 placed;
  TransformPoint(world, high_.box.centre, &placed);
  fader_.threshold = 0.5f;
  // The reach from the centre is the radius 1 plus the threshold 0.5, so 1.4 m away is in range
  // and 1.6 m is not. Moving along y keeps the distance independent of the turn about y.
  camera_.SetPosition({placed.x, placed.y + 1.4f, placed.z});
  EXPECT_EQ(fader_.TestInRange(&high_, &camera_, 1.0f), 1.0f);
  camera_.SetPosition({placed.x, placed.y + 1.6f, placed.z});
  EXPECT_EQ(fader_.TestInRange(&high_, &camera_, 1.0f), 0.0f);
  fader_.threshold = -1.0f;
  camera_.SetPosition(placed);
  EXPECT_EQ(fader_.TestInRange(&high_, &camera_, 1.0f), 0.0f);
}

TEST_F(CrossFading, BetweenTheRangesAnObjectKeepsTheDetailItCameWith) {
  // From nearer: high detail.
  TLODCrossFaderR::SetupFader(0, &fader_, &resource_, Image());
  // Starting inside sets the threshold to 20, so 19 m changes nothing and 21 m starts the fade
  // out.
  Update(-0.5f);
  Update(19.0f);
  EXPECT_EQ(fader_.fade, 1.0f);
  EXPECT_EQ(fader_.state, TLODCrossFaderI::kSteady);
  Update(21.0f);
  EXPECT_EQ(fader_.state, TLODCrossFaderI::kFadingOut);
  fader_.Advance(1000000);
  EXPECT_EQ(fader_.fade, 0.0f);

  // From farther: low detail.
  TLODCrossFaderR::SetupFader(0, &fader_, &resource_, Image());
  // Starting far away sets the threshold to 18, so the same 19 m now keeps low detail and only 17
  // m starts the fade in. This gap stops an object near one range from switching back and forth.
  Update(30.0f);
  Update(19.0f);
  EXPECT_EQ(fader_.fade, 0.0f);
  EXPECT_EQ(fader_.state, TLODCrossFaderI::kSteady);
  Update(17.0f);
  EXPECT_EQ(fader_.state, TLODCrossFaderI::kFadingIn);
}

TEST_F(CrossFading, FadesSnapWhenDisabledAndNeverRunBackwards) {
  TLODCrossFaderR::SetupFader(0, &fader_, &resource_, Image());
  // A negative speed written through the property is stored as exactly -1, the value for disabled
  // fading.
  ASSERT_TRUE(SetObjectProperty(&resource_.overrideDistances, "Fade Speed (>= 0.0f) (-1.0f = disabled)",
                                PropertyWordFromFloat(-0.2f)));
  EXPECT_EQ(resource_.overrideDistances.fadeSpeed, -1.0f);
  Update(5.0f);
  Update(5.0f);
  // With fading disabled, a single clock unit is enough to finish the change.
  fader_.Advance(1);
  EXPECT_EQ(fader_.fade, 1.0f);
  EXPECT_EQ(fader_.state, TLODCrossFaderI::kSteady);

  // The low word of the clock wraps between two updates: still forward.
  resource_.overrideDistances.fadeSpeed = 2.0f;
  TLODCrossFaderR::SetupFader(0xFFFFFF00ll, &fader_, &resource_, Image());
  Update(5.0f);
  Update(5.0f);
  // Setup was 256 units before the wrap, so 100000 units have passed and the fade is near 0.2.
  // Comparing just the low words would see the time fall from 4294967040 to 99744.
  fader_.Advance(0x100000000ll + 100000 - 0x100);
  EXPECT_GT(fader_.fade, 0.0f);
  EXPECT_LT(fader_.fade, 1.0f);
  const float before = fader_.fade;
  fader_.Advance(0);  // a clock that went back advances nothing
  EXPECT_EQ(fader_.fade, before);
  // The earlier time is still taken over, so the next advance is measured from it.
  EXPECT_EQ(fader_.lastTime, 0);
}

TEST_F(CrossFading, AHalfFadeDrawsHighThenLowThenTheClosingPass) {
  TLODCrossFaderR::SetupFader(0, &fader_, &resource_, Image());
  Update(5.0f);
  Update(5.0f);
  fader_.Advance(250000);
  ASSERT_FLOAT_EQ(fader_.fade, 0.5f);

  TLODDrawRequest request;
  request.highDetail = &high_;
  request.lowDetail = &low_;
  request.camera = &camera_;
  // The marks 3 and 9 show which draws get an altered record: word 7 arrives as 0 in all three
  // draws of a fade, but as 9 once the fade is whole.
  request.parameters.words[0] = 3;
  request.parameters.words[7] = 9;
  request.parameters.SetFadeFactor(1.0f);
  EXPECT_EQ(fader_.Render(request), 0);
  ASSERT_EQ(fader_.draws.size(), 3u);
  EXPECT_EQ(fader_.draws[0].model, "high");
  EXPECT_FLOAT_EQ(fader_.draws[0].factor, 0.5f);
  EXPECT_EQ(fader_.draws[0].pass, 0u);
  EXPECT_EQ(fader_.draws[1].model, "low");
  EXPECT_FLOAT_EQ(fader_.draws[1].factor, -0.5f);
  EXPECT_EQ(fader_.draws[2].model, "low");
  EXPECT_EQ(fader_.draws[2].factor, 1.0f);
  EXPECT_EQ(fader_.draws[2].firstWord, 2u);
  EXPECT_EQ(fader_.draws[2].pass, 0u);

  // The first failing draw ends the sequence with its result.
  fader_.draws.clear();
  // failAt is compared with the size of the log, so the log has to be cleared first for 1 to mean
  // the next draw.
  fader_.failAt = 1;
  EXPECT_EQ(fader_.DrawCrossFaded(request, 0.5f), -5);
  EXPECT_EQ(fader_.draws.size(), 1u);

  // Whole fades draw one model with the request's record as it is.
  fader_.draws.clear();
  fader_.failAt = 0;
  // Far more time than the fade needs; the fade stops at 1 instead of running past it.
  fader_.Advance(10000000);
  EXPECT_EQ(fader_.Render(request), 0);
  ASSERT_EQ(fader_.draws.size(), 1u);
  EXPECT_EQ(fader_.draws[0].model, "high");
  EXPECT_EQ(fader_.draws[0].pass, 9u);
  fader_.draws.clear();
  request.lowDetail = nullptr;
  EXPECT_EQ(fader_.Render(request), 0);
  ASSERT_EQ(fader_.draws.size(), 1u);
  EXPECT_EQ(fader_.draws[0].model, "high");
}

}  // namespace
