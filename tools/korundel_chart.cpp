// korundel-chart: shows chart authors what the game reads from a chart file or a game folder.
// Needs tools/chart_documents, autoplay, charting/ (midi_import, audio_import, song_adding,
// chart_import), the game's songs/ code on the recording platform (no window), and CLI11 for the
// command line.
#include <CLI/CLI.hpp>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/game_folders.h"
#include "charting/audio_import.h"
#include "charting/bytes_as_text.h"
#include "charting/chart_import.h"
#include "charting/chart_notes.h"
#include "charting/midi_import.h"
#include "charting/song_adding.h"
#include "charting/song_tags.h"
#include "platform/file_writing.h"
#include "records/records_db.h"
#include "settings/control_settings.h"
#include "settings/play_options.h"
#include "settings/user_folders.h"
#include "songs/catalogue.h"
#include "songs/song_record.h"
#include "tools/autoplay.h"
#include "tools/chart_documents.h"
#include "tools/records_documents.h"
#include "tools/song_list_rule.h"

#ifndef KORUNDEL_VERSION
#error "KORUNDEL_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace {

// Printed after a command line that can't be read, or one with no command; --help prints the text
// CLI11 builds from the options themselves. The two are kept apart, so an option added in one of
// the Add methods below has to be written in here too.
constexpr const char* Usage =
    "usage: korundel-chart inspect CHART_FILE\n"
    "       korundel-chart list [GAME_FOLDER] [--songs all|30]   (default: the current folder)\n"
    "       korundel-chart autoplay CHART_FILE basic|advanced|extreme [--length SECONDS]\n"
    "                      [--offset MS] [--speed 0.25..4] [--lanes off|mirror|random|s-random]\n"
    "                      [--seed N] [--rate 0.5..1.5 --from SECONDS --to SECONDS [--loop]]\n"
    "                      [--press LANE:FRAME,...]\n"
    "       korundel-chart import-midi SONG.mid [--title TEXT] [--track NAME]... [--pitches LOW-HIGH]\n"
    "                      [--onset MS | --lead-in MS] [--latency MS] [--gaps B,A,E] [--levels B,A,E]\n"
    "                      [--drums | --no-drums] [--from SECONDS] [--to SECONDS]\n"
    "       korundel-chart import-audio AUDIO [--title TEXT] [--levels B,A,E] [--from SECONDS]\n"
    "                      [--to SECONDS] [--notes B,A,E] [--latency MS]\n"
    "       korundel-chart add AUDIO_OR_FOLDER... [--into GAME_FOLDER]   (default: your own song folder)\n"
    "       korundel-chart import PATH... [--into GAME_FOLDER] [--pack NAME]\n"
    "       korundel-chart records [--plays] [--chart KEY] [--backup FILE] [--records FILE]\n"
    "       korundel-chart replay ID [--records FILE]\n"
    "       korundel-chart --help | --version | COMMAND --help\n";

// Everything written to standard output flushed: 0, or 1 with a line on standard error where
// any of it couldn't be written.
int FlushOutput() {
  // The flush comes first, since buffered bytes may fail only when they are really written. ferror
  // then catches an earlier failure, because the stream's error mark stays set: that is why the
  // fwrite calls in Print and in list can leave their results unread.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("korundel-chart: could not write the output\n", stderr);
    return 1;
  }
  return 0;
}

// Writes by size, not up to a zero byte, and leaves a short write for FlushOutput to find. The
// result is the exit code of a command whose last step is printing.
int Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return FlushOutput();
}

// A value refused in the tool's own words, with no usage after them: exit code 2.
int Refuse(const std::string& message) {
  // The message goes in as an argument, not as the format, so a percent sign in a value the user
  // typed is printed as it stands.
  std::fprintf(stderr, "korundel-chart: %s\n", message.c_str());
  return 2;
}

// Reads a whole decimal number into value, which is left alone on failure. "12x" fails because end
// stops at the x; "" needs its own test, as its end already stands on the terminator. errno is
// cleared first, since strtol sets it on overflow but never resets it. The range is symmetric, so
// -2147483648 is refused.
bool ParseInt(const std::string& text, int& value) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || n < -2147483647L || n > 2147483647L) return false;
  value = static_cast<int>(n);
  return true;
}

// "LANE:FRAME,LANE:FRAME,...", frames from 1, added to presses.
bool ParsePresses(const std::string& text, std::vector<std::pair<int, int>>& presses) {
  size_t start = 0;
  // With <= rather than <, an empty item at the end is still read, and so refused: in "3:10," the
  // first item leaves start at 5, which is the text's size, and the empty rest has no colon. For
  // "3:10" start ends at 5 with a size of 4, and the loop is over. An empty text is refused in the
  // same way.
  while (start <= text.size()) {
    // The last item has no comma after it; min turns find's npos into the end of the text, so it
    // is cut like the others.
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const size_t colon = item.find(':');
    int lane = 0;
    int frame = 0;
    // A second colon is refused as well: "1:2:3" leaves "2:3" for the frame, which ParseInt
    // doesn't take. The lane only has to be a number here. Items read before a bad one stay in
    // presses, so a caller must not use the list after false.
    if (colon == std::string::npos || !ParseInt(item.substr(0, colon), lane) ||
        !ParseInt(item.substr(colon + 1), frame) || frame < 1)
      return false;
    presses.emplace_back(lane, frame);
    start = comma + 1;
  }
  return true;
}

// Any name but the two tested gives Basic. That is sound because the DIFFICULTY option accepts
// just the three names, so "basic" is the one that is left.
int DifficultyOf(const std::string& name) {
  return name == "advanced" ? Advanced : name == "extreme" ? Extreme : Basic;
}

