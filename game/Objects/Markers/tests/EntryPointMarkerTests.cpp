// Entry-point markers: the two links' stored form, resolved against the
// world on activation (links to other classes resolve to nothing) and
// released on deactivation.
#include <gtest/gtest.h>

#include "base/Object/EProperty.h"
#include "game/Objects/Markers/EntryPointMarkers.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Entity/KZEntityManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace entrypointtests {

// An empty entity whose class id is what counts: the marker's cameraSequence link takes it as a
// target and the cutScene link does not.
class SequenceEntity : public TKZEntity {
  TE_CLASS_INFO(SequenceEntity, TKZEntity, 0x460731)
};
// The counterpart for the cutScene link, which the cameraSequence link refuses.
class CutSceneEntity : public TKZEntity {
  TE_CLASS_INFO(CutSceneEntity, TKZEntity, 0x460653)
};

TEST(EntryPointMarker, StoredFormOfTheLinks) {
  const auto fixture = testsupport::ArchiveChunk()
                           .Chunk(70, testsupport::ArchiveChunk().Int(10, 5))
                           .Chunk(71, testsupport::ArchiveChunk().Int(10, 6))
                           .Bytes();
  TEntryPointMarkerOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, fixture));
  EXPECT_EQ(read.cameraSequence.targetId, 5);
  EXPECT_EQ(read.cutScene.targetId, 6);
  // The write goes back out as entries 70 and 71 alone, so whatever else the marker stores does
  // not disturb the comparison.
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(read), 70, 71),
            testsupport::ArchiveEntries(fixture));
  // Reads each proper prefix of the fixture, from no bytes to one short of the whole. The result
  // is ignored, as the point is only that a cut stream ends the read without a crash.
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    TEntryPointMarkerOE damaged;
    testsupport::ReadArchive(damaged, fixture.data(), cut);
  }
  TEntryPointMarkerOE fresh;
  EXPECT_EQ(fresh.cameraSequence.targetId, -1);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&fresh, "Entry CutScene", &word));
  // The property word carries the address of the link member itself, not of the link's target, so
  // an editor works on the marker's own link.
  EXPECT_EQ(reinterpret_cast<TKZELink*>(word), &fresh.cutScene);
  EXPECT_FALSE(SetObjectProperty(&fresh, "(old) Camera sequence", 0)) << "get only";
  EXPECT_STREQ(TEntryPointMarkerOR().GetDisplayName(), "EntryPoint Marker");
  TERef made;
  ASSERT_EQ(TEntryPointMarkerOR().CreateEntity(made), S_OK);
  EXPECT_TRUE(made.Get()->IsKindOf(TEntryPointMarkerOE::kClassId));
}

class EntryPointWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterEntryPointMarkerClasses();
    RegisterEntryPointMarkerSupportClasses();
  }
  // An entity of the class in the world, by id.
  TKZEntity* Add(TERef& ref, TKZEntity* entity, int32_t id) {
    ref.Adopt(entity);
    // The id has to be in place before the entity is added, because the markers' links name their
    // targets by it.
    entity->id = id;
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    return entity;
  }
  TEntryPointMarkerOR resource;
};

TEST_F(EntryPointWorld, ActivationResolvesTheLinksByClassAndDeactivationReleasesThem) {
  TERef sequenceRef, cutSceneRef;
  TKZEntity* sequence = Add(sequenceRef, new SequenceEntity, 501);
  TKZEntity* cutScene = Add(cutSceneRef, new CutSceneEntity, 502);
  struct Case {
    // The ids go into the marker's links, and the pointers are the targets expected after
    // activation, null where the link must stay empty.
    int32_t sequenceId, cutSceneId;
    TKZEntity *sequence, *cutScene;
  };
  const Case cases[] = {
      {501, 502, sequence, cutScene},
      // Each naming the other's class: nothing, and the link forgets the id.
      {502, 501, nullptr, nullptr},
      {-1, 777, nullptr, nullptr},
  };
  // A new marker per case, so no link state carries over. The two targets stay in the world
  // throughout.
  for (const Case& c : cases) {
    TERef markerRef;
    markerRef.Adopt(new TEntryPointMarkerOE);
    auto* marker = markerRef.As<TEntryPointMarkerOE>();
    marker->cameraSequence.targetId = c.sequenceId;
    marker->cutScene.targetId = c.cutSceneId;
    ASSERT_EQ(marker->BindResource(&resource), 0);
    // Adding the marker to the root activates it, so the links must hold their ids by now and are
    // checked right after.
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(marker), 0);
    EXPECT_EQ(marker->cameraSequence.GetTarget(), c.sequence) << c.sequenceId;
    EXPECT_EQ(marker->cutScene.GetTarget(), c.cutScene) << c.cutSceneId;
    world.GetEntityManager().GetRoot().RemoveEntity(marker);
    // Both targets are still in the world here, so an empty reference can only come from the
    // marker's own deactivation.
    EXPECT_EQ(marker->cameraSequence.target.Get(), nullptr);
    EXPECT_EQ(marker->cutScene.target.Get(), nullptr);
    EXPECT_EQ(marker->cutScene.manager, nullptr);
    marker->UnbindResource();
  }
  world.GetEntityManager().GetRoot().RemoveEntity(sequence);
  world.GetEntityManager().GetRoot().RemoveEntity(cutScene);
}

}  // namespace entrypointtests
