// Printing through the real printer path into a PDF file, read back with pdftotext.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <cstdio>
#include <memory>

#include "core/text.h"
#include "input/entry_file.h"
#include "output/print_layout.h"
#include "raceday/navigation.h"
#include "ui/print_forecasts.h"
#include "engine/output_fixture.h"

namespace {

using namespace ap;

// Runs a shell command through popen and returns everything it writes to standard output, read in
// 4096-byte chunks until fread returns 0. The unique_ptr closes the pipe with pclose on return,
// and an empty string comes back when popen fails.
std::string Run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    return out;
}

// Reads the page count from pdfinfo's output. atoi starts just after the six characters of
// "Pages:" and skips the blanks before the number, so "Pages:          4" gives 4. It returns -1
// when the field is absent, as when pdfinfo could not run.
int PdfPages(const std::filesystem::path& pdf) {
    const std::string info = Run("pdfinfo '" + pdf.string() + "'");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// -layout keeps the table's columns on their lines, and the trailing "-" sends the text to
// standard output, where Run collects it.
std::string PdfText(const std::filesystem::path& pdf) { return Run("pdftotext -layout '" + pdf.string() + "' -"); }

TEST(PrintForecasts, AVenueOfTwelveRacesPrintsFourPages) {
    aptest::GeneratedDay day;
    RaceDayStore& store = day.store;
    const int venue = VenueNumberOfSlot(store.Day, 1);  // block 1: a normal venue with 12 races
    // A venue must be current before printing, and changed confirms that the choice took.
    ASSERT_TRUE(ChooseVenue(store, day.platform, nullptr, venue).changed);

    const std::filesystem::path pdf = day.dir / "print.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageSize(QPageSize(QPageSize::Letter));  // a printer offering shorter paper first
    printer.setPageOrientation(QPageLayout::Landscape);
    EXPECT_EQ(PrintForecasts(store, day.platform, nullptr, &printer), PrintEnd::Printed);

    ASSERT_FALSE(day.platform.messages.empty());
    EXPECT_EQ(day.platform.messages.back().text, u"印刷完了");
    EXPECT_EQ(day.platform.messages.back().icon, MsgIcon::Information);
    // The busy pointer set during printing has been released again.
    EXPECT_EQ(day.platform.busyDepth, 0);
    // Called directly, the print leaves the store on the venue's last race.
    EXPECT_EQ(store.WK_Race, 12);

    // Twelve races on four pages makes three races to a page.
    EXPECT_EQ(PdfPages(pdf), 4);
    // The printer was set to Letter, yet the file's pages are A4, so the print path sets the paper
    // itself.
    EXPECT_NE(::Run("pdfinfo '" + pdf.string() + "'").find("Page size:       595 x 842 pts (A4)"), std::string::npos);
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("***** 競艇予想ソフトAquaprognosis Ver. 3.23予想一覧 *****"), std::string::npos);
    EXPECT_NE(text.find(ToUtf8(store.Jyo) + "競艇場"), std::string::npos);
    for (int race = 1; race <= 12; ++race) {
        const std::string header = ToUtf8(Left(Trim(store.Day.RaceHeaderLine(1, race)), 3));  // "１Ｒ" / "１２Ｒ"
        EXPECT_NE(text.find(header), std::string::npos) << header;
    }
    // pdftotext keeps the words of the table, not its blanks.
    EXPECT_NE(text.find("平均ST |"), std::string::npos);
    EXPECT_NE(text.find("|進入予想|舟券予想|競走結果|"), std::string::npos);
    EXPECT_NE(text.find("配当"), std::string::npos);
    // The day's results file is in the data folder: payouts are printed.
    EXPECT_NE(text.find("円|"), std::string::npos);

    // With AQ_PRINT_PDF set, the PDF is copied to that path for a look, replacing any file already
    // there.
    if (const char* keep = std::getenv("AQ_PRINT_PDF")) std::filesystem::copy_file(pdf, keep,
        std::filesystem::copy_options::overwrite_existing);
}

TEST(PrintForecasts, WithoutARaceDayWarnsAndPrintsNothing) {
    aptest::TempDir dir;
    RaceDayStore store;
    ScriptedPlatform platform;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "none.pdf").string()));
    // With no venue loaded, the call stops before the printer starts, with one warning and no file
    // written.
    EXPECT_EQ(PrintForecasts(store, platform, nullptr, &printer), PrintEnd::NotStarted);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.pdf"));
}

TEST(PrintForecasts, APrinterThatCannotStartReportsTheError) {
    aptest::GeneratedDay day;
    ASSERT_TRUE(ChooseVenue(day.store, day.platform, nullptr, VenueNumberOfSlot(day.store.Day, 1)).changed);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A folder that does not exist keeps the PDF printer from starting.
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/print.pdf"));
    EXPECT_EQ(PrintForecasts(day.store, day.platform, nullptr, &printer), PrintEnd::Failed);
    ASSERT_EQ(day.platform.messages.size(), 1u);
    // The error text is compared whole, and its lines are joined by \r as the program's messages
    // are before the platform shows them.
    EXPECT_EQ(day.platform.messages[0].text,
              u"プリンタ関連でエラーが発生しました。\rｴﾗｰ番号  482\rプリンタで印刷できませんでした。");
    EXPECT_EQ(day.platform.messages[0].icon, MsgIcon::Error);
    // The busy pointer is released on failure too.
    EXPECT_EQ(day.platform.busyDepth, 0);
}

// The controls Qt's translation leaves in English read Japanese in the printer dialog.
TEST(PrintForecasts, PrinterDialogHasNoEnglishPageOrDuplexChoice) {
    QPrinter printer;
    QPrintDialog dialog(&printer);
    // The object names are those of the widgets inside Qt's print dialog, and the texts checked
    // are the ones CompletePrintDialogTexts puts there.
    CompletePrintDialogTexts(dialog);
    const struct {
        const char* object;
        const char16_t* text;
    } kExpected[] = {{"pagesRadioButton", u"ページ指定"}, {"duplex", u"両面印刷"}, {"noDuplex", u"しない"},
                     {"duplexLong", u"長辺とじ"},         {"duplexShort", u"短辺とじ"}};
    for (const auto& e : kExpected) {
        const QList<QWidget*> found = dialog.findChildren<QWidget*>(QLatin1String(e.object));
        ASSERT_FALSE(found.isEmpty()) << e.object;
        QString shown;
        // Each widget is read as a button or as a group box; any other kind leaves shown empty,
        // and the comparison then fails.
        if (auto* button = qobject_cast<QAbstractButton*>(found.front())) shown = button->text();
        if (auto* box = qobject_cast<QGroupBox*>(found.front())) shown = box->title();
        EXPECT_EQ(shown, QString::fromStdU16String(e.text)) << e.object;
    }
}

}  // namespace
