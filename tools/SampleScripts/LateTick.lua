-- The late timer's "OnTick": runs only once the sample timer enabled it.
SetGlobalInt("SampleLateTicks", GetGlobalInt("SampleLateTicks", 0) + 1)
return true
