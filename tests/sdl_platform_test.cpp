// The SDL platform on SDL's offscreen video driver and, where the machine has no sound device,
// its dummy audio driver: real PNG, TTF and sound files (MP3, Ogg Vorbis, Opus, FLAC, WAV) on
// disk, pixels read back.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_loaders.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sdl_window.h"

namespace fs = std::filesystem;

namespace {

// Three characters of two bytes each, six bytes in all. A test below steps into it by 0, 2 or 4
// bytes, which lands on a character boundary as long as every character here takes two bytes.
constexpr char JapaneseTitle[] = "\x82\xA0\x82\xA2\x82\xA4";  // あいう in code page 932
constexpr char GameFontFile[] = "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf";
constexpr char ProportionalFontFile[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
// A face name meant to match nothing installed, so font creation has to choose a substitute.
constexpr char UnknownFace[] = "No Such Face 20044";

// A 440 Hz tone of the given length (silent from toneSeconds on), 16-bit stereo, written with
// libsndfile in the format path's extension names: .ogg (Vorbis), .opus (at 48 kHz, the only rate
// of those it has), .flac or .wav.
bool WriteTone(const std::string& path, double seconds, double toneSeconds = 1e9) {
  const std::string extension = path.substr(path.rfind('.'));
  SF_INFO info{};
  info.channels = 2;
  info.samplerate = extension == ".opus" ? 48000 : 44100;
  info.format = extension == ".ogg"    ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                : extension == ".opus" ? SF_FORMAT_OGG | SF_FORMAT_OPUS
                : extension == ".flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                       : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t frames = static_cast<sf_count_t>(seconds * info.samplerate);
  std::vector<short> samples(2 * frames);
  for (sf_count_t i = 0; i < std::min<sf_count_t>(frames, toneSeconds * info.samplerate); ++i)
    samples[2 * i] = samples[2 * i + 1] = short(6000 * std::sin(2 * M_PI * 440 * i / info.samplerate));
  const bool written = sf_writef_short(file, samples.data(), frames) == frames;
  return sf_close(file) == 0 && written;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads these variables when its video side starts, so they have to be set before
    // PlatformInit. The software renderer lets pixels be read back without a graphics card.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // The process id keeps test processes that run side by side out of each other's files. A
    // directory left by an earlier process with the same id is removed before the new one is made.
    Dir = fs::temp_directory_path() / ("korundel-sdl-test-" + std::to_string(getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    // The window shape outlives PlatformEnd, so a test that went fullscreen would otherwise hand
    // that on to the next one. It has to be reset before PlatformInit makes the window.
    SetWindowShape(WindowShape());
    // A fatal failure here makes gtest skip the test body, so no test runs on a platform that did
    // not start.
    ASSERT_EQ(0, PlatformInit());
  }

  void TearDown() override {
    PlatformEnd();
    // Several tests use a handle right after loading it without waiting, so the next test has to
    // begin with synchronous loading again.
    SetAsyncLoading(0);
    fs::remove_all(Dir);
  }

  std::string Path(const std::string& name) const { return (Dir / name).string(); }

  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that is destroyed at the end of this statement, so the bytes are
    // flushed and the file closed before the path goes to a loader.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

  std::string CopyOf(const std::string& name, const std::string& from) const {
    // copy_file throws when the target exists, so a test must use each name once.
    fs::copy_file(from, Path(name));
    return Path(name);
  }

  // A w x h picture of one colour, saved as a real PNG with an alpha channel.
  std::string WritePng(const std::string& name, int w, int h, SDL_Color c) const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // SDL_FillRect stores the colour without blending, so the alpha value lands in the file just
    // as given, for instance 128 for a half transparent picture.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    IMG_SavePNG(s, Path(name).c_str());
    SDL_FreeSurface(s);
    return Path(name);
  }

  // Waits (a bounded while) for the background loads to finish.
  static void WaitForLoads() {
    // At most 500 waits of 10 ms, about 5 seconds, so a load that hangs fails the test instead of
    // stopping the whole run.
    for (int i = 0; i < 500 && PendingLoadCount() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // In a helper a fatal assertion leaves the helper alone: the test is marked failed, but its
    // remaining lines still run.
    ASSERT_EQ(0, PendingLoadCount());
  }

  // Reads one pixel of the current render target, that is of what has been drawn so far, with no
  // need to present it first.
  static SDL_Color Pixel(int x, int y) {
    Uint32 p = 0;
    SDL_Rect r{x, y, 1, 1};
    // The last argument is the length of a row in bytes: one pixel of four bytes.
    SDL_RenderReadPixels(SdlWindow().Renderer, &r, SDL_PIXELFORMAT_ARGB8888, &p, 4);
    // ARGB8888 keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFFF00000
    // gives red 240. The casts drop the higher bits, and alpha is reported as 255 whatever was
    // read.
    return SDL_Color{Uint8(p >> 16), Uint8(p >> 8), Uint8(p), 255};
  }

  // The brightest channel value anywhere in the rectangle.
  static int Brightest(int x, int y, int w, int h) {
    // Stays 0 for an entirely black or an empty rectangle. Each pixel is a separate read from the
    // renderer, so keep the rectangles small.
    int best = 0;
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) {
        SDL_Color c = Pixel(xx, yy);
        best = std::max({best, int(c.r), int(c.g), int(c.b)});
      }
    return best;
  }

  static TTF_Font* FontOf(int font) {
    const int index = SlotIndex(HandleKind::Font, font, SdlFonts().Fonts.size());
    return index < 0 ? nullptr : SdlFonts().Fonts[index]->Font;
  }

  static std::string FamilyOf(int font) {
    // SDL_ttf may have no family name to give. Both that and a missing font become an empty
    // string, so the tests can compare without checking for null.
    const char* family = FontOf(font) ? TTF_FontFaceFamilyName(FontOf(font)) : nullptr;
    return family ? family : "";
  }

  fs::path Dir;
};

// Each part knows from its own start and end whether the platform is up: every call that needs
// it refuses quietly before PlatformInit and again after PlatformEnd, and works in between.
TEST(SdlPlatformUpOrDown, CallsThatNeedThePlatformRefuseBeforeItStartsAndAfterItEnds) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  const std::string picture =
      (fs::temp_directory_path() / ("korundel-sdl-up-" + std::to_string(getpid()) + ".png")).string();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_ARGB8888);
  IMG_SavePNG(surface, picture.c_str());
  SDL_FreeSurface(surface);
  unsigned char keys[256];
  unsigned char buttons[ButtonCount];
  char text[64];
  int rate = 0, frames = 0;
  const struct {
    const char* Name;
    std::function<int()> Call;
  } cases[] = {
      {"NowMilliseconds", [] { return NowMilliseconds(); }},
      {"PumpMessages", [] { return PumpMessages(); }},
      {"ReadKeyboard", [&] { return ReadKeyboard(keys); }},
      {"ReadButtons", [&] { return ReadButtons(buttons); }},
      {"StartTextInput", [] { return StartTextInput(); }},
      {"ReadTypedText", [&] { return ReadTypedText(text, sizeof text); }},
      {"StopTextInput", [] { return StopTextInput(); }},
      {"ReadDroppedFile", [&] { return ReadDroppedFile(text, sizeof text); }},
      {"SelectBackBuffer", [] { return SelectBackBuffer(-2); }},
      {"ClearBackBuffer", [] { return ClearBackBuffer(); }},
      {"DrawBox", [] { return DrawBox(0, 0, 2, 2, 0xFFFFFF); }},
      {"PresentFrame", [] { return PresentFrame(); }},
      {"LoadImageFile", [&] { return LoadImageFile(picture.c_str(), 0); }},
      {"CreateFontToHandle", [] { return CreateFontToHandle(UnknownFace, 16, -1, 2, -1, -1, 0, -1); }},
      {"CreateFittedFontToHandle",
       [] { return CreateFittedFontToHandle(UnknownFace, "t", 45, 261, -1, 2, -1, -1, 0); }},
      {"MeasureFormatWidth", [] { return MeasureFormatWidth("%s", "t"); }},
      {"LoadSoundFile", [] { return LoadSoundFile(KORUNDEL_FIXTURES "/three-seconds.mp3", 3, -1); }},
      {"GetSoundDevice", [&] { return GetSoundDevice(text, sizeof text, &rate, &frames); }},
  };
  const auto expectEvery = [&](bool refused, const char* when) {
    for (const auto& c : cases) {
      if (refused) EXPECT_EQ(-1, c.Call()) << c.Name << " " << when;
      else EXPECT_NE(-1, c.Call()) << c.Name << " " << when;
    }
  };
  expectEvery(true, "before PlatformInit");
  ASSERT_EQ(0, PlatformInit());
  expectEvery(false, "while the platform is up");
  PlatformEnd();
  expectEvery(true, "after PlatformEnd");
  fs::remove(picture);
}

