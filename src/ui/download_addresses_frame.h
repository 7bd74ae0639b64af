// The frame of the settings window that shows and edits the three base addresses the official
// files are fetched from (section "DOWNLOAD" of the settings file; the official addresses when a
// key is missing).
#pragma once

#include <QGroupBox>
#include <string>

class QLineEdit;

namespace ap {

struct AppSettings;

class DownloadAddressesFrame : public QGroupBox {
    Q_OBJECT
public:
    DownloadAddressesFrame(std::u16string appFolder, QWidget* parent = nullptr);

    QLineEdit* EntryURL = nullptr;
    QLineEdit* ResultsURL = nullptr;
    QLineEdit* RacerURL = nullptr;

    // "" when every address is http or https, else the message naming the one that is not.
    std::u16string Problem() const;
    // Puts into `settings` the addresses that differ from the ones in force (the settings file's,
    // else the official ones): untouched defaults stay out of the settings file, so a later change
    // of them still applies.
    void ApplyTo(AppSettings& settings) const;

private:
    std::u16string appFolder_;
};

}  // namespace ap
