// SPDX-License-Identifier: MIT
// knobstrip run as a user runs it, its outputs read back and compared with
// the library's own frames (knob_render of the same picture at the same
// angles). The tool is the program KNOBSTRIP_TOOL names, by default the
// Linux tool of this build, run through KNOBSTRIP_RUNNER where that is set
// (the Wine runner, for the Windows tool); KNOBSTRIP_OTHER_TOOL, where set,
// is a second tool (the Linux one, when the first is the Windows one) whose
// outputs must be the same bytes.
#include "knob.h"
#include "tools/knobstrip/Png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// --- pictures ------------------------------------------------------------------

// A PNG file of any colour type and depth, one IDAT, rows unfiltered:
// Samples holds each row's bytes as the format packs them. Extra chunks
// (type and data) go between IHDR and IDAT.
Bytes RawPng(std::uint32_t Width, std::uint32_t Height, std::uint8_t Depth, std::uint8_t Colour,
             const std::vector<Bytes>& Rows, const std::vector<std::pair<std::string, Bytes>>& Extra = {}) {
  // The signature that begins a PNG file. The rows are not compared with Height and Width, so
  // tests can also build files whose data contradict their header.
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const std::string& Type, const Bytes& Data) {
    const auto put = [&](std::uint32_t V) {
      // PNG numbers are stored with the highest byte first, hence the shifts from 24 down to 0.
      for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(V >> s));
    };
    put(static_cast<std::uint32_t>(Data.size()));
    // Taken after the length has been written: the checksum covers the type and the data, but not
    // the length.
    const std::size_t from = out.size();
    out.insert(out.end(), Type.begin(), Type.end());
    out.insert(out.end(), Data.begin(), Data.end());
    put(static_cast<std::uint32_t>(crc32(0, out.data() + from, static_cast<uInt>(out.size() - from))));
  };
  Bytes header;
  for (const std::uint32_t v : {Width, Height})
    for (int s = 24; s >= 0; s -= 8) header.push_back(static_cast<std::uint8_t>(v >> s));
  // After depth and colour type come compression, filter method and interlace, the latter zero for
  // rows in plain order. With the two sizes that makes the 13 bytes of IHDR.
  header.insert(header.end(), {Depth, Colour, 0, 0, 0});
  chunk("IHDR", header);
  // Written in the order given, which matters to the caller: a palette has to stand before its
  // transparency.
  for (const auto& [type, data] : Extra) chunk(type, data);
  Bytes raw;
  for (const Bytes& row : Rows) {
    // Each row begins with its filter type, and 0 means that the bytes are stored as they are.
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  // compress() needs the size of the buffer in packed and puts the size used back into it. The
  // buffer starts at the upper bound and is then cut to the true length.
  uLongf packed = compressBound(static_cast<uLong>(raw.size()));
  Bytes idat(packed);
  compress(idat.data(), &packed, raw.data(), static_cast<uLong>(raw.size()));
  idat.resize(packed);
  chunk("IDAT", idat);
  chunk("IEND", {});
  return out;
}

// Straight RGBA pixels, rows 4 x Width bytes.
struct TRgba {
  std::int32_t Width = 0, Height = 0;
  Bytes Pixels;
  // Gives the four channels of a pixel to read or write. Coordinates are not checked, and the
  // pointer holds as long as Pixels isn't resized.
  std::uint8_t* At(std::int32_t X, std::int32_t Y) {
    return Pixels.data() +
           4 * (static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X));
  }
};

// A knob-like picture: an anti-aliased disc with a pointer and colour
// gradients, transparent outside, where the colour bytes are a loud red that
// must never bleed into a frame (a halo). Seed varies the colours.
TRgba Disc(std::int32_t Width, std::int32_t Height, int Seed = 0) {
  TRgba p{Width, Height, Bytes(4 * static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height))};
  // The centre lies between two pixels for an even size and on one for an odd size. For 64 x 64 it
  // is 31.5 with a radius of 31, which leaves a transparent margin.
  const double cx = (Width - 1) / 2.0, cy = (Height - 1) / 2.0, r = std::min(Width, Height) / 2.0 - 1;
  for (std::int32_t y = 0; y < Height; ++y)
    for (std::int32_t x = 0; x < Width; ++x) {
      std::uint8_t* q = p.At(x, y);
      const double d = std::hypot(x - cx, y - cy);
      // Alpha falls from 255 to 0 over the last pixel inside the radius. With r = 31, a distance
      // of 30.5 gives 127.5, stored as 127.
      const double a = std::clamp((r - d) * 255.0, 0.0, 255.0);
      // From the centre upwards, two columns wide for an even width and three for an odd one. It
      // makes the turn visible: without such a mark, frames at different angles could look much
      // alike.
      const bool pointer = std::abs(x - cx) < 1.5 && y < cy;
      // The remainders keep the gradients within a byte and below the pointer's 250. Blue has no
      // remainder and depends on the seed alone, so it fits up to a seed of 8 (90 + 160 = 250).
      q[0] = a == 0 ? 255 : static_cast<std::uint8_t>(pointer ? 250 : (x * 5 + Seed * 40) % 200);
      q[1] = a == 0 ? 0 : static_cast<std::uint8_t>(pointer ? 250 : (y * 3 + 30) % 220);
      q[2] = a == 0 ? 0 : static_cast<std::uint8_t>(pointer ? 250 : 90 + Seed * 20);
      q[3] = static_cast<std::uint8_t>(a);
    }
  return p;
}

