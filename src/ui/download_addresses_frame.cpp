/*
 * Builds a group box of three line edits for the entry, results and racer base addresses, filled
 * from `ReadDownloadAddresses` of the app folder. `Problem` checks each field's text with
 * `IsHttpAddress` before the caller saves. `ApplyTo` reads the addresses in force again and writes
 * into the settings only the trimmed values that differ from them.
 */
#include "ui/download_addresses_frame.h"

#include <QFormLayout>
#include <QLineEdit>

#include "core/app_settings.h"
#include "download/download.h"
#include "ui/twips.h"

namespace ap {

DownloadAddressesFrame::DownloadAddressesFrame(std::u16string appFolder, QWidget* parent)
    : QGroupBox(QStringLiteral("公式データのダウンロード先"), parent), appFolder_(std::move(appFolder)) {
    setObjectName(QStringLiteral("DownloadFrame"));
    auto* form = new QFormLayout(this);
    const DownloadAddresses a = ReadDownloadAddresses(appFolder_);
    // Gives each field an object name, a minimum width and a captioned form row. It returns the
    // edit so the constructor keeps the pointer.
    auto field = [&](const char* name, const QString& caption, const std::u16string& value) {
        auto* edit = new QLineEdit(QString::fromStdU16String(value), this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(TwipsToPixels(5400, this));
        form->addRow(caption, edit);
        return edit;
    };
    EntryURL = field("EntryURL", QStringLiteral("出走表"), a.EntryBase);
    ResultsURL = field("ResultsURL", QStringLiteral("競走結果"), a.ResultsBase);
    RacerURL = field("RacerURL", QStringLiteral("ファン手帳"), a.RacerBase);
}

std::u16string DownloadAddressesFrame::Problem() const {
    // Checks run in the order entry, results, racer, and stop at the first failure. The message is
    // followed by "\r" and the offending text.
    for (const QLineEdit* edit : {EntryURL, ResultsURL, RacerURL})
        if (!IsHttpAddress(edit->text().toStdU16String()))
            return u"ダウンロード先には http:// か https:// で始まるアドレスを入力してください。\r" +
                   edit->text().toStdU16String();
    return {};
}

void DownloadAddressesFrame::ApplyTo(AppSettings& settings) const {
    // The addresses in force are read again at apply time, and each field is compared with them.
    // For example, a field still showing the official entry address while the settings file has no
    // key writes nothing.
    const DownloadAddresses now = ReadDownloadAddresses(appFolder_);
    auto apply = [](std::u16string& setting, const QLineEdit* edit, const std::u16string& before) {
        const std::u16string value = edit->text().trimmed().toStdU16String();
        // When the value is unchanged, the setting keeps whatever the caller's `settings` already
        // held.
        if (value != before) setting = value;
    };
    apply(settings.EntryUrl, EntryURL, now.EntryBase);
    apply(settings.ResultsUrl, ResultsURL, now.ResultsBase);
    apply(settings.RacerUrl, RacerURL, now.RacerBase);
}

}  // namespace ap
