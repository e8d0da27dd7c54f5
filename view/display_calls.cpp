// The display's hooks in the frame: ranges, result surfaces and the body
// force from the display library, the fluid and finite-element drawing and
// the legend here.
#include "view/display/body_surface.h"
#include "view/display/ranges.h"
#include "view/display/surface_force.h"
#include "view/pick_opengl_view.h"
#include "view/scene_lights.h"

namespace norvanta {

void CPickOpenGLView::SetResultDisplayCalls() {
    auto onModel = [this](auto function) {
        return [this, function] {
            if (Model* m = host_.model()) (void)function(*m);
        };
    };
    calls.computePressureRange = onModel(ComputePressureRange);
    calls.computeSurfaceStress = onModel(ComputeSurfaceStress);
    calls.buildPressureSurfaceAndForce = [this] {
        Model* m = host_.model();
        if (!m) return;
        // A surface past its capacities is shown and integrated as far as it was made.
        (void)BuildPressureSurface(*m);
        if (drawing_ && m->fluidGrid.allocated()) LightsOn();
        ComputeBodyForce(*m);
    };
    calls.computeTemperatureRange = onModel(ComputeTemperatureRange);
    calls.buildTemperatureSurface = onModel(BuildTemperatureSurface);
    calls.computeVorticityField = onModel(ComputeVorticityField);
    calls.buildVorticitySurface = onModel(BuildVorticitySurface);
    calls.computeDensityRange = onModel(ComputeDensityRange);
    calls.buildDensitySurface = onModel(BuildDensitySurface);
    calls.drawFluidResults = [this] { DrawFluidResults(); };
    calls.drawStreamlines = [this] { DrawStreamlines(); };
    calls.computeVoltageRange = onModel(ComputeVoltageRange);
    calls.computeElectricFieldRange = onModel(ComputeElectricFieldRange);
    calls.computeHeatFluxRange = onModel(ComputeHeatFluxRange);
    calls.computeDisplacementRange = onModel(ComputeDisplacementRange);
    calls.computeVonMisesRange = onModel(ComputeVonMisesRange);
    calls.drawFemScalarMap = [this] { DrawFemScalarMap(); };
    calls.drawFemElectricArrows = [this] { DrawFemElectricArrows(); };
    calls.drawFemHeatFlowArrows = [this] { DrawFemHeatFlowArrows(); };
    calls.drawFemDisplacement = [this] { DrawFemDisplacement(); };
    calls.drawLegend = [this] { DrawLegend(); };
}

}  // namespace norvanta