// 8 is the depth and 6 PNG's colour type for RGBA. Pixels go in as they are, including the red of
// the transparent ones.
Bytes RgbaPng(const TRgba& P) {
  std::vector<Bytes> rows;
  for (std::int32_t y = 0; y < P.Height; ++y) {
    const auto* row = P.Pixels.data() + 4 * static_cast<std::size_t>(y) * static_cast<std::size_t>(P.Width);
    rows.emplace_back(row, row + 4 * P.Width);
  }
  return RawPng(static_cast<std::uint32_t>(P.Width), static_cast<std::uint32_t>(P.Height), 8, 6, rows);
}

// The picture in other colour types, and the RGBA that each stands for.
enum class TKind { Rgba, Rgb, Grey, GreyAlpha, Palette };
// The file for the tool and the pixels it must be read as, so that the library can be given the
// same picture without decoding.
struct TInput {
  Bytes Png;
  TRgba Rgba;
};
TInput Encoded(const TRgba& P, TKind Kind) {
  if (Kind == TKind::Rgba) return {RgbaPng(P), P};
  // A copy that is changed together with the rows: whatever a format can't store, such as alpha or
  // separate colours, is changed here in the same way.
  TRgba as = P;
  std::vector<Bytes> rows(static_cast<std::size_t>(P.Height));
  Bytes palette, alphas;
  for (std::int32_t y = 0; y < P.Height; ++y)
    for (std::int32_t x = 0; x < P.Width; ++x) {
      std::uint8_t* q = as.At(x, y);
      Bytes& row = rows[static_cast<std::size_t>(y)];
      switch (Kind) {
      case TKind::Rgb:
        // Without alpha the picture is opaque, so the red round the disc now belongs to it and
        // must appear in the frames.
        q[3] = 255;
        row.insert(row.end(), q, q + 3);
        break;
      case TKind::Grey:
      case TKind::GreyAlpha:
        // The red channel serves as the grey value; the surroundings of the disc become 255, which
        // is white where alpha is dropped.
        q[1] = q[2] = q[0];
        if (Kind == TKind::Grey) q[3] = 255;
        row.push_back(q[0]);
        if (Kind == TKind::GreyAlpha) row.push_back(q[3]);
        break;
      default: {
        // 16 levels of red and 16 of alpha: 256 entries.
        q[0] = static_cast<std::uint8_t>(q[0] / 17 * 17);
        q[1] = 40;
        q[2] = 200;
        q[3] = static_cast<std::uint8_t>(q[3] / 17 * 17);
        // The index is the level of red times 16 plus the level of alpha. Red 200 was rounded to
        // 187, level 11, and alpha 255 is level 15, so the entry is 11 * 16 + 15 = 191.
        row.push_back(static_cast<std::uint8_t>(q[0] / 17 * 16 + q[3] / 17));
      }
      }
    }
  if (Kind == TKind::Palette) {
    // The table undoes that index: entry 191 has red 191 / 16 * 17 = 187 and alpha 191 % 16 * 17 =
    // 255, exactly the values kept in the RGBA copy.
    for (int i = 0; i < 256; ++i) {
      palette.insert(palette.end(), {static_cast<std::uint8_t>(i / 16 * 17), 40, 200});
      alphas.push_back(static_cast<std::uint8_t>(i % 16 * 17));
    }
    return {RawPng(static_cast<std::uint32_t>(P.Width), static_cast<std::uint32_t>(P.Height), 8, 3, rows,
                   {{"PLTE", palette}, {"tRNS", alphas}}),
            as};
  }
  // PNG's colour types: 2 for RGB, 0 for grey and 4 for grey with alpha.
  const std::uint8_t colour = Kind == TKind::Rgb ? 2 : Kind == TKind::Grey ? 0 : 4;
  return {RawPng(static_cast<std::uint32_t>(P.Width), static_cast<std::uint32_t>(P.Height), 8, colour, rows), as};
}

// --- the library's frames ----------------------------------------------------------

double AngleOf(double From, double To, int Frames, int I) {
  // Both end angles are included, so there is one step fewer than frames. Five frames from 10.5 to
  // -80 are 22.625 degrees apart and frame 1 is at -12.125. A single frame takes From, which also
  // avoids dividing by zero.
  const double degrees = Frames > 1 ? From + (To - From) * I / (Frames - 1) : From;
  return degrees * 3.141592653589793 / 180;
}