TEST_F(SdlPlatformTest, ClockCountsMillisecondsInThirtyOneBits) {
  const int a = NowMilliseconds();
  SleepMilliseconds(20);
  const int b = NowMilliseconds();
  EXPECT_GE(a, 0);
  // Masking the difference to 31 bits keeps it right when the clock wraps between the two reads:
  // from 0x7FFFFFF0 to 0x10 the masked difference is 0x20, 32 ms.
  EXPECT_GE((b - a) & 0x7FFFFFFF, 20);
}

TEST_F(SdlPlatformTest, PictureDrawsUnscaledWithAlphaAndBrightness) {
  SetAsyncLoading(1);
  const int image = LoadImageFile(WritePng("red.png", 4, 3, {240, 0, 0, 255}).c_str(), 0);
  const int halfAlpha = LoadImageFile(WritePng("blue.png", 2, 2, {0, 0, 200, 128}).c_str(), 0);
  ASSERT_GT(image, 0);
  EXPECT_EQ(-1, DrawImage(0, 0, image, 1)) << "still loading: draws nothing";
  WaitForLoads();
  ClearBackBuffer();
  // Four by three pixels placed at 10,20 cover x 10 to 13 and y 20 to 22. The four reads below
  // take the first and last pixel inside and the first one beyond the right and the bottom edge.
  EXPECT_EQ(0, DrawImage(10, 20, image, 1));
  EXPECT_EQ(240, Pixel(10, 20).r);
  EXPECT_EQ(240, Pixel(13, 22).r);
  EXPECT_EQ(0, Pixel(14, 22).r) << "drawn unscaled";
  EXPECT_EQ(0, Pixel(13, 23).r);
  DrawImage(100, 100, halfAlpha, 1);
  // Blue 200 at alpha 128 over black gives 200 * 128 / 255, about 100. The tolerance leaves room
  // for the renderer's rounding.
  EXPECT_NEAR(100, Pixel(100, 100).b, 3) << "alpha honoured";
  SetBrightness(128, 128, 128);
  DrawImage(50, 50, image, 1);
  SetBrightness(300, 300, 300);  // clamped to 255
  DrawImage(60, 60, image, 1);
  // Brightness works at the moment of drawing: this copy was drawn at 128 and stays at 240 * 128 /
  // 255, about 120, although the brightness was raised before the pixel is read.
  EXPECT_NEAR(120, Pixel(50, 50).r, 2);
  EXPECT_EQ(240, Pixel(60, 60).r);
}

