// The display test binary: every test that needs a display, in one process
// under Xvfb (one GL context for all its suites): the GL executor's own
// suites, the renderer's device and frame suites on the GL executor (the
// same suites run on the recording executor in render_tests), and the
// program's pictures. Suites that would otherwise take the recording
// executor get the GL one through VT_GFX_EXECUTOR while they run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The renderer's suites that run here on the GL executor.
constexpr const char* kOnGl[] = {"FrameOnDevice", "DXDeviceTest", "ShaderCompileTest"};

class ExecutorPerSuite : public ::testing::EmptyTestEventListener {
 public:
  void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
    for (const char* name : kOnGl)
      if (std::strcmp(suite.name(), name) == 0) setenv("VT_GFX_EXECUTOR", "gl", 1);
  }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { unsetenv("VT_GFX_EXECUTOR"); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ExecutorPerSuite);
  return RUN_ALL_TESTS();
}