// The library's frame of a straight RGBA picture, straight.
struct TLibrary {
  knob_picture* Picture = nullptr;
  knob_frame Frame;
  std::int32_t Width = 0, Height = 0, OffsetX = 0, OffsetY = 0;
  TLibrary(const TRgba& P, knob_frame F, knob_centre C) : Frame(F) {
    // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor doesn't
    // allow that. A failure is recorded and the test continues.
    EXPECT_EQ(
        knob_picture_create(P.Pixels.data(), P.Width, P.Height, 4 * P.Width, KNOB_ALPHA_STRAIGHT, nullptr, C, &Picture),
        KNOB_OK)
        << knob_last_error();
    EXPECT_EQ(knob_frame_size(Picture, F, &Width, &Height, &OffsetX, &OffsetY), KNOB_OK);
  }
  ~TLibrary() { knob_picture_destroy(Picture); }
  // A copy would hold the same pointer, and the picture would be destroyed twice.
  TLibrary(const TLibrary&) = delete;
  TLibrary& operator=(const TLibrary&) = delete;
  Bytes Render(double Angle) const {
    // Sized by the library's frame and not by the picture, since the two can differ for whole
    // frames. The last argument below is the length of a row in bytes.
    Bytes frame(4 * static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
    EXPECT_EQ(knob_render(Picture, Angle, Frame, frame.data(), 4 * Width), KNOB_OK);
    return frame;
  }
};

// --- running the tool --------------------------------------------------------------

std::string Environment(const char* Name) {
  // getenv() gives null for an unset variable, from which a string must not be made. Unset and
  // empty are the same to the callers.
  const char* value = std::getenv(Name);
  return value ? value : "";
}

// The runner comes first and receives the tool as its argument. Each is one word of the command,
// so neither variable can carry options of its own.
std::vector<std::string> Tool() {
  std::vector<std::string> command;
  if (!Environment("KNOBSTRIP_RUNNER").empty()) command.push_back(Environment("KNOBSTRIP_RUNNER"));
  command.push_back(Environment("KNOBSTRIP_TOOL").empty() ? KNOBSTRIP_DEFAULT_TOOL : Environment("KNOBSTRIP_TOOL"));
  return command;
}
// An empty list means that there is no second tool. It is started directly, without the runner.
std::vector<std::string> OtherTool() {
  if (Environment("KNOBSTRIP_OTHER_TOOL").empty()) return {};
  return {Environment("KNOBSTRIP_OTHER_TOOL")};
}
bool UnderWine() { return !Environment("KNOBSTRIP_RUNNER").empty(); }

// Between single quotes the shell expands nothing, so spaces and the #### of a file pattern pass
// unchanged. A single quote closes the string, is added escaped and opens it again: it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& Word) {
  std::string q = "'";
  for (const char c : Word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Code stays -1 when the command did not end by exiting, so it can't be mistaken for one of the
// tool's codes.
struct TRun {
  int Code = -1;
  std::string Error; // what it wrote to standard error
};

// Gives an empty vector for a file that isn't there, which RunTool and Decode pass on without
// complaint.
Bytes ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Opening for output empties a file of that name first, so a shorter content leaves no old tail.
void WriteFile(const fs::path& Path, const Bytes& Data) {
  std::ofstream out(Path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

TRun RunTool(const std::vector<std::string>& Command, const std::vector<std::string>& Arguments,
             const fs::path& ErrorFile) {
  std::string line;
  for (const std::string& word : Command) line += Quoted(word) + " ";
  for (const std::string& word : Arguments) line += Quoted(word) + " ";
  // Standard input is empty, so the tool can't wait for it, and standard error goes to a file,
  // which is read back once the command has ended.
  line += "</dev/null >/dev/null 2>" + Quoted(ErrorFile.string());
  const int status = std::system(line.c_str());
  TRun run;
  // system() returns a wait status, not the exit code; the code is valid only if the process
  // exited.
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes error = ReadFile(ErrorFile);
  run.Error.assign(error.begin(), error.end());
  return run;
}

// A missing file arrives at the decoder as no bytes at all. The path goes along as text.
strip::TPicture Decode(const fs::path& Path) {
  const Bytes png = ReadFile(Path);
  return strip::DecodePng(png, Path.string(), std::uint64_t{1} << 30, 1 << 30);
}

// Frame I of a strip of frames W x H, straight RGBA, as the tool wrote it.
Bytes FrameOf(const strip::TPicture& Strip, std::int32_t W, std::int32_t H, int I, bool Horizontal) {
  Bytes frame;
  for (std::int32_t y = 0; y < H; ++y) {
    // Frames follow one another downwards or to the right. Frame 2 of 64 x 64 pixels starts at row
    // 128 in a vertical strip and at column 128 in a horizontal one. Nothing is checked here, so
    // the strip must be large enough.
    const std::size_t row = static_cast<std::size_t>(Horizontal ? y : I * H + y);
    const std::size_t column = static_cast<std::size_t>(Horizontal ? I * W : 0);
    const auto* at = Strip.Pixels.data() + 4 * (row * static_cast<std::size_t>(Strip.Width) + column);
    frame.insert(frame.end(), at, at + 4 * W);
  }
  return frame;
}

// The first differing pixel of two frames, for a message.
std::string FirstDifference(const Bytes& Got, const Bytes& Want, std::int32_t Width) {
  // Sizes are compared first because the loop reads Want by the indices of Got. Equal frames give
  // an empty text.
  if (Got.size() != Want.size()) return "sizes " + std::to_string(Got.size()) + " and " + std::to_string(Want.size());
  for (std::size_t i = 0; i < Got.size(); ++i)
    if (Got[i] != Want[i]) {
      // Four bytes make a pixel. With a width of 20, byte 173 is channel 1 of pixel 43, which is
      // (3, 2).
      const std::size_t pixel = i / 4;
      return "pixel (" + std::to_string(pixel % static_cast<std::size_t>(Width)) + ", " +
             std::to_string(pixel / static_cast<std::size_t>(Width)) + ") channel " + std::to_string(i % 4) + ": " +
             std::to_string(Got[i]) + " instead of " + std::to_string(Want[i]);
    }
  return "";
}

// Each test works in a folder of its own, empty at the start.
class Knobstrip : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Tests with parameters have slashes in their names, which would make nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    Dir = fs::absolute("knobstrip-work") / name;
    // Clears what an earlier run left, so Listing() shows what this run made. Nothing is deleted
    // afterwards.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  fs::path In(const std::string& Name) const { return Dir / Name; }
  // Writes an input and gives its path as text, so the call can stand inside a list of arguments.
  std::string Put(const std::string& Name, const Bytes& Data) const {
    WriteFile(Dir / Name, Data);
    return (Dir / Name).string();
  }
  TRun Run(const std::vector<std::string>& Arguments) const { return RunTool(Tool(), Arguments, ErrorFile()); }
  // Beside the test's folder, not in it; otherwise it would turn up in Listing() and upset the
  // checks for leftover files.
  fs::path ErrorFile() const { return Dir.parent_path() / (Dir.filename().string() + ".stderr"); }
  // The names in the folder.
  std::set<std::string> Listing() const {
    // A set, because the order in which a folder is listed is not defined.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir)) names.insert(entry.path().filename().string());
    return names;
  }
  fs::path Dir;
};

// --- the strips ------------------------------------------------------------------

struct TStripCase {
  const char* Name;
  std::int32_t Width, Height;
  TKind Kind;
  std::vector<std::string> Options;
  int Frames;
  double From, To;
  knob_frame Frame;
  knob_centre Centre;
  bool Horizontal;
};

// The first case gives no options and so pins the defaults: 128 frames from -135 to 135 degrees,
// one below the other. The others vary format, layout, size and the spelling of numbers. Names
// become test names, so they keep to letters, digits and underscores.
const TStripCase StripCases[] = {
    {"defaults_128_frames_vertical_of_an_even_rgba_picture",
     64,
     64,
     TKind::Rgba,
     {},
     128,
     -135,
     135,
     KNOB_FRAME_BOX,
     KNOB_CENTRE_TRUE,
     false},
    {"horizontal_full_turn_of_an_odd_rgb_picture",
     37,
     29,
     TKind::Rgb,
     {"--layout", "horizontal", "-n", "9", "--from", "0", "--to=360"},
     9,
     0,
     360,
     KNOB_FRAME_BOX,
     KNOB_CENTRE_TRUE,
     true},
    {"whole_frames_about_the_centre_pixel_of_grey_with_alpha",
     40,
     30,
     TKind::GreyAlpha,
     {"--frame", "whole", "--centre", "pixel", "--frames", "5", "--from", "10.5", "--to", "-80"},
     5,
     10.5,
     -80,
     KNOB_FRAME_WHOLE,
     KNOB_CENTRE_PIXEL,
     false},
    {"one_frame_of_a_palette_picture_with_transparency",
     20,
     31,
     TKind::Palette,
     {"-n", "1", "--from", "45"},
     1,
     45,
     135,
     KNOB_FRAME_BOX,
     KNOB_CENTRE_TRUE,
     false},
    {"grey_without_alpha_box_frames_about_the_centre_pixel",
     30,
     30,
     TKind::Grey,
     {"-n", "7", "--centre", "pixel", "--from", "-1e-300", "--to", "+90"},
     7,
     -1e-300,
     90,
     KNOB_FRAME_BOX,
     KNOB_CENTRE_PIXEL,
     false},
};

// Found by GoogleTest when it prints a parameter; without it the message would be a dump of the
// structure's bytes.
void PrintTo(const TStripCase& C, std::ostream* Out) { *Out << C.Name; }

class Strips : public Knobstrip, public ::testing::WithParamInterface<TStripCase> {};

TEST_P(Strips, EachFrameIsTheLibrarysFrameAtItsAngle) {
  const TStripCase& c = GetParam();
  // Only the colour type and the size vary, since the disc is the same drawing for each case.
  const TInput input = Encoded(Disc(c.Width, c.Height), c.Kind);
  std::vector<std::string> arguments = c.Options;
  arguments.push_back(Put("knob.png", input.Png));
  arguments.push_back(In("strip.png").string());
  const TRun run = Run(arguments);
  ASSERT_EQ(run.Code, 0) << run.Error;
  EXPECT_EQ(run.Error, ""); // no progress line where standard error is a file

  // The library gets the pixels the file stands for, not the original disc, because some formats
  // change them.
  const TLibrary library(input.Rgba, c.Frame, c.Centre);
  const strip::TPicture strip = Decode(In("strip.png"));
  // These must hold before frames are cut out, as FrameOf() would otherwise read beyond the
  // pixels.
  ASSERT_EQ(strip.Width, c.Horizontal ? c.Frames * library.Width : library.Width);
  ASSERT_EQ(strip.Height, c.Horizontal ? library.Height : c.Frames * library.Height);
  for (int i = 0; i < c.Frames; ++i) {
    const Bytes want = library.Render(AngleOf(c.From, c.To, c.Frames, i));
    const Bytes got = FrameOf(strip, library.Width, library.Height, i, c.Horizontal);
    // Bytes must be equal, with no tolerance. ASSERT stops at the first wrong frame, whose first
    // differing pixel is named.
    ASSERT_EQ(got, want) << "frame " << i << ": " << FirstDifference(got, want, library.Width);
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"knob.png", "strip.png"})); // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Cases, Strips, ::testing::ValuesIn(StripCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- the layers -------------------------------------------------------------------

// The premultiplied over of the documented rule.
std::uint8_t OverChannel(int Top, int Bottom, int TopAlpha) {
  // The 127 rounds to nearest. Top 100 with alpha 128 over 200 gives 100 + (200 * 127 + 127) / 255
  // = 200. The sum stays within 255 because a premultiplied channel is at most its alpha. Alpha
  // itself follows the same rule.
  return static_cast<std::uint8_t>(Top + (Bottom * (255 - TopAlpha) + 127) / 255);
}

TEST_F(Knobstrip, LayersLieUnderAndOverEveryFrameUnturned) {
  const std::int32_t side = 36;
  const TRgba picture = Disc(side, side);
  // Under: an opaque dark plate. Over: a half-transparent white highlight in
  // the upper left, and an opaque mark of 3 x 3 pixels at (26, 6).
  TRgba under{side, side, Bytes(4 * side * side)};
  TRgba over{side, side, Bytes(4 * side * side)};
  for (std::int32_t y = 0; y < side; ++y)
    for (std::int32_t x = 0; x < side; ++x) {
      std::uint8_t* u = under.At(x, y);
      // The green depends on the row, so a plate that was turned or shifted vertically would be
      // noticed.
      u[0] = 20, u[1] = static_cast<std::uint8_t>(30 + y), u[2] = 60, u[3] = 255;
      std::uint8_t* o = over.At(x, y);
      const bool mark = x >= 26 && x < 29 && y >= 6 && y < 9;
      const bool light = x < 18 && y < 18;
      o[0] = 255, o[1] = mark ? 0 : 255, o[2] = mark ? 0 : 255;
      // The mark and the highlight don't overlap, as x is at least 26 in one and below 18 in the
      // other. Elsewhere the layer is white with alpha 0, which must leave no trace.
      o[3] = mark ? 255 : light ? 100 : 0;
    }
  const int n = 6;
  // Angles, frame and centre are left at their defaults, which the calculation below repeats as
  // -135 to 135, box and true centre.
  ASSERT_EQ(Run({"-n", std::to_string(n), "--under", Put("under.png", RgbaPng(under)), "--over",
                 Put("over.png", RgbaPng(over)), Put("knob.png", RgbaPng(picture)), In("strip.png").string()})
                .Code,
            0);
  const strip::TPicture strip = Decode(In("strip.png"));
  ASSERT_EQ(strip.Width, side);
  ASSERT_EQ(strip.Height, n * side);

  // The library's frames, premultiplied, laid over the premultiplied plate
  // and under the highlight, then straight again with the library's rule.
  const auto premultiplied = [](TRgba P) {
    // Works on its own copy, because P is passed by value; the straight pictures stay as they were
    // written to the files.
    knob_premultiply(P.Pixels.data(), P.Width, P.Height, 4 * P.Width);
    return P;
  };
  const TRgba pre = premultiplied(picture), preUnder = premultiplied(under), preOver = premultiplied(over);
  knob_picture* knob = nullptr;
  ASSERT_EQ(knob_picture_create(pre.Pixels.data(), side, side, 4 * side, KNOB_ALPHA_PREMULTIPLIED, nullptr,
                                KNOB_CENTRE_TRUE, &knob),
            KNOB_OK);
  // Builds the expected frame in the order of the layers: knob over plate, then highlight over
  // that result. Going back to straight alpha comes last, since the blending rule holds for
  // premultiplied values.
  for (int i = 0; i < n; ++i) {
    Bytes want(4 * side * side);
    ASSERT_EQ(knob_render(knob, AngleOf(-135, 135, n, i), KNOB_FRAME_BOX, want.data(), 4 * side), KNOB_OK);
    for (std::size_t p = 0; p < want.size(); p += 4) {
      std::uint8_t* q = &want[p];
      // Read before the loop, whose last step replaces the alpha in q[3] by the blended one.
      const std::uint8_t a = q[3];
      for (int k = 0; k < 4; ++k) q[k] = OverChannel(q[k], preUnder.Pixels[p + static_cast<std::size_t>(k)], a);
      const std::uint8_t oa = preOver.Pixels[p + 3];
      for (int k = 0; k < 4; ++k) q[k] = OverChannel(preOver.Pixels[p + static_cast<std::size_t>(k)], q[k], oa);
    }
    knob_unpremultiply(want.data(), side, side, 4 * side);
    const Bytes got = FrameOf(strip, side, side, i, false);
    ASSERT_EQ(got, want) << "frame " << i << ": " << FirstDifference(got, want, side);
    // What that means: opaque everywhere (the plate), the plate itself in
    // the corners (the picture is transparent there), the mark in place.
    for (std::size_t p = 3; p < got.size(); p += 4) ASSERT_EQ(got[p], 255);
    // The last pixel is (35, 35), where the plate's green is 30 + 35 = 65. It is the same in each
    // frame, as the layers don't turn.
    EXPECT_EQ(got[4 * (side * side - 1) + 1], 30 + side - 1) << "frame " << i;
    // Pixel (27, 7) is the middle of the mark, so red 255 and green 0 show that the upper layer
    // covers the knob and stays in place.
    EXPECT_EQ(got[4 * (7 * side + 27) + 0], 255);
    EXPECT_EQ(got[4 * (7 * side + 27) + 1], 0);
  }
  knob_picture_destroy(knob);
}

// --- one file a frame, and 2 x ------------------------------------------------------

TEST_F(Knobstrip, OneFileAFrameHoldsTheStripsFrames) {
  const std::string picture = Put("knob.png", RgbaPng(Disc(24, 24)));
  // The strip of the same 12 frames is the reference; the files are compared with it and not with
  // the library.
  ASSERT_EQ(Run({"-n", "12", picture, In("strip.png").string()}).Code, 0);
  ASSERT_EQ(Run({"-n", "12", "--layout", "files", picture, In("frame.png").string()}).Code, 0);
  // Here only the names are of interest: a run of # is replaced by the frame number with that many
  // digits.
  ASSERT_EQ(Run({"-n", "3", "--layout=files", picture, In("knob_####.png").string()}).Code, 0);
  const strip::TPicture strip = Decode(In("strip.png"));
  for (int i = 0; i < 12; ++i) {
    // Without # the number is added after a hyphen, with as many digits as the last frame needs:
    // frame-00.png to frame-11.png.
    const std::string name = std::string("frame-") + (i < 10 ? "0" : "") + std::to_string(i) + ".png";
    const strip::TPicture frame = Decode(In(name));
    ASSERT_EQ(frame.Width, 24);
    ASSERT_EQ(frame.Height, 24);
    EXPECT_EQ(frame.Pixels, FrameOf(strip, 24, 24, i, false)) << name;
  }
  std::set<std::string> expected{"knob.png", "strip.png", "knob_0000.png", "knob_0001.png", "knob_0002.png"};
  for (int i = 0; i < 12; ++i)
    expected.insert(std::string("frame-") + (i < 10 ? "0" : "") + std::to_string(i) + ".png");
  // Compares the complete folder, so an extra frame or a leftover temporary file fails as well as
  // a missing one.
  EXPECT_EQ(Listing(), expected);
}

TEST_F(Knobstrip, TheHighDpiStripIsTheLibrarysFramesOfTheDoublePicture) {
  // The seed gives the double picture other colours, so a large strip made by enlarging the small
  // picture could not pass.
  const TRgba one = Disc(20, 20), two = Disc(40, 40, 1);
  // Zero bytes throughout: fully transparent layers, which must leave the frames unchanged.
  TRgba over2{40, 40, Bytes(4 * 40 * 40, 0)};
  TRgba over1{20, 20, Bytes(4 * 20 * 20, 0)};
  ASSERT_EQ(Run({"-n", "8", "--hidpi", Put("knob@2x.png", RgbaPng(two)), Put("knob.png", RgbaPng(one)),
                 In("out.png").string()})
                .Code,
            0);
  // The large strip's name is the output's name with @2x before the extension. Both strips are
  // compared with frames from their own picture.
  for (const auto& [picture, name] : {std::pair{&one, "out.png"}, std::pair{&two, "out@2x.png"}}) {
    const TLibrary library(*picture, KNOB_FRAME_BOX, KNOB_CENTRE_TRUE);
    const strip::TPicture strip = Decode(In(name));
    ASSERT_EQ(strip.Width, picture->Width);
    ASSERT_EQ(strip.Height, 8 * picture->Height);
    for (int i = 0; i < 8; ++i)
      ASSERT_EQ(FrameOf(strip, picture->Width, picture->Height, i, false), library.Render(AngleOf(-135, 135, 8, i)))
          << name << " frame " << i;
  }
  // Per file, with (transparent) layers at both sizes.
  ASSERT_EQ(Run({"-n", "2", "--layout", "files", "--hidpi", In("knob@2x.png").string(), "--over",
                 Put("o.png", RgbaPng(over1)), "--over-2x", Put("o2.png", RgbaPng(over2)), In("knob.png").string(),
                 In("f.png").string()})
                .Code,
            0);
  // With two frames, number 1 is the last and stands at 135 degrees, just as frame 7 of the strip
  // of eight. That strip was made without layers, so equality also shows that the transparent ones
  // change nothing.
  EXPECT_EQ(Decode(In("f-1@2x.png")).Pixels, FrameOf(Decode(In("out@2x.png")), 40, 40, 7, false));
  EXPECT_EQ(Decode(In("f-0.png")).Pixels, FrameOf(Decode(In("out.png")), 20, 20, 0, false));
}

// --- what is refused ---------------------------------------------------------------

struct TErrorCase {
  const char* Name;
  // Makes the inputs in the folder and gives the arguments.
  std::function<std::vector<std::string>(Knobstrip&)> Arguments;
  int Code;
  std::string Message; // a part of the message on standard error
};

void PrintTo(const TErrorCase& C, std::ostream* Out) { *Out << C.Name; }

// Makes In and Put public, because the functions in the table of cases are not members and could
// not call them otherwise.
class Errors : public Knobstrip, public ::testing::WithParamInterface<TErrorCase> {
public:
  // Writes a square disc and gives its path. Calling it twice with one name writes the same file
  // again.
  std::string Picture(const std::string& Name = "knob.png", std::int32_t Side = 16) {
    return Put(Name, RgbaPng(Disc(Side, Side)));
  }
  std::string Out() const { return In("out.png").string(); }
  using Knobstrip::In;
  using Knobstrip::Put;
};

// Data is a copy, so the caller's picture stays whole. Keep has to be at most its size, or
// resize() would add zeros.
Bytes Cut(Bytes Data, std::size_t Keep) {
  Data.resize(Keep);
  return Data;
}

// The functions receive the base class and cast it to Errors. That holds because the one test that
// calls them belongs to Errors and passes itself.
const TErrorCase ErrorCases[] = {
    {"missing_picture",
     [](Knobstrip& T) {
       return std::vector<std::string>{(static_cast<Errors&>(T).In("none.png")).string(),
                                       static_cast<Errors&>(T).Out()};
     },
     1, "none.png: cannot be read: No such file or directory"},
    {"not_a_png",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       return std::vector<std::string>{t.Put("text.png", {'h', 'e', 'l', 'l', 'o', '\n'}), t.Out()};
     },
     1, "text.png: not a PNG picture"},
    {"a_folder",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       fs::create_directory(t.In("folder.png"));
       return std::vector<std::string>{t.In("folder.png").string(), t.Out()};
     },
     1, "folder.png: "},
    {"truncated",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       const Bytes png = RgbaPng(Disc(16, 16));
       // The final IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 of IDAT: its
       // checksum and 4 bytes of data.
       return std::vector<std::string>{t.Put("cut.png", Cut(png, png.size() - 20)), t.Out()};
     },
     1, "cut.png: truncated: the file ends inside its IDAT chunk"},
    {"damaged_checksum",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       Bytes png = RgbaPng(Disc(16, 16));
       // The signature and IHDR fill bytes 0 to 32, then come 8 bytes of length and type. IDAT's
       // data start at 41, and byte 50 is the tenth of them.
       png[50] ^= 0x10; // inside IDAT's data
       return std::vector<std::string>{t.Put("bad.png", png), t.Out()};
     },
     1, "bad.png: damaged: the checksum of its IDAT chunk"},
    {"image_data_longer_than_the_picture",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       // 2 x 2 pixels whose data unpack to 100,000 rows: a small file that
       // would take far more memory than its size says.
       return std::vector<std::string>{t.Put("bomb.png", RawPng(2, 2, 8, 6, std::vector<Bytes>(100000, Bytes(8, 0)))),
                                       t.Out()};
     },
     1, "bomb.png: damaged: its image data unpack to more than its 2 x 2 pixels hold"},
    {"sixteen_bits",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       // Four channels of two bytes make 8 bytes per pixel, so a row of two pixels has 16. The
       // file is valid apart from a depth the tool doesn't take.
       return std::vector<std::string>{t.Put("deep.png", RawPng(2, 2, 16, 6, {Bytes(16, 0x80), Bytes(16, 0x80)})),
                                       t.Out()};
     },
     1, "deep.png: a 16-bit RGBA picture; knobstrip takes 8 bits per channel"},
    {"layer_of_another_size",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       return std::vector<std::string>{"--over", t.Picture("over.png", 18), t.Picture(), t.Out()};
     },
     1, "over.png: the layer is 18 x 18 pixels; it must be the size of the picture"},
    {"double_picture_not_twice_the_size",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       // 31 is one short of twice 16, so a size that is nearly right is refused too.
       return std::vector<std::string>{"--hidpi", t.Picture("knob@2x.png", 31), t.Picture(), t.Out()};
     },
     1, "knob@2x.png: the 2 x picture is 31 x 31 pixels; it must be twice the size of"},
    {"strip_larger_than_the_limit",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       // 128 frames of 16 rows make 2048 rows, and 16 * 2048 = 32768 is one pixel over the limit.
       // The picture's own 256 pixels are well below it.
       return std::vector<std::string>{"--max-pixels", "32767", t.Picture(), t.Out()};
     },
     1, "out.png: the strip would be 16 x 2048 pixels (32768), more than the limit of 32767 pixels"},
    {"picture_larger_than_the_limit",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       // One below the picture's 256 pixels. The strip would exceed the limit too, but the message
       // has to name the picture.
       return std::vector<std::string>{"--max-pixels", "255", t.Picture(), t.Out()};
     },
     1, "knob.png: the picture is 16 x 16 pixels, more than the limit of 255 pixels"},
    {"output_is_the_input",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       return std::vector<std::string>{t.Picture(), t.Picture()};
     },
     2, "knob.png: is the input"},
    {"output_is_a_hard_link_to_a_layer",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       const std::string under = t.Picture("under.png");
       // The two paths differ and neither is a link to the other, so comparing names can't show
       // that they are one file.
       fs::create_hard_link(under, t.In("out.png"));
       return std::vector<std::string>{"--under", under, t.Picture(), t.Out()};
     },
     2, "out.png: is the input"},
    {"output_is_a_symbolic_link_to_the_picture",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       const std::string picture = t.Picture();
       fs::create_symlink(picture, t.In("out.png"));
       return std::vector<std::string>{picture, t.Out()};
     },
     2, "(the same file under another name)"},
    {"output_folder_missing",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       return std::vector<std::string>{t.Picture(), t.In("none/out.png").string()};
     },
     1, "out.png: cannot be written"},
    {"output_folder_is_a_file",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       // A file stands where a folder is needed. The message names the first of the default 128
       // frames, whose numbers have three digits.
       return std::vector<std::string>{"--layout", "files", t.Picture(), t.Picture("file.png") + "/frame.png"};
     },
     1, "frame-000.png: cannot be written"},
    {"output_is_a_folder",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       fs::create_directory(t.In("out"));
       return std::vector<std::string>{t.Picture(), t.In("out").string()};
     },
     2, "out: is a folder"},
    {"unknown_option",
     [](Knobstrip&) {
       // Neither file exists, and none is needed: the option must be refused before the tool looks
       // for them.
       return std::vector<std::string>{"--spin", "a.png", "b.png"};
     },
     2, "unknown option '--spin'"},
    {"no_frames",
     [](Knobstrip&) {
       return std::vector<std::string>{"-n", "0", "a.png", "b.png"};
     },
     2, "-n takes a whole number from 1 to"},
    {"angle_not_a_number",
     [](Knobstrip&) {
       // Common number parsers accept nan, so the text has to be refused by its value and not just
       // by its form.
       return std::vector<std::string>{"--to", "nan", "a.png", "b.png"};
     },
     2, "--to takes an angle in degrees"},
    {"one_file_only", [](Knobstrip&) { return std::vector<std::string>{"a.png"}; }, 2,
     "give the picture and the output"},
    {"double_layer_missing",
     [](Knobstrip& T) {
       auto& t = static_cast<Errors&>(T);
       return std::vector<std::string>{"--hidpi", "x@2x.png", "--under", "u.png", t.Picture(), t.Out()};
     },
     2, "--under-2x FILE"},
};

