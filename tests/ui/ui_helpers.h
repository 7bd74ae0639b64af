// Helpers of the window tests: acting on a modal window once its event loop runs, and collecting
// what a window shows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace aptest {

// Runs `action` on the next modal window of type W to open (the top of the modal stack), from
// inside its event loop. The action must close the window.
template <typename W>
void WhenModal(std::function<void(W*)> action) {
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected modal window did not open";
        }
    });
    timer->start(5);
}

// Lets events run until `done` holds (or ten seconds have passed): tests wait for a state, never
// for a fixed time.
inline bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The texts of every label under `root`.
inline QStringList LabelTexts(const QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

inline QString Q(const char16_t* text) { return QString::fromUtf16(text); }

}  // namespace aptest