TEST_F(SdlPlatformTest, BrokenPicturesDrawNothingAndNeverHang) {
  std::string png = WritePng("good.png", 8, 8, {1, 2, 3, 255});
  std::ifstream in(png, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first 33 bytes of a PNG are its 8-byte signature and the 25-byte IHDR chunk. The header is
  // cut out and patched below, so the file has to be longer than that.
  ASSERT_GT(bytes.size(), 33u);
  std::string randomBytes;
  // Scrambled bytes from a fixed formula rather than a random generator, so a failure repeats with
  // the same input.
  for (int i = 0; i < 4096; ++i) randomBytes += char(i * 7919 % 251);
  fs::create_directory(Path("folder.png"));
  // Opening a FIFO for reading blocks until somebody writes to it, and nobody does here. A loader
  // that simply opened the path would hang the test.
  mkfifo(Path("fifo.png").c_str(), 0600);
  // A PNG that claims 20000 x 20000 pixels: gigabytes if it were decoded.
  std::string huge = bytes.substr(0, 33);
  // 0x4E20 is 20000, stored with the high byte first as PNG stores its numbers. Width lies at byte
  // 16 and height at byte 20.
  const char side[4] = {0, 0, 0x4E, 0x20};
  huge.replace(16, 4, side, 4);
  huge.replace(20, 4, side, 4);
  // A real BMP under a .png name: an intact picture that has to be refused for its contents, since
  // the extension looks right.
  SDL_Surface* bmp = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_SaveBMP(bmp, Path("bitmap.png").c_str());
  SDL_FreeSurface(bmp);
  // The picture 4097 pixels wide is one past the accepted side length. The truncated file keeps a
  // good header and loses its second half, so its fault shows up only once decoding is under way.
  const std::string broken[] = {
      WriteFile("huge.png", huge + randomBytes),
      WritePng("too-wide.png", 4097, 1, {1, 2, 3, 255}),
      Path("bitmap.png"),
      Path("missing.png"),
      WriteFile("empty.png", ""),
      WriteFile("random.png", randomBytes),
      WriteFile("truncated.png", bytes.substr(0, bytes.size() / 2)),
      WriteFile("text.png", "not a picture\n"),
      Path("folder.png"),
      Path("fifo.png"),
  };
  // Loading inside the call must report the failure through the handle itself. In the background a
  // handle may be given out before the file has been looked at, so there the test asks only that
  // nothing can be drawn with it.
  for (int async : {0, 1}) {
    SetAsyncLoading(async);
    for (const std::string& path : broken) {
      const int image = LoadImageFile(path.c_str(), 0);
      if (!async) {
        EXPECT_EQ(-1, image) << path;
      }
      WaitForLoads();
      EXPECT_EQ(-1, DrawImage(0, 0, image, 1)) << path;
    }
  }
}

TEST_F(SdlPlatformTest, PicturesUpTo4096PixelsASideLoad) {
  // The longest side that is accepted, in each direction. With the other side at 1 the picture is
  // tiny in memory, so only the side limit is put to the test.
  const int widest = LoadImageFile(WritePng("widest.png", 4096, 1, {9, 9, 9, 255}).c_str(), 0);
  const int tallest = LoadImageFile(WritePng("tallest.png", 1, 4096, {9, 9, 9, 255}).c_str(), 0);
  EXPECT_EQ(0, DrawImage(0, 0, widest, 1));
  EXPECT_EQ(0, DrawImage(0, 0, tallest, 1));
}

TEST_F(SdlPlatformTest, PicturesPastTheirBudgetTogetherAreRefused) {
  // 32 MB each decoded: two fit the pictures' budget, a third would go past it. The budget is
  // the game's, whatever loads it (synchronous here, so the order is the call order).
  const std::string big = WritePng("big.png", 4096, 2048, {9, 9, 9, 255});
  const int first = LoadImageFile(big.c_str(), 0);
  // Loading the same file again counts against the budget again: the three handles do not share
  // one decoded picture.
  const int second = LoadImageFile(big.c_str(), 0);
  const int third = LoadImageFile(big.c_str(), 0);
  EXPECT_EQ(0, DrawImage(0, 0, first, 1));
  EXPECT_EQ(0, DrawImage(0, 0, second, 1));
  EXPECT_EQ(-1, third);
  // A new start has the whole budget again.
  PlatformEnd();
  ASSERT_EQ(0, PlatformInit());
  // Loads the picture that was just refused, which shows that PlatformEnd gave back what the first
  // two had taken.
  EXPECT_EQ(0, DrawImage(0, 0, LoadImageFile(big.c_str(), 0), 1));
}

TEST_F(SdlPlatformTest, HandlesOfOtherKindsAndZeroAreRefused) {
  const int image = LoadImageFile(WritePng("p.png", 2, 2, {9, 9, 9, 255}).c_str(), 0);
  const int sound = LoadSoundFile(KORUNDEL_FIXTURES "/tone.mp3", 3, -1);
  ASSERT_GT(image, 0);
  ASSERT_GT(sound, 0);
  // The handle is valid, but for a sound. The refusal therefore has to come from checking the kind
  // of handle, not merely from finding nothing behind the number.
  EXPECT_EQ(-1, DrawImage(0, 0, sound, 1));
  EXPECT_EQ(-1, DrawImage(0, 0, 0, 1));
  EXPECT_EQ(-1, SoundIsPlaying(image));
  EXPECT_EQ(-1, SoundIsPlaying(0));
  EXPECT_EQ(-1, StartSound(0, 1, 1));
  EXPECT_EQ(-1, StartSound(-1, 1, 1));
  // An image handle in the font's place: drawing must refuse it and not fall back to the default
  // font.
  EXPECT_EQ(-1, DrawFormatWithFont(0, 0, MakeColor(255, 255, 255), image, "%d", 1));
}

TEST_F(SdlPlatformTest, SoundReportsLoadingPlayingAndEnded) {
  SetAsyncLoading(1);
  const int sound = LoadSoundFile(KORUNDEL_FIXTURES "/tone.mp3", 3, -1);
  ASSERT_GT(sound, 0);
  EXPECT_EQ(0, SoundIsPlaying(sound)) << "a song is ready at once: it streams from its file";
  EXPECT_EQ(0, StartSound(sound, 1, 1));
  EXPECT_EQ(1, SoundIsPlaying(sound));
  // The 0.4 s tone reaches its end by itself.
  for (int i = 0; i < 300 && SoundIsPlaying(sound) == 1; ++i) SleepMilliseconds(10);
  // The loop before this gives up after 300 waits of 10 ms, about 3 seconds, so a tone that never
  // ends fails here instead of hanging.
  EXPECT_EQ(0, SoundIsPlaying(sound));
  // Started again after reaching its end by itself, then stopped by hand: both ways of ending
  // leave the handle usable.
  EXPECT_EQ(0, StartSound(sound, 1, 1));
  EXPECT_EQ(1, SoundIsPlaying(sound));
  EXPECT_EQ(0, StopSound(sound));
  EXPECT_EQ(0, SoundIsPlaying(sound));
}

TEST_F(SdlPlatformTest, StartingOneSongStopsTheOther) {
  const int first = LoadSoundFile(KORUNDEL_FIXTURES "/tone.mp3", 3, -1);
  // The copy gives the second song a file of its own, so the two handles have neither a slot nor a
  // file in common.
  const int second = LoadSoundFile(CopyOf("copy.mp3", KORUNDEL_FIXTURES "/tone.mp3").c_str(), 3, -1);
  StartSound(first, 1, 1);
  StartSound(second, 1, 1);
  // Starting the second song ended the first, and asking about the first must answer for that
  // handle and not for whatever is playing now.
  EXPECT_EQ(0, SoundIsPlaying(first));
  EXPECT_EQ(1, SoundIsPlaying(second));
  StopSound(first);  // stopping a song that is not playing leaves the other alone
  EXPECT_EQ(1, SoundIsPlaying(second));
}

TEST_F(SdlPlatformTest, ADeletedSongStopsAndIsNoSongAnyMore) {
  const int playing = LoadSoundFile(KORUNDEL_FIXTURES "/tone.mp3", 3, -1);
  const int other = LoadSoundFile(CopyOf("copy.mp3", KORUNDEL_FIXTURES "/tone.mp3").c_str(), 3, -1);
  ASSERT_EQ(0, StartSound(playing, 1, 1));
  EXPECT_EQ(0, DeleteSound(other));
  EXPECT_EQ(1, SoundIsPlaying(playing)) << "deleting a song that is not playing leaves the other alone";
  EXPECT_EQ(0, DeleteSound(playing));
  // One of the two was deleted while playing and the other while silent. Both handles must be dead
  // in the same way afterwards.
  for (const int sound : {playing, other}) {
    EXPECT_EQ(-1, SoundIsPlaying(sound));
    EXPECT_EQ(-1, StartSound(sound, 1, 1));
    EXPECT_EQ(-1, DeleteSound(sound)) << "deleted once only";
  }
  // Loading still works after the deletions.
  EXPECT_GT(LoadSoundFile(KORUNDEL_FIXTURES "/tone.mp3", 3, -1), 0);
}

TEST_F(SdlPlatformTest, BrokenSoundsAreRefused) {
  std::string randomBytes;
  for (int i = 0; i < 8192; ++i) randomBytes += char(i * 104729 % 253);
  mkfifo(Path("fifo.mp3").c_str(), 0600);
  fs::create_directory(Path("folder.mp3"));
  const std::string png = WritePng("p.png", 16, 16, {1, 2, 3, 255});
  ASSERT_TRUE(WriteTone(Path("tone.ogg"), 0.5) && WriteTone(Path("tone.wav"), 0.5));
  const std::string wav = ReadBytes(Path("tone.wav"));
  // The WAV with one of its header's fields changed: little-endian bytes at an offset.
  const auto wavWith = [&](const std::string& name, size_t at, std::string bytes) {
    return WriteFile(name, wav.substr(0, at) + bytes + wav.substr(at + bytes.size()));
  };
  const size_t format = wav.find("fmt ") + 8, data = wav.find("data");
  // A gigabyte of anything: a little noise, then a hole of zero bytes.
  const auto gigabyte = [&](const std::string& name) {
    const std::string path = WriteFile(name, randomBytes);
    fs::resize_file(path, 1 << 30);
    return path;
  };
  const std::string broken[] = {
      Path("missing.mp3"),
      WriteFile("empty.mp3", ""),
      WriteFile("random.mp3", randomBytes),
      CopyOf("picture.mp3", png),
      Path("fifo.mp3"),
      Path("folder.mp3"),
      CopyOf("picture.ogg", png),
      CopyOf("picture.flac", png),
      WriteFile("empty.opus", ""),
      WriteFile("cut-short.wav", wav.substr(0, wav.size() / 2)),
      wavWith("no-channels.wav", format + 2, std::string("\0\0", 2)),
      wavWith("nine-channels.wav", format + 2, std::string("\x09\0", 2)),
      wavWith("one-frame-a-second.wav", format + 4, std::string("\x01\0\0\0", 4)),
      wavWith("two-gigabytes-claimed.wav", data + 4, "\xF0\xFF\xFF\x7F"),
      gigabyte("noise.ogg"),
      gigabyte("noise.opus"),
      gigabyte("noise.flac"),
      gigabyte("noise.wav"),
      CopyOf("vorbis.opus", Path("tone.ogg")),  // the extension names the decoder: never a guess
      CopyOf("wave.flac", Path("tone.wav")),
      CopyOf("tone.aac", KORUNDEL_FIXTURES "/tone.mp3"),
      CopyOf("no-extension", KORUNDEL_FIXTURES "/tone.mp3"),
  };
  // Refused at once, also while loading in the background: a song without sound is -1 from the
  // start, never a handle that is dropped later.
  SetAsyncLoading(1);
  for (const std::string& path : broken) EXPECT_EQ(-1, LoadSoundFile(path.c_str(), 3, -1)) << path;
}

// What a FLAC or WAV file may hold besides its sound, as other programs write them.
TEST_F(SdlPlatformTest, FlacAfterATagAndWavWithMoreChunksLoad) {
  ASSERT_TRUE(WriteTone(Path("tone.flac"), 0.5) && WriteTone(Path("tone.wav"), 0.5));
  // An ID3v2 tag of 300 bytes (its size in four bytes of seven bits) before the FLAC stream.
  const std::string tag = std::string("ID3\x03\0\0\0\0\x02\x2C", 10) + std::string(300, '\0');
  const std::string wav = ReadBytes(Path("tone.wav"));
  // A chunk of tags between the format and the samples.
  const size_t data = wav.find("data");
  const std::string list = std::string("LIST\x06\0\0\0INFOxx", 14);
  const std::string riffSize = [&] {
    std::string size(4, '\0');
    const uint32_t bytes = static_cast<uint32_t>(wav.size() - 8 + list.size());
    for (int i = 0; i < 4; ++i) size[i] = char(bytes >> (8 * i));
    return size;
  }();
  const std::string loaded[] = {
      WriteFile("tagged.flac", tag + ReadBytes(Path("tone.flac"))),
      WriteFile("listed.wav", wav.substr(0, 4) + riffSize + wav.substr(8, data - 8) + list + wav.substr(data)),
      CopyOf("TONE.WAV", Path("tone.wav")),  // the extension in any letter case
  };
  for (const std::string& path : loaded) EXPECT_GT(LoadSoundFile(path.c_str(), 3, -1), 0) << path;
}

// The three-second song in each format the game plays: the MP3 of the fixtures, and the same
// tone written in the others; the platform up offscreen on an audio driver, the song loaded.
class SdlPlatformAudio : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("korundel-sdl-audio-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    const std::string extension = GetParam();
    Song = extension == ".mp3" ? KORUNDEL_FIXTURES "/three-seconds.mp3"
                               : (Dir / ("three-seconds" + extension)).string();
    if (extension != ".mp3") {
      ASSERT_TRUE(WriteTone(Song, 3)) << Song;
    }
  }

  void TearDown() override {
    PlatformEnd();
    unsetenv("SDL_AUDIODRIVER");
    fs::remove_all(Dir);
  }

  int ThreeSecondsOnAudioDriver(const char* driver) const {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", driver, 1);
    if (PlatformInit() != 0) return -1;
    return LoadSoundFile(Song.c_str(), 3, -1);
  }

  fs::path Dir;
  std::string Song;
};

TEST_P(SdlPlatformAudio, MissingSoundDeviceFallsBackToSilentPlaybackOfTheSongsRealLength) {
  const int sound = ThreeSecondsOnAudioDriver("no-such-driver");
  ASSERT_GT(sound, 0);
  const int started = NowMilliseconds();
  EXPECT_EQ(0, StartSound(sound, 1, 1));
  EXPECT_EQ(1, SoundIsPlaying(sound));
  // SDL's dummy driver plays a few per cent fast; the song still lasts its 3 s.
  while (SoundIsPlaying(sound) == 1 && NowMilliseconds() - started < 6000) SleepMilliseconds(2);
  EXPECT_NEAR(3000, NowMilliseconds() - started, 25);
}

