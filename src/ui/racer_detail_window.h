// The racer detail window `Form4` (ファン手帳選手データ): everything the racer statistics file
// holds about the racer named by `SelectedRacerNo`, in read-only labels. A number that no record
// holds gets one line saying so in place of the values.
#pragma once

#include <QDialog>
#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace ap {

struct RaceDayStore;
struct RacerDetail;

inline constexpr char16_t kRacerDetailCaption[] = u"ファン手帳選手データ";

class Form4 : public QDialog {
    Q_OBJECT
public:
    explicit Form4(const RaceDayStore& store, QWidget* parent = nullptr);

    QLabel* TitleLabel = nullptr;

    // Identity.
    QLabel* No = nullptr;
    QLabel* K_Name = nullptr;
    QLabel* KN_Name = nullptr;
    QLabel* Syusin = nullptr;
    // Birthplace of today's records; hidden with its caption "出生地" when the record has none.
    QLabel* Birthplace = nullptr;
    QLabel* BirthplaceCaption = nullptr;
    QLabel* Class = nullptr;
    QLabel* Blood = nullptr;
    // Personal data.
    QLabel* YY = nullptr;
    QLabel* MM = nullptr;
    QLabel* DD = nullptr;
    QLabel* Sex = nullptr;
    QLabel* Age = nullptr;
    QLabel* S_Height = nullptr;
    QLabel* S_Weight = nullptr;
    // Record.
    QLabel* Win = nullptr;
    QLabel* F_Win = nullptr;
    QLabel* Win1cnt = nullptr;
    QLabel* Win2cnt = nullptr;
    QLabel* Totalcnt = nullptr;
    QLabel* WinRac = nullptr;
    QLabel* Wincnt = nullptr;
    QLabel* AveStart = nullptr;
    // Class history, ability and period.
    QLabel* LastClass1 = nullptr;
    QLabel* LastClass2 = nullptr;
    QLabel* LastClass3 = nullptr;
    QLabel* Yousei_Ki = nullptr;
    QLabel* LastPower = nullptr;
    QLabel* Power = nullptr;
    QLabel* St_Count_Kikan = nullptr;
    QLabel* Ed_Count_Kikan = nullptr;
    // Course table: index k is course k + 1.
    std::array<QLabel*, 6> S_Count{};
    std::array<QLabel*, 6> CF_Win{};
    std::array<QLabel*, 6> Ave_ST{};
    std::array<QLabel*, 6> Ave_ST_J{};
    std::array<QLabel*, 6> S1_Count{};
    std::array<QLabel*, 6> S2_Count{};

    // Shown in place of the values when no record holds the number.
    QLabel* NoRecord = nullptr;
    QPushButton* Command1 = nullptr;  // 閉じる

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The groups of labels, top left to bottom; each creates its labels and returns its frame.
    QFrame* BuildIdentity();
    QFrame* BuildPersonal();
    QFrame* BuildRecord();
    QFrame* BuildClassHistory();
    QFrame* BuildAbility();
    QFrame* BuildPeriod();
    QFrame* BuildCourseTable();
    void Fill(const RacerDetail& detail);
};

// A click on a registration number of the race card: the detail of `SelectedRacerNo`, modal.
void ShowRacerDetail(const RaceDayStore& store, QWidget* parent);

}  // namespace ap
