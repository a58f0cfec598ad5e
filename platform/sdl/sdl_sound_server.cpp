// The sound server's latency for the game's own playback stream: a private libpulse connection,
// on a thread started when asked, finds the stream of this process among the server's sink
// inputs and adds its buffer's and its sink's latency. Needs SDL2 and libpulse.
#include "platform/sdl/sdl_sound_server.h"

#include <SDL2/SDL.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/sdl_lasting.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr auto QuestionBound = std::chrono::milliseconds(300);
// A local server names itself within a few milliseconds; the game's start waits for it no longer.
constexpr auto NameBound = std::chrono::milliseconds(200);
constexpr int Asking = 1, NoServer = -1, NoFigure = -2;  // as GetSoundServerLatency returns

struct ServerState {
  bool SoundOpen = false;   // between InitSoundServer and EndSoundServer
  std::thread Question;     // the main thread's: started, joined and replaced there
  std::mutex AnswerLock;    // guards what follows, which the question's thread writes last
  bool Asked = false;       // since the sound opened
  bool Answered = false;
  long long Microseconds = -1;  // the answer; -1: no figure
};

ServerState& State() { return LastingState<ServerState>(); }

// One turn of the loop, its wait ending by the deadline; false once that is past or the loop fails.
bool Turn(pa_mainloop* loop, Steady::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Steady::now());
  if (left.count() <= 0) return false;
  return pa_mainloop_prepare(loop, static_cast<int>(left.count())) >= 0 && pa_mainloop_poll(loop) >= 0 &&
         pa_mainloop_dispatch(loop) >= 0;
}

struct Listing {
  std::string Pid;  // this process's, as the stream's properties give it
  long long Microseconds = -1;
  bool Done = false;
};

// One sink input after another, then the end (eol > 0) or a failure (eol < 0). The server fills
// in every stream's properties, among them its client's process id; a stream of ours that
// reports 0 (PipeWire's pulse server, for one) has reported nothing.
void TakeSinkInput(pa_context*, const pa_sink_input_info* input, int eol, void* data) {
  Listing& listing = *static_cast<Listing*>(data);
  if (eol != 0 || !input) {
    listing.Done = true;
    return;
  }
  const char* pid = pa_proplist_gets(input->proplist, PA_PROP_APPLICATION_PROCESS_ID);
  const pa_usec_t latency = input->buffer_usec + input->sink_usec;
  if (pid && listing.Pid == pid && latency > 0 && listing.Microseconds < 0)
    listing.Microseconds = latency < INT_MAX ? static_cast<long long>(latency) : INT_MAX;
}

// A private connection to the server behind SDL's pulseaudio driver (never starting one), ready by
// the deadline or not at all.
struct Connection {
  pa_mainloop* Loop = nullptr;
  pa_context* Context = nullptr;
  bool Ready = false;

  explicit Connection(Steady::time_point deadline, const char* name) {
    Loop = pa_mainloop_new();
    if (!Loop) return;
    Context = pa_context_new(pa_mainloop_get_api(Loop), name);
    if (!Context || pa_context_connect(Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    while (Turn(Loop, deadline)) {
      const pa_context_state_t state = pa_context_get_state(Context);
      Ready = state == PA_CONTEXT_READY;
      if (Ready || !PA_CONTEXT_IS_GOOD(state)) break;
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (Context) {
      pa_context_disconnect(Context);
      pa_context_unref(Context);
    }
    if (Loop) pa_mainloop_free(Loop);
  }

  // Turns the loop until done says so, the operation ends or the deadline passes. Left
  // unanswered, the operation never calls back once this returns.
  template <typename Done>
  void Await(pa_operation* asked, Steady::time_point deadline, Done done) {
    if (!asked) return;
    while (!done() && pa_operation_get_state(asked) == PA_OPERATION_RUNNING && Turn(Loop, deadline)) {
    }
    if (pa_operation_get_state(asked) == PA_OPERATION_RUNNING) pa_operation_cancel(asked);
    pa_operation_unref(asked);
  }
};

// Lists the sink inputs and finds ours, all by the deadline.
long long AskServer(Steady::time_point deadline) {
  Listing listing;
  listing.Pid = std::to_string(getpid());
  Connection server(deadline, "Korundel latency");
  if (server.Ready)
    server.Await(pa_context_get_sink_input_info_list(server.Context, TakeSinkInput, &listing), deadline,
                 [&] { return listing.Done; });
  return listing.Microseconds;
}

struct ServerName {
  std::string Name;
  bool Done = false;
};

void TakeServerInfo(pa_context*, const pa_server_info* info, void* data) {
  ServerName& answer = *static_cast<ServerName*>(data);
  if (info && info->server_name) answer.Name = info->server_name;
  answer.Done = true;
}

void Ask() {
  const long long microseconds = AskServer(Steady::now() + QuestionBound);
  ServerState& s = State();
  std::lock_guard lock(s.AnswerLock);
  s.Microseconds = microseconds;
  s.Answered = true;
}

// Whether the sound goes through SDL's pulseaudio driver, and so through a server to ask.
bool ThroughServer() {
  const char* driver = SDL_GetCurrentAudioDriver();
  return State().SoundOpen && driver && std::strcmp(driver, "pulseaudio") == 0;
}

}  // namespace

bool SoundServerIsPipeWire() {
  const auto deadline = Steady::now() + NameBound;
  ServerName answer;
  Connection server(deadline, "Korundel");
  if (server.Ready)
    server.Await(pa_context_get_server_info(server.Context, TakeServerInfo, &answer), deadline,
                 [&] { return answer.Done; });
  // PipeWire's pulse server calls itself "PulseAudio (on PipeWire 0.3.65)".
  return answer.Name.find("PipeWire") != std::string::npos;
}

void InitSoundServer(bool soundOpen) { State().SoundOpen = soundOpen; }

void FinishSoundServerQuestion() {
  ServerState& s = State();
  if (s.Question.joinable()) s.Question.join();
}

void EndSoundServer() {
  FinishSoundServerQuestion();
  ServerState& s = State();
  s.SoundOpen = false;
  s.Asked = false;
  s.Answered = false;
}

int GetSoundServerLatency(int askAgain, int* microseconds) {
  if (!microseconds || !ThroughServer()) return NoServer;
  ServerState& s = State();
  std::unique_lock lock(s.AnswerLock);
  if (!s.Asked || (askAgain && s.Answered)) {
    lock.unlock();
    if (s.Question.joinable()) s.Question.join();  // answered: it has ended or is ending
    s.Asked = true;
    s.Answered = false;
    try {
      s.Question = std::thread(Ask);
    } catch (const std::system_error&) {
      s.Answered = true;  // no thread to ask on: no figure
      s.Microseconds = -1;
      return NoFigure;
    }
    return Asking;
  }
  if (!s.Answered) return Asking;
  if (s.Microseconds < 0) return NoFigure;
  *microseconds = static_cast<int>(s.Microseconds);
  return 0;
}
