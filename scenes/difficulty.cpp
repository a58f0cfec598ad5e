// Difficulty colours, made by the platform.
#include "scenes/difficulty.h"

#include "platform/platform.h"
#include "songs/song_record.h"

// Turns a difficulty into a platform colour; any value besides Basic and Advanced gets the Extreme
// red.
unsigned DifficultyColour(int difficulty) {
  switch (difficulty) {
    case Basic: return MakeColor(126, 206, 244);
    case Advanced: return MakeColor(255, 241, 0);
    default: return MakeColor(231, 46, 40);
  }
}