// A song length: a finite number of seconds, 0 or more.
bool ParseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  // seconds is overwritten even when the text is then refused, so the checks read into a variable
  // they throw away. strtod also accepts "inf" and "nan" and gives infinity for a number too
  // large, such as 1e999; the isfinite test below refuses all of these.
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(seconds) && seconds >= 0;
}

// A time in milliseconds, at most a minute either way.
bool ParseMilliseconds(const std::string& text, double& ms) {
  char* end = nullptr;
  // Read as ParseSeconds reads, and ms is likewise written before the text is judged. A fraction
  // and a sign are fine: -12.5 passes, while 60000.5 is past the limit.
  ms = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(ms) && std::fabs(ms) <= 60000;
}

bool ParsePitches(const std::string& text, int& lowest, int& highest) {
  // Both numbers have to be there: "60-72" gives 60 and 72, while "60" fills lowest alone, makes
  // the count 1 and is refused.
  return std::sscanf(text.c_str(), "%d-%d", &lowest, &highest) == 2;
}

// "x,y,z" into three numbers.
template <class Number>
bool ParseThree(const std::string& text, Number (&values)[3]) {
  double parsed[3];
  // Catches what follows the third number. "1,2,3" fills three values and leaves tail alone, so
  // sscanf returns 3; "1,2,3x" or "1,2,3,4" fills tail too, returns 4 and is refused.
  char tail;
  if (std::sscanf(text.c_str(), "%lf,%lf,%lf%c", &parsed[0], &parsed[1], &parsed[2], &tail) != 3) return false;
  for (int i = 0; i < 3; ++i) {
    // Written as "not within" so that NaN, for which every comparison is false, is refused too.
    // Values are stored as they pass: "5,2000,1" has already put 5 into values[0] when it fails.
    if (!(parsed[i] >= 0 && parsed[i] <= 1000)) return false;
    // The text is read as doubles whatever Number is; for an int array the cast drops the
    // fraction, so 2.7 becomes 2.
    values[i] = static_cast<Number>(parsed[i]);
  }
  return true;
}

// A check for CLI11: the value reads with reads, or the error says what the option takes.
CLI::Option* Takes(CLI::Option* option, const std::string& what,
                   std::function<bool(const std::string&)> reads) {
  // An empty string tells CLI11 that the value is accepted; any other is the error it throws,
  // which main prints with the usage. what and reads are captured by copy, since the check runs
  // during parsing, long after this call has returned.
  return option->check([what, reads](const std::string& text) {
    return reads(text) ? std::string() : "\"" + text + "\" is not " + what;
  });
}

// Prints a game folder's song list, streamed to standard output. Like the command structs below,
// it works in two steps: Add gives CLI11 references to its members, parsing fills them, and Run
// then reads them. The object must therefore stay where it is from Add until Run, and Run means
// nothing before parsing.
struct ListCommand {
  CLI::App* Command = nullptr;
  std::string GameFolder = ".";
  std::string Songs;  // "all", "30", or "" for the game's own rule

  void Add(CLI::App& tool) {
    Command = tool.add_subcommand("list", "Prints the song list in song select's order, as JSON");
    Command->add_option("GAME_FOLDER", GameFolder, "The game folder (default: the current folder)");
    Command->add_option("--songs", Songs, "Lists every song, packs too (all), or the first 30 "
                        "names (30), as [library] songs of the settings file does (default: the "
                        "game's rule for the folder: the settings file's, else every song of "
                        "your own song folder and 30 of any other)")
        ->check(CLI::IsMember({"all", "30"}))
        ->type_name("all|30");
  }

  int Run() const {
    // The option wins over the player's setting, which is consulted only when --songs wasn't
    // given; the IsMember check leaves no other text possible here.
    const SongListRule rule = Songs == "all"  ? SongListRule::All
                              : Songs == "30" ? SongListRule::FirstThirty
                                              : PlayerSongListRule();
    // A rule alone doesn't settle it: the default depends on which folder is listed, so rule and
    // folder together give the yes or no that the listing needs.
    const bool allSongs = ListsAllSongs(rule, GameFolder);
    // Written a song at a time: a library's list is never held whole.
    const long long leftOut = WriteSongListJson(GameFolder, allSongs, [](const std::string& text) {
      // A failed write doesn't stop the listing; the FlushOutput at the end reports it through the
      // exit code.
      std::fwrite(text.data(), 1, text.size(), stdout);
    });
    if (leftOut > 0) {
      // Goes to standard error, so that the JSON on standard output stays whole, and doesn't
      // change the exit code. One name gives "name ... is", two give "names ... are". The hint
      // about --songs all is added just when the shorter limit was in force.
      std::fprintf(stderr, "korundel-chart: %lld chart %s past the first %d %s left out%s\n",
                   leftOut, leftOut == 1 ? "name" : "names", allSongs ? MaxLibrarySongs : MaxSongs,
                   leftOut == 1 ? "is" : "are", allSongs ? "" : "; --songs all lists them");
    }
    return FlushOutput();
  }
};

// An option of a number of seconds, 0 or more, read into seconds.
void AddSeconds(CLI::App* Command, const std::string& name, double& seconds, const std::string& help) {
  // The check given to Takes runs before the function that stores the value, so ParseSeconds can't
  // fail there and its result is not looked at. When the option isn't given nothing is stored:
  // seconds keeps its starting value, which is how -1 can stand for "not given".
  Takes(Command->add_option_function<std::string>(
            name, [&seconds](const std::string& text) { ParseSeconds(text, seconds); }, help),
        "a number of seconds, 0 or more", [](const std::string& text) {
          // A place to read into that is thrown away, so a refused text never reaches the option's
          // own variable.
          double value;
          return ParseSeconds(text, value);
        })
      ->type_name("SECONDS");
}

