// SPDX-License-Identifier: MIT
// Xvfb, child processes and the X11 connection of the end-to-end tests.
#include "tests/support/X11Session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <type_traits>

// Starts programs and an Xvfb server as child processes and drives the display through Xlib,
// finding windows, reading their pixels and properties and injecting pointer input. Xvfb holds its
// server as a ChildProcess, learns the display number through a pipe and starts clients with
// DISPLAY set to it. Session calls mostly go through Impl::Checked, which relies on the
// process-wide error variables that NoteXError fills and turns an error into an exception after a
// round trip. The waiting functions poll until a steady-clock deadline passes.
extern char** environ;

namespace knobtest {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno when called, so cleanup that may change errno has to save and restore it first.
std::runtime_error SystemError(const std::string& What) {
  return std::runtime_error(What + ": " + std::strerror(errno));
}

void Pause(std::chrono::milliseconds Time) { std::this_thread::sleep_for(Time); }

// The 0x00RRGGBB value of a visual's pixel.
struct ChannelMask {
  unsigned long Mask = 0;
  int Shift = 0;
  unsigned long Max = 0;
  // Mask 0xF800, for example, gives Shift 11 and Max 31.
  explicit ChannelMask(unsigned long M) : Mask(M) {
    // A zero mask has no set bit, and the search for the lowest one below would not end.
    if (!M) return;
    while (!(M >> Shift & 1ul)) ++Shift;
    Max = M >> Shift;
  }
  std::uint32_t Value(unsigned long Pixel) const {
    if (!Max) return 0;
    const unsigned long v = (Pixel & Mask) >> Shift;
    // Adding half of Max rounds to the nearest value: with Max 31, level 16 gives (4080 + 15) / 31
    // = 132 and level 31 gives 255.
    return static_cast<std::uint32_t>((v * 255ul + Max / 2ul) / Max); // exact for 8-bit channels
  }
  // The channel's nearest level for an 8-bit value, in place.
  unsigned long Pixel(std::uint32_t Value) const { return (Value * Max + 127ul) / 255ul << Shift; }
};

// Xlib reports a server error through a process-wide handler; the calls
// below note it there and look after each round trip. Errors of another
// connection of the process (an SDL window's in the same test) are not ours.
Display* LastXErrorDisplay = nullptr;
int LastXError = 0;
// Returning from here keeps the process alive, where Xlib's default handler would end it. A later
// error overwrites an earlier one.
int NoteXError(Display* Where, XErrorEvent* Event) {
  LastXErrorDisplay = Where;
  LastXError = Event->error_code;
  return 0;
}

} // namespace

// --- ChildProcess ---------------------------------------------------------------

