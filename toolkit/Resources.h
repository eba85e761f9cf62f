// SPDX-License-Identifier: MIT
// The resources that the executable carries: on Windows its resource
// section, elsewhere a table that the build embeds (see
// cmake/EmbedResources.cmake). Names are matched without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tk {

enum class ResourceType : std::uint16_t {
  Bitmap = 2,     // RT_BITMAP
  RcData = 10,    // RT_RCDATA
  GroupIcon = 14, // RT_GROUP_ICON
  Manifest = 24,  // RT_MANIFEST
};

using TBytes = std::span<const unsigned char>;

struct TResourceEntry {
  const char* Name;
  ResourceType Type;
  TBytes Bytes;
};

// The table embedded in this executable; defined by the generated file.
std::span<const TResourceEntry> EmbeddedResources();

// Looks a resource of the running program up in the embedded table.
std::optional<TBytes> FindEmbeddedResource(std::string_view Name, ResourceType Type);

// Looks a resource up through the running platform (which may stand in
// other bytes, as the headless platform does for tests).
std::optional<TBytes> FindProgramResource(std::string_view Name, ResourceType Type);

} // namespace tk
