/*
 * Checks the camera through its public interface: the matrices and frustum it builds, when it
 * rebuilds them, its orientation, its listeners and mouse-style dragging. Each test gets a freshly
 * reset camera and a fake clock from the fixture. The view version serves as the rebuild counter,
 * so many checks compare it before and after a call. The drag test also sets the clock by hand,
 * since the camera ignores drags that follow too closely.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/System/ETime.h"
#include "platform/Clock.h"
#include "render/Scene/RECamera.h"

namespace {

void ExpectNear(const TEVector3& p, const TEVector3& q, float eps = 1e-4f) {
  EXPECT_NEAR(p.x, q.x, eps);
  EXPECT_NEAR(p.y, q.y, eps);
  EXPECT_NEAR(p.z, q.z, eps);
}

float Length(const TEVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A camera built the way the program builds one: on the heap, reset once.
struct CameraFixture : ::testing::Test {
  void SetUp() override {
    // The fake clock goes in before the frequency is queried, so that the time code works with its
    // rate. TearDown queries again for the same reason once the real clock is back.
    plat::InstallFakeClock(&clock);
    QueryClockFrequency();
    camera = new TRECamera;
    camera->Reset();
  }
  void TearDown() override {
    // The camera is let go through Release, not deleted, and while the fake clock is still
    // installed.
    camera->Release();
    plat::InstallFakeClock(nullptr);
    QueryClockFrequency();
  }
  plat::FakeClock clock;  // one tick a microsecond
  TRECamera* camera = nullptr;
};

}  // namespace

TEST_F(CameraFixture, DefaultsBuildViewAndFrustum) {
  ExpectNear(camera->GetSide(), {1, 0, 0}, 0);
  EXPECT_EQ(camera->GetViewVersion(), 1);
  const TREViewFrustum& f = camera->GetFrustum();
  EXPECT_NEAR(f.planes[0].d, 0.2f, 1e-6f);  // near plane z = -0.2
  // The far plane faces the opposite way to the near one, hence the negative sign for a distance
  // of 1000.
  EXPECT_NEAR(f.planes[1].d, -1000.0f, 1e-3f);
  // Every matrix sits on a 16-byte boundary.
  for (const TEMatrix4x4* m : {&camera->GetViewMatrix(), &camera->GetViewTransposed(), &camera->GetProjectionMatrix(),
                               &camera->GetProjectionTransposed(), &camera->GetInverseProjectionTransposed(),
                               &camera->GetViewProjectionMatrix(), &camera->GetViewProjectionTransposed()})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 16, 0u);
  // view-projection = view x projection; inverse projection undoes the
  // projection.
  TEMatrix4x4 product, inverse;
  MatrixMultiply(camera->GetViewMatrix(), camera->GetProjectionMatrix(), &product);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(camera->GetViewProjectionMatrix().m[r][c], product.m[r][c]);
      EXPECT_EQ(camera->GetViewProjectionTransposed().m[c][r], camera->GetViewProjectionMatrix().m[r][c]);
    }
  // The camera offers the inverse only in transposed form, so it is turned back before
  // multiplying. The looser tolerance below allows for the rounding of an inversion.
  MatrixTransposeInto(&inverse, camera->GetInverseProjectionTransposed());
  MatrixMultiply(camera->GetProjectionMatrix(), inverse, &product);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-3f);
}

TEST_F(CameraFixture, SettersCompareBeforeRebuilding) {
  const int32_t version = camera->GetViewVersion();
  // Each of these five calls passes the value already held or a zero amount, so none may count as
  // a change.
  camera->SetPosition({0, 0, 0});
  camera->SetDirection({0, 0, -1}, {0, 1, 0});
  camera->SetNear(TRECamera::kDefaultNear);
  camera->MoveAlongDirection(0);
  camera->RotateAboutPoint({0, 1, 0}, {0, 0, 0}, 0);
  EXPECT_EQ(camera->GetViewVersion(), version);
  camera->SetPosition({1, 0, 0});
  EXPECT_EQ(camera->GetViewVersion(), version + 1);
  // Locked: values stored, nothing rebuilt until the caller asks.
  camera->LockView();
  camera->SetPosition({2, 0, 0});
  camera->UnlockView();
  // Unlocking does not catch up by itself: the position reads 2 while the version still belongs to
  // the view built at 1.
  EXPECT_EQ(camera->GetViewVersion(), version + 1);
  EXPECT_EQ(camera->GetPosition().x, 2.0f);
  camera->LockProjection();
  camera->SetFar(500);
  camera->UnlockProjection();
  EXPECT_EQ(camera->GetViewVersion(), version + 1);
  camera->UpdateProjection();
  // Rebuilding the projection raises the view version too, because the combined matrices and the
  // frustum depend on it.
  EXPECT_EQ(camera->GetViewVersion(), version + 2);
  EXPECT_NEAR(camera->GetFrustum().planes[1].d, -500.0f, 1e-3f);

  // Too small an angle is raised to 0.01, not refused.
  camera->SetFieldOfView(0.001f);
  EXPECT_EQ(camera->GetFieldOfView(), 0.01f);
}

TEST_F(CameraFixture, ProjectionByKindAndHandedness) {
  // Right-handed perspective: a tiny aspect builds with 0.01, the diagonal
  // field of view keeps the stored one.
  camera->SetAspect(0.005f);
  const float fov = TRECamera::kDefaultFieldOfView;
  // This is the cotangent of half the angle, the vertical scale of a perspective matrix; dividing
  // it by the aspect gives the horizontal scale.
  const float y = std::cos(fov / 2) / std::sin(fov / 2);
  // The reference stays bound to the camera's own matrix, so later checks see each rebuild without
  // fetching it again.
  const TEMatrix4x4& p = camera->GetProjectionMatrix();
  EXPECT_NEAR(p.m[0][0], y / 0.01f, 1e-2f);
  EXPECT_FLOAT_EQ(camera->GetDiagonalFieldOfView(), std::sqrt(fov * fov + (fov * 0.005f) * (fov * 0.005f)));
  EXPECT_EQ(p.m[2][3], -1.0f);
  EXPECT_FLOAT_EQ(p.m[2][2], 1000.0f / (0.2f - 1000.0f));

  camera->SetAspect(2.0f);
  camera->SetHandedness(TRECamera::kLeftHanded);
  camera->UpdateProjection();
  EXPECT_NEAR(p.m[0][0], y / 2.0f, 1e-5f);
  // This element copies view depth into w. Its sign follows the handedness, as visible points have
  // negative z in a right-handed view and positive z in a left-handed one.
  EXPECT_EQ(p.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(p.m[2][2], 1000.0f / (1000.0f - 0.2f));

  // Orthographic, left- then right-handed; switching twice does nothing.
  camera->SetOrthographic();
  EXPECT_EQ(camera->GetProjectionKind(), TRECamera::kOrthographic);
  EXPECT_EQ(p.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(p.m[2][2], 1.0f / (1000.0f - 0.2f));
  // With 1 here and 0 in the element below, w stays 1 and there is no perspective divide.
  EXPECT_EQ(p.m[3][3], 1.0f);
  EXPECT_EQ(p.m[2][3], 0.0f);
  const int32_t version = camera->GetViewVersion();
  camera->SetOrthographic();
  EXPECT_EQ(camera->GetViewVersion(), version);
  camera->SetHandedness(TRECamera::kRightHanded);
  camera->UpdateProjection();
  EXPECT_FLOAT_EQ(p.m[2][2], 1.0f / (0.2f - 1000.0f));
  // Together with the element above, this maps z = -0.2 to depth 0 and z = -1000 to depth 1.
  EXPECT_FLOAT_EQ(p.m[3][2], 0.2f / (0.2f - 1000.0f));
}

TEST_F(CameraFixture, OrientationAndLookAt) {
  camera->SetPosition({3, 4, 5});
  camera->LookAt({3, 10, 5});  // straight up: no level side
  // A vertical view leaves no horizontal direction to derive a side from, so the side is exactly
  // the zero vector.
  ExpectNear(camera->GetSide(), {0, 0, 0}, 0);
  ExpectNear(camera->GetDirection(), {0, 1, 0});

  camera->LookAt({10, 0, -2});
  const TEVector3 direction = camera->GetDirection(), up = camera->GetUp();
  EXPECT_NEAR(Length(direction), 1.0f, 1e-5f);
  EXPECT_NEAR(camera->GetSide().y, 0.0f, 1e-6f);
  TEQuaternion q;
  EXPECT_EQ(camera->GetOrientation(&q), 0);
  // The camera is turned away first, so the checks below pass only if the quaternion really
  // restores the orientation.
  camera->SetDirection({0, 0, 1}, {1, 0, 0});
  camera->SetOrientation(q);
  ExpectNear(camera->GetDirection(), direction);
  ExpectNear(camera->GetUp(), up);
}

TEST_F(CameraFixture, ListenersRunLastRegisteredFirst) {
  struct Log {
    std::vector<int> calls;
    void* camera = nullptr;
  } log;
  // The plus sign turns the lambda into a plain function pointer.
  auto first = +[](void* user, void* object) {
    static_cast<Log*>(user)->calls.push_back(1);
    static_cast<Log*>(user)->camera = object;
  };
  auto second = +[](void* user, void*) { static_cast<Log*>(user)->calls.push_back(2); };
  camera->GetListeners().Add(&log, first);
  camera->GetListeners().Add(&log, second);
  camera->SetPosition({0, 1, 0});
  // The exact list also shows that one position change calls each listener once.
  EXPECT_EQ(log.calls, (std::vector<int>{2, 1}));
  EXPECT_EQ(log.camera, camera);
}

TEST_F(CameraFixture, DragOrbitsDolliesAndPans) {
  camera->SetPosition({0, 0, 10});  // level view: orbits about the origin
  clock.count = 1000;
  camera->BeginDrag(TRECamera::kDragOrbit, 0, 0.5f, 0.5f);
  clock.count = 1020;  // within 20 microseconds: ignored, last position kept
  const int32_t version = camera->GetViewVersion();
  camera->Drag(0, 0.9f, 0.5f);
  EXPECT_EQ(camera->GetViewVersion(), version);
  // At 21 microseconds the drag counts. It is measured from the kept 0.5, not from the ignored
  // 0.9, so the movement is 0.1 and the orbit turns 0.8 radians.
  clock.count = 1021;
  camera->Drag(0, 0.6f, 0.5f);
  EXPECT_NEAR(Length(camera->GetPosition()), 10.0f, 1e-3f);
  EXPECT_NEAR(camera->GetPosition().y, 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(camera->GetPosition().x), 10.0f * std::sin(0.8f), 1e-3f);
  // Still looking at the pivot.
  const TEVector3 p = camera->GetPosition();
  ExpectNear(camera->GetDirection(), {-p.x / 10, 0, -p.z / 10}, 1e-3f);
  camera->EndDrag(1, 0, 0, 0);
  EXPECT_EQ(camera->GetDragMode(), 0);

  // Dolly toward the ground point under the view centre.
  camera->Reset();
  camera->SetPosition({0, 10, 10});
  camera->LookAt({0, 0, 0});
  clock.count = 5000;
  camera->BeginDrag(TRECamera::kDragDolly, 0, 0.0f, 0.0f);
  clock.count = 6000;
  camera->Drag(0, 0.1f, 0.0f);
  // The same factor of 8 applies here: a drag of 0.1 covers 0.8 of the distance to the ground
  // point, taking about 14.14 down to 2.83.
  EXPECT_NEAR(Length(camera->GetPosition()), std::sqrt(200.0f) * (1.0f - 0.8f), 1e-3f);
  camera->EndDrag(0, 0, 0, 0);
  EXPECT_EQ(camera->GetDragMode(), 0);

  // Pan sideways by the distance to the ground hit.
  camera->Reset();
  camera->SetPosition({0, 10, 0});
  // Looking straight down from height 10 puts the ground hit exactly 10 units away.
  camera->SetDirection({0, -1, 0}, {0, 0, -1});
  const TEVector3 side = camera->GetSide();
  camera->BeginDrag(TRECamera::kDragPan | TRECamera::kDragOrbit, 0, 0.5f, 0.5f);
  camera->EndDrag(0, 0, 0, 0);  // a release with mode 0 keeps the orbit bit only
  EXPECT_EQ(camera->GetDragMode(), TRECamera::kDragOrbit);
  camera->EndDrag(1, 0, 0, 0);
  clock.count = 7000;
  camera->BeginDrag(TRECamera::kDragPan, 0, 0.5f, 0.5f);
  clock.count = 8000;
  camera->Drag(0, 0.4f, 0.5f);
  // The drag of -0.1 times the distance of 10 moves the camera 1 unit along its side vector, and
  // the height stays the same.
  ExpectNear(camera->GetPosition(), {side.x * 1.0f, 10, side.z * 1.0f}, 1e-4f);
}
