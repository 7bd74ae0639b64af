// The Qt platform services: message boxes, file dialogs, busy pointer, addresses.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <algorithm>

#include "core/errors.h"
#include "test_support.h"
#include "ui/qt_platform.h"
#include "ui_helpers.h"

namespace {

using aptest::TempDir;
using aptest::WhenModal;

// The expectations are set up before ShowMessage, which blocks while the modal box is open; the
// callback checks the box and then clicks the button that ends it.
TEST(QtPlatform, MessageBoxHasTheProgramTitleIconButtonsAndLineBreaks) {
    struct Case {
        ap::MsgIcon icon;
        QMessageBox::Icon shown;
    };
    ap::QtPlatform platform(QDir::currentPath());
    // Each program icon is paired with the QMessageBox icon it must show; Question is checked
    // below with its Yes and No buttons.
    for (const Case& c : {Case{ap::MsgIcon::None, QMessageBox::NoIcon}, Case{ap::MsgIcon::Warning, QMessageBox::Warning},
                          Case{ap::MsgIcon::Information, QMessageBox::Information},
                          Case{ap::MsgIcon::Error, QMessageBox::Critical}}) {
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle().toStdU16String(), ap::kProgramTitle);
            EXPECT_EQ(box->icon(), c.shown);
            // The \r of the program's text has become \n, and with plain text format the <b> tags
            // stay as written instead of making bold.
            EXPECT_EQ(box->text(), QStringLiteral("一行目\n<b>二行目</b>"));
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            // A message with no buttons named gets Ok alone.
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(platform.ShowMessage(nullptr, u"一行目\r<b>二行目</b>", c.icon), ap::MsgAnswer::Ok);
    }

    for (const auto answer : {ap::MsgAnswer::Yes, ap::MsgAnswer::No}) {
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            // Clicking Yes or No must come back as the matching answer.
            box->button(answer == ap::MsgAnswer::Yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(platform.ShowMessage(nullptr, u"?", ap::MsgIcon::Question, ap::MsgButtons::YesNo), answer);
    }
}

// Each pair becomes the description followed by its pattern in parentheses, the form QFileDialog
// reads. "*.*" is turned into "*" and the ";" between patterns into a blank, so "*.txt;*.lzh"
// gives "(*.txt *.lzh)".
TEST(QtPlatform, FilterPairsBecomeQtNameFilters) {
    const std::vector<ap::FileFilter> filters = {
        {u"出走lzhﾌｧｲﾙ(B*.lzh)", u"B*.lzh"}, {u"出走ﾌｧｲﾙ(B*.TXT)", u"B*.txt"}, {u"全てのﾌｧｲﾙ(*.*)", u"*.*"},
        {u"両方", u"*.txt;*.lzh"}};
    EXPECT_EQ(ap::QtPlatform::QtNameFilters(filters),
              QStringList({"出走lzhﾌｧｲﾙ(B*.lzh) (B*.lzh)", "出走ﾌｧｲﾙ(B*.TXT) (B*.txt)", "全てのﾌｧｲﾙ(*.*) (*)",
                           "両方 (*.txt *.lzh)"}));
}

TEST(QtPlatform, OpenDialogStartsInTheLastFolderUsedAndIgnoresLetterCase) {
    TempDir start, data;
    aptest::WriteBytes(data / "B240401.TXT", "x");
    aptest::WriteBytes(data / "b240401.lzh", "x");
    const QString startFolder = QString::fromStdString(start.path().string());
    const QString dataFolder = QString::fromStdString(data.path().string());
    const QString cwd = QDir::currentPath();
    // The folder given at construction is where the first dialog opens.
    ap::QtPlatform platform(startFolder);
    const std::vector<ap::FileFilter> filters = {{u"出走ﾌｧｲﾙ(B*.TXT)", u"B*.txt"}, {u"全てのﾌｧｲﾙ(*.*)", u"*.*"}};

    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // The paths are compared as canonical paths, so symbolic links or a trailing separator in
        // either path do not count as a difference.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(startFolder).canonicalPath());
        // The first pair is selected, shown by its description and applied by its pattern.
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("出走ﾌｧｲﾙ(B*.TXT)"));
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // The model lists files by the pattern alone, not by the description.
        EXPECT_EQ(model->nameFilters(), QStringList({"B*.txt"}));
        dialog->reject();
    });
    // An empty folder argument means the folder last used, and cancelling gives an empty path.
    EXPECT_EQ(platform.ShowOpenFileDialog(nullptr, filters, u""), u"");  // cancel

    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dataFolder).canonicalPath());
        // The file is chosen and the dialog accepted as the user's Open would, and the full path
        // is given back.
        dialog->selectFile(dataFolder + QStringLiteral("/B240401.TXT"));
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::u16string chosen = platform.ShowOpenFileDialog(nullptr, filters, dataFolder.toStdU16String());
    EXPECT_EQ(chosen, (dataFolder + QStringLiteral("/B240401.TXT")).toStdU16String());
    EXPECT_EQ(QDir::currentPath(), cwd);  // never changed

    // "The current directory" is now the folder just used.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dataFolder).canonicalPath());
        // Qt's own dialog, whose name filters ignore letter case ("B*.txt" lists "B240401.TXT").
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // Without CaseSensitive, the upper-case file on disk still matches the lower-case pattern.
        EXPECT_FALSE(dialog->filter() & QDir::CaseSensitive);
        dialog->reject();
    });
    platform.ShowOpenFileDialog(nullptr, filters, u"");
}

