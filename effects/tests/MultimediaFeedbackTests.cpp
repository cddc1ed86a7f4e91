// The multimedia feedback items driven through the live multimedia and its
// image, with the game's services and links stood in for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "effects/FXModule.h"
#include "effects/MultimediaFeedback.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZEnvironment.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"
#include "render/Scene/RECamera.h"
#include "sound/Multimedia.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/DebugCapture.h"

namespace {

// The two entity classes add nothing but their class info, so an item that accepts one as owner
// and refuses the other can tell them apart only by class.
class TFeedbackLocalEntity : public TKZLocalEntity {
  TE_CLASS_INFO(TFeedbackLocalEntity, TKZLocalEntity, 0x463033)
};
class TFeedbackCharacter : public TFeedbackLocalEntity {
  TE_CLASS_INFO(TFeedbackCharacter, TFeedbackLocalEntity, 0x464016)
};
// The game's link classes, as far as the items make them.
class TFeedbackFaceLink : public TEObject {
  TE_CLASS_INFO(TFeedbackFaceLink, TEObject, 0x46ba0b)
};
class TFeedbackExplosionInfo : public TEObject {
  TE_CLASS_INFO(TFeedbackExplosionInfo, TEObject, 0x46ba20)
};
class TFeedbackDeformationLink : public TEObject {
  TE_CLASS_INFO(TFeedbackDeformationLink, TEObject, 0x46415d)
};

// One posted entity command. The bytes are copied because the sender's buffer need not outlive the
// call that delivers it.
struct Sent {
  TKZEntity* to;
  int32_t command;
  std::vector<uint8_t> data;
};
// What DeliverFeedback has been handed since the last clear; tests that post in a loop clear it
// themselves.
std::vector<Sent> g_feedbackSent;
TMultimediaI* g_feedbackImage = nullptr;

// Stands in for the command queue and delivers at once, so an item's Start or Stop has changed the
// image's records by the time it returns.
int32_t DeliverFeedback(TKZEntity* to, int32_t command, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // A null data pointer gives an empty byte list, whatever size was passed.
  g_feedbackSent.push_back({to, command, std::vector<uint8_t>(bytes, bytes + (data ? size : 0))});
  // Messages shorter than a start payload are recorded but never reach the image. Longer ones
  // reach it only as a start or a stop; the shake, for one, is only recorded.
  if (!g_feedbackImage || size < static_cast<int32_t>(sizeof(TMultimediaStartPayload))) return 0;
  TMultimediaStartPayload payload;
  std::memcpy(&payload, data, sizeof(payload));
  if (command == TMultimediaE::kImageStart) g_feedbackImage->AddRecord(payload);
  if (command == TMultimediaE::kImageStop) g_feedbackImage->StopRecord(payload);
  return 0;
}

// The world's players: each one's camera (as the stand-in world gives them).
struct Player {
  TKZEntity entity;
  TEVector3 camera;
};
// Borrowed pointers to players that live on a test's stack. The index the items pass to the camera
// service is the position in this list.
std::vector<Player*> g_players;

struct Rumble {
  float left, right, seconds;
};
std::vector<Rumble> g_rumbles;
TKZImage* g_ownImage = nullptr;
bool g_rumbleOn = true;

struct FaceCall {
  TEObject* link;
  int64_t fadeIn, fadeOut, duration;
};
std::vector<FaceCall> g_faces;
// The fade times, in microseconds, that each stop of a face was given.
std::vector<int64_t> g_faceStops;
// The add, aim and remove calls in one list, so that a test can check their order as well as their
// number.
std::vector<std::string> g_deformationCalls;
// Holds the object that the add service made, so it stays alive for comparison with what the
// deformation table returns.
TERef g_deformationMade;

struct Explosion {
  TEVector3 at;
  TEQuaternion rotation;
  TEObject* info;
  float scale;
};
std::vector<Explosion> g_explosions;

struct MultimediaFeedback : ::testing::Test {
  // The services are plain callbacks without a fixture pointer, so they record into the globals
  // above. Those outlive a test and have to be emptied here before each one.
  void SetUp() override {
    RegisterEffectsClasses();
    // The program registers the items through the game's class table.
    RegisterObjectClass<TMultimediaShakeItem>();
    RegisterObjectClass<TMultimediaRumbleItem>();
    RegisterObjectClass<TMultimediaFaceExpressionItem>();
    RegisterObjectClass<TMultimediaEnvironmentItem>();
    RegisterObjectClass<TMultimediaParticlePhysicsExplosionItem>();
    RegisterObjectClass<TMultimediaDeformationItem>();
    RegisterObjectClass<TFeedbackFaceLink>();
    RegisterObjectClass<TFeedbackExplosionInfo>();
    RegisterObjectClass<TFeedbackDeformationLink>();
    hooks.postEntityCommand = &DeliverFeedback;
    // The clock keeps a pointer to this fixture's member, which is why TearDown clears it before
    // the fixture goes away.
    SetWorldClockHooks(&hooks);
    g_feedbackSent.clear();
    g_players.clear();
    g_rumbles.clear();
    g_faces.clear();
    g_faceStops.clear();
    g_deformationCalls.clear();
    g_explosions.clear();
    g_ownImage = nullptr;
    g_rumbleOn = true;
    TMultimediaFeedbackServices services;
    services.playerCount = [](TKZWorld*) { return static_cast<int32_t>(g_players.size()); };
    // The entity is the return value and the camera position goes out through the pointer. The
    // shake measures its range to that camera, not to the entity.
    services.playerCamera = [](TKZWorld*, int32_t i, TEVector3* camera) -> TKZEntity* {
      *camera = g_players[static_cast<size_t>(i)]->camera;
      return &g_players[static_cast<size_t>(i)]->entity;
    };
    services.playFace = [](TKZEntity*, TEObject* link, int64_t in, int64_t out, int64_t duration) {
      g_faces.push_back({link, in, out, duration});
      return 0;
    };
    services.stopFace = [](TKZEntity*, int64_t fade) {
      g_faceStops.push_back(fade);
      return 0;
    };
    // Returns a fresh object each time. Adopt takes over the reference that new gives, and the
    // service hands out a bare pointer to it.
    services.addDeformation = [](TKZEntity*, TEObject*) -> TEObject* {
      g_deformationCalls.push_back("add");
      g_deformationMade.Adopt(new TEObject);
      return g_deformationMade.Get();
    };
    services.aimDeformation = [](TKZEntity*, TEObject*, int32_t bone) {
      g_deformationCalls.push_back("aim " + std::to_string(bone));
    };
    services.removeDeformation = [](TKZEntity*, TEObject*) { g_deformationCalls.push_back("remove"); };
    SetMultimediaFeedbackServices(services);
    TMultimediaRumblePlayer rumble;
    // Two answers in one call: the return value says whether rumble is switched on, the out
    // parameter which image is the player's own.
    rumble.rumbleEnabled = [](TKZScene*, TKZImage** own) {
      *own = g_ownImage;
      return g_rumbleOn;
    };
    rumble.rumble = [](TKZScene*, float l, float r, float s) { g_rumbles.push_back({l, r, s}); };
    SetMultimediaRumblePlayer(rumble);
    g_postParticleExplosion = [](TKZWorld*, const TEVector3& at, const TEQuaternion& rotation, TEObject* info,
                                 float scale) {
      g_explosions.push_back({at, rotation, info, scale});
      return 0;
    };
    g_feedbackImage = &image;
    image.SetOwner(&picture, &scene, 5);
    // The picture stays at the origin while the owners stand at (3, 0, 4). A camera at (d, 0, 0)
    // is therefore exactly d from the image, which the rumble cases rely on.
    picture.transform.position = {0.0f, 0.0f, 0.0f};
    picture.transform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    camera.Adopt(new TRECamera);
    scene.camera = camera.Get();
    // Both owners get the same view and transform, so a different result for the two comes from
    // their class and not from their state.
    for (TKZLocalEntity* e : {static_cast<TKZLocalEntity*>(&owner), static_cast<TKZLocalEntity*>(&character)}) {
      e->view.Adopt(new TEObject);
      e->worldTransform.position = {3.0f, 0.0f, 4.0f};
      e->worldTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    media.owner = &owner;
    media.active = 1;
    faceMedia.owner = &character;
    faceMedia.active = 1;
    // The message count is static and carries over between tests. Without a new tick here, the
    // shake test that runs it over the budget could make later starts fail.
    TMultimediaE::BeginTickBudget();
  }
  // Undoes the global state that SetUp and the tests install, since it would otherwise point into
  // a destroyed fixture or reach the next test.
  void TearDown() override {
    g_feedbackImage = nullptr;
    SetWorldClockHooks(nullptr);
    SetMultimediaFeedbackServices({});
    SetMultimediaRumblePlayer({});
    g_postParticleExplosion = nullptr;
    // Empties the global deformation table, so that a test that ended early leaves no held slot
    // behind.
    ReleaseMultimediaDeformations();
    g_deformationMade.ReleaseRef();
    owner.view.ReleaseRef();
    character.view.ReleaseRef();
    // The deformation test switches multiplayer on; this puts it back even if an assertion ended
    // that test before it did so itself.
    SetNetworkGameFlags(false, false);
  }
  // Makes an item, adds it to the list and then sets its owner. The local reference ends with the
  // function, so the returned pointer is good only as long as the list holds the item. Settings
  // that SetOwner needs, such as a resource id, have to be made before it, and then this helper
  // does not fit.
  template <class Item>
  Item* Add(TMultimediaR& into) {
    auto* item = new Item;
    TERef ref;
    ref.Adopt(item);
    into.Add(item);
    item->SetOwner(&resources, &into);
    return item;
  }
  // A live record of the item as the multimedia makes it.
  TMultimediaLiveRecord RecordOf(TMultimediaItemR* item, const TMultimediaR& into) {
    TMultimediaLiveRecord record;
    record.item = item;
    record.list = &into;
    // Counted up before use, so the first key is 1 and no two records of a test share one.
    record.key = ++keys;
    return record;
  }
  int32_t CountSent(int32_t command) const {
    int32_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Sent& s : g_feedbackSent) n += s.command == command;
    return n;
  }

