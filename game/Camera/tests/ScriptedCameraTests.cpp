// Camera settings, sequences and rails from the map, and the sequence, rail,
// cut-scene, trail, first-person and editor cameras in a camera manager.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/CameraMath.h"
#include "game/Camera/EditorCamera.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Camera/tests/CameraFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

using cameratest::Dist;
using testsupport::ByteFixture;

namespace {

constexpr float kPi = 3.1415927f;

// The classes the map reader (and these tests) create by id; the game's
// class table registers them in the program.
void RegisterMapCameraClasses() {
  // Each test's SetUp comes through here, but a function-local static is initialised once, so the
  // classes are registered a single time per process.
  static const bool registered = [] {
    RegisterObjectClass<TSimpleCameraMoveMR>();
    RegisterObjectClass<TSimpleCameraMoveI>();
    RegisterObjectClass<TCameraRailItemMR>();
    RegisterObjectClass<TOldCamera>();
    RegisterObjectClass<TEditorCamera>();
    return true;
  }();
  (void)registered;
}

// The helpers hand out raw pointers. The references in entities_ keep those objects alive until
// the fixture goes, so a test can remove an entity from the manager and still use its pointer.
class ScriptedCameras : public cameratest::CameraWorld {
 protected:
  // The map's entities are registered as the simulation thread does.
  void SetUp() override {
    RegisterMapCameraClasses();
    CameraWorld::SetUp();
    // Claimed before any entity is added and given back in TearDown after the last one is removed.
    ClaimSimulationThread();
  }
  TKZEntityManager& Entities() { return world_.As<TKZWorld>()->GetEntityManager(); }
  TKZWorld* World() { return world_.As<TKZWorld>(); }

  // A camera setting registered with the world's entity manager.
  TCameraSetting* AddSetting(const TEVector3& position, const TEVector3& direction = {0.0f, 0.0f, 1.0f},
                             const TEVector3& up = {0.0f, 1.0f, 0.0f}) {
    TERef ref;
    ref.Adopt(new TCameraSetting);
    auto* setting = ref.As<TCameraSetting>();
    setting->position = position;
    setting->direction = direction;
    setting->up = up;
    // Moves and rails name a setting by its id and find it through this manager, so a setting has
    // to be registered before the object that links to it is activated.
    EXPECT_EQ(0, Entities().GetRoot().AddEntity(setting));
    entities_.push_back(ref);
    return setting;
  }
  // A null setting is stored as id -1, a link without a target. Tests use that for moves that
  // start or end at an original position and for a move that is broken on purpose.
  TSimpleCameraMoveMR* AddMove(TCameraSequenceMR* sequence, const TCameraSetting* begin, const TCameraSetting* end,
                               float duration = 1.0f) {
    TERef item;
    EXPECT_EQ(S_OK, sequence->CreateItem(item));
    auto* move = item.As<TSimpleCameraMoveMR>();
    move->begin.targetId = begin ? begin->id : -1;
    move->end.targetId = end ? end->id : -1;
    move->duration = duration;
    // Without ease shares a move is linear, so half of its time is half of its way and the
    // expected positions can be worked out by hand.
    move->easeIn = move->easeOut = 0.0f;
    sequence->items.Add(move);
    return move;
  }
  // The sequence is not registered with the entity manager. A test that needs that adds it itself;
  // the others just activate it.
  TCameraSequenceMR* NewSequence() {
    TERef ref;
    ref.Adopt(new TCameraSequenceMR);
    entities_.push_back(ref);
    return ref.As<TCameraSequenceMR>();
  }
  // It takes ids instead of settings, so a test can also pass ids that belong to nothing.
  TCameraRailMR* NewRail(const std::vector<int32_t>& settingIds) {
    TERef ref;
    ref.Adopt(new TCameraRailMR);
    auto* rail = ref.As<TCameraRailMR>();
    for (int32_t id : settingIds) {
      TERef item;
      EXPECT_EQ(S_OK, rail->CreateItem(item));
      item.As<TCameraRailItemMR>()->camPosition.targetId = id;
      rail->items.Add(item.Get());
    }
    entities_.push_back(ref);
    return rail;
  }
  // Frames with a running clock.
  void Play(const TEVector3& focus, int frames, int64_t elapsed = 50000) {
    for (int i = 0; i < frames; ++i) {
      // The clock runs on across calls, so the frames of several Play calls form one timeline.
      // With the default of 50,000 microseconds, 20 frames are one second.
      now_ += elapsed;
      TCameraFrameInfo frame = Frame(focus, elapsed);
      frame.time = now_;
      Manager().Update(frame);
    }
  }
  void TearDown() override {
    for (TERef& ref : entities_) {
      auto* entity = ref.As<TKZEntity>();
      // The flags are checked because a test may already have deactivated or removed an entity.
      // Deactivation comes before removal, and both come before the thread is released and the
      // world is torn down.
      if (entity->flags & TKZEntity::kFlagActive) entity->Deactivate();
      if (entity->flags & TKZEntity::kFlagOwned) Entities().GetRoot().RemoveEntity(entity);
    }
    ReleaseSimulationThread();
    CameraWorld::TearDown();
  }

