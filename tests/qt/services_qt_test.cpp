/*
 * Exercises the Qt platform services against the real file system, processes and tray: splitting
 * command lines, the UTF-8 codec, the file service, loading settings through it, the shell's open
 * and process starts. Tests that touch files derive from InFolder, which makes a fresh temporary
 * folder the current one, so relative names such as "vextorin.cfg" land there and vanish
 * afterwards. Spit and Slurp write and read whole files in binary. Programs started by the code
 * under test report back by writing a line into a file, and WaitForFile polls for that line.
 */
#include "platform/qt/services_qt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <sstream>

#include "settings/settings_file.h"
#include "tray/module1.h"

namespace vx::qt {
namespace {

// Reads the whole file in binary; a missing or unreadable file gives an empty string, which the
// shell tests rely on to show that nothing was opened.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates or truncates the file; the 0755 mode lets the shell scripts written here run directly
// through their #! line.
void Spit(const std::string& path, std::string_view bytes, bool executable = false) {
  std::ofstream(path, std::ios::binary) << bytes;
  if (executable) ::chmod(path.c_str(), 0755);
}

// Waits for a file a started program writes, up to five seconds.
std::string WaitForFile(const std::string& path) {
  // Five seconds bounds a test whose program never writes, so it fails instead of hanging.
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired()) {
    std::string text = Slurp(path);
    // The scripts end their output with a newline, so a trailing newline marks a finished write
    // rather than a half-written one.
    if (!text.empty() && text.back() == '\n') return text;
    // qWait keeps the event loop running between polls.
    QTest::qWait(20);
  }
  // One last read after the deadline, so a failing expectation shows whatever was there.
  return Slurp(path);
}

// A folder of its own that is the current folder for the test's length.
class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    old_ = QDir::currentPath();
    // Relative paths used by the code under test now resolve inside dir_.
    QDir::setCurrent(dir_.path());
  }
  // Restores the old folder before dir_ is destroyed and removes the temporary one, since members
  // outlive TearDown.
  void TearDown() override { QDir::setCurrent(old_); }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

  QTemporaryDir dir_;
  QString old_;
};

// name becomes the suffix of each generated test's name through the lambda given to
// INSTANTIATE_TEST_SUITE_P.
struct SplitCase {
  const char* name;
  const char* line;
  std::vector<std::string> words;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, ReadsWordsAsAShellWould) {
  auto words = SplitCommandLine(GetParam().line);
  // A line that splits gives a value even when it holds no words, as the blank case does.
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(*words, GetParam().words);
}

