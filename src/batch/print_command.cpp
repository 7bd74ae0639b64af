// aquaprog-print: the printing of `aquaprog-batch print`, the one command that needs the toolkit;
// `aquaprog-batch` starts it with its own words, so the other commands load no toolkit library.
#include "batch/print_command.h"

#include <QApplication>
#include <QPrinter>
#include <memory>

#include "core/files.h"
#include "core/venues.h"
#include "output/print_layout.h"
#include "ui/application.h"
#include "ui/print_forecasts.h"
#include "batch/batch.h"
#include "batch/batch_run.h"

namespace ap::batch {
namespace {

// The toolkit the printer needs, when the process has none yet (a test may have one). A terminal
// has no display, so the offscreen platform serves unless the user chose one; the toolkit's
// runtime folder, when none is set, lives in the private folder (left to itself, the toolkit makes
// one under the temporary folder and leaves it there). The settings made here go with the toolkit.
class Toolkit {
public:
    explicit Toolkit(const PrivateFolder& folder) {
        if (QCoreApplication::instance()) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            setPlatform_ = true;
        }
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const fs::path runtime = folder.Sub("runtime");
            fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
            qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
            setRuntime_ = true;
        }
        app_ = std::make_unique<QApplication>(argc_, argv_);
        SetUpApplication(*app_);
    }
    ~Toolkit() {
        app_.reset();
        if (setPlatform_) qunsetenv("QT_QPA_PLATFORM");
        if (setRuntime_) qunsetenv("XDG_RUNTIME_DIR");
    }
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

private:
    static inline int argc_ = 1;
    static inline char name_[] = "aquaprog-batch";
    static inline char* argv_[] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    bool setPlatform_ = false, setRuntime_ = false;
};

}  // namespace

int BatchRun::Print() {
    const int venue = Number(args_, "--venue", 1, kVenueNumbers);
    const fs::path target = Named(*args_.Option("-o"));
    AddInput(Named(args_.input));
    if (args_.Option("--fan")) AddInput(Named(*args_.Option("--fan")));
    if (args_.Option("--results")) AddInput(Named(*args_.Option("--results")));
    if (!TargetAllowed(target) || !LoadRacers() || !LoadEntry() || !SelectVenue(venue) ||
        !UseResultsFor(store_.Day.EntryFileName))
        return kBatchInputFault;

    const Toolkit toolkit(folder_);
    const fs::path staged = folder_.Sub("stage") / "print.pdf";
    PrintEnd end;
    const int errorsBefore = platform_.errorsShown;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(staged.string()));
        platform_.HoldInformation(true);
        end = PrintForecasts(store_, platform_, nullptr, &printer);
        platform_.HoldInformation(false);
    }
    if (end != PrintEnd::Printed) return kBatchInputFault;
    // A results file named on the command line that could not be read is a fault of the command.
    if (args_.Option("--results") && platform_.errorsShown > errorsBefore) return kBatchInputFault;
    if (!Deliver(staged, target, kPrinterErrorText, true)) return kBatchInputFault;
    platform_.ReleaseInformation();
    return kBatchSuccess;
}

}  // namespace ap::batch

namespace ap {

int RunPrintProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    batch::Arguments a;
    try {
        a = batch::Parse(args);
    } catch (const batch::UsageError& e) {
        err << batch::kProgramName << ": " << e.text << '\n' << batch::kUsageHint << '\n';
        return kBatchUsageError;
    }
    if (a.command != "print") {
        err << batch::kProgramName << ": " << "コマンド「" + a.command + "」はありません。" << '\n' << batch::kUsageHint << '\n';
        return kBatchUsageError;
    }
    return batch::RunInPrivateFolder(a, out, err, {}, &batch::BatchRun::Print);
}

}  // namespace ap
