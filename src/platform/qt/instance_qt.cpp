#include "platform/qt/instance_qt.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace vx::qt {

namespace {

// The answer to a request: the copy's event loop is alive and the window is on its way.
constexpr char kShowing = '!';
// How long a start waits before it looks again when nobody listens or the holder went away.
constexpr std::chrono::milliseconds kPause{50};
// A flood of connections is answered a batch at a time, so the window stays alive meanwhile.
constexpr int kBatch = 256;

bool SameUser(int socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// A folder no one else may enter: ours, a folder, nothing for group or others.
int OpenPrivate(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077) != 0)) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

int MakePrivate(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  return OpenPrivate(path);
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

// The folders the channel may live in: the runtime folder, $XDG_CACHE_HOME/vextorin (or
// ~/.cache/vextorin) and /tmp/vextorin-<uid>. A copy listens in the first that is the user's
// alone; a start asks in each, so that a start that sees no runtime folder still finds a copy
// that listens in the cache.
std::vector<std::string> Places() {
  std::string cache = Env("XDG_CACHE_HOME");
  if (cache.empty() && !Env("HOME").empty()) cache = Env("HOME") + "/.cache";
  return {Env("XDG_RUNTIME_DIR"), cache.empty() ? "" : cache + "/vextorin",
          "/tmp/vextorin-" + std::to_string(getuid())};
}

int OpenPlace(std::string& path) {
  std::vector<std::string> places = Places();
  for (size_t i = 0; i < places.size(); ++i) {
    if (places[i].empty()) continue;
    if (i == 1) ::mkdir(places[i].substr(0, places[i].rfind('/')).c_str(), 0700);
    int fd = i == 0 ? OpenPrivate(places[i]) : MakePrivate(places[i]);
    if (fd >= 0) {
      path = places[i];
      return fd;
    }
  }
  return -1;
}

// The socket's name by its full path where that fits in an address, else through this
// process's handle on its folder, so that a folder of any length works.
std::string SocketAddress(const std::string& placePath, int place, const std::string& name) {
  std::string full = placePath + "/" + name;
  if (full.size() < sizeof(sockaddr_un::sun_path)) return full;
  return "/proc/self/fd/" + std::to_string(place) + "/" + name;
}

int RemainingMs(InstanceService::Clock::time_point deadline) {
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - InstanceService::Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60000));
}

bool Pause(InstanceService::Clock::time_point deadline) {
  std::this_thread::sleep_for(std::min<InstanceService::Clock::duration>(
      kPause, std::max<InstanceService::Clock::duration>(deadline - InstanceService::Clock::now(),
                                                         InstanceService::Clock::duration(0))));
  return false;
}

}  // namespace

InstanceQt::InstanceQt() {
  folder_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (folder_ >= 0 && ::fstat(folder_, &st) == 0)
    key_ = FolderKey(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
  if (!key_.empty()) place_ = OpenPlace(placePath_);
  if (!key_.empty() && place_ < 0)
    std::fprintf(stderr, "vextorin: no private folder for later starts to reach this copy in\n");
}

InstanceQt::~InstanceQt() {
  notifier_.reset();
  if (listener_ >= 0) {
    ::unlinkat(place_, ("vextorin-" + key_ + ".socket").c_str(), 0);
    ::close(listener_);
  }
  for (int fd : {lock_, place_, folder_})
    if (fd >= 0) ::close(fd);
}

bool InstanceQt::Claim() {
  if (lock_ >= 0 || folder_ < 0) return true;
  // The lock is on the folder itself: every start there meets it, whatever its environment
  // and whichever path led it there.
  int fd = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // No lock to be had: run, as a copy did before there were claims.
  if (fd < 0) return true;
  int result;
  do result = ::flock(fd, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    int error = errno;  // before close, which may set its own
    ::close(fd);
    return error != EWOULDBLOCK;
  }
  lock_ = fd;
  return true;
}

bool InstanceQt::AskToShow(Clock::time_point deadline) {
  const std::string name = "vextorin-" + key_ + ".socket";
  for (const std::string& placePath : Places()) {
    if (placePath.empty()) continue;
    int place = OpenPrivate(placePath);
    if (place < 0) continue;
    bool answered = AskAt(SocketAddress(placePath, place, name), deadline);
    ::close(place);
    if (answered) return true;
  }
  // Nobody listens, or the holder went away: the caller looks at the claim again shortly.
  return Pause(deadline);
}

bool InstanceQt::AskAt(const std::string& path, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // A unix socket connects at once or not at all: a full queue (a holder that has stopped
  // taking requests) says EAGAIN rather than keep this start waiting.
  bool answered = false,
       connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                   SameUser(fd);
  if (connected) {
    pollfd wait{fd, POLLIN, 0};
    int ready;
    do ready = ::poll(&wait, 1, RemainingMs(deadline));
    while (ready < 0 && errno == EINTR);
    char answer = 0;
    answered = ready == 1 && ::read(fd, &answer, 1) == 1 && answer == kShowing;
  }
  // Closed, the request tells the holder this start has given up on it.
  ::close(fd);
  return answered;
}

void InstanceQt::Listen(ShowRequests& requests) {
  requests_ = &requests;
  if (listener_ >= 0 || lock_ < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string name = "vextorin-" + key_ + ".socket";
  std::string path = place_ < 0 ? "" : SocketAddress(placePath_, place_, name);
  int fd = -1;
  errno = ENOENT;
  if (!path.empty() && path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  }
  if (fd >= 0) {
    // Whatever stands under the name was left by a copy that died: ours is the lock now.
    ::unlinkat(place_, name.c_str(), 0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
      int error = errno;
      ::close(fd);
      fd = -1;
      errno = error;
    }
  }
  if (fd < 0) {
    // A copy no later start can reach would keep every one of them waiting for nothing: it
    // gives the folder up, and the next start runs as a copy did before there were claims.
    std::fprintf(stderr, "vextorin: later starts cannot reach this copy (%s)\n",
                 std::strerror(errno));
    ::close(lock_);
    lock_ = -1;
    return;
  }
  listener_ = fd;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Answer(); });
}

void InstanceQt::Answer() {
  bool asked = false;
  for (int i = 0; i < kBatch; ++i) {
    int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) {
      // Out of descriptors, the queue stays full and the notifier would fire at once again:
      // it rests a moment instead of spinning.
      if (errno == EMFILE || errno == ENFILE) {
        notifier_->setEnabled(false);
        QTimer::singleShot(200, notifier_.get(), [n = notifier_.get()] { n->setEnabled(true); });
      }
      break;
    }
    // The connection is the whole request; nothing is read from it. One already closed is a
    // start that gave up waiting (this copy was stopped or busy): it is not shown for.
    char none;
    bool waiting = ::recv(peer, &none, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
    if (waiting && SameUser(peer)) {
      asked = true;
      (void)::send(peer, &kShowing, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(peer);
  }
  if (asked && requests_) requests_->ShowRequested();
}

}  // namespace vx::qt
