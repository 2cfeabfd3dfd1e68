#include "core/run_report.h"

#include <gmock/gmock.h>

#include <utility>

#include "base/path.h"
#include "base/text.h"
#include "fakes/surroundings.h"

namespace quirepress {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using What = ReportedRow::What;
using End = ReportedRow::End;

ReportedRow Row(std::string path, End end, std::string status, What what = What::kDocument) {
    ReportedRow row;
    row.path = std::move(path);
    row.end = end;
    row.status = std::move(status);
    row.what = what;
    row.startedAt = {2026, 11, 21, 22, 5, 7};
    row.seconds = 1.25;
    row.pages = end == End::kPrinted ? 3 : 0;
    row.sizeKb = "12";
    row.printer = "Laser";
    return row;
}

// A night that was stopped: two printed, one of them not surely whole, two of three copies not reached.
RunReport StoppedNight() {
    RunReport report;
    report.machine = "print\x1Broom";
    report.user = "night";
    report.printer = "Laser";
    report.startedAt = {2026, 11, 21, 22, 5, 0};
    report.endedAt = {2026, 11, 22, 0, 6, 1};
    report.seconds = 2 * 3600 + 61;
    report.copies = 3;
    report.wasStopped = true;
    report.rows = {Row("/data/QPRMerged_1.pdf", End::kPrinted, "Done", What::kMerged),
                   Row("/data/a.pdf", End::kPrinted, "Done"),
                   Row("/data/b.pdf", End::kPrinted, "Done"),
                   Row("set.tra", End::kPrinted, "Set Tray", What::kCommand),
                   Row("bad.tra", End::kFailed, "Error Tray Not Set", What::kCommand),
                   Row("=cmd|' /C calc'!A0", End::kFailed, "Error - Can't Print - it\r\nInjected: line"),
                   Row("ftp://user:secret@host/c,d.pdf", End::kFailed, "Unable to download ftp file"),
                   Row("/data/empty.pdf", End::kSkipped, "Skipped"),
                   Row("/data/big.ps", End::kStopped, "Error - Stopped, nothing was printed"),
                   Row("/data/late.pdf", End::kNotPrinted, "The run was stopped before its turn")};
    report.rows[2].remark = "Printed 1 of 2 times";
    report.rows[5].remark = "Can't Print - it";
    report.rows[6].remark = "Can't Print - no answer from ftp://user:secret@host";
    report.rows[9].copy = 2;
    report.rows[9].copies = 2;
    return report;
}

std::string Section(const std::string& text, const std::string& title) {
    const std::size_t start = text.find("\r\n" + title + "\r\n---");
    if (start == std::string::npos) return {};
    return text.substr(start + 2, text.find("\r\n\r\n", start + 2) - start - 2);
}

TEST(RunReportTest, TheTextAnswersWhatAManagerAsks) {
    const std::string text = RenderTextReport(StoppedNight());
    EXPECT_THAT(text, HasSubstr("\r\nComputer   print\\x1Broom (night)\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nFinished   2026-11-22 00:06:01 (2:01:01), stopped before its end\r\n"));
    EXPECT_EQ(Section(text, "Totals"),
              "Totals\r\n------\r\n"
              "              Documents       Pages\r\n"
              "Printed               2           6\r\n"
              "Failed                2            \r\n"
              "Skipped               1            \r\n"
              "Stopped               1            \r\n"
              "Not printed           2            \r\n"
              "Total                 8\r\n"
              "1 other item (settings, scripts, separators) failed\r\n"
              "Per minute          0.0");
    const std::string wrong = Section(text, "What went wrong");
    EXPECT_THAT(wrong, HasSubstr("/data/b.pdf\r\n    Done\r\n    Printed 1 of 2 times\r\n"));
    EXPECT_THAT(wrong, HasSubstr("bad.tra\r\n    Error Tray Not Set\r\n"));
    EXPECT_THAT(wrong, HasSubstr("    Error - Can't Print - it\\r\\nInjected: line\r\nftp://user:***@host/"));
    EXPECT_THAT(wrong, Not(HasSubstr("a.pdf")));
    EXPECT_EQ(Section(text, "Not printed"),
              "Not printed\r\n-----------\r\n/data/late.pdf\r\n    The run was stopped before its turn");
    EXPECT_THAT(text,
                HasSubstr("    1  22:05:07       1.2     1        3  Laser                     Merged "));
    EXPECT_THAT(text, HasSubstr("   10                         2           Laser                     Not "));

    RunReport quiet;
    quiet.rows = {Row("a.ps", End::kPrinted, "Done")};
    quiet.seconds = 0.2;
    EXPECT_THAT(RenderTextReport(quiet),
                AllOf(Not(HasSubstr("wrong")), Not(HasSubstr("Stopped")), Not(HasSubstr("Per minute")),
                      Not(HasSubstr("other item")), HasSubstr("(0:00:00)\r\n")));
}

TEST(RunReportTest, ARunThatWasTakenUpTellsWhatCameBefore) {
    RunReport report;
    report.seconds = 60;
    report.rows = {Row("a.ps", End::kPrinted, "Done"), Row("b.ps", End::kPrinted, "Done"),
                   Row("night.sh", End::kStopped, "Error - Stopped", What::kCommand)};
    report.rows[0].isEarlier = true;
    const std::string text = RenderTextReport(report);
    EXPECT_THAT(text, HasSubstr("Taken up   lines without a time (1)"));
    EXPECT_THAT(text, HasSubstr("Printed               2           6\r\n"));
    EXPECT_THAT(text, HasSubstr("1 other item (settings, scripts, separators) stopped\r\n"));
    EXPECT_THAT(text, HasSubstr("Per minute          1.0"));
    EXPECT_THAT(RenderCsvReport(report), HasSubstr("\r\n1,,,1,a.ps,"));
}

TEST(RunReportTest, ASpreadsheetTakesTheTableAsItIs) {
    const std::string csv = RenderCsvReport(StoppedNight());
    EXPECT_TRUE(
        StartsWith(csv,
                   "Number,Started,Seconds,Copy,Document,Size KB,Pages,Printer,Result,Status,Remark\r\n"
                   "1,2026-11-21 22:05:07,1.250,1,/data/QPRMerged_1.pdf,12,3,Laser,Merged,Done,\r\n"));
    EXPECT_THAT(csv, HasSubstr(",'=cmd|' /C calc'!A0,"));
    EXPECT_THAT(csv, HasSubstr(",\"ftp://user:***@host/c,d.pdf\",12,,Laser,Failed,"));
    EXPECT_THAT(csv, Not(HasSubstr("secret")));
    EXPECT_TRUE(EndsWith(
        csv, "10,,,2,/data/late.pdf,12,,Laser,Not printed,The run was stopped before its turn,\r\n"));
}

class RunReportFilesTest : public testing::Test, protected Surroundings {
protected:
    int Write() {
        RunReport report = StoppedNight();
        report.startedAt = {2026, 11, 21, 22, 5, 9};
        return WriteRunReports(files, Home(), report, path, message);
    }
    std::string NameOf(const std::string& end) const {
        return folder.PathOf("Reports/Print Job 2026-11-21 220509" + end);
    }

