-- Runs once the sample map's simulation has started: the constants and the
-- libraries are there.
local ok = E_PI ~= nil and USERDATA_TYPE_STRING == 1 and string.format("%d", 3) == "3"
SetGlobalBool("SamplePostLoadRan", ok)
-- The opening flight: the placed camera sequence (#68, the sample's 104)
-- along the south edge takes the player's controls and gives them back at
-- its end.
PlaySequence("#68", "PLAYER1")
-- The platform east of the hill travels round its circular path without
-- end, 4 m a second.
ContinuouslyMoveAlongPath("SAMPLE_PLATFORM", "SAMPLE_PLATFORM_PATH", 4, true)
return ok
