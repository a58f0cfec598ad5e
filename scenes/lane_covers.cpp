// The covers and the lifted band in boxes of the play picture's own colours.
#include "scenes/lane_covers.h"

#include <algorithm>

#include "platform/platform.h"
#include "scenes/note_height.h"

namespace {

// The lanes in the play's picture: from x 12, 409 wide, down to y 394.
constexpr int LanesLeft = 12;
constexpr int LanesWidth = 409;
constexpr int LanesBottom = 394;
constexpr int LaneStep = 45;
constexpr int FirstNoteX = 16;

constexpr unsigned LanesColour = 0x07060F;
constexpr unsigned PanelColour = 0x100E24;
constexpr unsigned LineColour = 0x2B2756;
constexpr unsigned BandColour = 0x1C1B2C;
constexpr unsigned BandLineColour = 0xBFF6FF;
constexpr unsigned CyanColour = 0x3DE8FF;
constexpr unsigned CoverColour = 0x151033;
constexpr unsigned CoverEdgeColour = 0x8B5CFF;

// Each lane's note colour, as its receptor in the band shows it.
constexpr unsigned LaneColours[LaneCount] = {0x2F6DFF, 0x1FE0EE, 0x25D552, 0xB6FBC6, 0xFFDC14,
                                             0xFFF4B0, 0xFF2B2B, 0xFF1CAE, 0xFF9CCD};

// colour over the lanes' own at share parts of 100.
constexpr unsigned Over(unsigned colour, int share) {
  unsigned mixed = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int top = (colour >> shift) & 255, under = (LanesColour >> shift) & 255;
    mixed |= static_cast<unsigned>(under + (top - under) * share / 100) << shift;
  }
  return mixed;
}

}  // namespace

void DrawLiftedBand(const PlayOptions& options) {
  const int lift = options.Lift;
  if (lift <= 0) return;
  const int top = BandTop - lift;
  // The picture's band, and the lanes' bottom it rises from, become the panel under the band.
  DrawBox(LanesLeft, top, LanesWidth, LanesBottom - top, PanelColour);
  DrawBox(LanesLeft + 1, top, LanesWidth - 2, 24, BandColour);
  for (int lane = 0; lane < LaneCount; ++lane) {
    const int x = FirstNoteX + LaneStep * lane;
    DrawBox(x, top + 4, 40, 18, Over(LaneColours[lane], 75));
    DrawBox(x + 1, top + 5, 38, 16, Over(LaneColours[lane], 12));
  }
  DrawBox(LanesLeft, top, LanesWidth, 1, CyanColour);
  DrawBox(LanesLeft, top + 12, LanesWidth, 2, BandLineColour);
  DrawBox(LanesLeft, top + 23, LanesWidth, 1, CyanColour);
  DrawBox(LanesLeft, LanesBottom - lift - 1, LanesWidth, 1, LineColour);
}

void DrawLaneCovers(const PlayOptions& options) {
  if (options.CoverTop > 0) {
    DrawBox(LanesLeft, 0, LanesWidth, options.CoverTop, CoverColour);
    DrawBox(LanesLeft, std::max(0, options.CoverTop - 2), LanesWidth, std::min(2, options.CoverTop), CoverEdgeColour);
  }
  if (options.CoverBottom > 0) {
    const int bottom = BandTop - options.Lift;
    const int top = std::max(0, bottom - options.CoverBottom);
    DrawBox(LanesLeft, top, LanesWidth, bottom - top, CoverColour);
    DrawBox(LanesLeft, top, LanesWidth, 2, CoverEdgeColour);
  }
}
