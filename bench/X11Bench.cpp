// SPDX-License-Identifier: MIT
// The Linux program as a whole on a real X server (a private Xvfb), beside a
// minimal Qt 5 program (a QLabel with the knob picture that follows the
// pointer) and a minimal SDL2 program (the knob's window with the same
// picture blitted once), all in one run:
//
//  - a drag with a burst of 10,000 XTest moves: the time from the last move
//    to the final frame on the screen;
//  - a drag with a steady stream of moves at 1,000 and 8,000 moves a second:
//    the time from a move to the first frame that shows it or a later move
//    (median, 99th percentile, and the median of the first and the last
//    fifth of the stream, which tell a growing lag);
//  - start-up to the first frame on the screen, the knob and the SDL2
//    program in turn.
//
//   knob_x11_bench [--runs N] [--no-drags] [--no-startup]
//
// N is the number of start-ups of each program (default 15).
// Frames are watched with the X DAMAGE extension: each drawing operation on
// the window sends this program an event, and after the events that have
// come in, one read of the window's pixels tells which move the frame shows
// (the knob's frames are known from the headless program, the label's
// position is read off the screen). A frame counts from the damage event
// that announced it, or, when further damage came in while the pixels were
// read, from the end of that read.
//
// Options through the environment: KNOB_X11_KNOB, the knob executable to
// time (default: the one built beside this program).
#include "tests/support/HeadlessKnob.h"
#include "tests/support/X11Session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using namespace knobtest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto Timeout = 30s;
constexpr int BoxSize = 111;  // the knob's drawing area, at (PaintBoxLeft, PaintBoxTop)
constexpr int QtWidth = 1000; // the Qt program's window
constexpr int QtHeight = 234;
constexpr std::uint32_t QtBackground = 0x0000FF;
constexpr std::uint32_t RootFill = 0xFF00FF;
constexpr int BurstMoves = 10000;
constexpr double StreamSeconds = 3.0;
constexpr auto ProbeInterval = 5ms;

double Ms(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

std::uint64_t Hash(const std::vector<std::uint32_t>& Pixels) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint32_t p : Pixels) {
    h ^= p & 0xFFFFFFu;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Here() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  std::string p = path;
  return p.substr(0, p.rfind('/'));
}

// A connection of its own, for one thread.
class Connection {
public:
  explicit Connection(const std::string& Name) : Dpy(XOpenDisplay(Name.c_str())) {
    if (!Dpy) throw std::runtime_error("cannot connect to " + Name);
  }
  ~Connection() { XCloseDisplay(Dpy); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Pixels of a rectangle of Drawable, 0x00RRGGBB, top row first; empty if
  // it cannot be read (the window is gone or not on the screen).
  std::vector<std::uint32_t> Read(Drawable D, int X, int Y, int W, int H) {
    XImage* image = XGetImage(Dpy, D, X, Y, static_cast<unsigned>(W), static_cast<unsigned>(H), AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    if (!image) return pixels;
    pixels.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                       image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        std::uint32_t p = 0;
        if (plain) {
          std::memcpy(&p, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + 4 * x, 4);
        } else {
          p = static_cast<std::uint32_t>(XGetPixel(image, x, y));
        }
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)] = p & 0xFFFFFFu;
      }
    XDestroyImage(image);
    return pixels;
  }

  Display* Dpy;
};

int DamageEvent = 0;

// Damage of one drawable, reported to a connection as every drawing
// operation happens.
class Damage {
public:
  Damage(Connection& C, Drawable D) : FC(C), FDamage(XDamageCreate(C.Dpy, D, XDamageReportRawRectangles)) {
    XSync(C.Dpy, False);
  }
  ~Damage() {
    XDamageDestroy(FC.Dpy, FDamage);
    XSync(FC.Dpy, False);
  }
  Damage(const Damage&) = delete;
  Damage& operator=(const Damage&) = delete;