  // Holds one reference per entity, which is why tests expect a count of 1 once the camera manager
  // has let go.
  std::vector<TERef> entities_;
  // Microseconds, like the elapsed time of a frame.
  int64_t now_ = 1000000;
};

// What the client hears.
struct HookRecord {
  // Counters rather than flags, so that a hook called twice shows up.
  int begun = 0, restored = 0, completed = 0;
  TEObject* last = nullptr;
};

// The lambdas capture nothing and reach the record through the user pointer, so one set of hooks
// serves any record.
TCameraClientHooks MakeHooks(HookRecord* record) {
  TCameraClientHooks hooks;
  hooks.user = record;
  hooks.beginCutSceneInput = [](void* user) { ++static_cast<HookRecord*>(user)->begun; };
  hooks.restoreInputControl = [](void* user) { ++static_cast<HookRecord*>(user)->restored; };
  hooks.sequenceCompleted = [](void* user, TEObject* resource) {
    ++static_cast<HookRecord*>(user)->completed;
    static_cast<HookRecord*>(user)->last = resource;
  };
  return hooks;
}

// --- Resources --------------------------------------------------------------------------

TEST_F(ScriptedCameras, LinksResolveOnActivationAndGoOnDeactivation) {
  TCameraSetting* a = AddSetting({10, 5, 10});
  TCameraSetting* b = AddSetting({20, 5, 10});
  TCameraSetting* gone = AddSetting({30, 5, 10});
  TCameraSequenceMR* sequence = NewSequence();
  TSimpleCameraMoveMR* move = AddMove(sequence, a, b);
  sequence->followCamPosition.targetId = b->id;
  // The rail mixes two good ids with one that was never given out and one whose setting is removed
  // before activation. The good ones are first and last, so the order of the result can be checked
  // as well.
  TCameraRailMR* rail = NewRail({a->id, 9999, gone->id, b->id});
  Entities().GetRoot().RemoveEntity(gone);  // no longer valid

  ASSERT_EQ(0, Entities().GetRoot().AddEntity(sequence));
  ASSERT_EQ(0, Entities().GetRoot().AddEntity(rail));
  // Being registered is not enough: the links stay empty until the entity is activated.
  EXPECT_EQ(nullptr, move->begin.GetSetting());
  sequence->Activate(World());
  rail->Activate(World());
  EXPECT_EQ(a, move->begin.GetSetting());
  EXPECT_EQ(b, move->end.GetSetting());
  EXPECT_EQ(b, sequence->GetFollowSetting());
  EXPECT_EQ(World(), sequence->GetActivatedWorld());

  // The rail camera takes the valid settings only, in order.
  TRailCamera camera;
  // The camera is used on its own here, without a manager, to see just what it takes over from the
  // rail.
  TCameraRailRequest request;
  request.rail = rail;
  camera.TakeRail(request);
  ASSERT_EQ(2, camera.points.GetCount());
  EXPECT_EQ(10.0f, camera.points.GetItems()[0].x);
  EXPECT_EQ(20.0f, camera.points.GetItems()[1].x);
  // A setting that becomes invalid drops out when the rail refreshes.
  Entities().GetRoot().RemoveEntity(a);
  // The refresh is called on the rail, yet the camera's points change: the rail knows its follower
  // and passes the new points on.
  rail->Refresh();
  EXPECT_EQ(1, camera.points.GetCount());

  sequence->Deactivate();
  rail->Deactivate();
  EXPECT_EQ(nullptr, move->end.GetSetting());
  EXPECT_EQ(nullptr, sequence->GetFollowSetting());
  // Since the id survives, a later activation can look the setting up again.
  EXPECT_EQ(b->id, move->end.targetId) << "the id is kept";
  EXPECT_EQ(0u, sequence->flags & TKZEntity::kFlagActive);
  // The camera is a local variable and goes before the rail does, so the rail must not keep
  // pointing at it.
  camera.ReleaseRail();
  EXPECT_EQ(nullptr, rail->follower);
}

// The pose has to agree with the view direction: a setting that looks along +x must give a
// rotation that takes the camera's own forward axis, +z, to +x.
TEST(CameraSettingsData, SettingPoseAndStoredFields) {
  TCameraSetting setting;
  setting.position = {1, 2, 3};
  setting.direction = {1, 0, 0};
  setting.up = {0, 1, 0};
  TREPositionRotation pose;
  setting.GetPose(&pose);
  TEVector3 z;
  QuaternionRotateVector(pose.rotation, {0, 0, 1}, &z);
  EXPECT_NEAR(1.0f, z.x, 1e-5f) << "the rotation turns +z to the view direction";
  // 20 position, 21 view direction, 22 up, after the entity's fields.
  const std::vector<uint8_t> bytes = ByteFixture{0x03, 20, 0, 21, 12, 22, 24}
                                         .F32(1.0f).F32(2.0f).F32(3.0f)
                                         .F32(1.0f).F32(0.0f).F32(0.0f)
                                         .F32(0.0f).F32(1.0f).F32(0.0f)
                                         .Vector();
  TCameraSetting back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(2.0f, back.position.y);
  EXPECT_EQ(1.0f, back.direction.x);
  EXPECT_EQ(1.0f, back.up.y);
  TCameraSetting again;
  // Writing the object that was read and reading it again checks the writer against the reader.
  ASSERT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(back)));
  EXPECT_EQ(3.0f, again.position.z);
  // Every shorter prefix has to be refused. A reader that accepted one would leave fields at their
  // defaults without reporting it.
  for (size_t n = 1; n < bytes.size(); ++n) {
    TCameraSetting cut;
    EXPECT_FALSE(testsupport::ReadArchive(cut, bytes.data(), n)) << n;
  }
}

// The limits are applied in two places, when a property is set and when an archive is read,
// because data can come in without passing the property setters.
TEST(CameraSettingsData, EaseSharesStayWithinTheirRangeAlsoWhenRead) {
  TSimpleCameraMoveMR move;
  EXPECT_TRUE(SetObjectProperty(&move, "Ease In (0.0 - 1.0)", PropertyWordFromFloat(1.5f)));
  EXPECT_EQ(1.0f, move.easeIn);
  EXPECT_TRUE(SetObjectProperty(&move, "Ease Out (0.0 - 1.0)", PropertyWordFromFloat(-0.5f)));
  EXPECT_EQ(0.0f, move.easeOut);
  // A map written with shares outside the range reads them clamped.
  move.easeIn = 1.7f;
  move.easeOut = -2.0f;
  TSimpleCameraMoveMR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(move)));
  EXPECT_EQ(1.0f, read.easeIn);
  EXPECT_EQ(0.0f, read.easeOut);
  // The editor lists the properties in their order.
  TEPropertyInfoList list;
  EnumerateObjectProperties(&move, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.push_back(list.items[i].name);
  const std::vector<std::string> expected = {"Begin Cam Position",   "Use original position instead",
                                             "End Cam Position",     "Snap back to original position",
                                             "Duration (s)",         "Ease In (0.0 - 1.0)",
                                             "Ease Out (0.0 - 1.0)"};
  // Only the last seven names are compared, as the list may begin with properties from base
  // classes. The size check has to stop the test first, or end() minus seven could point before
  // the beginning.
  ASSERT_GE(names.size(), expected.size());
  EXPECT_EQ(expected, std::vector<std::string>(names.end() - expected.size(), names.end()));
}

TEST(CameraSettingsData, FirstPersonSettingsReadTheirFieldTable) {
  // 10 bone, 11 offset, 12 transition time, 13 the kept float, 14 tilt.
  const std::vector<uint8_t> bytes = ByteFixture{0x05, 10, 0, 11, 4, 12, 16, 13, 20, 14, 24}
                                         .I32(3)
                                         .F32(0.0f).F32(1.5f).F32(0.25f)
                                         .F32(0.5f)
                                         .F32(7.0f)
                                         .F32(0.1f).F32(0.2f).F32(0.3f)
                                         .Vector();
  TFPCameraSettings settings;
  ASSERT_TRUE(testsupport::ReadArchive(settings, bytes));
  EXPECT_EQ(3, settings.bone);
  EXPECT_EQ(1.5f, settings.offset.y);
  EXPECT_EQ(0.5f, settings.transitionTime);
  EXPECT_EQ(7.0f, settings.field13);
  EXPECT_EQ(0.3f, settings.tilt.z);
  // Comparing the whole byte sequence also covers the order of the fields, not just their values.
  EXPECT_EQ(bytes, testsupport::WriteArchive(settings)) << "the float under 13 goes back unchanged";
  for (size_t n = 1; n < bytes.size(); ++n) {
    TFPCameraSettings cut;
    EXPECT_FALSE(testsupport::ReadArchive(cut, bytes.data(), n)) << n;
  }
  // Defaults write nothing; setters clamp.
  TFPCameraSettings defaults;
  // An object with nothing but defaults is written as a single byte, so fields are stored only
  // when they differ from their defaults.
  EXPECT_EQ((std::vector<uint8_t>{0x00}), testsupport::WriteArchive(defaults));
  // A property is addressed by its name string, so the spelling here has to match the registered
  // one. The negative time becomes 0.
  EXPECT_TRUE(SetObjectProperty(&defaults, "Tranistion Time", PropertyWordFromFloat(-2.0f)));
  EXPECT_EQ(0.0f, defaults.transitionTime);
  const TEVector3 tilt = {4.0f, -4.0f, 1.0f};
  // A vector is passed by address, unlike a float, which travels in the property word itself. Each
  // component is limited on its own to -pi to pi: 4 becomes pi, -4 becomes -pi and 1 stays.
  EXPECT_TRUE(SetObjectProperty(&defaults, "Camera Tilt", PropertyWordFromPointer(&tilt)));
  EXPECT_FLOAT_EQ(kPi, defaults.tilt.x);
  EXPECT_FLOAT_EQ(-kPi, defaults.tilt.y);
  EXPECT_EQ(1.0f, defaults.tilt.z);
}