// In double_quote_escapes the input a\"b\\c\d inside double quotes gives a"b\c\d: a backslash
// escapes a quote or a backslash and is kept before any other character, while single quotes keep
// everything, backslashes included, as written.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"plain_words", "  xterm  -e top ", {"xterm", "-e", "top"}},
        SplitCase{"tabs_separate", "a\tb", {"a", "b"}},
        SplitCase{"single_quotes_keep_all",
                  "sh -c 'echo \"$HOME\" \\n'",
                  {"sh", "-c", "echo \"$HOME\" \\n"}},
        SplitCase{
            "double_quotes_keep_spaces", "\"/opt/My Tools/run\" x", {"/opt/My Tools/run", "x"}},
        SplitCase{"double_quote_escapes", "\"a\\\"b\\\\c\\d\"", {"a\"b\\c\\d"}},
        SplitCase{"backslash_escapes_a_blank", "my\\ file", {"my file"}},
        SplitCase{"quotes_join_a_word", "a'b c'\"d\"", {"ab cd"}},
        SplitCase{"empty_quotes_are_a_word", "prog '' x", {"prog", "", "x"}},
        SplitCase{"nothing_is_expanded", "echo $HOME ~ *.txt", {"echo", "$HOME", "~", "*.txt"}},
        SplitCase{"blank_line_has_no_words", "   ", {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SplitCommandLine, UnclosedQuoteIsNoCommandLine) {
  // In the last line the backslash escapes the final quote, so the double-quoted word never
  // closes.
  for (const char* line : {"sh -c 'echo", "\"abc", "a \"b\\\""}) {
    EXPECT_FALSE(SplitCommandLine(line).has_value()) << line;
  }
}

TEST(AnsiCodecQt, SpeaksUtf8AndNamesOnlyWhatUtf8CannotHold) {
  AnsiCodecQt codec;
  // ToAnsi must give the UTF-8 bytes of this text and FromAnsi must give it back unchanged, and
  // nothing in it is unrepresentable.
  std::wstring text = L"caf\u00e9 \u20ac \U0001F680";
  EXPECT_EQ(codec.ToAnsi(text), "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80");
  EXPECT_EQ(codec.FromAnsi(codec.ToAnsi(text)), text);
  EXPECT_EQ(codec.Unrepresentable(text), L"");
  // A lone surrogate and a value past the last Unicode code point cannot be written as UTF-8;
  // 0xD800 appears twice.
  std::wstring bad{L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0x110000),
                   static_cast<wchar_t>(0xD800)};
  // Each unrepresentable character is named once, in the order first met, so the repeated 0xD800
  // is listed a single time.
  EXPECT_EQ(codec.Unrepresentable(bad),
            (std::wstring{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}));
  // ToAnsi puts one '?' in place of each such character, all three of them, and keeps the rest: a,
  // ?, b, ?, ?.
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

TEST_F(FileServiceQtTest, ReadsUpToTheLimitWritesAndReplaces) {
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  // WriteFlushed then Replace is the temporary-file save; after Replace the old name must be gone.
  ASSERT_TRUE(files.WriteFlushed("a.tmp", "0123456789").ok);
  ASSERT_TRUE(files.Replace("a.tmp", "a").ok);
  EXPECT_EQ(files.Kind("a.tmp"), FileKind::Missing);
  std::string bytes;
  // The third argument caps the bytes read: a cap of 4 of the 10 gives "0123", and a cap of 100
  // past the end gives all ten.
  ASSERT_TRUE(files.Read("a", bytes, 4).ok);
  EXPECT_EQ(bytes, "0123");
  ASSERT_TRUE(files.Read("a", bytes, 100).ok);
  EXPECT_EQ(bytes, "0123456789");
  // FullPath resolves a relative name against the current folder, which InFolder set to dir_.
  EXPECT_EQ(files.FullPath("a"), (dir_.path() + "/a").toStdWString());

  IoResult missing = files.Read("nothing", bytes, 10);
  EXPECT_FALSE(missing.ok);
  // The reason is the system's error text with a closing period.
  EXPECT_EQ(missing.reason, L"No such file or directory.");
  ASSERT_EQ(::mkdir(Path("dir").c_str(), 0755), 0);
  Spit(Path("b"), "x");
  // Replacing onto a folder fails and must still say why.
  IoResult onFolder = files.Replace("b", "dir");
  EXPECT_FALSE(onFolder.ok);
  EXPECT_FALSE(onFolder.reason.empty());
}

// The settings reader on this system: a file with LF endings is two lines; the Windows
// program keeps reading lines up to CR only.
struct EndingCase {
  // name names the generated test; lfEndsLine picks the Linux service or the CR-only one; the rest
  // are what LoadSettings must give.
  const char* name;
  std::string bytes;
  bool lfEndsLine;
  std::wstring command;
  int16_t interval;
  bool recovered;
};

// Stands in for the Windows program's reading by answering that a line feed ends no line; the rest
// of FileServiceQt is used as is.
class CrOnlyFiles : public FileServiceQt {
 public:
  using FileServiceQt::FileServiceQt;
  bool LineFeedEndsLine() override { return false; }
};

class LineEndings : public InFolder, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(LineEndings, ReadTwoLines) {
  const EndingCase& c = GetParam();
  Spit(Path("vextorin.cfg"), c.bytes);
  AnsiCodecQt codec;
  FileServiceQt linuxFiles(codec);
  CrOnlyFiles windowsFiles(codec);
  // Both services share the codec and the folder; the static_cast gives the conditional one common
  // type.
  FileService& files = c.lfEndsLine ? static_cast<FileService&>(linuxFiles) : windowsFiles;
  // The field texts passed in are an empty command and "15".
  LoadedSettings s = LoadSettings(files, codec, L"", L"15");
  EXPECT_EQ(s.commandLine, c.command);
  EXPECT_EQ(s.intervalMinutes, c.interval);
  EXPECT_EQ(s.recovered, c.recovered);
}

// In lf_lf_is_two_endings the empty second line is no number, so the interval falls back to 15
// with no recovery; in lf_is_no_ending_on_windows "xterm\n30\n" is a single line under CR-only
// reading, so the file is unusable and recovered.
INSTANTIATE_TEST_SUITE_P(
    Files, LineEndings,
    ::testing::Values(
        EndingCase{"lf_lines_on_linux", "xterm -e top\n30\n", true, L"xterm -e top", 30, false},
        EndingCase{"lf_without_last_ending", "a\n7", true, L"a", 7, false},
        EndingCase{"crlf_still_two_lines", "a b\r\n30\r\n", true, L"a b", 30, false},
        EndingCase{"cr_only_still_two_lines", "a\r30\r", true, L"a", 30, false},
        EndingCase{"empty_lf_line_is_a_line", "\n\n", true, L"", 15, false},
        EndingCase{"lf_lf_is_two_endings", "a\n\n30\n", true, L"a", 15, false},
        EndingCase{"utf8_command", "caf\xc3\xa9\n5\n", true, L"caf\u00e9", 5, false},
        EndingCase{"lf_is_no_ending_on_windows", "xterm\n30\n", false, L"", 15, true}),
    [](const auto& param) { return std::string(param.param.name); });

// The recovery of an unusable settings file, on a real disk.
TEST_F(FileServiceQtTest, UnusableSettingsAreKeptAsideOrLeftAlone) {
  AnsiCodecQt codec;
  FileServiceQt files(codec);
  // A file of one line is unusable.
  Spit(Path("vextorin.cfg"), "calc only\n");
  LoadedSettings oneLine = LoadSettings(files, codec, L"", L"15");
  EXPECT_TRUE(oneLine.recovered);
  EXPECT_FALSE(oneLine.failure.has_value());
  // The original bytes survive in the backup, and the settings file is rewritten with the defaults
  // in CRLF form.
  EXPECT_EQ(Slurp(Path("vextorin.cfg.bak")), "calc only\n");
  EXPECT_EQ(Slurp(Path("vextorin.cfg")), "\r\n15\r\n");

  // A pipe by that name would block a reader for ever: it is moved aside unread.
  ASSERT_EQ(::unlink(Path("vextorin.cfg").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("vextorin.cfg").c_str(), 0644), 0);
  LoadedSettings pipe = LoadSettings(files, codec, L"", L"15");
  EXPECT_FALSE(pipe.failure.has_value());
  // Kind reports a pipe as HiddenOrSystem, so this kind at the backup name shows the pipe was
  // moved there rather than read.
  EXPECT_EQ(files.Kind("vextorin.cfg.bak"), FileKind::HiddenOrSystem);
  EXPECT_EQ(Slurp(Path("vextorin.cfg")), "\r\n15\r\n");

  ASSERT_EQ(::unlink(Path("vextorin.cfg").c_str()), 0);
  ASSERT_EQ(::mkdir(Path("vextorin.cfg").c_str(), 0755), 0);
  // A folder is not moved aside as a file is: the load reports the system's reason, runs on the
  // 15-minute default and leaves the folder where it is.
  LoadedSettings folder = LoadSettings(files, codec, L"", L"15");
  ASSERT_TRUE(folder.failure.has_value());
  EXPECT_EQ(*folder.failure, L"Is a directory.");
  EXPECT_EQ(folder.intervalMinutes, 15);
  EXPECT_EQ(files.Kind("vextorin.cfg"), FileKind::Folder);
}

// The shell's open: what exists is started or opened, everything else is "file not found".
class ShellOpen : public InFolder {
 protected:
  void SetUp() override {
    InFolder::SetUp();
    // The desktop's default application, as xdg-open would find it: records what it was given.
    ASSERT_EQ(::mkdir(Path("bin").c_str(), 0755), 0);
    // The script writes its first argument, the path or URL it was asked to open, into "opened".
    Spit(Path("bin/xdg-open"), "#!/bin/sh\necho \"$1\" > '" + Path("opened") + "'\n", true);
    oldPath_ = qgetenv("PATH");
    // Putting bin first makes this script the xdg-open that gets found.
    qputenv("PATH", QByteArray(Path("bin").c_str()) + ":" + oldPath_);
  }
  void TearDown() override {
    // Restores PATH so later tests find the real programs.
    qputenv("PATH", oldPath_);
    InFolder::TearDown();
  }
  intptr_t Open(const std::string& file) {
    // Opens with the test folder as working folder; kShellOk means success and 2 means file not
    // found.
    return shell_.Execute(0, "open", file, nullptr, Path(""), 6);
  }

  ShellServiceQt shell_;
  QByteArray oldPath_;
};

TEST_F(ShellOpen, ExistingExecutableIsStartedInTheGivenFolder) {
  Spit(Path("job.sh"), "#!/bin/sh\npwd > '" + Path("ran") + "'\n", true);
  // Not the current folder, so that a start that ignores the folder shows.
  ASSERT_EQ(::mkdir(Path("given").c_str(), 0755), 0);
  // job.sh is found relative to the current folder, yet must run in "given".
  EXPECT_EQ(shell_.Execute(0, "open", "job.sh", nullptr, Path("given"), 6), kShellOk);
  // pwd in the script shows the folder it ran in.
  EXPECT_EQ(WaitForFile(Path("ran")), Path("given") + "\n");
  // An executable is started itself, never handed to xdg-open.
  EXPECT_EQ(Slurp(Path("opened")), "");
}

TEST_F(ShellOpen, DocumentFolderAndUrlGoToTheDefaultApplication) {
  Spit(Path("notes.txt"), "x");
  ASSERT_EQ(::mkdir(Path("My Folder").c_str(), 0755), 0);
  // A relative document becomes a file URL of its absolute path, a space in a folder name is
  // percent-encoded, and a URL is passed on unchanged.
  struct Case {
    std::string file, opened;
  } cases[] = {
      {"notes.txt", "file://" + Path("notes.txt")},
      {Path("My Folder"), "file://" + Path("My%20Folder")},
      {"https://example.org/a?b=c", "https://example.org/a?b=c"},
  };
  // Removing "opened" first makes each wait see only this case's output.
  for (const Case& c : cases) {
    ::unlink(Path("opened").c_str());
    EXPECT_EQ(Open(c.file), kShellOk) << c.file;
    EXPECT_EQ(WaitForFile(Path("opened")), c.opened + "\n") << c.file;
  }
}

TEST_F(ShellOpen, AnythingElseIsFileNotFound) {
  // A line with a blank, an unknown program, a drive-letter style name and a string with a blank
  // before :// are each refused.
  for (const char* file : {"sh -c true", "no_such_program", "c:notes", "a b://c"}) {
    EXPECT_EQ(Open(file), 2) << file;
  }
  // Gives any wrongly started xdg-open time to write before checking that none did.
  QTest::qWait(100);
  EXPECT_EQ(Slurp(Path("opened")), "");
}

using CommandLineStart = InFolder;

TEST_F(CommandLineStart, StartsTheSplitLineInTheProgramFolder) {
  ProcessServiceQt process;
  std::string out = Path("out");
  // In the sh -c script $1 is the output file and $2 the last word; that double-quoted word keeps
  // its two spaces and its $HOME unexpanded, since the split expands nothing.
  EXPECT_TRUE(process.StartCommandLine(
      "sh -c 'pwd > \"$1\"; echo \"$2\" >> \"$1\"' x '" + out + "' \"two  words $HOME\"",
      StartShow::MinimizedNoFocus));
  // pwd shows the program's own folder, not the test's current one.
  EXPECT_EQ(WaitForFile(out),
            QCoreApplication::applicationDirPath().toStdString() + "\ntwo  words $HOME\n");
}

TEST_F(CommandLineStart, NothingToStartFails) {
  ProcessServiceQt process;
  // Empty and blank lines name no program, the third names one that does not exist, and the
  // unclosed quote does not split.
  for (const char* line : {"", "   ", "no_such_program_anywhere --x", "sh -c 'unclosed"}) {
    EXPECT_FALSE(process.StartCommandLine(line, StartShow::MinimizedNoFocus)) << line;
  }
}

TEST(TrayShellQt, FollowsTheRecordsAndReportsOnlyTheTrigger) {
  int triggers = 0;
  // The callable counts the reports of a trigger.
  TrayShellQt tray(QIcon(), [&] { ++triggers; });
  AnsiCodecQt codec;
  Module1 module1(tray, codec);
  EXPECT_TRUE(module1.AddTrayIcon(1, 1, TrayTip(1)));
  ASSERT_NE(tray.icon(), nullptr);
  // One minute takes the singular form.
  EXPECT_EQ(tray.icon()->toolTip(), "Vextorin (Interval: 1 minute)");
  module1.ChangeTip(TrayTip(1440));
  EXPECT_EQ(tray.icon()->toolTip(), "Vextorin (Interval: 1440 minutes)");
  // Every activation reason other than Trigger must be ignored.
  for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick,
                      QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
    emit tray.icon()->activated(reason);
  }
  EXPECT_EQ(triggers, 0);
  emit tray.icon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(triggers, 1);
  // Removing the icon destroys it, so icon() goes back to null.
  module1.RemoveTrayIcon();
  EXPECT_EQ(tray.icon(), nullptr);
}

}  // namespace
}  // namespace vx::qt
