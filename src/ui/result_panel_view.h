// The result panel of the main window (`Picture3`, the frame headed "レース結果" on the tab
// "舟券予想") and the hit mark `Tekityu` on the picks panel: draws a `ResultPanel` value that
// `Result_Print` computed. The panel's controls keep the names of the window design as object
// names (`Result1`, `Ya_3`, `Haitou1`, `R_Henkan_0` ...) and are public members for the tests.
//
// Drawing a value with a failure hides the panel first and shows the failure's message box after,
// so the box never stands over a half-drawn result.
#pragma once

#include <QObject>
#include <array>

#include "results/result_panel.h"

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace ap {

class PlatformServices;

class ResultPanelView : public QObject {
    Q_OBJECT
public:
    // `picture3`: the frame of the panel; `body`: its empty body below the heading; `picks`: the
    // picks panel that carries `Tekityu`; `command1`: the button "レース結果詳細".
    ResultPanelView(QFrame* picture3, QWidget* body, QWidget* picks, QPushButton* command1,
                    PlatformServices& platform);

    // Draws `panel` and keeps it as the state the next `Result_Print` starts from; a failure's
    // message is shown last, owned by `owner`.
    void Show(const ResultPanel& panel, QWidget* owner);
    // Hides the panel, the button and the hit mark; the next race starts from a blank panel.
    void Clear();
    // The hit mark: the race card hides it for every race.
    void SetTekityuVisible(bool visible);
    // The panel as drawn last.
    const ResultPanel& Current() const { return current_; }

    QFrame* Picture3 = nullptr;
    QLabel* R_Fuku = nullptr;     // 連勝複式
    QLabel* R_Tan = nullptr;      // 連勝単式
    QLabel* Res_Label0 = nullptr; // 返還
    QLabel* Result1 = nullptr;
    QLabel* Result2 = nullptr;
    QLabel* Result3 = nullptr;
    QLabel* Result4 = nullptr;
    std::array<QLabel*, 6> Ya{};
    QLabel* Haitou1 = nullptr;
    QLabel* Haitou2 = nullptr;
    QLabel* R_Ninki1 = nullptr;
    QLabel* R_Ninki2 = nullptr;
    std::array<QLabel*, 6> R_Henkan{};
    QLabel* Tekityu = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceTekityu();
    void SetBoat(QLabel* picture, const PanelPicture& boat);
    void SetColour(bool hit);

    QWidget* picks_ = nullptr;
    PlatformServices& platform_;
    ResultPanel current_{};
};

}  // namespace ap
