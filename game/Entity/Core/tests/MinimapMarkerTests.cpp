// Minimap markers: the resource's stored fields and editor rotation, the
// marker entity's tracking of its entity, the view's snapshot and quest, the
// per-entity override and the marker data, with malformed archives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace minimap_marker_tests {

using testsupport::ArchiveChunk;

// A turn about the up axis by `angle` radians.
TEQuaternion Heading(float angle) { return {0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f)}; }

// Gives each test a marker bound to a resource and following an entity at x 100, z 200 with a
// heading of 0.5 radians. The marker is declared last, so it is destroyed before the resource and
// the entity it refers to.
class MinimapMarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityTableClasses();
    RegisterMinimapMarkerClasses();
    marker.BindResource(&resource);
    marker.target = &followed;
    followed.worldTransform.position = {100.0f, 3.0f, 200.0f};
    followed.worldTransform.rotation = Heading(0.5f);
  }
  // Unhooks the followed entity while both objects still exist, ahead of the destruction of the
  // fixture's members.
  void TearDown() override { marker.target = nullptr; }

  TMinimapMarkerR resource;
  TLocalEntity followed;
  TMinimapMarkerE marker;
};

TEST_F(MinimapMarkerTest, TheResourceReadsItsFieldsAndKeepsDefaultsOutOfTheArchive) {
  // Its scalar defaults stay out; a changed one is written.
  TMinimapMarkerR fresh, sticky;
  sticky.sticky = 1;
  EXPECT_EQ(testsupport::WriteArchive(fresh).size() + 3, testsupport::WriteArchive(sticky).size())
      << "one byte field: its id, its size, its byte";

  const ArchiveChunk fields = ArchiveChunk()
                                  .Float(103, 1.5707964f)
                                  .Float(104, 2.0f)
                                  .Byte(105, 0)
                                  .Byte(106, 1)
                                  .Byte(108, 0)
                                  .Byte(109, 1)
                                  .Byte(111, 1);
  TMinimapMarkerR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, fields.Bytes()));
  EXPECT_FLOAT_EQ(read.rotation, 1.5707964f);
  EXPECT_EQ(read.scale, 2.0f);
  EXPECT_EQ(read.rotateWithEntity, 0);
  EXPECT_EQ(read.fixedOrientation, 1);
  EXPECT_EQ(read.visible, 0);
  EXPECT_EQ(read.sticky, 1);
  EXPECT_EQ(read.aboveFog, 1);
  // The chunk holds no quest, so the link keeps its unset id of -1.
  EXPECT_EQ(read.quest.id, -1);

  // What it writes reads back the same.
  TMinimapMarkerR again;
  ASSERT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(read)));
  // Equal bytes alone would not reveal a field that is never written, since it would be absent
  // from both archives. The two field checks that follow cover that for values set by the chunk.
  EXPECT_EQ(testsupport::WriteArchive(again), testsupport::WriteArchive(read));
  EXPECT_EQ(again.sticky, 1);
  EXPECT_EQ(again.rotateWithEntity, 0);
}

TEST_F(MinimapMarkerTest, EditorRotationIsStoredInRadiansAndReadBackTruncated) {
  // The degrees pass through a float in radians and are cut to a whole number on the way back. 359
  // returns as slightly less than 359 and reads 358, while 90 and 180 survive the trip.
  const struct {
    int32_t set;
    int32_t read;
  } cases[] = {{90, 90}, {359, 358}, {0, 0}, {180, 180}};
  for (const auto& c : cases) {
    // Going through uint32_t puts the value in the low 32 bits of the property word without sign
    // extension; the read below undoes the same steps.
    ASSERT_TRUE(SetObjectProperty(&resource, "Rotation", static_cast<uintptr_t>(static_cast<uint32_t>(c.set))));
    EXPECT_FLOAT_EQ(resource.rotation, static_cast<float>(c.set) * 0.017453292f) << c.set;
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&resource, "Rotation", &word));
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(word)), c.read) << c.set;
  }
  EXPECT_FLOAT_EQ(MarkerDegreesToRadians(90), 1.5707964f);
}

TEST_F(MinimapMarkerTest, AStillEntitySendsNoRefreshAfterTheFirst) {
  // Track stores the position and rotation it finds and returns whether they differ from the
  // stored ones. A repeated call with nothing moved therefore returns false.
  EXPECT_TRUE(marker.Track()) << "the first update differs from the unset start";
  EXPECT_EQ(marker.x, 100.0f);
  EXPECT_EQ(marker.z, 200.0f);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(marker.Track()) << i;
  followed.worldTransform.position.y = 9.0f;
  EXPECT_FALSE(marker.Track()) << "height is not shown";
  followed.worldTransform.position.z = 201.0f;
  EXPECT_TRUE(marker.Track());
  // This relies on a fresh resource having rotateWithEntity on; with it off the heading would not
  // enter the rotation, and the turn would go unnoticed.
  followed.worldTransform.rotation = Heading(1.0f);
  EXPECT_TRUE(marker.Track()) << "a turn is a change while the marker rotates with its entity";
  EXPECT_FALSE(marker.Track());
}