TEST(CameraSettingsData, TrailParametersReadTheirFieldTable) {
  // 10 distance, 11 transition speed, 12 overshoot, 13 zoom out duration,
  // 18 zoom out speed, 14 acceleration, 15 max zoom out distance, 16 lag.
  const std::vector<uint8_t> bytes = ByteFixture{0x08, 10, 0, 11, 4, 12, 8, 13, 12, 18, 16, 14, 20, 15, 24, 16, 28}
                                         .F32(6.0f).F32(1.0f).F32(0.5f).F32(2.0f).F32(3.0f).F32(9.0f).F32(30.0f)
                                         .F32(4.0f)
                                         .Vector();
  TTrailCameraParamsO params;
  ASSERT_TRUE(testsupport::ReadArchive(params, bytes));
  // The resource is turned into the plain parameter block that the trail camera works with, so the
  // values are checked on that block and not on the resource.
  const TCameraTrailParameters block = params.MakeParameters();
  EXPECT_EQ(6.0f, block.distance);
  EXPECT_EQ(1.0f, block.transitionSpeed);
  EXPECT_EQ(0.5f, block.overshootFactor);
  EXPECT_EQ(2.0f, block.zoomOutDuration);
  EXPECT_EQ(3.0f, block.zoomOutSpeed);
  EXPECT_EQ(9.0f, block.zoomOutAcceleration);
  EXPECT_EQ(30.0f, block.maxZoomOutDistance);
  EXPECT_EQ(4.0f, block.lagFactor);
  EXPECT_EQ(2, block.shake.iterations) << "the shake link's defaults";
  for (size_t n = 1; n < bytes.size(); ++n) {
    TTrailCameraParamsO cut;
    EXPECT_FALSE(testsupport::ReadArchive(cut, bytes.data(), n)) << n;
  }
  EXPECT_TRUE(SetObjectProperty(&params, "Overshoot factor", PropertyWordFromFloat(1.5f)));
  EXPECT_EQ(1.0f, params.overshootFactor);
  // The distance read above is 6, so a request for 2 is raised to 6. The lower limit moves with
  // another property and is not a constant.
  EXPECT_TRUE(SetObjectProperty(&params, "Max zoom out distance", PropertyWordFromFloat(2.0f)));
  EXPECT_EQ(6.0f, params.maxZoomOutDistance) << "never below the distance";
  // The camera's own default block differs from the resource's in the
  // acceleration.
  EXPECT_EQ(60.0f, TCameraTrailParameters().zoomOutAcceleration);
  EXPECT_EQ(15.0f, TTrailCameraParamsO().zoomOutAcceleration);
}

// --- Ease curve -----------------------------------------------------------------------

TEST(CameraEaseCurve, SineAtTheEndsLinearInTheMiddle) {
  // With both halves eased the curve is (1 - cos(pi f)) / 2. At f = 0.25 that is (1 - 0.7071) / 2
  // = 0.1464.
  EXPECT_NEAR(0.1464466f, CameraEase(0.25f, 0.5f, 0.5f), 1e-6f);
  EXPECT_NEAR(0.5f, CameraEase(0.5f, 0.5f, 0.5f), 1e-6f);
  // Shares of 0 are the plain linear case. The sine pieces would divide by the share, so this case
  // needs its own handling.
  for (float f : {0.0f, 0.3f, 0.77f, 1.0f}) EXPECT_NEAR(f, CameraEase(f, 0.0f, 0.0f), 1e-6f) << f;
  // Progress outside 0 to 1 is held at the ends, so a frame that overshoots the duration gives the
  // final pose.
  EXPECT_EQ(1.0f, CameraEase(1.5f, 0.1f, 0.1f));
  EXPECT_EQ(0.0f, CameraEase(-0.5f, 0.1f, 0.1f));
  // Shares summing above 1 never run backwards: 0.8 and 0.8 act as 0.5 and
  // 0.5.
  float previous = 0.0f;
  for (int i = 0; i <= 100; ++i) {
    const float e = CameraEase(static_cast<float>(i) / 100.0f, 0.8f, 0.8f);
    EXPECT_GE(e, previous) << i;
    previous = e;
  }
  // The same value as for shares of 0.5 shows that 0.8 and 0.8 were scaled by their sum of 1.6.
  EXPECT_NEAR(0.1464466f, CameraEase(0.25f, 0.8f, 0.8f), 1e-6f);
  // The order matters: 5 and 7 are first cut to 1 and 1 and then scaled to 0.5 each. Scaling first
  // would give 5/12 and 7/12, a lopsided curve.
  EXPECT_NEAR(CameraEase(0.25f, 1.0f, 1.0f), CameraEase(0.25f, 5.0f, 7.0f), 1e-6f) << "clamped to 1 first";
  // Continuous where the pieces meet.
  EXPECT_NEAR(CameraEase(0.1f - 1e-4f, 0.1f, 0.2f), CameraEase(0.1f, 0.1f, 0.2f), 1e-3f);
  // An ease-out share of 0.2 begins at 0.8. The two samples are 1e-4 apart, so a jump between the
  // pieces would exceed the tolerance.
  EXPECT_NEAR(CameraEase(0.8f, 0.1f, 0.2f), CameraEase(0.8f + 1e-4f, 0.1f, 0.2f), 1e-3f);
}

// --- Sequences ----------------------------------------------------------------------------

