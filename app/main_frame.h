#pragma once
// The main window: menus, toolbar, status bar and a splitter with the 3D
// view above the input panel.
#include <QMainWindow>
#include <functional>
#include <map>

class QSplitter;
class QToolBar;

namespace norvanta {

class CInputView;
class CMainDoc;
class CNorvantaApp;
class CTextView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CNorvantaApp& app, CMainDoc& document);
    ~CMainFrame() override;

    // Menus, toolbar and status bar; false when the toolbar images are missing.
    bool OnCreate();
    // The splitter with its two views.
    bool OnCreateClient();
    // The views' first update, once the model exists.
    void InitialUpdate();
    // The status bar's text while no prompt shows: why the run last stopped
    // by itself, else "Ready".
    void ShowIdleStatus();

    // The action of a command id, null for an unknown id.
    QAction* Command(int id) const;
    QToolBar* toolBar() const { return toolBar_; }
    QSplitter* splitter() const { return splitter_; }
    CTextView* view() const { return view_; }
    CInputView* inputView() const { return inputView_; }

private:
    QAction* AddCommand(int id, const QString& text, const std::function<void()>& handler);
    void MovePaneFocus();

    CNorvantaApp& app_;
    CMainDoc& document_;
    std::map<int, QAction*> commands_;
    QToolBar* toolBar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    CTextView* view_ = nullptr;
    CInputView* inputView_ = nullptr;
};

}  // namespace norvanta
