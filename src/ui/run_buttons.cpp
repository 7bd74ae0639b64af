/*
 * Builds a right-aligned row of start, cancel and close buttons under the caller's layout and
 * returns pointers to all three, so the caller connects them and switches their enabled states
 * while its work runs.
 */
#include "ui/run_buttons.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "ui/twips.h"

namespace ap {

RunButtons AddRunButtons(QBoxLayout* layout, QWidget* window, const QString& startCaption) {
    RunButtons b;
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    b.Start = new QPushButton(startCaption, window);
    b.Start->setObjectName(QStringLiteral("StartButton"));
    b.Start->setDefault(true);
    b.Cancel = new QPushButton(QStringLiteral("中断"), window);
    b.Cancel->setObjectName(QStringLiteral("CancelButton"));
    b.Cancel->setEnabled(false);
    b.Cancel->setAutoDefault(false);
    b.Close = new QPushButton(QStringLiteral("閉じる"), window);
    b.Close->setObjectName(QStringLiteral("CloseButton"));
    b.Close->setAutoDefault(false);
    for (QPushButton* button : {b.Start, b.Cancel, b.Close}) {
        // All three buttons share one minimum width of 1200 twips, converted to pixels for this
        // window.
        button->setMinimumWidth(TwipsToPixels(1200, window));
        row->addWidget(button);
    }
    layout->addLayout(row);
    return b;
}

}  // namespace ap