TEST_F(ScriptedCameras, ASequencePlaysItsMovesAndReportsItsEndOnce) {
  // The hooks are set before the sequence starts because the start itself already reports, as the
  // count of 1 right after it shows.
  Initialize();
  HookRecord record;
  Manager().SetClientHooks(MakeHooks(&record));
  TCameraSetting* a = AddSetting({10, 5, 10}, {1, 0, 0});
  TCameraSetting* b = AddSetting({20, 5, 10}, {0, 0, 1});
  TCameraSetting* c = AddSetting({20, 5, 30}, {-1, 0, 0});
  TCameraSequenceMR* sequence = NewSequence();
  AddMove(sequence, a, b, 1.0f);
  AddMove(sequence, b, c, 1.0f);
  sequence->Activate(World());
  const TEVector3 focus = {50, 0, 50};
  Play(focus, 3);

  TCameraSequenceRequest request;
  request.resource = sequence;
  // The request holds the sequence, which was activated before. Without activation its moves would
  // have no settings to play between.
  Manager().StartSequence(request);
  EXPECT_EQ(1, record.begun);
  TSequenceCamera* camera = Manager().GetSequenceCamera();
  // The start call does not start the clock; the first update does. That is why this frame shows
  // exactly a, and why the 10 frames after it are a full half second.
  Play(focus, 1);  // the first move's clock starts
  EXPECT_LT(Dist(camera->GetPosition(), a->position), 1e-4f);
  Play(focus, 10);  // half a second: half-way (linear)
  EXPECT_NEAR(15.0f, camera->GetPosition().x, 1e-3f);
  Play(focus, 10);  // the first move ends at b; the second starts there
  // 20 frames after the clock started the first move's second is over. Its end and the start of
  // the next move are both b, so there is no jump at the change.
  EXPECT_LT(Dist(camera->GetPosition(), b->position), 1e-3f);
  EXPECT_EQ(1, camera->player.index);
  EXPECT_EQ(0, record.completed);
  // The second move needs 20 frames, and the extra one makes sure that its end is seen.
  Play(focus, 21);
  EXPECT_EQ(1, record.completed);
  EXPECT_EQ(sequence, record.last);
  EXPECT_EQ(Manager().GetFollowCamera(), Manager().GetActiveCamera());
  EXPECT_FALSE(Manager().IsSequenceRunning());
  // Control goes back to the player once, together with the return to the follow camera.
  EXPECT_EQ(1, record.restored);
  Play(focus, 10);
  EXPECT_EQ(1, record.completed) << "once";
}

// The record's counts run through the whole test, so the expected numbers of completions are 1, 2
// and 3.
TEST_F(ScriptedCameras, KeptEmptyAndBrokenSequences) {
  Initialize();
  HookRecord record;
  Manager().SetClientHooks(MakeHooks(&record));
  TCameraSetting* a = AddSetting({10, 5, 10});
  TCameraSetting* b = AddSetting({20, 5, 10});
  const TEVector3 focus = {50, 0, 50};
  Play(focus, 2);

  // An empty sequence completes at its first update.
  TCameraSequenceMR* empty = NewSequence();
  empty->Activate(World());
  TCameraSequenceRequest request;
  request.resource = empty;
  Manager().StartSequence(request);
  // One frame is enough, as there is no move to wait for. The end is reported in the update and
  // not from within the start call.
  Play(focus, 1);
  EXPECT_EQ(1, record.completed);
  EXPECT_EQ(Manager().GetFollowCamera(), Manager().GetActiveCamera());

  // An entry that makes no run-time item (a rail item) is passed over; the
  // keep flag holds the camera at the end and the client still hears.
  TCameraSequenceMR* kept = NewSequence();
  TERef stray;
  ASSERT_EQ(S_OK, CreateObjectByClassId(TCameraRailItemMR::kClassId, stray));
  // The stray entry comes first, so the real move plays only if the player goes past it instead of
  // stopping.
  kept->items.Add(stray.Get());
  AddMove(kept, a, b, 0.5f);
  kept->keepCameraSticked = true;
  kept->Activate(World());
  request.resource = kept;
  Manager().StartSequence(request);
  // 15 frames are 0.75 s, more than the move's half second, so the camera is seen holding its end
  // position.
  Play(focus, 15);
  EXPECT_EQ(2, record.completed);
  EXPECT_EQ(kept, record.last);
  EXPECT_EQ(Manager().GetSequenceCamera(), Manager().GetActiveCamera());
  EXPECT_LT(Dist(Manager().GetSequenceCamera()->GetPosition(), b->position), 1e-3f);
  // With the keep flag the sequence camera stays active after its end, and this call is what gives
  // the view back.
  Manager().EndSequence();
  EXPECT_EQ(Manager().GetFollowCamera(), Manager().GetActiveCamera());

  // The request's keep flag counts when the resource's is clear; a move
  // without a valid end setting ends at once.
  TCameraSequenceMR* broken = NewSequence();
  AddMove(broken, a, nullptr, 1.0f);
  broken->Activate(World());
  request.resource = broken;
  // This sequence leaves its own flag clear, so the camera can only stay because of the request.
  request.keep = 1;
  Manager().StartSequence(request);
  // Two frames are far less than the move's duration of 1 s, so the completion must come from the
  // missing end setting.
  Play(focus, 2);
  EXPECT_EQ(3, record.completed);
  EXPECT_EQ(Manager().GetSequenceCamera(), Manager().GetActiveCamera());
  // The map's entities go with the map: the manager's shutdown lets them go.
  EXPECT_GT(broken->GetRefCount(), 1);
  Manager().Shutdown();
  EXPECT_EQ(1, broken->GetRefCount());
}

TEST_F(ScriptedCameras, OriginalPositionsAreTheShownAndTheMovingFollowPose) {
  Initialize();
  TCameraSetting* a = AddSetting({10, 5, 10});
  TCameraSetting* b = AddSetting({20, 5, 10});
  TEVector3 focus = {50, 0, 50};
  Play(focus, 30);
  // Taken before the sequence starts, since starting it already moves the follow camera.
  const TEVector3 shown = Manager().GetOutputPosition();

  // From the pose shown when the sequence began to b.
  TCameraSequenceMR* sequence = NewSequence();
  // The missing begin setting is deliberate: the flag makes the move start from the pose on screen
  // when the sequence began.
  TSimpleCameraMoveMR* from = AddMove(sequence, nullptr, b, 1.0f);
  from->useOriginalPosition = true;
  // Then from a back to the follow camera, which keeps following the focus.
  TSimpleCameraMoveMR* back = AddMove(sequence, a, nullptr, 1.0f);
  back->snapBack = true;
  sequence->followCamPosition.targetId = a->id;
  // The flag keeps the sequence camera in place after the end, so its final position can still be
  // compared.
  sequence->keepCameraSticked = true;
  sequence->Activate(World());
  TCameraSequenceRequest request;
  request.resource = sequence;
  Manager().StartSequence(request);
  EXPECT_LT(Dist(Manager().GetFollowCamera()->GetPosition(), a->position), 1e-4f)
      << "the follow camera is placed at the sequence's follow position";
  Play(focus, 1);
  EXPECT_LT(Dist(Manager().GetSequenceCamera()->GetPosition(), shown), 1e-3f);
  // The first move ends with these 20 frames, so the loop below covers the move back to the follow
  // camera.
  Play(focus, 20);
  // The sequence camera updates before the follow camera in a frame: it
  // ends on the follow camera's pose as the frame began.
  TEVector3 previous = Manager().GetFollowCamera()->GetPosition();
  for (int i = 0; i < 21; ++i) {
    // Read before the frame is played, because the follow camera moves on later in that same
    // frame.
    previous = Manager().GetFollowCamera()->GetPosition();
    // Moving the focus on each frame keeps the follow camera in motion. An end pose stored once at
    // the start of the move would miss it.
    focus.x += 0.2f;
    Play(focus, 1);
  }
  EXPECT_LT(Dist(Manager().GetSequenceCamera()->GetPosition(), previous), 1e-3f)
      << "ends on the follow camera's current pose";
  EXPECT_GT(Dist(Manager().GetFollowCamera()->GetPosition(), a->position), 1.0f) << "which has moved on";
}

