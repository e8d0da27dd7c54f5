#pragma once
// "Boundary Condition": initial conditions, the inflow patches, the forcing
// acceleration, the plasma model's external fields and mobilities and the
// cylindrical option; and "Species", one species of the current region.
#include <QDialog>
#include <array>
#include <vector>

#include "app/number_check.h"
#include "model/records.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace norvanta {

struct Model;

class boundary : public QDialog {
    Q_OBJECT
public:
    boundary(Model& model, QWidget* parent);

private:
    void OnInitDialog();
    void OnOrthogonal();
    void OnArbitrary();
    void OnOK();

    Model& model_;
    BoundarySettings values_;
    bool patchGate_ = false;
    std::array<QLineEdit*, 6> range_{};
    std::array<QLineEdit*, 3> initialVelocity_{}, patchVelocity_{}, acceleration_{}, frequency_{};
    std::array<QLineEdit*, 3> electricField_{}, magneticField_{};
    std::array<QLineEdit*, 4> electronMobility_{}, ionMobility_{};
    QLineEdit *initialTemperature_, *inflowRate_, *inflowTemperature_, *radius_;
    QButtonGroup* momentum_;
    QCheckBox* cylindricalize_;
    // Every number field in tab order with what it must hold.
    std::vector<NumberField> fields_;
};

// The patch gate: the mesh has an inflow surface and an outflow or free
// outflow surface.
bool HasInflowAndOutflow(const Model& model);

class boundary_plasma : public QDialog {
    Q_OBJECT
public:
    // Species `species` of region `region`, which exists.
    boundary_plasma(Model& model, int region, int species, QWidget* parent);

private:
    void OnOK();

    RegionRecord& region_;
    const int species_;
    QLineEdit *concentration_, *charge_, *enthalpy_, *entropy_, *coeffA_, *coeffB_;
};

}  // namespace norvanta
