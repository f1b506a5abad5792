// The settings file on Linux: UTF-8 text, and a disk whose links, modes and special files a
// save must respect.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/services_qt.h"

namespace vx::qt {

namespace {

std::wstring Reason(int error) {
  return QString::fromLocal8Bit(std::strerror(error)).toStdWString() + L".";
}

// Closes the descriptor it holds, whatever way the function leaves.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

FileKind FileServiceQt::Kind(std::string_view name) {
  std::string path(name);
  struct stat info {};
  // Only a name that is not there is missing. Anything else that cannot be looked at (a link
  // to an unmounted disk, a link loop, a folder without access) is there: the read says why.
  if (::lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT ? FileKind::Missing : FileKind::Ordinary;
  }
  if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) return FileKind::Ordinary;
  if (S_ISDIR(info.st_mode)) return FileKind::Folder;
  // A pipe or a device is no settings file: reading one could wait for ever.
  if (!S_ISREG(info.st_mode)) return FileKind::HiddenOrSystem;
  return FileKind::Ordinary;
}

IoResult FileServiceQt::Read(std::string_view name, std::string& bytes, size_t limit) {
  Fd file(::open(std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return IoResult::Fail(Reason(errno));
  bytes.clear();
  char buffer[16384];
  while (bytes.size() < limit) {
    size_t want = std::min(sizeof buffer, limit - bytes.size());
    ssize_t got = ::read(file.get(), buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return IoResult::Fail(Reason(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return IoResult::Ok();
}

namespace {

IoResult WriteAllFlushed(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return IoResult::Fail(Reason(errno));
    if (wrote == 0) return IoResult::ShortWrite(done, bytes.size());
    done += static_cast<size_t>(wrote);
  }
  if (::fsync(fd) != 0) return IoResult::Fail(Reason(errno));
  return IoResult::Ok();
}

}  // namespace

IoResult FileServiceQt::WriteNew(std::string_view name, std::string_view bytes,
                                 std::string& temporary) {
  int error = EEXIST;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && error == EEXIST; ++attempt) {
    temporary = TemporaryName(name, static_cast<unsigned long>(::getpid()), attempt);
    // Readable by the owner alone until Replace gives it the mode of the file it replaces.
    Fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
      error = errno;
      continue;
    }
    IoResult written = WriteAllFlushed(file.get(), bytes);
    if (!written.ok) ::unlink(temporary.c_str());
    return written;
  }
  return IoResult::Fail(Reason(error));
}

IoResult FileServiceQt::Replace(std::string_view from, std::string_view to) {
  std::string source(from), target(to);
  struct stat info {};
  mode_t mode;
  if (::lstat(target.c_str(), &info) == 0) {
    // SaveTarget has followed every link that leads somewhere: this one leads nowhere.
    if (S_ISLNK(info.st_mode)) {
      return IoResult::Fail(Reason(::stat(target.c_str(), &info) != 0 ? errno : ELOOP));
    }
    // A rename needs only the folder's permission; a read-only file is refused as Windows does.
    if ((info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
      return IoResult::Fail(Reason(EACCES));
    }
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::chmod(source.c_str(), mode) != 0) return IoResult::Fail(Reason(errno));
  if (::rename(source.c_str(), target.c_str()) != 0) return IoResult::Fail(Reason(errno));
  return IoResult::Ok();
}

IoResult FileServiceQt::Rename(std::string_view from, std::string_view to) {
  std::string source(from), target(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return IoResult::Ok();
  }
  if (errno != EINVAL && errno != ENOSYS) return IoResult::Fail(Reason(errno));
  // A file system without the flag: a second name, then the first one goes.
  if (::link(source.c_str(), target.c_str()) != 0) return IoResult::Fail(Reason(errno));
  ::unlink(source.c_str());
  return IoResult::Ok();
}

void FileServiceQt::Remove(std::string_view name) { ::unlink(std::string(name).c_str()); }

std::wstring FileServiceQt::FullPath(std::string_view name) {
  std::string path(name);
  if (!path.empty() && path[0] != '/') {
    char folder[4096];
    if (::getcwd(folder, sizeof folder)) path = std::string(folder) + "/" + path;
  }
  return ansi_.FromAnsi(path);
}

std::string FileServiceQt::SaveTarget(std::string_view name) {
  std::string path(name);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  // A settings file kept elsewhere (a dotfiles folder) stays where it is, and the link a link.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

}  // namespace vx::qt