TEST_F(ScriptedCameras, OnStartRunsBeforeTheSequenceStarts) {
  // A script manager that records what runs.
  class Recorder : public TKZScriptManager {
   public:
    int32_t ExecuteScript(TKZEntity* entity, TKZScriptData*, uint8_t* result, TKZEntity*,
                          const TKZScriptOrigin* origin) override {
      // The origin's name tells which trigger ran the script, so the log can be compared with
      // "OnStart".
      log.push_back(std::string(origin && origin->name ? origin->name : "?"));
      subjects.push_back(entity);
      if (result) *result = 1;
      return 0;
    }
    std::vector<std::string> log;
    std::vector<TKZEntity*> subjects;
  } scripts;
  TCameraSequenceMR* sequence = NewSequence();
  TERef script;
  script.Adopt(new TKZScript);
  script.As<TKZScript>()->id = 77;
  TERef link;
  link.Adopt(new TKZScriptTriggerLink);
  link.As<TKZScriptTriggerLink>()->scriptId = 77;
  // The link's script pointer is filled in by hand because the sequence is not activated in this
  // test.
  link.As<TKZScriptTriggerLink>()->script = script.Get();
  sequence->scriptControl.onStart.links.Add(link.Get());
  TKZScriptControl::Attach(&scripts, &sequence->scriptControl, nullptr);

  // The recorder and the poster write to the same list, so the order of the entries is the order
  // of the events.
  std::vector<std::string>* log = &scripts.log;
  struct Poster {
    std::vector<std::string>* log;
    TCameraSequenceRequest request;
  } poster{log, {}};
  // The command runs the script and then hands the finished request to the callback. It does not
  // start a camera itself, so no manager is needed here.
  EXPECT_EQ(0, StartCameraSequenceCommand(sequence, 1, [](void* user, const TCameraSequenceRequest& request) {
              auto* p = static_cast<Poster*>(user);
              p->log->push_back("start");
              p->request = request;
            }, &poster));
  ASSERT_EQ(2u, scripts.log.size());
  EXPECT_EQ("OnStart", scripts.log[0]);
  EXPECT_EQ("start", scripts.log[1]);
  EXPECT_EQ(sequence, scripts.subjects[0]);
  EXPECT_EQ(sequence, poster.request.resource);
  // The second argument of the command arrives as the input control. The other fields keep the
  // values of a plain start.
  EXPECT_EQ(1, poster.request.inputControl);
  EXPECT_EQ(0, poster.request.first);
  EXPECT_EQ(0, poster.request.keep);
  // A null sequence is refused before the callback is used, so a null callback does no harm here.
  EXPECT_EQ(-1, StartCameraSequenceCommand(nullptr, 1, nullptr, nullptr));
  // The script manager is a local variable while the sequence lives on in entities_, so the link
  // between them has to be cut before the test returns.
  sequence->scriptControl.Detach();
}

// --- Rails ------------------------------------------------------------------------------

TEST_F(ScriptedCameras, TheRailCameraSlidesAlongItsPathTowardsTheFocus) {
  // The path is straight along x from 10 to 90, 80 long, so a parameter is (x - 10) / 80. The
  // focus at x = 50 gives 0.5.
  Initialize();
  TCameraSetting* a = AddSetting({10, 4, 20});
  TCameraSetting* b = AddSetting({90, 4, 20});
  TCameraRailMR* rail = NewRail({a->id, b->id});
  rail->Activate(World());
  const TEVector3 focus = {50, 0, 30};
  Play(focus, 1);
  TCameraRailRequest request;
  request.rail = rail;
  request.transitionRate = 1.0f;
  Manager().StartRail(request);
  TRailCamera* camera = Manager().GetRailCamera();
  EXPECT_EQ(camera, Manager().GetActiveCamera());
  Play(focus, 1);
  EXPECT_NEAR(0.5f, camera->parameter, 1e-4f) << "the first parameter is the nearest";
  // The focus jumps; the parameter walks 0.2 pi x distance per second of
  // path towards the new nearest point.
  const TEVector3 moved = {70, 0, 30};
  // The distance runs from the camera's point on the path to the focus raised by 2: the root of
  // 400 + 4 + 100 is about 22.45.
  const float distance = Dist({70, 2, 30}, {50, 4, 20});
  Play(moved, 1, 100000);
  // In 0.1 s the parameter may walk 22.45 x 0.2 pi x 0.1, about 1.41 units of path. Divided by the
  // 80 units of the segment that is 0.0176, so the parameter goes to about 0.5176, still far from
  // the nearest point at 0.75.
  EXPECT_NEAR(0.5f + distance * 2.0f * kPi * 0.1f * 0.1f / 80.0f, camera->parameter, 1e-4f);
  // An unmoved focus leaves the parameter.
  const float parameter = camera->parameter;
  Play(moved, 1, 100000);
  // The comparison is exact: with the same focus the parameter is not touched, although it has not
  // reached the nearest point yet.
  EXPECT_EQ(parameter, camera->parameter);
  // While the focus keeps moving the parameter reaches the nearest point;
  // the camera closes in on it and looks at the focus.
  for (int i = 0; i < 200; ++i) Play({70.0f, 0.0f, 30.0f + 0.001f * static_cast<float>(i & 1)}, 1);
  EXPECT_NEAR(0.75f, camera->parameter, 1e-3f);
  EXPECT_NEAR(70.0f, camera->GetPosition().x, 0.05f);
  EXPECT_NEAR(20.0f, camera->GetPosition().z, 0.05f);
  // The camera stands at z = 20 and the focus at z = 30, so the view runs mostly along +z with a
  // slight tilt downwards.
  EXPECT_GT(camera->GetDirection().z, 0.9f);

  Manager().StopRail(0.0f);
  EXPECT_EQ(0, camera->valid);
  EXPECT_EQ(-1, camera->targetImageId);
  // The position is kept to show that the later frames, with the focus far away, leave a stopped
  // rail camera alone.
  const TEVector3 kept = camera->GetPosition();
  Play({10, 0, 80}, 5);
  EXPECT_EQ(0.0f, Dist(kept, camera->GetPosition())) << "an invalid rail camera does not move";
}