ChildProcess::ChildProcess(const std::vector<std::string>& Argv, const std::vector<std::string>& Environment,
                           const std::string& OutputPath) {
  if (Argv.empty()) throw std::runtime_error("No program to start");
  // Everything the child needs is made before fork: after it only calls that
  // are safe in a child of a threaded process.
  std::vector<std::string> env;
  // An inherited variable is left out when Environment names it, so the child never sees the old
  // value beside the new one.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& extra : Environment)
      if (extra.substr(0, extra.find('=')) == name) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  // An entry without '=' only removes: "LANG" drops the inherited variable, while "LANG=C"
  // replaces it.
  for (const std::string& extra : Environment)
    if (extra.find('=') != std::string::npos) env.push_back(extra);
  std::vector<char*> argv;
  // The pointers refer to the strings in Argv and env, which must stay unchanged until execve has
  // used them.
  for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0) throw SystemError("Cannot open /dev/null");
  int output = -1;
  if (!OutputPath.empty()) {
    output = open(OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0) {
      close(input);
      throw SystemError("Cannot open " + OutputPath);
    }
  }
  auto closeFiles = [&] {
    close(input);
    if (output >= 0) close(output);
  };
  int report[2]; // the child writes errno here if exec fails
  // Close-on-exec makes this pipe tell success from failure: a successful exec closes the child's
  // end and the parent reads end of file, while a failed one leaves time to send errno.
  if (pipe2(report, O_CLOEXEC) != 0) {
    closeFiles();
    throw SystemError("pipe2");
  }
  // Taken before fork so that the child can tell whether its parent is still the same process.
  const pid_t parent = getpid();
  FPid = fork();
  if (FPid < 0) {
    // The calls to close may overwrite the errno that the exception is to report.
    const int error = errno;
    close(report[0]);
    close(report[1]);
    closeFiles();
    errno = error;
    throw SystemError("fork");
  }
  if (FPid == 0) {
    close(report[0]);
    prctl(PR_SET_PDEATHSIG, SIGKILL); // a test that dies leaves nothing running
    // If the parent died before prctl took effect, no death signal will come. The child has then
    // been given another parent and ends itself.
    if (getppid() != parent) _exit(127);
    dup2(input, 0); // dup2 clears close-on-exec on the copy
    if (output >= 0) {
      dup2(output, 1);
      dup2(output, 2);
    }
    execve(argv[0], argv.data(), envp.data());
    const int error = errno;
    if (write(report[1], &error, sizeof error) < 0) _exit(127);
    _exit(127);
  }
  // While the parent held this end open, the read below would never reach end of file after a
  // successful exec.
  close(report[1]);
  closeFiles();
  int error = 0;
  ssize_t got;
  // Blocks until the child has either replaced itself or reported an error, so a constructed
  // object means that the program was really started.
  do got = read(report[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status;
    // The destructor does not run for a constructor that throws, so the failed child is reaped
    // here.
    waitpid(FPid, &status, 0);
    FPid = -1;
    errno = error;
    throw SystemError("Cannot start " + Argv[0]);
  }
}

