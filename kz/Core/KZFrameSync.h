// Frame sync: a flag and two events shared by the sound system, the renderer
// and the engine core, through which they learn that a simulation tick has
// finished since the last frame. They are the sound thread's kicked flag and
// wake event: the sound thread waits on the second event.
//
// Whoever finds the flag clear sets it, resets the first event and sets the
// second; the core's once-a-frame update clears the flag again, so the pair is
// signalled at most once per frame. The core's end of a tick signals.
#pragma once

class TEThreadEvent;

// Clears the flag (the core's update, once a frame).
void ClearFrameSyncFlag();
// When the flag is clear: sets it, resets the first event and sets the second.
// Returns true when it signalled.
bool SignalFrameSync();
bool IsFrameSyncFlagSet();
// The two events (manual reset, created non-signalled).
TEThreadEvent& GetFrameSyncFirstEvent();
TEThreadEvent& GetFrameSyncSecondEvent();