  // Takes the events that are there; true if one of them was damage. With
  // Wait, waits up to that long for the first.
  bool Take(std::chrono::microseconds Wait = 0us) {
    if (XEventsQueued(FC.Dpy, QueuedAfterReading) == 0 && Wait > 0us) {
      pollfd p{ConnectionNumber(FC.Dpy), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::max<std::int64_t>(1, Wait.count() / 1000)));
    }
    bool damaged = false;
    while (XEventsQueued(FC.Dpy, QueuedAfterReading) > 0) damaged |= Next();
    if (damaged) LastDamage = Clock::now();
    return damaged;
  }

  // Whether damage came in meanwhile, without reading the connection.
  bool MoreQueued() {
    bool more = false;
    while (XEventsQueued(FC.Dpy, QueuedAlready) > 0) more |= Next();
    return more;
  }

  // With the root window's substructure selected: when the first window was
  // created and mapped.
  std::optional<Clock::time_point> Created, Mapped;

  Clock::time_point LastDamage{};

private:
  // Takes one event; true if it was damage.
  bool Next() {
    XEvent e;
    XNextEvent(FC.Dpy, &e);
    if (e.type == CreateNotify && !Created) Created = Clock::now();
    if (e.type == MapNotify && !Mapped) Mapped = Clock::now();
    return e.type == DamageEvent + XDamageNotify;
  }

  Connection& FC;
  ::Damage FDamage;
};

// What a program under test shows: which move of a drag its window shows now,
// from one read of its pixels.
struct Subject {
  std::string Name;
  std::function<std::unique_ptr<ChildProcess>(const Xvfb&)> Start;
  std::string WindowName;
  tk::TPoint Press; // window coordinates of the press that starts the drag
  // Window coordinates of the pointer for move I of a drag.
  std::function<tk::TPoint(std::size_t)> MoveAt;
  std::size_t Positions; // MoveAt repeats after that many moves
  // The position index (0 to Positions - 1) that the window shows, if any.
  std::function<std::optional<std::size_t>(Connection&, Window)> Shown;
  // The window shows what the program shows once it has started.
  std::function<bool(Connection&, Window)> Ready;
};

// The watched side of a measurement: the shown frame, when it was shown.
struct Seen {
  std::optional<std::size_t> Position;
  Clock::time_point At;
};

// After damage has come in: reads what the window shows, and when.
// Damage that came in during a read came before the read's answer: the
// pixels may be newer than the damage taken before, and are read again,
// counted from the end of the read that saw that damage.
Seen Look(Connection& C, Damage& D, Window W, const Subject& S) {
  for (;;) {
    Seen seen;
    seen.Position = S.Shown(C, W);
    const auto read = Clock::now();
    if (!D.MoreQueued()) {
      seen.At = D.LastDamage;
      return seen;
    }
    D.LastDamage = read;
  }
}

// The sending side: XTest input on a connection of its own.
class Pointer {
public:
  explicit Pointer(const std::string& Name) : FC(Name) {
    int event, error, major, minor;
    if (!XTestQueryExtension(FC.Dpy, &event, &error, &major, &minor)) throw std::runtime_error("no XTest");
  }
  void Move(int X, int Y) { XTestFakeMotionEvent(FC.Dpy, DefaultScreen(FC.Dpy), X, Y, CurrentTime); }
  void Button(bool Down) { XTestFakeButtonEvent(FC.Dpy, 1, Down ? True : False, CurrentTime); }
  void Flush() { XFlush(FC.Dpy); }
  void Sync() { XSync(FC.Dpy, False); }

private:
  Connection FC;
};

struct Session {
  std::unique_ptr<Xvfb> Server;
  std::unique_ptr<X11Session> X;
  std::unique_ptr<Connection> Watch;
  std::unique_ptr<Pointer> Input;
};

// A program under test, started, with its window showing something.
struct Running {
  std::unique_ptr<ChildProcess> Program;
  Window W = 0;
  tk::TPoint Origin; // of the client area on the screen
};

Running StartShown(Session& S, const Subject& Sub) {
  Running r;
  r.Program = Sub.Start(*S.Server);
  r.W = S.X->WaitForWindow(Sub.WindowName, Timeout);
  const auto end = Clock::now() + Timeout;
  while (!Sub.Ready(*S.Watch, r.W)) {
    if (Clock::now() > end) throw std::runtime_error(Sub.Name + ": the window did not show its picture");
    std::this_thread::sleep_for(1ms);
  }
  const WindowGeometry g = S.X->Geometry(r.W);
  r.Origin = {g.X, g.Y};
  return r;
}