ChildProcess::~ChildProcess() {
  // A child that is still running is killed and then waited for, so that no zombie stays behind.
  // SIGKILL also ends a child that Stop has halted.
  if (FPid > 0 && !FStatus) {
    kill(FPid, SIGKILL);
    int status;
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

// Not a pure query: when the child has ended, this reaps it and records its status in FStatus.
bool ChildProcess::Running() { return !WaitExit(std::chrono::milliseconds(0)); }

void ChildProcess::Signal(int Signal) {
  // Once the child is reaped the system may give its number to another process, so nothing is sent
  // after FStatus is set.
  if (FPid > 0 && !FStatus) kill(FPid, Signal);
}

void ChildProcess::Stop(std::chrono::milliseconds Timeout) {
  if (FPid <= 0 || FStatus) throw std::runtime_error("Cannot stop a program that has ended");
  // The signal only asks for the stop. The loop below waits until the kernel shows the process as
  // stopped, so a caller can rely on it standing still.
  kill(FPid, SIGSTOP);
  // The state letter follows the parenthesised command name in /proc/PID/stat.
  const std::string stat = "/proc/" + std::to_string(FPid) + "/stat";
  const auto end = Clock::now() + Timeout;
  for (;;) {
    std::ifstream in(stat);
    std::string text;
    std::getline(in, text);
    // The command name may itself contain parentheses, so the last one counts. In "12 (a) b) T 1"
    // the state T stands two characters after it.
    const std::size_t paren = text.rfind(')');
    if (paren != std::string::npos && paren + 2 < text.size() && (text[paren + 2] == 'T' || text[paren + 2] == 't'))
      return;
    if (Clock::now() >= end)
      throw std::runtime_error("The program did not stop within " + std::to_string(Timeout.count()) + " ms");
    Pause(std::chrono::milliseconds(1));
  }
}

void ChildProcess::Continue() {
  if (FPid > 0 && !FStatus) kill(FPid, SIGCONT);
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds Timeout) {
  // A child can be reaped only once, so later calls answer from the recorded status.
  if (FStatus) return FStatus;
  const auto end = Clock::now() + Timeout;
  for (;;) {
    int status = 0;
    // WNOHANG returns at once, and the deadline is looked at only afterwards. A timeout of zero
    // therefore still makes one check.
    const pid_t done = waitpid(FPid, &status, WNOHANG);
    if (done == FPid) {
      FStatus = status;
      return FStatus;
    }
    if (done < 0 && errno != EINTR) throw SystemError("waitpid");
    if (Clock::now() >= end) return std::nullopt;
    Pause(std::chrono::milliseconds(10));
  }
}

// Takes the raw status from waitpid, not an exit code: on Linux 256 reads as "exit status 1" and 9
// as "killed by signal 9".
std::string ChildProcess::Describe(int WaitStatus) {
  if (WIFEXITED(WaitStatus)) return "exit status " + std::to_string(WEXITSTATUS(WaitStatus));
  if (WIFSIGNALED(WaitStatus)) return "killed by signal " + std::to_string(WTERMSIG(WaitStatus));
  return "wait status " + std::to_string(WaitStatus);
}

// --- Xvfb -----------------------------------------------------------------------

std::string Xvfb::FindBinary() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry in PATH stands for the current directory.
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Starts the server with the write end of a pipe, then waits for the display number on the read
// end. Since a throwing constructor gets no destructor call, each failure path closes the
// descriptors and removes the log itself.
Xvfb::Xvfb(const std::string& Binary, int Width, int Height, std::chrono::milliseconds Timeout, int BitsPerPixel) {
  // The server writes its display number to the pipe once it accepts clients.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw SystemError("pipe2");
  // Asking for a number of 10 or more keeps the descriptor clear of 0, 1 and 2, which ChildProcess
  // replaces in the child.
  const int childEnd = fcntl(fds[1], F_DUPFD, 10); // not close-on-exec: the server inherits it
  close(fds[1]);
  if (childEnd < 0) {
    close(fds[0]);
    throw SystemError("fcntl");
  }
  char logTemplate[] = "/tmp/knob-xvfb-XXXXXX";
  // Without a log file the server still starts; its output then goes to /dev/null and ErrorOutput
  // has nothing to show.
  const int log = mkstemp(logTemplate);
  if (log >= 0) {
    FLogPath = logTemplate;
    close(log);
  }
  const std::string screen = std::to_string(Width) + "x" + std::to_string(Height) + "x" + std::to_string(BitsPerPixel);
  try {
    FServer = std::make_unique<ChildProcess>(
        std::vector<std::string>{Binary, "-displayfd", std::to_string(childEnd), "-screen", "0", screen, "-nolisten",
                                 "tcp", "-noreset"},
        std::vector<std::string>{}, FLogPath.empty() ? std::string("/dev/null") : FLogPath);
  } catch (...) {
    close(childEnd);
    close(fds[0]);
    if (!FLogPath.empty()) unlink(FLogPath.c_str());
    throw;
  }
  // With the parent's copy closed, a server that dies gives end of file at once instead of using
  // up the whole timeout.
  close(childEnd);

  std::string number;
  const auto end = Clock::now() + Timeout;
  bool done = false;
  // The number may arrive in pieces, so it is gathered a byte at a time up to the newline: "99\n"
  // becomes display ":99". Digits without the newline do not count as an answer.
  while (!done) {
    // The time left is worked out anew each round, so interruptions and single bytes do not extend
    // the timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c;
    const ssize_t got = read(fds[0], &c, 1);
    if (got == 1) {
      if (c == '\n') done = true;
      else number += c;
    } else if (got == 0 || errno != EINTR) {
      break; // the server went without telling its display
    }
  }
  close(fds[0]);
  if (!done || number.empty()) {
    std::string why = "Xvfb did not start";
    if (auto status = FServer->WaitExit(std::chrono::milliseconds(0)))
      why += " (" + ChildProcess::Describe(*status) + ")";
    else why += " within " + std::to_string(Timeout.count()) + " ms";
    // Read before the log is removed, so that the exception can carry the server's own words.
    const std::string output = ErrorOutput();
    FServer.reset();
    if (!FLogPath.empty()) unlink(FLogPath.c_str());
    throw std::runtime_error(why + (output.empty() ? "" : ": " + output));
  }
  FDisplay = ":" + number;
}

Xvfb::~Xvfb() {
  if (FServer) {
    // SIGTERM lets the server shut down in order and remove its lock and socket files. SIGKILL
    // follows only if it has not ended after ten seconds.
    FServer->Signal(SIGTERM);
    if (!FServer->WaitExit(std::chrono::seconds(10))) FServer->Signal(SIGKILL);
    FServer->WaitExit(std::chrono::seconds(10));
    FServer.reset();
  }
  if (!FLogPath.empty()) unlink(FLogPath.c_str());
}

// Ends the server abruptly, as a crash would. FServer stays, with its status recorded once the
// wait succeeds, so the destructor then has no one left to signal.
void Xvfb::Kill() {
  if (!FServer) return;
  FServer->Signal(SIGKILL);
  FServer->WaitExit(std::chrono::seconds(10));
}

std::string Xvfb::ErrorOutput() const {
  std::ifstream in(FLogPath);
  std::deque<std::string> lines;
  std::string line;
  // Keeps only the last ten lines, joined with " | " to fit in a one-line message.
  while (std::getline(in, line)) {
    lines.push_back(line);
    if (lines.size() > 10) lines.pop_front();
  }
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : " | ") + l;
  return text;
}

std::unique_ptr<ChildProcess> Xvfb::Start(const std::vector<std::string>& Argv, std::vector<std::string> Environment,
                                          const std::string& OutputPath) const {
  // ChildProcess drops the inherited DISPLAY in favour of this entry, so the program connects to
  // this server and not to the desktop's.
  Environment.push_back("DISPLAY=" + FDisplay);
  return std::make_unique<ChildProcess>(Argv, Environment, OutputPath);
}

// --- X11Session -----------------------------------------------------------------

struct X11Session::Impl {
  Display* Dpy = nullptr;
  int Screen = 0;
  ::Window Root = 0;
  // The root colour as Capture would read it, empty until FillRoot has run. WaitPainted takes
  // pixels of this colour as not yet painted.
  std::optional<std::uint32_t> RootFill;
  bool TestChecked = false;

  // False creates the atom if no client has used the name yet, so the result can be compared or
  // sent in either case.
  Atom Intern(const char* Name) { return XInternAtom(Dpy, Name, False); }

  // Runs a piece of Xlib work and the round trip after it; a server error
  // on the way becomes an exception naming What.
  template <class F> auto Checked(const char* What, F Work) {
    // Forgets errors left over from earlier calls, which would otherwise be blamed on this one.
    LastXError = 0;
    // A void result cannot be held in a variable across the round trip, so that case has its own
    // branch.
    if constexpr (std::is_void_v<decltype(Work())>) {
      Work();
      // Xlib buffers requests and errors come back later. XSync sends the requests and waits until
      // their errors have reached NoteXError.
      XSync(Dpy, False);
      Throw(What);
    } else {
      auto result = Work();
      XSync(Dpy, False);
      Throw(What);
      return result;
    }
  }
  void Throw(const char* What) {
    if (!LastXError || LastXErrorDisplay != Dpy) return;
    char text[256];
    XGetErrorText(Dpy, LastXError, text, sizeof text);
    LastXError = 0;
    throw std::runtime_error(std::string(What) + ": " + text);
  }

  void NeedTest() {
    // The answer is remembered only on success; a server without the extension is asked again, and
    // throws again, on the next call.
    if (TestChecked) return;
    int event, error, major, minor;
    if (!XTestQueryExtension(Dpy, &event, &error, &major, &minor))
      throw std::runtime_error("The X server has no XTest extension for pointer input");
    TestChecked = true;
  }

  // Gives an empty string when the property is missing, has another type or does not hold 8-bit
  // items, so callers cannot tell these cases apart.
  std::string Property(::Window W, Atom Name, Atom Type) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(Dpy, W, Name, 0, 65536, False, Type, &type, &format, &items, &after, &data) == Success &&
        data && format == 8)
      text.assign(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    return text;
  }

  std::string WmName(::Window W) {
    XTextProperty prop{};
    std::string name;
    if (XGetWMName(Dpy, W, &prop) && prop.value && prop.format == 8)
      name.assign(reinterpret_cast<const char*>(prop.value), prop.nitems);
    if (prop.value) XFree(prop.value);
    return name;
  }
};