  TKZWorldClockHooks hooks;
  TEResourceManager resources;
  // Declared before the scene, so it is destroyed after the scene that points at the camera.
  TERef camera;
  TKZScene scene;
  TKZLocalImage picture;
  TMultimediaI image;
  TFeedbackLocalEntity owner;
  TFeedbackCharacter character;
  TMultimediaE media;
  TMultimediaE faceMedia;
  uint32_t keys = 0;
};

// Every player whose camera lies within the minimum range gets the shake
// record; none in range refuses the start; over the tick's budget even a
// forced start is refused.
TEST_F(MultimediaFeedback, AShakeReachesThePlayersWithinItsRange) {
  // The cameras are placed relative to the owner at (3, 0, 4): the first distance runs along x,
  // the second along z. With the default range of 10, distances 1 and 9 reach both players and 5
  // and 15 only the first. At exactly 10 nobody is reached, so the limit itself lies outside the
  // range.
  struct Case {
    float distances[2];
    int32_t result;
    int32_t reached;
  } cases[] = {{{1.0f, 9.0f}, 0, 2}, {{5.0f, 15.0f}, 0, 1}, {{10.0f, 30.0f}, -1, 0}};
  for (const Case& c : cases) {
    g_feedbackSent.clear();
    Player near{{}, {3.0f + c.distances[0], 0.0f, 4.0f}};
    Player far{{}, {3.0f, 0.0f, 4.0f + c.distances[1]}};
    near.entity.view.Adopt(new TEObject);
    far.entity.view.Adopt(new TEObject);
    g_players = {&near, &far};
    TMultimediaShakeItem item;
    TMultimediaLiveRecord record;
    EXPECT_EQ(item.Start(&media, &record, 0), c.result) << c.distances[0];
    ASSERT_EQ(CountSent(TMultimediaShakeItem::kImageShake), c.reached);
    if (c.reached > 0) {
      // The near player comes first in the list and is in range in both cases that send, so the
      // first message has to be his.
      EXPECT_EQ(g_feedbackSent[0].to, &near.entity);
      // A default link: 40, 60, 0.15, 0.3, 0.5, 0, then 2 at byte 24 and no direction.
      const std::vector<uint8_t>& bytes = g_feedbackSent[0].data;
      ASSERT_EQ(bytes.size(), 40u);
      // The 40 bytes are read as ten 4-byte words. Word 6 starts at byte 24 and is checked as a
      // byte instead of a float; word 7 is the first one after it.
      float values[10];
      for (int32_t i = 0; i < 10; ++i) std::memcpy(&values[i], bytes.data() + 4 * i, 4);
      EXPECT_EQ(values[0], 40.0f);
      EXPECT_EQ(values[1], 60.0f);
      EXPECT_EQ(values[4], 0.5f);
      EXPECT_EQ(values[5], 0.0f);
      EXPECT_EQ(bytes[24], 2);
      EXPECT_EQ(values[7], 0.0f);
    }
    near.entity.view.ReleaseRef();
    far.entity.view.ReleaseRef();
  }
  // This player's camera is at the owner itself, distance 0, so range cannot be the reason for the
  // refusal below.
  Player near{{}, {3.0f, 0.0f, 4.0f}};
  near.entity.view.Adopt(new TEObject);
  g_players = {&near};
  // The loop includes its upper limit and so counts one message more than the budget.
  for (int32_t i = 0; i <= TMultimediaE::kImageMessageBudget; ++i) TMultimediaE::CountImageMessage();
  g_feedbackSent.clear();
  TMultimediaShakeItem item;
  TMultimediaLiveRecord record;
  EXPECT_EQ(item.Start(&media, &record, 1), -1);
  EXPECT_TRUE(g_feedbackSent.empty());
  near.entity.view.ReleaseRef();
}

// A shake stored without its range reads 2.0; a new one has 10.0.
TEST_F(MultimediaFeedback, AShakeStoredWithoutItsRangeReadsTwo) {
  EXPECT_EQ(TMultimediaShakeItem().minRange, 10.0f);
  // Writing a plain base item gives an archive that has the common fields but no range, which is
  // how the missing field is produced here and in the rumble test.
  TMultimediaItemR plain;
  TMultimediaShakeItem read;
  ASSERT_TRUE(ReadArchive(read, WriteArchive(plain)));
  EXPECT_EQ(read.minRange, 2.0f);
  TMultimediaShakeItem stored;
  // Neither 2.0 nor 10.0, so a default cannot pass for the value that was stored.
  stored.minRange = 7.5f;
  TMultimediaShakeItem again;
  ASSERT_TRUE(ReadArchive(again, WriteArchive(stored)));
  EXPECT_EQ(again.minRange, 7.5f);
}

// The rumble's fields 10-13 after the base item's timing mode: the location
// mode is a 4-byte word; absent fields take their defaults.
TEST_F(MultimediaFeedback, StoredFormOfTheRumblesFields) {
  const std::vector<uint8_t> fixture = testsupport::ByteFixture{5, 25, 0, 10, 4, 11, 8, 12, 12, 13, 16}
                                           .I32(1)
                                           .F32(0.75f)
                                           .F32(0.5f)
                                           .I32(5)
                                           .F32(20.0f)
                                           .Vector();
  TMultimediaRumbleItem item;
  item.strengthLeft = 0.75f;
  item.strengthRight = 0.5f;
  item.locationMode = 5;
  item.range = 20.0f;
  // The same bytes are checked in both directions: the writer has to produce them exactly, and the
  // reader has to recover the four values from them.
  EXPECT_EQ(WriteArchive(item), fixture);
  TMultimediaRumbleItem read;
  ASSERT_TRUE(ReadArchive(read, fixture));
  EXPECT_EQ(read.strengthLeft, 0.75f);
  EXPECT_EQ(read.strengthRight, 0.5f);
  EXPECT_EQ(read.locationMode, 5);
  EXPECT_EQ(read.range, 20.0f);
  TMultimediaItemR plain;
  TMultimediaRumbleItem absent;
  // Set away from the defaults first, so the test shows that reading overwrites them: the mode
  // goes from 2 to 4 and the range from 3 to 10.
  absent.locationMode = 2;
  absent.range = 3.0f;
  ASSERT_TRUE(ReadArchive(absent, WriteArchive(plain)));
  EXPECT_EQ(absent.strengthLeft, 1.0f);
  EXPECT_EQ(absent.strengthRight, 1.0f);
  EXPECT_EQ(absent.locationMode, 4);
  EXPECT_EQ(absent.range, 10.0f);
}

// The rumble's strength by its location mode and the distance from the
// scene's camera to the image; mode 0 never reaches the image.
TEST_F(MultimediaFeedback, RumbleStrengthFollowsTheLocationMode) {
  // Mode 4 falls off in a straight line: at 5 of 10 it gives 0.5, at 10 nothing. Mode 5 halves
  // with each range of distance: 0.5 at 10, 0.25 at 20. Mode 3 is full strength inside the range
  // and nothing at its edge, and mode 2 ignores distance. Mode 1 needs the player's own image, and
  // an unknown mode such as 9 stays silent.
  struct Case {
    int32_t mode;
    float distance;
    bool own;
    float strength;  // below 0: nothing sent
    // Rows that leave out the range get 10; only the first row sets its own. There the factor is
    // held at 1 before it is multiplied, so the left side gets 0.8 and not 1.6.
    float range = 10.0f;
  } cases[] = {
      // Pack data's negative range would ask for twice the strength: the pad takes at most 1.
      {5, 10.0f, false, 1.0f, -10.0f},
      {4, 5.0f, false, 0.5f},  {4, 10.0f, false, -1.0f}, {4, 20.0f, false, -1.0f}, {5, 10.0f, false, 0.5f},
      {5, 20.0f, false, 0.25f}, {3, 5.0f, false, 1.0f},  {3, 10.0f, false, -1.0f}, {2, 99.0f, false, 1.0f},
      {1, 99.0f, true, 1.0f},  {1, 0.0f, false, -1.0f},  {0, 0.0f, true, -1.0f},   {9, 0.0f, true, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.distance);
    TMultimediaR own;
    auto* item = Add<TMultimediaRumbleItem>(own);
    item->locationMode = c.mode;
    item->range = c.range;
    item->strengthLeft = 0.8f;
    item->strengthRight = 0.4f;
    camera.As<TRECamera>()->SetPosition({c.distance, 0.0f, 0.0f});
    g_ownImage = c.own ? &picture : nullptr;
    g_feedbackSent.clear();
    g_rumbles.clear();
    TMultimediaLiveRecord record = RecordOf(item, own);
    // Start reports success for each mode, even for mode 0, which posts nothing. Whether a rumble
    // plays is decided later, in the image's update.
    EXPECT_EQ(item->Start(&media, &record, 0), 0);
    image.Update(1000);
    image.Update(2000);
    if (c.mode == 0) {
      EXPECT_TRUE(g_feedbackSent.empty());
      EXPECT_TRUE(image.records.empty());
    }
    // Any negative strength in the table means that no rumble call is expected, not even one of
    // strength 0.
    if (c.strength < 0.0f) {
      EXPECT_TRUE(g_rumbles.empty());
    } else {
      ASSERT_FALSE(g_rumbles.empty());
      EXPECT_FLOAT_EQ(g_rumbles[0].left, 0.8f * c.strength);
      EXPECT_FLOAT_EQ(g_rumbles[0].right, 0.4f * c.strength);
      EXPECT_EQ(g_rumbles[0].seconds, 0.25f);
    }
    EXPECT_EQ(item->Stop(&media, &record), 0);
    // The record is still there after Stop; the updates that follow finish it. The image is shared
    // by all cases, so a record left over here would rumble into the next one.
    image.Update(3000);
    image.Update(3500);
    EXPECT_TRUE(image.records.empty());
  }
  // Rumble switched off on the pad: nothing.
  g_rumbleOn = false;
  g_rumbles.clear();
  TMultimediaR off;
  auto* item = Add<TMultimediaRumbleItem>(off);
  // Mode 2 rumbles at any distance, as the table above shows, so the switch is the only thing left
  // that can silence it.
  item->locationMode = 2;
  TMultimediaLiveRecord record = RecordOf(item, off);
  EXPECT_EQ(item->Start(&media, &record, 0), 0);
  image.Update(4000);
  EXPECT_TRUE(g_rumbles.empty());
  item->Stop(&media, &record);
  image.Update(5000);
}

// The rumble and environment editors keep strengths in [0, 1] and times
// and ranges at 0 or more.
TEST_F(MultimediaFeedback, EditorsClampStrengthsRangesAndTimes) {
  TMultimediaRumbleItem rumble;
  TMultimediaEnvironmentItem environment;
  // The field pointer looks straight into the edited object, so the check reads what was really
  // stored and not what a property getter would return.
  struct Case {
    TEObject* object;
    const char* name;
    float set;
    float* field;
    float kept;
  } cases[] = {{&rumble, "Strength Left", 2.0f, &rumble.strengthLeft, 1.0f},
               {&rumble, "Strength Right", -1.0f, &rumble.strengthRight, 0.0f},
               {&rumble, "Range", -5.0f, &rumble.range, 0.0f},
               {&rumble, "Range", 3.0f, &rumble.range, 3.0f},
               {&environment, "Fade In", -1.0f, &environment.fadeIn, 0.0f},
               {&environment, "Linger", 2.0f, &environment.linger, 2.0f},
               {&environment, "Fade Out", -0.5f, &environment.fadeOut, 0.0f}};
  for (const Case& c : cases) {
    // A value out of range is no failure: the set returns true and stores the nearest allowed
    // value, so 2.0 for a strength becomes 1.0.
    EXPECT_TRUE(SetObjectProperty(c.object, c.name, PropertyWordFromFloat(c.set))) << c.name;
    EXPECT_EQ(*c.field, c.kept) << c.name;
  }
  // Nothing in this test sets the timing mode, so timed is what a new environment item starts
  // with.
  EXPECT_EQ(environment.timingMode, TMultimediaItemR::kTimingTimed);
}

// The face expression plays on characters only, its times in microseconds
// (a duration of -1 s as -1,000,000); its stop fades over 0.3 s.
TEST_F(MultimediaFeedback, AFaceExpressionPlaysOnCharactersInMicroseconds) {
  TMultimediaR own;
  auto* item = Add<TMultimediaFaceExpressionItem>(own);
  // The test sets no link, so the item has to come with one of its own.
  ASSERT_NE(item->face.Get(), nullptr);
  EXPECT_STREQ(item->GetKindName(), "FaceFX");
  EXPECT_STREQ(item->GetOtherKindName(), "Face Expression");
  TMultimediaLiveRecord record;
  {
    // Retried at every update, a misplaced item is logged once.
    testsupport::DebugCapture log;
    EXPECT_EQ(item->Start(&media, &record, 1), -1) << "a local entity that is no character";
    EXPECT_EQ(item->Start(&media, &record, 1), -1);
    int32_t logged = 0;
    // Each matching line adds 1. Two refused starts must still give a count of 1.
    for (const std::string& line : log.Messages()) logged += line.find("FaceFX item on a") != std::string::npos;
    EXPECT_EQ(logged, 1);
  }
  EXPECT_TRUE(g_faces.empty());
  EXPECT_EQ(item->Start(&faceMedia, &record, 0), 0);
  ASSERT_EQ(g_faces.size(), 1u);
  EXPECT_EQ(g_faces[0].link, item->face.Get());
  // These are the item's default times: a duration of -1 s, and 0.2 s for each fade, which is
  // 200,000 microseconds.
  EXPECT_EQ(g_faces[0].duration, -1000000);
  EXPECT_EQ(g_faces[0].fadeIn, 200000);
  EXPECT_EQ(g_faces[0].fadeOut, 200000);
  EXPECT_TRUE(g_feedbackSent.empty()) << "no image message";
  EXPECT_EQ(item->Stop(&faceMedia, &record), 0);
  EXPECT_EQ(g_faceStops, std::vector<int64_t>{300000});
  // A stop checks the owner in the same way as a start and refuses one that is no character.
  EXPECT_EQ(item->Stop(&media, &record), -1);
}

// The environment fade runs in the scene's environment manager from the
// image's start: placed at the image, moved with it, lingering after the
// stop before it fades out.
TEST_F(MultimediaFeedback, AnEnvironmentFadeFollowsTheImageAndLingers) {
  TERef setRef;
  setRef.Adopt(new TKZEnvironmentSetResource);
  // Registered before the item gets its owner, because SetOwner is given the manager in which id
  // 91 has to be found.
  ASSERT_EQ(resources.RegisterResource(setRef.As<TEResource>(), "Basin", 91), 0);
  TMultimediaR own;
  // Made by hand instead of through Add, since the resource id has to be in place before SetOwner
  // is called.
  auto* item = new TMultimediaEnvironmentItem;
  TERef ref;
  ref.Adopt(item);
  item->environment.SetResourceId(91);
  item->fadeIn = 0.5f;
  item->linger = 1.0f;
  item->fadeOut = 2.0f;
  item->filter = 3;
  own.Add(item);
  item->SetOwner(&resources, &own);
  ASSERT_NE(item->environment.GetSet(), nullptr);
  TMultimediaLiveRecord record = RecordOf(item, own);
  // A bare entity, below the local entity class, so even a forced start has to refuse it.
  TKZEntity plain;
  TMultimediaE refused;
  refused.owner = &plain;
  EXPECT_EQ(item->Start(&refused, &record, 1), -1) << "not a local entity";
  picture.transform.position = {1.0f, 2.0f, 3.0f};
  ASSERT_EQ(item->Start(&media, &record, 0), 0);
  ASSERT_EQ(image.records.size(), 1u);
  image.Update(1000);
  TKZEnvironmentFadeList& fades = scene.GetEnvironmentManager().fades;
  ASSERT_EQ(fades.GetCount(), 1);
  // The same fade pointer is used to the end of the test: later updates are expected to change
  // this one fade and not to replace it.
  TKZEnvironmentFade* fade = fades.GetFade(0);
  EXPECT_EQ(fade->set, item->environment.GetSet());
  EXPECT_EQ(fade->fadeIn, 500000);
  EXPECT_EQ(fade->strength, 1.0f);
  EXPECT_EQ(fade->mask, 3);
  EXPECT_EQ(fade->fadeOutStart, -1) << "holds until stopped";
  // Moved after the fade has started, so the next update has to carry the new position over to it.
  picture.transform.position = {4.0f, 5.0f, 6.0f};
  image.Update(2000);
  EXPECT_EQ(fade->position[0], 4.0f);
  EXPECT_EQ(fade->position[2], 6.0f);
  // Set by hand to a known time. The stop adds the linger of 1 s to it, 700,000 + 1,000,000, so
  // the fade out begins at 1,700,000.
  fade->elapsed = 700000;
  ASSERT_EQ(item->Stop(&media, &record), 0);
  image.Update(3000);
  image.Update(3500);
  EXPECT_TRUE(image.records.empty());
  EXPECT_EQ(fade->fadeOutStart, 1700000);
  EXPECT_EQ(fade->fadeOut, 2000000);
  // The item lets go of the set before the set is taken out of the manager.
  item->ReleaseLinks();
  resources.UnregisterResource(setRef.As<TEResource>());
}

// The explosion goes off at the owner's transform with scale 1 and counts
// against the tick's budget; without an owner it is refused.
TEST_F(MultimediaFeedback, AParticleExplosionGoesOffAtTheOwner) {
  TMultimediaR own;
  auto* item = Add<TMultimediaParticlePhysicsExplosionItem>(own);
  ASSERT_NE(item->info.Get(), nullptr);
  // A bone is named and attachment is on, yet the explosion is expected below at the owner's own
  // position (3, 0, 4).
  item->bone.SetBoneName("Hand");
  item->attachToBone = 1;
  TMultimediaLiveRecord record;
  TMultimediaE nobody;
  EXPECT_EQ(item->Start(&nobody, &record, 1), -1);
  // The count is static, so the test compares it with its earlier value instead of with a fixed
  // number.
  const int32_t before = TMultimediaE::imageMessagesThisTick;
  EXPECT_EQ(item->Start(&media, &record, 0), 0);
  ASSERT_EQ(g_explosions.size(), 1u);
  EXPECT_EQ(g_explosions[0].at.x, 3.0f);
  EXPECT_EQ(g_explosions[0].at.z, 4.0f);
  EXPECT_EQ(g_explosions[0].rotation.w, 1.0f);
  EXPECT_EQ(g_explosions[0].info, item->info.Get());
  EXPECT_EQ(g_explosions[0].scale, 1.0f);
  EXPECT_EQ(TMultimediaE::imageMessagesThisTick, before + 1);
  // The name of the bone does not become the name of the item.
  EXPECT_STREQ(item->GetItemName(), "Untitled");
}

// The deformation turns a character toward its target while the record
// runs, never in a multiplayer game and never on other owners.
TEST_F(MultimediaFeedback, ADeformationRunsOnCharactersOutsideMultiplayerGames) {
  TMultimediaR own;
  auto* item = Add<TMultimediaDeformationItem>(own);
  item->targetBone = 4;
  TMultimediaLiveRecord record;
  // The character owner would be accepted otherwise, so this refusal comes from the multiplayer
  // flag alone.
  SetNetworkGameFlags(true, false);
  EXPECT_EQ(item->Start(&faceMedia, &record, 1), -1);
  EXPECT_TRUE(g_deformationCalls.empty()) << "multiplayer";
  SetNetworkGameFlags(false, false);
  EXPECT_EQ(item->Start(&media, &record, 1), -1);
  EXPECT_TRUE(g_deformationCalls.empty()) << "not a character";
  // The record has not been started and holds no deformation, so there is nothing to aim.
  EXPECT_EQ(item->Update(&faceMedia, &record), -1) << "none held";
  ASSERT_EQ(item->Start(&faceMedia, &record, 0), 0);
  // The record keeps a slot number and not a pointer; the object is looked up through the table.
  EXPECT_EQ(MultimediaDeformationAt(record.slotA), g_deformationMade.Get());
  EXPECT_EQ(item->Update(&faceMedia, &record), 0);
  EXPECT_EQ(item->Stop(&faceMedia, &record), 0);
  // Start both adds and aims, Update aims again, and Stop removes. The two refused starts and the
  // early update left no entry.
  EXPECT_EQ(g_deformationCalls, (std::vector<std::string>{"add", "aim 4", "aim 4", "remove"}));
  // Slot 0 means that nothing is held, which is why the second stop fails instead of removing
  // twice.
  EXPECT_EQ(record.slotA, 0);
  EXPECT_EQ(item->Stop(&faceMedia, &record), -1);
}

}  // namespace