void Stop(Running& R) {
  R.Program->Signal(SIGTERM);
  if (!R.Program->WaitExit(Timeout)) R.Program->Signal(SIGKILL);
  R.Program->WaitExit(Timeout);
}

// Begins a drag: the pointer to the press position, the press, and a first
// move that the window shows.
void BeginDrag(Session& S, const Subject& Sub, Running& R, Damage& D) {
  S.Input->Move(R.Origin.X + Sub.Press.X, R.Origin.Y + Sub.Press.Y);
  S.Input->Button(true);
  const tk::TPoint first = Sub.MoveAt(0);
  S.Input->Move(R.Origin.X + first.X, R.Origin.Y + first.Y);
  S.Input->Sync();
  const auto end = Clock::now() + Timeout;
  while (Sub.Shown(*S.Watch, R.W) != std::optional<std::size_t>(0)) {
    if (Clock::now() > end) throw std::runtime_error(Sub.Name + ": the first move of the drag did not show");
    D.Take(1ms);
  }
}

// Ends a drag where it began, so that the next one starts from the same
// picture: the knob back at the angle it had at the press.
void EndDrag(Session& S, const Subject& Sub, Running& R) {
  S.Input->Move(R.Origin.X + Sub.Press.X, R.Origin.Y + Sub.Press.Y);
  S.Input->Sync();
  const auto end = Clock::now() + Timeout;
  while (!Sub.Ready(*S.Watch, R.W)) {
    if (Clock::now() > end) throw std::runtime_error(Sub.Name + ": the drag did not go back to where it began");
    std::this_thread::sleep_for(1ms);
  }
  S.Input->Button(false);
  S.Input->Sync();
}

double Median(std::vector<double> V) {
  if (V.empty()) return NAN;
  std::sort(V.begin(), V.end());
  return V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
}

double Percentile(std::vector<double> V, double P) {
  if (V.empty()) return NAN;
  std::sort(V.begin(), V.end());
  const auto i = static_cast<std::size_t>(std::ceil(P / 100 * static_cast<double>(V.size()))) - 1;
  return V[std::min(i, V.size() - 1)];
}

// --- a burst ------------------------------------------------------------------------

// Milliseconds from the last move of a burst to the final frame on the
// screen; the frames before it were shown while the burst went on.
double Burst(Session& S, const Subject& Sub, Running& R) {
  Damage damage(*S.Watch, R.W);
  BeginDrag(S, Sub, R, damage);
  damage.Take();
  for (int i = 1; i <= BurstMoves; ++i) {
    const tk::TPoint p = Sub.MoveAt(static_cast<std::size_t>(i));
    S.Input->Move(R.Origin.X + p.X, R.Origin.Y + p.Y);
  }
  S.Input->Sync();
  const auto last = Clock::now();
  const std::size_t final = static_cast<std::size_t>(BurstMoves) % Sub.Positions;
  const auto end = last + Timeout;
  for (;;) {
    // Damage drained right after the last move: the frame may be there already.
    if (damage.Take(10ms) || Clock::now() - last < 1ms) {
      damage.LastDamage = std::max(damage.LastDamage, last);
      const Seen seen = Look(*S.Watch, damage, R.W, Sub);
      if (seen.Position == final) {
        EndDrag(S, Sub, R);
        return Ms(seen.At - last);
      }
    }
    if (Clock::now() > end) throw std::runtime_error(Sub.Name + ": the final frame of the burst never showed");
  }
}

// --- a steady stream ----------------------------------------------------------------

struct StreamResult {
  std::vector<double> Latencies; // ms, per probe, in the order of the probes
  int Unresolved = 0;
};

