// SPDX-License-Identifier: MIT
#include "tests/wayland/Sway.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace knobtest {

namespace {

using Clock = std::chrono::steady_clock;

// The program Name on PATH, or empty.
std::string OnPath(const std::string& Name) {
  // With PATH unset the search falls back to the two usual system folders; an unset PATH is not an
  // error.
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry in PATH stands for the current folder, as it does in a shell: ":/usr/bin"
    // tries "./sway" before "/usr/bin/sway". The first match wins.
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + Name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// The user that runs the compositor when the tests run as root.
const passwd* CompositorUser() { return geteuid() == 0 ? getpwnam("nobody") : nullptr; }

// The bytes of the file at Path, unchanged. A file that cannot be opened gives an empty string and
// no exception, so error messages can be built from a log that was never written.
std::string Read(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The whole number after "Key": at or after From in Json.
int NumberAfter(const std::string& Json, const std::string& Key, std::size_t From) {
  // The opening quote is part of the search text, so "rect" does not match inside "window_rect".
  const std::size_t at = Json.find("\"" + Key + "\":", From);
  if (at == std::string::npos) throw std::runtime_error("No \"" + Key + "\" in the compositor's tree");
  // The 3 counts the two quotes and the colon. For Key "x" and the text "x": 412, parsing starts 4
  // characters on; stoi skips the space and stops at the comma, giving 412.
  return std::stoi(Json.substr(at + Key.size() + 3));
}

// A cursor theme "default" whose arrow (left_ptr) is one transparent pixel,
// in Folder/cursors: with the pointer's image drawn into the output (the
// headless output has no cursor plane), the screenshots show the window's
// own pixels only. Written in Xcursor's file format: a header and a table
// of one image, then the image, each number 32 bits little-endian.
void WriteInvisibleCursor(const std::string& Folder) {
  std::filesystem::create_directories(Folder + "/cursors/default/cursors");
  constexpr std::uint32_t ImageType = 0xFFFD0002u;
  constexpr std::uint32_t NominalSize = 24;
  // The offsets follow from the word count: 4 header words and 3 for the table entry make 28
  // bytes, where the image begins. Its own header is 9 words (36 bytes), then comes the pixel, so
  // the file is 17 words or 68 bytes long. A word added or removed changes these numbers too.
  const std::uint32_t words[] = {0x72756358u,
                                 16,
                                 0x10000u,
                                 1, // "Xcur", header size, version, one table entry
                                 ImageType,
                                 NominalSize,
                                 28, // the entry: an image of that size, at byte 28
                                 36,
                                 ImageType,
                                 NominalSize,
                                 1,
                                 1,
                                 1,
                                 0,
                                 0,
                                 0,  // image header, version, 1 x 1, hot spot, delay
                                 0}; // one pixel, ARGB, transparent
  std::ofstream out(Folder + "/cursors/default/cursors/left_ptr", std::ios::binary);
  for (std::uint32_t w : words) {
    // Shifting fixes the byte order whatever the host's is: 0x72756358 is written as 58 63 75 72,
    // which reads "Xcur".
    const unsigned char bytes[] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                                   static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
    out.write(reinterpret_cast<const char*>(bytes), 4);
  }
}

} // namespace

// Returns why the tests must be skipped, or an empty string when they can run. Ask it before
// making a Sway: the constructor takes the programs, and as root the user nobody, as given.
std::string Sway::Unavailable() {
  for (const char* program : {"sway", "swaymsg", "grim"})
    if (OnPath(program).empty())
      return std::string("No ") + program + " on PATH (Debian packages sway and grim): Wayland tests skipped";
  if (geteuid() == 0) {
    if (!CompositorUser())
      return "Running as root and no user nobody to run sway as (it refuses root): Wayland tests skipped";
    if (OnPath("setpriv").empty()) return "Running as root and no setpriv to run sway as nobody: Wayland tests skipped";
  }
  return {};
}

Sway::Sway(int Width, int Height, std::chrono::milliseconds Timeout, const std::vector<std::string>& Extra) {
  // mkdtemp replaces the Xs in place, hence a writable array and not a string literal.
  char folder[] = "/tmp/knob-sway-XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("Cannot make a folder for the compositor");
  FFolder = folder;
  // Null unless running as root. The pointer refers to getpwnam's static storage, which a later
  // user lookup may overwrite.
  const passwd* user = CompositorUser();
  // The runtime folder belongs to the compositor's user and to nobody else
  // (mode 0700, as Wayland wants it).
  if (user && chown(folder, user->pw_uid, user->pw_gid) != 0)
    throw std::runtime_error("Cannot give the compositor's folder to the user nobody");
  {
    // The block closes the stream, so the configuration is on disk before sway is started. Lines
    // from Extra come last and can override the settings above them.
    std::ofstream config(FFolder + "/config");
    config << "output HEADLESS-1 resolution " << Width << "x" << Height << "\n"
           << "xwayland disable\n"
           << "default_border none\n"
           << "default_floating_border none\n";
    for (const std::string& line : Extra) config << line << "\n";
  }
  // The file keeps its owner, so when sway runs as nobody it needs read permission for others,
  // whatever the umask was.
  chmod((FFolder + "/config").c_str(), 0644);
  // Has to precede the change of owner below, which walks the files that exist by then.
  WriteInvisibleCursor(FFolder);
  if (user) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FFolder + "/cursors"))
      if (chown(entry.path().c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("Cannot give the cursor theme to the user nobody");
  }
  std::vector<std::string> argv;
  // setpriv, env and sway each replace the one before by exec, so the process that FServer holds
  // becomes sway itself and signals sent to it reach the compositor. The pdeathsig option has the
  // kernel kill it should the test process die first.
  if (user)
    argv = {OnPath("setpriv"),
            "--reuid=" + std::to_string(user->pw_uid),
            "--regid=" + std::to_string(user->pw_gid),
            "--clear-groups",
            "--pdeathsig=KILL",
            "--"};
  // env -i drops the inherited environment, so nothing from the desktop session running the tests
  // steers sway. The WLR variables ask for a headless output, accept that there are no input
  // devices, and draw in software without a GPU.
  for (const std::string& a :
       {OnPath("env"), std::string("-i"), std::string("PATH=/usr/bin:/bin"), "HOME=" + FFolder,
        "XDG_RUNTIME_DIR=" + FFolder, "XCURSOR_PATH=" + FFolder + "/cursors", std::string("WLR_BACKENDS=headless"),
        std::string("WLR_LIBINPUT_NO_DEVICES=1"), std::string("WLR_RENDERER=pixman"), OnPath("sway"), std::string("-c"),
        FFolder + "/config"})
    argv.push_back(a);
  FServer = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, FFolder + "/sway.log");

