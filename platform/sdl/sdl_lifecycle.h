// The SDL platform's start and end as its parts see them: whether it is up, and how each part
// keeps its state. Internal to platform/sdl; the game sees only platform/platform.h.
#pragma once

// Whether PlatformInit has started the platform and neither PlatformEnd nor the process's exit
// has ended it since.
bool PlatformUp();

// A part's state, made at its first use and never destroyed: a process may exit with the platform
// still up (see EndAtExit in sdl_lifecycle.cpp), and what it holds then stays reachable to the
// end instead of being torn down under running threads.
template <class State>
State& LastingState() {
  static State& state = *new State;
  return state;
}