X11Session::X11Session(const std::string& DisplayName) : F(std::make_unique<Impl>()) {
  // A null name makes Xlib take the display from DISPLAY.
  const char* name = DisplayName.empty() ? nullptr : DisplayName.c_str();
  F->Dpy = XOpenDisplay(name);
  if (!F->Dpy) {
    const char* shown = name ? name : std::getenv("DISPLAY");
    throw std::runtime_error(std::string("Cannot connect to the X display ") +
                             (shown ? shown : "(DISPLAY is not set)"));
  }
  // The handler belongs to the whole process, not to this connection, which is why Throw compares
  // the display before it reports.
  XSetErrorHandler(NoteXError);
  F->Screen = XDefaultScreen(F->Dpy);
  F->Root = XRootWindow(F->Dpy, F->Screen);
}

X11Session::~X11Session() {
  if (F->Dpy) XCloseDisplay(F->Dpy);
}

int X11Session::ScreenWidth() const { return XDisplayWidth(F->Dpy, F->Screen); }
int X11Session::ScreenHeight() const { return XDisplayHeight(F->Dpy, F->Screen); }

void X11Session::FillRoot(std::uint32_t Pixel) {
  // The colour as the screen's visual holds it (fewer bits a channel at 15
  // and 16 bits), and as Capture reads it back.
  Visual* visual = XDefaultVisual(F->Dpy, F->Screen);
  const ChannelMask red(visual->red_mask);
  const ChannelMask green(visual->green_mask);
  const ChannelMask blue(visual->blue_mask);
  const unsigned long pixel = red.Pixel(Pixel >> 16 & 0xFF) | green.Pixel(Pixel >> 8 & 0xFF) | blue.Pixel(Pixel & 0xFF);
  F->Checked("Cannot fill the root window", [&] {
    XSetWindowBackground(F->Dpy, F->Root, pixel);
    // A new background does not repaint what is already shown; clearing the window does.
    XClearWindow(F->Dpy, F->Root);
  });
  // Stores the rounded colour, not the one asked for. With 5 bits of red, 128 becomes level 16 and
  // reads back as 132; comparing with 128 would make an untouched window look painted.
  F->RootFill = red.Value(pixel) << 16 | green.Value(pixel) << 8 | blue.Value(pixel);
}

