// The member list window `Form8` (今節出走メンバー／成績一覧): every racer of the current venue
// once, with motor, boat, this meeting's results and score, sortable by any column header.
//
// The rows are built afresh when the window is made, for the venue current at that moment; the
// window only reads the store.
#pragma once

#include <QDialog>
#include <vector>

#include "forecast/member_list.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace ap {

struct RaceDayStore;
class PlatformServices;

inline constexpr char16_t kMemberListCaption[] = u"今節出走メンバー／成績一覧";

class Form8 : public QDialog {
    Q_OBJECT
public:
    // Raises AppError 9 when the current venue slot lies outside the race day.
    explicit Form8(const RaceDayStore& store, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* Command1 = nullptr;  // 閉じる

    const MemberListSort& Sort() const { return sort_; }

public slots:
    void ListView1_ColumnClick(int column);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillList();
    void LayOut();

    std::vector<MemberRow> rows_;
    MemberListSort sort_;
};

// The toolbar's "出走メンバ一覧": the race-day guard, then the member list as a modal window. A
// failure to build the list is reported in one message box and nothing opens.
void ShowMemberList(const RaceDayStore& store, PlatformServices& platform, QWidget* parent);

}  // namespace ap
