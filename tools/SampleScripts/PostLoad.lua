-- Runs once the sample map's simulation has started: the constants and the
-- libraries are there.
local ok = E_PI ~= nil and USERDATA_TYPE_STRING == 1 and string.format("%d", 3) == "3"
SetGlobalBool("SamplePostLoadRan", ok)
return ok
