#pragma once
// The program as it starts: the application object with its main window,
// shown at a known size, and helpers that answer its modal dialogs.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/input_view.h"
#include "app/main_doc.h"
#include "app/main_frame.h"
#include "app/norvanta_app.h"
#include "tests/gui_support/gui_test.h"
#include "view/text_view.h"

namespace norvanta::test {

inline QApplication& ProgramApplication() {
    static char name[] = "norvanta";
    static QApplication* application = StartApplication(name).release();  // lives to the end
    return *application;
}

// Calls `answer` with the next modal dialog of type T once it runs its own
// event loop; gives up after a bounded number of event-loop passes.
template <typename T>
void AnswerDialog(std::function<void(T&)> answer, int tries = 400) {
    QTimer::singleShot(0, [answer, tries] {
        if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            answer(*dialog);
            return;
        }
        if (tries > 0) AnswerDialog<T>(answer, tries - 1);
    });
}

// Chooses a file in the next file dialog.
inline void ChooseInNextFileDialog(const std::string& path) {
    AnswerDialog<QFileDialog>([path](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(path));
        static_cast<QDialog&>(dialog).accept();  // the file dialog checks the choice first
    });
}

// Where a model point lands in the view's window pixels (y down).
inline QPointF ToWindow(CTextView& view, const Vec3& p) {
    const Matrix4& mv = view.modelViewMatrix();
    const Matrix4& pr = view.projectionMatrix();
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r) eye[r] = mv[size_t(r)] * p[0] + mv[size_t(4 + r)] * p[1] + mv[size_t(8 + r)] * p[2] + mv[size_t(12 + r)];
    for (int r = 0; r < 4; ++r)
        clip[r] = pr[size_t(r)] * eye[0] + pr[size_t(4 + r)] * eye[1] + pr[size_t(8 + r)] * eye[2] + pr[size_t(12 + r)] * eye[3];
    return {(clip[0] / clip[3] + 1) / 2 * view.width(), (1 - clip[1] / clip[3]) / 2 * view.height()};
}

class AppTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    void SetUp() override {
        ProgramApplication();
        app_ = std::make_unique<CNorvantaApp>();
        ASSERT_TRUE(app_->InitInstance());
        frame().resize(kWidth, kHeight);
        ASSERT_TRUE(WaitExposed(frame()));
    }
    void TearDown() override { app_.reset(); }

    CMainFrame& frame() { return app_->mainFrame(); }
    CMainDoc& doc() { return app_->document(); }
    Model& model() { return *doc().model(); }
    CTextView& view() { return *frame().view(); }
    void Trigger(int id) {
        QAction* action = frame().Command(id);
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }

    std::unique_ptr<CNorvantaApp> app_;
};

}  // namespace norvanta::test
