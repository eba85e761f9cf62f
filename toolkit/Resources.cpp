// SPDX-License-Identifier: MIT
#include "toolkit/Resources.h"

#include "toolkit/platform/Platform.h"

#include <algorithm>
#include <cctype>

namespace tk {

namespace {
bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // The casts keep toupper defined: a plain char may be negative, which it does not accept.
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}
} // namespace

std::optional<TBytes> FindEmbeddedResource(std::string_view Name, ResourceType Type) {
  // The first match in table order wins; an entry with no bytes still counts as found, unlike
  // nullopt.
  for (const TResourceEntry& e : EmbeddedResources())
    if (e.Type == Type && SameName(e.Name, Name)) return e.Bytes;
  return std::nullopt;
}

std::optional<TBytes> FindProgramResource(std::string_view Name, ResourceType Type) {
  // There is no fallback to the embedded table here.
  return platform::Current().Resource(Name, Type);
}

} // namespace tk
