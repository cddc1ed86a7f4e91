/*
 * Checks that the request record keeps its fixed field offsets and that script paths are built,
 * refused and limited in length as expected. A request is made either from a position or from the
 * parts of a file name, and the tests read the record's fields directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "game/Entity/Scene/AmbientEffectRequest.h"

TEST(AmbientEffectRequest, TheRecordKeepsThePluginLayout) {
  EXPECT_EQ(offsetof(TAmbientEffectRequest, kind), 264u);
  EXPECT_EQ(offsetof(TAmbientEffectRequest, first), 268u);
  EXPECT_EQ(offsetof(TAmbientEffectRequest, second), 272u);
  const TAmbientEffectRequest at = TAmbientEffectRequest::AtPosition(1, 2.5f, -4.0f);
  EXPECT_EQ(at.kind, 1);
  EXPECT_EQ(at.first, 2.5f);
  EXPECT_EQ(at.second, -4.0f);
  // A position request carries no script, so its path is the empty string.
  EXPECT_EQ(at.scriptPath[0], '\0');
}

TEST(AmbientEffectRequest, EffectScriptsStayInTheEffectsFolderAndAreNeverCut) {
  TAmbientEffectRequest request;
  ASSERT_TRUE(TAmbientEffectRequest::EffectScript("C:\\Game\\", "Pickup_", "Big Red Potion", ".xml", &request));
  // The spaces in the name become underscores, and the fixed folder goes between the root and the
  // prefix.
  EXPECT_STREQ(request.scriptPath, "C:\\Game\\amBXData\\Effects\\Pickup_Big_Red_Potion.xml");
  EXPECT_EQ(request.kind, 3);
  EXPECT_TRUE(std::isinf(request.first) && std::isinf(request.second));

  struct Case {
    const char* name;
    bool sent;
  };
  const Case cases[] = {{"..", false},       {"a\\b", false}, {"a/b", false}, {"C:x", false},
                        {"x\ty", false},     {nullptr, false}, {"", true},    {"Red.Orb", true}};
  for (const Case& c : cases) {
    // The output starts with an old path, so a refused name passes only if the call clears it.
    TAmbientEffectRequest out = TAmbientEffectRequest::PlayScript("stale");
    EXPECT_EQ(TAmbientEffectRequest::EffectScript("", "Pickup_", c.name, ".xml", &out), c.sent) << (c.name ? c.name : "null");
    if (!c.sent) {
      EXPECT_EQ(out.scriptPath[0], '\0');
    }
  }

  // The path with its terminator fills the field exactly; one byte more is refused.
  const std::string folder = kAmbientEffectScriptFolder;
  // One byte is kept for the terminator and four for ".xml", which leaves a path of 263
  // characters.
  const std::string fits(TAmbientEffectRequest::kPathSize - 1 - folder.size() - 4, 'n');
  EXPECT_TRUE(TAmbientEffectRequest::EffectScript("", "", fits.c_str(), ".xml", &request));
  EXPECT_EQ(std::string(request.scriptPath).size(), 263u);
  EXPECT_FALSE(TAmbientEffectRequest::EffectScript("", "", (fits + "n").c_str(), ".xml", &request));
}