TEST_P(Errors, AreRefusedWithAMessageAndLeaveNothingBehind) {
  const TErrorCase& c = GetParam();
  // Must come before the listing, because this call creates the input files.
  const std::vector<std::string> arguments = c.Arguments(*this);
  const std::set<std::string> before = Listing();
  // An output that is there already is kept as it is.
  const bool hadOutput = fs::exists(In("out.png"));
  const Bytes old = hadOutput ? ReadFile(In("out.png")) : Bytes{};
  const TRun run = Run(arguments);
  EXPECT_EQ(run.Code, c.Code) << run.Error;
  EXPECT_NE(run.Error.find("knobstrip: "), std::string::npos) << run.Error;
  EXPECT_NE(run.Error.find(c.Message), std::string::npos) << "got: " << run.Error;
  // Counts the lines of the message: two for a wrong call, one for the rest.
  EXPECT_EQ(std::count(run.Error.begin(), run.Error.end(), '\n'), c.Code == 2 ? 2 : 1) << run.Error;
  EXPECT_EQ(Listing(), before);
  if (hadOutput) {
    EXPECT_EQ(ReadFile(In("out.png")), old);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Errors, ::testing::ValuesIn(ErrorCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(Knobstrip, AnOutputThereAlreadyIsReplacedWhole) {
  const std::string picture = Put("knob.png", RgbaPng(Disc(16, 16)));
  // Longer than the new strip, so writing over it without cutting it off would leave old bytes at
  // the end.
  Put("out.png", Bytes(100000, 7));
  ASSERT_EQ(Run({"-n", "4", picture, In("out.png").string()}).Code, 0);
  // Four frames of 16 rows.
  EXPECT_EQ(Decode(In("out.png")).Height, 64);
  EXPECT_EQ(Listing(), (std::set<std::string>{"knob.png", "out.png"}));
}

// Checks the exit codes alone; what the tool prints to standard output is thrown away by
// RunTool().
TEST_F(Knobstrip, HelpAndVersionAnswer) {
  TRun run = RunTool(Tool(), {"--version"}, ErrorFile());
  EXPECT_EQ(run.Code, 0) << run.Error;
  run = RunTool(Tool(), {"--help"}, ErrorFile());
  EXPECT_EQ(run.Code, 0) << run.Error;
}

// Interrupted by Ctrl-C (SIGINT) while it writes one file a frame: the
// temporary files go with it, and it ends as killed by the signal.
TEST_F(Knobstrip, AnInterruptedRunLeavesNoFile) {
  if (UnderWine()) GTEST_SKIP() << "signals are the Linux tool's";
  const std::string picture = Put("knob.png", RgbaPng(Disc(64, 64)));
  fs::create_directory(In("out"));
  const std::vector<std::string> command = Tool();
  // The tool is started without a shell here, so that the signal goes to the tool itself and its
  // own wait status comes back.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<std::string> words = command;
    // So many frames at the strongest compression keep the tool busy long enough to be interrupted
    // in the middle.
    for (const std::string& a :
         {std::string("-n"), std::string("20000"), std::string("--compression"), std::string("9"),
          std::string("--layout"), std::string("files"), picture, In("out/f.png").string()})
      words.push_back(a);
    std::vector<char*> argv;
    // Collected after the last word has been added, since a growing vector moves its strings and
    // would leave these pointers dangling. execv() needs the null pointer as the end of the list.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv() failed. _exit() ends the child without running the test program's
    // exit handlers or flushing its buffers a second time.
    _exit(127);
  }
  // Once some frames are written under their temporary names.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits for 20 entries as proof that writing is under way. The time limit keeps a tool that
  // failed to start from holding the test for ever.
  while (std::distance(fs::directory_iterator(In("out")), fs::directory_iterator()) < 20 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The number still belongs to the child even if it has ended already, because it is not released
  // before waitpid().
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // An exit with some error code is not enough: a calling shell recognises an interruption by the
  // signal in the wait status.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(std::distance(fs::directory_iterator(In("out")), fs::directory_iterator()), 0);
}

// --- the same pixels from both tools ---------------------------------------------------

TEST_F(Knobstrip, TheOtherToolWritesTheSameFiles) {
  const std::vector<std::string> other = OtherTool();
  if (other.empty()) GTEST_SKIP() << "no second tool to compare with (KNOBSTRIP_OTHER_TOOL)";
  // Odd in width and even in height, so the centre falls on a pixel in one direction and between
  // two in the other.
  const std::string picture = Put("knob.png", RgbaPng(Disc(33, 34)));
  const std::string twice = Put("knob@2x.png", RgbaPng(Disc(66, 68, 2)));
  const std::string over = Put("over.png", RgbaPng(Disc(33, 34, 3)));
  // The empty list runs both tools with their defaults. The other runs cover both frame sizes,
  // both strip layouts, a layer, a double picture and the strongest compression.
  const std::vector<std::vector<std::string>> runs = {
      {},
      {"--frame", "whole", "--centre", "pixel", "-n", "33", "--from", "-170.25", "--to", "3600"},
      {"--layout", "horizontal", "--over", over, "-n", "7"},
      {"--hidpi", twice, "-n", "64", "--compression", "9"},
  };
  for (const auto& options : runs) {
    // Both tools get the same inputs and options and differ in the output's name alone, so neither
    // overwrites what the other wrote.
    std::vector<std::string> mine = options, theirs = options;
    mine.insert(mine.end(), {picture, In("mine.png").string()});
    theirs.insert(theirs.end(), {picture, In("theirs.png").string()});
    ASSERT_EQ(RunTool(Tool(), mine, ErrorFile()).Code, 0);
    ASSERT_EQ(RunTool(other, theirs, ErrorFile()).Code, 0);
    // Compares the files and not just the pixels, so the compressed data and the chunks must agree
    // too. The options are printed to tell the runs apart.
    EXPECT_EQ(ReadFile(In("mine.png")), ReadFile(In("theirs.png"))) << ::testing::PrintToString(options);
    // This file appears with the run that has a double picture, which is the last in the list.
    if (fs::exists(In("mine@2x.png"))) {
      EXPECT_EQ(ReadFile(In("mine@2x.png")), ReadFile(In("theirs@2x.png")));
    }
  }
}

} // namespace