StreamResult Stream(Session& S, const Subject& Sub, Running& R, double Rate) {
  Damage damage(*S.Watch, R.W);
  BeginDrag(S, Sub, R, damage);
  damage.Take();
  const auto count = static_cast<std::size_t>(Rate * StreamSeconds);
  const auto every =
      std::max<std::size_t>(1, static_cast<std::size_t>(Rate * std::chrono::duration<double>(ProbeInterval).count()));
  std::vector<Clock::time_point> sentAt(count + 1);
  std::atomic<std::size_t> sent{1}; // move 0 began the drag
  // The latest move sent at each position, for telling which move a frame shows.
  std::vector<std::atomic<std::size_t>> latestAt(Sub.Positions);
  for (auto& l : latestAt) l.store(0);

  std::thread sender([&] {
    const auto start = Clock::now();
    for (std::size_t i = 1; i <= count; ++i) {
      const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>(i - 1) / Rate));
      while (Clock::now() < due) {
      }
      const tk::TPoint p = Sub.MoveAt(i);
      S.Input->Move(R.Origin.X + p.X, R.Origin.Y + p.Y);
      S.Input->Flush();
      sentAt[i] = Clock::now();
      latestAt[i % Sub.Positions].store(i, std::memory_order_release);
      sent.store(i + 1, std::memory_order_release);
    }
  });

  StreamResult result;
  std::size_t probe = every; // the next move whose frame is waited for
  const auto end = Clock::now() +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(StreamSeconds)) + Timeout;
  while (probe <= count) {
    if (Clock::now() > end) break;
    if (!damage.Take(1ms)) continue;
    if (sent.load(std::memory_order_acquire) <= probe) continue;
    const Seen seen = Look(*S.Watch, damage, R.W, Sub);
    if (!seen.Position) continue;
    const std::size_t shows = latestAt[*seen.Position].load(std::memory_order_acquire);
    while (probe <= count && sent.load(std::memory_order_acquire) > probe && shows >= probe) {
      result.Latencies.push_back(Ms(seen.At - sentAt[probe]));
      probe += every;
    }
  }
  sender.join();
  for (; probe <= count; probe += every) ++result.Unresolved;
  EndDrag(S, Sub, R);
  return result;
}

// --- start-up -----------------------------------------------------------------------

// From starting the program to its window's creation, its mapping and its
// first frame on the screen (the window centred, showing Expected), in
// milliseconds.
struct StartTimes {
  double Created, Mapped, Frame;
};

StartTimes Startup(Session& S, const Subject& Sub, const std::vector<std::uint32_t>& Expected) {
  const Window root = DefaultRootWindow(S.Watch->Dpy);
  XSelectInput(S.Watch->Dpy, root, SubstructureNotifyMask);
  Damage damage(*S.Watch, root);
  const int x = (ScreenWidth - ClientWidth) / 2;
  const int y = (ScreenHeight - ClientHeight) / 2;
  const auto start = Clock::now();
  Running r;
  r.Program = Sub.Start(*S.Server);
  const auto end = start + Timeout;
  std::optional<double> frame;
  while (!frame) {
    if (Clock::now() > end) throw std::runtime_error(Sub.Name + ": the first frame never showed");
    if (!damage.Take(10ms)) continue;
    for (;;) {
      const bool shown = S.Watch->Read(root, x, y, ClientWidth, ClientHeight) == Expected;
      const auto read = Clock::now();
      if (damage.MoreQueued()) {
        damage.LastDamage = read;
        continue;
      }
      if (shown) frame = Ms(damage.LastDamage - start);
      break;
    }
  }
  XSelectInput(S.Watch->Dpy, root, NoEventMask);
  r.W = S.X->WaitForWindow(Sub.WindowName, Timeout);
  Stop(r);
  if (!damage.Created || !damage.Mapped) throw std::runtime_error(Sub.Name + ": its window was not seen created");
  return {Ms(*damage.Created - start), Ms(*damage.Mapped - start), *frame};
}

// --- the programs -------------------------------------------------------------------

std::string WritePicture(const std::string& Path, const std::vector<std::uint32_t>& Pixels) {
  std::ofstream out(Path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(Pixels.data()), static_cast<std::streamsize>(Pixels.size() * 4));
  if (!out) throw std::runtime_error("cannot write " + Path);
  return Path;
}

