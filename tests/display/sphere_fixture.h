#pragma once
// The voxeliser's sphere fixture with the sphere an object region of its
// own with a solid material, voxelised and classified as a time step does,
// and a fluid pressure field written into its cells.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "../solver/solver_support.h"
#include "solver/two_fluid/two_fluid.h"

namespace norvanta::test_support {

constexpr int kSphereRegion = 2;
constexpr double kSphereRadius = 12e-3;
const Vec3 kSphereCentre = {1.3e-3, -0.7e-3, 0.9e-3};
constexpr double kEnclosureHalf = 20e-3;

// Mesh number over the 40 mm enclosure for a number of cells across the
// sphere's diameter.
inline int MeshNumberFor(double cellsPerDiameter) {
    return int(std::lround(cellsPerDiameter * 2 * kEnclosureHalf / (2 * kSphereRadius)));
}

inline std::unique_ptr<Model> SphereModel(double cellsPerDiameter) {
    auto m = ImportFixture("sphere_in_box.stl", MeshNumberFor(cellsPerDiameter));
    // The mesh dialog centres the grid on the origin.
    for (size_t a = 0; a < 3; ++a) m->halfExtent[a] = (m->gridMax[a] - m->gridMin[a]) / 2;
    AddDefaultRegions(*m, 3);
    RegionRecord& sphere = *m->regions[kSphereRegion];
    const int solidRow = 2 + m->fluidMaterialCount;
    sphere.materialRow = solidRow;
    sphere.isSolid = 1;
    sphere.density = m->materials[size_t(solidRow)].density;
    // The enclosure's vertices lie on its walls, the sphere's well inside.
    for (MeshElement& f : m->mesh->facets) {
        bool inside = true;
        for (int v = 0; v < 3; ++v)
            for (int a = 0; a < 3; ++a) inside = inside && std::fabs(f.vertices[size_t(v)][size_t(a)]) < 0.9 * kEnclosureHalf;
        f.ownerRegion = inside ? kSphereRegion : 0;
    }
    SetupTwoFluids(*m, m->regionCount);
    for (const MeshElement& f : m->mesh->facets) EXPECT_TRUE(VoxelizeTriangle(*m, f, 0));
    EXPECT_TRUE(ClassifyCutCells(*m, 0, 0));
    for (const MeshElement& f : m->mesh->facets)
        if (f.ownerRegion == kSphereRegion) {
            EXPECT_TRUE(VoxelizeTriangle(*m, f, 1));
        }
    EXPECT_TRUE(ClassifyCutCells(*m, 1, kSphereRegion));
    ClearLayerCutData(*m, 1);
    AssignCellDensities(*m);
    AssignCellMaterials(*m);
    return m;
}

// Kinematic pressure p/rho of every cell from the physical pressure at its
// centre, with rho the density of the cell's material (or of the primary
// fluid in the body, whose ghost cells hold an extrapolated pressure).
inline void WritePressure(Model& m, const std::function<double(const Vec3&)>& pressure) {
    const double rho = m.materials[size_t(m.primaryFluid)].density;
    const GridView<FluidCell> cells = m.fluidGrid.view();
    for (size_t o = 0; o < cells.size(); ++o) cells.data[o].pressure = pressure(cells.data[o].centre) / rho;
}

}  // namespace norvanta::test_support
