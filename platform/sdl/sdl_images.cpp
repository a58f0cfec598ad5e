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
#include "platform/sdl/sdl_lasting.h"
#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_window.h"

namespace {

struct ImageSlot {
  SlotState State = SlotState::Loading;
  SDL_Surface* Surface = nullptr;  // decoded on a worker, turned into the texture on the main thread
  SDL_Texture* Texture = nullptr;
  int Width = 0;
  int Height = 0;
  bool Opaque = false;  // every pixel fully opaque: drawn without blending, which costs less
};

struct ImageState {
  bool Up = false;  // between InitImages and EndImages
  // The handle table; slots are never moved, so workers may fill them while the table grows.
  std::vector<std::unique_ptr<ImageSlot>> Images;
  std::atomic<long long> PictureBytes{0};  // what the pictures take decoded, loading ones included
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
  std::atomic<long long>& used = State().PictureBytes;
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
  if (!converted) State().PictureBytes -= bytes;
  return converted;
}

}  // namespace

void InitImages() {
  IMG_Init(IMG_INIT_PNG);
  State().Up = true;
}

void EndImages() {
  ImageState& s = State();
  s.Up = false;
  for (auto& slot : s.Images) {
    if (slot->Texture) SDL_DestroyTexture(slot->Texture);
    if (slot->Surface) SDL_FreeSurface(slot->Surface);
  }
  s.Images.clear();
  s.PictureBytes = 0;
  IMG_Quit();
}

int LoadImageFile(const char* path, int flags) {
  ImageState& s = State();
  if (!s.Up || !path || !ImageFlagsTaken(flags)) return -1;
  s.Images.push_back(std::make_unique<ImageSlot>());
  ImageSlot* slot = s.Images.back().get();
  const int handle = MakeHandle(HandleKind::Image, s.Images.size() - 1);
  SubmitLoad(
      [slot, file = std::string(path)] {
        slot->Surface = DecodePicture(file.c_str());
        if (slot->Surface) slot->Opaque = FullyOpaque(slot->Surface);
      },
             [slot] {
               SDL_Renderer* renderer = SdlWindow().Renderer;
               if (slot->Surface && renderer)
                 slot->Texture = SDL_CreateTextureFromSurface(renderer, slot->Surface);
               if (slot->Surface) {
                 slot->Width = slot->Surface->w;
                 slot->Height = slot->Surface->h;
                 SDL_FreeSurface(slot->Surface);
                 slot->Surface = nullptr;
               }
               slot->State = slot->Texture ? SlotState::Ready : SlotState::Dropped;
               if (slot->Texture) SDL_SetTextureBlendMode(slot->Texture, SDL_BLENDMODE_BLEND);
             });
  // A load that failed at once returns -1; one that fails in the background drops its handle.
  if (slot->State == SlotState::Dropped) return -1;
  return handle;
}

int DrawBox(int x, int y, int width, int height, unsigned colour) {
  if (!State().Up || width < 1 || height < 1) return -1;
  SDL_Renderer* renderer = SdlWindow().Renderer;
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, (colour >> 16) & 255, (colour >> 8) & 255, colour & 255, 255);
  const SDL_Rect box{x, y, width, height};
  return SDL_RenderFillRect(renderer, &box) == 0 ? 0 : -1;
}

int DrawImage(int x, int y, int image, int transparent) {
  ImageSlot* slot = ReadySlot(HandleKind::Image, image, State().Images);
  if (!slot) return -1;
  // A picture with no transparent pixel looks the same either way; copying it is cheaper.
  const bool blend = transparent && !slot->Opaque;
  SDL_SetTextureBlendMode(slot->Texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  const SDL_Color white = ScaledColour(0xFFFFFF);  // the brightness itself
  SDL_SetTextureColorMod(slot->Texture, white.r, white.g, white.b);
  const SDL_Rect to{x, y, slot->Width, slot->Height};
  return SDL_RenderCopy(SdlWindow().Renderer, slot->Texture, nullptr, &to) == 0 ? 0 : -1;
}
