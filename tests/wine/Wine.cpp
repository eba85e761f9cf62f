// SPDX-License-Identifier: MIT
#include "tests/wine/Wine.h"

#include <regex>
#include <stdexcept>

namespace knobtest {

std::vector<std::string> WineEnvironment() {
  // A WINEDEBUG that is set but empty counts as not set.
  const std::string debug = EnvironmentVariable("WINEDEBUG").empty() ? "-all" : EnvironmentVariable("WINEDEBUG");
  return {"WINEPREFIX=" + EnvironmentVariable("KNOB_WINEPREFIX"), "WINEDEBUG=" + debug,
          "WINEDLLOVERRIDES=mscoree,mshtml="};
}

tk::TColor ButtonFaceFrom(const std::string& RegOutput) {
  std::smatch m;
  // At most three digits a channel keeps std::stoi from overflowing, yet lets 256 to 999 through
  // to the range check below. "ButtonFace REG_SZ 212 208 200" gives groups 1 to 3 as red, green
  // and blue.
  if (!std::regex_search(RegOutput, m, std::regex(R"(ButtonFace\s+REG_SZ\s+(\d{1,3}) (\d{1,3}) (\d{1,3}))")))
    throw std::runtime_error("no ButtonFace colour in: " + RegOutput);
  const auto channel = [&](std::size_t i) {
    const int v = std::stoi(m[i]);
    if (v > 255) throw std::runtime_error("ButtonFace channel out of range in: " + RegOutput);
    return static_cast<std::uint8_t>(v);
  };
  return tk::ColorFromRGB(channel(1), channel(2), channel(3));
}

} // namespace knobtest