TEST_F(ScriptedCameras, RailTargetsLimitsAndEmptyRails) {
  Initialize();
  // The box is centred on x = 60, z = 60, and 500 is the image id that the request names as its
  // target.
  AddBox({59.0f, 0.0f, 59.0f}, {61.0f, 2.0f, 61.0f}, 500);  // the target image
  TCameraSetting* only = AddSetting({40, 6, 40});
  TCameraRailMR* single = NewRail({only->id});
  single->Activate(World());
  const TEVector3 focus = {50, 0, 50};
  Play(focus, 1);
  TCameraRailRequest request;
  request.rail = single;
  // With a target the goal no longer depends on the focus alone but on the line from the target
  // through the focus.
  request.targetImageId = 500;
  Manager().StartRail(request);
  TRailCamera* camera = Manager().GetRailCamera();
  Play(focus, 3);
  EXPECT_LT(Dist(camera->GetPosition(), only->position), 1e-3f) << "one point holds the camera";

  // A straight rail (x + z = 60) across the line from the target through
  // the focus: the goal is where that line meets the rail beyond the focus.
  TCameraSetting* left = AddSetting({20, 6, 40});
  TCameraSetting* right = AddSetting({50, 6, 10});
  TCameraRailMR* across = NewRail({left->id, right->id});
  across->Activate(World());
  request.rail = across;
  Manager().StartRail(request);
  Play(focus, 1);
  // The target at (60, 60) and the focus at (50, 50) lie on x = z. That line meets x + z = 60 at
  // (30, 30). A single frame gets there, so a new rail is not approached gradually in this setup.
  EXPECT_NEAR(30.0f, camera->GetPosition().x, 1e-2f);
  EXPECT_NEAR(30.0f, camera->GetPosition().z, 1e-2f);

  // A maximum distance pulls the goal in along the line from the focus.
  across->distanceMax = 10.0f;
  // The changed offset makes the request differ from the one already running.
  request.heightOffset = 0.5f;  // a new request
  Manager().StartRail(request);
  Play(focus, 1);
  EXPECT_NEAR(10.0f, Dist(camera->GetPosition(), {50, 2, 50}), 1e-3f);
  across->distanceMax = -1.0f;
  request.heightOffset = 0.0f;
  Manager().StartRail(request);
  Play(focus, 1);
  EXPECT_NEAR(30.0f, camera->GetPosition().x, 1e-2f) << "-1 leaves the goal";

  // A rail without points keeps the camera where it is.
  TCameraRailMR* empty = NewRail({12345});
  empty->Activate(World());
  request.rail = empty;
  Manager().StartRail(request);
  const TEVector3 before = camera->GetPosition();
  Play(focus, 5);
  EXPECT_EQ(0.0f, Dist(before, camera->GetPosition()));
  // An empty path has no nearest point or direction, so the position is also checked for NaN and
  // infinity.
  EXPECT_TRUE(cam::Finite(camera->GetPosition()));
  // One reference is the test's and one is held for the running rail. The shutdown gives up the
  // second one and clears the rail's pointer back to the camera.
  EXPECT_EQ(2, empty->GetRefCount());
  Manager().Shutdown();
  EXPECT_EQ(1, empty->GetRefCount());
  EXPECT_EQ(nullptr, empty->follower);
}

// --- Cut-scene -----------------------------------------------------------------------------

TEST_F(ScriptedCameras, TheCutSceneCameraBlendsFromTheFollowCamera) {
  Initialize();
  HookRecord record;
  Manager().SetClientHooks(MakeHooks(&record));
  const TEVector3 focus = {50, 0, 50};
  Play(focus, 30);
  // Entering needs no resource: the camera starts with blend 0, which leaves the follow camera's
  // pose in charge until a key is applied.
  Manager().EnterCutScene(nullptr);
  EXPECT_EQ(1, record.begun);
  TCutSceneCamera* camera = Manager().GetCutSceneCamera();
  EXPECT_EQ(0.0f, camera->key.blend);
  const float fov = camera->GetFieldOfView();
  TCutSceneCameraKey key;
  key.position = {10, 20, 30};
  // A quarter turn about y takes the forward axis +z to +x, which the direction check further down
  // relies on.
  QuaternionRotationY(&key.rotation, kPi * 0.5f);
  key.blend = 0.5f;
  key.text = "shot";
  camera->ApplyKey(key);
  EXPECT_EQ(fov, camera->GetFieldOfView()) << "-1 keeps the field of view";
  // Applying a key only stores it; the frame that follows works out the pose.
  Play(focus, 1);
  const TEVector3 follow = Manager().GetFollowCamera()->GetPosition();
  // Blend 0.5 is the midpoint between the follow position and the key's position, hence the sum of
  // both times one half.
  EXPECT_LT(Dist(camera->GetPosition(), cam::Mul(cam::Add(follow, key.position), 0.5f)), 1e-3f);
  EXPECT_STREQ("shot", camera->key.text.CStr());
  key.blend = 1.0f;
  key.fieldOfView = 45.0f;
  camera->ApplyKey(key);
  // A key gives its field of view in degrees and the camera keeps radians: 45 becomes about 0.785.
  EXPECT_FLOAT_EQ(45.0f * kPi / 180.0f, camera->GetFieldOfView());
  Play(focus, 1);
  // At blend 1 the follow camera no longer contributes, so the tolerance can be much tighter than
  // before.
  EXPECT_LT(Dist(camera->GetPosition(), key.position), 1e-5f);
  EXPECT_NEAR(1.0f, camera->GetDirection().x, 1e-5f);
  Manager().LeaveCutScene();
  EXPECT_EQ(1, record.restored);
}

// --- Trail -------------------------------------------------------------------------------