TEST_F(MinimapMarkerTest, RotationFollowsTheHeadingOnlyWithRotateWithEntity) {
  resource.rotation = 0.25f;
  // The values 2.5 and -2.5 lie beyond a quarter turn, where an arcsine alone would give the wrong
  // angle: sin(2.5) is about 0.598, whose arcsine is about 0.64.
  const float headings[] = {0.5f, -1.0f, 2.5f, -2.5f};
  for (float heading : headings) {
    followed.worldTransform.rotation = Heading(heading);
    resource.rotateWithEntity = 1;
    marker.Track();
    // The resource's rotation is an offset added to the heading: 0.25 with a heading of 0.5 gives
    // 0.75, and with -2.5 gives -2.25.
    EXPECT_NEAR(marker.rotation, 0.25f + heading, 1e-4f) << heading;
    resource.rotateWithEntity = 0;
    marker.Track();
    EXPECT_EQ(marker.rotation, 0.25f) << "the editor rotation whatever the heading " << heading;
  }
  // With nothing to follow, tracking puts the marker at the origin instead of keeping the last
  // position.
  marker.target = nullptr;
  marker.Track();
  EXPECT_EQ(marker.x, 0.0f);
  EXPECT_EQ(marker.z, 0.0f);
}

TEST_F(MinimapMarkerTest, TheViewTakesTheMarkersOwnQuestElseTheResources) {
  TESettings questA, questB;
  questA.id = 7;
  questB.id = 9;
  marker.Track();
  // Hidden on the marker itself, so the view's 0 below shows that CopyFromEntity takes the
  // marker's own flag.
  marker.visible = 0;
  TMinimapMarkerV view;
  view.CopyFromEntity(0, &marker);
  EXPECT_EQ(view.x, 100.0f);
  EXPECT_EQ(view.z, 200.0f);
  EXPECT_EQ(view.visible, 0);
  EXPECT_EQ(view.questId, -1) << "no quest anywhere";
  EXPECT_EQ(view.questTarget, nullptr);
  // Only the resource has a quest at this point, so the view falls back to it and reports id 7.
  resource.quest.target = &questA;
  view.CopyFromEntity(1, &marker);
  EXPECT_EQ(view.questId, 7);
  marker.quest.target = &questB;
  view.CopyFromEntity(1, &marker);
  EXPECT_EQ(view.questId, 9) << "its own quest wins";
  EXPECT_EQ(view.questTarget, &questB);
  // The two settings are locals of this test, while the resource and the marker belong to the
  // fixture and live longer. The links are cleared here so that neither is left pointing at a
  // destroyed object.
  resource.quest.target = nullptr;
  marker.quest.target = nullptr;
}

TEST_F(MinimapMarkerTest, DeactivationForgetsTheFollowedEntity) {
  marker.Deactivate();
  EXPECT_EQ(marker.target, nullptr);
  EXPECT_FALSE(marker.IsActive());
  TERef made;
  // A result of 0 means success, and the new entity is handed back through the reference.
  EXPECT_EQ(resource.CreateEntity(made), 0);
  EXPECT_NE(made.As<TMinimapMarkerE>(), nullptr);
}

TEST(MinimapMarkerOverride, StoredFieldsAndVisibility) {
  RegisterEntityTableClasses();
  RegisterMinimapMarkerClasses();
  TMinimapMarkerER fresh;
  TEObject plain;
  TMinimapMarkerER read;
  // The stored value 2 is the hidden state, which turns a visible marker into a hidden one.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Int(109, 2).Bytes()));
  EXPECT_EQ(read.overrideVisible, TMinimapMarkerER::kHidden);
  EXPECT_EQ(read.ApplyVisible(1), 0);
  read.overrideVisible = TMinimapMarkerER::kShown;
  EXPECT_EQ(read.ApplyVisible(0), 1);
  // An untouched override passes the marker's own visibility through unchanged, whether 0 or 1.
  EXPECT_EQ(fresh.ApplyVisible(0), 0);
  EXPECT_EQ(fresh.ApplyVisible(1), 1);
  // An override without an entity refreshes nothing (and does not crash).
  EXPECT_TRUE(SetObjectProperty(&fresh, "Override Visible", 1));
  EXPECT_EQ(fresh.overrideVisible, 1);
}