X11Session::WindowId X11Session::FindWindow(const std::string& Name) {
  const Atom netName = F->Intern("_NET_WM_NAME");
  const Atom utf8 = F->Intern("UTF8_STRING");
  // Breadth first from the root, each level from the top of the stacking
  // order: a program's top-level windows come before what lies inside them,
  // a window manager's frame before its client.
  WindowId found = 0;
  std::deque<::Window> todo{F->Root};
  while (!todo.empty() && !found) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(F->Dpy, todo.front(), &root, &parent, &children, &count) && children) {
      for (unsigned int i = count; i-- > 0 && !found;) {
        // Programs may set the older WM_NAME, the UTF-8 _NET_WM_NAME or both, so a match on either
        // is enough.
        if (F->WmName(children[i]) == Name || F->Property(children[i], netName, utf8) == Name) found = children[i];
        todo.push_back(children[i]);
      }
    }
    if (children) XFree(children);
    todo.pop_front();
  }
  // Windows that went away while we looked do not matter.
  XSync(F->Dpy, False);
  LastXError = 0;
  return found;
}

// A window that exists but is not yet viewable does not count, as its content could not be
// captured. The search starts again from the root each time, so a window that was replaced is
// still found.
X11Session::WindowId X11Session::WaitForWindow(const std::string& Name, std::chrono::milliseconds Timeout) {
  const auto end = Clock::now() + Timeout;
  for (;;) {
    if (WindowId w = FindWindow(Name)) {
      try {
        if (Viewable(w)) return w;
      } catch (const std::runtime_error&) {
        // gone again: look anew
      }
    }
    if (Clock::now() >= end)
      throw std::runtime_error("No window named \"" + Name + "\" was shown within " + std::to_string(Timeout.count()) +
                               " ms");
    Pause(std::chrono::milliseconds(50));
  }
}

