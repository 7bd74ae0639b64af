// The help menu's manual and home page.
//
// The manual is a set of HTML pages shipped in the program's resources and shown in a help window
// of the program, opened at its contents page; one window serves every request and is brought to
// the front when it is already open. The home page is opened in the desktop's browser, only when
// its address is an http or https address; its address is a compiled-in default that the optional
// key "HomePage" of section "WEB" of the settings file replaces.
#pragma once

#include <QWidget>
#include <string>
#include <string_view>

class QPushButton;
class QTextBrowser;

namespace ap {

class PlatformServices;

inline constexpr char16_t kHelpCaption[] = u"Aquaprognosis ヘルプ";
inline constexpr char16_t kHelpContentsPage[] = u"qrc:/help/index.html";
inline constexpr char16_t kHomePageDefault[] = u"https://kelp-works.example/aquaprog/";
inline constexpr char16_t kHomePageRefused[] = u"ホームページのアドレスが正しくありません。";
inline constexpr char16_t kHomePageNotOpened[] = u"ホームページを開けませんでした。";
inline constexpr char16_t kHomePageNotSet[] =
    u"A/Pのホームページのアドレスが設定されていません。\r環境設定の「A/Pのホームページ」に入力してください。";

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    QTextBrowser* Browser = nullptr;
    QPushButton* Contents = nullptr;  // 目次
    QPushButton* Back = nullptr;      // 戻る
    QPushButton* Forward = nullptr;   // 進む
    QPushButton* Close = nullptr;     // 閉じる

    // Shows the contents page.
    void ShowContents();
};

// The help menu's "目次とキーワード": the help window at its contents page, shown and raised.
HelpWindow* OpenHelp(QWidget* parent);

// The home page address: "HomePage" of section "WEB" of the settings file in `appFolder` when it
// is set, else the default.
std::u16string HomePageAddress(std::u16string_view appFolder);

// The help menu's "A/Pのホームページ": opens `url` in the browser when it is an http or https
// address. Any other address, or a browser that cannot be started, gets a warning naming the
// address. True when the browser was asked successfully.
bool OpenHomePage(PlatformServices& platform, std::u16string_view url, void* owner = nullptr);

}  // namespace ap
