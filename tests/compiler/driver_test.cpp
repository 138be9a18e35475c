/*
 * Tests the driver that finds script sources in a folder, compiles each to a file beside it and
 * packs the compiled files into one archive. A fixture gives each test an empty temporary folder,
 * writes sources into it and scans it into a ScriptList whose names and paths share indices. A
 * CompilerSession holds that list between calls; compileToFile takes a mode that decides whether
 * an up-to-date compiled file is kept, and packScripts reads the compiled files, so sources must
 * be compiled first. Results, including failures, come back as status values rather than
 * exceptions.
 */
#include "script/compiler/driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "archive/script_archive.h"
#include "platform/files.h"
#include "script/compiler/report.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test.
class ScriptFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and process id keep parallel runs apart; removing first clears anything left
    // by an earlier run that crashed.
    dir_ =
        fs::temp_directory_path() /
        ("velmc_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& file, const std::string& text) {
    std::string path = (dir_ / file).string();
    // Binary mode keeps the text byte for byte, so \r\n line endings reach the scanner unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ScriptList scan() {
    std::string error;
    std::optional<ScriptList> list = scanScriptFolder(dir_.string(), error);
    // A failed scan records the error and yields an empty list, so later lookups simply find no
    // scripts.
    EXPECT_TRUE(list) << error;
    return list.value_or(ScriptList{});
  }
  static std::string lines(int n) {
    std::string out;
    // Each line ends in \r\n; lines(120) gives 120 source lines, which is what the archive test's
    // read bases count.
    for (int i = 0; i < n; ++i) out += "Line " + std::to_string(i) + "\r\n";
    return out;
  }

  fs::path dir_;
};

// Only .s files match, in either case, so notes.txt and C.SS are skipped. Names are upper-cased
// without the extension, so b.s lists as B, and byte order puts _DEF after A and B. Paths keep the
// file's own spelling, and compiledPath swaps the extension for .CMP.
TEST_F(ScriptFolder, ScanFindsSourcesByExtensionIgnoringCaseSortedByName) {
  write("b.s", "");
  write("A.S", "");
  write("_DEF.S", "");
  write("notes.txt", "");
  write("C.SS", "");
  ScriptList list = scan();
  EXPECT_EQ(list.names, (std::vector<std::string>{"A", "B", "_DEF"}));
  EXPECT_EQ(fs::path(list.paths[1]).filename(), "b.s");
  EXPECT_EQ(compiledPath(list.paths[1]), (dir_ / "b.CMP").string());
}

TEST_F(ScriptFolder, PackedArchiveHasReadBasesAndEntrySize) {
  write("A.S", lines(120));
  write("B.S", lines(80));
  write("_DEF.S", "first line\n#HERO\tTaro\n");
  CompilerSession session;
  session.list = scan();
  for (const std::string& name : session.list.names) {
    EXPECT_EQ(compileToFile(session, name, 2).status, CompileStatus::kWritten) << name;
  }
  std::string archive = (dir_ / "vl_scr.vlm").string();
  std::string error;
  // packScripts returns true on failure with the message in error, so false means the archive was
  // written.
  ASSERT_FALSE(packScripts(session.list, archive, error)) << error;
  std::optional<Bytes> file = readFile(archive);
  ASSERT_TRUE(file);
  std::vector<std::string> reports;
  ArchiveDirectory d = readScriptArchive(*file, reports);
  ASSERT_TRUE(d.magic_ok);
  ASSERT_EQ(d.entries.size(), 3u);
  EXPECT_EQ(d.entries[0].name, "A");
  // Each read base is the total source lines of the entries before it: A has 120 lines, so B
  // starts at 120 and _DEF at 120 + 80 = 200.
  EXPECT_EQ(d.entries[0].read_base, 0u);
  EXPECT_EQ(d.entries[1].read_base, 120u);
  EXPECT_EQ(d.entries[2].read_base, 200u);
  EXPECT_EQ(d.entry_size, 4 + 13);  // "_DEF" is the longest name
  // Each entry is the compiled file, byte for byte.
  std::optional<Bytes> b = readFile(compiledPath(session.list.paths[1]));
  ASSERT_TRUE(b);
  std::span<const std::uint8_t> entry = archiveEntryData(*file, d.entries[1]);
  EXPECT_EQ(Bytes(entry.begin(), entry.end()), *b);
}

