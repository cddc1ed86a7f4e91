-- Runs when the sample map is prepared for activation.
SetGlobalInt("SampleTicks", 0)
SetGlobalBool("SampleActivateRan", true)
return true
