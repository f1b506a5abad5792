#include "platform/qt/instance_qt.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>

namespace vx::qt {

namespace {

// The answer to a request: the copy's event loop is alive and the window is on its way.
constexpr char kShowing = '!';

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool SameUser(int socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

}  // namespace

InstanceQt::InstanceQt() {
  // Qt makes the folder when the session has none, and refuses one that is not the user's
  // own with 0700.
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) return;
  QString folder = QFileInfo(QDir::currentPath()).canonicalFilePath();
  if (folder.isEmpty()) folder = QDir::currentPath();
  std::string base =
      QFile::encodeName(runtime).toStdString() + "/vextorin-" + FolderKey(folder.toStdWString());
  lockPath_ = base + ".lock";
  socketPath_ = base + ".socket";
}

InstanceQt::~InstanceQt() {
  notifier_.reset();
  if (listener_ >= 0) {
    ::unlink(socketPath_.c_str());
    ::close(listener_);
  }
  if (lock_ >= 0) ::close(lock_);
}

bool InstanceQt::Claim() {
  if (lock_ >= 0 || lockPath_.empty()) return true;
  int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // No lock to be had: run, as a copy did before there were claims.
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return errno != EWOULDBLOCK;
  }
  lock_ = fd;
  return true;
}

bool InstanceQt::AskToShow(int waitMs) {
  sockaddr_un address;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool answered = false;
  if (fd >= 0 && FillAddress(socketPath_, address) &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && SameUser(fd)) {
    pollfd wait{fd, POLLIN, 0};
    char answer = 0;
    answered = ::poll(&wait, 1, waitMs) == 1 && ::read(fd, &answer, 1) == 1 && answer == kShowing;
  } else {
    // Nobody listens yet (the copy is starting, or has just died): give it the time.
    QThread::msleep(static_cast<unsigned long>(waitMs));
  }
  if (fd >= 0) ::close(fd);
  return answered;
}

void InstanceQt::Listen(ShowRequests& requests) {
  requests_ = &requests;
  if (listener_ >= 0 || lock_ < 0) return;
  sockaddr_un address;
  if (!FillAddress(socketPath_, address)) return;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // Whatever stands under the name was left by a copy that died: ours is the lock now.
  ::unlink(socketPath_.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0) {
    ::close(fd);
    return;
  }
  listener_ = fd;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Answer(); });
}

void InstanceQt::Answer() {
  bool asked = false;
  for (;;) {
    int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) break;
    // The connection is the whole request; nothing is read from it.
    if (SameUser(peer)) {
      asked = true;
      (void)::send(peer, &kShowing, 1, MSG_NOSIGNAL);
    }
    ::close(peer);
  }
  if (asked && requests_) requests_->ShowRequested();
}

}  // namespace vx::qt