TEST_P(SdlPlatformAudio, ASongKeptInStepFollowsItsTimelineOnADeviceThatRunsFast) {
  // SDL's disk driver sleeps whole milliseconds a buffer: a device some 5 % fast. Left alone its
  // 3 s song would end some 150 ms early; kept in step, it ends with its timeline.
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  const int sound = ThreeSecondsOnAudioDriver("disk");
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_GT(sound, 0);
  EXPECT_EQ(-1, SoundStartHeardAt(sound)) << "not playing";
  int latency = 0;
  EXPECT_EQ(-1, GetSoundServerLatency(1, &latency)) << "no sound server behind SDL's disk driver";
  const int started = NowMilliseconds();
  ASSERT_EQ(0, StartSound(sound, 1, 1));
  int heardAt = -1;
  while (SoundIsPlaying(sound) == 1 && NowMilliseconds() - started < 6000) {
    EXPECT_EQ(0, KeepSoundInStep(sound, NowMilliseconds() - started));
    if (heardAt < 0) heardAt = SoundStartHeardAt(sound);
    SleepMilliseconds(5);
  }
  const int ended = NowMilliseconds() - started;
  char driver[32];
  int rate = 0, buffer = 0;
  ASSERT_EQ(0, GetSoundDevice(driver, sizeof driver, &rate, &buffer));
  // Heard at most a mix and a buffer after the call, and some scheduling: more under a sanitizer,
  // whose audio thread runs several times slower and may be scheduled late on a busy machine.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  const int scheduling = 150;
#else
  const int scheduling = 10;
#endif
  const int mixAndBuffer = 2 * buffer * 1000 / rate + scheduling;
  // Not before the call, but for a ms or two: a mix is dated by the device's steady pace, which
  // can put it a little before the moment the mixing thread ran it.
  EXPECT_GE(heardAt - started, -2) << "heard after the call that started it";
  EXPECT_LT(heardAt - started, mixAndBuffer);
  // The mixing ends a buffer and a mix before the last of it is heard.
  EXPECT_NEAR(3000, ended, mixAndBuffer);
  EXPECT_EQ(-1, KeepSoundInStep(sound, 100)) << "ended";
}

// A song started part way in sounds from there: of a tone that stops at 1.5 s, started at 1.2 s,
// 0.3 s is heard (SDL_mixer on its own starts a WAV at the whole second before: 0.5 s).
TEST_P(SdlPlatformAudio, ASongStartedPartWayInSoundsFromThere) {
  if (std::string(GetParam()) == ".mp3") {  // the tone written as WAV, encoded by lame
    Song = (Dir / "part-way.mp3").string();
    const std::string wav = (Dir / "part-way.wav").string();
    ASSERT_TRUE(WriteTone(wav, 2, 1.5));
    ASSERT_EQ(0, std::system(("lame --quiet -b 192 '" + wav + "' '" + Song + "'").c_str()));
  } else {
    ASSERT_TRUE(WriteTone(Song, 2, 1.5));
  }
  const std::string heard = (Dir / "heard.raw").string();
  setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
  const int sound = ThreeSecondsOnAudioDriver("disk");
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_GT(sound, 0);
  ASSERT_EQ(0, StartSoundFrom(sound, 1200));
  for (int i = 0; i < 300 && SoundIsPlaying(sound) == 1; ++i) SleepMilliseconds(10);
  PlatformEnd();
  // The device's 16-bit stereo frames, as the disk driver wrote them.
  const std::string bytes = ReadBytes(heard);
  long long first = -1, last = -1;
  for (size_t frame = 0; 4 * frame + 4 <= bytes.size(); ++frame) {
    const int left = static_cast<int16_t>(Uint8(bytes[4 * frame]) | Uint8(bytes[4 * frame + 1]) << 8);
    if (std::abs(left) < 1000) continue;
    if (first < 0) first = frame;
    last = frame;
  }
  EXPECT_NEAR(300, (last - first) * 1000.0 / 44100, 5) << "ms of the tone heard";
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, SdlPlatformAudio,
                         ::testing::Values(".mp3", ".ogg", ".opus", ".flac", ".wav"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST_F(SdlPlatformTest, AtMostFortyFontsIncludingTheDefault) {
  std::vector<int> fonts;
  // The default font holds one of the 40 places, so 39 more fill the table and the next request
  // has to be refused.
  for (int i = 0; i < 39; ++i) fonts.push_back(CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1));
  for (int font : fonts) EXPECT_GT(font, 0);
  EXPECT_EQ(-1, CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1));
  ReleaseAllFonts();
  // The handle was good until the release. It must be refused now, and not draw with whatever
  // takes its slot later.
  EXPECT_EQ(-1, DrawFormatWithFont(0, 0, MakeColor(255, 255, 255), fonts[0], "%d", 5));
  // Shows that the release freed the places and not just the handles.
  EXPECT_GT(CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1), 0);
}

TEST_F(SdlPlatformTest, ADeletedFontFreesItsPlaceAlsoWhileStillFitting) {
  SetAsyncLoading(1);
  std::vector<int> fonts;
  // 38 fonts and the default make 39. The fitted font below takes the last place, and it holds
  // that place already while its size is still being searched for.
  for (int i = 0; i < 38; ++i) fonts.push_back(CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1));
  // 500 wide letters are far too long for 261 pixels at size 45, so many sizes have to be tried
  // and the search is likely to be running still when the font is deleted.
  const int fitting = CreateFittedFontToHandle(UnknownFace, std::string(500, 'W').c_str(), 45, 261,
                                               -1, 2, -1, -1, 0);
  ASSERT_GT(fitting, 0);
  EXPECT_EQ(-1, CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1)) << "forty at once";
  EXPECT_EQ(0, DeleteFontToHandle(fitting));
  EXPECT_EQ(-1, DeleteFontToHandle(fitting)) << "deleted once only";
  WaitForLoads();
  while (PendingFittedFontCount() != 0) SleepMilliseconds(1);
  // Asked after the background work has ended: a search that finishes late must not bring the
  // deleted font back. Null pointers are passed because no result is expected.
  EXPECT_EQ(-1, GetFittedFontSize(fitting, nullptr, nullptr));
  EXPECT_EQ(-1, DrawFormatWithFont(0, 0, MakeColor(255, 255, 255), fitting, "%d", 1));
  const int drawn = fonts[0];
  // Drawn once before it is deleted, so that anything kept from drawing this text exists by then.
  // The same text is tried again after the deletion.
  EXPECT_EQ(0, DrawFormatWithFont(0, 0, MakeColor(255, 255, 255), drawn, "%d", 1));
  EXPECT_EQ(0, DeleteFontToHandle(drawn));
  EXPECT_EQ(-1, DrawFormatWithFont(0, 0, MakeColor(255, 255, 255), drawn, "%d", 1)) << "its text is gone too";
  // Two places came free, the fitted font's and the drawn one's. Both can be taken again and a
  // third request fails, so the count is neither short nor too generous after the deletions.
  const int a = CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1);
  const int b = CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_EQ(-1, CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1));
}

TEST_F(SdlPlatformTest, FontsReleasedWhileStillLoadingAreNeverUsed) {
  // As when Esc ends the game during its loading: the loader threads still open the fonts.
  SetAsyncLoading(1);
  std::vector<int> fonts;
  // Sizes 10, 13 and so on up to 37: ten different fonts, so that there is real work under way
  // when they are released.
  for (int size = 10; size < 40; size += 3)
    fonts.push_back(CreateFontToHandle(UnknownFace, size, -1, 2, -1, -1, 0, -1));
  EXPECT_EQ(0, ReleaseAllFonts());
  // Lets the loads that were under way finish first. A font opened after the release would have
  // reached its slot by now and would show in the loop below.
  WaitForLoads();
  for (const int font : fonts)
    EXPECT_EQ(-1, DrawFormatWithFont(0, 0, MakeColor(255, 255, 255), font, "%d", 1)) << font;
  // A font made afterwards works, although the released ones were still being opened when their
  // places were given up.
  const int again = CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1);
  WaitForLoads();
  EXPECT_EQ(0, DrawFormatWithFont(0, 0, MakeColor(255, 255, 255), again, "%d", 1));
}

TEST_F(SdlPlatformTest, UnknownFaceUsesTheGamesFontFileOnceRegisteredElseAJapaneseFace) {
  // Made before the game's font file is registered, so it shows the substitute that is used
  // without that file. The family checks below compare it with fonts made after the file was added
  // and after it was removed.
  const int before = CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1);
  const std::string file = CopyOf("game.ttf", GameFontFile);
  EXPECT_GE(AddPrivateFontFile(file.c_str()), 1);
  const int after = CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1);
  EXPECT_EQ("MotoyaLMaru", FamilyOf(after));
  EXPECT_NE("", FamilyOf(before));
  EXPECT_NE("DejaVu Sans", FamilyOf(before)) << "a face with Japanese glyphs";
  EXPECT_NE(0, RemoveFontFile(file.c_str()));
  EXPECT_NE("MotoyaLMaru", FamilyOf(CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1)));
}

TEST_F(SdlPlatformTest, FontFilesThatAreNoFontsAreNotRegistered) {
  mkfifo(Path("fifo.ttf").c_str(), 0600);  // would block FreeType for good
  const std::string cases[] = {Path("missing.ttf"), WriteFile("empty.ttf", ""),
                               WriteFile("text.ttf", "not a font at all\n"), Path("fifo.ttf")};
  // 0 is the number of fonts added. The same call answers 1 or more for a real font file.
  for (const std::string& path : cases) EXPECT_EQ(0, AddPrivateFontFile(path.c_str())) << path;
  EXPECT_EQ(0, RemoveFontFile("missing.ttf"));
}

