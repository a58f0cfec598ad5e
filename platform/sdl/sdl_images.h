// Pictures on the SDL platform, as its start and end see them. Internal to platform/sdl.
#pragma once

// Starts SDL2_image for PNG files: pictures load and boxes draw from here on (the calls of
// platform.h refuse before), until EndImages.
void InitImages();
// Frees every picture; their handles are gone.
void EndImages();