// The knob's drag: pressed at 12 o'clock, then every position inside the
// circle whose frame is a frame of its own, in a shuffled order, so that
// one move to the next turns the knob far.
struct KnobDrag {
  std::vector<tk::TPoint> Positions;                      // PaintBox1 coordinates
  std::unordered_map<std::uint64_t, std::size_t> ByFrame; // hash of the drawing area -> position
};

KnobDrag MakeKnobDrag() {
  std::vector<tk::TPoint> candidates;
  for (int y = 0; y < BoxSize; ++y)
    for (int x = 0; x < BoxSize; ++x) {
      const int dx = x - 56;
      const int dy = y - 56;
      if (dx * dx + dy * dy < 54 * 54 && dx * dx + dy * dy > 15 * 15) candidates.push_back({x, y});
    }
  std::vector<std::uint64_t> hashes(candidates.size());
  HeadlessProgram program;
  program.Step({Input::Move, 56, 1});
  program.Step({Input::Down, 56, 1});
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    program.Step({Input::Move, candidates[i].X, candidates[i].Y});
    program.Step([&program, &hashes, i] {
      const auto& screen = program.Window().Screen;
      std::vector<std::uint32_t> box;
      for (int y = 0; y < BoxSize; ++y)
        for (int x = 0; x < BoxSize; ++x)
          box.push_back(screen[static_cast<std::size_t>(PaintBoxTop + y) * ClientWidth +
                               static_cast<std::size_t>(PaintBoxLeft + x)]);
      hashes[i] = Hash(box);
    });
  }
  if (program.Run() != 0) throw std::runtime_error("the headless program failed");
  std::unordered_map<std::uint64_t, int> seen;
  for (std::uint64_t h : hashes) ++seen[h];
  KnobDrag drag;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (seen[hashes[i]] == 1) order.push_back(i);
  std::mt19937 random(13);
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t i : order) {
    drag.ByFrame[hashes[i]] = drag.Positions.size();
    drag.Positions.push_back(candidates[i]);
  }
  return drag;
}

} // namespace

