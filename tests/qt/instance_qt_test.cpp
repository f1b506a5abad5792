// The Linux claim and channel between real processes: a holder in a process of its own, and
// starts made here, in its folder.
#include "platform/qt/instance_qt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "../fake_platform.h"
#include "app/folder_claim.h"
#include "in_folder.h"

namespace vx::qt {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How far past the deadline a start may end: its last pause and the box, on a busy machine.
constexpr milliseconds kSlack{400};

struct Start {
  FolderClaim claim;
  milliseconds took;
};

// A start in the current folder as the program makes it, but for its window.
Start StartHere() {
  vx::test::FakePlatform window;
  InstanceQt instance;
  auto begun = Clock::now();
  FolderClaim claim = ClaimFolder(instance, window);
  return {claim, std::chrono::duration_cast<milliseconds>(Clock::now() - begun)};
}

// The holder's descriptors, by what they lead to.
std::multiset<std::string> Descriptors(qint64 pid) {
  std::multiset<std::string> found;
  for (auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    found.insert(std::filesystem::read_symlink(e.path(), error).string());
  }
  return found;
}

long ResidentKb(qint64 pid) {
  std::string status = test::Slurp("/proc/" + std::to_string(pid) + "/status");
  auto at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 6, nullptr, 10);
}

class InstanceQtTest : public test::InFolder {
 protected:
  void SetUp() override {
    InFolder::SetUp();
    ASSERT_TRUE(runtime_.isValid());
    ::chmod(runtime_.path().toLocal8Bit().constData(), 0700);
    old_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    if (holder_.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(holder_.processId()), SIGCONT);
      holder_.kill();
      holder_.waitForFinished(5000);
    }
    ::setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
    InFolder::TearDown();
  }

  void StartHolder() {
    holder_.setWorkingDirectory(QDir::currentPath());
    holder_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder_.start(QStringLiteral(VEXTORIN_INSTANCE_HOLDER), {});
    ASSERT_TRUE(holder_.waitForStarted(5000));
    ASSERT_TRUE(holder_.waitForReadyRead(5000));
    ASSERT_EQ(holder_.readLine().trimmed(), "ready");
    pid_ = holder_.processId();
  }

  // How many times the holder showed its window: what it said by now, after `quiet` of silence.
  int Shown(int quietMs = 300) {
    while (holder_.waitForReadyRead(quietMs)) {
    }
    shown_ += static_cast<int>(holder_.readAll().count("shown"));
    return shown_;
  }

  std::string SocketPath() const {
    for (auto& e : std::filesystem::directory_iterator(runtime_.path().toStdString()))
      if (e.path().extension() == ".socket") return e.path().string();
    return {};
  }

  QTemporaryDir runtime_;
  std::string old_runtime_;
  QProcess holder_;
  qint64 pid_ = 0;
  int shown_ = 0;
};

int Connect(const std::string& path, bool blocking = false) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(InstanceQtTest, AStoppedHolderLetsEveryStartEndByItsDeadlineAndWokenShowsForNone) {
  StartHolder();
  std::string socket = SocketPath();
  ASSERT_FALSE(socket.empty());
  ::kill(static_cast<pid_t>(pid_), SIGSTOP);
  // Its queue filled to the brim by starts that gave up, as a long stop leaves it.
  std::vector<int> queued;
  for (int fd; (fd = Connect(socket)) >= 0 && queued.size() < 100000;) queued.push_back(fd);
  EXPECT_GE(queued.size(), 128u) << "the queue was not filled";
  for (int fd : queued) ::close(fd);

  for (int i = 0; i < 5; ++i) {
    Start s = StartHere();
    EXPECT_EQ(s.claim, FolderClaim::NoAnswer) << "start " << i;
    EXPECT_GE(s.took, kHandOverTime - milliseconds(50)) << "start " << i;
    EXPECT_LE(s.took, kHandOverTime + kSlack) << "start " << i;
  }
  // The queue drained: one start that is still waiting when the holder wakes is answered.
  ::kill(static_cast<pid_t>(pid_), SIGCONT);
  EXPECT_EQ(Shown(), 0) << "shown for starts that had given up";
  Start fresh = StartHere();
  EXPECT_EQ(fresh.claim, FolderClaim::HandedOver);
  EXPECT_LE(fresh.took, milliseconds(500));
  EXPECT_EQ(Shown(), 1);
}

TEST_F(InstanceQtTest, AWaitingStartIsAnsweredWhenTheHolderWakesInTime) {
  StartHolder();
  ::kill(static_cast<pid_t>(pid_), SIGSTOP);
  QProcess waker;
  waker.start("sh", {"-c", QStringLiteral("sleep 0.7; kill -CONT %1").arg(pid_)});
  Start s = StartHere();
  EXPECT_EQ(s.claim, FolderClaim::HandedOver);
  EXPECT_GE(s.took, milliseconds(600));
  EXPECT_LE(s.took, milliseconds(1500));
  EXPECT_EQ(Shown(), 1);
  waker.waitForFinished(5000);
}