TEST_F(ScriptedCameras, TheTrailCameraChasesOvershootsAndZoomsOut) {
  Initialize();
  auto* object = AddBox({49.5f, 1.0f, 49.5f}, {50.5f, 2.0f, 50.5f});
  const TEVector3 focus = {50, 0, 40};
  Play(focus, 10);
  TCameraTrailParameters parameters;
  // The factor is the share of the way to the object's last position that the camera still covers
  // after the chase. 1 takes it all the way there.
  parameters.overshootFactor = 1.0f;
  // Starting the zoom-out from speed 0 makes the acceleration visible in the distances measured
  // later.
  parameters.zoomOutSpeed = 0.0f;
  parameters.zoomOutAcceleration = 15.0f;
  parameters.zoomOutDuration = 3.0f;
  Manager().StartTrail(object, parameters);
  TTrailCamera* camera = Manager().GetTrailCamera();
  EXPECT_EQ(TTrailCamera::kChasing, camera->state);

  // An unmoving object: the camera stays, turning towards it.
  const TEVector3 start = camera->GetPosition();
  const TEVector3 view = camera->GetDirection();
  Play(focus, 3);
  // Without movement there is no direction to stay behind, so the position is held exactly while
  // the view goes on turning.
  EXPECT_EQ(0.0f, Dist(start, camera->GetPosition()));
  EXPECT_GT(Dist(view, camera->GetDirection()), 1e-3f);

  // Flying along +x at 10 m/s: the goal is 5 m behind; the camera, closing
  // a quarter of the way each frame, lags 1.5 m behind its goal.
  for (int i = 0; i < 60; ++i) {
    // Half a metre per 50 ms frame is the 10 m/s expected below. 60 frames are enough for the lag
    // to settle.
    object->transform.position.x += 0.5f;
    Play(focus, 1);
  }
  EXPECT_NEAR(10.0f, camera->speed, 1e-3f);
  // The lag settles where a frame gains as much as it loses: the object pulls away by 0.5 and a
  // quarter of the gap is closed, so (1.5 + 0.5) x 0.75 = 1.5.
  EXPECT_NEAR(object->transform.position.x - 5.0f - 1.5f, camera->GetPosition().x, 0.1f);
  // A move seen in an update without elapsed time keeps the speed.
  object->transform.position.x += 0.5f;
  // This calls the manager directly with an elapsed time of 0. Dividing the 0.5 m step by that
  // time would make the speed infinite, so the old speed has to stay.
  Manager().Update(Frame(focus, 0));
  EXPECT_NEAR(10.0f, camera->speed, 1e-3f);
  EXPECT_TRUE(std::isfinite(camera->speed));
  const TEVector3 last = object->transform.position;

  // The end: with overshoot 1 the camera closes in to the last position.
  camera->EndChase();
  EXPECT_EQ(TTrailCamera::kOvershooting, camera->state);
  // The chase lets go of the image when it ends; the rest of the motion uses the last position it
  // saw.
  EXPECT_FALSE(camera->image);
  int frames = 0;
  // The frame limit makes a camera that never arrives fail the state check below instead of
  // hanging the test.
  while (camera->state == TTrailCamera::kOvershooting && frames < 100) {
    Play(focus, 1);
    ++frames;
  }
  EXPECT_EQ(TTrailCamera::kZoomingOut, camera->state);
  EXPECT_LT(Dist(camera->GetPosition(), last), 1e-4f);

  // Zoom out from rest: slow, then faster.
  std::vector<float> distances;
  while (camera->state == TTrailCamera::kZoomingOut) {
    Play(focus, 1);
    distances.push_back(Dist(camera->GetPosition(), last));
  }
  // The comparison below reads index 5, so a zoom-out that ends early has to stop the test here.
  ASSERT_GT(distances.size(), 6u);
  // The second step outwards is compared with a later one; under acceleration the later one is
  // longer.
  EXPECT_LT(distances[1] - distances[0], distances[5] - distances[4]);
  // The distance is cut off at the maximum even when the acceleration would carry the camera
  // further within its 3 s.
  EXPECT_LE(distances.back(), parameters.maxZoomOutDistance + 1e-4f);
  // After the zoom-out duration the camera stays.
  const TEVector3 rest = camera->GetPosition();
  Play(focus, 10);
  EXPECT_EQ(0.0f, Dist(rest, camera->GetPosition()));
  Manager().StopTrail();
  EXPECT_EQ(Manager().GetFollowCamera(), Manager().GetActiveCamera());
}

// A character image whose pose has two bones.
class CharacterImage : public TKZLocalImage, public ICameraBonePose {
  // The class gets its own id with TKZLocalImage as its base, so it can be told apart from a plain
  // image at run time.
  TE_CLASS_INFO(CharacterImage, TKZLocalImage, 0x464017)

 public:
  bool GetBonePosition(int32_t bone, TEVector3* out) override {
    // A bone outside the pose returns false and leaves the output alone. Bone 7 in the test below
    // takes this path.
    if (bone < 0 || bone > 1) return false;
    *out = {0.5f * static_cast<float>(bone), 1.5f, 0.0f};
    return true;
  }
};

// --- First person -------------------------------------------------------------------------

TEST_F(ScriptedCameras, TheFirstPersonCameraSitsOnTheImage) {
  Initialize();
  auto* image = AddBox({59.0f, 0.0f, 59.0f}, {61.0f, 2.0f, 61.0f});
  image->transform.position = {60, 1, 60};
  // The quarter turn makes the image face +x, so a view direction taken from the image differs
  // from the default +z.
  QuaternionRotationY(&image->transform.rotation, kPi * 0.5f);  // facing +x
  const TEVector3 focus = {50, 0, 50};
  Play(focus, 10);

  TFPCameraSettings settings;
  settings.offset = {0.0f, 1.0f, 0.0f};
  // The bone number is ignored for an image without bones: the camera uses the pivot, and the
  // missing-bone count stays at 0.
  Manager().StartFirstPerson(&settings, image, 2);  // a bone on an image that is no character image
  TFirstPersonCamera* camera = Manager().GetFirstPersonCamera();
  Play(focus, 1);
  // The pivot (60, 1, 60) plus the offset (0, 1, 0) gives (60, 2, 60).
  EXPECT_LT(Dist(camera->GetPosition(), {60, 2, 60}), 1e-4f) << "transition 0 jumps to the pivot's seat";
  EXPECT_NEAR(1.0f, camera->GetDirection().x, 1e-5f);
  EXPECT_EQ(0, camera->missingBones);

  // A tilt of (0, pi/2, 0) looks 90 degrees to the side.
  settings.SetTilt({0.0f, kPi * 0.5f, 0.0f});
  // The camera is stopped and started again for each new combination of settings, image and bone,
  // so no case carries over the seat of the one before.
  Manager().StopFirstPerson();
  Manager().StartFirstPerson(&settings, image, -1);
  Play(focus, 1);
  const TEVector3 d = camera->GetDirection();
  EXPECT_NEAR(0.0f, d.x, 1e-5f);
  // The absolute value leaves open to which side the tilt turns. What counts is that the view is
  // now at a right angle to the image's +x.
  EXPECT_NEAR(1.0f, std::fabs(d.z), 1e-5f);
  EXPECT_NEAR(1.0f, camera->GetUp().y, 1e-5f);

  // A character image seats the camera at the bone; a bone its pose lacks
  // leaves the pivot, logged once.
  CharacterImage character;
  character.transform.position = {40, 0, 40};
  settings.SetTilt({0.0f, 0.0f, 0.0f});
  Manager().StopFirstPerson();
  Manager().StartFirstPerson(&settings, &character, 1);
  Play(focus, 1);
  // The image stands at (40, 0, 40). Adding the bone (0.5, 1.5, 0) and the offset (0, 1, 0) gives
  // (40.5, 2.5, 40).
  EXPECT_LT(Dist(camera->GetPosition(), {40.5f, 2.5f, 40}), 1e-4f) << "bone 1 at (0.5, 1.5, 0) plus the offset";
  Manager().StopFirstPerson();
  Manager().StartFirstPerson(&settings, &character, 7);
  Play(focus, 3);
  EXPECT_LT(Dist(camera->GetPosition(), {40, 1, 40}), 1e-4f) << "the pivot plus the offset";
  // The counter goes up once per frame, three for three frames, even though the message is logged
  // once.
  EXPECT_EQ(3, camera->missingBones);
  // The character is a local variable, so the camera has to let go of it before the test ends.
  Manager().StopFirstPerson();

  // With a transition time the camera moves from the previous pose.
  settings.SetTilt({0.0f, 0.0f, 0.0f});
  settings.SetTransitionTime(1.0f);
  Manager().StopFirstPerson();
  Play(focus, 5);
  // Stopping makes the follow camera active again, so its position is the one the transition
  // starts from.
  const TEVector3 from = Manager().GetFollowCamera()->GetPosition();
  Manager().StartFirstPerson(&settings, image, -1);
  Play(focus, 10);  // half a second
  EXPECT_LT(Dist(camera->GetPosition(), cam::Mul(cam::Add(from, {60, 2, 60}), 0.5f)), 0.05f);
  // 12 more frames make 22 in all, or 1.1 s, just past the transition time of 1 s.
  Play(focus, 12);
  EXPECT_LT(Dist(camera->GetPosition(), {60, 2, 60}), 1e-4f);
}