TEST_F(SdlPlatformTest, MeasuresInTheDefaultFontAtItsSize) {
  SetDefaultFontSize(20);
  EXPECT_EQ(0, MeasureFormatWidth("%s", ""));
  const int japanese = MeasureFormatWidth("%s", JapaneseTitle);
  // Three characters at size 20, with at least 15 pixels asked for each. Glyphs that were skipped
  // or replaced by something narrow would stay below 45.
  EXPECT_GE(japanese, 3 * 15) << "Japanese glyphs are measured, not skipped";
  SetDefaultFontSize(40);
  // The size doubled, so the width must grow well past one and a half times. That fails if the old
  // size is still in use after the change.
  EXPECT_GT(MeasureFormatWidth("%s", JapaneseTitle), japanese * 3 / 2);
  // Both sides measure the text 100%: a percent sign inside an argument is not read as a format
  // again.
  EXPECT_EQ(MeasureFormatWidth("%s", "100%"), MeasureFormatWidth("100%%"));
  // Formatted text stops at 2047 bytes.
  const std::string longTitle(5000, 'W');
  // The long title is measured as its first 2047 bytes. With a one-byte letter, cutting the title
  // there by hand gives the same text.
  EXPECT_EQ(MeasureFormatWidth("%s", longTitle.substr(0, 2047).c_str()),
            MeasureFormatWidth("%s", longTitle.c_str()));
  EXPECT_GT(MeasureFormatWidth("%s", "\xFF\x81"), 0) << "invalid bytes measure as a mark";
}

// The walk that fitted fonts stand for: one size after another from 45 down, each measured in the
// default font, until the text is at most 261 pixels wide.
int PlainWalk(const std::string& text, int* width) {
  for (int size = 45;; --size) {
    // Changes the default font's size for the whole platform and leaves it at the size found, so
    // nothing else may be measuring in the default font meanwhile.
    SetDefaultFontSize(size);
    *width = MeasureFormatWidth("%s", text.c_str());
    // Size 1 ends the walk even when the text is still too wide, as a title of thousands of
    // letters may be; the width is then reported as it came out.
    if (*width <= 261 || size == 1) return size;
  }
}

TEST_F(SdlPlatformTest, FittedFontsFindTheSizeOfThePlainWalkOnTheLoaderThreads) {
  std::string longJapanese;  // 30 characters of kana and kanji
  for (int i = 0; i < 5; ++i) longJapanese += "\x96\xE9\x8D\xF7\x82\xCC\x95\x91\x82\xC6\x90\xC2";
  std::string kana2000;
  for (int i = 0; i < 1000; ++i) kana2000 += JapaneseTitle + (i % 3) * 2;  // 2-byte kana
  kana2000.resize(2000);
  const std::string titles[] = {
      "Circuit Drive",
      "A Rather Long Title That Will Not Fit At Size 45",
      longJapanese,
      "Neon \x96\xE9\x8D\xF7 Runway 100% %s %d",
      "\xFF\x81\x80\xA0\xFD\x85\x40",  // bytes that are no Shift-JIS
      "",
      kana2000,
      std::string(64 * 1024, 'W'),
      std::string(300, '\xFF'),
      std::string(200, ' '),
  };
  // The default font is the face that fontconfig gives for Japanese; the game's own face and a
  // proportional one (whose glyphs differ in width, unlike the other two) are tried as well.
  for (const std::string& face : {std::string(), std::string(GameFontFile), std::string(ProportionalFontFile)}) {
    PlatformEnd();
    SetAsyncLoading(0);
    ASSERT_EQ(0, PlatformInit());
    if (!face.empty()) {
      SdlFonts().DefaultFontFile = face;
      SdlFonts().DefaultFontFileChosen = true;
    }
    SetAsyncLoading(1);
    std::vector<int> fonts;
    for (const std::string& title : titles)
      fonts.push_back(CreateFittedFontToHandle(UnknownFace, title.c_str(), 45, 261, -1, 2, -1, -1, 0));
    for (int i = 0; i < 3000 && PendingFittedFontCount() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(0, PendingFittedFontCount());
    for (size_t i = 0; i < fonts.size(); ++i) {
      int size = 0, width = 0, walkedWidth = 0;
      ASSERT_EQ(0, GetFittedFontSize(fonts[i], &size, &width)) << i;
      EXPECT_EQ(PlainWalk(titles[i], &walkedWidth), size) << "title " << i << " in " << face;
      EXPECT_EQ(walkedWidth, width) << "title " << i << " in " << face;
      EXPECT_EQ(0, DrawFormatWithFont(0, 0, MakeColor(255, 255, 255), fonts[i], "%s", "x")) << i;
    }
    int size = 0;
    EXPECT_EQ(-1, GetFittedFontSize(0, &size, nullptr));
    EXPECT_EQ(-1, GetFittedFontSize(CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1), &size, nullptr));
  }
}

TEST_F(SdlPlatformTest, TextDrawsInItsColourScaledByBrightness) {
  SetAsyncLoading(1);
  const int font = CreateFontToHandle(UnknownFace, 25, -1, 2, -1, -1, 0, -1);
  WaitForLoads();
  ClearBackBuffer();
  EXPECT_EQ(0, DrawFormatWithFont(10, 10, MakeColor(255, 255, 255), font, "%s", JapaneseTitle));
  EXPECT_GT(Brightest(10, 10, 80, 30), 200);
  // The text begins at 10,10, so the square that ends at pixel 9 both ways has to stay black.
  EXPECT_EQ(0, Brightest(0, 0, 10, 10)) << "nothing drawn left of or above the text";
  SetBrightness(100, 100, 100);
  EXPECT_EQ(0, DrawTextWithFont(10, 100, "L2", MakeColor(255, 255, 255), font, 0, 0));
  // Put back before the read: the text just drawn has to stay as dim as it was when drawn.
  SetBrightness(255, 255, 255);
  const int dim = Brightest(10, 100, 40, 30);
  EXPECT_GT(dim, 50);
  // White at brightness 100 comes out at 255 * 100 / 255 = 100, with one more allowed for
  // rounding. The lower bound above makes sure that something was drawn at all.
  EXPECT_LE(dim, 101);
  // The string ends in the first half of a two-byte character. Text that is broken off like this
  // still has to draw, and so does the empty text below.
  EXPECT_EQ(0, DrawFormatWithFont(10, 200, MakeColor(255, 0, 0), font, "%s", "\x81\xFF\x82"));
  EXPECT_EQ(0, DrawFormatWithFont(10, 300, MakeColor(255, 0, 0), font, "%s", ""));
}

// What each call does with values the game never passes: a value the platform honours gives a
// handle or 0, one it can't honour is refused with -1.
TEST_F(SdlPlatformTest, ArgumentsOtherThanTheGamesAreHonouredOrRefused) {
  const std::string png = WritePng("p.png", 2, 2, {9, 9, 9, 255});
  const char* mp3 = KORUNDEL_FIXTURES "/tone.mp3";
  const int sound = LoadSoundFile(mp3, 3, -1);
  const int font = CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(sound, 0);
  ASSERT_GT(font, 0);
  const unsigned white = MakeColor(255, 255, 255);
  // The calls run while the table is being built, from top to bottom, and the loop below just
  // compares their results. A row that makes a font takes its place before the next row runs.
  const struct {
    const char* Call;
    int Result;
    bool Honoured;
  } cases[] = {
      {"SelectBackBuffer(0)", SelectBackBuffer(0), false},
      {"SelectBackBuffer(-1)", SelectBackBuffer(-1), false},
      {"LoadImageFile flags 1", LoadImageFile(png.c_str(), 1), false},
      {"LoadSoundFile maxPlays 1", LoadSoundFile(mp3, 1, -1), true},
      {"LoadSoundFile maxPlays 0", LoadSoundFile(mp3, 0, -1), false},
      {"LoadSoundFile into a handle", LoadSoundFile(mp3, 3, sound), false},
      {"StartSound mode 0", StartSound(sound, 0, 1), false},
      {"StartSound mode 2", StartSound(sound, 2, 1), false},
      {"StartSound resuming", StartSound(sound, 1, 0), false},
      {"StartSound looped", StartSound(sound, 3, 1), true},
      {"font thickness 6", CreateFontToHandle(UnknownFace, 20, 6, 2, -1, -1, 0, -1), false},
      {"font kind 0", CreateFontToHandle(UnknownFace, 20, -1, 0, -1, -1, 0, -1), true},
      {"font kind 1", CreateFontToHandle(UnknownFace, 20, -1, 1, -1, -1, 0, -1), false},
      {"font kind 3", CreateFontToHandle(UnknownFace, 20, -1, 3, -1, -1, 0, -1), false},
      {"font charset 128", CreateFontToHandle(UnknownFace, 20, -1, 2, 128, -1, 0, -1), false},
      {"font edge 0", CreateFontToHandle(UnknownFace, 20, -1, 2, -1, 0, 0, -1), true},
      {"font edge 2", CreateFontToHandle(UnknownFace, 20, -1, 2, -1, 2, 0, -1), false},
      {"font italic", CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 1, -1), true},
      {"font into a handle", CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, font), false},
      {"fitted thickness 6", CreateFittedFontToHandle(UnknownFace, "t", 45, 261, 6, 2, -1, -1, 0), false},
      {"fitted kind 1", CreateFittedFontToHandle(UnknownFace, "t", 45, 261, -1, 1, -1, -1, 0), false},
      {"fitted charset 0", CreateFittedFontToHandle(UnknownFace, "t", 45, 261, -1, 2, 0, -1, 0), false},
      {"fitted edge 1", CreateFittedFontToHandle(UnknownFace, "t", 45, 261, -1, 2, -1, 1, 0), false},
      {"fitted italic", CreateFittedFontToHandle(UnknownFace, "t", 45, 261, -1, 2, -1, -1, 1), true},
      {"text vertical", DrawTextWithFont(0, 0, "L2", white, font, 0, 1), false},
      {"text edge colour", DrawTextWithFont(0, 0, "L2", white, font, MakeColor(255, 0, 0), 0), true},
  };
  for (const auto& c : cases) {
    // An honoured call gives 0 or a handle depending on the function, so anything but -1 will do.
    if (c.Honoured) EXPECT_NE(-1, c.Result) << c.Call;
    else EXPECT_EQ(-1, c.Result) << c.Call;
  }
  // A refused font takes none of the 40: the 34 that the default font and the six above leave
  // are all still there.
  for (int i = 0; i < 40; ++i) CreateFontToHandle(UnknownFace, 20, 6, 2, -1, -1, 0, -1);
  // The default font, the one in font and the four honoured font rows hold six places, and 40 - 6
  // = 34. The request after this loop finds none left.
  for (int i = 0; i < 34; ++i) EXPECT_GT(CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1), 0) << i;
  EXPECT_EQ(-1, CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1));
}

