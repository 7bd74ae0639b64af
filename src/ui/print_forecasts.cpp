#include "ui/print_forecasts.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <exception>
#include <memory>

#include "core/errors.h"
#include "core/files.h"
#include "output/forecast_file.h"
#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "output/print_layout.h"
#include "results/result_panel.h"
#include "raceday/navigation.h"
#include "raceday/output_commands.h"
#include "raceday/race_day_store.h"
#include "raceday/result_commands.h"
#include "ui/progress_dialog.h"
#include "ui/qt_helpers.h"

namespace ap {
namespace {


AppError PrinterFailure() { return AppError(kPrinterErrorNumber, kPrinterErrorDescription); }

// The printing font: "ＭＳ 明朝" through its substitution, IPAMincho named directly when the
// substitution is not in place (the column layout needs its fixed pitch).
QFont PrintFont() {
    QFont font(Q(kPrintFontFamily));
    if (QFontInfo(font).family() != Q(kPrintFontSubstitute)) font = QFont(Q(kPrintFontSubstitute));
    font.setKerning(false);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Draws lines of text down the page with a fixed pitch of the font size, starting a new page when
// the next line does not fit.
class PrinterSink : public PrintSink {
public:
    PrinterSink(QPrinter& printer, QPainter& painter, QFont font) : printer_(printer), painter_(painter), font_(font) {
        const double dpi = printer_.resolution();
        left_ = -20 * dpi / 1440;
        top_ = -40 * dpi / 1440;
        y_ = top_;
        pageHeight_ = printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
        painter_.setFont(font_);
    }

    void SetFontSize(int points) override {
        font_.setPointSizeF(points);
        painter_.setFont(font_);
    }

    void PrintLine(std::u16string_view line) override {
        const double pitch = font_.pointSizeF() * printer_.resolution() / 72.0;
        if (y_ + pitch > pageHeight_ && y_ > top_) NewPage();
        const QFontMetricsF metrics(font_, &printer_);
        painter_.drawText(QPointF(left_, y_ + metrics.ascent()), Q(line));
        y_ += pitch;
    }

    void NewPage() override {
        if (!printer_.newPage()) throw PrinterFailure();
        y_ = 0;
    }

private:
    QPrinter& printer_;
    QPainter& painter_;
    QFont font_;
    double left_ = 0, top_ = 0, y_ = 0, pageHeight_ = 0;
};

}  // namespace

namespace {

// The sheet is laid out for A4 portrait (page 1 needs 766 pt of printable height for its three
// races), whatever paper the printer offers first.
void UseA4Portrait(QPrinter& printer) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
}

}  // namespace

std::u16string ProposedPrintFile(const RaceDayStore& store) {
    std::u16string folder = store.DataFolder.empty() ? store.AppFolder : store.DataFolder;
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    std::u16string day = NameUpToFirstDot(DefaultForecastFileName(store.Day.EntryFileName, ForecastFormat::Own));
    day.pop_back();  // its dot
    return folder + day + u"_" + store.Jyo + u".pdf";
}

void CompletePrintDialogTexts(QPrintDialog& dialog) {
    // The controls by their object names in Qt's printer dialog, with the English text they show
    // untranslated.
    static constexpr struct {
        const char* object;
        const char* english;
        const char16_t* japanese;
    } kTexts[] = {
        {"pagesRadioButton", "Pages", u"ページ指定"},
        {"duplex", "Double Sided Printing", u"両面印刷"},
        {"noDuplex", "Off", u"しない"},
        {"duplexLong", "Long side binding", u"長辺とじ"},
        {"duplexShort", "Short side binding", u"短辺とじ"},
    };
    for (const auto& t : kTexts) {
        for (QWidget* w : dialog.findChildren<QWidget*>(QLatin1String(t.object))) {
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->text() == QLatin1String(t.english))
                button->setText(Q(t.japanese));
            else if (auto* box = qobject_cast<QGroupBox*>(w); box && box->title() == QLatin1String(t.english))
                box->setTitle(Q(t.japanese));
        }
    }
}

PrintEnd PrintForecasts(RaceDayStore& store, PlatformServices& platform, QWidget* parent, QPrinter* forTests) {
    if (!RaceDayGuard(store, platform, parent)) return PrintEnd::NotStarted;

    std::unique_ptr<QPrinter> own;
    QPrinter* printer = forTests;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
        UseA4Portrait(*printer);
        // Printing to a file proposes the race files' folder, not the home folder. Setting the file
        // chooses printing to a file, so the system's default printer is chosen again after it.
        const QString proposed = Q(ProposedPrintFile(store));
        printer->setDocName(QFileInfo(proposed).completeBaseName());
        printer->setOutputFileName(proposed);
        if (const QString printerName = QPrinterInfo::defaultPrinterName(); !printerName.isEmpty())
            printer->setPrinterName(printerName);
        QPrintDialog dialog(printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        CompletePrintDialogTexts(dialog);
        if (dialog.exec() != QDialog::Accepted) return PrintEnd::Cancelled;
        // A printer chosen in the dialog prints on paper, never into the proposed file.
        if (printer->outputFormat() == QPrinter::NativeFormat && !printer->outputFileName().isEmpty())
            printer->setOutputFileName(QString());
    }

    BusyPointer busy(platform);
    InputBlockingPlatform blocking(platform);
    QPainter painter;
    try {
        UseA4Portrait(*printer);
        if (!painter.begin(printer)) throw PrinterFailure();
        PrinterSink sink(*printer, painter, PrintFont());
        PrintVenue(ForecastSourceOf(store), store.WK_RCnt, blocking, sink,
                   [&](const RaceCard& card, const Forecast& forecast) {
                       // The window's current race follows the print, as it follows an output run.
                       store.WK_Race = card.race;
                       const ResultPanel panel = Result_Print(store, platform, parent, {card.slot, card.race},
                                                              forecast.Picks.ForecastPicksText, card.Toriatukai);
                       if (panel.Failure) platform.ShowMessage(parent, panel.Failure->Text, panel.Failure->Icon);
                       return panel.Summary;
                   });
        if (!painter.end() || printer->printerState() == QPrinter::Error) throw PrinterFailure();
    } catch (const AppError& e) {
        printer->abort();
        if (painter.isActive()) painter.end();
        busy.Restore();
        platform.ShowMessage(parent, FailureMessage(kPrinterErrorText, kMarkerPlain, e), MsgIcon::Error);
        return PrintEnd::Failed;
    } catch (const std::exception&) {
        printer->abort();
        if (painter.isActive()) painter.end();
        busy.Restore();
        platform.ShowMessage(parent, FailureMessage(kPrinterErrorText, kMarkerPlain, PrinterFailure()), MsgIcon::Error);
        return PrintEnd::Failed;
    }
    busy.Restore();
    platform.ShowMessage(parent, kPrintDoneMessage, MsgIcon::Information);
    return PrintEnd::Printed;
}

}  // namespace ap
