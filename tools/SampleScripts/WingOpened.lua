-- The gate wing's finish script, run once when it stands open: the quest
-- marker moves from the gate into the platform's square and follows the
-- quest rather than its first task.
SetGlobalBool("SampleWingOpen", true)
SetPosition("SAMPLE_QUEST_MARKER", 120, GetPositionY("SAMPLE_QUEST_MARKER"), 44)
SetMarkerQuest("SAMPLE_QUEST_MARKER", "SampleQuest")
return true