TEST(QtPlatform, SaveDialogProposesTheNameAndAsksBeforeOverwriting) {
    TempDir folder;
    const QString path = QString::fromStdString(folder.path().string());
    ap::QtPlatform platform(path);
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The overwrite question stays on, so a name that already exists is asked about before it
        // is returned.
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        const QStringList selected = dialog->selectedFiles();
        ASSERT_EQ(selected.size(), 1);
        // The proposed name is preselected as the only file.
        EXPECT_EQ(QFileInfo(selected[0]).fileName(), QStringLiteral("AP240401.txt"));
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::u16string chosen = platform.ShowSaveFileDialog(nullptr, {{u"ﾃｷｽﾄﾌｧｲﾙ(*.txt)", u"*.txt"}}, u"",
                                                              u"AP240401.txt");
    EXPECT_EQ(QFileInfo(QString::fromStdU16String(chosen)).fileName(), QStringLiteral("AP240401.txt"));
}

// Qt's own buttons and dialogs speak Japanese: this fails when the translations package is missing
// or the translation is not loaded at start-up.
TEST(QtPlatform, StandardButtonsAndDialogsAreJapanese) {
    ap::QtPlatform platform(QDir::currentPath());
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        // contains lets the button text carry more than the word, such as a shortcut marker.
        EXPECT_TRUE(box->button(QMessageBox::Yes)->text().contains(QStringLiteral("はい")))
            << box->button(QMessageBox::Yes)->text().toStdString();
        EXPECT_TRUE(box->button(QMessageBox::No)->text().contains(QStringLiteral("いいえ")))
            << box->button(QMessageBox::No)->text().toStdString();
        box->button(QMessageBox::No)->click();
    });
    platform.ShowMessage(nullptr, u"?", ap::MsgIcon::Question, ap::MsgButtons::YesNo);

    // Finds the dialog's button box among its children, which Qt's own dialog has, and returns the
    // text of its accepting button. It returns an empty string when there is no box or no such
    // button, and a missing box also fails the test.
    const auto acceptText = [](QFileDialog* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        EXPECT_NE(buttons, nullptr);
        if (!buttons) return QString();
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) return b->text();
        return QString();
    };
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        const QString text = acceptText(dialog);
        EXPECT_FALSE(text.isEmpty());
        // An untranslated "Open" in any letter case fails the test even if the Japanese word were
        // also there.
        EXPECT_FALSE(text.contains(QStringLiteral("Open"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("開く"))) << text.toStdString();
        dialog->reject();
    });
    platform.ShowOpenFileDialog(nullptr, {{u"全てのﾌｧｲﾙ(*.*)", u"*.*"}}, u"");
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // The save dialog's accepting button must read the Japanese word for save.
        EXPECT_TRUE(acceptText(dialog).contains(QStringLiteral("保存"))) << acceptText(dialog).toStdString();
        dialog->reject();
    });
    platform.ShowSaveFileDialog(nullptr, {{u"ﾃｷｽﾄﾌｧｲﾙ(*.txt)", u"*.txt"}}, u"", u"AP240401.txt");
}

