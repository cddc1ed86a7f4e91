-- The sample timer's "OnTick": counts its ticks in a map global and, at the
-- third, enables the late timer.
local ticks = GetGlobalInt("SampleTicks", 0) + 1
SetGlobalInt("SampleTicks", ticks)
if ticks == 3 then
  SetTimerEnabled("SAMPLE_LATE_TIMER", true)
end
return true
