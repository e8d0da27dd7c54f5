#pragma once
#include <QDialog>

namespace norvanta {

// The About box, run modally by the About command.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace norvanta
