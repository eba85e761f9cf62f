// SPDX-License-Identifier: MIT
// What ends a run of knobstrip: a message for the user and the exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace strip {

// The exit codes (documented in knobstrip.1 and docs/strip.md).
enum TExit : int {
  ExitDone = 0,
  ExitFile = 1,  // a file could not be read or written, or is not a picture the tool takes
  ExitUsage = 2, // wrong usage: an unknown option, a bad value, an output that is an input
};

class TError : public std::runtime_error {
public:
  TError(TExit Code, const std::string& Message) : std::runtime_error(Message), FCode(Code) {}
  TExit Code() const { return FCode; }

private:
  TExit FCode;
};

} // namespace strip
