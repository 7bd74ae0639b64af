#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "core/version.h"
#include "ui/application.h"
#include "ui/qt_platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ap::SetUpApplication(app);
    // `--version` and `--help` answer and end before any window opens (a package's check runs the
    // installed program this way, without a display).
    QApplication::setApplicationVersion(QString::fromUtf16(ap::kProgramVersion));
    QApplication::setDesktopFileName(QStringLiteral(AQ_APP_ID));
    QCommandLineParser options;
    options.addHelpOption();
    options.addVersionOption();
    options.process(app);
    // The folder the program starts in is its own folder: settings, temporary files and the
    // first file choosers live there.
    const QString startFolder = QDir::currentPath();
    ap::QtPlatform platform(startFolder);
    ap::Application application(platform, startFolder.toStdU16String());
    return application.Run();
}
