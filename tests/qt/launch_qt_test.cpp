#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "in_folder.h"
#include "platform/qt/services_qt.h"

namespace vx::qt {
namespace {

using namespace vx::qt::test;

struct SplitCase {
  const char* name;
  const char* line;
  std::vector<std::string> words;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, ReadsWordsAsAShellWould) {
  auto words = SplitCommandLine(GetParam().line);
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(*words, GetParam().words);
}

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
  for (const char* line : {"sh -c 'echo", "\"abc", "a \"b\\\""}) {
    EXPECT_FALSE(SplitCommandLine(line).has_value()) << line;
  }
}

// The shell's open: what exists is started or opened, everything else is "file not found".
class ShellOpen : public InFolder {
 protected:
  // The desktop's default application, as xdg-open would find it: records what it was given
  // in the current folder. Qt finds it once and keeps its path, so it outlives each test.
  static void SetUpTestSuite() {
    opener_ = new QTemporaryDir;
    Spit(opener_->filePath("xdg-open").toStdString(), "#!/bin/sh\necho \"$1\" >> opened\n", true);
  }
  static void TearDownTestSuite() { delete opener_; }
  void SetUp() override {
    InFolder::SetUp();
    ASSERT_EQ(::mkdir(Path("bin").c_str(), 0755), 0);
    oldPath_ = qgetenv("PATH");
    qputenv("PATH",
            QByteArray(Path("bin").c_str()) + ":" + opener_->path().toUtf8() + ":" + oldPath_);
  }
  void TearDown() override {
    qputenv("PATH", oldPath_);
    InFolder::TearDown();
  }
  intptr_t Open(const std::string& file) {
    return shell_.Execute(0, "open", file, nullptr, Path(""), 6);
  }

  ShellServiceQt shell_;
  QByteArray oldPath_;
  static inline QTemporaryDir* opener_ = nullptr;
};

TEST_F(ShellOpen, ExistingExecutableIsStartedInTheGivenFolder) {
  Spit(Path("job.sh"), "#!/bin/sh\npwd > '" + Path("ran") + "'\n", true);
  // Not the current folder, so that a start that ignores the folder shows.
  ASSERT_EQ(::mkdir(Path("given").c_str(), 0755), 0);
  EXPECT_EQ(shell_.Execute(0, "open", "job.sh", nullptr, Path("given"), 6), kShellOk);
  EXPECT_EQ(WaitForFile(Path("ran")), Path("given") + "\n");
  EXPECT_EQ(Slurp(Path("opened")), "");
}

TEST_F(ShellOpen, DocumentFolderAndUrlGoToTheDefaultApplication) {
  Spit(Path("notes.txt"), "x");
  ASSERT_EQ(::mkdir(Path("My Folder").c_str(), 0755), 0);
  struct Case {
    std::string file, opened;
  } cases[] = {
      {"notes.txt", "file://" + Path("notes.txt")},
      {Path("My Folder"), "file://" + Path("My%20Folder")},
      {"https://example.org/a?b=c", "https://example.org/a?b=c"},
  };
  for (const Case& c : cases) {
    ::unlink(Path("opened").c_str());
    EXPECT_EQ(Open(c.file), kShellOk) << c.file;
    EXPECT_EQ(WaitForFile(Path("opened")), c.opened + "\n") << c.file;
  }
}

TEST_F(ShellOpen, AnythingElseIsFileNotFound) {
  for (const char* file : {"sh -c true", "no_such_program", "c:notes", "a b://c"}) {
    EXPECT_EQ(Open(file), 2) << file;
  }
  // A document opened after them is the first thing the default application was given.
  Spit(Path("notes.txt"), "x");
  EXPECT_EQ(Open("notes.txt"), kShellOk);
  EXPECT_EQ(WaitForFile(Path("opened")), "file://" + Path("notes.txt") + "\n");
}

// A bare word is the program PATH finds, whatever lies in the current folder under that name.
TEST_F(ShellOpen, BareWordPathFindsIsAProgramNotALocalFile) {
  std::string marks = Path("marks");
  Spit(Path("bin/vxtool"), "#!/bin/sh\necho path >> '" + marks + "'\n", true);
  Spit(Path("vxtool"), "#!/bin/sh\necho local >> '" + marks + "'\n", true);
  Spit(Path("bin/vxfolder"), "#!/bin/sh\necho path folder >> '" + marks + "'\n", true);
  ASSERT_EQ(::mkdir(Path("vxfolder").c_str(), 0755), 0);
  ProcessServiceQt process;
  EXPECT_EQ(Open("vxtool"), kShellNotFound);
  EXPECT_TRUE(process.StartCommandLine("vxtool"));
  EXPECT_EQ(WaitForFile(marks), "path\n");
  ::unlink(marks.c_str());
  EXPECT_EQ(Open("vxfolder"), kShellNotFound);
  EXPECT_TRUE(process.StartCommandLine("vxfolder"));
  EXPECT_EQ(WaitForFile(marks), "path folder\n");
  EXPECT_EQ(Slurp(Path("opened")), "") << "the folder was opened";
  // A local program is still reached by its path.
  EXPECT_EQ(Open("./vxtool"), kShellOk);
}

// A file the system cannot start is a failure, not a success: the user hears of it.
TEST_F(ShellOpen, ScriptWithoutInterpreterLineFailsToStart) {
  Spit(Path("job.sh"), "touch '" + Path("ran") + "'\n", true);
  intptr_t result = Open("job.sh");
  EXPECT_LE(result, 32);
  EXPECT_NE(result, kShellNotFound) << "it exists: no command-line start";
  ProcessServiceQt process;
  EXPECT_FALSE(process.StartCommandLine("./job.sh"));
}

using CommandLineStart = InFolder;

// In the folder of the settings, where "touch launched-here" is meant to land; never in the
// program's folder.
TEST_F(CommandLineStart, StartsTheSplitLineInTheCurrentFolder) {
  ProcessServiceQt process;
  std::string out = Path("out");
  ASSERT_NE(QCoreApplication::applicationDirPath(), dir_.path());
  EXPECT_TRUE(process.StartCommandLine("sh -c 'pwd > \"$1\"; echo \"$2\" >> \"$1\"' x '" + out +
                                       "' \"two  words $HOME\""));
  EXPECT_EQ(WaitForFile(out), dir_.path().toStdString() + "\ntwo  words $HOME\n");
  EXPECT_TRUE(process.StartCommandLine("touch launched-here"));
  EXPECT_TRUE(QTest::qWaitFor([this] { return QFile::exists(dir_.filePath("launched-here")); }));
}

TEST_F(CommandLineStart, NothingToStartFails) {
  ProcessServiceQt process;
  for (const char* line : {"", "   ", "no_such_program_anywhere --x", "sh -c 'unclosed"}) {
    EXPECT_FALSE(process.StartCommandLine(line)) << line;
  }
}

}  // namespace
}  // namespace vx::qt