TEST_F(SdlPlatformTest, HonouredValuesDoWhatTheySay) {
  // Italic: the font is slanted.
  const int upright = CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1);
  const int italic = CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 1, -1);
  EXPECT_EQ(TTF_STYLE_NORMAL, TTF_GetFontStyle(FontOf(upright)));
  EXPECT_EQ(TTF_STYLE_ITALIC, TTF_GetFontStyle(FontOf(italic)));

  // Any edge colour draws the same, the fonts having no edge; vertical text draws nothing.
  ClearBackBuffer();
  // Three rows 40 pixels apart, so that text of size 20 in one row does not reach the next: the
  // plain one, the one with an edge colour and the vertical one.
  DrawTextWithFont(0, 0, JapaneseTitle, MakeColor(200, 200, 200), upright, 0, 0);
  DrawTextWithFont(0, 40, JapaneseTitle, MakeColor(200, 200, 200), upright, MakeColor(255, 0, 0), 0);
  DrawTextWithFont(0, 80, JapaneseTitle, MakeColor(200, 200, 200), upright, 0, 1);
  // Makes sure that the first row really shows text; the comparison below would also hold for two
  // black rows.
  EXPECT_GT(Brightest(0, 0, 80, 30), 150);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      ASSERT_EQ(Pixel(x, y).r, Pixel(x, y + 40).r) << x << "," << y;
  // The vertical call drew nothing at all, so it did not fall back to horizontal text either.
  EXPECT_EQ(0, Brightest(0, 80, 80, 30));

  // Looped: the 0.4 s tone still plays after twice its length.
  const int sound = LoadSoundFile(KORUNDEL_FIXTURES "/tone.mp3", 1, -1);
  ASSERT_EQ(0, StartSound(sound, 3, 1));
  SleepMilliseconds(800);
  EXPECT_EQ(1, SoundIsPlaying(sound));
  StopSound(sound);

  // 0: borderless fullscreen, after PlatformInit as before it; 1: a window again.
  WindowShape shape;
  EXPECT_EQ(0, ChangeWindowMode(0));
  EXPECT_TRUE(SDL_GetWindowFlags(SdlWindow().Window) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(0, ChangeWindowMode(1));
  EXPECT_FALSE(SDL_GetWindowFlags(SdlWindow().Window) & SDL_WINDOW_FULLSCREEN);
  PlatformEnd();
  // Called while the platform is down, so there is no window to change. The wish is kept in the
  // window shape and the next PlatformInit acts on it.
  ChangeWindowMode(0);
  ASSERT_EQ(0, PlatformInit());
  EXPECT_TRUE(SDL_GetWindowFlags(SdlWindow().Window) & SDL_WINDOW_FULLSCREEN);
  GetWindowShape(shape);
  EXPECT_EQ(1, shape.Fullscreen);
  EXPECT_EQ(640, shape.Width) << "the rest of the shape as it was";
}

TEST_F(SdlPlatformTest, RemoveFontFileForgetsOnlyTheFileAdded) {
  const std::string file = CopyOf("game.ttf", GameFontFile);
  const std::string copy = CopyOf("copy.ttf", GameFontFile);
  // The second row reaches the added file through an extra dot and in capital letters, and it
  // still counts as that file. The third holds the same bytes under another name and does not, so
  // files are told apart by path and not by the face inside.
  const struct {
    const char* Name;
    std::string Path;
    int Removed;
  } cases[] = {
      {"as it was given", file, 1},
      {"by another path", (Dir / "." / "GAME.TTF").string(), 1},
      {"another file of the same face", copy, 0},
      {"a file that isn't there", Path("missing.ttf"), 0},
  };
  for (const auto& c : cases) {
    ASSERT_GE(AddPrivateFontFile(file.c_str()), 1) << c.Name;
    EXPECT_EQ(c.Removed, RemoveFontFile(c.Path.c_str())) << c.Name;
    // Asks for an unknown face to find out what is registered: it gets the game's face exactly as
    // long as the file is still added.
    const std::string family = FamilyOf(CreateFontToHandle(UnknownFace, 20, -1, 2, -1, -1, 0, -1));
    EXPECT_EQ(c.Removed == 0, family == "MotoyaLMaru") << c.Name << ": still added";
    // Clears the file for the next row. Where the row has removed it already this finds nothing,
    // so the result is not checked.
    RemoveFontFile(file.c_str());
  }
  EXPECT_EQ(0, RemoveFontFile(file.c_str())) << "none added";
}

// Key and window events as the window would deliver them.
void Push(Uint32 type, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, Uint8 windowEvent = 0) {
  // Zeroed first, so the fields that are not set below, such as modifiers and auto-repeat, have a
  // defined value.
  SDL_Event e{};
  e.type = type;
  if (type == SDL_WINDOWEVENT) e.window.event = windowEvent;
  if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
    e.key.keysym.scancode = scancode;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  }
  // SDL copies the event into its queue and stamps it with the time. The queue may be used from
  // other threads, which the waker threads below rely on.
  SDL_PushEvent(&e);
}

TEST_F(SdlPlatformTest, QuickTapBetweenTwoReadsReadsDownOnce) {
  unsigned char keys[256];
  Push(SDL_KEYDOWN, SDL_SCANCODE_S);
  Push(SDL_KEYUP, SDL_SCANCODE_S);
  // Both events are waiting when the keyboard is read. Their final state is up, so the read has to
  // remember the press, or a tap shorter than a frame would be lost.
  ASSERT_EQ(0, ReadKeyboard(keys));
  EXPECT_EQ(1, keys[31]);
  ReadKeyboard(keys);
  // The remembered press is used up by one read. A second press reported here would be a note hit
  // twice.
  EXPECT_EQ(0, keys[31]);
  Push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  ReadKeyboard(keys);
  ReadKeyboard(keys);
  EXPECT_EQ(1, keys[57]) << "a held key stays down";
  Push(SDL_KEYUP, SDL_SCANCODE_SPACE);
  ReadKeyboard(keys);
  EXPECT_EQ(0, keys[57]);
}

TEST_F(SdlPlatformTest, APressTellsHowLongBeforeTheReadItWentDown) {
  unsigned char keys[256];
  Push(SDL_KEYDOWN, SDL_SCANCODE_S);  // the event takes the time it was pushed
  SDL_Delay(30);
  ReadKeyboard(keys);
  // One millisecond less than the delay, for clocks that round to whole milliseconds.
  EXPECT_GE(KeyPressAge(31), 29);
  EXPECT_LT(KeyPressAge(31), 1000);
  EXPECT_EQ(-1, KeyPressAge(32)) << "a key that did not go down";
  ReadKeyboard(keys);
  EXPECT_EQ(1, keys[31]);
  EXPECT_EQ(-1, KeyPressAge(31)) << "held, not newly down";
  // Past the 256 keys of the table: an index out of range is answered like a key that was not
  // pressed.
  EXPECT_EQ(-1, KeyPressAge(300));
}

TEST_F(SdlPlatformTest, NeverFocusedWindowNeverBlocks) {
  // The window has not had the focus yet, so losing it must not make PumpMessages wait: no event
  // would come to wake it, and the test would hang.
  Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(0, PumpMessages());
}

