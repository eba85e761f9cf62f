// SPDX-License-Identifier: MIT
// Files as knobstrip uses them, the same on Linux and Windows: whole files
// read, the identity of a file (to refuse an output that is an input under
// another name), and outputs written beside their place under a temporary
// name and renamed into it only once complete, so that a failed or
// interrupted run leaves no half-written output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace strip {

using TPath = std::filesystem::path;

// A path from a command-line argument (UTF-8 on Windows, the bytes as they
// are elsewhere), and its text for messages.
TPath PathOf(const std::string& Argument);
std::string Display(const TPath& Path);

// The whole file. Throws TError (ExitFile) naming the file where it cannot
// be read, is a folder, or is longer than MaxBytes.
std::vector<std::uint8_t> ReadWholeFile(const TPath& Path, std::uint64_t MaxBytes);

// Which file a path names (its device and file number, through symbolic
// links); nothing where no file is there.
struct TFileId {
  std::uint64_t Device = 0;
  std::uint64_t File = 0;
  bool operator==(const TFileId&) const = default;
};
std::optional<TFileId> FileId(const TPath& Path);

// An output file in the making: a new file beside Path (same folder, a
// hidden temporary name) created at once, so that an output folder that
// cannot be written is found before the work starts. Write fills and closes
// it; Commit renames it over Path (replacing a file there). Until then the
// destructor removes it.
class TPendingFile {
public:
  explicit TPendingFile(const TPath& Path);
  ~TPendingFile();
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  void Write(std::span<const std::uint8_t> Bytes);
  void Commit();
  const TPath& Path() const { return FPath; }

private:
  TPath FPath, FTemporary;
  int FDescriptor = -1;
  bool FCommitted = false;
};

// Ctrl-C, SIGTERM and SIGHUP (the console's close on Windows) set a flag
// instead of ending the process at once, so that the temporary files go
// with it: the work checks Interrupted() between frames and files.
void CatchInterrupts();
bool Interrupted();
// Ends the process as the interruption would have, once the files are gone.
[[noreturn]] void EndAsInterrupted();

// Whether standard error is a terminal (for the progress line).
bool ErrorIsTerminal();

} // namespace strip