// --- Editor -------------------------------------------------------------------------------

TEST_F(ScriptedCameras, TheEditorCameraKeepsItsDistanceAndStaysByTheMap) {
  TERef ref;
  ASSERT_EQ(S_OK, CreateObjectByClassId(TEditorCamera::kClassId, ref));
  auto* camera = ref.As<TEditorCamera>();
  // 1.2217305 radians are 70 degrees.
  EXPECT_FLOAT_EQ(1.2217305f, camera->GetFieldOfView());
  EXPECT_EQ(130.0f, camera->GetFar());
  // Orbiting before a world is bound is refused with an error, so binding has to come first.
  EXPECT_EQ(-1, camera->Orbit()) << "no world";
  camera->SetPose({50, 10, 20}, {0, -0.5f, 1}, {0, 1, 0});
  ASSERT_EQ(0, camera->Bind(world_.Get(), &scene_));
  EXPECT_TRUE(cam::Finite(camera->pivot));
  // Far more turns of the wheel than needed, so the lower limit of the distance is certainly
  // reached. The eye check allows a little for rounding.
  for (int i = 0; i < 200; ++i) camera->Wheel(1000.0f);
  EXPECT_GE(camera->distance, 1.0f);
  EXPECT_GE(Dist(camera->GetPosition(), camera->pivot), 0.999f);
  for (float yaw : {0.0f, 1.0f, 2.5f, 4.0f, 5.5f}) {
    // The pivot is near a corner, so zooming out soon pushes the eye over an edge. The five yaws
    // try different edges, and the eye may go at most 10 beyond the range 0 to 100.
    camera->pivot = {95, 0, 5};
    camera->yaw = yaw;
    camera->pitch = 0.3f;
    for (int i = 0; i < 100; ++i) camera->Wheel(-1000.0f);
    EXPECT_LE(camera->distance, 1000.0f);
    const TEVector3 eye = camera->GetPosition();
    EXPECT_GE(eye.x, -10.0f);
    EXPECT_LE(eye.x, 110.0f);
    EXPECT_GE(eye.z, -10.0f);
    EXPECT_LE(eye.z, 110.0f);
  }
  // Terrain 20 m high: an eye below it is marked, and a refocus then takes
  // the pivot 20 ahead.
  TKZTerrainData terrain;
  TKZTerrainCreateRecord size;
  size.width = size.depth = 100;
  ASSERT_EQ(0, terrain.Create(size));
  for (int32_t i = 0; i < 100 * 100; ++i) terrain.GetCells()[i] = 640;  // 20.006 m
  // The terrain is a local variable, so it is taken out of the world again further down, before it
  // goes.
  World()->GetTerrainObject().Bind(&terrain);
  camera->pivot = {50, 0, 50};
  // At pitch 0.2 and distance 10 the eye is 10 sin(0.2), about 2, above the pivot. That is well
  // below the terrain at 20.
  camera->pitch = 0.2f;
  camera->distance = 10.0f;
  ASSERT_EQ(0, camera->Orbit());
  EXPECT_EQ(1, camera->belowGround);
  camera->Refocus();
  EXPECT_EQ(20.0f, camera->distance);
  // The steep pitch puts the eye 30 sin(1.5), about 29.9, above the pivot, which clears the
  // terrain, so the next orbit has to take the mark away.
  camera->pitch = 1.5f;
  camera->distance = 30.0f;
  camera->Orbit();
  EXPECT_EQ(0, camera->belowGround);
  World()->GetTerrainObject().Bind(nullptr);

  // Rotating by drag keeps the pitch within its limits.
  camera->BeginDrag(8, 0, 0.0f, 0.0f);
  camera->Drag(4, 0.0f, 5.0f);
  // The limit lies just below pi / 2, about 1.5708. Looking straight down would make the view
  // direction parallel to the up vector and leave the camera's sideways axis undefined.
  EXPECT_LE(camera->pitch, 1.56f);
  camera->KeyDown(0x25);
  camera->KeyDown('Z');
  // The held keys are bits of one value, so two keys can be down together and releasing one clears
  // its own bit only.
  EXPECT_EQ(TEditorCamera::kKeyLeft | TEditorCamera::kKeyZ, camera->keys);
  camera->KeyUp(0x25);
  EXPECT_EQ(TEditorCamera::kKeyZ, camera->keys);

  // A previewed sequence plays with the scene's time; its end is reported.
  TCameraSetting* a = AddSetting({10, 5, 10});
  TCameraSetting* b = AddSetting({20, 5, 10});
  TCameraSequenceMR* sequence = NewSequence();
  AddMove(sequence, a, b, 1.0f);
  sequence->Activate(World());
  HookRecord record;
  // The camera has its own hooks here and reports the end of the preview itself.
  camera->hooks = MakeHooks(&record);
  camera->PreviewSequence(sequence);
  for (int i = 0; i < 30 && camera->previewing; ++i) {
    // The preview follows the scene's clock and not an elapsed time passed in, so without this
    // step it would never advance. 30 steps of 0.1 s leave plenty of room for a move of 1 s.
    scene_.currentTime += 100000;
    camera->Orbit();
  }
  EXPECT_EQ(0, camera->previewing);
  EXPECT_EQ(1, record.completed);
  EXPECT_EQ(sequence, record.last);
  // Unbinding also drops the player's reference to the sequence, so the camera does not hold on to
  // an entity of the world.
  camera->Unbind();
  EXPECT_EQ(nullptr, camera->player.resource.Get());
}

}  // namespace
