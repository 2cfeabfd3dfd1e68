#include <gmock/gmock.h>

#include <filesystem>

#include "backends/hang_recovery.h"
#include "base/text.h"
#include "fakes/forgiving_spooler.h"
#include "fakes/small_pdf.h"
#include "platform/file_tools.h"
#include "print_run_fixture.h"

namespace quirepress {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

// What becomes of rows, and of their files, after they were printed.
class PrintRunOutcomesTest : public PrintRunTest {
protected:
    // A ticked row with a place for its file.
    std::string AddRow(std::string_view name, std::string_view moveTo, std::string_view onError = "",
                       std::string_view bytes = "bytes") {
        std::string path = folder.Write(name, bytes);
        ItemTexts texts;
        texts.moveToOnError = onError;
        list.InsertFileIntoList(path, 1, moveTo, texts);
        return path;
    }
    static bool IsThere(const std::string& path) { return std::filesystem::exists(path); }
    std::size_t CountLogLines() const {
        const std::string log = folder.Read(kPrintLogName);
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    }
};

TEST_F(PrintRunOutcomesTest, FilesGoWhereTheirRowsSayAfterTheLastCopy) {
    const std::string moved = AddRow("moved.ps", folder.PathOf("out"));
    const std::string copied = AddRow("copied.ps", "copy:" + folder.PathOf("out"));
    const std::string erased = AddRow("erased.ps", "qprdelete");
    const std::string kept = AddRow("kept.ps", "");
    bool wasMovedEarly = false;
    recorder.onFinished = [&](const RunProgress& progress) {
        if (progress.copy == 1) wasMovedEarly = wasMovedEarly || !IsThere(moved) || !IsThere(erased);
    };
    run.SetCopies(2);
    EXPECT_EQ(run.OnButtonPrint().done, 4);
    EXPECT_FALSE(wasMovedEarly);
    EXPECT_EQ(Statuses(), (TextList{"Done", "Done", "Deleted", "Done"}));
    EXPECT_THAT(Printed(), SizeIs(8));
    EXPECT_FALSE(IsThere(moved) || IsThere(erased));
    EXPECT_TRUE(IsThere(copied) && IsThere(kept));
    EXPECT_EQ(folder.Read("out/moved.ps") + folder.Read("out/copied.ps"), "bytesbytes");
    EXPECT_EQ(CountLogLines(), 8U);
    EXPECT_THAT(folder.Read(kPrintLogName), HasSubstr(moved));
}

TEST_F(PrintRunOutcomesTest, ADocumentOfSeveralRowsGoesWhenTheLastOfThemWasPrinted) {
    const std::string twice = AddRow("twice.ps", "qprdelete");
    list.InsertFileIntoList("landscape.paperorientation", 1, "", {});
    list.InsertFileIntoList(twice, 1, "copy:" + folder.PathOf("out"), {});
    ASSERT_EQ(files.MakeFolders(folder.PathOf("sub")), FileResult::kDone);
    list.InsertFileIntoList(folder.PathOf("sub/../twice.ps"), 1, "", {});
    list.InsertFileIntoList(twice, 0, "", {});
    run.SetCopies(2);
    EXPECT_EQ(run.OnButtonPrint().failed, 0);
    EXPECT_THAT(Printed(), SizeIs(6));
    EXPECT_FALSE(IsThere(twice));
    EXPECT_TRUE(IsThere(folder.PathOf("out/twice.ps")));

    // Where one of them fails, nothing is deleted.
    list.Clear();
    const std::string once = AddRow("once.ps", "");
    ItemTexts bad;
    bad.moveToOnError = folder.PathOf("bad");
    list.InsertFileIntoList(once, 1, "qprdelete", bad);
    list.SetText(0, kColumnExtraOptions, "-s");
    run.SetCopies(1);
    EXPECT_EQ(run.OnButtonPrint().failed, 1);
    EXPECT_TRUE(IsThere(folder.PathOf("bad/once.ps"))) << "the first row that says where";
    EXPECT_EQ(Text(1, kColumnStatus), "Done");

    // So do documents in a merged file.
    list.Clear();
    const std::string pdf = AddRow("p.pdf", folder.PathOf("out"), "", MakeSmallPdf({"a"}));
    list.InsertFileIntoList(pdf, 1, folder.PathOf("out"), {});
    run.UseAppending(true);
    EXPECT_EQ(run.OnButtonPrint().notFiled, 0);
    run.UseAppending(false);
    EXPECT_TRUE(IsThere(folder.PathOf("out/p.pdf")));

    // What was fetched for a row is its own, whatever other rows have fetched under its name.
    list.Clear();
    const std::string fetched = AddRow("Temp/Downloads/r.ps", folder.PathOf("out"));
    list.InsertFileIntoList(fetched, 1, folder.PathOf("out"), {});
    recorder.onFinished = [&](const RunProgress& progress) {
        EXPECT_FALSE(progress.row == 0 && IsThere(fetched));
    };
    run.OnButtonPrint();
    recorder.onFinished = {};

    // A run that is stopped before the last one leaves the file for another.
    list.Clear();
    const std::string left = AddRow("left.ps", "qprdelete");
    list.InsertFileIntoList(left, 1, "qprdelete", {});
    recorder.onFinished = [&](const RunProgress&) { run.Stop(); };
    EXPECT_EQ(run.OnButtonPrint().end, RunSummary::End::kStopped);
    EXPECT_TRUE(IsThere(left));
}

TEST_F(PrintRunOutcomesTest, FailuresGoToTheirOwnFolderAndAreToldOnce) {
    options.m_errorLog = true;
    const std::string failed = AddRow("letter.doc", "qprdelete", folder.PathOf("bad"));
    const std::string missing = AddRow("gone.ps", "qprdelete", folder.PathOf("bad"));
    AddRow("fine.ps", "");
    std::filesystem::remove(missing);
    run.SetCopies(2);
    EXPECT_EQ(run.OnButtonPrint().failed, 2);
    EXPECT_FALSE(IsThere(failed));
    EXPECT_EQ(folder.Read("bad/letter.doc"), "bytes");
    EXPECT_EQ(CountLogLines(), 2U);
    EXPECT_THAT(notices.told,
                ElementsAre(testing::AllOf(StartsWith("2:"), HasSubstr("Status: Can't Print Error\r\n"),
                                           HasSubstr("Filename:" + failed)),
                            testing::AllOf(StartsWith("2:"), HasSubstr("Filename:" + missing)),
                            testing::AllOf(StartsWith("5:"), HasSubstr("letter.doc")),
                            "4:\r\nStatus: Print(s) Finished\r\n"));
}

// The folder for the files is none.
TEST_F(PrintRunOutcomesTest, FilesThatCannotBeFiledStayAndAreCounted) {
    options.m_errorLog = options.m_generateReports = true;
    const std::string target = folder.Write("target", "a file");
    const std::string file = AddRow("a.ps", target);
    AddRow("b.ps", "");
    AddRow("c.ps", "copy:" + target);
    AddRow("letter.doc", "", target);
    const RunSummary summary = run.OnButtonPrint();
    EXPECT_EQ(summary.done, 3);
    EXPECT_EQ(summary.notFiled, 3);
    EXPECT_THAT(Statuses(), ElementsAre(StartsWith("Done, not moved: "), "Done",
                                        StartsWith("Done, not copied: "), HasSubstr(" yet, not moved: ")));
    EXPECT_TRUE(IsThere(file));
    EXPECT_THAT(ErrorRecords(), HasSubstr("Move Error"));
    EXPECT_THAT(ReportText(".txt"), HasSubstr("a.ps\r\n    Done\r\n    not moved: "));
    EXPECT_THAT(ReportText(".csv"), HasSubstr(",Done,not copied: "));
    ASSERT_THAT(summary.filesNotFiled, SizeIs(3));
    EXPECT_THAT(summary.filesNotFiled[0], StartsWith(file + ", not moved: "));
}

TEST_F(PrintRunOutcomesTest, WhatHasAnUnknownOutcomeStaysWhereItIs) {
    const std::string unknown = AddRow("unknown.ps", "qprdelete", folder.PathOf("bad"));
    spooler.LoseAnswers();
    run.OnButtonPrint();
    EXPECT_EQ(Statuses(), TextList{std::string(kStatusUnknown)});
    EXPECT_TRUE(IsThere(unknown));
    ASSERT_THAT(notices.told, SizeIs(2));
    EXPECT_THAT(notices.told[0], HasSubstr(unknown));
}

// One copy did not come out whole: the file must not be lost, however well the others went, nor by a run that
// was taken up again.
TEST(PrintRunOutcomesOnForgivingSpooler, NothingIsDeletedThatMayNotHaveComeOut) {
    RunStage<ForgivingSpooler> stage(1);
    const std::string path = stage.folder.Write("a.ps", "bytes");
    stage.list.InsertFileIntoList(path, 1, "qprdelete", {});
    stage.options.m_snapshotRestore = true;
    stage.recorder.onFinished = [&](const RunProgress& progress) {
        stage.spooler.RefuseChunk(0);
        if (progress.copy != 1) return;
        for (const std::string name : {"List", "Checkpoint"})
            std::filesystem::copy(stage.folder.PathOf("SnapshotRestore." + name), stage.folder.PathOf(name));
    };
    stage.run.SetCopies(2);
    EXPECT_EQ(stage.run.OnButtonPrint().done, 1);
    EXPECT_TRUE(std::filesystem::exists(path));

    stage.recorder.onFinished = nullptr;
    for (const std::string name : {"List", "Checkpoint"})
        std::filesystem::rename(stage.folder.PathOf(name), stage.folder.PathOf("SnapshotRestore." + name));
    CutOffRun cutOff;
    ASSERT_EQ(stage.snapshot.Load(cutOff), SnapshotResult::kLoaded);
    EXPECT_EQ(stage.run.FinishCutOffRun(cutOff).done, 1);
    EXPECT_EQ(stage.Printed().size(), 3U);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(PrintRunOutcomesTest, AStoppedRowIsNoFailureAndItsFileStays) {
    options.m_generateReports = true;
    AddRow("first.ps", folder.PathOf("out"));
    const std::string second =
        AddRow("second.ps", "qprdelete", folder.PathOf("bad"), std::string(300'000, 'x'));
    AddRow("third.ps", "");
    InPump(AtRow(1), [&] { run.Stop(); });
    run.SetCopies(2);
    EXPECT_EQ(run.OnButtonPrint().end, RunSummary::End::kStopped);
    EXPECT_THAT(ReportText(".txt"), HasSubstr("Not printed           5"));
    EXPECT_THAT(ReportText(".csv"), HasSubstr("turn (copy 2)"));
    EXPECT_TRUE(IsThere(second));
    for (const std::string& told : notices.told) EXPECT_THAT(told, testing::Not(StartsWith("2:")));
}

TEST_F(PrintRunOutcomesTest, ReportsTellEveryAttempt) {
    options.m_generateReports = true;
    AddRow("fine.ps", "");
    AddRow("=cmd.doc", "");
    list.InsertFileIntoList("landscape.paperorientation", 1, "", {});
    AddRow("unticked.ps", "");
    list.SetText(3, kColumnSelected, "No");
    run.SetCopies(2);
    run.OnButtonPrint();
    const std::string csv = ReportText(".csv");
    const std::string text = ReportText(".txt");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 6);
    EXPECT_THAT(csv, HasSubstr("fine.ps"));
    EXPECT_THAT(csv, testing::Not(HasSubstr("unticked.ps")));
    EXPECT_THAT(csv, testing::Not(HasSubstr(",=cmd")));
    EXPECT_THAT(text, HasSubstr("What went wrong"));
    EXPECT_THAT(text, HasSubstr("this kind of file can't be printed"));
    EXPECT_THAT(notices.told.back(), HasSubstr("Reports"));

    std::filesystem::remove_all(folder.PathOf("Reports"));
    folder.Write("Reports", "a file where the folder should be");
    run.OnButtonPrint();
    EXPECT_EQ(prompts.boxes.back().title, "Report Error");
}

// A row is printed all the same, but who looks into the logs would not find it.
TEST_F(PrintRunOutcomesTest, WhatCannotBeWrittenDownIsCounted) {
    options.m_errorLog = options.m_generateReports = true;
    AddRow("a.ps", "");
    EXPECT_FALSE(run.OnButtonPrint().hasLostRecords);
    std::filesystem::remove_all(folder.PathOf("Reports"));
    const auto loses = [&](const char* name) {
        std::filesystem::remove_all(folder.PathOf(name));
        folder.Write(std::string(name) + "/in", "a folder where the log should be");
        const RunSummary summary = run.OnButtonPrint();
        std::filesystem::remove_all(folder.PathOf(name));
        return summary.hasLostRecords;
    };
    EXPECT_TRUE(loses(kPrintLogName));
    EXPECT_FALSE(loses("error.log")) << "nothing is to be told";
    AddRow("b.ps", folder.Write("target", "a file"));
    EXPECT_TRUE(loses("error.log"));
    AddRow("c.doc", "");
    EXPECT_TRUE(loses("error.log"));
    EXPECT_FALSE(run.OnButtonPrint().hasLostRecords);
    std::filesystem::remove_all(folder.PathOf("Reports"));
    folder.Write("Reports", "a file where the folder should be");
    EXPECT_TRUE(run.OnButtonPrint().hasLostRecords);
}

TEST_F(PrintRunOutcomesTest, CopiesAreAskedForAndBadAnswersAreTheUsualOnes) {
    options.m_copiesPrompt = true;
    options.m_printCopies = 2;
    AddRow("a.ps", "");
    prompts.WriteNext("3");
    run.OnButtonPrint();
    EXPECT_THAT(Printed(), SizeIs(3));
    EXPECT_THAT(prompts.statusTexts,
                testing::Contains("Prints are ready to print and Quirepress is waiting for your response"));
    for (const char* answer : {"", "0", "many", "99999999999"}) {
        const std::size_t before = Printed().size();
        prompts.WriteNext(answer);
        run.OnButtonPrint();
        EXPECT_EQ(Printed().size() - before, 2U) << answer;
    }
    run.SetCopies(1);
    run.OnButtonPrint();
    EXPECT_EQ(prompts.questions.size(), 5U);
}

TEST_F(PrintRunOutcomesTest, ProcessingSettingsHoldForTheRowsBelowThatHaveNone) {
    AddRow("all.pdf", "");
    list.InsertFileIntoList(folder.Write("two.pro", "\xEF\xBB\xBF-s2|-e3 \r\nrest"), 1, "", {});
    AddRow("some.pdf", "");
    AddRow("own.pdf", "");
    list.SetText(3, kColumnProcessingParameters, "-s1|-e1");
    list.InsertFileIntoList(folder.Write("bad.pro", std::string("a\0b", 3)), 1, "", {});
    AddRow("no.pdf", "");
    list.InsertFileIntoList(folder.Write("words.pro", "pages 2 to 5"), 1, "", {});
    AddRow("neither.pdf", "");
    list.InsertFileIntoList(folder.Write("none.pro", ""), 1, "", {});
    AddRow("whole.pdf", "");
    const char* const refused = "Error - Can't Print - the processing settings above it can't be used";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run.OnButtonPrint().failed, 4);
        EXPECT_EQ(Statuses(), (TextList{"Done", "Set Default Processing Settings", "Done", "Done",
                                        "Error Default Processing Settings Not Set", refused,
                                        "Error Default Processing Settings Not Set", refused,
                                        "Set Default Processing Settings", "Done"}));
        std::string printed;
        for (const SentDocument& sent : spooler.Sent()) printed += sent.bytes + " ";
        EXPECT_TRUE(EndsWith(printed, i == 0 ? "bytes 2-3 1-1 bytes " : " bytes 2-3 1-1 bytes ")) << printed;
    }
}

// The merged file is one document, and its pages' files share its lot.
TEST_F(PrintRunOutcomesTest, MergedDocumentsAreFiledAndLoggedByThemselves) {
    const std::string first = AddRow("a.pdf", folder.PathOf("out"), "", MakeSmallPdf({"a"}));
    AddRow("between.ps", "");
    const std::string second = AddRow("b.pdf", "qprdelete", "", MakeSmallPdf({"b", "c"}));
    const std::string junk = AddRow("junk.pdf", "qprdelete", folder.PathOf("bad"), "junk");
    AddRow("after.ps", "");
    options.m_generateReports = options.m_errorLog = true;
    run.UseAppending(true);
    run.SetCopies(2);
    const RunSummary summary = run.OnButtonPrint();
    EXPECT_EQ(summary.done, 4) << "what carried the documents is none";
    EXPECT_EQ(summary.failed, 1);
    // Each document once a copy, and what carried them never.
    EXPECT_EQ(CountLogLines(), 8U);
    EXPECT_THAT(folder.Read(kPrintLogName), testing::Not(HasSubstr("QPRMerged")));
    const std::string report = ReportText(".txt");
    EXPECT_THAT(report, HasSubstr("Printed               8           6\r\nFailed                1 "));
    EXPECT_THAT(report, HasSubstr("junk.pdf\r\n    Error appending file:"));
    EXPECT_THAT(report, HasSubstr("Merged       " + folder.PathOf("Temp/QPRMerged_")));
    ASSERT_THAT(Printed(), SizeIs(6));
    for (const std::size_t at : {0, 3}) {
        EXPECT_THAT(Printed()[at], StartsWith("QPRMerged_"));
        EXPECT_EQ(Printed()[at + 1], "between.ps");
        EXPECT_EQ(Printed()[at + 2], "after.ps");
    }
    EXPECT_FALSE(IsThere(first) || IsThere(second));
    EXPECT_TRUE(IsThere(folder.PathOf("out/a.pdf")));
    EXPECT_FALSE(IsThere(junk));
    EXPECT_TRUE(IsThere(folder.PathOf("bad/junk.pdf")));
    EXPECT_THAT(folder.Read(kPrintLogName), testing::AllOf(HasSubstr("a.pdf"), HasSubstr("b.pdf")));
    ASSERT_EQ(list.RowCount(), 6);
    EXPECT_EQ(Text(0, kColumnStatus), "Deleted");
    EXPECT_EQ(Text(1, kColumnStatus), "Done");
    EXPECT_EQ(Text(3, kColumnStatus), "Deleted");
    EXPECT_THAT(Text(4, kColumnStatus), StartsWith("Error appending file:"));
    for (int row = 0; row < 6; ++row) EXPECT_EQ(Text(row, kColumnSelected), "Yes") << row;

    // A stop leaves them as often printed as the merged file was.
    list.Clear();
    for (const char* name : {"e.pdf", "f.pdf"}) AddRow(name, "", "", MakeSmallPdf({"a"}));
    AddRow("g.ps", "");
    recorder.onFinished = [&](const RunProgress& progress) {
        if (progress.copy == 2) run.Stop();
    };
    run.SetCopies(3);
    EXPECT_EQ(run.OnButtonPrint().done, 3);
    recorder.onFinished = {};
    const std::string twice = "Done, 2 of 3 copies";
    EXPECT_THAT(Statuses(), ElementsAre(twice, twice, twice, "Done, 1 of 3 copies"));

    // What the merging took is not lost when the spooler refuses the whole.
    list.Clear();
    const std::string third = AddRow("c.pdf", "qprdelete", "", MakeSmallPdf({"a"}));
    AddRow("d.pdf", "qprdelete", "", MakeSmallPdf({"a"}));
    spooler.FailPrintDocument(5);
    run.SetCopies(1);
    EXPECT_EQ(run.OnButtonPrint().failed, 2);
    EXPECT_TRUE(IsThere(third));
    EXPECT_THAT(Text(1, kColumnStatus), StartsWith("Error - Can't Print - did not spool"));
    ASSERT_FALSE(notices.told.empty());
    EXPECT_THAT(notices.told[notices.told.size() - 2], HasSubstr("Filename:" + third + ", "));
}

// It was printed, and the program ended before its file was dealt with.
TEST_F(PrintRunOutcomesTest, ARunThatIsTakenUpFilesWhatWasPrinted) {
    const std::string out = folder.PathOf("out");
    const std::string merged = folder.Write("QPRMerged_11.pdf", "bytes");
    options.m_generateReports = true;
    list.InsertFileIntoList(merged, 1, "qprdelete", {});
    const std::string printed = AddRow("printed.ps", out);
    const std::string changed = AddRow("changed.ps", "qprdelete");
    AddRow("failed.ps", out, folder.PathOf("bad"));
    const std::string appended = AddRow("appended.pdf", out);
    const std::string filed = AddRow("filed.ps", out);
    AddRow("next.ps", out);
    const std::string copied = AddRow("copied.ps", "copy:" + out);
    const std::string alike = AddRow("sub/alike.ps", "copy:" + out);
    const std::string away = AddRow("away/x.ps", out);
    const std::string here = WithTrailingSeparator(folder.Path());
    {
        RunSnapshot cut(files, here);
        ASSERT_EQ(cut.Create(list, {"Laser", 1, false, merged}, 1), "");
        ASSERT_TRUE(cut.NoteBegun(list, 0, 1));
        const auto finish = [&](int row, RowOutcome outcome) {
            RunMark& mark = list.MarkOf(row);
            const FileFacts facts = files.Inspect(list.Text(row, kColumnFilename));
            mark = {1,     outcome == RowOutcome::kDone ? 1 : 0, outcome, false, false,
                    false, {facts.size, facts.written}};
            list.SetText(row, kColumnStatus, outcome == RowOutcome::kDone ? "Done" : "Error");
            ASSERT_TRUE(cut.NoteFinished(list, row));
        };
        for (const int row : {0, 1, 2, 5, 7, 8, 9}) finish(row, RowOutcome::kDone);
        finish(3, RowOutcome::kFailed);
        list.MarkOf(4).isAppended = true;
        list.SetText(4, kColumnSelected, "No");
        ASSERT_EQ(cut.Create(list, {"Laser", 1, false, merged}, 1), "");
        cut.NoteFiled(list, 5);
        std::filesystem::remove(filed);
        folder.Write("filed.ps", "a new one of this name");
        folder.Write("changed.ps", "longer bytes");
        ASSERT_EQ(files.MakeFolders(out), FileResult::kDone);
        ASSERT_EQ(CopyFileDurably(files, copied, JoinPath(out, "copied.ps")), FileResult::kDone);
        // Another document of this name, size and time.
        folder.Write("out/alike.ps", "BYTES");
        ASSERT_EQ(files.CopyAttributes(alike, JoinPath(out, "alike.ps")), FileResult::kDone);
        // Its volume is not there.
        std::filesystem::rename(folder.PathOf("away"), folder.PathOf("off"));
    }
    const RunSummary summary = run.FinishCutOffRun(LoadCutOff());
    EXPECT_EQ(summary.done, 8);
    EXPECT_EQ(summary.notFiled, 2);
    EXPECT_THAT(Text(list.RowCount() - 1, kColumnStatus), StartsWith("Done, not moved: "));
    EXPECT_EQ(folder.Read("out/alike_v1.ps"), "bytes");
    EXPECT_FALSE(IsThere(JoinPath(out, "copied_v1.ps"))) << "its copy was made, and is not made again";
    EXPECT_EQ(Printed(), (TextList{"next.ps"})) << "only the row that had not come to its turn";
    EXPECT_FALSE(IsThere(printed) || IsThere(merged) || IsThere(appended));
    EXPECT_TRUE(IsThere(changed) && IsThere(filed));
    for (const char* name : {"printed.ps", "appended.pdf", "next.ps"})
        EXPECT_TRUE(IsThere(JoinPath(out, name))) << name;
    EXPECT_TRUE(IsThere(JoinPath(folder.PathOf("bad"), "failed.ps")));
    const std::string report = ReportText(".txt");
    EXPECT_THAT(report, HasSubstr("Taken up   lines without a time (9)"));
    EXPECT_THAT(report, HasSubstr("Printed               8 "));
    EXPECT_THAT(report, HasSubstr("Failed                1 "));
    EXPECT_THAT(report, HasSubstr("changed.ps\r\n    Done\r\n    not deleted: it has changed"));
}

TEST_F(PrintRunOutcomesTest, WhatIsOfUnknownOutcomeInOneCopyStaysAfterTheOthers) {
    options.m_generateReports = true;
    const std::string unknown = AddRow("a.ps", "qprdelete", folder.PathOf("bad"));
    LeaveCutOff({"Laser", 2, false}, {}, 0);
    EXPECT_EQ(run.FinishCutOffRun(LoadCutOff()).failed, 1);
    EXPECT_THAT(Printed(), SizeIs(1));
    EXPECT_TRUE(IsThere(unknown));
    EXPECT_THAT(ReportText(".txt"), HasSubstr("Unknown whether it was printed"));
}

TEST_F(PrintRunOutcomesTest, AMergedDocumentOfUnknownOutcomeIsToldByItsParts) {
    options.m_generateReports = options.m_errorLog = true;
    const std::string merged = folder.Write("QPRMerged_11.pdf", "bytes");
    list.InsertFileIntoList(merged, 1, "qprdelete", {});
    for (const char* name : {"a.pdf", "b.pdf"}) {
        AddRow(name, "");
        list.MarkOf(list.RowCount() - 1).isAppended = true;
        list.SetText(list.RowCount() - 1, kColumnSelected, "No");
    }
    {
        RunSnapshot cut(files, WithTrailingSeparator(folder.Path()));
        ASSERT_EQ(cut.Create(list, {"Laser", 1, true, merged}, 1), "");
        ASSERT_TRUE(cut.NoteBegun(list, 0, 1));
        cut.NotePrinter(list, 0, "Plotter");
    }
    EXPECT_EQ(run.FinishCutOffRun(LoadCutOff()).failed, 2);
    EXPECT_THAT(notices.told.at(0), testing::AllOf(HasSubstr("a.pdf, "), HasSubstr("b.pdf")));
    EXPECT_THAT(ErrorRecords(), testing::AllOf(HasSubstr("b.pdf"), HasSubstr("Plotter"),
                                               testing::Not(HasSubstr("QPRMerged"))));
    EXPECT_THAT(ReportText(".txt"), HasSubstr("Failed                2 "));
}

// The printer of the run that was cut off is gone: what is unknown is told all the same, and once.
TEST_F(PrintRunOutcomesTest, WhatIsUnknownIsToldThoughTheRunThatIsTakenUpCannotBegin) {
    options.m_generateReports = options.m_errorLog = true;
    AddRow("done.ps", "");
    AddRow("unknown.ps", "");
    AddRow("next.ps", "");
    LeaveCutOff({"Gone", 1}, {0}, 1);
    CutOffRun cutOff = LoadCutOff();
    const RunSummary refused = run.FinishCutOffRun(cutOff);
    EXPECT_EQ(refused.end, RunSummary::End::kNoPrinter);
    EXPECT_EQ(refused.done + refused.failed, 2);
    EXPECT_THAT(ErrorRecords(), HasSubstr("unknown.ps"));
    EXPECT_THAT(notices.told.at(0), HasSubstr("unknown.ps"));
    EXPECT_THAT(ReportText(".txt"),
                testing::AllOf(HasSubstr("Printed               1 "), HasSubstr("Not printed           1")));
    std::filesystem::remove_all(folder.PathOf("Reports"));
    folder.Write("error.log", "");
    cutOff = LoadCutOff();
    cutOff.printer = "Laser";
    EXPECT_EQ(run.FinishCutOffRun(cutOff).failed, 1);
    EXPECT_THAT(Printed(), ElementsAre("next.ps"));
    EXPECT_EQ(ErrorRecords(), "");
    EXPECT_THAT(ReportText(".txt"), HasSubstr("Failed                1 "));
}

// Somebody must decide about what was cut off before another run takes its place.
TEST_F(PrintRunOutcomesTest, ACutOffRunIsNotForgottenByTheNext) {
    options.m_snapshotRestore = options.m_errorLog = options.m_generateReports = true;
    AddRow("a.ps", "");
    AddRow("b.ps", "");
    LeaveCutOff({"Plotter", 1, false});
    const std::string merged = folder.Write("Temp/QPRMerged_17.pdf", "of the run that waits");
    const auto longAgo = std::chrono::hours(24 * 365 * 6);
    std::filesystem::last_write_time(merged, std::filesystem::last_write_time(merged) - longAgo);
    EXPECT_EQ(run.OnButtonPrint().end, RunSummary::End::kRefused);
    EXPECT_TRUE(IsThere(merged));
    EXPECT_THAT(Printed(), IsEmpty());
    EXPECT_THAT(prompts.boxes.back().text, HasSubstr("qpr restore --print"));
    EXPECT_THAT(ErrorRecords(), HasSubstr("A run that was cut off waits"));
    EXPECT_THAT(ReportText(".csv"), HasSubstr("b.ps,0.0,,,Not printed,\"A run that was cut off waits"));
    EXPECT_THAT(notices.told, ElementsAre(testing::AllOf(StartsWith("2:"), HasSubstr("cut off waits"))));

    // Ctrl-C at the question.
    InPump([&] { return prompts.questions.size() == 2; }, [&] { run.Stop(); });
    EXPECT_EQ(run.OnButtonPrint().end, RunSummary::End::kStopped);

    CutOffRun cutOff = LoadCutOff();
    EXPECT_EQ(run.FinishCutOffRun(cutOff).done, 2);
    EXPECT_EQ(run.OnButtonPrint().done, 2);

    LeaveCutOff({"Plotter", 2, false});
    prompts.AnswerNext(true);
    EXPECT_EQ(run.OnButtonPrint().done, 2);
    EXPECT_EQ(snapshot.Load(cutOff), SnapshotResult::kNone);
}

TEST_F(PrintRunOutcomesTest, ARunThatWasTakenUpAndStoppedMayBeTakenUpAgain) {
    AddRow("a.ps", "");
    AddRow("b.ps", "", "", std::string(300'000, 'x'));
    LeaveCutOff({"Laser", 1, false});
    CutOffRun cutOff = LoadCutOff();
    recorder.onFinished = [&](const RunProgress&) { run.Stop(); };
    EXPECT_EQ(run.FinishCutOffRun(cutOff).end, RunSummary::End::kStopped);
    cutOff = LoadCutOff();
    recorder.onFinished = nullptr;
    // A document that was stopped before anything came out waits, too.
    recorder.onProgress = [&](const RunProgress& progress) {
        if (progress.bytesDone > 0) run.Stop();
    };
    EXPECT_EQ(run.FinishCutOffRun(cutOff).end, RunSummary::End::kStopped);
    EXPECT_EQ(Text(1, kColumnStatus), "Error - Stopped, nothing was printed");
    recorder.onProgress = nullptr;
    cutOff = LoadCutOff();
    EXPECT_EQ(run.FinishCutOffRun(cutOff).done, 2);
    EXPECT_EQ(Printed(), (TextList{"a.ps", "b.ps"}));
}

// The program is ended while it sends the first mail of the end, when everything is printed.
TEST_F(PrintRunOutcomesTest, WhatTheEndOfARunHasLeftIsDoneByTheNext) {
    options.m_snapshotRestore = options.m_generateReports = true;
    folder.Write("a.ps", "bytes");
    folder.Write("b.ps", "bytes");
    const std::string job = folder.Write("night.job", "a.ps\r\nb.ps\r\n");
    list.InsertFileIntoList(job, 1, "qprdelete+job", {});
    ASSERT_EQ(list.RowCount(), 2);
    const auto keep = [&](const std::string& from, const std::string& to) {
        for (const std::string name : {"List", "Checkpoint"})
            if (IsThere(folder.PathOf(from + name)))
                std::filesystem::copy(folder.PathOf(from + name), folder.PathOf(to + name));
    };
    bool wasReported = false;
    notices.onNotify = [&] {
        if (IsThere(folder.PathOf("kept.List"))) return;
        wasReported = IsThere(folder.PathOf("Reports"));
        keep("SnapshotRestore.", "kept.");
    };
    EXPECT_EQ(run.OnButtonPrint().done, 2);
    EXPECT_TRUE(wasReported);
    ASSERT_TRUE(IsThere(folder.PathOf("kept.List"))) << "it was removed too early";
    EXPECT_FALSE(IsThere(folder.PathOf("SnapshotRestore.List")));

    keep("kept.", "SnapshotRestore.");
    folder.Write("night.job", "a.ps\r\nb.ps\r\n");
    list.Clear();
    EXPECT_EQ(run.FinishCutOffRun(LoadCutOff()).end, RunSummary::End::kFinished);
    EXPECT_THAT(Printed(), SizeIs(2));
    EXPECT_FALSE(IsThere(job));
    EXPECT_FALSE(IsThere(folder.PathOf("SnapshotRestore.List")));

    // Or before another run begins, which has rows of its own.
    keep("kept.", "SnapshotRestore.");
    folder.Write("night.job", "a.ps\r\nb.ps\r\n");
    list.Clear();
    AddRow("own.ps", "");
    EXPECT_EQ(run.OnButtonPrint().done, 1);
    EXPECT_THAT(Printed(2), ElementsAre("own.ps"));
    EXPECT_FALSE(IsThere(job));
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(Text(0, kColumnStatus), "Done");

    // A stop in between leaves the rest to the next.
    keep("kept.", "SnapshotRestore.");
    folder.Write("night.job", "a.ps\r\nb.ps\r\n");
    notices.onNotify = [&] { run.Stop(); };
    EXPECT_EQ(run.OnButtonPrint().end, RunSummary::End::kStopped);
    notices.onNotify = nullptr;
    EXPECT_TRUE(IsThere(folder.PathOf("SnapshotRestore.List")));
    EXPECT_EQ(run.OnButtonPrint().done, 1);
    EXPECT_FALSE(IsThere(folder.PathOf("SnapshotRestore.List")));
    EXPECT_FALSE(IsThere(job));
}

// The last row was at work: nothing waits, and somebody has to hear of it.
TEST_F(PrintRunOutcomesTest, ARunThatWasCutOffAtItsLastRowHoldsUpNoOther) {
    options.m_snapshotRestore = options.m_errorLog = true;
    AddRow("a.ps", folder.PathOf("out"));
    const std::string last = AddRow("last.ps", "qprdelete");
    LeaveCutOff({"Laser", 1}, {0}, 1);
    list.Clear();
    AddRow("own.ps", "");
    EXPECT_EQ(run.OnButtonPrint().done, 1);
    EXPECT_THAT(Printed(), ElementsAre("own.ps"));
    EXPECT_TRUE(IsThere(folder.PathOf("out/a.ps")) && IsThere(last));
    EXPECT_THAT(ErrorRecords(), HasSubstr("last.ps"));
}

TEST_F(PrintRunOutcomesTest, ACopyAfterTheRestoreBeginsAtTheTop) {
    options.m_generateReports = true;
    const std::string merged = folder.Write("QPRMerged_11.pdf", "bytes");
    list.InsertFileIntoList(merged, 1, "", {});
    AddRow("in.pdf", "");
    list.InsertFileIntoList("Plotter.printer", 1, "", {});
    AddRow("unticked.ps", "");
    AddRow("last.ps", "");
    for (const int row : {1, 3}) list.SetText(row, kColumnSelected, "No");
    list.MarkOf(1).isAppended = true;
    LeaveCutOff({"Laser", 2, false, merged}, {0, 2}, 4);
    EXPECT_EQ(run.FinishCutOffRun(LoadCutOff()).failed, 1);
    EXPECT_THAT(Printed(), ElementsAre("QPRMerged_11.pdf", "last.ps"));
    EXPECT_EQ(spooler.Sent().back().printer, "Plotter");
    EXPECT_THAT(ReportText(".txt"), HasSubstr("Printed               3 "));
}

// The rows below would come out on another printer.
TEST_F(PrintRunOutcomesTest, SettingsThatAreGoneEndARunThatIsTakenUp) {
    list.InsertFileIntoList(folder.Write("x.pro", "-s1|-e1"), 1, "", {});
    AddRow("a.pdf", "");
    list.MarkOf(0).pass = 1;
    list.MarkOf(0).outcome = RowOutcome::kDone;
    LeaveCutOff({"Laser", 1, false});
    std::filesystem::remove(folder.PathOf("x.pro"));
    CutOffRun cutOff = LoadCutOff();
    EXPECT_EQ(run.FinishCutOffRun(cutOff).end, RunSummary::End::kRefused);
    EXPECT_THAT(Printed(), IsEmpty());
    cutOff = LoadCutOff();
    snapshot.Leave();

    // Where they had failed before, the rows below fail as they would have.
    list.MarkOf(0).outcome = RowOutcome::kFailed;
    LeaveCutOff({"Laser", 1, false});
    cutOff = LoadCutOff();
    EXPECT_EQ(run.FinishCutOffRun(cutOff).failed, 2);
    EXPECT_THAT(Printed(), IsEmpty());
}

TEST_F(PrintRunOutcomesTest, EveryCopyBeginsWithTheSameSetUp) {
    AddRow("a.pdf", "");
    list.InsertFileIntoList("3.papercopies", 1, "", {});
    AddRow("b.pdf", "");
    list.InsertFileIntoList("Plotter.printer", 1, "", {});
    std::vector<std::string> defaults;
    recorder.onFinished = [&](const RunProgress&) { defaults.push_back(spooler.DefaultPrinter()); };
    run.SetCopies(2);
    run.OnButtonPrint();
    EXPECT_THAT(defaults,
                ElementsAre("Laser", "Laser", "Laser", "Plotter", "Laser", "Laser", "Laser", "Plotter"));
    std::vector<int> copies;
    for (const SentDocument& sent : spooler.Sent()) copies.push_back(sent.ticket.copies);
    ASSERT_THAT(copies, SizeIs(4));
    EXPECT_EQ(copies[2], copies[0]);
    EXPECT_EQ(copies[3], 3);
}

class HungWordProcessor : public HangWatch {
public:
    int CheckForHang() override {
        ++asked;
        return kHung;
    }
    int asked = 0;
};

TEST_F(PrintRunOutcomesTest, ADocumentThatHungIsPrintedOnceMoreOnly) {
    options.m_onErrorHangPrintOneMoreTime = true;
    HungWordProcessor hung;
    run.UseHangWatch(&hung);
    AddRow("a.ps", "");
    AddRow("letter.docx", folder.PathOf("out"));
    run.OnButtonPrint();
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(hung.asked, 2);
    EXPECT_EQ(Text(2, kColumnFilename), Text(1, kColumnFilename));
    EXPECT_EQ(Text(2, kColumnMoveTo), folder.PathOf("out"));
    EXPECT_EQ(hangLog.CountHangs(Text(1, kColumnFilename)), 2);
}

TEST_F(PrintRunOutcomesTest, DownloadsThatFailSayWhichKindTheyAreAndKeepTheirPasswords) {
    options.m_errorLog = options.m_generateReports = true;
    debugLog.Open(files, folder.PathOf("qpr.log"));
    list.InsertFileIntoList("DL;ftp://user:secret@nowhere.invalid:2121/in/a%20b.pdf", 1, "", {});
    list.InsertFileIntoList("https://nowhere.invalid/a.pdf", 1, "", {});
    EXPECT_EQ(run.OnButtonPrint().failed, 2);
    EXPECT_EQ(Statuses(), (TextList{"Unable to download ftp file", "Unable to download web file"}));
    EXPECT_THAT(prompts.statusTexts,
                testing::Contains("Downloading file:ftp://user:***@nowhere.invalid:2121/in/a%20b.pdf"));
    EXPECT_THAT(ErrorRecords(), HasSubstr("nowhere.invalid"));
    EXPECT_THAT(folder.Read(kPrintLogName), IsEmpty());
    std::vector<TextList> records;
    ASSERT_EQ(ReadRecords(files, folder.PathOf(kFtpErrorLogName), FtpErrorRecordLayout(), records), 0);
    ASSERT_THAT(records, SizeIs(1));
    EXPECT_THAT(TextList(records[0].begin() + 2, records[0].begin() + 7),
                ElementsAre("a b.pdf", "", "", "nowhere.invalid:2121", "/in"));
    EXPECT_THAT(records[0][7], HasSubstr("can't be found"));
    const std::string told = ErrorRecords() + DebugLines() + testing::PrintToString(notices.told) +
                             ReportText(".txt") + ReportText(".csv");
    EXPECT_THAT(told, testing::AllOf(HasSubstr("user:***@"), testing::Not(HasSubstr("secret"))));
    EXPECT_THAT(Text(0, kColumnFilename), HasSubstr("secret")) << "the list is the user's";
}

TEST_F(PrintRunOutcomesTest, DownloadsThatNobodyUsesGoAfterADay) {
    const std::string listed = AddRow("Temp/Downloads/listed.ps", "");
    const std::string locked = folder.Write("Temp/Downloads/locked.ps", "bytes");
    folder.Write("Temp/Downloads/old.ps", "bytes");
    folder.Write("Temp/Downloads/lone.ps.lock", "");
    FileResult result = FileResult::kDone;
    const std::unique_ptr<FileLock> lock = files.TryLock(locked + ".lock", result);
    const auto remaining = [&] {
        std::vector<FolderEntry> entries;
        files.ListFolder(folder.PathOf("Temp/Downloads"), entries);
        return entries.size();
    };
    constexpr Instant kHour = Instant{3600} * 1'000'000'000;
    clock.SetNow(files.Inspect(listed).written + 23 * kHour);
    run.OnButtonPrint();
    EXPECT_EQ(remaining(), 5U);
    clock.SetNow(files.Inspect(locked + ".lock").written + 25 * kHour);
    run.OnButtonPrint();
    EXPECT_EQ(remaining(), 3U);
    EXPECT_TRUE(IsThere(listed) && IsThere(locked));
}

}  // namespace
}  // namespace quirepress
