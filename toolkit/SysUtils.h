// SPDX-License-Identifier: MIT
// The toolkit's exceptions. An exception that escapes an event handler ends
// that handler only: the message dispatch hands it to
// TApplication::HandleException, and the program goes on.
#pragma once

#include <stdexcept>
#include <string>

namespace tk {

class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Floating-point errors: an invalid operation (0 / 0, the square root of a
// negative number) and a division of a non-zero number by zero.
class EMathError : public Exception {
public:
  using Exception::Exception;
};
class EInvalidOp : public EMathError {
public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EZeroDivide : public EMathError {
public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

// A bitmap operation that cannot be done, such as a row outside the image.
class EInvalidGraphicOperation : public Exception {
public:
  using Exception::Exception;
};

// Memory that cannot be had. Needed names what could not be allocated
// ("a bitmap of 5791 x 5791 pixels (128 MB)"); the message is "Not enough
// memory for " and Needed; Allocation gives it back.
class EOutOfMemory : public Exception {
public:
  explicit EOutOfMemory(const std::string& Needed)
      : Exception("Not enough memory for " + Needed), FAllocation(Needed) {}
  const std::string& Allocation() const { return FAllocation; }

private:
  std::string FAllocation;
};

// A resource that the program needs is missing or cannot be read.
class EResNotFound : public Exception {
public:
  using Exception::Exception;
};

// The stored window layout names something the toolkit or the form lacks.
class EReadError : public Exception {
public:
  using Exception::Exception;
};

} // namespace tk
