#pragma once
// The lower pane of the main window: the scene tree, the result tabs with
// their read-outs, the section sliders, the display choice, the material
// lists and the condition edits of the current region. Only the controls of
// the selected tree item and the active result tab are visible.
#include <QHash>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "files/species_database.h"
#include "model/region_commands.h"
#include "model/vec.h"

class QButtonGroup;
class QListWidget;
class QSlider;
class QTabBar;
class QTableWidget;
class QTreeWidgetItem;

namespace norvanta {

class CMainDoc;
class CMyTreeCtrl;
struct Model;
struct EditRule;

// The values the panel's controls show; toControls writes them into the
// widgets.
struct PanelValues {
    std::string time, yPlus, pressureDrop, name, rotatingObject;
    std::array<std::string, 3> forceReadout, momentReadout;
    std::array<int, 3> section{};
    double heatIntensity = 0, temperature = 0, meanTemperature = 0, heatFlux = 0, arrowScale = 0.01;
    Vec3 rotationCentre{}, rotationAxis{};
    double angularVelocity = 0;
    double isoPressure = 0.1, isoTemperature = 300, isoVorticity = 0.1, isoDensity = 1.0;
    double streamlineInterval = 2.0;
    Vec3 velocity{};
    double pressure = 0, density = 0, frequency = 0, voltage = 0;
    double capacitance = 0, permittivity = 0, permeability = 0, thickness = 0, area = 0;
    Vec3 electricField{}, magneticField{}, force{}, currentDensity{}, displacement{};
    bool pressureContour = false, temperatureContour = false, vorticityContour = false, densityContour = false;
    bool streamlines = false, streamlinesOnSection = false, stable = false, insulate = false;
    bool showInterfaces = true, applyGeometry = false, element = false;
};

class CInputView : public QWidget {
    Q_OBJECT
public:
    CInputView(CMainDoc& document, QWidget* parent = nullptr);
    ~CInputView() override;

    // First update: the panel stores itself in the document, shows the time
    // and hides everything but the tree and the free text.
    void OnInitialUpdate();
    // After every import and open: material lists, read-outs, the tree and
    // the result controls of the analysis kind; the other views redraw.
    void RebuildFromModel();
    // Once per frame, before the 3D view draws: the read-outs and the arrow
    // scale, leaving an edit that has the focus alone.
    void RefreshResults();
    void FillSpeciesList();
    // A click on a species row: "Species" for that species of the current
    // region; the row then shows what the region holds.
    void OnLvnItemchangedSpeciesList(int row);
    void OnTcnSelchangeResultTab(int tab);
    void OnTvnSelchangedSceneTree(QTreeWidgetItem* item);
    // Writes the values into the widgets; no widget change stores anything.
    void toControls();

    // The species and reaction tables, loaded once per process.
    SpeciesTables& speciesTables() { return speciesTables_; }
    Model* model() const;
    CMyTreeCtrl& tree() const { return *tree_; }
    PanelValues& values() { return values_; }
    QWidget* control(const char* name) const { return controls_.value(QLatin1String(name)); }

    // For the tree's commands. First use creates the region records, all or
    // none; false refuses region work until a later call succeeds.
    bool EnsureRegions();
    void SetObjectsAdded() { objectsAdded_ = true; }
    bool objectsAdded() const { return objectsAdded_; }
    // The row chosen in the solid list, -1 for none.
    int SolidListRow() const;
    void OnObjectAdded();
    void OnCurrentRegionCleared();
    void ShowStatus(const QString& text);
    // A message box under the program's title with one OK button.
    void ShowMessage(const QString& text);
    int speciesRow = -1;

    // Handlers of the panel's controls; each stores its one value into the
    // current region or the model.
    void OnBnClickedSection(int axis);
    void OnBnClickedDisplay(int choice);
    void OnHScroll(int axis, int position);
    void OnBnClickedFluid();
    void OnBnClickedSolid();
    void OnBnClickedSelectMaterial();
    void OnBnClickedApply();
    void OnBnClickedPlasma();
    void OnEnChangeRegionName(const QString& text);
    // The post-mesh set-up: the grids for the new mesh around the panel's
    // section sliders and result tabs. A grid that cannot be made is shown
    // and clears meshSet; false then.
    bool InitAfterMesh();
    // The panel's half, after the grids were set up with `grids`' result;
    // a project's reader sets them up itself.
    bool FinishMeshSetUp(const Status& grids);
    // The confirmations behind the tree's items: each runs its dialog and,
    // on OK, what follows from it.
    void OnMeshItem();
    void OnBoundaryItem();
    void OnSolverItem();
    void OnFluidPropertyItem();
    void OnSolidPropertyItem();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    // An edit stores a typed text that is a number its rule takes; a text
    // left malformed shows why and goes back to the stored value.
    void OnEditTyped(const EditRule& rule, const QString& text);
    void OnEditFinished(const EditRule& rule);
    // FLUID or SOLID: the list shown and, from the Environment on, the region's kind.
    void ChooseMaterialKind(bool solid);
    void Redraw();
    // Places the controls by the panel's size.
    void Layout();
    void Show(std::initializer_list<const char*> names, bool shown);
    void ShowResultControls(const Model& model);
    void SetSliderRanges(const Model& model);
    void HideConditionGroups(const Model& model);
    void SelectRegion(Model& model, int r);
    void SelectControl(Model& model, ControlKind kind);
    void FillMaterialLists(const Model& model);
    void OpenItemDialog(QTreeWidgetItem* item);
    void FillSpeciesRow(int s, const RegionRecord& region);
    void FormatForceAndMoment(const Model& model);

    CMainDoc& document_;
    SpeciesTables speciesTables_;
    PanelValues values_;
    bool objectsAdded_ = false;
    bool fieldTabsAdded_ = false;  // "Electricity" and "Magnetism", added once
    CMyTreeCtrl* tree_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QListWidget* fluidList_ = nullptr;
    QListWidget* solidList_ = nullptr;
    QTableWidget* speciesList_ = nullptr;
    std::array<QSlider*, 3> sliders_{};
    QButtonGroup* materialChoice_ = nullptr;
    QButtonGroup* displayChoice_ = nullptr;
    QHash<QString, QWidget*> controls_;
    // Where each control sits: column (0..3), offset, row, width.
    struct Place {
        QWidget* widget;
        int column, dx, y, width;
    };
    std::vector<Place> places_;
};

// The one input panel, which other subsystems reach; null while there is none.
CInputView* TheInputView();

}  // namespace norvanta