  // Up once both its sockets are there and it answers a command.
  const auto end = Clock::now() + Timeout;
  for (;;) {
    if (FName.empty() || FIpcSocket.empty()) {
      for (const auto& entry : std::filesystem::directory_iterator(FFolder)) {
        const std::string name = entry.path().filename().string();
        // The lock file beside the socket has a dot in its name: "wayland-1" is taken,
        // "wayland-1.lock" is not. The bare name is enough for WAYLAND_DISPLAY, which is resolved
        // in XDG_RUNTIME_DIR, while SWAYSOCK needs the full path.
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) FName = name;
        if (name.rfind("sway-ipc.", 0) == 0) FIpcSocket = entry.path().string();
      }
    }
    if (!FName.empty() && !FIpcSocket.empty()) {
      try {
        // A socket file can exist before sway serves it, so a failed command here means another
        // round. One try may last as long as Command waits, and Timeout is looked at between
        // tries.
        Command({"-t", "get_outputs"});
        return;
      } catch (const std::runtime_error&) {
        // not yet
      }
    }
    // A server that has already ended, over a bad configuration for instance, is reported at once
    // without waiting for Timeout.
    if (!FServer->Running() || Clock::now() >= end)
      throw std::runtime_error("The compositor (sway) did not come up; its log:\n" + Log());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The server goes before the folder that holds its sockets and log. Programs handed out by Start
// belong to their callers, who should drop them first. The error code keeps remove_all from
// throwing out of a destructor.
Sway::~Sway() {
  FServer.reset();
  std::error_code ignored;
  std::filesystem::remove_all(FFolder, ignored);
}

std::string Sway::Log() const { return Read(FFolder + "/sway.log"); }

std::unique_ptr<ChildProcess> Sway::Start(const std::vector<std::string>& Argv, std::vector<std::string> Environment,
                                          const std::string& OutputPath) const {
  // FName must be known by now; the constructor calls Command only after finding both sockets. The
  // last four entries are bare names without a value: a session's WAYLAND_SOCKET would take
  // precedence over WAYLAND_DISPLAY in libwayland, and SDL_VIDEODRIVER would choose SDL's backend.
  std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + FFolder,
                                       "WAYLAND_DISPLAY=" + FName,
                                       "XCURSOR_PATH=" + FFolder + "/cursors",
                                       "XCURSOR_THEME",
                                       "DISPLAY",
                                       "SDL_VIDEODRIVER",
                                       "WAYLAND_SOCKET"};
  environment.insert(environment.end(), Environment.begin(), Environment.end());
  return std::make_unique<ChildProcess>(Argv, environment, OutputPath);
}

