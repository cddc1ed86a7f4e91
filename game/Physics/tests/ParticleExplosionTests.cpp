// Particle explosions as the simulation posts them: the info's properties
// and the message-21 record an explosion fills, and the link break of a
// fragment list.
#include <gtest/gtest.h>

#include "base/Object/EProperty.h"
#include "game/Physics/FragmentList.h"
#include "game/Physics/ParticleExplosion.h"
#include "game/Physics/tests/FakePhysics.h"
#include "render/Models/REModelResource.h"

namespace particleexplosiontests {

// Both times are typed in seconds and held in whole microseconds: 2.5 is stored as 2500000 and
// reads back as 2.5. A negative time is stored as 0, so -1 reads back as 0, not as what was typed.
TEST(ParticleExplosionInfo, TimesReadInSecondsAndStoreNothingBelowZero) {
  TPhysicsParticleExplosionInfo info;
  EXPECT_EQ(info.solidLifetime, 8000000);
  EXPECT_EQ(info.fadeTime, 600000);
  struct Case {
    const char* name;
    float set;
    int64_t stored;
    float read;
  };
  const Case cases[] = {
      {"Particle Fade Time (sec)", -1.0f, 0, 0.0f},
      {"Particle Fade Time (sec)", 2.5f, 2500000, 2.5f},
      {"Particle Solid Lifetime (sec)", 0.0f, 0, 0.0f},
      {"Particle Solid Lifetime (sec)", 1.25f, 1250000, 1.25f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetObjectProperty(&info, c.name, PropertyWordFromFloat(c.set)));
    // "Particle " takes nine characters, so index 9 is the first letter of the next word: 'F'
    // picks the fade time and 'S' falls through to the solid lifetime.
    const int64_t stored = c.name[9] == 'F' ? info.fadeTime : info.solidLifetime;
    EXPECT_EQ(stored, c.stored) << c.name << " " << c.set;
    uintptr_t word = 0;
    ASSERT_TRUE(GetObjectProperty(&info, c.name, &word));
    EXPECT_FLOAT_EQ(FloatFromPropertyWord(word), c.read) << c.name;
  }
  // The spin speed has the same floor at zero, but is kept as a float with no change of unit.
  ASSERT_TRUE(SetObjectProperty(&info, "Particle Max. Spin Speed", PropertyWordFromFloat(-3.0f)));
  EXPECT_EQ(info.maxSpin, 0.0f);
}

TEST(ParticleExplosionInfo, AnExplosionFillsMessageTwentyOneFromTheInfo) {
  TPhysicsParticleExplosionInfo info;
  info.minSpeed = 2.0f;
  info.maxSpin = 7.0f;
  TREModelResource model;
  PhysicsPose pose;
  pose.position = {1.0f, 2.0f, 3.0f};
  TGibSpawnRecord record;
  EXPECT_FALSE(FillParticleExplosion(nullptr, pose, &info, 1.0f, &record)) << "no model: nothing to post";
  EXPECT_EQ(PostParticleExplosion(nullptr, nullptr, pose, &info, 1.0f), -1);
  ASSERT_TRUE(FillParticleExplosion(&model, pose, &info, 0.5f, &record));
  // The same arguments have just filled a record, so the -1 here comes from the missing world
  // alone.
  EXPECT_EQ(PostParticleExplosion(nullptr, &model, pose, &info, 0.5f), -1) << "no world's core to post it to";
  EXPECT_EQ(record.resource, &model);
  EXPECT_EQ(record.linearSpeed[0], 2.0f);
  EXPECT_EQ(record.angularSpeed[1], 7.0f);
  EXPECT_EQ(record.position.y, 2.0f);
  EXPECT_EQ(record.lifetime, 8000000);
  EXPECT_EQ(record.fadeTime, 600000);
  EXPECT_EQ(record.mass, 1000.0f) << "no material: density 1,000";
  // The scale travels in its own field; the mass above stays 1000 although the scale is 0.5.
  EXPECT_EQ(record.scale, 0.5f);
  EXPECT_EQ(record.push.y, 0.0f);
  // The record holds a resource pointer, so its size depends on the pointer width and is pinned at
  // 96 bytes for 8-byte pointers.
  static_assert(sizeof(void*) != 8 || sizeof(TGibSpawnRecord) == 96);
}

TEST(FragmentLinkBreak, OnlyAFragmentListsJointIsHandledAndTheJointIsKept) {
  physicsfake::FakeJoint joint;
  TFragmentList list;
  TFragmentListInfo info;
  list.Bind(&info, nullptr);
  TPhysicsParticleExplosionInfo other;
  // The joint carries its owner as a plain integer. The handler meets no owner, an object of
  // another class, and a list that was bound but given no fragments here; it answers false to all
  // three.
  for (uintptr_t user : {uintptr_t{0}, reinterpret_cast<uintptr_t>(&other), reinterpret_cast<uintptr_t>(&list)}) {
    joint.user = user;
    EXPECT_FALSE(HandleFragmentLinkBreak(&joint, {0.0f, 1.0f, 0.0f}));
  }
}

}  // namespace particleexplosiontests
