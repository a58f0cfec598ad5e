// The lane covers and the lifted band, drawn in plain boxes over the play's own picture: the
// band, its lane marks and a panel under it where the lift raises them, and the covers over the
// lanes from the top and above the band.
#pragma once
#include "settings/play_options.h"

// The band drawn lift pixels higher, the picture's own band under it covered; nothing at lift 0.
// Drawn over the background, before anything else of the play.
void DrawLiftedBand(const PlayOptions& options);
// Whether options cover any of the lanes.
constexpr bool HasCovers(const PlayOptions& options) { return options.CoverTop > 0 || options.CoverBottom > 0; }
// The covers, over the notes; nothing without covers.
void DrawLaneCovers(const PlayOptions& options);