TEST_F(SdlPlatformTest, InactiveWindowWaitsForFocusRestoreOrShowAlone) {
  struct Case {
    const char* Name;
    Uint8 Leave;
    Uint32 WakeType;
    Uint8 WakeEvent;
    int Result;
  };
  // Each row is a way to leave the window and the event that must end the wait. Quit stands last
  // because it closes the platform, and the check after the loop depends on that.
  const Case cases[] = {
      {"focus back", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, 0},
      {"restored", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, 0},
      {"shown", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, 0},
      {"quit", SDL_WINDOWEVENT_MINIMIZED, SDL_QUIT, 0, -1},
  };
  for (const Case& c : cases) {
    PlatformEnd();
    ASSERT_EQ(0, PlatformInit());
    // A window that never had the focus does not wait, so it has to gain it before the row can
    // take it away.
    Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(0, PumpMessages()) << c.Name;
    Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, c.Leave);
    bool woken = false;
    std::thread waker([&] {
      // The mouse moving or clicking over the window, or a key, wake nothing: the keys may be
      // going to another window all the while.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      Push(SDL_MOUSEMOTION);
      Push(SDL_MOUSEBUTTONDOWN);
      Push(SDL_MOUSEWHEEL);
      Push(SDL_KEYDOWN, SDL_SCANCODE_S);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      // Set before the wake event is pushed: if PumpMessages returned because of that event, woken
      // is already true. It stays false if one of the earlier events ended the wait.
      woken = true;
      Push(c.WakeType, SDL_SCANCODE_A, c.WakeEvent);
    });
    const int result = PumpMessages();
    // The join comes before woken is read, so the plain bool is not shared between two running
    // threads, and no late event reaches the next row.
    waker.join();
    EXPECT_TRUE(woken) << c.Name << ": returned before the window was active again";
    EXPECT_EQ(c.Result, result) << c.Name;
  }
  EXPECT_NE(0, PresentFrame()) << "closed";
}

TEST_F(SdlPlatformTest, WhileTheGameStandsStillItsClockAndItsSongStandStill) {
  const int sound = LoadSoundFile(KORUNDEL_FIXTURES "/three-seconds.mp3", 3, -1);
  ASSERT_GT(sound, 0);
  // Takes the SDL_mixer song out of its slot, because the exact position in the song is needed and
  // SoundIsPlaying tells no more than whether it plays.
  Mix_Music* music = ReadySlot(HandleKind::Sound, sound, SdlSound().Sounds)->Music;
  Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_GAINED);
  ASSERT_EQ(0, PumpMessages());
  const int started = NowMilliseconds();
  ASSERT_EQ(0, StartSound(sound, 1, 1));
  SleepMilliseconds(500);
  // Position and clock are read just before the window loses the focus. These are the values that
  // must still hold when it comes back.
  const double position = Mix_GetMusicPosition(music);
  const int before = NowMilliseconds();

  Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_LOST);
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_GAINED);
  });
  // The real time away is measured with steady_clock, since the platform's own clock is meant to
  // stand still during the wait.
  const auto away = std::chrono::steady_clock::now();
  ASSERT_EQ(0, PumpMessages());
  waker.join();
  // The waker waits 1500 ms. With 100 ms to spare this proves that the wait really happened,
  // without which the two checks below would mean nothing.
  ASSERT_GE(std::chrono::steady_clock::now() - away, std::chrono::milliseconds(1400));
  EXPECT_LT(NowMilliseconds() - before, 50) << "the clock ran on while the game stood still";
  // The position is in seconds, so 0.05 allows for about 50 ms of playing around the two reads.
  EXPECT_NEAR(position, Mix_GetMusicPosition(music), 0.05) << "the song ran on";
  EXPECT_EQ(1, SoundIsPlaying(sound));

  // The rest of the song plays out: 3 s in all on the game's clock, the 1.5 s away not counted.
  while (SoundIsPlaying(sound) == 1 && NowMilliseconds() - started < 6000) SleepMilliseconds(5);
  // started was read before the pause, so this also shows that the clock goes on from where it
  // stood and does not jump ahead by the time away.
  EXPECT_NEAR(3000, NowMilliseconds() - started, 100);
}

TEST_F(SdlPlatformTest, TextInputStaysOffSoNoInputMethodTakesTheKeys) {
  EXPECT_FALSE(SDL_IsTextInputActive()) << "after start-up";
  SDL_StartTextInput();  // as a focus change may do
  Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_LOST);
  Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_GAINED);
  // Handles both focus events in one call: the loss is followed by the gain already in the queue,
  // so the wait ends at once.
  ASSERT_EQ(0, PumpMessages());
  EXPECT_FALSE(SDL_IsTextInputActive()) << "after the focus came back";
}

TEST_F(SdlPlatformTest, TypedTextIsReadInWholeCharactersOnlyWhileAskedFor) {
  auto type = [](const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most what the event's fixed text field holds and ends it with a zero, so the texts
    // typed here have to stay short.
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
  };
  char read[8];
  type("lost");
  // The text passes through while text input is off. It must be dropped and not turn up after
  // StartTextInput.
  ASSERT_EQ(0, PumpMessages());
  EXPECT_EQ(0, ReadTypedText(read, sizeof read)) << "text input is off";
  ASSERT_EQ(0, StartTextInput());
  EXPECT_TRUE(SDL_IsTextInputActive());
  Push(SDL_WINDOWEVENT, SDL_SCANCODE_UNKNOWN, SDL_WINDOWEVENT_FOCUS_GAINED);
  // Eight bytes: two letters of one byte and two characters of three bytes in UTF-8.
  type("ab\xE3\x81\x8C\xE3\x81\x8C");  // ab, then が twice
  ASSERT_EQ(0, PumpMessages());
  EXPECT_TRUE(SDL_IsTextInputActive()) << "kept on across a focus change";
  // Room for 7 leaves 6 bytes beside the closing zero. The letters and one character take 5, and
  // the next one would need 8, so it stays whole for the following read.
  EXPECT_EQ(5, ReadTypedText(read, 7)) << "a character cut at the end waits";
  EXPECT_STREQ("ab\xE3\x81\x8C", read);
  EXPECT_EQ(3, ReadTypedText(read, sizeof read));
  EXPECT_STREQ("\xE3\x81\x8C", read);
  EXPECT_EQ(0, StopTextInput());
  EXPECT_FALSE(SDL_IsTextInputActive());
  EXPECT_EQ(-1, ReadTypedText(nullptr, 4));
}

// SDL's drop events as a file manager's drop makes them: a begin, its files, its end.
TEST_F(SdlPlatformTest, DroppedFilesAreReadAWholeDropAtATimeAndDroppedTextIsPassedOver) {
  auto drop = [](Uint32 type, const char* file = nullptr) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = file ? SDL_strdup(file) : nullptr;
    if (SDL_PushEvent(&e) != 1) SDL_free(e.drop.file);  // an event SDL ignores is not queued
  };
  char path[16];
  drop(SDL_DROPBEGIN);
  drop(SDL_DROPFILE, "/music/a.ogg");
  drop(SDL_DROPTEXT, "some text");
  ASSERT_EQ(0, PumpMessages());
  EXPECT_EQ(0, ReadDroppedFile(path, sizeof path)) << "the drop is still under way";
  drop(SDL_DROPFILE, "/music/a folder of songs");
  drop(SDL_DROPCOMPLETE);
  drop(SDL_DROPFILE, "/music/b.mp3");  // a drop of its own, not yet complete
  ASSERT_EQ(0, PumpMessages());
  EXPECT_EQ(12, ReadDroppedFile(path, sizeof path));
  EXPECT_STREQ("/music/a.ogg", path);
  EXPECT_EQ(-2, ReadDroppedFile(path, sizeof path)) << "too long for the room given: passed over";
  EXPECT_EQ(0, ReadDroppedFile(path, sizeof path));
  drop(SDL_DROPCOMPLETE);
  ASSERT_EQ(0, PumpMessages());
  EXPECT_EQ(12, ReadDroppedFile(path, sizeof path));
  EXPECT_STREQ("/music/b.mp3", path);
  EXPECT_EQ(-1, ReadDroppedFile(path, 0));
}

TEST(SdlPlatformMessageBox, AMessageThatNoBoxCanShowGoesToStandardError) {
  // No display to show a box on. SDL tries its box in a forked child: with no other thread in
  // the process, as here, a sanitizer's allocator can't have been left locked in the child.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  ShowMessageBox("\x83\x74\x83\x48\x83\x93\x83\x67\x93\xC7\x8D\x9E\x8E\xB8\x94\x73", "");
  ShowMessageBox("text", "caption");
  // Both texts are given in code page 932 and come out as UTF-8. An empty caption is left out
  // together with its colon, and each message ends its own line.
  EXPECT_EQ("フォント読込失敗\ncaption: text\n", testing::internal::GetCapturedStderr());
}

