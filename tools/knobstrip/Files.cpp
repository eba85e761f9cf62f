// SPDX-License-Identifier: MIT
#include "tools/knobstrip/Files.h"

#include "tools/knobstrip/Error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace strip {
namespace {

// Reads input files whole, tells whether two paths lead to one file, writes output by way of a
// temporary file, and notes interrupts for the program to act on. The small wrappers below give
// the Windows and POSIX calls one shape, so that the reading and writing loops are written once.
// An output goes through the constructor, one Write and then Commit; until Commit succeeds, the
// destructor removes the temporary file and the target keeps what it held. Failures to read or
// write are thrown as TError with ExitFile, while FileId answers with an empty optional.
std::string Reason(int Errno) { return std::strerror(Errno); }

// 0 until a signal or console event arrives, then its signal number. The handlers only store it;
// Interrupted and EndAsInterrupted read it.
std::atomic<int> InterruptSignal{0};

#ifdef _WIN32
using TStat = struct _stat64;
int OpenForReading(const TPath& Path) { return _wopen(Path.c_str(), _O_RDONLY | _O_BINARY); }
// The exclusive flag makes an existing name fail with EEXIST, which the constructor of
// TPendingFile answers with another name.
int OpenNew(const TPath& Path) {
  return _wopen(Path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int StatOf(int Descriptor, TStat* Stat) { return _fstat64(Descriptor, Stat); }
bool IsFolder(const TStat& Stat) { return (Stat.st_mode & _S_IFMT) == _S_IFDIR; }
long long ReadSome(int Descriptor, void* To, std::size_t Size) {
  // _read takes an unsigned count and returns an int, so a request is cut to a size that fits
  // both; the caller's loop asks for the rest.
  return _read(Descriptor, To, static_cast<unsigned>(Size < 0x40000000u ? Size : 0x40000000u));
}
long long WriteSome(int Descriptor, const void* From, std::size_t Size) {
  return _write(Descriptor, From, static_cast<unsigned>(Size < 0x40000000u ? Size : 0x40000000u));
}
int Flush(int Descriptor) { return _commit(Descriptor); }
int Close(int Descriptor) { return _close(Descriptor); }
void Remove(const TPath& Path) { _wunlink(Path.c_str()); }
int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }
#else
using TStat = struct stat;
int OpenForReading(const TPath& Path) { return open(Path.c_str(), O_RDONLY | O_CLOEXEC); }
int OpenNew(const TPath& Path) { return open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
int StatOf(int Descriptor, TStat* Stat) { return fstat(Descriptor, Stat); }
bool IsFolder(const TStat& Stat) { return S_ISDIR(Stat.st_mode); }
long long ReadSome(int Descriptor, void* To, std::size_t Size) { return read(Descriptor, To, Size); }
long long WriteSome(int Descriptor, const void* From, std::size_t Size) { return write(Descriptor, From, Size); }
int Flush(int Descriptor) { return fsync(Descriptor); }
int Close(int Descriptor) { return close(Descriptor); }
void Remove(const TPath& Path) { unlink(Path.c_str()); }
int ProcessId() { return static_cast<int>(getpid()); }
#endif

} // namespace

TPath PathOf(const std::string& Argument) {
#ifdef _WIN32
  // The argument's bytes are taken as UTF-8; a plain std::string would be read in the system's
  // code page.
  return TPath(std::u8string(Argument.begin(), Argument.end()));
#else
  return TPath(Argument);
#endif
}

std::string Display(const TPath& Path) {
#ifdef _WIN32
  const std::u8string text = Path.u8string();
  return std::string(text.begin(), text.end());
#else
  return Path.string();
#endif
}

std::vector<std::uint8_t> ReadWholeFile(const TPath& Path, std::uint64_t MaxBytes) {
  const std::string name = Display(Path);
  const int fd = OpenForReading(Path);
  if (fd < 0) throw TError(ExitFile, name + ": cannot be read: " + Reason(errno));
  struct TCloser {
    int Fd;
    ~TCloser() { Close(Fd); }
  } closer{fd};
  TStat stat{};
  if (StatOf(fd, &stat) != 0) throw TError(ExitFile, name + ": cannot be read: " + Reason(errno));
  if (IsFolder(stat)) throw TError(ExitFile, name + ": is a folder, not a PNG picture");
  // Refuses an oversized file before any memory is taken for it. A pipe may state no size, so the
  // loop checks the limit too.
  if (stat.st_size > 0 && static_cast<std::uint64_t>(stat.st_size) > MaxBytes)
    throw TError(ExitFile, name + ": the file is " + std::to_string(stat.st_size) +
                               " bytes long, more than knobstrip reads (" + std::to_string(MaxBytes) + ")");
  std::vector<std::uint8_t> bytes;
  std::size_t have = 0;
  for (;;) {
    if (bytes.size() - have < 65536) {
      if (bytes.size() >= MaxBytes)
        throw TError(ExitFile, name + ": the file is longer than knobstrip reads (" + std::to_string(MaxBytes) + ")");
      // The stated size is only a first guess. A file of 1000000 bytes gets a buffer of 1065536,
      // which leaves 65536 free after the data, enough for the read that finds the end without
      // growing again.
      bytes.resize(std::max<std::size_t>(bytes.size() * 2, static_cast<std::size_t>(stat.st_size) + 65536));
    }
    const long long got = ReadSome(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0) {
      // The handlers are installed without SA_RESTART, so a signal can break off a read; it is
      // tried again, and the interrupt waits until Interrupted is asked.
      if (errno == EINTR) continue;
      throw TError(ExitFile, name + ": cannot be read: " + Reason(errno));
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

std::optional<TFileId> FileId(const TPath& Path) {
#ifdef _WIN32
  // Access 0 is enough to query the file, and the backup flag lets a folder be opened as well.
  const HANDLE file = CreateFileW(Path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return TFileId{info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
#else
  struct stat st {};
  // stat follows symbolic links, so a link and its target get the same id, as do two hard links.
  if (stat(Path.c_str(), &st) != 0) return std::nullopt;
  return TFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
#endif
}

TPendingFile::TPendingFile(const TPath& Path) : FPath(Path) {
  // The temporary file lies in the target's own folder, so that the rename in Commit stays within
  // one file system.
  const TPath folder = Path.has_parent_path() ? Path.parent_path() : TPath(".");
  static int counter = 0;
  for (int attempt = 0;; ++attempt) {
    // For out.png in process 1234 the first name is .out.png.1234-0.knobstrip-tmp; the counter is
    // shared by all objects, so each try gets a new number.
    FTemporary = folder / PathOf("." + Display(Path.filename()) + "." + std::to_string(ProcessId()) + "-" +
                                 std::to_string(counter++) + ".knobstrip-tmp");
    FDescriptor = OpenNew(FTemporary);
    if (FDescriptor >= 0) return;
    // Only a name already taken is worth another try; a missing folder or a refused permission
    // fails at once.
    if (errno != EEXIST || attempt > 100)
      throw TError(ExitFile, Display(Path) + ": cannot be written: " + Reason(errno) + " (in the folder " +
                                 Display(folder) + ")");
  }
}

TPendingFile::~TPendingFile() {
  // The descriptor is still open here if Write was not called or threw before its close. Closing
  // comes first, as Windows does not delete a file that the C runtime holds open.
  if (FDescriptor >= 0) Close(FDescriptor);
  if (!FCommitted) Remove(FTemporary);
}

// Writes everything, flushes and closes, so it can be called once for each object, and before
// Commit.
void TPendingFile::Write(std::span<const std::uint8_t> Bytes) {
  const auto fail = [&](int Errno) {
    return TError(ExitFile, Display(FPath) + ": cannot be written: " + Reason(Errno));
  };
  std::size_t done = 0;
  while (done < Bytes.size()) {
    const long long put = WriteSome(FDescriptor, Bytes.data() + done, Bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    // A write may take fewer bytes than asked; the loop goes on from there.
    done += static_cast<std::size_t>(put);
  }
  // The data is flushed before Commit renames the file, so that the target's name does not come to
  // stand for contents not yet on the disk.
  if (Flush(FDescriptor) != 0) throw fail(errno);
  const int fd = FDescriptor;
  // Cleared before the close, so that the destructor does not close the descriptor again when this
  // close fails.
  FDescriptor = -1;
  if (Close(fd) != 0) throw fail(errno);
}

void TPendingFile::Commit() {
#ifdef _WIN32
  if (!MoveFileExW(FTemporary.c_str(), FPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw TError(ExitFile, Display(FPath) + ": cannot be written: " +
                               std::system_category().message(static_cast<int>(GetLastError())));
#else
  // rename replaces an existing target in one step: other programs see the old file or the new
  // one.
  if (std::rename(FTemporary.c_str(), FPath.c_str()) != 0)
    throw TError(ExitFile, Display(FPath) + ": cannot be written: " + Reason(errno));
#endif
  FCommitted = true;
}

#ifdef _WIN32
namespace {
BOOL WINAPI OnConsoleEvent(DWORD Event) {
  if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT && Event != CTRL_CLOSE_EVENT) return FALSE;
  InterruptSignal = SIGINT;
  // TRUE reports the event as handled, which keeps the default handler from ending the process on
  // Ctrl+C.
  return TRUE;
}
} // namespace
void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
// 130 is 128 plus SIGINT's 2, as a shell reports it.
void EndAsInterrupted() { std::_Exit(130); }
#else
namespace {
extern "C" void OnSignal(int Signal) { InterruptSignal = Signal; }
} // namespace
void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}
// Restores the default action and raises the signal again, so that the parent process sees a death
// by signal. The exit is reached only if raise returns; SIGTERM would give 128 + 15 = 143. No
// destructors run on this path, so pending files must be gone before the call.
void EndAsInterrupted() {
  const int signal = InterruptSignal.load();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);
}
#endif

bool Interrupted() { return InterruptSignal.load() != 0; }

bool ErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

} // namespace strip