TEST(MinimapMarkerOverride, ASetPropertyRefreshesTheEntitysMarker) {
  RegisterEntityTableClasses();
  RegisterMinimapMarkerClasses();
  TERef markerRef = Adopted(new TMinimapMarkerR);
  TLocalEntityResource kind;
  kind.global.minimapMarker.SetMarker(static_cast<TEResource*>(markerRef.Get()));
  TLocalEntity entity;
  ASSERT_EQ(entity.BindResource(&kind), 0);
  // Binding the resource does not create the marker, so its presence further down is the work of
  // the override.
  EXPECT_FALSE(entity.minimapMarker);
  TMinimapMarkerER override;
  override.entity = &entity;
  // The value 2 asks for a hidden marker, and the refresh still creates the marker entity.
  EXPECT_TRUE(SetObjectProperty(&override, "Override Visible", 2));
  ASSERT_TRUE(entity.minimapMarker) << "the set made the entity refresh its marker";
  TENotifyMessage message;
  message.sender = &override.overrideMarker;
  message.code = TMinimapMarkerER::kLinkChanged;
  // The marker is removed before each notice, so finding one afterwards can only be the effect of
  // Notify.
  entity.RemoveMinimapMarker();
  override.Notify(&message);
  EXPECT_TRUE(entity.minimapMarker) << "a change of the link refreshes it too";
  entity.RemoveMinimapMarker();
  message.code = 0x50007;
  override.Notify(&message);
  EXPECT_FALSE(entity.minimapMarker) << "other notices do not";
}

TEST(MarkerDataList, FindsTheLastMarkerOfAnId) {
  // Two of the three share id 5, which tells a search for the last match (c) from one for the
  // first (a). The references keep the markers alive for the pointer comparisons.
  TERef a = Adopted(new TMinimapMarkerR), b = Adopted(new TMinimapMarkerR), c = Adopted(new TMinimapMarkerR);
  static_cast<TEResource*>(a.Get())->SetId(5);
  static_cast<TEResource*>(b.Get())->SetId(6);
  static_cast<TEResource*>(c.Get())->SetId(5);
  TEResourceList list;
  list.Add(a.Get());
  list.Add(b.Get());
  list.Add(c.Get());
  EXPECT_EQ(FindMinimapMarkerById(&list, 5), c.Get());
  EXPECT_EQ(FindMinimapMarkerById(&list, 6), b.Get());
  EXPECT_EQ(FindMinimapMarkerById(&list, 7), nullptr);
  // An id of -1 finds nothing, and a null list is accepted and gives null.
  EXPECT_EQ(FindMinimapMarkerById(&list, -1), nullptr);
  EXPECT_EQ(FindMinimapMarkerById(nullptr, 5), nullptr);
}

// Archives cut short or holding fields of the wrong size read without harm.
TEST(MinimapMarkerArchives, MalformedAndTruncatedInputsAreRefusedOrReadSafely) {
  RegisterEntityTableClasses();
  RegisterMinimapMarkerClasses();
  // The nested quest object makes some of the cuts below fall inside an inner chunk as well as
  // between and within plain fields.
  const std::vector<uint8_t> whole = ArchiveChunk()
                                         .Float(103, 0.5f)
                                         .Float(104, 3.0f)
                                         .Byte(109, 1)
                                         .Object(110, TESettingsLink::kClassId, ArchiveChunk().Int(20, 4))
                                         .Bytes();
  // Tries each proper prefix, from no bytes to one byte short of the whole. The result of the read
  // is ignored, because a cut between two fields may still be a readable archive; the test is that
  // each read returns.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    TMinimapMarkerR resource;
    testsupport::ReadArchive(resource, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
  }
  TMinimapMarkerR odd;
  // Wrong sizes in both directions: one byte where a 4-byte float is stored, and four bytes where
  // a single byte is.
  testsupport::ReadArchive(odd, ArchiveChunk().Byte(103, 9).Int(105, 77).Bytes());
  const std::vector<uint8_t> data = ArchiveChunk().Float(20, 1.0f).Float(21, 2.0f).Int(22, 3).Bytes();
  for (size_t cut = 0; cut < data.size(); ++cut) {
    // A fresh object for each cut, so that no value left from a longer or shorter prefix can
    // influence the read.
    TMarkerData place;
    testsupport::ReadArchive(place, std::vector<uint8_t>(data.begin(), data.begin() + static_cast<long>(cut)));
    TMinimapMarkerER override;
    testsupport::ReadArchive(override, std::vector<uint8_t>(data.begin(), data.begin() + static_cast<long>(cut)));
  }
}

}  // namespace minimap_marker_tests

namespace minimap_marker_tests {

// The owner releases its marker as it leaves the manager; a view the world
// still lists must not keep pointing at it (closing the world detaches the
// entity of every live view).
TEST(MinimapMarkerView, AReleasedMarkerLeavesNoEntityInItsView) {
  RegisterEntityTableClasses();
  RegisterMinimapMarkerClasses();
  TERef marker = Adopted(new TMinimapMarkerE);
  marker.As<TMinimapMarkerE>()->MakeView();
  // A second reference keeps the view alive after the marker is gone, so its entity pointer can
  // still be examined.
  TERef view = marker.As<TMinimapMarkerE>()->view;
  ASSERT_NE(view.As<TMinimapMarkerV>(), nullptr);
  // The link is set by hand because no world is running here to connect the view with its entity.
  view.As<TKZView>()->entity = marker.As<TKZEntity>();
  marker.ReleaseRef();
  EXPECT_EQ(view.As<TKZView>()->entity, nullptr);
}

}  // namespace minimap_marker_tests
