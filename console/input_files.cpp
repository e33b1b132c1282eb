#include "console/input_files.h"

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

#include <cerrno>
#include <cstring>

#include "console/echoed_text.h"
#include "console/standard_streams.h"

namespace {

// The first files stay open from the check to their turn, so that they
// cannot go missing in between; the others are opened again at their turn,
// so that any number of files can be named whatever the limit on open
// descriptors.
constexpr size_t kKeptOpen = 32;

constexpr int kStandardInput = -2, kOpenAtItsTurn = -1;

struct Source {
  std::string name;
  int fd;  // or kStandardInput, or kOpenAtItsTurn
};

struct InputFiles {
  std::vector<Source> sources;
  size_t next = 0;
  int savedInput = -1;  // standard input as it came, where "-" is named
  std::string current;  // the named file being read, empty for standard input
  int failure = 0;      // errno of the read that failed
};

InputFiles Files;

#ifdef _WIN32
// The name as Windows keeps it: the command line came in as UTF-16 and was
// made UTF-8 (main.cpp); opened by its UTF-16 name, any name opens.
int OpenForReading(const std::string& name) {
  int size = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
  std::wstring wide(size > 0 ? size_t(size) : 1, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide.data(), size);
  return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
}
bool IsFolder(int fd) {
  struct _stat64 info;
  return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFDIR);
}
int Duplicate(int fd) { return _dup(fd); }
int MoveOnto(int fd, int to) { return _dup2(fd, to); }
void Close(int fd) { _close(fd); }
#else
int OpenForReading(const std::string& name) { return open(name.c_str(), O_RDONLY | O_CLOEXEC); }
bool IsFolder(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}
int Duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 3); }
int MoveOnto(int fd, int to) { return dup2(fd, to); }
void Close(int fd) { close(fd); }
#endif

// A named file opened, or -1 with errno set; a folder is no file to read.
// Never descriptor 0, 1 or 2, which a closed standard stream leaves free: a
// closed standard input stays closed until the file's turn.
int OpenFile(const std::string& name) {
  int fd = OpenForReading(name);
  if (fd >= 0 && IsFolder(fd)) {
    Close(fd);
    errno = EISDIR;
    return -1;
  }
  if (fd >= 0 && fd <= 2) {
    int above = Duplicate(fd);
    Close(fd);
    fd = above;
  }
  return fd;
}

}  // namespace

bool OpenInputFiles(const std::vector<std::string>& names) {
  bool opened = true;
  for (const std::string& name : names) {
    if (name == "-") {
      // Standard input could be closed: then reading it fails as it would.
      if (Files.savedInput < 0) Files.savedInput = Duplicate(0);
      Files.sources.push_back({name, kStandardInput});
      continue;
    }
    int fd = OpenFile(name);
    if (fd < 0) {
      std::string line = "numerava: ";
      line.append(EchoedText(name)).append(": ").append(std::strerror(errno)).append("\n");
      WriteAll(Stream::Error, line);
      opened = false;
      continue;
    }
    if (Files.sources.size() >= kKeptOpen) {
      Close(fd);
      fd = kOpenAtItsTurn;
    }
    Files.sources.push_back({name, fd});
  }
  // The first file is kept open: it is standard input from here on.
  if (opened) NextInputFile();
  return opened;
}

int NextInputFile() {
  if (Files.next == Files.sources.size()) return 0;
  Source& source = Files.sources[Files.next++];
  Files.current = source.fd == kStandardInput ? "" : source.name;
  // Standard input that came closed is so again: reading it fails as it would.
  if (source.fd == kStandardInput && Files.savedInput < 0) {
    Close(0);
    return 1;
  }
  int fd = source.fd == kStandardInput ? Files.savedInput
           : source.fd == kOpenAtItsTurn ? OpenFile(source.name)
                                         : source.fd;
  if (fd < 0) {
    Files.failure = errno;
    return -1;
  }
  MoveOnto(fd, 0);
  if (source.fd != kStandardInput) Close(fd);
  return 1;
}

void NoteInputFailure(int error) { Files.failure = error; }

std::string UnreadableInputMessage() {
  if (Files.current.empty()) return "numerava: cannot read standard input\n";
  std::string line = "numerava: cannot read ";
  return line.append(EchoedText(Files.current)).append(": ").append(std::strerror(Files.failure)).append("\n");
}
