#include "toolkit/platform/Platform.h"

namespace tk::platform {

namespace {
Platform* InstalledPlatform = nullptr;
std::unique_ptr<Platform>& Native() {
  static std::unique_ptr<Platform> native;
  return native;
}
} // namespace

std::optional<TBytes> Platform::Resource(std::string_view Name, ResourceType Type) {
  return FindEmbeddedResource(Name, Type);
}

Platform& Current() {
  if (InstalledPlatform) return *InstalledPlatform;
  auto& native = Native();
  if (!native) native = CreateNative();
  return *native;
}

void Install(Platform* Installed) { InstalledPlatform = Installed; }

} // namespace tk::platform
