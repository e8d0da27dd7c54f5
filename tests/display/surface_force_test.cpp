/*
 * Checks the path from cell pressures and velocity gradients to the force and moment on a body,
 * and the mean pressure over the inflow cells. The sphere tests write an analytic pressure, derive
 * the stress on the cut cells, build the pressure surface and integrate over it for the panel's
 * current region. The results land in the model and in that region's record, so the steps must run
 * in this order on one model. The stress tests isolate a single cut cell in uniform fluid, where
 * the expected tensor can be written down directly.
 */
#include "view/display/surface_force.h"

#include <gtest/gtest.h>

#include <fstream>

#include "display_support.h"
#include "model/boundary_kinds.h"
#include "sphere_fixture.h"
#include "view/display/body_surface.h"
#include "view/display/ranges.h"

namespace norvanta {
namespace {

using namespace test_support;

constexpr double kGravity = 9.81;

// Scans pairs of name and volume until the sphere's entry. Using the faceted volume instead of 4/3
// pi r^3, about 7.24e-6 m3, keeps the error of the facets out of the buoyancy comparison.
double SphereVolume() {
    // The faceted sphere's volume as admesh measures it, in mm3.
    std::ifstream in(FixturePath("volumes.txt"));
    std::string name;
    double volume = 0;
    while (in >> name >> volume)
        if (name == "sphere") return volume * 1e-9;
    // ADD_FAILURE records the failure without returning, so it can be used in a function that
    // returns a value.
    ADD_FAILURE() << "no sphere volume";
    return 0;
}

// The force of a pressure field on the sphere as a frame computes it.
Vec3 SphereForce(Model& m, const std::function<double(const Vec3&)>& pressure) {
    // Takes a physical pressure; WritePressure divides it by the primary fluid's density, as the
    // cells hold p/rho.
    WritePressure(m, pressure);
    // Selects the body whose force is summed. Without a valid current region ComputeBodyForce
    // gives zero, as a test below shows.
    m.panel.currentRegion = kSphereRegion;
    ComputePressureRange(m);
    ComputeSurfaceStress(m);
    // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in this
    // function.
    EXPECT_TRUE(BuildPressureSurface(m));
    ComputeBodyForce(m);
    return m.force;
}

double FluidDensity(const Model& m) { return m.materials[size_t(m.primaryFluid)].density; }

struct BuoyancyCase {
    double cellsPerDiameter;
    double tolerance;  // of the vertical force
};

// GoogleTest finds this by argument lookup and uses it to print the parameter instead of its raw
// bytes.
void PrintTo(const BuoyancyCase& c, std::ostream* os) { *os << c.cellsPerDiameter << " cells per diameter"; }

class Buoyancy : public testing::TestWithParam<BuoyancyCase> {};

TEST_P(Buoyancy, HydrostaticPressureLiftsTheSphereByTheDisplacedWeight) {
    auto m = SphereModel(GetParam().cellsPerDiameter);
    const double rho = FluidDensity(*m);
    // The pressure falls with height, so the lower half of the sphere is pushed harder and the net
    // force points to +z. Its size is rho g V; a density of 1000 would give about 0.071 N.
    const Vec3 f = SphereForce(*m, [&](const Vec3& p) { return -rho * kGravity * p[2]; });
    const double weight = rho * kGravity * SphereVolume();
    std::printf("%.0f cells per diameter: buoyancy error %+.2f %%, horizontal %.3f %% and %.3f %%\n",
                GetParam().cellsPerDiameter, 100 * (f[2] - weight) / weight, 100 * f[0] / weight,
                100 * f[1] / weight);
    EXPECT_NEAR(f[2], weight, GetParam().tolerance * weight);
    // A hydrostatic field has no horizontal resultant, so these components are judged against the
    // weight, not against an expected value of zero.
    EXPECT_LT(std::fabs(f[0]), 0.005 * weight);
    EXPECT_LT(std::fabs(f[1]), 0.005 * weight);
    // The region's record holds what the panel shows.
    EXPECT_EQ(m->regions[kSphereRegion]->force, f);
}

// The 24 mm sphere gets cells of about 1.2 mm and 0.6 mm, and the finer grid has to meet the
// tighter tolerance.
INSTANTIATE_TEST_SUITE_P(Resolutions, Buoyancy,
                         testing::Values(BuoyancyCase{20, 0.05}, BuoyancyCase{40, 0.03}));

TEST(BodyForce, UniformPressureGivesNoForce) {
    auto m = SphereModel(20);
    const double p = 2e5;
    const Vec3 f = SphereForce(*m, [&](const Vec3&) { return p; });
    // Pressure times the sphere's area, about 362 N, is the size of the terms that must cancel.
    // The bound of 1e-12 of it holds only if the surface is closed, so that its area vectors sum
    // to zero up to rounding.
    const double scale = p * 4 * M_PI * kSphereRadius * kSphereRadius;
    for (int a = 0; a < 3; ++a) EXPECT_LT(std::fabs(f[a]), 1e-12 * scale) << a;
}

TEST(BodyForce, MomentIsTheArmCrossTheForce) {
    auto m = SphereModel(20);
    m->hasRotation = true;
    // The arm from here to the sphere's centre is (-10, 0, 4) mm. With a force F along z the cross
    // product is 0.01 F about y and almost nothing about x and z.
    const Vec3 centre = {kSphereCentre[0] + 10e-3, kSphereCentre[1], kSphereCentre[2] - 4e-3};
    m->regions[kSphereRegion]->rotationCentre = centre;
    const double rho = FluidDensity(*m);
    const Vec3 f = SphereForce(*m, [&](const Vec3& p) { return -rho * kGravity * p[2]; });
    // The buoyancy acts through the centre of the displaced volume.
    const Vec3 expected = Cross(Minus(kSphereCentre, centre), f);
    const Vec3& moment = m->moment;
    std::printf("moment about y: %+.3f %% off the arm times the force\n", 100 * (moment[1] - expected[1]) / expected[1]);
    EXPECT_NEAR(moment[1], expected[1], 0.01 * std::fabs(expected[1]));
    // The other two components are nearly zero, so they are measured against the y component; a
    // relative bound on themselves would be meaningless.
    EXPECT_LT(std::fabs(moment[0]), 0.01 * std::fabs(expected[1]));
    EXPECT_LT(std::fabs(moment[2]), 0.01 * std::fabs(expected[1]));
    EXPECT_EQ(m->regions[kSphereRegion]->moment, moment);
}

TEST(BodyForce, CylindricalArmStandsAtTheRadius) {
    auto m = SphereModel(20);
    m->hasRotation = true;
    m->cylindrical = true;
    m->cylinderRadius = 0.1;
    // With R = 0.1 the arm is 0.1 - 0.0007 - 0.05 = 0.0493 along y, so the lift gives a moment
    // about x. The sphere's own x and z offsets do not enter the arm.
    const Vec3 centre = {0, 0.05, 0};
    m->regions[kSphereRegion]->rotationCentre = centre;
    const double rho = FluidDensity(*m);
    const Vec3 f = SphereForce(*m, [&](const Vec3& p) { return -rho * kGravity * p[2]; });
    // (0, R + y, 0) - c with y at the centre of the displaced volume.
    const Vec3 arm = {-centre[0], m->cylinderRadius + kSphereCentre[1] - centre[1], -centre[2]};
    const Vec3 expected = Cross(arm, f);
    EXPECT_NEAR(m->moment[0], expected[0], 0.01 * std::fabs(expected[0]));
    EXPECT_LT(std::fabs(m->moment[1]), 1e-3 * std::fabs(expected[0]));
}

TEST(BodyForce, WithoutACurrentRegionIsZeroAndTouchesNoRecord) {
    auto m = SphereModel(20);
    const double rho = FluidDensity(*m);
    m->regions[kSphereRegion]->force = {1, 2, 3};
    m->regions[0]->force = {4, 5, 6};
    WritePressure(*m, [&](const Vec3& p) { return -rho * kGravity * p[2]; });
    ComputePressureRange(*m);
    ComputeSurfaceStress(*m);
    ASSERT_TRUE(BuildPressureSurface(*m));
    // A negative index, the enclosure and the index just past the three regions. The sevens
    // written before each call prove that the force is reset and not merely left at zero.
    for (int current : {-100, 0, 3}) {
        m->panel.currentRegion = current;
        m->force = {7, 7, 7};
        ComputeBodyForce(*m);
        EXPECT_EQ(m->force, (Vec3{0, 0, 0})) << current;
    }
    EXPECT_EQ(m->regions[kSphereRegion]->force, (Vec3{1, 2, 3}));
    EXPECT_EQ(m->regions[0]->force, (Vec3{4, 5, 6}));
}

TEST(BodyForce, WithoutAFlowGridNothingChanges) {
    // A model without a grid differs from one without a current region: here the old force stays
    // as it was instead of being set to zero.
    Model m;
    AddDefaultRegions(m, 3);
    m.panel.currentRegion = 2;
    m.force = {1, 2, 3};
    m.regions[2]->force = {4, 5, 6};
    ComputeSurfaceStress(m);
    ComputeBodyForce(m);
    EXPECT_EQ(m.force, (Vec3{1, 2, 3}));
    EXPECT_EQ(m.regions[2]->force, (Vec3{4, 5, 6}));
}

// One cut cell amid fluid cells that all hold the same state.
std::unique_ptr<Model> UniformNeighbourhood(const std::function<void(FluidCell&)>& state) {
    // The state goes into the centre cell too; the lines below then turn that cell into a cut body
    // cell, with material row 0 and no fluid.
    auto m = MakeFluidGrid({10, 10, 10}, 0.1);
    ForEveryCell(*m, state);
    FluidCell& cut = m->fluidGrid(5, 5, 5);
    cut.cutCell[0] = 1;
    cut.materialRow = 0;
    cut.fluidFraction = 0;
    return m;
}

TEST(SurfaceStress, ShearFlowGivesViscousStressAndPressure) {
    const double shear = 3.0, p = 2.0;
    auto m = UniformNeighbourhood([&](FluidCell& c) {
        c.velocityGradient[1] = shear;  // du/dy
        c.pressure = p;
    });
    ComputeSurfaceStress(*m);
    const MaterialRecord& fluid = m->materials[kFluidRow];
    const double mu = fluid.density * fluid.viscosity;
    // The tensor is stored as a 4 by 4 array by rows, so entries 1 and 4 are the xy pair, 0, 5 and
    // 10 the diagonal, and the fourth row and column stay zero.
    const double* s = m->fluidGrid(5, 5, 5).surfaceStress;
    EXPECT_NEAR(s[1], mu * shear, 1e-12 * mu * shear);
    EXPECT_NEAR(s[4], mu * shear, 1e-12 * mu * shear);
    for (int d : {0, 5, 10}) EXPECT_NEAR(s[d], -fluid.density * p, 1e-12 * fluid.density * p);
    for (int z : {2, 3, 6, 7, 8, 9, 11, 12, 13, 14, 15}) EXPECT_NEAR(s[z], 0, 1e-12 * mu * shear) << z;
    // A cell that is not cut holds no stress.
    EXPECT_EQ(m->fluidGrid(4, 5, 5).surfaceStress[0], 0);
}

// In the incompressible case above the stress is -rho p; here the cell pressure is already
// physical and must not be multiplied by the density.
TEST(SurfaceStress, CompressibleCellsUseTheirAbsolutePressure) {
    const double p = 1.013e5;
    auto m = UniformNeighbourhood([&](FluidCell& c) { c.pressure = p; });
    m->compressible = true;
    ComputeSurfaceStress(*m);
    EXPECT_NEAR(m->fluidGrid(5, 5, 5).surfaceStress[0], -p, 1e-9 * p);
}

TEST(SurfaceStress, WallLawGivesTheWallShearOfTheFrictionVelocity) {
    const double uTau = 0.2;
    auto m = UniformNeighbourhood([&](FluidCell& c) {
        // The flow runs along x and the wall normal along y, so the wall shear appears in the xy
        // entry: rho * 0.2^2 = 0.04 rho.
        c.velocity = {1.5, 0, 0};
        c.frictionVelocity = uTau;
        c.surfaceNormal[0] = {0, 1, 0};
        c.nearWall = 1;
    });
    m->turbulenceModel = 1;
    // A near-wall neighbour at rest has no direction and is left out.
    m->fluidGrid(5, 4, 5).velocity = {0, 0, 0};
    // If this neighbour were averaged in, its huge pressure would show in the normal stress s[0],
    // which is expected to be zero.
    m->fluidGrid(5, 4, 5).pressure = 1e6;
    ComputeSurfaceStress(*m);
    const double rho = m->materials[kFluidRow].density;
    const double* s = m->fluidGrid(5, 5, 5).surfaceStress;
    EXPECT_NEAR(s[1], rho * uTau * uTau, 1e-12 * rho * uTau * uTau);
    EXPECT_NEAR(s[0], 0, 1e-9);
    // The estimate stays in the neighbours.
    EXPECT_NEAR(m->fluidGrid(5, 6, 5).velocityGradient[1], uTau * uTau / m->materials[kFluidRow].viscosity, 1e-9);
}

// With the wall law on, only cells marked nearWall contribute. None is marked here, so even the
// pressure of 3 leaves no stress.
TEST(SurfaceStress, WallLawWithoutNearWallNeighboursGivesZero) {
    auto m = UniformNeighbourhood([&](FluidCell& c) {
        c.velocity = {1.5, 0, 0};
        c.pressure = 3;
    });
    m->turbulenceModel = 1;
    ComputeSurfaceStress(*m);
    for (double s : m->fluidGrid(5, 5, 5).surfaceStress) EXPECT_EQ(s, 0);
}

// Inflow cells along the plane i = 3 with known fluid corners.
TEST(MeanPatchPressure, IsTheMeanOfTheInflowCellsCornerMeans) {
    auto m = MakeFluidGrid({10, 10, 10}, 0.1);
    ForEveryCell(*m, [](FluidCell& c) { c.pressure = 5 + c.centre[1]; });
    for (int j = 3; j <= 5; ++j) m->fluidGrid(3, j, 4).cellKind = kCellInflow;
    // One corner of the last inflow cell is body: it is not averaged in.
    m->fluidGrid(2, 5, 4).materialRow = 0;
    // A value this large would swamp the mean if the body corner were counted.
    m->fluidGrid(2, 5, 4).pressure = 1e9;
    RegionRecord& environment = *m->regions[1];
    environment.density = 998;
    // Corner means 5 + (y_{j-1} + y_j)/2 for j = 3, 4: 5.25, 5.35; for j = 5
    // four corners at y = 0.4 and three at 0.5.
    const double mean = (5.25 + 5.35 + 5 + (4 * 0.4 + 3 * 0.5) / 7) / 3;
    // The third cell's corners average 5 + 3.1 / 7 = 5.4429, so the mean is about 5.3476, and the
    // environment's density turns it into a physical pressure. Cells are weighted equally, even
    // the one with seven corners.
    EXPECT_NEAR(MeanPatchPressure(*m), 998 * mean, 1e-9);

    m->compressible = true;
    m->gasConstant = 287;
    environment.temperature = 300;
    // For compressible flow the mean is already physical, and the environment's rho R T = 998 *
    // 287 * 300 is subtracted from it.
    EXPECT_NEAR(MeanPatchPressure(*m), mean - 998 * 287 * 300, 1e-6);
}

TEST(MeanPatchPressure, IsZeroWithoutInflowCells) {
    auto m = MakeFluidGrid({10, 10, 10}, 0.1);
    ForEveryCell(*m, [](FluidCell& c) { c.pressure = 5; });
    // Compressible on purpose: without inflow cells the reference pressure must not be subtracted
    // either, or the result would be negative.
    m->compressible = true;
    m->gasConstant = 287;
    EXPECT_EQ(MeanPatchPressure(*m), 0);
    Model empty;
    EXPECT_EQ(MeanPatchPressure(empty), 0);
}

}  // namespace
}  // namespace norvanta
