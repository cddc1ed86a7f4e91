// Terrain-export markers (defaults, clamps, the box following moves, the
// editor colour from three draws) and media markers (linked in the
// schedule once through pause and unpause; never when unscheduled).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Objects/Markers/MediaMarkers.h"
#include "game/Objects/Markers/TerrainExportMarkers.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace terrainmediamarkertests {

using testsupport::ArchiveChunk;

// The lookup is only an EXPECT, so an unknown name fails the test but still returns a value; the
// zero start keeps that value defined, and the streamed name tells which property was missing.
float ReadFloat(TEObject* object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}

TEST(TerrainExportMarker, ANewMarkerIsFiveByFiveByFiveLocalAndEditLocked) {
  TTerrainExportMarkerOE marker;
  EXPECT_EQ(marker.sizes[0], 5.0f);
  EXPECT_EQ(marker.sizes[1], 5.0f);
  EXPECT_EQ(marker.sizes[2], 5.0f);
  EXPECT_TRUE(marker.localExtraction);
  EXPECT_EQ(marker.editLocked, 1);
  EXPECT_TRUE(marker.IsHiddenMarker());
  // A negative size is accepted but stored as 0, so the call succeeds although -3 is not kept.
  ASSERT_TRUE(SetObjectProperty(&marker, "Box Size Y", PropertyWordFromFloat(-3.0f)));
  EXPECT_EQ(ReadFloat(&marker, "Box Size Y"), 0.0f);
  ASSERT_TRUE(SetObjectProperty(&marker, "Box Size X", PropertyWordFromFloat(2.5f)));
  EXPECT_EQ(marker.sizes[0], 2.5f);
  ASSERT_TRUE(SetObjectProperty(&marker, "Local extraction", 0));
  EXPECT_FALSE(marker.localExtraction);
  EXPECT_STREQ(TTerrainExportMarkerOR().GetDisplayName(), "Terrain Export Marker");
  TEPropertyInfoList list;
  EnumerateObjectProperties(&marker, &list);
  int32_t sizes = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    const std::string name = list.items[i].name;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (name.rfind("Box Size ", 0) == 0) {
      ++sizes;
      // The prefix is nine characters long, so name[9] is the axis letter; adding 32 turns an
      // ASCII capital into its small letter, 'X' (88) into 'x' (120).
      EXPECT_EQ(std::string(list.items[i].description),
                "The size of the bounding box in " + std::string(1, static_cast<char>(name[9] + 32)) +
                    " direction if the type is amrBox, in meters.");
    }
    EXPECT_EQ(name.find("The size"), std::string::npos) << "a description is no name";
  }
  // Without this count the loop would pass on a list that holds no size entries at all.
  EXPECT_EQ(sizes, 3);
  // A view copies only from a terrain-export marker.
  TTerrainExportMarkerOV view;
  // Neither a null entity nor a marker of another kind may change the view, so its colour is still
  // 0 after both calls.
  view.CopyFromEntity(1, nullptr);
  TMediaMarkerOE other;
  view.CopyFromEntity(1, &other);
  EXPECT_EQ(view.colour, 0u);
}

TEST(TerrainExportMarker, StoredFormOfTheSizesAndTheFlag) {
  // The values 1, 2, 3 and 0 all differ from the defaults of 5, 5, 5 and true, so all four entries
  // have to appear again when the marker is written.
  const auto fixture = ArchiveChunk().Float(70, 1.0f).Float(71, 2.0f).Float(72, 3.0f).Byte(73, 0).Bytes();
  TTerrainExportMarkerOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, fixture));
  EXPECT_EQ(read.sizes[1], 2.0f);
  EXPECT_FALSE(read.localExtraction);
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(read), 70, 73),
            testsupport::ArchiveEntries(fixture));
  TTerrainExportMarkerOE fresh;
  EXPECT_TRUE(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(fresh), 70, 73).empty())
      << "defaults are not stored";
  // Reads each shorter prefix, from no bytes up to all but the last. The result is not checked: a
  // cut archive only has to be survived.
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    TTerrainExportMarkerOE damaged;
    testsupport::ReadArchive(damaged, fixture.data(), cut);
  }
}