TEST_F(ScriptFolder, EntrySizeForStartAndA) {
  write("_START.S", "Hello\n");
  write("A.S", "Hi\n");
  CompilerSession session;
  session.list = scan();
  for (const std::string& name : session.list.names) compileToFile(session, name, 2);
  std::string archive = (dir_ / "out.vlm").string();
  std::string error;
  ASSERT_FALSE(packScripts(session.list, archive, error)) << error;
  std::optional<Bytes> file = readFile(archive);
  ASSERT_TRUE(file);
  std::vector<std::string> reports;
  // With _START, six characters, as the longest name, the size is 6 + 13 = 19, the same constant
  // as 4 + 13 in the test above.
  EXPECT_EQ(readScriptArchive(*file, reports).entry_size, 19);
}

TEST_F(ScriptFolder, ModeOneLeavesAnUpToDateScriptAloneAndModeTwoCompilesIt) {
  std::string source = write("A.S", "Hello\n");
  CompilerSession session;
  session.list = scan();
  // Lookup ignores case: "a" finds the script listed as A.
  ASSERT_EQ(compileToFile(session, "a", 1).status, CompileStatus::kWritten);
  std::string target = compiledPath(source);
  // Make the compiled file clearly newer than the source.
  fs::last_write_time(source, fs::last_write_time(target) - std::chrono::seconds(10));
  // A 6-byte marker shows whether the next mode 1 call rewrote the file.
  std::ofstream(target, std::ios::binary) << "marker";
  EXPECT_EQ(compileToFile(session, "A", 1).status, CompileStatus::kUpToDate);
  EXPECT_EQ(readFile(target)->size(), 6u);
  // Mode 2 compiles regardless of file times and replaces the marker with an image that unpacks.
  EXPECT_EQ(compileToFile(session, "A", 2).status, CompileStatus::kWritten);
  std::string error;
  EXPECT_TRUE(unpackCompiledScript(*readFile(target), error)) << error;
  // A source newer than its compiled file is compiled again in mode 1.
  fs::last_write_time(source, fs::last_write_time(target) + std::chrono::seconds(10));
  EXPECT_EQ(compileToFile(session, "A", 1).status, CompileStatus::kWritten);
}

TEST_F(ScriptFolder, RebuildLeavesAnIdenticalCompiledFileInPlaceButNewerThanItsSource) {
  std::string source = write("A.S", "Hello\n");
  CompilerSession session;
  session.list = scan();
  ASSERT_EQ(compileToFile(session, "A", 2).status, CompileStatus::kWritten);
  std::string target = compiledPath(source);
  const Bytes first = *readFile(target);
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  // The source is newer than its compiled file, but compiles to the same.
  fs::last_write_time(target, fs::last_write_time(source) - std::chrono::seconds(10));
  EXPECT_EQ(compileToFile(session, "A", 2).status, CompileStatus::kWritten);
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not written again
  EXPECT_EQ(*readFile(target), first);
  // The rebuild kept the same inode and bytes but still made the compiled file newer, so mode 1
  // now finds it up to date.
  EXPECT_EQ(compileToFile(session, "A", 1).status, CompileStatus::kUpToDate);
  // A changed compiled form replaces the file.
  write("A.S", "Hello again\n");
  // Backdating the compiled file makes mode 1 compile again; the changed text gives different
  // bytes, so the file is replaced.
  fs::last_write_time(target, fs::last_write_time(source) - std::chrono::seconds(10));
  EXPECT_EQ(compileToFile(session, "A", 1).status, CompileStatus::kWritten);
  EXPECT_NE(*readFile(target), first);
}

// The loop writes twelve sources, then S5 gets an unknown command and S7 300 labels, giving clean,
// diagnosed and rejected results.
TEST_F(ScriptFolder, CompilingOnThreadsGivesWhatOneThreadGives) {
  write("_DEF.S", "first line\n#HERO\tTaro\n");
  for (int i = 0; i < 12; ++i) write("S" + std::to_string(i) + ".S", lines(i) + "#HERO\n");
  write("S5.S", "@NOSUCH\n");
  std::string labels;
  for (int i = 0; i < 300; ++i) labels += ":L" + std::to_string(i) + "\n";
  write("S7.S", labels);
  CompilerSession one;
  one.list = scan();
  std::vector<FileCompilation> expected;
  std::vector<std::optional<Bytes>> images;
  // Each script's one-session result and image are saved, and its compiled file is deleted so the
  // threaded run must write it afresh.
  for (const std::string& name : one.list.names) {
    expected.push_back(compileToFile(one, name, 2));
    images.push_back(readFile(compiledPath(one.list.paths[expected.size() - 1])));
    fs::remove(compiledPath(one.list.paths[expected.size() - 1]));
  }
  CompilerSession session;
  session.list = scan();
  // The threaded run must match the one-session run per script, in list order: status, each
  // diagnostic text and the written bytes, or none.
  std::vector<FileCompilation> got = compileAllToFiles(session, 2, 3);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string& name = session.list.names[i];
    EXPECT_EQ(got[i].status, expected[i].status) << name;
    ASSERT_EQ(got[i].diagnostics.size(), expected[i].diagnostics.size()) << name;
    for (std::size_t k = 0; k < got[i].diagnostics.size(); ++k) {
      EXPECT_EQ(got[i].diagnostics[k].text, expected[i].diagnostics[k].text) << name;
    }
    EXPECT_EQ(readFile(compiledPath(session.list.paths[i])), images[i]) << name;
  }
  EXPECT_EQ(got[*findScript(session.list, "S7")].status, CompileStatus::kRejected);
  // _DEF.S exists here, so definitions are not reported missing; the next test writes none and the
  // flag turns true.
  EXPECT_FALSE(session.definitions_missing);
}