TEST(QtPlatform, BusyPointerIsBalanced) {
    ap::QtPlatform platform(QDir::currentPath());
    // Busy sets Qt's wait cursor as the application's override cursor.
    platform.SetBusy(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    platform.SetBusy(false);
    // Clearing busy leaves no override cursor at all.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    platform.SetBusy(false);  // one too many: harmless
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtPlatform, OnlyWebAddressesAreOpened) {
    for (const char* ok : {"http://example.com/", "https://example.com/ap/index.html", "HTTPS://EXAMPLE.COM"})
        EXPECT_TRUE(ap::QtPlatform::IsWebAddress(QString::fromUtf8(ok))) << ok;
    // Other schemes, an address without a scheme, a local path and the empty string are all
    // refused.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "example.com",
                            "/usr/bin/xterm", ""})
        EXPECT_FALSE(ap::QtPlatform::IsWebAddress(QString::fromUtf8(bad))) << bad;
    ap::QtPlatform platform(QDir::currentPath());
    // A file address is not opened, and OpenUrl returns false for it.
    EXPECT_FALSE(platform.OpenUrl(u"file:///etc/passwd"));
}

}  // namespace

// The program's title fits the caption of a box whatever its text, icon and buttons: the title
// bold and larger than the box's text, beside the title bar's icon and buttons.
TEST(QtPlatform, MessageBoxIsWideEnoughForTheProgramTitle) {
    struct Case {
        const char16_t* text;
        ap::MsgIcon icon;
        ap::MsgButtons buttons;
    };
    // Short texts make the narrowest boxes, where the title is most likely to be wider than the
    // content.
    const Case cases[] = {
        {u"短い", ap::MsgIcon::Information, ap::MsgButtons::Ok},
        {u"印刷完了", ap::MsgIcon::None, ap::MsgButtons::Ok},
        {u"処理を中断してもよろしいですか？", ap::MsgIcon::Question, ap::MsgButtons::YesNo},
        {u"停止", ap::MsgIcon::Error, ap::MsgButtons::Ok},
    };
    for (const Case& c : cases) {
        ap::QtPlatform platform(QDir::currentPath());
        // checked proves that the callback ran, that is, that a box was shown.
        bool checked = false;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            checked = true;
            QFont caption = box->font();
            caption.setBold(true);
            // The caption font is the box's font in bold, 1.25 times its size and at least 11
            // points: a 9-point font gives 11.25, and an 8-point one gives 11.
            caption.setPointSizeF(std::max(caption.pointSizeF() * 1.25, 11.0));
            // This leaves room for three title-bar buttons of 32 pixels each, 96 in all.
            const int titleBarButtons = 3 * 32;
            EXPECT_GE(box->width(), QFontMetrics(caption).horizontalAdvance(box->windowTitle()) + titleBarButtons)
                << QString::fromUtf16(c.text).toStdString();
            // Rejecting closes the box whatever buttons it has.
            box->reject();
        });
        platform.ShowMessage(nullptr, c.text, c.icon, c.buttons);
        EXPECT_TRUE(checked);
    }
}
