// SPDX-License-Identifier: MIT
// Whether the tests are built with AddressSanitizer, which holds freed
// memory back and reserves its own address space up front.
#pragma once

namespace knobtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool AddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool AddressSanitizer = false;
#endif

} // namespace knobtest
