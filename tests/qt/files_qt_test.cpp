/*
 * AnsiCodecQt converts wide text to and from UTF-8 and names what it cannot encode, while
 * FileServiceQt classifies names, reads up to a byte limit, writes a new temporary file and
 * renames it over its target. LoadSettings and SaveSettings build on both, tested here in a real
 * folder from InFolder, where relative names resolve. POSIX calls make the pipes, folders, links
 * and file modes that Qt alone does not create, so each recovery path of the settings reader and
 * writer meets real file-system behaviour.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "in_folder.h"
#include "platform/qt/services_qt.h"
#include "settings/settings_file.h"

namespace vx::qt {
namespace {

using namespace vx::qt::test;

TEST(AnsiCodecQt, SpeaksUtf8AndNamesOnlyWhatUtf8CannotHold) {
  AnsiCodecQt codec;
  std::wstring text = L"caf\u00e9 \u20ac \U0001F680";
  EXPECT_EQ(codec.ToAnsi(text), "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80");
  EXPECT_EQ(codec.FromAnsi(codec.ToAnsi(text)), text);
  EXPECT_EQ(codec.Unrepresentable(text), L"");
  // A lone surrogate and 0x110000, past the Unicode range, cannot be encoded; the repeated 0xD800
  // is named once, yet each bad character becomes one '?'.
  std::wstring bad{L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0x110000),
                   static_cast<wchar_t>(0xD800)};
  EXPECT_EQ(codec.Unrepresentable(bad),
            (std::wstring{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}));
  EXPECT_EQ(codec.ToAnsi(bad), "a?b??");
}

using FileServiceQtTest = InFolder;

TEST_F(FileServiceQtTest, KindsOfNames) {
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  Spit(Path("plain"), "x");
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  EXPECT_EQ(files.Kind("missing"), FileKind::Missing);
  EXPECT_EQ(files.Kind("plain"), FileKind::Ordinary);
  EXPECT_EQ(files.Kind("folder"), FileKind::Folder);
  // A pipe would hang the reader: it is kept aside like a hidden file, never read.
  EXPECT_EQ(files.Kind("pipe"), FileKind::HiddenOrSystem);
}

// WriteNew returns the temporary name through temp; after Replace that name no longer exists.
TEST_F(FileServiceQtTest, ReadsUpToTheLimitWritesAndReplaces) {
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  std::string temp;
  ASSERT_TRUE(files.WriteNew("a", "0123456789", temp).ok);
  ASSERT_TRUE(files.Replace(temp, "a").ok);
  EXPECT_EQ(files.Kind(temp), FileKind::Missing);
  std::string bytes;
  // The limit caps the bytes read: 4 gives "0123", while 100 returns all ten.
  ASSERT_TRUE(files.Read("a", bytes, 4).ok);
  EXPECT_EQ(bytes, "0123");
  ASSERT_TRUE(files.Read("a", bytes, 100).ok);
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(files.FullPath("a"), (dir_.path() + "/a").toStdWString());

  IoResult missing = files.Read("nothing", bytes, 10);
  EXPECT_FALSE(missing.ok);
  // Failure reasons are the system's error text with a full stop added.
  EXPECT_EQ(missing.reason, L"No such file or directory.");
  ASSERT_EQ(::mkdir(Path("dir").c_str(), 0755), 0);
  Spit(Path("b"), "x");
  IoResult onFolder = files.Replace("b", "dir");
  EXPECT_FALSE(onFolder.ok);
  EXPECT_FALSE(onFolder.reason.empty());
}

// The settings reader on a real disk: a file edited here has LF endings.
struct EndingCase {
  const char* name;
  std::string bytes;
  std::wstring command;
  int16_t interval;
};

class LineEndings : public InFolder, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(LineEndings, ReadTwoLines) {
  const EndingCase& c = GetParam();
  Spit(Path("vextorin.cfg"), c.bytes);
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  // The empty command and "15" are the defaults; no .bak means each form below was accepted as it
  // stands.
  LoadedSettings s = LoadSettings(files, codec, L"", L"15");
  EXPECT_EQ(s.commandLine, c.command);
  EXPECT_EQ(s.intervalMinutes, c.interval);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("vextorin.cfg.bak"))));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LineEndings,
    ::testing::Values(EndingCase{"lf_lines", "xterm -e top\n30\n", L"xterm -e top", 30},
                      EndingCase{"lf_without_last_ending", "a\n7", L"a", 7},
                      EndingCase{"crlf", "a b\r\n30\r\n", L"a b", 30},
                      EndingCase{"cr_only", "a\r30\r", L"a", 30},
                      EndingCase{"utf8_command", "caf\xc3\xa9\n5\n", L"caf\u00e9", 5}),
    [](const auto& param) { return std::string(param.param.name); });

// decodes is whether strict UTF-8 decoding accepts bytes.
struct Utf8Case {
  const char* name;
  std::string bytes;
  bool decodes;
};

class Utf8Bytes : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Bytes, DecodeOnlyWhenTheyAreStrictUtf8) {
  AnsiCodecQt codec;
  EXPECT_EQ(codec.Decodes(GetParam().bytes), GetParam().decodes);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Bytes,
                         ::testing::Values(Utf8Case{"ascii", "calc.exe", true},
                                           Utf8Case{"empty", "", true},
                                           Utf8Case{"two_bytes", "caf\xc3\xa9", true},
                                           Utf8Case{"four_bytes", "\xf0\x9f\x9a\x80", true},
                                           Utf8Case{"largest", "\xf4\x8f\xbf\xbf", true},
                                           Utf8Case{"latin1_byte", "caf\xe9.sh", false},
                                           Utf8Case{"cut_sequence", "caf\xc3", false},
                                           Utf8Case{"lone_continuation", "\x80", false},
                                           Utf8Case{"overlong_slash", "\xc0\xaf", false},
                                           Utf8Case{"overlong_three", "\xe0\x80\xaf", false},
                                           Utf8Case{"surrogate", "\xed\xa0\x80", false},
                                           Utf8Case{"past_10ffff", "\xf4\x90\x80\x80", false}),
                         [](const auto& param) { return std::string(param.param.name); });

// The recovery of an unusable settings file, on a real disk.
TEST_F(FileServiceQtTest, UnusableSettingsAreKeptAsideOrLeftAlone) {
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  // A single line is unusable: it is moved to .bak, the defaults are written, and no failure is
  // reported.
  Spit(Path("vextorin.cfg"), "calc only\n");
  LoadedSettings oneLine = LoadSettings(files, codec, L"", L"15");
  EXPECT_EQ(oneLine.text2, L"15");
  EXPECT_FALSE(oneLine.failure.has_value());
  EXPECT_EQ(Slurp(Path("vextorin.cfg.bak")), "calc only\n");
  EXPECT_EQ(Slurp(Path("vextorin.cfg")), "\r\n15\r\n");

  // A pipe by that name would block a reader for ever: it is moved aside unread.
  ASSERT_EQ(::unlink(Path("vextorin.cfg").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("vextorin.cfg").c_str(), 0644), 0);
  // With .bak taken, the pipe goes to .bak1 instead of replacing the earlier backup.
  LoadedSettings pipe = LoadSettings(files, codec, L"", L"15");
  EXPECT_FALSE(pipe.failure.has_value());
  EXPECT_EQ(files.Kind("vextorin.cfg.bak1"), FileKind::HiddenOrSystem);
  // Read only once it is known not to be the pipe, which would block the reader.
  ASSERT_EQ(files.Kind("vextorin.cfg.bak"), FileKind::Ordinary) << "a backup replaced another";
  EXPECT_EQ(Slurp(Path("vextorin.cfg.bak")), "calc only\n");
  EXPECT_EQ(Slurp(Path("vextorin.cfg")), "\r\n15\r\n");

  ASSERT_EQ(::unlink(Path("vextorin.cfg").c_str()), 0);
  ASSERT_EQ(::mkdir(Path("vextorin.cfg").c_str(), 0755), 0);
  // A folder cannot be moved aside: the failure text is returned, the default interval used and
  // the folder stays.
  LoadedSettings folder = LoadSettings(files, codec, L"", L"15");
  ASSERT_TRUE(folder.failure.has_value());
  EXPECT_EQ(*folder.failure, L"Is a directory.");
  EXPECT_EQ(folder.intervalMinutes, 15);
  EXPECT_EQ(files.Kind("vextorin.cfg"), FileKind::Folder);
}

// Permission bits only, following links; 0 when stat fails.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// lstat does not follow the link, so this sees the link itself.
bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A save keeps what the user chose for the file: who may read it, whether it may change, and
// where it really lives.
TEST_F(FileServiceQtTest, SaveKeepsModeAndLinksAndRefusesReadOnly) {
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  // Under umask 022 a new file gets 0666 minus 022, i.e. 0644.
  mode_t mask = ::umask(022);
  ASSERT_TRUE(SaveSettings(files, codec, L"new", L"5").ok);
  EXPECT_EQ(ModeOf(Path("vextorin.cfg")), 0644u) << "a new file is made as any other";
  // Each rewrite must keep the mode set just before it.
  for (mode_t mode : {0600, 0640, 0664}) {
    ASSERT_EQ(::chmod(Path("vextorin.cfg").c_str(), mode), 0);
    ASSERT_TRUE(SaveSettings(files, codec, L"secret", L"5").ok);
    EXPECT_EQ(ModeOf(Path("vextorin.cfg")), mode);
  }
  ::umask(mask);

  // In a writable folder a rename would replace a read-only file, so the refusal has to come from
  // the save itself.
  ASSERT_EQ(::chmod(Path("vextorin.cfg").c_str(), 0444), 0);
  IoResult readOnly = SaveSettings(files, codec, L"other", L"9");
  EXPECT_FALSE(readOnly.ok);
  EXPECT_EQ(readOnly.reason, L"Permission denied.");
  EXPECT_EQ(Slurp(Path("vextorin.cfg")), "secret\r\n5\r\n");
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).join(","), "vextorin.cfg")
      << "no temporary file stays";

  // A link to a 0600 file: reads and saves go through it, the link stays a link, and the target
  // keeps its mode.
  ASSERT_EQ(::mkdir(Path("dotfiles").c_str(), 0755), 0);
  Spit(Path("dotfiles/vextorin.cfg"), "linked\r\n5\r\n");
  ASSERT_EQ(::chmod(Path("dotfiles/vextorin.cfg").c_str(), 0600), 0);
  ASSERT_EQ(::unlink(Path("vextorin.cfg").c_str()), 0);
  ASSERT_EQ(::symlink("dotfiles/vextorin.cfg", Path("vextorin.cfg").c_str()), 0);
  EXPECT_EQ(LoadSettings(files, codec, L"", L"15").commandLine, L"linked");
  ASSERT_TRUE(SaveSettings(files, codec, L"through the link", L"7").ok);
  EXPECT_TRUE(IsLink(Path("vextorin.cfg")));
  EXPECT_EQ(Slurp(Path("dotfiles/vextorin.cfg")), "through the link\r\n7\r\n");
  EXPECT_EQ(ModeOf(Path("dotfiles/vextorin.cfg")), 0600u);
}

// A link that leads nowhere may be a disk not mounted yet: it is neither replaced nor moved.
TEST_F(FileServiceQtTest, LinkThatLeadsNowhereIsLeftAloneAndReported) {
  // A missing target gives ENOENT's text, while a link to itself gives ELOOP's.
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  struct Case {
    const char* name;
    const char* target;
    std::wstring reason;
  } cases[] = {{"unmounted", "/media/no-such-disk/vextorin.cfg", L"No such file or directory."},
               {"loop", "vextorin.cfg", L"Too many levels of symbolic links."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(Path("vextorin.cfg").c_str());
    ASSERT_EQ(::symlink(c.target, Path("vextorin.cfg").c_str()), 0);
    LoadedSettings s = LoadSettings(files, codec, L"", L"15");
    EXPECT_EQ(s.intervalMinutes, 15);
    ASSERT_TRUE(s.failure.has_value());
    EXPECT_EQ(*s.failure, c.reason);
    EXPECT_TRUE(s.fileLeftAlone);
    // OK in the window cannot replace it either.
    EXPECT_FALSE(SaveSettings(files, codec, L"typed", L"5").ok);
    EXPECT_TRUE(IsLink(Path("vextorin.cfg")));
    EXPECT_EQ(QFile::symLinkTarget(QString::fromStdString(Path("vextorin.cfg"))).isEmpty(), false);
    // QDir::System widens the listing beyond regular files, so a leftover entry of any kind would
    // show.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::System).join(","), "vextorin.cfg")
        << "no backup and no temporary file";
  }
}

// Bytes written on Windows (caf\xE9.sh) would come back as EF BF BD: the file is kept whole.
TEST_F(FileServiceQtTest, FileThatIsNotUtf8IsKeptAsideByteForByte) {
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  Spit(Path("vextorin.cfg"), "caf\xe9.sh\r\n5\r\n");
  // Commands and interval come from the defaults passed in, as for any unusable file.
  LoadedSettings s = LoadSettings(files, codec, L"", L"15");
  EXPECT_EQ(s.commandLine, L"");
  EXPECT_EQ(s.intervalMinutes, 15);
  EXPECT_EQ(Slurp(Path("vextorin.cfg.bak")), "caf\xe9.sh\r\n5\r\n");
  EXPECT_EQ(Slurp(Path("vextorin.cfg")), "\r\n15\r\n");
}

// Names another program planted where this one writes: nothing is written through them, and
// they stay as they are.
TEST_F(FileServiceQtTest, SaveGoesPastWhatStandsAtItsTemporaryName) {
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  Spit(Path("victim"), "keep me");
  // The process id is part of each temporary name, so the planted names match the first two the
  // save tries.
  auto pid = static_cast<unsigned long>(::getpid());
  // A symbolic link at the first name and a hard link at the second both lead to victim; the save
  // must write past them and leave both as found.
  ASSERT_EQ(::symlink("victim", TemporaryName("vextorin.cfg", pid, 0).c_str()), 0);
  ASSERT_EQ(::link(Path("victim").c_str(), TemporaryName("vextorin.cfg", pid, 1).c_str()), 0);
  ASSERT_TRUE(SaveSettings(files, codec, L"x", L"5").ok);
  EXPECT_EQ(Slurp(Path("vextorin.cfg")), "x\r\n5\r\n");
  EXPECT_EQ(Slurp(Path("victim")), "keep me");
  EXPECT_TRUE(IsLink(TemporaryName("vextorin.cfg", pid, 0)));
  EXPECT_EQ(Slurp(TemporaryName("vextorin.cfg", pid, 1)), "keep me");
}

}  // namespace
}  // namespace vx::qt
