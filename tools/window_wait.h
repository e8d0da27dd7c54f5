#pragma once
// Waiting for the main window of a screenshot tool to come on screen and
// for its frames to be drawn.
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include "app/main_frame.h"
#include "app/norvanta_app.h"

namespace norvanta::tools {

inline void WaitExposed(QWidget& window) {
    for (int i = 0; i < 400 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
}

inline void Settle() {
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Starts the program and waits for its main window, sized width x height,
// to come on screen; false when the program cannot start.
inline bool StartOnScreen(CNorvantaApp& app, int width, int height) {
    if (!app.InitInstance()) return false;
    app.mainFrame().resize(width, height);
    WaitExposed(app.mainFrame());
    return true;
}

}  // namespace norvanta::tools
