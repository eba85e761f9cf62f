// SPDX-License-Identifier: MIT
// knobstrip: a strip of knob frames from one picture, as plugins and GUIs
// load them: the picture turned by the knob library in N steps from one
// angle to another, stacked into one PNG (or one PNG a frame), with fixed
// layers under and over the turning picture and a 2 x variant for high-DPI
// screens. knobstrip --help says how to use it; knobstrip.1 is its manual.
#include "knob.h"
#include "tools/knobstrip/Error.h"
#include "tools/knobstrip/Files.h"
#include "tools/knobstrip/Frames.h"
#include "tools/knobstrip/Png.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <shellapi.h>
#endif

namespace strip {
namespace {

constexpr const char* Version = "1.0.0";
// The pictures a frame can be made of: the library turns at most
// 8192 x 8192 frames, which no picture wider or higher than that fits.
constexpr std::int32_t MaxSide = 8192;
// 2 to the power 27 is 134217728 pixels, at 4 bytes each. Help prints the same number, so the two
// must change together.
constexpr std::uint64_t DefaultMaxPixels = std::uint64_t{1} << 27; // 512 MiB of RGBA
// Keeps a frame count times a frame's width and height far below the range of 64 bits, which the
// size checks in Run rely on, and the number in a file's name to six digits (the last frame is
// 999999).
constexpr std::int32_t MaxFrames = 1000000;

const char* const Help = R"(Usage: knobstrip [OPTION]... PICTURE OUTPUT
Turns the PNG picture PICTURE about its centre in N steps and writes the
frames as one PNG strip OUTPUT (8-bit RGBA, straight alpha), stacked
vertically unless told otherwise, or as one PNG a frame.

Frames:
  -n, --frames N        the number of frames (default 128)
      --from DEGREES    the angle of the first frame (default -135)
      --to DEGREES      the angle of the last frame (default 135)
                        Angles are clockwise; frame i of N is turned by
                        from + (to - from) x i / (N - 1) degrees.
      --frame box|whole box: each frame is the picture's own size (default);
                        whole: large enough for the whole turned picture
      --centre true|pixel
                        true: turn about the picture's true centre, between
                        the two middle pixels of an even size (default);
                        pixel: about a centre pixel, the left and upper of the
                        two middle ones of an even size
Layout:
      --layout vertical|horizontal|files
                        vertical: frames top to bottom (default); horizontal:
                        left to right; files: one PNG a frame, named OUTPUT
                        with the frame's number: knob.png gives knob-000.png,
                        knob-001.png..., and a run of # in OUTPUT's name is
                        the place of the number (knob_##.png: knob_00.png...)
Layers (PNG pictures of the picture's size, not turned):
      --under FILE      a layer under the turning picture (a shadow, a scale)
      --over FILE       a layer over it (a highlight that stays put)
High-DPI:
      --hidpi FILE      the picture at twice the size: writes OUTPUT@2x.png
                        (knob.png gives knob@2x.png) with the same frames
      --under-2x FILE, --over-2x FILE
                        the layers at twice the size (needed with --hidpi
                        where --under or --over is given)
Output:
      --max-pixels N    the largest picture read or written, in pixels
                        (default 134217728, 512 MiB of RGBA)
      --compression L   zlib's level, 0 (none, fastest) to 9 (default 6)
      --progress        a progress line on standard error (default: where
                        standard error is a terminal and the run is long)
  -q, --quiet           no progress line
  -h, --help            this help
      --version         the version of knobstrip and of the knob library

Nothing is written until every frame is made: each output is written under a
temporary name beside it and renamed into place once complete; an output
that is one of the inputs (under any name) is refused.

Exit status: 0 done; 1 a file could not be read or written, or is not a
picture knobstrip takes (not PNG, damaged, truncated, 16-bit, layers of
another size, too large); 2 wrong usage.
)";

enum class TLayout { Vertical, Horizontal, Files };

// The result of Parse. An empty string means that the option was not given. The initial values are
// the defaults that Help states, so a change here needs one there too.
struct TOptions {
  std::string Picture, Output, Under, Over, HiDpi, Under2x, Over2x;
  std::int32_t Frames = 128;
  double From = -135;
  double To = 135;
  knob_frame Frame = KNOB_FRAME_BOX;
  knob_centre Centre = KNOB_CENTRE_TRUE;
  TLayout Layout = TLayout::Vertical;
  std::uint64_t MaxPixels = DefaultMaxPixels;
  int Compression = 6;
  // Auto shows progress where standard error is a terminal, and then only after half a second;
  // Always shows it from the first frame, terminal or not.
  enum { Auto, Always, Never } Progress = Auto;
  bool Help = false;
  bool ShowVersion = false;
};

// Returns the error instead of throwing it, so that callers write throw Usage(...) and the end of
// the control flow is visible at the call.
TError Usage(const std::string& What) { return TError(ExitUsage, What + "\nTry 'knobstrip --help'."); }

// Reads the entire text or refuses it: for 12x from_chars stops at the x, so end is not the end of
// the text. Empty text and numbers too large for T come back as an error, as does a minus sign
// where T is unsigned. Low and High are both allowed.
template <class T> T Whole(const std::string& Option, const std::string& Text, T Low, T High) {
  T value{};
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (error != std::errc() || end != Text.data() + Text.size() || value < Low || value > High)
    throw Usage(Option + " takes a whole number from " + std::to_string(Low) + " to " + std::to_string(High) +
                ", not '" + Text + "'");
  return value;
}

double Degrees(const std::string& Option, const std::string& Text) {
  double value = 0;
  // from_chars reads the C locale's form whatever the locale, without a plus sign.
  const char* from = Text.data() + (Text.starts_with("+") && Text.size() > 1 && Text[1] != '-' ? 1 : 0);
  const auto [end, error] = std::from_chars(from, Text.data() + Text.size(), value);
  // from_chars also reads inf and nan, which would spoil every angle computed from them, so
  // isfinite refuses them. The plus sign is skipped above only when something other than a minus
  // follows: +90 is read as 90, while +-90 and a lone + are refused.
  if (error != std::errc() || end != Text.data() + Text.size() || !std::isfinite(value))
    throw Usage(Option + " takes an angle in degrees, such as -135 or 22.5, not '" + Text + "'");
  return value;
}

// One pass over the arguments, options and file names in any order; an option given twice keeps
// its last value. Rules that involve several options are checked after the loop, when all of them
// are known.
TOptions Parse(const std::vector<std::string>& Arguments) {
  TOptions o;
  std::vector<std::string> positional;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    std::string argument = Arguments[i];
    // A lone - and an empty argument count as file names; the empty one is refused further down.
    if (optionsEnd || argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
      continue;
    }
    // Everything after -- is a file name, which lets a name begin with a dash.
    if (argument == "--") {
      optionsEnd = true;
      continue;
    }
    std::optional<std::string> attached; // --name=value
    if (argument.starts_with("--")) {
      // Split at the first equals sign, so --under=a=b names the file a=b. Short options are not
      // split: -n=5 ends as an unknown option.
      if (const auto equals = argument.find('='); equals != std::string::npos) {
        attached = argument.substr(equals + 1);
        argument.resize(equals);
      }
    }
    // Takes the attached value, or else the next argument, and moves i on so that the loop does
    // not see that argument again. Call it once for each option. The next argument is taken
    // whatever it starts with, which is what makes --from -135 work; an attached empty value, as
    // in --from=, stays empty and does not reach for the next argument.
    const auto value = [&]() -> std::string {
      if (attached) return *attached;
      if (i + 1 >= Arguments.size()) throw Usage(argument + " needs a value");
      return Arguments[++i];
    };
    // For options without a value: --quiet=1 is refused instead of having its value dropped
    // silently. The comma in the calls below makes this check run before the option is set.
    const auto flag = [&] {
      if (attached) throw Usage(argument + " takes no value");
    };
    if (argument == "-h" || argument == "--help") flag(), o.Help = true;
    else if (argument == "--version") flag(), o.ShowVersion = true;
    else if (argument == "-n" || argument == "--frames")
      o.Frames = Whole<std::int32_t>(argument, value(), 1, MaxFrames);
    else if (argument == "--from") o.From = Degrees(argument, value());
    else if (argument == "--to") o.To = Degrees(argument, value());
    else if (argument == "--frame") {
      const std::string v = value();
      if (v == "box") o.Frame = KNOB_FRAME_BOX;
      else if (v == "whole") o.Frame = KNOB_FRAME_WHOLE;
      else throw Usage("--frame is box or whole, not '" + v + "'");
    } else if (argument == "--centre" || argument == "--center") {
      const std::string v = value();
      if (v == "true") o.Centre = KNOB_CENTRE_TRUE;
      else if (v == "pixel") o.Centre = KNOB_CENTRE_PIXEL;
      else throw Usage(argument + " is true or pixel, not '" + v + "'");
    } else if (argument == "--layout") {
      const std::string v = value();
      if (v == "vertical") o.Layout = TLayout::Vertical;
      else if (v == "horizontal") o.Layout = TLayout::Horizontal;
      else if (v == "files") o.Layout = TLayout::Files;
      else throw Usage("--layout is vertical, horizontal or files, not '" + v + "'");
    } else if (argument == "--under") o.Under = value();
    else if (argument == "--over") o.Over = value();
    else if (argument == "--hidpi") o.HiDpi = value();
    else if (argument == "--under-2x") o.Under2x = value();
    else if (argument == "--over-2x") o.Over2x = value();
    else if (argument == "--max-pixels")
      o.MaxPixels = Whole<std::uint64_t>(argument, value(), 1, std::uint64_t{1} << 40);
    else if (argument == "--compression") o.Compression = Whole<int>(argument, value(), 0, 9);
    else if (argument == "--progress") flag(), o.Progress = TOptions::Always;
    else if (argument == "-q" || argument == "--quiet") flag(), o.Progress = TOptions::Never;
    else throw Usage("unknown option '" + argument + "'");
  }
  // Help and version need no file names, so they leave before the checks on them. The loop has run
  // to its end by then, so a bad option beside --help is still reported.
  if (o.Help || o.ShowVersion) return o;
  if (positional.size() != 2)
    throw Usage(positional.size() < 2 ? "give the picture and the output: knobstrip PICTURE OUTPUT"
                                      : "too many arguments: knobstrip takes one picture and one output");
  o.Picture = positional[0];
  o.Output = positional[1];
  if (o.Picture.empty() || o.Output.empty()) throw Usage("an empty file name");
  // Without --hidpi there is no second scale to use these layers, so they are refused rather than
  // ignored.
  if (o.HiDpi.empty() && (!o.Under2x.empty() || !o.Over2x.empty()))
    throw Usage("--under-2x and --over-2x go with --hidpi");
  // True when just one of the pair is given. Both scales must show the same layers, or the strips
  // would differ; without --hidpi, --under alone is fine, hence the second condition.
  if (o.Under.empty() != o.Under2x.empty() && !o.HiDpi.empty())
    throw Usage(o.Under.empty() ? "--under-2x goes with --under"
                                : "--hidpi with --under needs the layer at twice the size too: --under-2x FILE");
  if (o.Over.empty() != o.Over2x.empty() && !o.HiDpi.empty())
    throw Usage(o.Over.empty() ? "--over-2x goes with --over"
                               : "--hidpi with --over needs the layer at twice the size too: --over-2x FILE");
  return o;
}

// OUTPUT@2x: "@2x" before the extension.
TPath HiDpiName(const TPath& Path) {
  TPath name = Path;
  name.replace_filename(PathOf(Display(Path.stem()) + "@2x" + Display(Path.extension())));
  return name;
}

// The file of frame Index of Frames: the first run of '#' in the file's
// name replaced by the number, zero-padded to the run's length; without one,
// "-" and the number, padded to the digits of the last, before the
// extension.
TPath FrameName(const TPath& Pattern, std::int32_t Index, std::int32_t Frames) {
  // Only the file's own name is searched, so a # in a folder's name stays as it is.
  const std::string file = Display(Pattern.filename());
  std::string number = std::to_string(Index);
  std::string name;
  if (const auto hash = file.find('#'); hash != std::string::npos) {
    const auto end = file.find_first_not_of('#', hash);
    const std::size_t run = (end == std::string::npos ? file.size() : end) - hash;
    // The run sets a least width, not a limit: with knob_##.png frame 7 gives knob_07.png and
    // frame 123 gives knob_123.png. Cutting the number would give two frames the same name.
    if (number.size() < run) number.insert(0, run - number.size(), '0');
    name = file.substr(0, hash) + number + (end == std::string::npos ? "" : file.substr(end));
  } else {
    // The width comes from the last index, not from the count: 128 frames end at 127, so frame 5
    // is knob-005.png, while 10 frames end at 9 and need one digit.
    const std::size_t digits = std::to_string(Frames - 1).size();
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    name = Display(Pattern.stem()) + "-" + number + Display(Pattern.extension());
  }
  TPath path = Pattern;
  path.replace_filename(PathOf(name));
  return path;
}

// A progress line on standard error: frames done of all, rewritten in place
// on a terminal, at most ten times a second, from half a second into the run
// on (at once with --progress).
class TProgress {
public:
  // The half second is counted from here, on the steady clock, which a change of the system's time
  // does not move.
  TProgress(std::int64_t Total, bool Show, bool Always)
      : FTotal(Total), FShow(Show), FAlways(Always), FTerminal(ErrorIsTerminal()),
        FStart(std::chrono::steady_clock::now()) {}
  ~TProgress() {
    // On a terminal the line is left open for rewriting, so it is ended here. This also runs when
    // an exception leaves Run, before main prints its message, which then starts on a line of its
    // own.
    if (FShown && FTerminal) std::fputc('\n', stderr);
  }
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  void Frame() { Say(++FDone, ""); }
  void Writing(const TPath& Name) { Say(FDone, ", writing " + Display(Name)); }

private:
  void Say(std::int64_t Done, const std::string& What) {
    if (!FShow) return;
    const auto now = std::chrono::steady_clock::now();
    // The message about writing once all frames are done must not fall to the ten-a-second limit,
    // since no later call would replace it while the strip is encoded. With --hidpi the first
    // strip's message comes at half the total and is limited like any other.
    const bool last = Done == FTotal && !What.empty();
    if (!FAlways && now - FStart < std::chrono::milliseconds(500)) return;
    // FLast has a meaning only once a line was shown, so FShown is tested first.
    if (FShown && !last && now - FLast < std::chrono::milliseconds(100)) return;
    FLast = now;
    FShown = true;
    // On a terminal the carriage return goes back to the start of the line and the escape sequence
    // clears what a longer earlier text left behind. Elsewhere, as in a log, each report is a line
    // of its own.
    std::fprintf(stderr, "%sknobstrip: %lld of %lld frames%s%s", FTerminal ? "\r" : "", static_cast<long long>(Done),
                 static_cast<long long>(FTotal), What.c_str(), FTerminal ? "\033[K" : "\n");
    std::fflush(stderr);
  }
  std::int64_t FTotal, FDone = 0;
  bool FShow, FAlways, FTerminal, FShown = false;
  std::chrono::steady_clock::time_point FStart, FLast;
};

void StopIfInterrupted() {
  // Throws instead of exiting, so that the destructors of the pending files run and remove the
  // temporary ones; main then sees the flag and ends the process accordingly.
  if (Interrupted()) throw TError(ExitFile, "interrupted");
}

// One scale of the run: its picture, layers and outputs.
struct TScale {
  std::string PictureName;
  TPicture Picture;
  std::optional<TPicture> Under, Over;
  // Made only after all inputs are read and their sizes compared. A pointer, because TFrames
  // cannot be copied and has no empty state.
  std::unique_ptr<TFrames> Frames;
  TPath Output;               // the strip, or the pattern of the files
  // One path for a strip, one for each frame with separate files. The full list is built first, so
  // that every path can be checked before the first file is created.
  std::vector<TPath> Outputs; // every file it writes
};

TPicture ReadPicture(const std::string& Name, std::uint64_t MaxPixels) {
  // The limit on the file grows with the limit on the pixels: 5 bytes a pixel and 64 MiB on top,
  // but at most INT_MAX. The default gives 671088640 + 67108864 = 738197504 bytes; the cap takes
  // over from about 416 million pixels.
  const std::uint64_t maxBytes = std::min<std::uint64_t>(INT_MAX, 5 * MaxPixels + (std::uint64_t{64} << 20));
  const std::vector<std::uint8_t> bytes = ReadWholeFile(PathOf(Name), maxBytes);
  return DecodePng(bytes, Name, MaxPixels, MaxSide);
}

// The sizes must match exactly: TFrames::Render steps through a layer with the picture's width and
// height, so a smaller layer would be read past its end.
void CheckLayer(const std::string& Name, const TPicture& Layer, const std::string& PictureName,
                const TPicture& Picture) {
  if (Layer.Width != Picture.Width || Layer.Height != Picture.Height)
    throw TError(ExitFile, Name + ": the layer is " + std::to_string(Layer.Width) + " x " +
                               std::to_string(Layer.Height) + " pixels; it must be the size of the picture " +
                               PictureName + ", " + std::to_string(Picture.Width) + " x " +
                               std::to_string(Picture.Height));
}

std::string Size(std::uint64_t Width, std::uint64_t Height) {
  return std::to_string(Width) + " x " + std::to_string(Height);
}

// The order matters: inputs are read and compared, then the outputs' sizes and paths are checked,
// then frames are made into temporary files, and only at the end are these renamed. Any error
// before the renaming throws and leaves existing outputs as they were.
int Run(const TOptions& o) {
  // The inputs, each read and checked before any work.
  std::vector<TScale> scales(o.HiDpi.empty() ? 1 : 2);
  // Index 0 is the picture itself, index 1 the one from --hidpi with its own layers.
  for (std::size_t s = 0; s < scales.size(); ++s) {
    TScale& scale = scales[s];
    scale.PictureName = s == 0 ? o.Picture : o.HiDpi;
    scale.Picture = ReadPicture(scale.PictureName, o.MaxPixels);
    const std::string& under = s == 0 ? o.Under : o.Under2x;
    const std::string& over = s == 0 ? o.Over : o.Over2x;
    if (!under.empty()) scale.Under = ReadPicture(under, o.MaxPixels);
    if (!over.empty()) scale.Over = ReadPicture(over, o.MaxPixels);
    if (scale.Under) CheckLayer(under, *scale.Under, scale.PictureName, scale.Picture);
    if (scale.Over) CheckLayer(over, *scale.Over, scale.PictureName, scale.Picture);
  }
  if (scales.size() == 2) {
    const TPicture& one = scales[0].Picture;
    const TPicture& two = scales[1].Picture;
    // A picture of 100 x 60 needs one of exactly 200 x 120, so that frames of both scales show the
    // same thing. The doubling is done in 64 bits and cannot overflow.
    if (std::int64_t{two.Width} != 2 * std::int64_t{one.Width} ||
        std::int64_t{two.Height} != 2 * std::int64_t{one.Height})
      throw TError(ExitFile,
                   o.HiDpi + ": the 2 x picture is " +
                       Size(static_cast<std::uint64_t>(two.Width), static_cast<std::uint64_t>(two.Height)) +
                       " pixels; it must be twice the size of " + o.Picture + ", " +
                       Size(2 * static_cast<std::uint64_t>(one.Width), 2 * static_cast<std::uint64_t>(one.Height)));
  }

  // The outputs: their sizes within the limits, none of them an input.
  const auto n = static_cast<std::uint64_t>(o.Frames);
  for (std::size_t s = 0; s < scales.size(); ++s) {
    TScale& scale = scales[s];
    // The frame's size is known only once the TFrames exists, as the library works it out for box
    // or whole, so the size checks follow it.
    scale.Frames = std::make_unique<TFrames>(scale.Picture, scale.Under ? &*scale.Under : nullptr,
                                             scale.Over ? &*scale.Over : nullptr, o.Frame, o.Centre, scale.PictureName);
    scale.Output = s == 0 ? PathOf(o.Output) : HiDpiName(PathOf(o.Output));
    const auto w = static_cast<std::uint64_t>(scale.Frames->Width());
    const auto h = static_cast<std::uint64_t>(scale.Frames->Height());
    // Only the side along which the frames are stacked grows: 128 frames of 100 x 100 make a
    // vertical strip of 100 x 12800, or 1280000 pixels. Separate files leave both sides alone, and
    // the limit then holds for each frame, not for their sum.
    const std::uint64_t outW = o.Layout == TLayout::Horizontal ? n * w : w;
    const std::uint64_t outH = o.Layout == TLayout::Vertical ? n * h : h;
    const std::string what = o.Layout == TLayout::Files ? "each frame" : "the strip";
    if (outW * outH > o.MaxPixels)
      throw TError(ExitFile, Display(scale.Output) + ": " + what + " would be " + Size(outW, outH) + " pixels (" +
                                 std::to_string(outW * outH) + "), more than the limit of " +
                                 std::to_string(o.MaxPixels) +
                                 " pixels (--max-pixels): make fewer or smaller frames, or raise the limit");
    // Each row of a PNG is preceded by one filter byte, hence 4 x outW + 1. The limit on the sides
    // is the format's own, and it also lets them fit the 32-bit integers that EncodePng is given
    // below.
    if ((4 * outW + 1) * outH > MaxEncodedRowBytes || outW > 0x7FFFFFFFu || outH > 0x7FFFFFFFu)
      throw TError(ExitFile, Display(scale.Output) + ": " + what + " would be " + Size(outW, outH) +
                                 " pixels, more than knobstrip writes into one PNG (2 GB of rows)");
    if (o.Layout == TLayout::Files)
      for (std::int32_t i = 0; i < o.Frames; ++i) {
        // The number goes in first and @2x after it, so the name for the second scale is made from
        // the finished name of the first.
        const TPath name = FrameName(PathOf(o.Output), i, o.Frames); // knob-000.png, knob-000@2x.png
        scale.Outputs.push_back(s == 0 ? name : HiDpiName(name));
      }
    else scale.Outputs.push_back(scale.Output);
  }
  // The identity of every input given, to be compared with the outputs. Comparing names would miss
  // links and spellings such as ./knob.png for knob.png.
  std::vector<std::pair<std::string, TFileId>> inputs;
  for (const std::string* name : {&o.Picture, &o.Under, &o.Over, &o.HiDpi, &o.Under2x, &o.Over2x})
    if (!name->empty())
      if (const auto id = FileId(PathOf(*name))) inputs.emplace_back(*name, *id);
  for (const TScale& scale : scales)
    for (const TPath& output : scale.Outputs) {
      // With an error code is_directory does not throw for a path it cannot look at; it returns
      // false, and creating the file reports the trouble later.
      std::error_code ignored;
      if (std::filesystem::is_directory(output, ignored))
        throw Usage(Display(output) + ": is a folder; give the name of the PNG file to write");
      // No identity means that no file is there yet, so the output cannot be an input. This has to
      // come before any file is written.
      if (const auto id = FileId(output))
        for (const auto& [name, input] : inputs)
          if (*id == input)
            throw Usage(Display(output) + ": is the input " + name +
                        (Display(output) == name ? "" : " (the same file under another name)") +
                        "; knobstrip never writes over its inputs: give another output");
    }

  // The frames, then the files: each written beside its place and renamed
  // into it once every output is complete.
  const bool show = o.Progress == TOptions::Always || (o.Progress == TOptions::Auto && ErrorIsTerminal());
  // Frames of both scales count: 128 frames with --hidpi make a total of 256.
  TProgress progress(static_cast<std::int64_t>(n * scales.size()), show, o.Progress == TOptions::Always);
  // Owns the temporary files until the end. When anything below throws, destroying this vector
  // removes those not yet committed.
  std::vector<std::unique_ptr<TPendingFile>> pending;
  for (TScale& scale : scales) {
    const TFrames& frames = *scale.Frames;
    const std::int32_t w = frames.Width();
    const std::int32_t h = frames.Height();
    if (o.Layout == TLayout::Files) {
      // One buffer serves all frames of the scale, since each is encoded before the next is
      // rendered.
      std::vector<std::uint8_t> frame(std::size_t{4} * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
      for (std::int32_t i = 0; i < o.Frames; ++i) {
        StopIfInterrupted();
        // Write closes the file before the next one is made, so a long run does not pile up open
        // descriptors, only finished files waiting for their names.
        pending.push_back(std::make_unique<TPendingFile>(scale.Outputs[static_cast<std::size_t>(i)]));
        frames.Render(FrameAngle(o.From, o.To, o.Frames, i), frame.data(), std::ptrdiff_t{4} * w);
        pending.back()->Write(EncodePng(frame.data(), w, h, std::ptrdiff_t{4} * w, o.Compression));
        progress.Frame();
      }
      continue;
    }
    // Made before this scale's frames, so that a folder that cannot be written shows up before the
    // long work.
    pending.push_back(std::make_unique<TPendingFile>(scale.Output));
    const bool vertical = o.Layout == TLayout::Vertical;
    const std::uint64_t stripW = vertical ? static_cast<std::uint64_t>(w) : n * static_cast<std::uint64_t>(w);
    const std::uint64_t stripH = vertical ? n * static_cast<std::uint64_t>(h) : static_cast<std::uint64_t>(h);
    std::vector<std::uint8_t> strip;
    // Caught here, and not left to main, so that the message can name the output and the size of
    // the strip that did not fit.
    try {
      // A 32-bit program cannot hold every strip within the limit.
      if (4 * stripW * stripH > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
      strip.resize(static_cast<std::size_t>(4 * stripW * stripH));
    } catch (const std::bad_alloc&) {
      throw TError(ExitFile,
                   Display(scale.Output) + ": not enough memory for a strip of " + Size(stripW, stripH) + " pixels");
    }
    const auto stride = static_cast<std::ptrdiff_t>(4 * stripW);
    for (std::int32_t i = 0; i < o.Frames; ++i) {
      StopIfInterrupted();
      // Stacked vertically, a frame starts h whole rows after the one before; side by side, 4 x w
      // bytes further along the same row. For frames of 64 x 64, frame 2 starts at 256 x 64 x 2 =
      // 32768 in a vertical strip and at 4 x 64 x 2 = 512 in a horizontal one.
      std::uint8_t* at = strip.data() + (vertical ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(h)
                                                  : std::size_t{4} * static_cast<std::size_t>(w)) *
                                            static_cast<std::size_t>(i);
      // The stride is the whole strip's row, so in a horizontal strip the rows of a frame step
      // over its neighbours.
      frames.Render(FrameAngle(o.From, o.To, o.Frames, i), at, stride);
      progress.Frame();
    }
    // Encoding a large strip takes time in which the count stands still, so the line says what is
    // going on.
    progress.Writing(scale.Output);
    pending.back()->Write(EncodePng(strip.data(), static_cast<std::int32_t>(stripW), static_cast<std::int32_t>(stripH),
                                    stride, o.Compression));
  }
  // The last look at the flag: from here on Run goes through all the renames without asking again,
  // so that an interruption does not split the set of outputs.
  StopIfInterrupted();
  for (const auto& file : pending) file->Commit();
  return ExitDone;
}

// The arguments without the program's name, which is why both loops start at 1.
std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
#ifdef _WIN32
  // The command line as Windows holds it, in UTF-16, and so in UTF-8 here:
  // file names in any script.
  (void)argc;
  (void)argv;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) throw TError(ExitUsage, "cannot read the command line");
  for (int i = 1; i < count; ++i) {
    // The first call only measures. With a length of -1 the text is taken up to its terminating
    // zero, and the count includes that zero: two bytes of UTF-8 give 3.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    // At least one byte even when the conversion fails and returns 0, so that taking one off the
    // size below cannot wrap around; the argument is then empty.
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
    // Drops the terminating zero, which would otherwise become part of the file name.
    text.resize(text.size() - 1);
    arguments.push_back(text);
  }
  // CommandLineToArgvW returns the pointers and the texts as one block, which the caller frees
  // with LocalFree; the texts have been copied by now.
  LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
#endif
  return arguments;
}

} // namespace
} // namespace strip