TEST_F(ScriptFolder, DiagnosticsStillWriteTheFileButRejectedScriptsDoNot) {
  std::string with_diag = write("A.S", "@NOSUCH\n");
  std::string labels;
  for (int i = 0; i < 300; ++i) labels += ":L" + std::to_string(i) + "\n";
  std::string rejected = write("B.S", labels);
  CompilerSession session;
  session.list = scan();
  // An unknown command gives a diagnostic but the file is still written; 300 labels get the script
  // rejected and no file appears.
  FileCompilation a = compileToFile(session, "A", 2);
  EXPECT_EQ(a.status, CompileStatus::kWritten);
  ASSERT_EQ(a.diagnostics.size(), 1u);
  EXPECT_EQ(a.diagnostics[0].text, "Syntax: NOSUCH");
  EXPECT_TRUE(fileExists(compiledPath(with_diag)));
  FileCompilation b = compileToFile(session, "B", 2);
  EXPECT_EQ(b.status, CompileStatus::kRejected);
  EXPECT_FALSE(fileExists(compiledPath(rejected)));
  EXPECT_TRUE(session.definitions_missing);
}

TEST_F(ScriptFolder, FailuresAreValues) {
  write("A.S", "x\n");
  CompilerSession session;
  session.list = scan();
  EXPECT_EQ(compileToFile(session, "MISSING", 2).status, CompileStatus::kFailed);
  EXPECT_TRUE(compileScript(session, "MISSING").failed);
  // Mode 0 writes the working state of the last compilation.
  EXPECT_EQ(compileToFile(session, "A", 0).status, CompileStatus::kFailed);
  // compileScript alone leaves a working state for A, which the following mode 0 call writes.
  ASSERT_FALSE(compileScript(session, "A").failed);
  EXPECT_EQ(compileToFile(session, "A", 0).status, CompileStatus::kWritten);
  // Packing a script that has no compiled file fails with its path.
  write("B.S", "y\n");
  std::string error;
  EXPECT_TRUE(packScripts(scan(), (dir_ / "o.vlm").string(), error));
  EXPECT_NE(error.find("B.CMP"), std::string::npos) << error;
  // A failed pack leaves no archive file behind.
  EXPECT_FALSE(fileExists((dir_ / "o.vlm").string()));
}

TEST(ScriptReport, FormatsByKindAndDiscardsWhenDisabled) {
  // Kind 1 names the source file with .S; kinds 2 and 3 add a bracketed tag; kind 4 is the bare
  // form.
  EXPECT_EQ(formatScriptReport(1, "START", 3, "x"), "START.S(3): x");
  EXPECT_EQ(formatScriptReport(2, "START", 3, "x"), "START(3):(COMPILE) x");
  EXPECT_EQ(formatScriptReport(3, "START", 3, "x"), "START(3):(DEFINE) x");
  EXPECT_EQ(formatScriptReport(4, "START", 3, "x"), "START(3): x");
  EXPECT_EQ(scriptReportLevel(4), 3);
  EXPECT_EQ(scriptReportLevel(5), 2);
  ScriptReports reports;
  reportScript(reports, 2, "A", 1, "t");
  // Reports start disabled and are dropped; once enabled, the list never grows past
  // kMaxScriptReports however many arrive.
  EXPECT_TRUE(reports.lines.empty());
  reports.enabled = true;
  for (std::size_t i = 0; i < kMaxScriptReports + 5; ++i) reportScript(reports, 1, "A", 1, "t");
  EXPECT_EQ(reports.lines.size(), kMaxScriptReports);
  EXPECT_EQ(reports.lines.back().text, "A.S(1): t");
}

}  // namespace
}  // namespace velm
