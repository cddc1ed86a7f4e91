// Registration of the condition classes (from TCCondition to TCSubduedC).
#pragma once

// Registers the condition classes that have landed; none has yet.
void RegisterConditionClasses();