    std::string path;
    std::string message;
};

TEST_F(RunReportFilesTest, RunsThatBeginInTheSameSecondHaveTheirOwn) {
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(FileTitle(path), "Print Job 2026-11-21 220509.txt");
    // Another run takes the next name while this one is on its way to it.
    bool isTaken = false;
    files.BeforeEach(FaultyFiles::Call::kRename, [&](std::string_view) {
        if (!std::exchange(isTaken, true)) folder.Write("Reports/Print Job 2026-11-21 220509 (2).txt", "b");
    });
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(FileTitle(path), "Print Job 2026-11-21 220509 (3).txt");
    EXPECT_EQ(folder.Read("Reports/Print Job 2026-11-21 220509 (2).txt"), "b");
    for (const char* end : {".txt", ".csv", " (3).txt", " (3).csv"})
        EXPECT_EQ(files.Inspect(NameOf(end)).kind, FileKind::kRegular) << end;
    EXPECT_EQ(files.Inspect(NameOf(" (2).csv")).kind, FileKind::kMissing);
}

TEST_F(RunReportFilesTest, AFailureSaysWhatIsTheMatter) {
    folder.Write("Reports", "a file");
    EXPECT_EQ(Write(), -1);
    EXPECT_EQ(message, "The folder " + Home() + "Reports for reports can't be made: a file has its name.");
    files.Erase(folder.PathOf("Reports"));
    for (const int nth : {1, 2}) {  // the text, the table
        files.FailOnce(FaultyFiles::Call::kWrite, FileResult::kNoSpace, nth);
        EXPECT_EQ(Write(), -1);
        EXPECT_THAT(message, HasSubstr("can't be written: no space is left on the disk."));
        EXPECT_EQ(path, "");
    }
}

}  // namespace
}  // namespace quirepress
