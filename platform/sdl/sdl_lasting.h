// How each part of the SDL platform keeps its state: made at its first use and never destroyed.
// Internal to platform/sdl; needs nothing.
#pragma once

// A part's state, made at its first use and never destroyed: a process may exit with the platform
// still up (see EndAtExit in sdl_lifecycle.cpp), and what it holds then stays reachable to the
// end instead of being torn down under running threads.
template <class State>
State& LastingState() {
  static State& state = *new State;
  return state;
}
