// Building the song catalogue. The chart reader and the catalogue come next; until then the game
// has no songs.
#include "songs/catalogue.h"

void BuildCatalogue() {}
