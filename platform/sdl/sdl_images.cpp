// Pictures on the SDL platform: PNG files decoded by SDL2_image on a loader thread, made into
// textures on the main thread, drawn unscaled with the current brightness.
#include "platform/sdl/sdl_images.h"

#include <SDL2/SDL_image.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_arguments.h"
#include "platform/sdl/sdl_lifecycle.h"
#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_window.h"

namespace {

struct ImageSlot {
  SlotState state = SlotState::Loading;
  SDL_Surface* surface = nullptr;  // decoded on a worker, turned into the texture on the main thread
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  bool opaque = false;  // every pixel fully opaque: drawn without blending, which costs less
};

struct ImageState {
  // The handle table; slots are never moved, so workers may fill them while the table grows.
  std::vector<std::unique_ptr<ImageSlot>> images;
  std::atomic<long long> pictureBytes{0};  // what the pictures take decoded, loading ones included
};

ImageState& State() { return LastingState<ImageState>(); }

// Whether every pixel of an ARGB8888 surface is fully opaque.
bool FullyOpaque(SDL_Surface* surface) {
  for (int y = 0; y < surface->h; ++y) {
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      if ((row[x] >> 24) != 0xFF) return false;
  }
  return true;
}

// The game's pictures are at most the window's size; a picture claiming more than this on a side
// would cost gigabytes to decode and is refused before it is.
constexpr Uint32 MaxPictureSide = 4096;
// And all pictures together, decoded: the demo's 25 take 5 MB, and even 25 of the full 640 x 480
// would take 31 MB. Pictures past this budget are refused, each before it is decoded.
constexpr long long PictureBudgetBytes = 64LL * 1024 * 1024;

// The size a stream's PNG claims, if it starts as a PNG of a size worth decoding; leaves the
// stream at its start. Returns false otherwise.
bool PngOfSaneSize(SDL_RWops* rw, Uint32& width, Uint32& height) {
  unsigned char header[24];
  const bool read = SDL_RWread(rw, header, 1, sizeof header) == sizeof header;
  SDL_RWseek(rw, 0, RW_SEEK_SET);
  static const unsigned char signature[12] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  if (!read || SDL_memcmp(header, signature, sizeof signature) != 0 || SDL_memcmp(header + 12, "IHDR", 4) != 0)
    return false;
  SDL_memcpy(&width, header + 16, 4);
  SDL_memcpy(&height, header + 20, 4);
  width = SDL_SwapBE32(width);
  height = SDL_SwapBE32(height);
  return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide;
}

// Takes bytes from the pictures' budget; false, taking nothing, where they don't fit.
bool TakeFromBudget(long long bytes) {
  std::atomic<long long>& used = State().pictureBytes;
  long long before = used.load();
  do {
    if (before + bytes > PictureBudgetBytes) return false;
  } while (!used.compare_exchange_weak(before, before + bytes));
  return true;
}

SDL_Surface* DecodePicture(const char* path) {
  SDL_RWops* rw = OpenRegularFileStream(path);
  if (!rw) return nullptr;
  Uint32 width = 0, height = 0;
  if (!PngOfSaneSize(rw, width, height)) {
    SDL_RWclose(rw);
    return nullptr;
  }
  const long long bytes = 4LL * width * height;
  if (!TakeFromBudget(bytes)) {
    SDL_RWclose(rw);
    return nullptr;
  }
  SDL_Surface* surface = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  // Keep the alpha channel whatever the file's own format was.
  SDL_Surface* converted = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  SDL_FreeSurface(surface);
  if (!converted) State().pictureBytes -= bytes;
  return converted;
}

}  // namespace

void InitImages() { IMG_Init(IMG_INIT_PNG); }

void EndImages() {
  ImageState& s = State();
  for (auto& slot : s.images) {
    if (slot->texture) SDL_DestroyTexture(slot->texture);
    if (slot->surface) SDL_FreeSurface(slot->surface);
  }
  s.images.clear();
  s.pictureBytes = 0;
  IMG_Quit();
}

int LoadImageFile(const char* path, int flags) {
  ImageState& s = State();
  if (!PlatformUp() || !path || !ImageFlagsTaken(flags)) return -1;
  s.images.push_back(std::make_unique<ImageSlot>());
  ImageSlot* slot = s.images.back().get();
  const int handle = MakeHandle(HandleKind::Image, s.images.size() - 1);
  SubmitLoad(
      [slot, file = std::string(path)] {
        slot->surface = DecodePicture(file.c_str());
        if (slot->surface) slot->opaque = FullyOpaque(slot->surface);
      },
             [slot] {
               SDL_Renderer* renderer = SdlWindow().renderer;
               if (slot->surface && renderer)
                 slot->texture = SDL_CreateTextureFromSurface(renderer, slot->surface);
               if (slot->surface) {
                 slot->width = slot->surface->w;
                 slot->height = slot->surface->h;
                 SDL_FreeSurface(slot->surface);
                 slot->surface = nullptr;
               }
               slot->state = slot->texture ? SlotState::Ready : SlotState::Dropped;
               if (slot->texture) SDL_SetTextureBlendMode(slot->texture, SDL_BLENDMODE_BLEND);
             });
  // A load that failed at once returns -1; one that fails in the background drops its handle.
  if (slot->state == SlotState::Dropped) return -1;
  return handle;
}

int DrawImage(int x, int y, int image, int transparent) {
  ImageSlot* slot = ReadySlot(HandleKind::Image, image, State().images);
  if (!slot) return -1;
  // A picture with no transparent pixel looks the same either way; copying it is cheaper.
  const bool blend = transparent && !slot->opaque;
  SDL_SetTextureBlendMode(slot->texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  const SDL_Color white = ScaledColour(0xFFFFFF);  // the brightness itself
  SDL_SetTextureColorMod(slot->texture, white.r, white.g, white.b);
  const SDL_Rect to{x, y, slot->width, slot->height};
  return SDL_RenderCopy(SdlWindow().renderer, slot->texture, nullptr, &to) == 0 ? 0 : -1;
}