// Plays a chart without a window and prints the outcome. Most options are kept as typed and read
// in Run, so that a bad value gets one plain line from Refuse; those made with Takes or IsMember
// are checked while parsing, and their errors bring the usage along. The CLI::Option pointers tell
// Run whether an option was given at all.
struct AutoplayCommand {
  CLI::App* Command = nullptr;
  std::string Chart;
  std::string Difficulty;
  CLI::Option* Length = nullptr;
  std::string LengthText;
  CLI::Option* Offset = nullptr;
  std::string OffsetText;
  CLI::Option* Speed = nullptr;
  std::string SpeedText;
  CLI::Option* Lanes = nullptr;
  std::string LanesText;
  CLI::Option* Seed = nullptr;
  std::string SeedText;
  std::vector<std::string> Presses;
  CLI::Option* Rate = nullptr;
  std::string RateText;
  // Below 0 means not given, for both ends: AddSeconds accepts nothing under 0, so a typed value
  // can't be mistaken for it.
  double FromSeconds = -1;
  double ToSeconds = -1;
  bool Loop = false;

  void Add(CLI::App& tool) {
    Command = tool.add_subcommand("autoplay", "Plays a chart with the game's play code and prints "
                                  "the score and every note's fate, as JSON");
    Command->add_option("CHART_FILE", Chart, "The chart file")->required();
    Command->add_option("DIFFICULTY", Difficulty, "basic, advanced or extreme")
        ->required()
        ->check(CLI::IsMember({"basic", "advanced", "extreme"}));
    // The form of the number is checked here, its upper limit in Run, where the refusal can name
    // the value and the limit.
    Length = Takes(Command->add_option("--length", LengthText,
                                       "The song's length from the start of its sound, at most " +
                                           std::to_string(AutoplayMaxSeconds) + " (ten hours); "
                                           "without it the play ends once every note is settled"),
                   "a number of seconds, 0 or more",
                   [](const std::string& text) {
                     double seconds;
                     return ParseSeconds(text, seconds);
                   })
                 ->type_name("SECONDS");
    Offset = Command->add_option("--offset", OffsetText,
                                 "The player's sound offset, " + std::to_string(MinSoundOffset) +
                                     " to " + std::to_string(MaxSoundOffset))
                 ->type_name("MS");
    Speed = Command->add_option("--speed", SpeedText, "The scroll speed, 0.25 to 4 in steps of 0.25 "
                                "(1: 4 pixels a frame); it moves the notes' pictures, never a grade")
                ->type_name("SPEED");
    Lanes = Command->add_option("--lanes", LanesText, "The lane order: off, mirror (lane 10 - L), random "
                                "(one shuffle of the lanes) or s-random (a lane a note)")
                ->type_name("ORDER");
    Seed = Command->add_option("--seed", SeedText, "The seed of random and s-random, 0 to 4294967295 "
                               "(default 0), as the records keep it")
               ->type_name("N");
    Rate = Command->add_option("--rate", RateText, "A practice play at this rate, 0.5 to 1.5 in steps "
                               "of 0.05 (0.5: half as fast), of the part --from to --to")
               ->type_name("RATE");
    AddSeconds(Command, "--from", FromSeconds, "The practice part's start point on the chart's timeline");
    AddSeconds(Command, "--to", ToSeconds, "The practice part's end point on the chart's timeline");
    Command->add_flag("--loop", Loop, "The practice part again and again after its end point");
    // Presses is a list, and an option that fills a list would go on taking the arguments after
    // it. allow_extra_args(false) gives each --press one value, so a CHART_FILE that follows stays
    // the chart file.
    Takes(Command->add_option("--press", Presses, "Taps exactly these lanes in these play frames "
                              "(from 1), and no others; may be given again"),
          "LANE:FRAME,... with frames from 1",
          [](const std::string& text) {
            // Read once here just to judge the text, into a list that is dropped; Run reads the
            // same texts again into the play's options.
            std::vector<std::pair<int, int>> read;
            return ParsePresses(text, read);
          })
        ->type_name("LANE:FRAME,...")
        ->allow_extra_args(false);
  }

