// One frame of the play screen: the background, the song's start after its delay, one step of
// the note timeline, and the end of the play when the song has ended.
#pragma once

// One play frame; sets SceneResult in the frame the song has ended.
void RunPlayScene();
// One step of the timeline: the display, the walk over the spawned notes, the next spawn.
void AdvancePlay();
// Draws the note in slot where the play options have it (scenes/note_height.h) and moves it 4 px
// down, or loses it once it is past the bottom.
void StepNote(int slot);
// Milliseconds after the play's first frame at which the song's sound is started: the chart's
// delay, less the player's sound offset. Where the offset makes it fall below 0, the sound starts
// in the first frame from that far into the song.
double SoundStartAfter(int musicDelay);
