// The splash window shown during start-up: maker, product name, logo, platform and version.
// A click or a key closes it at once; start-up closes it otherwise.
#pragma once

#include <QWidget>
#include <string>

class QFrame;
class QLabel;

namespace ap {

class frmSplash : public QWidget {
    Q_OBJECT
public:
    // `version` is shown as "Version " + version.
    explicit frmSplash(const std::u16string& version, QWidget* parent = nullptr);

    QFrame* Frame1 = nullptr;
    QLabel* lblCompanyProduct = nullptr;
    QLabel* lblProductName[2] = {nullptr, nullptr};
    QLabel* imgLogo = nullptr;
    QLabel* lblPlatform = nullptr;
    QLabel* Ver = nullptr;

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace ap