// Runs swaymsg to its end and returns what it wrote. A nonzero exit status, or no exit within 30
// seconds, becomes an exception carrying that text.
std::string Sway::Command(const std::vector<std::string>& Arguments) const {
  std::vector<std::string> argv{OnPath("swaymsg")};
  argv.insert(argv.end(), Arguments.begin(), Arguments.end());
  // Every call writes to this same file, so two commands must not run at once on one Sway.
  const std::string output = FFolder + "/swaymsg.out";
  std::optional<int> status;
  {
    const std::unique_ptr<ChildProcess> run = Start(argv, {"SWAYSOCK=" + FIpcSocket}, output);
    status = run->WaitExit(std::chrono::seconds(30));
  }
  std::string said = Read(output);
  if (!status || *status != 0)
    throw std::runtime_error("swaymsg " + (Arguments.empty() ? "" : Arguments.back()) + " failed: " + said);
  return said;
}

// Searches the tree as text instead of parsing it, and so depends on the order of the fields. No
// such title, or a window without a size yet, gives nullopt, which WaitForWindow takes as a reason
// to look again.
std::optional<WindowGeometry> Sway::FindWindow(const std::string& Title) const {
  const std::string tree = Command({"-t", "get_tree"});
  // A window's node holds its "rect" on the output and the client area
  // within it ("window_rect"), both before its "name".
  const std::size_t name = tree.find("\"name\": \"" + Title + "\"");
  if (name == std::string::npos) return std::nullopt;
  // Searching backwards from the name finds the nearest fields before it, those of the window's
  // own node and not of a container around it.
  const std::size_t rect = tree.rfind("\"rect\":", name);
  const std::size_t client = tree.rfind("\"window_rect\":", name);
  // A "window_rect" that stands before the "rect" would belong to another node.
  if (rect == std::string::npos || client == std::string::npos || client < rect) return std::nullopt;
  WindowGeometry g;
  // The client area is given relative to the window: a rect at x 400 with a window_rect at x 2
  // puts the client area at 402 on the output.
  g.X = NumberAfter(tree, "x", rect) + NumberAfter(tree, "x", client);
  g.Y = NumberAfter(tree, "y", rect) + NumberAfter(tree, "y", client);
  g.Width = NumberAfter(tree, "width", client);
  g.Height = NumberAfter(tree, "height", client);
  if (g.Width <= 0 || g.Height <= 0) return std::nullopt; // not mapped yet
  return g;
}

// Looks before checking the time, so a window already shown is found even with a Timeout of zero.
// A failing swaymsg is not retried; its exception passes through.
WindowGeometry Sway::WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout) const {
  const auto end = Clock::now() + Timeout;
  for (;;) {
    if (const std::optional<WindowGeometry> g = FindWindow(Title)) return *g;
    if (Clock::now() >= end)
      throw std::runtime_error("No window titled \"" + Title + "\" was shown within " +
                               std::to_string(Timeout.count()) + " ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Image Sway::Capture(const WindowGeometry& Area) const {
  const std::string path = FFolder + "/shot.ppm";
  // Without an earlier picture in the way, whatever is read below comes from this run of grim.
  std::remove(path.c_str());
  const std::string geometry = std::to_string(Area.X) + "," + std::to_string(Area.Y) + " " +
                               std::to_string(Area.Width) + "x" + std::to_string(Area.Height);
  std::optional<int> status;
  {
    const std::unique_ptr<ChildProcess> grim =
        Start({OnPath("grim"), "-t", "ppm", "-g", geometry, path}, {}, FFolder + "/grim.log");
    status = grim->WaitExit(std::chrono::seconds(30));
  }
  if (!status || *status != 0) throw std::runtime_error("grim failed: " + Read(FFolder + "/grim.log"));
  // A binary PPM: "P6", width, height, the largest value (255), one white
  // space, then red, green and blue bytes, top row first.
  const std::string ppm = Read(path);
  std::istringstream header(ppm);
  std::string magic;
  int width = 0;
  int height = 0;
  int max = 0;
  header >> magic >> width >> height >> max;
  // For the header "P6", "2 2", "255" on three lines, reading stops after 10 characters; one more
  // for the white space puts the first pixel at byte 11.
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The length check covers every index read below, up to start + 3 * count - 1. A header that
  // could not be parsed leaves max other than 255 and ends here too.
  if (magic != "P6" || max != 255 || width != Area.Width || height != Area.Height || ppm.size() < start + 3 * count)
    throw std::runtime_error("grim wrote no picture of " + geometry);
  Image image{width, height, {}};
  image.Pixels.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The step through unsigned char matters where char is signed: a byte of 0xFF would otherwise
    // widen to 0xFFFFFFFF and spill into the other channels.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(ppm[k])); };
    image.Pixels.push_back(byte(start + 3 * i) << 16 | byte(start + 3 * i + 1) << 8 | byte(start + 3 * i + 2));
  }
  return image;
}

// SIGKILL gives sway no chance to say goodbye to its clients. Waiting for its exit means that a
// caller can then watch how the program takes the loss. FServer stays set, for the destructor to
// release.
void Sway::Kill() {
  FServer->Signal(SIGKILL);
  FServer->WaitExit(std::chrono::seconds(30));
}

} // namespace knobtest
