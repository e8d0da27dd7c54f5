#pragma once
// Waiting for the main window of a screenshot tool to come on screen and
// for its frames to be drawn.
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace norvanta::tools {

inline void WaitExposed(QWidget& window) {
    for (int i = 0; i < 400 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
}

inline void Settle() {
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace norvanta::tools