// Waits in two phases under one timeout: first until some pixel differs from the root's fill, then
// until the picture stops changing.
Image X11Session::WaitPainted(WindowId Window, std::chrono::milliseconds Timeout) {
  const auto end = Clock::now() + Timeout;
  // Without a known fill there is nothing to tell an unpainted window by, so only the second phase
  // applies.
  if (F->RootFill) {
    for (;;) {
      const Image shot = Capture(Window);
      bool painted = false;
      for (std::uint32_t p : shot.Pixels)
        if (p != *F->RootFill) painted = true;
      if (painted) break;
      if (Clock::now() >= end)
        throw std::runtime_error("The window did not paint within " + std::to_string(Timeout.count()) + " ms");
      Pause(std::chrono::milliseconds(50));
    }
  }
  // The second phase gets what the first left over, never less than zero.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return WaitStable(Window, left > std::chrono::milliseconds(0) ? left : std::chrono::milliseconds(0));
}

Image X11Session::WaitStable(WindowId Window, std::chrono::milliseconds Timeout, std::chrono::milliseconds Interval,
                             int Reads) {
  const auto end = Clock::now() + Timeout;
  Image last = Capture(Window);
  // Counts equal captures in a row, the first included. With Reads 3, the pictures A, B, B, B
  // count 1, 1, 2, 3 and the last B is returned.
  int same = 1;
  while (same < Reads) {
    if (Clock::now() >= end)
      throw std::runtime_error("The window's content kept changing for " + std::to_string(Timeout.count()) + " ms");
    Pause(Interval);
    Image next = Capture(Window);
    same = next == last ? same + 1 : 1;
    last = std::move(next);
  }
  return last;
}

WindowGeometry X11Session::Geometry(WindowId Window) {
  return F->Checked("Cannot read the window's geometry", [&] {
    XWindowAttributes attributes{};
    WindowGeometry g;
    if (!XGetWindowAttributes(F->Dpy, Window, &attributes)) return g;
    ::Window child = 0;
    // A window's own position is relative to its parent, which may be a window manager's frame.
    // Translating its origin to the root gives the place on the screen that pointer input needs.
    XTranslateCoordinates(F->Dpy, Window, F->Root, 0, 0, &g.X, &g.Y, &child);
    g.Width = attributes.width;
    g.Height = attributes.height;
    return g;
  });
}

bool X11Session::Viewable(WindowId Window) {
  return F->Checked("Cannot read the window's state", [&] {
    XWindowAttributes attributes{};
    // IsViewable requires every ancestor to be mapped too, so a mapped window inside an unmapped
    // frame gives false.
    return XGetWindowAttributes(F->Dpy, Window, &attributes) && attributes.map_state == IsViewable;
  });
}

std::string X11Session::Name(WindowId Window) {
  return F->Checked("Cannot read the window's name", [&] { return F->WmName(Window); });
}

std::optional<SizeHints> X11Session::NormalHints(WindowId Window) {
  return F->Checked("Cannot read the window's size hints", [&]() -> std::optional<SizeHints> {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(F->Dpy, Window, &hints, &supplied)) return std::nullopt;
    SizeHints h;
    // The sizes mean something only where their flag is set, so callers should look at HasMinSize
    // and HasMaxSize first.
    h.HasMinSize = (hints.flags & PMinSize) != 0;
    h.HasMaxSize = (hints.flags & PMaxSize) != 0;
    h.MinWidth = hints.min_width;
    h.MinHeight = hints.min_height;
    h.MaxWidth = hints.max_width;
    h.MaxHeight = hints.max_height;
    return h;
  });
}

