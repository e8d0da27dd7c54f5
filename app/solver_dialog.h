#pragma once
// "Solver Setting": time stepping, iteration limit, output interval, gas
// and turbulence constants and the solver options.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace norvanta {

struct Model;

class SolverInput : public QDialog {
    Q_OBJECT
public:
    SolverInput(Model& model, QWidget* parent);

private:
    void OnInitDialog();
    void OnTurbulenceModel();
    void OnCompressible();
    void OnOK();

    Model& model_;
    QLineEdit *timeIncrement_, *stepsToInput_, *iterationNumber_, *saveInterval_;
    QLineEdit *cp_, *cv_, *cMu_, *smagorinsky_, *c1_, *c2_, *sigmaK_, *sigmaEpsilon_;
    QButtonGroup *diffusionSolver_, *productionTerm_;
    QCheckBox *autoAdjust_, *turbulence_, *largeDeformation_, *compressible_, *largeEddy_;
    QCheckBox *velocity_, *temperature_, *thermalRadiation_;
};

}  // namespace norvanta
