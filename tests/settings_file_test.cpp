/*
 * Checks loading and saving of the two-line settings file against FakePlatform, which serves as
 * file service and codec both, records writes, renames and reads, and can fail or kill chosen
 * steps. A good file is read with no write back, a missing one is created from the fields, and an
 * unusable one is moved aside under the first free backup name before the defaults are written.
 * Saves write a temporary file named with the process id and then replace the file, so each
 * failure or kill tested leaves the old or the new file whole. Line lengths and the amount read
 * are bounded, and failures carry the service's reason.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_platform.h"

namespace vx {
namespace {

using test::FakePlatform;

// The defaults as written: an empty command line, then 15 minutes, each ending in CRLF.
constexpr char kDefaults[] = "\r\n15\r\n";

// What a start runs on when the file could not be used: an empty command and 15 minutes.
bool OnDefaults(const LoadedSettings& s) {
  // text1 and text2 are the field texts; 15 is both the fallback interval and its text.
  return s.commandLine.empty() && s.text1.empty() && s.text2 == L"15" && s.intervalMinutes == 15;
}

LoadedSettings LoadFrom(FakePlatform& fake) {
  // The fake's own field texts are passed in as the starting Text1 and Text2.
  return LoadSettings(fake, fake, fake.texts[Field::Text1], fake.texts[Field::Text2]);
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::wstring commandLine, text1, text2;
  int16_t interval;
};

class SettingsReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReader, ReadsWithoutRewriting) {
  const ReadCase& c = GetParam();
  FakePlatform fake;
  fake.files["vextorin.cfg"].bytes = c.bytes;
  LoadedSettings s = LoadFrom(fake);
  EXPECT_EQ(s.commandLine, c.commandLine);
  EXPECT_EQ(s.text1, c.text1);
  EXPECT_EQ(s.text2, c.text2);
  EXPECT_EQ(s.intervalMinutes, c.interval);
  EXPECT_TRUE(fake.writes.empty()) << "a corrected value is not written back";
  // The file's bytes stay exactly as they were, even when a field was corrected.
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), c.bytes);
}

// text1 is the command trimmed and text2 the interval as shown. An interval is kept when it is a
// plain number from 1 to 1440, and a fraction is rounded half to even: 2.5 gives 2, 3.5 gives 4,
// while 0.9 and 1440.5 fall back to 15 though rounding would bring them in range. A line feed ends
// a line even among CRLF endings, so in "a\nb\r\n5\r\n" the interval line is "b" and gives 15.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsReader,
    ::testing::Values(
        ReadCase{"TwoLines", "notepad.exe\r\n30\r\n", L"notepad.exe", L"notepad.exe", L"30", 30},
        ReadCase{"SpacesKeptInCommandTrimmedInField", "  calc.exe  \r\n 7 \r\n", L"  calc.exe  ",
                 L"calc.exe", L"7", 7},
        ReadCase{"CrOnlyEndings", "a.exe\r20\r", L"a.exe", L"a.exe", L"20", 20},
        ReadCase{"NoFinalLineEnding", "a.exe\r\n20", L"a.exe", L"a.exe", L"20", 20},
        ReadCase{"ExtraLinesIgnored", "a.exe\r\n20\r\nmore\r\nlines", L"a.exe", L"a.exe", L"20",
                 20},
        ReadCase{"LfEndings", "notepad.exe\n30\n", L"notepad.exe", L"notepad.exe", L"30", 30},
        ReadCase{"LfEndsALineAmongCrLf", "a\nb\r\n5\r\n", L"a", L"a", L"15", 15},
        ReadCase{"LfLfIsAnEmptyLine", "a\n\n30\n", L"a", L"a", L"15", 15},
        ReadCase{"EmptyCommand", "\r\n15\r\n", L"", L"", L"15", 15},
        ReadCase{"IntervalZero", "x\r\n0\r\n", L"x", L"x", L"15", 15},
        ReadCase{"IntervalAbc", "x\r\nabc\r\n", L"x", L"x", L"15", 15},
        ReadCase{"Interval1441", "x\r\n1441\r\n", L"x", L"x", L"15", 15},
        ReadCase{"IntervalNegative", "x\r\n-5\r\n", L"x", L"x", L"15", 15},
        ReadCase{"IntervalHuge", "x\r\n1e9\r\n", L"x", L"x", L"15", 15},
        ReadCase{"IntervalThousandsSeparator", "x\r\n1,440\r\n", L"x", L"x", L"15", 15},
        ReadCase{"IntervalHexPrefix", "x\r\n&H10\r\n", L"x", L"x", L"15", 15},
        ReadCase{"IntervalEmpty", "x\r\n\r\n", L"x", L"x", L"15", 15},
        ReadCase{"Interval1440", "x\r\n1440\r\n", L"x", L"x", L"1440", 1440},
        ReadCase{"Interval1440Point5", "x\r\n1440.5\r\n", L"x", L"x", L"15", 15},
        ReadCase{"Interval0Point9", "x\r\n0.9\r\n", L"x", L"x", L"15", 15},
        ReadCase{"Interval2Point5", "x\r\n2.5\r\n", L"x", L"x", L"2", 2},
        ReadCase{"Interval3Point5", "x\r\n3.5\r\n", L"x", L"x", L"4", 4},
        ReadCase{"AnsiBytesDecoded", "caf\xe9.exe\r\n5\r\n", L"caf\u00e9.exe", L"caf\u00e9.exe",
                 L"5", 5}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(SettingsFile, MissingFileIsCreatedFromTheFieldsAndRead) {
  FakePlatform fake;
  LoadedSettings s = LoadFrom(fake);
  // With no file the fields are written out, here giving the defaults, and read back; nothing
  // needs a backup.
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), kDefaults);
  EXPECT_EQ(s.intervalMinutes, 15);
  EXPECT_EQ(s.text2, L"15");
  EXPECT_FALSE(fake.HasFile("vextorin.cfg.bak"));
}

TEST(SettingsFile, SaveWritesTrimmedFieldsThroughATemporaryFile) {
  FakePlatform fake;
  fake.files["vextorin.cfg"].bytes = "old\r\n5\r\n";
  // Both fields are trimmed before writing, and "2.5" is written as typed, not rounded.
  ASSERT_TRUE(SaveSettings(fake, fake, L"  run me  ", L" 2.5 ").ok);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "run me\r\n2.5\r\n");
  // 4242 is the fake's process id, which gives the temporary name; it is written first and then
  // replaces the file in one step.
  EXPECT_EQ(fake.log, (std::vector<std::string>{"Write(vextorin.cfg.4242.tmp)",
                                                "Replace(vextorin.cfg.4242.tmp,vextorin.cfg)"}));
  EXPECT_FALSE(fake.HasFile("vextorin.cfg.4242.tmp"));
}

// Each step of a save failing leaves the old file whole and no temporary behind.
TEST(SettingsFile, FailedSaveKeepsTheOldFile) {
  // Each failure key names a step and its target: the temporary write, then the replace.
  for (const char* failure : {"write:vextorin.cfg.4242.tmp", "replace:vextorin.cfg"}) {
    SCOPED_TRACE(failure);
    FakePlatform fake;
    fake.files["vextorin.cfg"].bytes = "old\r\n5\r\n";
    fake.failures[failure] = L"The disk is full.";
    IoResult r = SaveSettings(fake, fake, L"new", L"9");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, L"The disk is full.");
    EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "old\r\n5\r\n");
    // Neither failure leaves the temporary name behind.
    EXPECT_FALSE(fake.HasFile("vextorin.cfg.4242.tmp"));
  }
}

std::vector<std::string> TemporaryFiles(const FakePlatform& fake) {
  std::vector<std::string> names;
  for (const auto& [name, file] : fake.files) {
    // Keeps names longer than four characters that end in ".tmp".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) names.push_back(name);
  }
  return names;
}

// Killed at any point of a save, the file holds the old or the new settings, and the next
// start (another process) reads it and saves as usual. The dead process's temporary file is
// left where it is: removing a name is never safe (under Wine it removes a link's target).
TEST(SettingsFile, KilledWhileSavingLeavesOldOrNew) {
  struct Case {
    const char* killAt;
    const char* expected;
    std::vector<std::string> leftover;
  };
  // write-partial and after-write stop before the replace, so the old file stands and the
  // temporary stays; after-replace stops once the new file is in place, with no temporary left.
  for (const Case& c : {Case{"write-partial", "old.exe\r\n5\r\n", {"vextorin.cfg.4242.tmp"}},
                        Case{"after-write", "old.exe\r\n5\r\n", {"vextorin.cfg.4242.tmp"}},
                        Case{"after-replace", "new.exe\r\n9\r\n", {}}}) {
    SCOPED_TRACE(c.killAt);
    FakePlatform fake;
    fake.files["vextorin.cfg"].bytes = "old.exe\r\n5\r\n";
    fake.killAt = c.killAt;
    EXPECT_THROW(SaveSettings(fake, fake, L"new.exe", L"9"), test::Killed);
    EXPECT_EQ(fake.FileBytes("vextorin.cfg"), c.expected);

    fake.killAt.clear();
    // The next start runs as another process, so its temporary name differs from the dead one's.
    fake.processId = 4243;
    LoadedSettings next = LoadFrom(fake);
    // The file left by the kill is readable in every case, so no backup is made.
    EXPECT_FALSE(fake.HasFile("vextorin.cfg.bak"));
    ASSERT_TRUE(SaveSettings(fake, fake, L"later.exe", L"3").ok);
    EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "later.exe\r\n3\r\n");
    // Only the dead process's temporary remains; the new save left none of its own.
    EXPECT_EQ(TemporaryFiles(fake), c.leftover);
  }
}

struct UnreadableCase {
  const char* name;
  std::string bytes;
};

class UnreadableFile : public ::testing::TestWithParam<UnreadableCase> {};

// The defaults are rewritten, but what the user wrote survives in the backup.
TEST_P(UnreadableFile, RecoversWithBackup) {
  FakePlatform fake;
  // A field text that the recovery must not write.
  fake.texts[Field::Text1] = L"typed";  // recovery ignores the fields
  fake.files["vextorin.cfg"].bytes = GetParam().bytes;
  // An older backup already holds the first name, so this one goes to .bak1 and the older one is
  // kept.
  fake.files["vextorin.cfg.bak"].bytes = "an older backup";
  LoadedSettings s = LoadFrom(fake);
  EXPECT_TRUE(OnDefaults(s));
  EXPECT_FALSE(s.failure);
  EXPECT_EQ(s.commandLine, L"");
  EXPECT_EQ(s.text1, L"");
  EXPECT_EQ(s.text2, L"15");
  EXPECT_EQ(s.intervalMinutes, 15);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), kDefaults);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg.bak1"), GetParam().bytes);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg.bak"), "an older backup");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableFile,
    ::testing::Values(UnreadableCase{"Empty", ""}, UnreadableCase{"OneLine", "calc.exe"},
                      UnreadableCase{"OneLineWithEnding", "calc.exe\r\n"},
                      UnreadableCase{"NulInCommand", std::string("ca\0lc\r\n5\r\n", 10)},
                      UnreadableCase{"NulInSecondLine", std::string("calc\r\n5\0\r\n", 10)},
                      UnreadableCase{"OverlongLine", std::string(32768, 'x') + "\r\n5\r\n"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(SettingsFile, LineLengthLimitAppliesToTheTwoLinesRead) {
  FakePlatform fake;
  // 32767 characters is accepted, one less than the overlong case above.
  std::string command(32767, 'x');
  // The 40000-character tail lies past the two lines read, so its length does not count.
  fake.files["vextorin.cfg"].bytes = command + "\r\n5\r\n" + std::string(40000, 'y');
  LoadedSettings s = LoadFrom(fake);
  EXPECT_EQ(s.commandLine.size(), 32767u);
  EXPECT_TRUE(fake.writes.empty());
}

TEST(SettingsFile, BigFileWithGoodLinesIsReadOnlyAsFarAsTheLinesCanReach) {
  FakePlatform fake;
  // 8 MiB of filler after two good lines.
  std::string bytes = "calc\r\n5\r\n" + std::string(size_t{8} << 20, 'y');
  fake.files["vextorin.cfg"].bytes = bytes;
  LoadedSettings s = LoadFrom(fake);
  EXPECT_EQ(s.commandLine, L"calc");
  EXPECT_EQ(s.intervalMinutes, 5);
  // The fake records the largest read asked for; it must equal kSettingsReadLimit, which stays
  // under 300 KiB, so a big file costs no more to read than that.
  EXPECT_EQ(fake.largestRead, kSettingsReadLimit);
  EXPECT_LT(kSettingsReadLimit, size_t{300} << 10);
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), bytes);
}

TEST(SettingsFile, SecondLineRunningPastTheReadLimitIsUnreadable) {
  FakePlatform fake;
  // Within what is read the second line has no end: it is longer than any line may be, even
  // though the file's last line needs no ending.
  std::string bytes = "calc\r\n" + std::string(kSettingsReadLimit, '5');
  fake.files["vextorin.cfg"].bytes = bytes;
  LoadedSettings s = LoadFrom(fake);
  EXPECT_TRUE(OnDefaults(s));
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), kDefaults);
  // The whole file, not just the part read, reaches the backup, since it is renamed.
  EXPECT_EQ(fake.FileBytes("vextorin.cfg.bak"), bytes);
}

TEST(SettingsFile, UnreadableFileIsKeptByRenameNeverRewritten) {
  FakePlatform fake;
  // 8 MiB with no line ending at all.
  std::string bytes(size_t{8} << 20, 'z');
  fake.files["vextorin.cfg"].bytes = bytes;
  LoadFrom(fake);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg.bak"), bytes);
  // No write goes to a backup name: the backup comes only from renaming.
  for (const std::string& written : fake.writes) {
    EXPECT_EQ(written.rfind("vextorin.cfg.bak", 0), std::string::npos) << written;
  }
  // Even an unusable big file is read no further than the limit.
  EXPECT_LE(fake.largestRead, kSettingsReadLimit);
}

TEST(SettingsFile, FailedFirstSaveIsNotTriedAgain) {
  FakePlatform fake;
  fake.failures["write:vextorin.cfg.4242.tmp"] = L"The disk is full.";
  LoadedSettings s = LoadFrom(fake);
  // The failed write is tried once, with no second attempt during the same load.
  EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "Write(vextorin.cfg.4242.tmp)"), 1);
  ASSERT_TRUE(s.failure);
  EXPECT_EQ(*s.failure, L"The disk is full.");
  // The load still runs on the default interval.
  EXPECT_EQ(s.intervalMinutes, 15);
}

TEST(SettingsFile, FolderInTheWayRunsOnDefaultsAndSaysWhy) {
  FakePlatform fake;
  fake.files["vextorin.cfg"].kind = FileKind::Folder;
  LoadedSettings s = LoadFrom(fake);
  EXPECT_TRUE(OnDefaults(s));
  ASSERT_TRUE(s.failure);
  // The reason comes from the fake's service; on the real disk the same case gives "Is a
  // directory.".
  EXPECT_EQ(*s.failure, L"Access is denied.");
  // fileLeftAlone stays false here, unlike for the locked file and the failed backups below.
  EXPECT_FALSE(s.fileLeftAlone);
  EXPECT_EQ(s.intervalMinutes, 15);
  // The folder is neither moved nor replaced, and no save is begun.
  EXPECT_EQ(fake.Kind("vextorin.cfg"), FileKind::Folder);
  EXPECT_FALSE(fake.HasFile("vextorin.cfg.4242.tmp"));
}

TEST(SettingsFile, LockedFileIsNeitherReadNorOverwritten) {
  FakePlatform fake;
  // The true in the third place makes this the locked file the test is named for.
  fake.files["vextorin.cfg"] = {"mine\r\n5\r\n", FileKind::Ordinary, true};
  LoadedSettings s = LoadFrom(fake);
  EXPECT_TRUE(OnDefaults(s));
  EXPECT_TRUE(s.failure);
  // fileLeftAlone reports that the file was kept untouched, and no write happens.
  EXPECT_TRUE(s.fileLeftAlone);
  EXPECT_EQ(s.intervalMinutes, 15);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "mine\r\n5\r\n");
  EXPECT_TRUE(fake.writes.empty());
}

TEST(SettingsFile, BackupThatCannotBeMadeLeavesTheFileAlone) {
  FakePlatform fake;
  fake.files["vextorin.cfg"].bytes = "only one line";
  // Renaming to the first backup name fails.
  fake.failures["rename:vextorin.cfg.bak"] = L"The disk is full.";
  LoadedSettings s = LoadFrom(fake);
  EXPECT_TRUE(OnDefaults(s));
  ASSERT_TRUE(s.failure);
  EXPECT_TRUE(s.fileLeftAlone);
  // Without a backup the file is not overwritten with the defaults.
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "only one line");
}

TEST(SettingsFile, HiddenFileWhoseBackupFailsIsLeftAlone) {
  FakePlatform fake;
  fake.files["vextorin.cfg"] = {"hidden\r\n5\r\n", FileKind::HiddenOrSystem};
  fake.failures["rename:vextorin.cfg.bak"] = L"The disk is full.";
  LoadedSettings s = LoadFrom(fake);
  EXPECT_EQ(s.intervalMinutes, 15);
  ASSERT_TRUE(s.failure);
  EXPECT_EQ(*s.failure, L"The disk is full.");
  EXPECT_TRUE(s.fileLeftAlone);
  // The failed backup keeps the hidden file in place and reports the rename's reason.
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "hidden\r\n5\r\n");
}

TEST(SettingsFile, HiddenFileIsKeptBeforeDefaultsReplaceIt) {
  FakePlatform fake;
  fake.files["vextorin.cfg"] = {"hidden\r\n5\r\n", FileKind::HiddenOrSystem};
  LoadedSettings s = LoadFrom(fake);
  // A hidden file is not read even with two good lines: the interval is 15, not 5.
  EXPECT_EQ(s.intervalMinutes, 15);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), kDefaults);
  // The hidden file is renamed to the backup and the defaults are written in its place.
  EXPECT_EQ(fake.FileBytes("vextorin.cfg.bak"), "hidden\r\n5\r\n");
}

// What stands at a temporary name (a crashed save's leftover, another copy's file being
// written, a planted link) is never written to, replaced or removed: the save takes a fresh name.
TEST(SettingsFile, SaveTakesAFreshTemporaryNameAndLeavesOthersAlone) {
  FakePlatform fake;
  fake.files["vextorin.cfg"].bytes = "a.exe\r\n5\r\n";
  fake.files["vextorin.cfg.4242.tmp"].bytes = "left by a crash";
  fake.files["vextorin.cfg.77.tmp"].bytes = "another copy's, half writ";
  // Existing temporary names do not stop the load.
  EXPECT_EQ(LoadFrom(fake).intervalMinutes, 5);
  ASSERT_TRUE(SaveSettings(fake, fake, L"b.exe", L"6").ok);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "b.exe\r\n6\r\n");
  // With 4242.tmp taken, the fresh name adds -1 after the process id; another process id's
  // temporary is not in the way.
  EXPECT_EQ(fake.writes, std::vector<std::string>{"vextorin.cfg.4242-1.tmp"});
  EXPECT_EQ(fake.FileBytes("vextorin.cfg.4242.tmp"), "left by a crash");
  EXPECT_EQ(fake.FileBytes("vextorin.cfg.77.tmp"), "another copy's, half writ");
  // The two foreign temporaries remain and the save left none.
  EXPECT_EQ(TemporaryFiles(fake).size(), 2u);
}

struct BackupCase {
  const char* name;
  std::vector<std::string> taken;
  std::string expected;
};

class BackupName : public ::testing::TestWithParam<BackupCase> {};

// Each unusable file is kept under a name of its own; no backup ever replaces another.
TEST_P(BackupName, IsTheFirstFreeOne) {
  const BackupCase& c = GetParam();
  FakePlatform fake;
  fake.files["vextorin.cfg"].bytes = "one line only";
  // Each taken name holds its own bytes, so any overwrite would show.
  for (const std::string& name : c.taken) fake.files[name] = {"older " + name, FileKind::Ordinary};
  LoadedSettings s = LoadFrom(fake);
  EXPECT_FALSE(s.failure);
  EXPECT_EQ(fake.FileBytes(c.expected), "one line only");
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), kDefaults);
  for (const std::string& name : c.taken) EXPECT_EQ(fake.FileBytes(name), "older " + name);
}

// The first free of vextorin.cfg.bak, .bak1, .bak2 in that order is used, so a gap is filled
// before a higher number.
INSTANTIATE_TEST_SUITE_P(
    Table, BackupName,
    ::testing::Values(
        BackupCase{"NoneYet", {}, "vextorin.cfg.bak"},
        BackupCase{"OneTaken", {"vextorin.cfg.bak"}, "vextorin.cfg.bak1"},
        BackupCase{"GapIsFilled", {"vextorin.cfg.bak", "vextorin.cfg.bak2"}, "vextorin.cfg.bak1"},
        BackupCase{"TwoTaken", {"vextorin.cfg.bak", "vextorin.cfg.bak1"}, "vextorin.cfg.bak2"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(SettingsFile, ReadOnlyOldBackupStillLetsTheFileBeRepaired) {
  FakePlatform fake;
  fake.files["vextorin.cfg"].bytes = "one line only";
  // The true in the fourth place makes the old backup read-only; it only has to be passed over,
  // not changed.
  fake.files["vextorin.cfg.bak"] = {"older", FileKind::Ordinary, false, true};
  LoadedSettings s = LoadFrom(fake);
  EXPECT_FALSE(s.failure);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), kDefaults);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg.bak"), "older");
  EXPECT_EQ(fake.FileBytes("vextorin.cfg.bak1"), "one line only");
}

// Bytes that are no text in the code page would be written back changed: such a file is
// kept aside whole, as any unreadable one.
TEST(SettingsFile, BytesThatAreNoTextAreKeptNotRewritten) {
  // A bad byte is placed once in the command line and once in the interval line.
  for (std::string bytes : {std::string("caf\x81.cmd\r\n5\r\n"), std::string("a\r\n5\x81\r\n")}) {
    FakePlatform fake;
    fake.files["vextorin.cfg"].bytes = bytes;
    LoadedSettings s = LoadFrom(fake);
    EXPECT_TRUE(OnDefaults(s));
    EXPECT_EQ(s.commandLine, L"");
    EXPECT_EQ(fake.FileBytes("vextorin.cfg.bak"), bytes);
    EXPECT_EQ(fake.FileBytes("vextorin.cfg"), kDefaults);
  }
}

}  // namespace
}  // namespace vx
