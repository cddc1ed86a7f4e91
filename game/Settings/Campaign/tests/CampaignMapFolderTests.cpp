// The campaign's map list as the maps folder fills it: the developer's debug
// map, which sorts before the sample map, never becomes the title map or the
// first location.
#include <gtest/gtest.h>

#include "game/Settings/Campaign/Game.h"
#include "testsupport/TempGameFolder.h"

namespace campaignmapfoldertests {

TEST(CampaignMapFolder, TheDebugMapIsNoCampaignMap) {
  testsupport::TempGameFolder game;
  game.MakeFile("Maps/DebugMap.vmp");
  game.MakeFile("Maps/Sample.vmp");
  game.MakeFile("Maps/Zone.vmp");
  TCampaignSettings& campaign = TCampaignSettings::Get();
  campaign.Clear();
  campaign.FillFromMapsFolder("C:\\");
  TEString title, first;
  ASSERT_TRUE(campaign.FirstMapOfType(1, &title));
  ASSERT_TRUE(campaign.FirstMapOfType(2, &first));
  EXPECT_STREQ(title.CStr(), "C:\\Maps\\Sample.vmp");
  EXPECT_STREQ(first.CStr(), "C:\\Maps\\Sample.vmp");
  EXPECT_EQ(campaign.GetCount(), 3);  // the sample map twice and the zone
  TLocationData location;
  EXPECT_FALSE(campaign.LocateFileName("C:\\Maps\\DebugMap.vmp", &location));
  campaign.Clear();
}

}  // namespace campaignmapfoldertests
