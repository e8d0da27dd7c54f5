/*
 * Two small helpers for the command ids: a lookup from id to prompt text, and a message box with
 * the common caption.
 */
#include "app/commands.h"

#include <QMessageBox>

namespace norvanta {

// An id not listed here, such as kFileSave, falls to the default and gives an empty string, so a
// new command needs a case only if it has a prompt.
QString CommandPrompt(int id) {
    switch (id) {
    case kSelectSurface: return QStringLiteral("Select a surface individually");
    case kSelectRegion: return QStringLiteral("Select region which consists of volume");
    case kSelectCurvedSurfaces: return QStringLiteral("Select curved surfaces connecting each other");
    case kStartAnimation: return QStringLiteral("Start animation saved previously");
    case kSelectInertialFlow: return QStringLiteral("Where fluid can flow inertially");
    case kStartCalculation: return QStringLiteral("Start calculation");
    case kSelectPeriodic: return QStringLiteral("Where volume is connected periodically");
    case kProjectionX: return QStringLiteral("Projection along with X axis");
    case kProjectionY: return QStringLiteral("Projection along with Y axis");
    case kProjectionZ: return QStringLiteral("Projection along with Z axis");
    case kFlipProjection: return QStringLiteral("Flip projection");
    case kResetProcedure: return QStringLiteral("Reset procedure");
    default: return {};
    }
}

void ShowMessageBox(QWidget* parent, const QString& text) {
    // The box lives on the stack, which works because exec returns only after the user has closed
    // it.
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kMessageTitle), text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace norvanta