TEST(TerrainExportMarker, ColoursComeFromThreeDrawsWithinTheirRanges) {
  // The generator's state is shared by the whole program, so it is put back at the end. The checks
  // in between are all EXPECT, because a failing ASSERT would return before the restore.
  const uint32_t saved = GetRandomState();
  SeedRandom(1234);
  for (int32_t i = 0; i < 200; ++i) {
    TTerrainExportMarkerOE marker;
    // The colour is checked byte by byte: the lowest is 221 to 238, the next 0, the third 238 to
    // 255 and the top one 0. The smallest allowed value is therefore 0x00EE00DD and the largest
    // 0x00FF00EE.
    const uint32_t c = marker.colour;
    EXPECT_GE(c & 0xFF, 221u);
    EXPECT_LE(c & 0xFF, 238u);
    EXPECT_EQ((c >> 8) & 0xFF, 0u);
    EXPECT_GE((c >> 16) & 0xFF, 238u);
    EXPECT_LE((c >> 16) & 0xFF, 255u);
    EXPECT_EQ(c >> 24, 0u);
  }
  SeedRandom(99);
  TTerrainExportMarkerOE first;
  // The number of draws is proved through the generator: building one marker from seed 99 must
  // leave the same state as three plain calls from that seed.
  const uint32_t after = GetRandomState();
  SeedRandom(99);
  RandomInt();
  RandomInt();
  RandomInt();
  EXPECT_EQ(GetRandomState(), after) << "exactly three draws";
  SeedRandom(99);
  TTerrainExportMarkerOE again;
  EXPECT_EQ(again.colour, first.colour) << "the same draws give the same colour";
  SeedRandom(saved);
}

// A new fixture object is built for each test, so the registration calls in SetUp run more than
// once in a process and have to tolerate that.
class MarkerWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterTerrainExportMarkerClasses();
    RegisterMediaMarkerClasses();
  }
  // The markers' resources outlive them: the fixture takes them out of the
  // world first.
  TTerrainExportMarkerOR terrainResource;
  TMediaMarkerOR mediaResource;
};

TEST_F(MarkerWorld, TheBoxFollowsMovesAndActivationNotSizeChanges) {
  TERef ref;
  auto* marker = AddBound<TTerrainExportMarkerOE>(ref, &terrainResource, 20.0f, 30.0f);
  EXPECT_EQ(marker->box.box.centre.x, 20.0f);
  EXPECT_EQ(marker->box.box.centre.z, 30.0f);
  // Extents are half sizes: the default 5 gives 2.5, and the 8 set below gives 4 once the marker
  // has moved.
  EXPECT_EQ(marker->box.box.extents[0], 2.5f);
  EXPECT_EQ(marker->box.box.axes[0].x, 1.0f);
  EXPECT_EQ(marker->box.box.axes[2].z, 1.0f);
  ASSERT_TRUE(SetObjectProperty(marker, "Box Size X", PropertyWordFromFloat(8.0f)));
  EXPECT_EQ(marker->box.box.extents[0], 2.5f) << "waits for the next move";
  TKZTransform at;
  at.position = {24.0f, 0.0f, 30.0f};
  // A quarter turn about y: the box's x axis turns to -z.
  at.rotation = {0.0f, 0.70710678f, 0.0f, 0.70710678f};
  // The move rebuilds centre, extents and axes together, so the size set earlier takes effect
  // here. In the rotation, 0.70710678 is both sine and cosine of 45 degrees, half the quarter
  // turn, as a quaternion needs.
  marker->SetWorldTransform(at, true);
  EXPECT_EQ(marker->box.box.centre.x, 24.0f);
  EXPECT_EQ(marker->box.box.extents[0], 4.0f);
  EXPECT_NEAR(marker->box.box.axes[0].x, 0.0f, 1e-5f);
  // Taking the absolute value accepts either direction along z.
  EXPECT_NEAR(std::fabs(marker->box.box.axes[0].z), 1.0f, 1e-5f);
  TTerrainExportMarkerOV view;
  // State reaches the image in two steps, entity to view and view to image, so the view must be
  // filled before it is applied.
  view.CopyFromEntity(1, marker);
  TTerrainExportMarkerOI image;
  view.ApplyToImage(1, &image);
  EXPECT_EQ(image.box.box.centre.x, 24.0f);
  EXPECT_EQ(image.colour, marker->colour);
}