TEST_F(InstanceQtTest, AFloodAndSlowClientsLeaveTheHolderFlatAndAStartHandedOver) {
  StartHolder();
  std::string socket = SocketPath();
  Start first = StartHere();
  ASSERT_EQ(first.claim, FolderClaim::HandedOver);
  // Said once the holder has closed the request: before that, its descriptor is still there.
  ASSERT_EQ(Shown(), 1);
  auto fds = Descriptors(pid_);
  long rss = ResidentKb(pid_);
  ASSERT_GT(rss, 0);

  // 500 clients that connect and never read, held open throughout.
  std::vector<int> slow;
  for (int i = 0; i < 500; ++i) {
    int fd = Connect(socket, true);
    if (fd >= 0) slow.push_back(fd);
  }
  EXPECT_EQ(slow.size(), 500u);
  // 10,000 more that come and go as fast as they can.
  int flood = 0;
  for (int i = 0; i < 10000; ++i) {
    int fd = Connect(socket, true);
    if (fd >= 0) {
      ++flood;
      ::close(fd);
    }
  }
  EXPECT_GT(flood, 9000);
  Start later = StartHere();
  EXPECT_EQ(later.claim, FolderClaim::HandedOver);
  EXPECT_LE(later.took, kHandOverTime);
  Shown();
  EXPECT_EQ(Descriptors(pid_), fds);
  EXPECT_LE(ResidentKb(pid_) - rss, 2048) << "kB grown";
  for (int fd : slow) ::close(fd);
}

// Ticks of CPU the process has used, in user and system mode.
long CpuTicks(qint64 pid) {
  std::string stat = test::Slurp("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  return user + system;
}

TEST_F(InstanceQtTest, AHolderOutOfDescriptorsRestsAndAnswersOnceItHasThemAgain) {
  StartHolder();
  std::string socket = SocketPath();
  // No descriptor number left below the limit: every accept fails until it is raised again.
  auto open = Descriptors(pid_);
  int lowestFree = 0;
  while (std::filesystem::exists("/proc/" + std::to_string(pid_) + "/fd/" +
                                 std::to_string(lowestFree)))
    ++lowestFree;
  rlimit before{}, tight{};
  ASSERT_EQ(::prlimit(static_cast<pid_t>(pid_), RLIMIT_NOFILE, nullptr, &before), 0);
  tight = before;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::prlimit(static_cast<pid_t>(pid_), RLIMIT_NOFILE, &tight, nullptr), 0);
  int waiting = Connect(socket, true);
  ASSERT_GE(waiting, 0);
  long ticks = CpuTicks(pid_);
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_LE(CpuTicks(pid_) - ticks, 20) << "ticks spent in a second with the queue full";
  ASSERT_EQ(::prlimit(static_cast<pid_t>(pid_), RLIMIT_NOFILE, &before, nullptr), 0);
  // The waiting request is answered once the holder has descriptors again.
  pollfd answer{waiting, POLLIN, 0};
  EXPECT_EQ(::poll(&answer, 1, 2000), 1);
  ::close(waiting);
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(Descriptors(pid_), open);
}

TEST_F(InstanceQtTest, AHolderThatCannotListenKeepsNobodyFromStarting) {
  // Something that is no socket stands where the channel would be bound, and stays.
  std::string key = InstanceQt().key();
  ASSERT_FALSE(key.empty());
  std::string name = runtime_.path().toStdString() + "/vextorin-" + key + ".socket";
  ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
  StartHolder();
  Start later = StartHere();
  EXPECT_EQ(later.claim, FolderClaim::Ours) << "kept waiting on a copy nobody can reach";
  EXPECT_LE(later.took, milliseconds(200));
}

// Runs `body` in a child as the user nobody; its exit code.
template <typename F>
int AsNobody(F body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(InstanceQtTest, OnlyTheSameUserIsAnsweredEitherWay) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to be another user";
  StartHolder();
  // The folder left open by mistake: the holder's own check still turns another user away.
  std::string socket = SocketPath();
  ::chmod(runtime_.path().toLocal8Bit().constData(), 0755);
  ::chmod(socket.c_str(), 0777);
  int answer = AsNobody([&] {
    int fd = Connect(socket, true);
    if (fd < 0) return 10;
    char c = 0;
    return static_cast<int>(::read(fd, &c, 1));  // 0: closed unanswered
  });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Shown(), 0);
  ::chmod(runtime_.path().toLocal8Bit().constData(), 0700);
  EXPECT_EQ(StartHere().claim, FolderClaim::HandedOver) << "the holder's own user was refused";
  EXPECT_EQ(Shown(), 1);
}

TEST_F(InstanceQtTest, AStartRefusesAListenerOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to be another user";
  // Another user's listener under the folder's name, and the claim held meanwhile.
  InstanceQt start;
  ASSERT_TRUE(start.Claim());
  std::string name = runtime_.path().toStdString() + "/vextorin-" + start.key() + ".socket";
  QTemporaryDir open;
  ::chmod(open.path().toLocal8Bit().constData(), 0777);
  std::string there = open.path().toStdString() + "/s";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, there.c_str(), sizeof address.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0)
      ::_exit(1);
    (void)::write(ready[1], "r", 1);
    for (;;) {
      int peer = ::accept(fd, nullptr, nullptr);
      (void)::write(peer, "!", 1);
    }
  }
  char r;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ASSERT_EQ(::rename(there.c_str(), name.c_str()), 0);
  InstanceQt other;
  ASSERT_FALSE(other.Claim());
  EXPECT_FALSE(other.AskToShow(Clock::now() + milliseconds(500)));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace vx::qt