int main(int argc, char** argv) {
  int runs = 15;
  bool timeDrags = true;
  bool timeStartup = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--no-drags") timeDrags = false;
    else if (a == "--no-startup") timeStartup = false;
    else {
      std::fprintf(stderr, "usage: knob_x11_bench [--runs N] [--no-drags] [--no-startup]\n");
      return 2;
    }
  }
  try {
    XInitThreads();
    const std::string here = Here();
    const char* knobEnv = std::getenv("KNOB_X11_KNOB");
    const std::string knob = knobEnv && *knobEnv ? knobEnv : here + "/../knob";
    const std::string qtLabel = here + "/knob_qt_label";
    const std::string sdlBlit = here + "/knob_sdl_blit";
    for (const std::string& p : {knob, qtLabel, sdlBlit})
      if (access(p.c_str(), X_OK) != 0) throw std::runtime_error("not found: " + p);

    std::printf("Preparing the knob's frames on the headless platform\n");
    const std::vector<std::uint32_t> first = HeadlessScreenAfter({});
    const KnobDrag drag = MakeKnobDrag();
    std::printf("  %zu positions inside the circle with frames of their own\n", drag.Positions.size());
    char folder[] = "/tmp/knob-x11-bench-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("cannot make a temporary folder");
    const std::string client = WritePicture(std::string(folder) + "/client.raw", first);
    std::vector<std::uint32_t> box;
    for (int y = 0; y < BoxSize; ++y)
      for (int x = 0; x < BoxSize; ++x)
        box.push_back(first[static_cast<std::size_t>(PaintBoxTop + y) * ClientWidth +
                            static_cast<std::size_t>(PaintBoxLeft + x)]);
    const std::string picture = WritePicture(std::string(folder) + "/knob.raw", box);
    const std::string xvfb = Xvfb::FindBinary();
    if (xvfb.empty()) throw std::runtime_error("no Xvfb program on PATH");
    Session s;
    s.Server = std::make_unique<Xvfb>(xvfb, ScreenWidth, ScreenHeight, Timeout);
    s.X = std::make_unique<X11Session>(s.Server->DisplayName());
    s.X->FillRoot(RootFill);
    s.X->MovePointerOnScreen(0, 0);
    s.Watch = std::make_unique<Connection>(s.Server->DisplayName());
    s.Input = std::make_unique<Pointer>(s.Server->DisplayName());
    int error = 0;
    if (!XDamageQueryExtension(s.Watch->Dpy, &DamageEvent, &error)) throw std::runtime_error("no DAMAGE extension");

    const std::string quiet = std::string(folder) + "/output.txt";
    Subject knobSubject{"knob",
                        [&](const Xvfb& X) { return X.Start({knob}, {}, quiet); },
                        "Form1",
                        {PaintBoxLeft + 56, PaintBoxTop + 1},
                        [&](std::size_t I) {
                          const tk::TPoint p = drag.Positions[I % drag.Positions.size()];
                          return tk::TPoint{PaintBoxLeft + p.X, PaintBoxTop + p.Y};
                        },
                        drag.Positions.size(),
                        [&](Connection& C, Window W) -> std::optional<std::size_t> {
                          const auto it =
                              drag.ByFrame.find(Hash(C.Read(W, PaintBoxLeft, PaintBoxTop, BoxSize, BoxSize)));
                          if (it == drag.ByFrame.end()) return std::nullopt;
                          return it->second;
                        },
                        [&](Connection& C, Window W) { return C.Read(W, 0, 0, ClientWidth, ClientHeight) == first; }};
    // The label's centre follows the pointer along the window's middle row;
    // positions in a shuffled order, as the knob's.
    const int labelRange = QtWidth - BoxSize + 1;
    std::vector<int> labelOrder(static_cast<std::size_t>(labelRange));
    for (int i = 0; i < labelRange; ++i) labelOrder[static_cast<std::size_t>(i)] = i;
    std::mt19937 random(17);
    std::shuffle(labelOrder.begin(), labelOrder.end(), random);
    std::vector<int> labelIndex(static_cast<std::size_t>(labelRange));
    for (std::size_t i = 0; i < labelOrder.size(); ++i)
      labelIndex[static_cast<std::size_t>(labelOrder[i])] = static_cast<int>(i);
    const int middle = QtHeight / 2;
    Subject qtSubject{"Qt 5 QLabel",
                      [&](const Xvfb& X) {
                        return X.Start({qtLabel, picture, std::to_string(BoxSize), std::to_string(BoxSize)}, {}, quiet);
                      },
                      "Form1",
                      {BoxSize / 2, middle},
                      [&](std::size_t I) {
                        return tk::TPoint{labelOrder[I % labelOrder.size()] + BoxSize / 2, middle};
                      },
                      labelOrder.size(),
                      [&](Connection& C, Window W) -> std::optional<std::size_t> {
                        // The rows of the label's middle, as many pixels as the knob's drawing area.
                        const std::vector<std::uint32_t> rows = C.Read(W, 0, middle - 6, QtWidth, 12);
                        if (rows.empty()) return std::nullopt;
                        for (int x = 0; x < QtWidth; ++x)
                          if (rows[static_cast<std::size_t>(6 * QtWidth + x)] != QtBackground)
                            return x < labelRange ? std::optional<std::size_t>(static_cast<std::size_t>(
                                                        labelIndex[static_cast<std::size_t>(x)]))
                                                  : std::nullopt;
                        return std::nullopt;
                      },
                      {}};
    qtSubject.Ready = [&](Connection& C, Window W) { return qtSubject.Shown(C, W).has_value(); };
    Subject sdlSubject{
        "SDL2 blit",
        [&](const Xvfb& X) {
          return X.Start({sdlBlit, client, std::to_string(ClientWidth), std::to_string(ClientHeight)}, {}, quiet);
        },
        "Form1",
        {},
        {},
        0,
        {},
        {}};

    // --- drags ---
    struct DragFigures {
      std::vector<double> Bursts;
      StreamResult Slow, Fast;
    };
    auto drags = [&](const Subject& Sub) {
      DragFigures f;
      Running r = StartShown(s, Sub);
      for (int i = 0; i < 5; ++i) f.Bursts.push_back(Burst(s, Sub, r));
      f.Slow = Stream(s, Sub, r, 1000);
      f.Fast = Stream(s, Sub, r, 8000);
      Stop(r);
      return f;
    };
    if (timeDrags) {
      std::printf("Drags: a burst of %d moves (5 times), then %.0f s at 1,000 and at 8,000 moves a second\n",
                  BurstMoves, StreamSeconds);
      const DragFigures knobDrags = drags(knobSubject);
      const DragFigures qtDrags = drags(qtSubject);

      auto streamLine = [](const char* Name, const StreamResult& R) {
        const std::size_t fifth = std::max<std::size_t>(1, R.Latencies.size() / 5);
        const std::vector<double> head(R.Latencies.begin(), R.Latencies.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                                      fifth, R.Latencies.size())));
        const std::vector<double> tail(
            R.Latencies.end() - static_cast<std::ptrdiff_t>(std::min(fifth, R.Latencies.size())), R.Latencies.end());
        std::printf(
            "  %-22s median %8.3f ms  p99 %8.3f ms  first fifth %8.3f ms  last fifth %8.3f ms  (%zu probes%s)\n", Name,
            Median(R.Latencies), Percentile(R.Latencies, 99), Median(head), Median(tail), R.Latencies.size(),
            R.Unresolved ? ", some never shown" : "");
      };
      for (const auto& [name, f] : {std::pair<const char*, const DragFigures&>{"knob", knobDrags},
                                    std::pair<const char*, const DragFigures&>{"Qt 5 QLabel", qtDrags}}) {
        std::printf("%s\n", name);
        std::printf("  burst: last move to final frame, median %.3f ms (runs:", Median(f.Bursts));
        for (double b : f.Bursts) std::printf(" %.3f", b);
        std::printf(")\n");
        streamLine("1,000 moves a second", f.Slow);
        streamLine("8,000 moves a second", f.Fast);
      }
      std::printf("knob / Qt: burst %.2f, 1,000/s median %.2f p99 %.2f, 8,000/s median %.2f p99 %.2f\n",
                  Median(knobDrags.Bursts) / Median(qtDrags.Bursts),
                  Median(knobDrags.Slow.Latencies) / Median(qtDrags.Slow.Latencies),
                  Percentile(knobDrags.Slow.Latencies, 99) / Percentile(qtDrags.Slow.Latencies, 99),
                  Median(knobDrags.Fast.Latencies) / Median(qtDrags.Fast.Latencies),
                  Percentile(knobDrags.Fast.Latencies, 99) / Percentile(qtDrags.Fast.Latencies, 99));
    }

    // --- start-up, interleaved ---
    if (timeStartup) {
      std::printf("Start-up to the first frame, %d runs each, in turn\n", runs);
      struct Starts {
        std::vector<double> Created, Mapped, Frame;
        void Add(const StartTimes& T) {
          Created.push_back(T.Created);
          Mapped.push_back(T.Mapped);
          Frame.push_back(T.Frame);
        }
      } knobStarts, sdlStarts;
      for (int i = 0; i < runs; ++i) {
        knobStarts.Add(Startup(s, knobSubject, first));
        sdlStarts.Add(Startup(s, sdlSubject, first));
      }
      for (const auto& [name, t] : {std::pair<const char*, const Starts&>{"knob", knobStarts},
                                    std::pair<const char*, const Starts&>{"SDL2 blit", sdlStarts}})
        std::printf("  %-10s first frame median %6.2f ms (fastest %6.2f); window created %6.2f ms, mapped %6.2f ms\n",
                    name, Median(t.Frame), *std::min_element(t.Frame.begin(), t.Frame.end()), Median(t.Created),
                    Median(t.Mapped));
      std::printf("knob / SDL2 blit: %.3f\n", Median(knobStarts.Frame) / Median(sdlStarts.Frame));
    }
    std::remove(client.c_str());
    std::remove(picture.c_str());
    std::remove(quiet.c_str());
    rmdir(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "knob_x11_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
