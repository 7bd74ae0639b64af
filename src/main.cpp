#include <QApplication>
#include <QDir>

#include "ui/application.h"
#include "ui/qt_platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ap::SetUpApplication(app);
    // The folder the program starts in is its own folder: settings, temporary files and the
    // first file choosers live there.
    const QString startFolder = QDir::currentPath();
    ap::QtPlatform platform(startFolder);
    ap::Application application(platform, startFolder.toStdU16String());
    return application.Run();
}