TEST_F(SdlPlatformTest, AMessageBoxWaitsUntilNoLoaderThreadIsBusyAndHoldsThemMeanwhile) {
  // SDL shows the box from a forked child: a loader thread in the middle of a load then may hold
  // a lock that stays held in the child for ever.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  SetAsyncLoading(1);
  // Written on a loader thread and read here, hence atomic. The loads capture them by reference,
  // so the test must not end before those loads have.
  std::atomic<bool> started{false}, finished{false};
  SubmitLoad(
      [&] {
        // The test waits for this flag before it asks for the box, so the box surely comes while
        // the thread is inside its 300 ms of work.
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished = true;
      },
      [] {});
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  testing::internal::CaptureStderr();
  ShowMessageBox("text", "caption");  // no display: the message goes to standard error
  testing::internal::GetCapturedStderr();
  // Read right after ShowMessageBox without waiting, so it can be true only if the call itself
  // waited for the load.
  EXPECT_TRUE(finished) << "the box came while a loader thread was busy";
  std::atomic<bool> later{false};
  // Threads held back for the box and not let go again would leave this load pending, and
  // WaitForLoads would fail.
  SubmitLoad([&] { later = true; }, [] {});
  WaitForLoads();
  EXPECT_TRUE(later) << "the loader threads work again after the box";
}

}  // namespace

namespace {

// A key event as SDL delivers it, with modifier keys and auto-repeat.
void PushKey(Uint32 type, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  // Unlike Push above, this sets modifiers and auto-repeat, which the fullscreen keys depend on.
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

// A pixel of the window itself, as it was last presented.
SDL_Color WindowPixel(int x, int y) {
  // Reads the window's surface and not the renderer's target, so the result includes the scaling
  // and the bars. It is meaningful after PresentFrame.
  SDL_Surface* window = SDL_GetWindowSurface(SdlWindow().Window);
  Uint32 p = 0;
  // pitch is the length of a row in bytes and may be more than 4 * width. Copying the four bytes
  // avoids reading the pixel through a pointer of another type.
  std::memcpy(&p, static_cast<Uint8*>(window->pixels) + y * window->pitch + x * 4, 4);
  SDL_Color c{};
  SDL_GetRGB(p, window->format, &c.r, &c.g, &c.b);
  return c;
}

bool Near(SDL_Color a, SDL_Color b) {
  // Two steps per channel allow for rounding in the scaling. Alpha is not compared.
  return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

}  // namespace

TEST(ScreenPlacement, FillsTheWindowAt4To3CentredAndSharpAtWholeMultiples) {
  // Smooth at 1920 x 1080: the height decides, 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440) / 2
  // = 240 on each side. Sharp: the smaller of 1920 / 640 = 3 and 1080 / 480 = 2 gives 1280 x 960.
  // A window under 640 x 480 is filled even when sharp, and the result is at least 1 x 1.
  const struct {
    int w, h;
    bool Sharp;
    SDL_Rect To;
  } cases[] = {
      {640, 480, false, {0, 0, 640, 480}},      {1280, 960, false, {0, 0, 1280, 960}},
      {1000, 480, false, {180, 0, 640, 480}},   {640, 1000, false, {0, 260, 640, 480}},
      {1920, 1080, false, {240, 0, 1440, 1080}}, {3840, 2160, false, {480, 0, 2880, 2160}},
      {1920, 1080, true, {320, 60, 1280, 960}},  {1279, 959, true, {319, 239, 640, 480}},
      {320, 240, false, {0, 0, 320, 240}},      {320, 240, true, {0, 0, 320, 240}},
      {1, 1, false, {0, 0, 1, 1}},              {0, 0, true, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    const SDL_Rect to = ScreenPlacement(c.w, c.h, c.Sharp);
    EXPECT_TRUE(to.x == c.To.x && to.y == c.To.y && to.w == c.To.w && to.h == c.To.h)
        << c.w << "x" << c.h << (c.Sharp ? " sharp" : " smooth") << ": " << to.x << "," << to.y
        << " " << to.w << "x" << to.h;
  }
}

TEST_F(SdlPlatformTest, TheScreenIsScaledIntoTheWindowWithBlackBars) {
  const SDL_Color red{255, 0, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
  const int topLeft = LoadImageFile(WritePng("red.png", 10, 10, red).c_str(), 0);
  const int bottomRight = LoadImageFile(WritePng("blue.png", 10, 10, blue).c_str(), 0);
  auto present = [&](int w, int h, int sharp) {
    WindowShape shape;
    // Reads the current shape first, so that setting Sharp leaves the other fields as they are.
    GetWindowShape(shape);
    shape.Sharp = sharp;
    SetWindowShape(shape);
    SDL_SetWindowSize(SdlWindow().Window, w, h);
    // Lets the platform take in the size change before the first frame is drawn for it.
    PumpMessages();
    // A window of a new size is drawn whole within eight frames: a band more in each.
    for (int frame = 0; frame < 8; ++frame) {
      ClearBackBuffer();
      DrawImage(0, 0, topLeft, 1);
      // 630 + 10 and 470 + 10 end exactly at 640 x 480, so this picture touches the last corner of
      // the screen and shows where the scaled picture ends.
      DrawImage(630, 470, bottomRight, 1);
      PresentFrame();
    }
  };
  // The probes stand on both sides of an edge. At 1000 x 480 the picture spans x 180 to 819. Sharp
  // at 2600 x 1900 allows three times and not four, as 4 * 480 = 1920 is too high, so it starts at
  // 340,230 and ten red pixels reach x 369. Smooth scaling blends at edges, so the doubled cases
  // probe 18 and 22 around the edge at 20.
  const struct {
    const char* Name;
    int w, h, sharp;
    int x, y;
    SDL_Color Colour;
  } cases[] = {
      {"as it is", 640, 480, 0, 9, 9, red},
      {"as it is", 640, 480, 0, 10, 10, black},
      {"twice", 1280, 960, 0, 1, 1, red},
      {"twice", 1280, 960, 0, 18, 18, red},
      {"twice", 1280, 960, 0, 22, 22, black},
      {"twice", 1280, 960, 0, 1278, 958, blue},
      {"wide: bar", 1000, 480, 0, 179, 5, black},
      {"wide: picture", 1000, 480, 0, 181, 5, red},
      {"wide: picture", 1000, 480, 0, 819, 475, blue},
      {"wide: bar", 1000, 480, 0, 820, 475, black},
      {"sharp, three times", 1920, 1440, 1, 29, 29, red},
      {"sharp, three times", 1920, 1440, 1, 30, 30, black},
      {"sharp, not four", 2600, 1900, 1, 339, 229, black},
      {"sharp, not four", 2600, 1900, 1, 340, 230, red},
      {"sharp, not four", 2600, 1900, 1, 369, 259, red},
      {"sharp, not four", 2600, 1900, 1, 370, 260, black},
  };
  for (const auto& c : cases) {
    present(c.w, c.h, c.sharp);
    const SDL_Color got = WindowPixel(c.x, c.y);
    EXPECT_TRUE(Near(c.Colour, got)) << c.Name << " at " << c.x << "," << c.y << ": " << int(got.r)
                                     << "," << int(got.g) << "," << int(got.b);
  }
}

TEST_F(SdlPlatformTest, FullscreenKeysSwitchOnceAndNeverReachTheGame) {
  unsigned char keys[256];
  WindowShape shape;
  // GetWindowShape fills in the shape and returns a count that goes up with each change, so the
  // test can tell one switch from a switch there and back.
  const int changes = GetWindowShape(shape);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_F11);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_F11, KMOD_NONE, 1);  // held: repeats do nothing
  ASSERT_EQ(0, ReadKeyboard(keys));
  EXPECT_EQ(0, keys[0x57]) << "F11";
  EXPECT_TRUE(SDL_GetWindowFlags(SdlWindow().Window) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY)) << "the pointer shows in fullscreen";
  // Just one change for a press and its repeat. Had the repeat switched as well, the count would
  // be two higher and the window back where it began.
  EXPECT_EQ(changes + 1, GetWindowShape(shape));
  EXPECT_EQ(1, shape.Fullscreen);
  EXPECT_EQ(640, shape.Width) << "the window's own size is kept for the way back";
  PushKey(SDL_KEYUP, SDL_SCANCODE_F11);

  // Alt goes down as an event of its own and is also in the modifiers of the Enter that follows,
  // just as a keyboard would send it.
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  ReadKeyboard(keys);
  EXPECT_EQ(0, keys[28]) << "the Enter of Alt+Enter";
  EXPECT_FALSE(SDL_GetWindowFlags(SdlWindow().Window) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(SDL_ENABLE, SDL_ShowCursor(SDL_QUERY));
  PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
  PushKey(SDL_KEYUP, SDL_SCANCODE_LALT);
  // Takes in the releases, so that the Enter below is a new press without Alt.
  ReadKeyboard(keys);

  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
  ReadKeyboard(keys);
  EXPECT_EQ(1, keys[28]) << "Enter alone is the game's";
  EXPECT_FALSE(SDL_GetWindowFlags(SdlWindow().Window) & SDL_WINDOW_FULLSCREEN);
}
