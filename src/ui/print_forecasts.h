// Printing the forecasts of the current venue ("予想結果を含め印刷"): the printer-choice dialog,
// then the heading and every race block laid out by the engine (`PrintVenue`), drawn line by line
// in "ＭＳ 明朝" (IPAMincho), portrait, three races to a page, with the result of each race read
// through the result panel. Other windows take no input while it prints.
//
// Ends with "印刷完了"; a Cancel in the printer dialog ends quietly; any failure aborts the document
// and shows "プリンタ関連でエラーが発生しました。" with its number and description. The caller shows
// the store's current race afterwards (the last race printed).
#pragma once

#include <string>

class QPrintDialog;
class QPrinter;
class QWidget;

namespace ap {

struct RaceDayStore;
class PlatformServices;

inline constexpr char16_t kPrintFontFamily[] = u"ＭＳ 明朝";
inline constexpr char16_t kPrintFontSubstitute[] = u"IPAMincho";
// The number and description of a failure the printer reports without one of its own.
inline constexpr int kPrinterErrorNumber = 482;
inline constexpr char16_t kPrinterErrorDescription[] = u"プリンタで印刷できませんでした。";

enum class PrintEnd { NotStarted, Cancelled, Printed, Failed };

// The file the printer dialog proposes for printing to a file: in the race files' folder, named
// after the day and the current venue ("AP240401_桐生.pdf"). The print job takes the same name.
std::u16string ProposedPrintFile(const RaceDayStore& store);

// Qt's Japanese translation leaves a few controls of the printer dialog in English (the page
// choice and the double-sided options): they get Japanese texts here, each only while it still
// shows the English one, so a later translation of Qt's own is kept.
void CompletePrintDialogTexts(QPrintDialog& dialog);

// `forTests`: a printer already set up (a PDF file); the printer dialog is then not shown.
PrintEnd PrintForecasts(RaceDayStore& store, PlatformServices& platform, QWidget* parent,
                        QPrinter* forTests = nullptr);

}  // namespace ap