// Turns every outcome into an exit status: TError brings its own code, while running out of memory
// and other standard exceptions count as ExitFile.
int main(int argc, char** argv) {
  using namespace strip;
  try {
    const TOptions options = Parse(Arguments(argc, argv));
    if (options.Help) {
      std::fputs(Help, stdout);
      return ExitDone;
    }
    if (options.ShowVersion) {
      std::printf("knobstrip %s (knob library %s)\n", Version, knob_version());
      return ExitDone;
    }
    // Set only now, so that during parsing, help and version a signal still ends the process in
    // the ordinary way, there being no files to remove.
    CatchInterrupts();
    return Run(options);
  } catch (const TError& error) {
    // By now Run has been unwound and its temporary files are gone, so the process may end as the
    // signal would have ended it. The error's text is not printed then, whichever error it was.
    if (Interrupted()) EndAsInterrupted();
    std::fprintf(stderr, "knobstrip: %s\n", error.what());
    return error.Code();
  } catch (const std::bad_alloc&) {
    // A fixed text, so that reporting the lack of memory needs no string to be built. This handler
    // must stand before the one for std::exception, which would catch bad_alloc too.
    std::fprintf(stderr, "knobstrip: not enough memory\n");
    return ExitFile;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "knobstrip: %s\n", error.what());
    return ExitFile;
  }
}
