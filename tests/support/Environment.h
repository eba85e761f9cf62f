// SPDX-License-Identifier: MIT
// What the tests read from their environment.
#pragma once

#include <cstdlib>
#include <string>

namespace knobtest {

// The value of an environment variable, empty when it is not set.
inline std::string EnvironmentVariable(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

} // namespace knobtest
