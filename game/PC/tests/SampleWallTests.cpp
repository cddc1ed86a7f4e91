// The sample's breakable wall in a played map: destroyed by the world's area
// damage, it collapses into its pieces, which fall and come to rest on the
// ground; a resting breakable piece struck down bursts into crate debris.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/Math/EMatrix.h"
#include "game/App/Engine/Core.h"
#include "game/Entity/Values/Damage.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/PC/tests/SampleWallBlow.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorldTickHook.h"
#include "physics/PhysicsActor.h"
#include "physics/XWorld.h"
#include "testsupport/SampleTerrain.h"
#include "testsupport/SampleWall.h"

namespace {

#ifdef VT_VTPACK_PROGRAM

class ThreadedSampleWallTest : public programtest::SampleGameTest {};

// The wall and its pieces as the ticks saw them (simulation thread; read
// under the lock).
struct WallSeen {
  std::mutex lock;
  bool found = false, physicsWall = false, standing = false;
  int32_t ticks = 0, damagedAt = -1, victims = 0, state = -1;
  size_t links = 0;
  struct Piece {
    bool breakable = false;
    float startY = 0.0f;            // its centre at the collapse
    int32_t settledAt = -1;         // the tick it settled on
    int64_t ageAtSettle = 0;
    float lowest = 0.0f, ground = 0.0f;  // its lowest corner and the ground under its centre then
  };
  std::vector<Piece> pieces;
  // Once every piece rests, the first breakable one is struck down.
  int32_t struckAt = -1, burstVictims = 0, burstAt = -1;
  bool done = false;
};

// The lowest of the piece's box corners where the piece stands now.
float LowestCorner(TSimPhysicsParticleE* piece) {
  const TKZTransform& at = piece->GetWorldTransform();
  TEMatrix4x4 m;
  MatrixFromQuaternionTranslation(at.rotation, at.position, &m);
  float lowest = 1e9f;
  for (int32_t i = 0; i < 8; ++i) {
    const TEVector3 corner = {(i & 1) ? piece->bounds.maximum_.x : piece->bounds.minimum_.x,
                              (i & 2) ? piece->bounds.maximum_.y : piece->bounds.minimum_.y,
                              (i & 4) ? piece->bounds.maximum_.z : piece->bounds.minimum_.z};
    TEVector3 out;
    TransformPoint(m, corner, &out);
    lowest = std::min(lowest, out.y);
  }
  return lowest;
}

// A second after the map starts the world's area damage, far above the
// wall's life, falls on it; then each piece is watched until it settles.
constexpr int32_t kTicksBeforeDamage = 30;
constexpr int32_t kTicksToSettle = 300;  // 10 s: past the 8 s a piece settles by at the latest
constexpr int32_t kTicksToBurst = 60;    // the burst's debris shows within 2 s

void SeeWall(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<WallSeen*>(context);
  std::lock_guard<std::mutex> guard(seen->lock);
  auto* wall = dynamic_cast<TDamageOE*>(world->GetEntityManager().FindEntityById(sample::kWallId));
  if (seen->done || !wall || !wall->IsActive()) return;
  seen->found = true;
  auto* physicsWall = dynamic_cast<TPhysicsDamageOE*>(wall);
  seen->physicsWall = physicsWall != nullptr;
  ++seen->ticks;
  if (seen->damagedAt < 0) {
    if (seen->ticks < kTicksBeforeDamage) return;
    seen->standing = wall->IsAlive() && wall->GetStateIndex() == 0;
    seen->victims = sample::StrikeSampleWall(dynamic_cast<TWorld*>(world), wall->GetWorldTransform().position);
    seen->damagedAt = seen->ticks;
    seen->state = wall->GetStateIndex();
    if (!physicsWall) return void(seen->done = true);
    TSimPhysicsParticleEList& particles = physicsWall->fragments.GetParticles();
    seen->links = physicsWall->fragments.GetLinks().size();
    for (int32_t i = 0; i < particles.GetCount(); ++i) {
      auto* piece = static_cast<TSimPhysicsParticleE*>(particles.GetItem(i));
      WallSeen::Piece p;
      p.breakable = piece->IsKindOf(TBreakableSimPhysicsParticleE::kClassId);
      p.startY = piece->GetWorldCentre().y;
      seen->pieces.push_back(p);
    }
    if (seen->pieces.empty()) seen->done = true;
    return;
  }
  TSimPhysicsParticleEList& particles = physicsWall->fragments.GetParticles();
  bool all = true;
  for (int32_t i = 0; i < particles.GetCount() && i < static_cast<int32_t>(seen->pieces.size()); ++i) {
    auto* piece = static_cast<TSimPhysicsParticleE*>(particles.GetItem(i));
    WallSeen::Piece& p = seen->pieces[i];
    if (p.settledAt < 0 && piece->settled) {
      p.settledAt = seen->ticks;
      p.ageAtSettle = piece->age;
      p.lowest = LowestCorner(piece);
      const TEVector3 c = piece->GetWorldCentre();
      p.ground = sample::ReliefHeight(c.x, c.z);
    }
    all = all && p.settledAt >= 0;
  }
  if (seen->ticks - seen->damagedAt > kTicksToSettle) seen->done = true;
  if (!all || seen->done) return;
  // Every piece rests: the world's area damage strikes the first breakable
  // one down, which bursts and leaves the world.
  for (int32_t i = 0; i < particles.GetCount(); ++i) {
    auto* piece = static_cast<TSimPhysicsParticleE*>(particles.GetItem(i));
    if (!piece->IsKindOf(TBreakableSimPhysicsParticleE::kClassId)) continue;
    if (seen->struckAt < 0) {
      TDamageEvent event;
      InitDamageEvent(&event);
      event.damage.SetPhysical(sample::kWallBreakableLife * 10.0f);
      TRESphere sphere = {piece->GetWorldCentre(), 0.5f};
      seen->burstVictims = DealAreaDamage(dynamic_cast<TWorld*>(world), &sphere, &event);
      DestroyDamageEvent(&event);
      seen->struckAt = seen->ticks;
    } else if (seen->burstAt < 0 && !piece->IsActive()) {
      seen->burstAt = seen->ticks;
    }
    break;
  }
  if (seen->struckAt >= 0 && seen->ticks - seen->struckAt > kTicksToBurst) seen->done = true;
}

TEST_F(ThreadedSampleWallTest, TheDestroyedWallsPiecesFallAndSettleOnTheGround) {
  WallSeen seen;
  std::mutex& lock = seen.lock;
  // The main thread's debris world: the most debris pieces it held after
  // the breakable burst.
  int32_t debris = 0;
  PlayWithTickHook(
      &SeeWall, &seen, lock,
      [&] {
        if (seen.burstAt >= 0)
          if (TCore* core = TCore::GetGameCore())
            debris = std::max(debris, core->GetSceneDebrisWorld().GetPool().GetActiveCount());
        return seen.done || debris >= sample::kWallDebrisBoardCount;
      },
      33333);
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_TRUE(seen.found) << "the wall is in the played map";
  ASSERT_TRUE(seen.physicsWall);
  EXPECT_TRUE(seen.standing) << "it stands until the blow";
  EXPECT_GE(seen.victims, 1);
  EXPECT_EQ(seen.state, 1) << "the blow destroys it";
  ASSERT_EQ(seen.pieces.size(), static_cast<size_t>(sample::kWallPieceCount)) << "every group of its file is a piece";
  EXPECT_GE(seen.links, 3u) << "touching linked pieces are joined";
  int32_t breakable = 0;
  for (size_t i = 0; i < seen.pieces.size(); ++i) {
    const WallSeen::Piece& p = seen.pieces[i];
    breakable += p.breakable ? 1 : 0;
    ASSERT_GE(p.settledAt, 0) << "piece " << i << " settles";
    EXPECT_LT(p.ageAtSettle, TSimPhysicsParticleE::kMaxAge) << "piece " << i << " came to rest before its age ran out";
    EXPECT_NEAR(p.lowest, p.ground, 0.2f) << "piece " << i << " lies on the ground";
  }
  EXPECT_EQ(breakable, sample::kWallBreakablePieceCount);
  EXPECT_LT(seen.pieces[3].lowest, seen.pieces[3].startY - 1.0f) << "the ridge fell from the top";
  // A settled breakable struck down bursts into the crate's boards.
  ASSERT_GE(seen.struckAt, 0) << "a breakable piece rests";
  EXPECT_GE(seen.burstVictims, 1);
  EXPECT_GE(seen.burstAt, seen.struckAt) << "the struck breakable leaves the world";
  EXPECT_GE(debris, sample::kWallDebrisBoardCount) << "the burst reaches the debris world as the crate's boards";
}
#endif

}  // namespace
