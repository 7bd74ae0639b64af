// The entry window `Form2`: choose the day's race entry file, then a venue to show. Each opening
// is a fresh window; its 24 venue buttons and `Command4` start disabled, or, when a race day is
// loaded already, enabled for that day's venues. It is discarded when it closes.
#pragma once

#include <QDialog>
#include <array>
#include <vector>

class QLabel;
class QPushButton;

namespace ap {

struct RaceDayStore;
class PlatformServices;
class Form1;
struct VenueItem;

class Form2 : public QDialog {
    Q_OBJECT
public:
    Form2(RaceDayStore& store, PlatformServices& platform, Form1* mainWindow);

    QLabel* Heading = nullptr;                  // 予想基本データエントリ
    QPushButton* Command1 = nullptr;            // 出走表ファイル選択
    std::array<QPushButton*, 25> Command3{};    // venue buttons 1..24 (index 0 unused)
    QPushButton* Command4 = nullptr;            // 全競艇場予想

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void Command1_Click();
    void Command3_Click(int venue);
    void Command4_Click();

private:
    void EnableVenues(const std::vector<VenueItem>& venues);

    RaceDayStore& store_;
    PlatformServices& platform_;
    Form1* mainWindow_;
};

}  // namespace ap
