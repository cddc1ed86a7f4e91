// The pack tool's step that writes the sample's tutorial pack: written where
// the game loads it, and a folder that cannot take the file fails the step.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/TempGameFolder.h"
#include "tools/SampleTutorials.h"

namespace sampletutorialtests {

class SampleTutorialPack : public ::testing::Test, protected testsupport::TempGameFolder {};

TEST_F(SampleTutorialPack, AFolderThatCannotTakeThePackFailsTheStep) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(sample::WriteSampleTutorials(), 1) << "no Resources folder";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write Resources\\TutorialMessages.rpk"),
            std::string::npos);
  MakeFolder("Resources");
  EXPECT_EQ(sample::WriteSampleTutorials(), 0);
  EXPECT_FALSE(HostBytes("Resources/TutorialMessages.rpk").empty());
}

}  // namespace sampletutorialtests