std::optional<Image> X11Session::Icon(WindowId Window) {
  const Atom icon = F->Intern("_NET_WM_ICON");
  return F->Checked("Cannot read the window's icon", [&]() -> std::optional<Image> {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<Image> result;
    // The length counts 32-bit units; dividing by 4 keeps the same length in bytes within a long.
    if (XGetWindowProperty(F->Dpy, Window, icon, 0, LONG_MAX / 4, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items >= 2) {
      // Xlib hands 32-bit items over as longs: width, height, then the
      // pixels of the first image row by row.
      const auto* words = reinterpret_cast<const unsigned long*>(data);
      const unsigned long width = words[0];
      const unsigned long height = words[1];
      // The limits on each side are tested before the product is used, so it stays at or below
      // 16777216 and cannot overflow. A 48 x 48 icon needs 2304 items after the two sizes.
      if (width > 0 && height > 0 && width <= 4096 && height <= 4096 && items - 2 >= width * height) {
        Image image;
        image.Width = static_cast<int>(width);
        image.Height = static_cast<int>(height);
        image.Pixels.reserve(width * height);
        for (unsigned long i = 0; i < width * height; ++i)
          image.Pixels.push_back(static_cast<std::uint32_t>(words[2 + i] & 0xFFFFFFFFul));
        result = std::move(image);
      }
    }
    if (data) XFree(data);
    return result;
  });
}

Image X11Session::Capture(WindowId Window) {
  return F->Checked("Cannot capture the window", [&] {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(F->Dpy, Window, &attributes))
      throw std::runtime_error("Cannot capture the window: it does not exist");
    // The server refuses this for a window that is unmapped or reaches past the screen's edge, so
    // tests must place it fully on the screen.
    XImage* shot = XGetImage(F->Dpy, Window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!shot) {
      // The exception skips the check at the end of Checked, so the noted error is cleared here.
      LastXError = 0;
      throw std::runtime_error("Cannot capture the window: it is not entirely on the screen or not mapped");
    }
    const ChannelMask red(attributes.visual->red_mask);
    const ChannelMask green(attributes.visual->green_mask);
    const ChannelMask blue(attributes.visual->blue_mask);
    Image image;
    image.Width = attributes.width;
    image.Height = attributes.height;
    image.Pixels.reserve(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    for (int y = 0; y < image.Height; ++y)
      for (int x = 0; x < image.Width; ++x) {
        // XGetPixel hides the image's byte order and depth; the masks then bring each channel to 8
        // bits.
        const unsigned long p = XGetPixel(shot, x, y);
        image.Pixels.push_back(red.Value(p) << 16 | green.Value(p) << 8 | blue.Value(p));
      }
    XDestroyImage(shot);
    return image;
  });
}

void X11Session::MovePointer(WindowId Window, int X, int Y) {
  // The position is read anew on each call, so the coordinates still fit after the window has
  // moved.
  const WindowGeometry g = Geometry(Window);
  MovePointerOnScreen(g.X + X, g.Y + Y);
}

void X11Session::MovePointerOnScreen(int X, int Y) {
  F->NeedTest();
  F->Checked("Cannot move the pointer", [&] { XTestFakeMotionEvent(F->Dpy, F->Screen, X, Y, CurrentTime); });
}

void X11Session::MovePointerThrough(WindowId Window, const std::vector<std::pair<int, int>>& Points) {
  F->NeedTest();
  const WindowGeometry g = Geometry(Window);
  // All points go out as one batch with a single round trip at the end, so the program can find
  // several moves waiting in its queue. The window's position is read once, before the first.
  F->Checked("Cannot move the pointer", [&] {
    for (const auto& [x, y] : Points) XTestFakeMotionEvent(F->Dpy, F->Screen, g.X + x, g.Y + y, CurrentTime);
  });
}

// The button stays down on the server until ReleaseButton is called with the same number, even
// across other calls.
void X11Session::PressButton(int Button) {
  F->NeedTest();
  F->Checked("Cannot press a button",
             [&] { XTestFakeButtonEvent(F->Dpy, static_cast<unsigned>(Button), True, CurrentTime); });
}

void X11Session::ReleaseButton(int Button) {
  F->NeedTest();
  F->Checked("Cannot release a button",
             [&] { XTestFakeButtonEvent(F->Dpy, static_cast<unsigned>(Button), False, CurrentTime); });
}

// A ClientMessage of 32-bit data about the window About.
static XEvent ClientMessageAbout(::Window About, Atom Type, long First, long Second) {
  // Starts zeroed, so the data items not set below are sent as 0.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = About;
  event.xclient.message_type = Type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = First;
  event.xclient.data.l[1] = Second;
  return event;
}

void X11Session::RequestClose(WindowId Window) {
  XEvent event = ClientMessageAbout(Window, F->Intern("WM_PROTOCOLS"), static_cast<long>(F->Intern("WM_DELETE_WINDOW")),
                                    CurrentTime);
  // An empty event mask delivers the message to the client that created the window, without the
  // window manager taking part. The program decides for itself whether to close.
  F->Checked("Cannot ask the window to close", [&] { XSendEvent(F->Dpy, Window, False, NoEventMask, &event); });
}

void X11Session::RequestCloseFromWindowManager(WindowId Window) {
  // The second number says the request comes from a pager or another tool,
  // not the program itself.
  XEvent event = ClientMessageAbout(Window, F->Intern("_NET_CLOSE_WINDOW"), CurrentTime, 2);
  F->Checked("Cannot ask the window manager to close the window",
             [&] { XSendEvent(F->Dpy, F->Root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event); });
}

void X11Session::WaitForWindowManager(std::chrono::milliseconds Timeout) {
  const Atom check = F->Intern("_NET_SUPPORTING_WM_CHECK");
  const auto end = Clock::now() + Timeout;
  for (;;) {
    const bool running = F->Checked("Cannot read the root window's properties", [&] {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      // Only the presence of the property is tested, not the window it names.
      const bool found = XGetWindowProperty(F->Dpy, F->Root, check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                            &after, &data) == Success &&
                         data && items == 1;
      if (data) XFree(data);
      return found;
    });
    if (running) return;
    if (Clock::now() >= end)
      throw std::runtime_error("No window manager ran on the display within " + std::to_string(Timeout.count()) +
                               " ms");
    Pause(std::chrono::milliseconds(20));
  }
}

void X11Session::Unmap(WindowId Window) {
  F->Checked("Cannot unmap the window", [&] { XUnmapWindow(F->Dpy, Window); });
}

void X11Session::Map(WindowId Window) {
  F->Checked("Cannot map the window", [&] { XMapWindow(F->Dpy, Window); });
}

void X11Session::Destroy(WindowId Window) {
  F->Checked("Cannot destroy the window", [&] { XDestroyWindow(F->Dpy, Window); });
}

void X11Session::KillClient(WindowId Window) {
  // Cuts the client's connection to the server without asking it, unlike RequestClose, so the
  // program sees its display fail.
  F->Checked("Cannot end the window's client", [&] { XKillClient(F->Dpy, Window); });
}

void X11Session::TakeFocusAway() {
  // With the focus on None the server discards keyboard input until a focus is set again.
  F->Checked("Cannot take the focus away", [&] { XSetInputFocus(F->Dpy, None, RevertToNone, CurrentTime); });
}

void X11Session::WaitUntilPointerIsFree(std::chrono::milliseconds Timeout) {
  const auto end = Clock::now() + Timeout;
  for (;;) {
    // The server grants a grab only while no other client holds the pointer, so trying one shows
    // whether a program has let go of its capture.
    const int result = F->Checked("Cannot grab the pointer", [&] {
      return XGrabPointer(F->Dpy, F->Root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync,
                          None, None, CurrentTime);
    });
    if (result == GrabSuccess) {
      // The trial grab must be given back at once, or this connection would itself keep the
      // pointer from the program.
      F->Checked("Cannot let the pointer go", [&] { XUngrabPointer(F->Dpy, CurrentTime); });
      return;
    }
    if (Clock::now() >= end)
      throw std::runtime_error("The pointer was still held by a program after " + std::to_string(Timeout.count()) +
                               " ms");
    Pause(std::chrono::milliseconds(20));
  }
}

} // namespace knobtest
