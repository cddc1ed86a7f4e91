-- The sample map's resource-pack pass: it asks for no extra pack and marks
-- that it ran.
SetGlobalBool("SampleResourcePackLoadRan", true)
return true