TEST_F(MarkerWorld, PauseAndUnpauseLeaveAScheduledMediaMarkerLinkedOnce) {
  TERef ref;
  auto* marker = AddBound<TMediaMarkerOE>(ref, &mediaResource, 10.0f, 10.0f);
  EXPECT_EQ(marker->GetPresenceFlags(), TKZEntity::kPresencePlaced | TKZEntity::kPresenceView);
  TKZEScheduler& scheduler = world.GetEntityManager().GetScheduler();
  // Unscheduled: never linked.
  marker->ScheduleUpdate(TKZEntity::kNotScheduled);
  ASSERT_FALSE(scheduler.HoldsEntity(marker));
  // Pausing an unscheduled marker has no lasting effect: the paused byte stays 0, and unpausing
  // must not link the marker either.
  marker->Pause();
  EXPECT_FALSE(scheduler.HoldsEntity(marker));
  EXPECT_EQ(marker->paused, 0);
  marker->Unpause();
  EXPECT_FALSE(scheduler.HoldsEntity(marker));
  EXPECT_FALSE(marker->flags & TKZEntity::kFlagPaused);

  marker->ScheduleUpdate(1000000);
  ASSERT_TRUE(scheduler.HoldsEntity(marker));
  // Taken once the marker is linked, so a second link made by pausing would show as count + 1.
  const int32_t count = scheduler.GetCount();
  // The second round catches anything the first pause and unpause left behind.
  for (int32_t round = 0; round < 2; ++round) {
    marker->Pause();
    EXPECT_TRUE(scheduler.HoldsEntity(marker)) << "kept in the schedule while paused";
    EXPECT_TRUE(marker->flags & TKZEntity::kFlagLinked);
    EXPECT_EQ(marker->paused, 1);
    EXPECT_EQ(scheduler.GetCount(), count) << "once";
    marker->Unpause();
    EXPECT_TRUE(scheduler.HoldsEntity(marker));
    EXPECT_EQ(marker->paused, 0);
    EXPECT_EQ(scheduler.GetCount(), count);
    EXPECT_FALSE(marker->flags & TKZEntity::kFlagPaused);
  }
  // Sets the byte to 1 again, so that the 0 after CreateView shows a real change.
  marker->Pause();
  ASSERT_EQ(marker->paused, 1);
  TERef view;
  marker->CreateView(view);
  EXPECT_TRUE(view && view->IsKindOf(TMediaMarkerOV::kClassId));
  EXPECT_EQ(marker->paused, 0) << "a new view clears the paused byte";
  world.GetEntityManager().GetRoot().RemoveEntity(marker);
  EXPECT_FALSE(scheduler.HoldsEntity(marker)) << "deactivation unlinks it";
  // A drop of exactly one shows that the marker held a single entry after all the pausing.
  EXPECT_EQ(scheduler.GetCount(), count - 1);
  EXPECT_FALSE(marker->flags & TKZEntity::kFlagLinked);
}

TEST(MediaMarker, TheSoundLinkIsField50AndTheMarkerIsNotHidden) {
  TMediaMarkerOE marker;
  EXPECT_FALSE(marker.IsHiddenMarker());
  EXPECT_EQ(marker.sound.GetNotifyTarget(), &marker);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&marker, "Sound", &word));
  // The property hands out the address of the marker's own link, not a copy.
  EXPECT_EQ(reinterpret_cast<TEObject*>(word), &marker.sound);
  marker.sound.delay = 0.25f;
  TMediaMarkerOE back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(marker)));
  EXPECT_EQ(back.sound.delay, 0.25f);
  const auto entries = testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(marker), 50, 50);
  ASSERT_EQ(entries.size(), 1u);
  // The link is stored as a nested chunk: an empty chunk in field 20, then the delay in field 21.
  // As 0.25 is exact in binary, the bytes can be compared directly.
  EXPECT_EQ(entries[0].second, ArchiveChunk().Chunk(20, ArchiveChunk()).Float(21, 0.25f).Bytes()) << "the link's own chunk";
  EXPECT_STREQ(TMediaMarkerOR().GetDisplayName(), "Media Marker");
  TERef made;
  ASSERT_EQ(TMediaMarkerOR().CreateEntity(made), S_OK);
  EXPECT_TRUE(made->IsKindOf(TMediaMarkerOE::kClassId));
}

}  // namespace terrainmediamarkertests