  // Turns the texts into AutoplayOptions and stops at the first value it must refuse. Options that
  // weren't given leave the defaults of AutoplayOptions in place. The lane order has to be read
  // before the seed, because whether a seed is allowed depends on it.
  int Run() const {
    AutoplayOptions options;
    options.Difficulty = DifficultyOf(Difficulty);
    if (*Length) {
      ParseSeconds(LengthText, options.LengthSeconds);
      if (options.LengthSeconds > AutoplayMaxSeconds) {
        return Refuse("--length " + LengthText + " is too long: autoplay plays at most " +
                      std::to_string(AutoplayMaxSeconds) + " seconds (ten hours)");
      }
    }
    if (*Offset) {
      char* end = nullptr;
      // errno isn't needed here: a number too large for long comes back as the largest or smallest
      // long, which the range test below refuses.
      const long ms = std::strtol(OffsetText.c_str(), &end, 10);
      if (OffsetText.empty() || *end != '\0' || ms < MinSoundOffset || ms > MaxSoundOffset) {
        return Refuse("--offset takes milliseconds from " + std::to_string(MinSoundOffset) +
                      " to " + std::to_string(MaxSoundOffset));
      }
      options.OffsetMs = static_cast<int>(ms);
    }
    if (*Speed) {
      // A scratch set of play options, so that --speed is read by the same reader as a "speed"
      // setting; its SpeedQuarters alone is carried over.
      PlayOptions play;
      if (!ReadPlayValue("speed", SpeedText, play)) return Refuse("--speed takes 0.25 to 4 in steps of 0.25");
      options.SpeedQuarters = play.SpeedQuarters;
    }
    if (*Lanes && !LaneOrderFromName(LanesText, options.Lanes.Order))
      return Refuse("--lanes takes off, mirror, random or s-random");
    if (*Seed) {
      char* end = nullptr;
      errno = 0;
      const unsigned long long seed = std::strtoull(SeedText.c_str(), &end, 10);
      // The first character must be a digit because strtoull also takes blanks and a minus sign,
      // and would turn "-1" into a huge number instead of failing. errno catches what doesn't fit
      // 64 bits, and the last test what doesn't fit 32: 4294967296 is refused.
      if (SeedText.empty() || !std::isdigit(static_cast<unsigned char>(SeedText[0])) || *end != '\0' ||
          errno != 0 || seed > UINT32_MAX)
        return Refuse("--seed takes a number from 0 to 4294967295");
      // A seed that would change nothing is refused rather than passed over, so nobody takes it
      // for having had an effect.
      if (!IsSeeded(options.Lanes.Order)) return Refuse("--seed goes with --lanes random or s-random");
      options.Lanes.Seed = static_cast<std::uint32_t>(seed);
    }
    // Any one of the four options makes it a practice play. --loop or --rate alone thus gets as
    // far as the test for both ends below, and is refused there.
    const bool practising = *Rate || FromSeconds >= 0 || ToSeconds >= 0 || Loop;
    if (practising) {
      char* end = nullptr;
      // Without --rate the part is played at rate 1 and end stays null, which is why the test
      // below looks at *end only after *Rate.
      const double rate = *Rate ? std::strtod(RateText.c_str(), &end) : 1;
      if (*Rate && (RateText.empty() || *end != '\0' || !IsPracticeRate(rate)))
        return Refuse("--rate takes 0.5 to 1.5 in steps of 0.05");
      if (FromSeconds < 0 || ToSeconds < 0) return Refuse("a practice play takes both --from and --to");
      // The options count in seconds, the practice part in milliseconds: --from 12.5 becomes
      // 12500.
      options.Practice = PracticeChoice{FromSeconds * 1000, ToSeconds * 1000, rate, Loop};
    }
    options.PressGiven = !Presses.empty();
    // Each --press adds to the same list: "--press 1:5 --press 2:5,3:9" gives three taps. The
    // texts passed the check while parsing, so the result isn't tested again.
    for (const std::string& list : Presses) ParsePresses(list, options.Presses);
    std::string problem;
    // An empty string is how AutoplayJson says it couldn't play; problem then holds the reason,
    // and the exit code is 2, as for a refused option.
    const std::string json = AutoplayJson(Chart, options, &problem);
    if (json.empty()) return Refuse(problem);
    return Print(json);
  }
};

// A chart maker's chart on standard output and its report on standard error, a line each; or,
// with no chart, its error: exit code 1.
int PrintImported(const std::string& chart, const std::string& error, const std::vector<std::string>& report) {
  // The chart's text is the sign of success, so error is read only when chart is empty, and the
  // report is then not printed. Keeping the report on standard error lets the chart be redirected
  // into a file by itself.
  if (chart.empty()) {
    std::fprintf(stderr, "korundel-chart: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& line : report) std::fprintf(stderr, "korundel-chart: %s\n", line.c_str());
  return Print(chart);
}

// The options of a chart maker: a moment, a time in ms, and three numbers for the difficulties.
void AddMilliseconds(CLI::App* Command, const std::string& name, double& ms, double least, const std::string& help) {
  // least sets both the bound and the wording. The wording knows two ranges, from 0 and from
  // -60000, so another least would need a text of its own.
  Takes(Command->add_option_function<std::string>(
            name, [&ms](const std::string& text) { ParseMilliseconds(text, ms); }, help),
        least < 0 ? "a number of milliseconds from -60000 to 60000"
                  : "a number of milliseconds from 0 to 60000",
        [least](const std::string& text) {
          double value;
          return ParseMilliseconds(text, value) && value >= least;
        })
      ->type_name("MS");
}

template <class Number>
void AddThree(CLI::App* Command, const std::string& name, Number (&values)[3], const std::string& help) {
  // The text is read twice by the same ParseThree: first by the check, into an array of the same
  // Number type that is dropped, then into values once it has passed. Three numbers not given
  // leave values as they were.
  Takes(Command->add_option_function<std::string>(
            name, [&values](const std::string& text) { ParseThree(text, values); }, help),
        "B,A,E, three numbers from 0 to 1000", [](const std::string& text) {
          Number read[3];
          return ParseThree(text, read);
        })
      ->type_name("B,A,E");
}

// Makes a chart from a MIDI file and prints it. Parsing writes straight into Options, so its
// starting values are the defaults; Run adds just what has to be known from the file, the title.
struct ImportMidiCommand {
  CLI::App* Command = nullptr;
  CLI::Option* Title = nullptr;
  std::string Song;
  MidiImportOptions Options;

  void Add(CLI::App& tool) {
    Command = tool.add_subcommand("import-midi", "Makes a chart from the notes of a MIDI file's "
                                  "tracks and prints it");
    Command->add_option("SONG.mid", Song, "The MIDI file")->required();
    // Kept so that Run can ask whether --title was given; the text alone couldn't tell an empty
    // title from none.
    Title = Command->add_option("--title", Options.Title, "The song's title (UTF-8; written in "
                                "Shift-JIS; default: the file's sequence name, else its name)");
    // One value for each --track, as with --press: otherwise the list would swallow the SONG.mid
    // that comes after a track's name.
    Command->add_option("--track", Options.Tracks, "A track to take notes from, by name or "
                        "1-based number; may be given again (default: the tracks named as the "
                        "melody, else the tracks that hold the tune)")
        ->type_name("NAME")
        ->allow_extra_args(false);
    Takes(Command->add_option_function<std::string>("--pitches", [this](const std::string& text) {
            ParsePitches(text, Options.LowestPitch, Options.HighestPitch);
          }, "Only notes in this MIDI pitch range (default: 0-127)"),
          "LOW-HIGH, two MIDI pitches", [](const std::string& text) {
            int lowest, highest;
            return ParsePitches(text, lowest, highest);
          })->type_name("LOW-HIGH");
    AddMilliseconds(Command, "--onset", Options.OnsetMs, 0,
                    "Where the song's first note (of any track) is heard in the MP3");
    AddMilliseconds(Command, "--lead-in", Options.LeadInMs, -60000,
                    "Instead of --onset: where MIDI time 0 falls in the MP3 (default: 0)");
    AddMilliseconds(Command, "--latency", Options.LatencyMs, -60000,
                    "The delay of the player's audio output (default: 12)");
    AddThree(Command, "--gaps", Options.GapBeats, "The least distance between two notes of Basic, "
             "Advanced and Extreme, in beats (default: thinned to about 1.5, 3 and 5 notes a "
             "second, at most 600)");
    // Drums has three states: these two flags set 1 and 0, and with neither given it keeps its
    // starting value, which leaves the choice to the importer.
    Command->add_flag_callback("--drums", [this] { Options.Drums = 1; },
                               "Chart the drums (MIDI channel 10, and tracks named as drums) too "
                               "(default: when the melody starts a second or more after them, or "
                               "to fill in where a melody too sparse for the chart rests)");
    Command->add_flag_callback("--no-drums", [this] { Options.Drums = 0; },
                               "Never chart the drums");
    AddThree(Command, "--levels", Options.Levels, "The levels to show (default: worked out from each "
             "difficulty's notes a second)");
    AddSeconds(Command, "--from", Options.FromSeconds, "Charts the song from this moment of its MP3 on, "
               "for the MP3 cut there: the chart's times count from it (default: 0)");
    AddSeconds(Command, "--to", Options.ToSeconds, "Charts the song up to this moment of its MP3, for "
               "the MP3 cut there (default: its end)");
  }

  int Run() const {
    // A negative ToSeconds means that --to wasn't given, and skips the test. Equal moments are
    // refused too: --from 30 --to 30 would leave no song at all.
    if (Options.ToSeconds >= 0 && Options.ToSeconds <= Options.FromSeconds)
      return Refuse("--to comes after --from: it is the moment the part ends");
    MidiFile midi;
    std::string error;
    if (!ReadMidiFile(Song, midi, error)) {
      // Exit code 1, not the 2 of Refuse: the command line was fine, the file couldn't be read.
      std::fprintf(stderr, "korundel-chart: %s\n", error.c_str());
      return 1;
    }
    // Run is const, so the title is worked out in a copy and the parsed options stay as they were
    // given.
    MidiImportOptions options = Options;
    std::vector<std::string> report;
    if (!*Title) {
      bool fromSequenceName = false;
      options.Title = MidiTitle(midi, Song, &fromSequenceName);
      report.push_back("titled \"" + options.Title + "\" from the file's " +
                       (fromSequenceName ? "sequence name" : "name") + " (--title gives another)");
    }
    // PrintImported takes error and report by reference, so it sees what ImportMidiChart puts into
    // them while the arguments are made, in whatever order that happens.
    return PrintImported(ImportMidiChart(midi, options, error, &report), error, report);
  }
};

// The counterpart of ImportMidiCommand for a recorded song: the same two steps and the same output
// through PrintImported, but the importer opens the sound file itself, so there is no reading step
// in Run that could fail first.
struct ImportAudioCommand {
  CLI::App* Command = nullptr;
  CLI::Option* Title = nullptr;
  std::string Song;
  AudioImportOptions Options;

  void Add(CLI::App& tool) {
    Command = tool.add_subcommand("import-audio", "Makes a chart from a song's sound (MP3, Ogg "
                                  "Vorbis, Opus, FLAC or WAV) and prints it");
    Command->add_option("AUDIO", Song, "The song's sound file")->required();
    Title = Command->add_option("--title", Options.Title, "The song's title (UTF-8; written in "
                                "Shift-JIS; default: \"Artist - Title\" from its tags, else the file's name)");
    AddThree(Command, "--levels", Options.Levels, "The levels to show (default: worked out from "
             "each difficulty's notes a second)");
    AddSeconds(Command, "--from", Options.FromSeconds, "Charts the song from this moment of its "
               "file on, for the file cut there: the chart's times count from it (default: 0)");
    AddSeconds(Command, "--to", Options.ToSeconds, "Charts the song up to this moment of its "
               "file, for the file cut there (default: its end, at most an hour after --from)");
    Takes(Command->add_option_function<std::string>(
              "--notes", [this](const std::string& text) { ParseThree(text, Options.Notes); },
              "The note counts of Basic, Advanced and Extreme, 0 to work one out (default: about "
              "1.5, 3 and 5 notes a second, at most 600, never more than the song has)"),
          "B,A,E, three numbers from 0 to 600", [](const std::string& text) {
            // ParseThree alone would let numbers up to 1000 through; the largest of the three is
            // held to MaxChartNotes as well. With a limit of 600, "200,400,700" is read and then
            // refused for its 700.
            int read[3];
            return ParseThree(text, read) && *std::max_element(read, read + 3) <= MaxChartNotes;
          })
        ->type_name("B,A,E");
    AddMilliseconds(Command, "--latency", Options.LatencyMs, -60000,
                    "The delay of the player's audio output (default: 12)");
  }

  int Run() const {
    // As in import-midi: a negative ToSeconds means no --to, and an end equal to the start is
    // refused.
    if (Options.ToSeconds >= 0 && Options.ToSeconds <= Options.FromSeconds)
      return Refuse("--to comes after --from: it is the moment the part ends");
    AudioImportOptions options = Options;
    std::vector<std::string> report;
    if (!*Title) {  // as add titles a song
      options.Title = TitleFromTags(Song);
      // Remembered before the fallback fills the title in, since the report line below has to say
      // where it came from.
      const bool fromTags = !options.Title.empty();
      // The stem drops the folder and the last extension: "music/song.mp3" gives "song". The
      // name's bytes are made UTF-8 before OneLineText gets them, as the title is expected in
      // UTF-8.
      if (!fromTags) options.Title = OneLineText(FileNameText(std::filesystem::path(Song).stem().string()));
      report.push_back("titled \"" + options.Title + "\" from the file's " + (fromTags ? "tags" : "name") +
                       " (--title gives another)");
    }
    std::string error;
    return PrintImported(ImportAudioChart(Song, options, error, &report), error, report);
  }
};

// Set by Ctrl-C or SIGTERM: the adders give up, leaving nothing half-written.
std::atomic<bool> StopAdding{false};
// Does nothing but set the flag, as very little may be done inside a signal handler. The workers
// look at it between files, and the adders are given its address so that they can stop in the
// middle of one.
extern "C" void StopOnSignal(int) { StopAdding = true; }

// The folder songs go into: into where given, else the player's own, made where missing; ""
// after a line saying why not.
std::string SongFolderFor(const std::string& into) {
  if (!into.empty()) {
    // A folder named with --into has to exist already; only the player's own song folder is made
    // when it is missing.
    if (IsFolder(into)) return into;
    std::fprintf(stderr, "korundel-chart: %s is not a folder\n", PathText(into).c_str());
    return "";
  }
  const std::string mine = PlayerSongFolder();
  std::string error;
  if (mine.empty()) {
    std::fputs("korundel-chart: there is no home folder for your song folder; --into names one\n", stderr);
    return "";
  }
  if (!MakePlayerSongFolder(mine, DemoGameFolder(), error)) {
    std::fprintf(stderr, "korundel-chart: %s\n", error.c_str());
    return "";
  }
  return mine;
}

// add's and import's --into.
void AddIntoOption(CLI::App* command, std::string& into) {
  command->add_option("--into", into, "The game folder (default: your own song folder, made if it is "
                      "missing, as korundel --mine makes it)")
      ->type_name("GAME_FOLDER");
}

// One line, redrawn: how far the work is, the file it is on and how many are left.
void ProgressBar(size_t finished, size_t total, const std::string& current) {
  constexpr int Width = 24;
  // Multiplies before dividing, so that whole numbers keep their precision: 5 of 12 gives 24 * 5 /
  // 12 = 10 marks and 14 dots. total must not be 0; OnEveryCore draws the bar only while there is
  // a file to name.
  const int filled = static_cast<int>(Width * finished / total);
  // Without a slash rfind returns npos, and adding 1 wraps it to 0, so the whole name is kept.
  std::string name = current.substr(current.rfind('/') + 1);
  // 37 characters and three dots make 40 again, so a long name takes no more room than the longest
  // one shown whole.
  if (name.size() > 40) name = name.substr(0, 37) + "...";
  std::fprintf(stderr, "[%s%s] %zu of %zu, %zu left: %s", std::string(filled, '#').c_str(),
               std::string(Width - filled, '.').c_str(), finished, total, total - finished, name.c_str());
}

// work(i) for each of files, on every core this process may run on, a file at a time, until
// StopAdding; say(i, result) on this thread in the order of the files, under a progress bar on
// a terminal. How many files were said (fewer where stopped).
template <class Result>
size_t OnEveryCore(const std::vector<std::string>& files, const std::function<Result(size_t)>& work,
                   const std::function<void(size_t, const Result&)>& say) {
  // From here on Ctrl-C no longer ends the process: it sets StopAdding, and the work winds down
  // through the loops below.
  for (int signal : {SIGINT, SIGTERM}) std::signal(signal, StopOnSignal);
  cpu_set_t cores;
  // The affinity mask counts the cores this process is allowed, which may be fewer than the
  // machine has. hardware_concurrency may return 0 when it doesn't know, hence the max with 1.
  const unsigned coreCount = sched_getaffinity(0, sizeof cores, &cores) == 0
                                 ? static_cast<unsigned>(CPU_COUNT(&cores))
                                 : std::max(1u, std::thread::hardware_concurrency());
  std::vector<Result> results(files.size());
  // Tells a finished result from the empty one each slot starts with. Workers write done and
  // results under lock, and this thread reads them under it.
  std::vector<char> done(files.size(), 0);
  std::mutex lock;
  std::condition_variable changed;
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  size_t workersDone = 0;
  // No more threads than files. With no files no thread starts, the loop below doesn't run and 0
  // is returned.
  const size_t workerCount = std::min<size_t>(std::max(1u, coreCount), files.size());
  for (size_t w = 0; w < workerCount; ++w) {
    workers.emplace_back([&] {
      // The flag is tested before a number is taken, so each number taken is also worked through.
      // The files finished after a stop are therefore an unbroken run from the first one, and none
      // is done without being said.
      for (size_t i; !StopAdding && (i = next++) < files.size();) {
        // Done outside the lock, or the files would be worked on one after another; just storing
        // the result needs the lock.
        Result result = work(i);
        std::lock_guard<std::mutex> hold(lock);
        results[i] = std::move(result);
        done[i] = 1;
        changed.notify_one();
      }
      std::lock_guard<std::mutex> hold(lock);
      // Counted under the lock, so that the waiting thread can't check its condition and fall
      // asleep between the change and the notice.
      ++workersDone;
      changed.notify_one();
    });
  }

  const bool terminal = isatty(STDERR_FILENO);
  size_t said = 0;
  if (terminal && !files.empty()) ProgressBar(0, files.size(), PathText(files[0]));
  std::unique_lock<std::mutex> hold(lock);
  while (said < files.size()) {
    // Waits for the next file in order, not for any file: if file 1 is ready before file 0, the
    // thread goes back to sleep, and once 0 is done it says both without waiting again. The second
    // condition ends the wait after a stop, when done[said] will never be set.
    changed.wait(hold, [&] { return done[said] != 0 || workersDone == workerCount; });
    if (!done[said]) break;  // stopped
    // Goes back to the start of the line and clears it, so that what say prints doesn't run into
    // the bar.
    if (terminal) std::fputs("\r\033[K", stderr);
    say(said, results[said]);
    // Lets go of the result's memory as soon as it is said, rather than holding all of them to the
    // end.
    results[said] = Result();
    if (++said < files.size() && terminal) ProgressBar(said, files.size(), PathText(files[said]));
  }
  // Must come before the joins: a worker needs this lock to count itself out, and joining it while
  // holding the lock would wait for ever.
  hold.unlock();
  // The workers use this function's local variables by reference, so none may outlive it; a
  // std::thread destroyed without a join would also end the process.
  for (std::thread& worker : workers) worker.join();
  if (terminal) std::fputs("\r\033[K", stderr);
  return said;
}

// The last lines of an add or an import, and its exit status: 1 where anything failed or was
// left, or nothing was found.
int Summary(const int (&counts)[3], size_t left, const char* what, bool troubled) {
  if (left > 0) std::fprintf(stderr, "stopped: %zu %s%s not added\n", left, what, left == 1 ? "" : "s");
  // The slots are read as added, skipped and failed, in that order; the callers fill them by the
  // number of an AddOutcome, so the two orders have to agree.
  std::fprintf(stderr, "%d added, %d skipped, %d failed\n", counts[0], counts[1], counts[2]);
  // Skipped songs are no failure: 3 added and 2 skipped gives 0, while a single failed one gives
  // 1.
  return counts[2] > 0 || left > 0 || troubled ? 1 : 0;
}

// Adds audio and MIDI files to a song folder. Run gathers the files first, then has OnEveryCore
// make the songs in parallel and report them in order; a file that fails is counted and the rest
// go on.
struct AddCommand {
  CLI::App* Command = nullptr;
  std::vector<std::string> Paths;
  std::string Into;

  void Add(CLI::App& tool) {
    Command = tool.add_subcommand("add", "Adds songs to a game folder: each audio file (MP3, Ogg, "
                                  "Opus, FLAC, WAV) copied as it is with a chart made from its "
                                  "sound, each MIDI file's sound rendered with its chart");
    Command->add_option("AUDIO_OR_FOLDER", Paths, "Audio and MIDI files, and folders to look "
                        "through for them")->required();
    AddIntoOption(Command, Into);
  }

  int Run() const {
    const std::string folder = SongFolderFor(Into);
    // SongFolderFor has already said why, so nothing more is printed.
    if (folder.empty()) return 1;
    std::vector<std::string> problems;
    // A path that gives a problem doesn't stop the others: the files that were found are still
    // added, but the problems make Summary return 1.
    const std::vector<std::string> files = SongFilesIn(Paths, MostFilesAdded, problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "korundel-chart: %s\n", problem.c_str());
    if (files.empty()) std::fputs("korundel-chart: no song files found\n", stderr);
    int counts[3] = {0, 0, 0};
    // The first function runs on several threads at once and only reads what it shares with the
    // others; the second runs on this thread alone, so counts needs no lock.
    const size_t said = OnEveryCore<AddedSong>(
        files, [&](size_t i) { return AddSongFile(folder, files[i], &StopAdding); },
        [&](size_t i, const AddedSong& result) {
          ++counts[static_cast<int>(result.Outcome)];
          if (result.Outcome == AddOutcome::Added) std::fprintf(stderr, "added %s\n", PathText(result.Name).c_str());
          else std::fprintf(stderr, "%s %s: %s\n", result.Outcome == AddOutcome::Skipped ? "skipped" : "failed",
                            PathText(files[i]).c_str(), result.Why.c_str());
        });
    // Files not said are those a stop left undone, so their number is the difference.
    return Summary(counts, files.size() - said, "file", !problems.empty() || files.empty());
  }
};

// Adds songs from other games' charts, in the same order of steps as AddCommand. One source can
// hold several songs, so the counts are of songs, while the number left after a stop is of
// sources.
struct ImportCommand {
  CLI::App* Command = nullptr;
  std::vector<std::string> Paths;
  std::string Into;
  std::string Pack;

  void Add(CLI::App& tool) {
    Command = tool.add_subcommand("import", "Adds songs from other rhythm games' charts to a game "
                                  "folder, each in a pack: osu!mania, Quaver, StepMania, BMS, PMS "
                                  "and bmson charts, with their sound or their keysounds mixed");
    Command->add_option("PATH", Paths, "Archives (.osz, .qp), chart files (.osu, .qua, .sm, .ssc, "
                        ".bms, .bme, .bml, .pms, .bmson) and folders to look through for them")->required();
    AddIntoOption(Command, Into);
    Command->add_option("--pack", Pack, "The pack every song goes in (default: each archive's or "
                        "folder's name; a chart file's folder's)")
        ->type_name("NAME");
  }

  int Run() const {
    const std::string folder = SongFolderFor(Into);
    if (folder.empty()) return 1;
    std::vector<std::string> problems;
    const std::vector<ImportSource> sources = ImportSourcesIn(Paths, Pack, MostFilesAdded, problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "korundel-chart: %s\n", problem.c_str());
    if (sources.empty()) std::fputs("korundel-chart: no charts or archives of charts found\n", stderr);
    // One name a source, in the same order, so that an index from OnEveryCore fits both lists.
    // They serve the progress bar: an archive by its path, a folder's charts by the first of them,
    // which means a source that is no archive must have at least one chart.
    std::vector<std::string> names;
    for (const ImportSource& source : sources)
      names.push_back(source.Archive() ? source.Path : source.Path + "/" + source.Charts.front());
    int counts[3] = {0, 0, 0};
    const size_t said = OnEveryCore<std::vector<ImportedSong>>(
        names, [&](size_t i) { return ImportSongs(folder, sources[i], &StopAdding); },
        [&](size_t, const std::vector<ImportedSong>& songs) {
          for (const ImportedSong& song : songs) {
            ++counts[static_cast<int>(song.Outcome)];
            if (song.Outcome != AddOutcome::Added) {
              std::fprintf(stderr, "%s %s: %s\n", song.Outcome == AddOutcome::Skipped ? "skipped" : "failed",
                           song.From.c_str(), song.Why.c_str());
              // A song that wasn't added has its reason on the line above; the report lines are
              // for added ones.
              continue;
            }
            std::fprintf(stderr, "added %s\n", PathText(song.Name).c_str());
            for (const std::string& line : song.Report) std::fprintf(stderr, "  %s\n", line.c_str());
          }
        });
    return Summary(counts, sources.size() - said, "source", !problems.empty() || sources.empty());
  }
};

// Serves two commands, records and replay, which share the records file option. Run tells them
// apart by which of the two was parsed, so main sends both here.
struct RecordsCommand {
  CLI::App* Command = nullptr;
  CLI::App* Replay = nullptr;
  // Set before Add runs, as the help text there shows this path as the default. It may be empty,
  // which the help words as having no home folder.
  std::string File = RecordsPath();
  bool Plays = false;
  std::string Chart;
  std::string Backup;
  long long Id = 0;

  void Add(CLI::App& tool) {
    const std::string fileHelp = "The records file (default: " +
                                 (File.empty() ? std::string("none without a home folder") : File) + ")";
    Command = tool.add_subcommand("records", "Prints the best play of every chart from the "
                                  "player's records, as JSON");
    Command->add_flag("--plays", Plays, "Every play, not only the best of each chart");
    Command->add_option("--chart", Chart, "Only the plays of this chart key")->type_name("KEY");
    Command->add_option("--backup", Backup, "Copies the records into this new file instead "
                        "(safe while the game runs)")->type_name("FILE");
    Command->add_option("--records", File, fileHelp)->type_name("FILE");
    Replay = tool.add_subcommand("replay", "Plays a recorded play again with the game's play code "
                                 "and prints it as autoplay does; exits 1 if it scores otherwise");
    Replay->add_option("ID", Id, "The play's id, as records --plays gives it")->required();
    Replay->add_option("--records", File, fileHelp)->type_name("FILE");
  }

  int Run() const {
    std::string json;
    int status = 0;
    if (*Replay) status = ReplayJson(File, Id, json);
    else if (!Backup.empty()) return BackUpRecords(File, Backup);
    else status = RecordsJson(File, Plays, Chart, json);
    // The JSON is printed whatever the status: a replay that scores otherwise still shows its play
    // and then exits 1. If the output can't be written, that decides the exit code.
    if (!json.empty() && Print(json) != 0) return 1;
    return status;
  }
};

}  // namespace

// Registers the commands, parses the command line and runs the one command given. The exit code is
// 2 for a command line that can't be used, else what the command returns.
int main(int argc, char** argv) {
  CLI::App tool("Shows chart authors what the game reads from a chart file or a game folder.",
                "korundel-chart");
  // The version is joined to the name as text while compiling, so KORUNDEL_VERSION has to be a
  // quoted string.
  tool.set_version_flag("--version", "korundel-chart " KORUNDEL_VERSION);
  tool.require_subcommand(0, 1);  // none is a usage error of its own, below
  // An option given twice counts with its last value; --press and --track gather them all.
  tool.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  std::string chart;
  // A subcommand copies the tool's option defaults when it is made, so every command has to be
  // added after the line that sets them.
  CLI::App* inspect = tool.add_subcommand(
      "inspect", "Prints one chart as the game reads it, with warnings, as JSON");
  inspect->add_option("CHART_FILE", chart, "The chart file")->required();

  // The command objects live until main returns, since CLI11 keeps references to their members
  // while parsing and Run reads them afterwards.
  ListCommand list;
  list.Add(tool);
  AutoplayCommand autoplay;
  autoplay.Add(tool);
  ImportMidiCommand importMidi;
  importMidi.Add(tool);
  ImportAudioCommand importAudio;
  importAudio.Add(tool);
  RecordsCommand records;
  records.Add(tool);
  AddCommand add;
  add.Add(tool);
  ImportCommand importSongs;
  importSongs.Add(tool);

  try {
    tool.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help and --version too, with a code of success; exit prints their text to
    // standard output and returns 0.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return tool.exit(e);  // --help, --version
    std::fprintf(stderr, "korundel-chart: %s\n%s", e.what(), Usage);
    return 2;
  }
  if (tool.get_subcommands().empty()) {
    std::fprintf(stderr, "korundel-chart: a command is required: inspect, list, autoplay, "
                 "import-midi, import-audio, add, import, records or replay\n%s", Usage);
    return 2;
  }
  // A command converts to true when it was on the command line. At most one can be, so the order
  // of these tests doesn't matter.
  if (*inspect) return Print(InspectChartJson(chart));
  if (*list.Command) return list.Run();
  if (*autoplay.Command) return autoplay.Run();
  if (*records.Command || *records.Replay) return records.Run();
  if (*importAudio.Command) return importAudio.Run();
  if (*add.Command) return add.Run();
  if (*importSongs.Command) return importSongs.Run();
  // With no command ruled out above and the others tested, import-midi is what remains. A new
  // command needs its own test before this line, or it would run as import-midi.
  return importMidi.Run();
}
