// The per-step geometry update: which calls each path makes and in what
// order, the patch velocities of the picked groups, the placement of moving
// triangles and the rigid-body velocity of moving regions' cells.
#include "solver/advance/geometry_update.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "flow_cases.h"
#include "files/data.h"
#include "model/boundary_kinds.h"
#include "solver/advance/frame_advance.h"
#include "solver_support.h"

namespace norvanta {
namespace {

using namespace test_support;
using flow_cases::ForEachCell;
using Calls = std::vector<std::string>;

// Rows of the model's material table, used both as a region's materialRow and as an index into
// materials. The ideal gas pressures expected near the end of the file take 287.0 as the gas
// constant of row kAir, so the constant and the table must agree.
constexpr int kAir = 2;
constexpr int kWater = 3;

// Records every call by name; triangles are named by their ordinal, T0...
struct GeometryRecorder {
    // Keeps a reference, so the model must outlive the recorder. Each test case builds a fresh
    // model and a fresh recorder, and no calls carry over from one case to the next.
    explicit GeometryRecorder(Model& m) : model(m) {}

    Model& model;
    Calls calls;
    std::vector<Vec3> patchVelocities;  // of every velocity patch, in order

    // The ordinal comes from pointer arithmetic on the mesh's facet array. The argument must
    // therefore be an element of that array and not a copy of one, and the array must not be
    // resized while the recorder is in use.
    std::string Name(const MeshElement& t) const {
        return "T" + std::to_string(&t - model.mesh->facets.data());
    }

    // The callbacks hold this, so the recorder must stay where it is for as long as the table is
    // used. Those that return a Status return Ok, which lets an update run to its end, and none of
    // them touches the mesh or the grid: the recorded order depends only on the flags and faces
    // the test set.
    GeometryCalls Table() {
        GeometryCalls t;
        // Builds one callback per name. The inner lambda takes its own copy of the name, because
        // the parameter is gone by the time the update makes the call.
        auto note = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        auto noteTriangle = [this](std::string name) {
            return [this, name](const MeshElement& tri) { calls.push_back(name + " " + Name(tri)); };
        };
        t.adaptTimeIncrement = note("adapt");
        // The flags are recorded as a decimal number, so "reset 3" has the two lowest bits set and
        // "reset 7" the third as well. The expected lists below tell the resets of the different
        // paths apart by this number.
        t.resetModel = [this](unsigned flags) { calls.push_back("reset " + std::to_string(flags)); };
        t.setupTwoFluids = note("setup");
        t.voxelizeTriangle = [this](const MeshElement& tri, int layer) {
            calls.push_back("voxelize " + std::to_string(layer) + " " + Name(tri));
            return Status::Ok();
        };
        t.classifyCutCells = [this](int layer, int object) {
            calls.push_back("classify " + std::to_string(layer) + " " + std::to_string(object));
            return Status::Ok();
        };
        t.clearLayerCutData = [this](int layer) { calls.push_back("clear " + std::to_string(layer)); };
        t.copyLayerZeroHits = [this](int layer) {
            calls.push_back("copy " + std::to_string(layer));
            return Status::Ok();
        };
        t.assignCellDensities = note("densities");
        t.assignCellMaterials = note("materials");
        t.markFluid2Cells = note("fluid 2 cells");
        t.buildInterfaceList = note("interface list");
        t.updateInterfaceNodes = note("interface nodes");
        t.buildInterfaceSurface = note("interface surface");
        t.applyMovingObjectVelocity = note("moving velocity");
        t.markVelocityPatch = [this](const Vec3& velocity, const MeshElement& tri) {
            calls.push_back("velocity patch " + Name(tri));
            // Copied in step with the recorded names: entry n belongs to the n-th "velocity patch"
            // call. This lets a test check the velocity handed over as well as the fact of the
            // call.
            patchVelocities.push_back(velocity);
        };
        t.markOutflowPatch = noteTriangle("outflow patch");
        t.markSlipPatch = noteTriangle("slip patch");
        t.markPeriodicPatch = [this](MeshElement& tri) { calls.push_back("periodic patch " + Name(tri)); };
        return t;
    }
};

Calls Join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Matches anywhere in the name and keeps the order. "patch" picks out the velocity, outflow, slip
// and periodic patches together, while "moving velocity" is left out because it lacks that word.
Calls Containing(const Calls& calls, const std::string& part) {
    Calls found;
    for (const std::string& c : calls)
        if (c.find(part) != std::string::npos) found.push_back(c);
    return found;
}

// Current and reference vertices start out equal, which is a triangle that has not moved. Tests of
// the placement overwrite the current ones afterwards, so that a face put back from its reference
// can be told from one left alone.
void SetTriangle(MeshElement& t, const Vec3& a, const Vec3& b, const Vec3& c) {
    t.vertices[0] = t.referenceVertices[0] = a;
    t.vertices[1] = t.referenceVertices[1] = b;
    t.vertices[2] = t.referenceVertices[2] = c;
}

void AddRegion(Model& m, int r) {
    // The count only grows, so regions may be added in any order. Adding region 2 alone gives a
    // count of 3, and a region skipped on the way gets no record here.
    m.regionCount = std::max(m.regionCount, r + 1);
    m.regions[size_t(r)] = std::make_unique<RegionRecord>(DefaultRegionRecord(m, r));
}

void SetGroup(Model& m, int g, const std::vector<uint32_t>& ordinals) {
    SelectionGroups& s = *m.selectionGroups;
    s.groupCount = std::max(s.groupCount, g + 1);
    // The stored count leaves out the first member, the seed: the group {1, 2} stores 1 and a
    // group of one face stores 0. A loop over a group therefore runs up to and including this
    // number.
    s.groupMemberCount[size_t(g)] = int32_t(ordinals.size()) - 1;
    for (size_t e = 0; e < ordinals.size(); ++e) s.groupMembers[size_t(g)][e] = ordinals[e];
    // A default of 0.01 m2, not derived from the triangles. Tests whose flow rate depends on the
    // area set their own value after this call.
    s.groupArea[size_t(g)] = 0.01;
}

// No grid: the recorder's calls touch nothing. T0 is an inflow face of the
// Enclosure (group 0), T1 and T2 faces of a solid obstacle, region 2, that
// turns (group 1), T3 a second-fluid facet of region 3, of water.
std::unique_ptr<Model> OrderModel() {
    auto m = std::make_unique<Model>();
    for (int r = 0; r <= 3; ++r) AddRegion(*m, r);
    m->primaryFluid = kAir;
    m->regions[1]->materialRow = kAir;
    RegionRecord& body = *m->regions[2];
    body.isSolid = 1;
    body.materialRow = 0;
    // These flags only describe the body. Whether the update takes the moving path is decided by
    // movingGeometry on the model, which is left alone here and switched on by the cases that need
    // it.
    body.rotationControl = body.moveGeometry = 1;
    body.rotationAxis = {0, 0, 1};
    body.angularVelocity = 1;
    m->regions[3]->materialRow = kWater;
    m->secondFluid = kWater;
    // The layer T3 is cast on when the second fluid is set up, seen as "voxelize 2 T3" in the
    // expected calls.
    m->materials[kWater].layer = 2;
    FemMesh& mesh = MeshOf(*m);
    mesh.facets.resize(4);
    const int owners[4] = {0, 2, 2, 3};
    for (int n = 0; n < 4; ++n) {
        // Each triangle lies in its own plane z = n, with a non-zero area of 0.5 m2, so none of
        // them is degenerate.
        SetTriangle(mesh.facets[size_t(n)], {0, 0, double(n)}, {1, 0, double(n)}, {0, 1, double(n)});
        mesh.facets[size_t(n)].ownerRegion = owners[n];
    }
    // T0 is the only face given a surface type here, and the expected patch list accordingly holds
    // T0 alone although T1 and T2 are in a picked group too.
    mesh.facets[0].surfaceType = kSurfaceInflow;
    mesh.facets[3].secondFluidFacet = 1;
    SetGroup(*m, 0, {0});
    SetGroup(*m, 1, {1, 2});
    // The vector mode needs no group area or flow rate to give T0 its patch velocity.
    m->boundarySettings.vectorMode = 1;
    // The patches depend on this: the case that clears it expects none, and geometryReady still
    // false afterwards.
    m->solveVelocity = true;
    return m;
}

// Layer 0 takes the obstacles' and the enclosure's faces in one pass and is classified once, with
// object 0. The second-fluid facet T3 is not among them.
const Calls kObstaclesInLayerZero = {"voxelize 0 T0", "voxelize 0 T1", "voxelize 0 T2", "classify 0 0"};
// Layer 1 is used for one region at a time: its faces are cast, the layer is classified with the
// region's id, and the cut data is cleared so that the next region does not see the crossings of
// the one before.
const Calls kObjectsInLayerOne = {"voxelize 1 T1", "voxelize 1 T2", "classify 1 2", "clear 1",
                                  "voxelize 1 T3", "classify 1 3", "clear 1"};
// Built at start-up from the two lists above. Objects in one source file are initialised in the
// order of their definitions, so this one has to stay below them. After the materials are
// assigned, layer 1 is filled again from the hits of layer 0 and classified with -1 in place of a
// region id.
const Calls kOneFluid = Join({{"reset 3", "setup"}, kObstaclesInLayerZero, kObjectsInLayerOne,
                              {"densities", "materials", "copy 1", "classify 1 -1"}});
// Differs from the one-fluid list in that T3 is cast on neither layer 0 nor layer 1, the interface
// calls surround the materials, and layers 1 and 2 both receive the hits of layer 0 at the end.
const Calls kTwoFluidBodies = {"voxelize 0 T0", "voxelize 0 T1", "voxelize 0 T2", "classify 0 0",
                               "voxelize 1 T1", "voxelize 1 T2", "classify 1 2", "clear 1",
                               "interface nodes", "materials", "interface surface",
                               "copy 1", "classify 1 -1", "copy 2", "classify 2 -1"};
// The water facet is cast on the layer of its material, here 2, and the fluids are assigned from
// it. The second "reset 7" comes last, before the bodies of kTwoFluidBodies are cast.
const Calls kSecondFluidSetUp = {"reset 7", "voxelize 2 T3", "classify 2 3", "clear 2", "densities",
                                 "materials", "fluid 2 cells", "interface list", "reset 7"};
const Calls kPatches = {"velocity patch T0"};

TEST(UpdateGeometryForStep, CallsOfTheFixedMovingReplayAndTwoFluidPaths) {
    // Read together, the cases give the rule for a fixed body: geometry and patches are mapped
    // when the time is zero or geometryReady is false, and otherwise skipped. A moving body is
    // mapped at every step. The time increment is adapted first on every path.
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; whatever
        // a case varies has to be a field of the model.
        void (*set)(Model&);
        Calls expected;
        bool readyAfter;
    };
    const Case cases[] = {
        {"fixed, first step", [](Model&) {}, Join({{"adapt"}, kOneFluid, kPatches}), true},
        {"fixed, first step tried again", [](Model& m) { m.geometryReady = true; },
         Join({{"adapt"}, kOneFluid, kPatches}), true},
        {"fixed, later step", [](Model& m) { m.time = 0.5; m.geometryReady = true; }, {"adapt"}, true},
        // A reopened project continued before any replay frame: its patches
        // are mapped once with the geometry.
        {"fixed, continued from a stored frame", [](Model& m) { m.time = 0.5; },
         Join({{"adapt"}, kOneFluid, kPatches}), true},
        {"fixed, later step of a rotating region",
         [](Model& m) { m.time = 0.5; m.geometryReady = true; m.hasRotation = true; },
         {"adapt", "moving velocity"}, true},
        {"fixed, no velocity solved", [](Model& m) { m.solveVelocity = false; },
         Join({{"adapt"}, kOneFluid}), false},
        {"moving, later step",
         [](Model& m) { m.time = 0.5; m.geometryReady = m.movingGeometry = m.hasRotation = true; },
         Join({{"adapt"}, kOneFluid, {"moving velocity"}, kPatches}), true},
        {"moving translation, later step",
         [](Model& m) { m.time = 0.5; m.geometryReady = m.movingGeometry = m.hasVelocity = true; },
         Join({{"adapt"}, kOneFluid, {"moving velocity"}, kPatches}), true},
        {"replay, first frame", [](Model& m) { m.time = 0.5; m.resultsLoaded = true; },
         Join({{"adapt"}, kOneFluid, kPatches}), true},
        {"replay, later frame", [](Model& m) { m.time = 0.5; m.resultsLoaded = m.geometryReady = true; },
         {"adapt"}, true},
        {"replay of translating bodies",
         [](Model& m) {
             // The replay of moving bodies is the one path here that maps the patches before the
             // geometry. It also stops after the materials: no object is cast on layer 1 and no
             // hits are copied, so its list is written out instead of being joined from kOneFluid.
             m.time = 0.5;
             m.resultsLoaded = m.geometryReady = m.movingGeometry = m.hasVelocity = true;
         },
         {"adapt", "velocity patch T0", "reset 3", "setup", "voxelize 0 T0", "voxelize 0 T1",
          "voxelize 0 T2", "classify 0 0", "densities", "materials"},
         true},
        {"two fluids, first step", [](Model& m) { m.twoFluid = true; },
         Join({{"adapt", "setup"}, kSecondFluidSetUp, kTwoFluidBodies, kPatches}), true},
        {"two fluids, later step on a new grid",
         [](Model& m) { m.twoFluid = true; m.time = 0.5; m.stepCount = 40; },
         Join({{"adapt", "setup", "reset 7", "voxelize 2 T3", "classify 2 3", "clear 2", "densities",
                "materials", "fluid 2 cells", "reset 7"},
               kTwoFluidBodies, kPatches}),
         true},
        {"two fluids, later step",
         [](Model& m) { m.twoFluid = true; m.time = 0.5; m.stepCount = 5; m.geometryReady = true; },
         Join({{"adapt", "setup", "reset 3"}, kTwoFluidBodies}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for every case, because both the setter and the update change it;
        // geometryReady in particular would otherwise leak into the next case.
        auto m = OrderModel();
        c.set(*m);
        GeometryRecorder r(*m);
        ASSERT_TRUE(UpdateGeometryForStep(*m, r.Table()));
        // The whole list is compared, so an additional, missing or reordered call fails the case.
        EXPECT_EQ(r.calls, c.expected);
        EXPECT_EQ(m->geometryReady, c.readyAfter);
    }
}

// A failing callback must end the update at once. The first cast fails, so the list stops at T0:
// T1 is not tried, nothing is classified, and geometryReady stays false, which makes the next call
// map the geometry from the start.
TEST(UpdateGeometryForStep, AFailedVoxelisationEndsTheUpdateWithItsReason) {
    auto m = OrderModel();
    GeometryRecorder r(*m);
    GeometryCalls t = r.Table();
    // Replaces one entry of the finished table; the others still write to the same recorder. The
    // call is recorded before it fails, so the list shows where the update stopped.
    t.voxelizeTriangle = [&r](const MeshElement& tri, int layer) {
        r.calls.push_back("voxelize " + std::to_string(layer) + " " + r.Name(tri));
        return Status::Fail("out of memory");
    };
    const Status s = UpdateGeometryForStep(*m, t);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.reason(), "out of memory");
    EXPECT_EQ(r.calls, (Calls{"adapt", "reset 3", "setup", "voxelize 0 T0"}));
    EXPECT_FALSE(m->geometryReady);
}

// One face (T0, of the Environment) in group 0 of the given area, in the
// plane x = 0 with its normal (b - a) x (c - a) along +x; only the patches
// are mapped (a fixed body at time 0).
struct PatchCase {
    const char* name;
    int surfaceType;
    bool flowRate, vector;
    // Divisor of the flow rate, independent of the triangle's own area. With zero no velocity can
    // be formed and the face is expected to be skipped.
    double groupArea;
    double sliver;  // the face's height: 1 a right triangle of 0.5 m2, 0 no area
    bool secondFluidFacet;
    // Kept apart from the velocity because the two can differ: with neither mode set the face is
    // still marked, carrying the velocity that was there before.
    bool marked;
    Vec3 velocity;          // the current patch velocity afterwards
    // Grows by the group's area for a marked inflow face and stays 0 for outflows and for faces
    // that are skipped.
    double inflowPatchArea;
};

TEST(UpdateGeometryForStep, PatchVelocityOfInflowAndOutflowGroups) {
    // The two vectors share no component at the same position and differ from the 0.1 m/s of the
    // flow rate, so the result shows which source the velocity came from.
    const Vec3 before = {4, 5, 6}, vector = {1, 2, 3};
    // 60 L/min is 0.001 m3/s; over 0.01 m2, 0.1 m/s, along the normal into
    // the fluid for an inflow, against it for an outflow.
    const PatchCase cases[] = {
        {"inflow at 60 L/min", kSurfaceInflow, true, false, 0.01, 1, false, true, {0.1, 0, 0}, 0.01},
        {"outflow at 60 L/min", kSurfaceOutflow, true, false, 0.01, 1, false, true, {-0.1, 0, 0}, 0},
        {"sliver inflow", kSurfaceInflow, true, false, 0.01, 1e-12, false, true, {0.1, 0, 0}, 0.01},
        {"flow rate over no area", kSurfaceInflow, true, false, 0, 1, false, false, before, 0},
        {"flow rate on a face without area", kSurfaceInflow, true, false, 0.01, 0, false, false, before, 0},
        {"vector inflow", kSurfaceInflow, false, true, 0.01, 1, false, true, vector, 0.01},
        {"vector outflow", kSurfaceOutflow, false, true, 0.01, 1, false, true, vector, 0},
        {"neither mode", kSurfaceInflow, false, false, 0.01, 1, false, true, before, 0},
        {"second-fluid facet", kSurfaceInflow, true, false, 0.01, 1, true, false, before, 0},
        {"free outflow", kSurfaceFreeOutflow, true, false, 0.01, 1, false, false, before, 0},
    };
    for (const PatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        AddRegion(m, 0);
        AddRegion(m, 1);
        FemMesh& mesh = MeshOf(m);
        mesh.facets.resize(1);
        // The sliver of height 1e-12 has an area of 5e-13 m2 and must still give a full unit
        // normal, hence the same 0.1 m/s as the large triangle. Only a height of exactly 0 leaves
        // no direction and no patch.
        SetTriangle(mesh.facets[0], {0, 0, 0}, {0, c.sliver, 0}, {0, 0, 1});
        mesh.facets[0].ownerRegion = 1;
        mesh.facets[0].surfaceType = c.surfaceType;
        mesh.facets[0].secondFluidFacet = c.secondFluidFacet;
        SetGroup(m, 0, {0});
        m.selectionGroups->groupArea[0] = c.groupArea;
        m.boundarySettings.flowRateMode = c.flowRate;
        m.boundarySettings.vectorMode = c.vector;
        m.boundarySettings.inflowRate = 60;
        m.boundarySettings.patchVelocity = vector;
        m.currentPatchVelocity = before;
        m.solveVelocity = true;
        // Set on purpose: at time zero the patches are mapped even so, as in the case of a first
        // step tried again.
        m.geometryReady = true;
        GeometryRecorder r(m);
        ASSERT_TRUE(UpdateGeometryForStep(m, r.Table()));
        // Asserted and not just expected, because the loop below reads element 0 of the list for a
        // marked face.
        ASSERT_EQ(r.patchVelocities.size(), c.marked ? 1u : 0u);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(m.currentPatchVelocity[a], c.velocity[a], 1e-15) << a;
            if (c.marked) {
                // Exact equality: the velocity handed to the callback must be the one stored on
                // the model, not a value computed a second time.
                EXPECT_EQ(r.patchVelocities[0][a], m.currentPatchVelocity[a]) << a;
            }
        }
        EXPECT_DOUBLE_EQ(m.inflowPatchArea, c.inflowPatchArea);
    }
}

// Group 0 stores a member count of 0 and must still yield its seed T2. Group 1 stores 3, and its
// ordinals 4000 and 99 lie past the four triangles. They must be passed over without ending the
// group, since T1 stands between them.
TEST(UpdateGeometryForStep, AGroupIsItsSeedAndEveryMemberAndOrdinalsBeyondTheMeshAreSkipped) {
    Model m;
    AddRegion(m, 0);
    AddRegion(m, 1);
    FemMesh& mesh = MeshOf(m);
    mesh.facets.resize(4);
    for (size_t n = 0; n < 4; ++n) {
        SetTriangle(mesh.facets[n], {0, 0, double(n)}, {1, 0, double(n)}, {0, 1, double(n)});
        mesh.facets[n].surfaceType = n == 3 ? kSurfaceNone : kSurfaceSlipWall;
    }
    mesh.facets[1].surfaceType = kSurfacePeriodic;
    SetGroup(m, 0, {2});               // a group of one face
    SetGroup(m, 1, {0, 4000, 1, 99});  // two ordinals past the last triangle
    m.solveVelocity = true;
    GeometryRecorder r(m);
    ASSERT_TRUE(UpdateGeometryForStep(m, r.Table()));
    // The order is that of groups and then of members, not of triangles, so T2 of group 0 comes
    // before T0. T3 is in no group and does not appear.
    EXPECT_EQ(Containing(r.calls, "patch"), (Calls{"slip patch T2", "slip patch T0", "periodic patch T1"}));
}

// Regions 0 (Enclosure), 1 (Environment, air) and 2 (a solid obstacle)
// with three faces of region 2: T0 and T1 in group 0, T2 in no group.
// Vertices are placed away from the reference ones, which the update must
// put back.
std::unique_ptr<Model> MovingFacesModel() {
    auto m = std::make_unique<Model>();
    for (int r = 0; r <= 2; ++r) AddRegion(*m, r);
    m->regions[2]->isSolid = 1;
    m->regions[2]->materialRow = 0;
    FemMesh& mesh = MeshOf(*m);
    mesh.facets.resize(3);
    for (size_t n = 0; n < 3; ++n) {
        SetTriangle(mesh.facets[n], {0.3, 0.1, 0.2 * double(n)}, {-0.2, 0.4, 0.1}, {0.05, -0.3, 0.5});
        mesh.facets[n].ownerRegion = 2;
        // No placement expected in these tests gives (9, 9, 9), so a vertex that still has this
        // value was not written. The reference vertices keep the shape set above.
        mesh.facets[n].vertices.fill({9, 9, 9});
    }
    SetGroup(*m, 0, {0, 1});
    m->solveVelocity = true;
    m->movingGeometry = true;
    return m;
}

// Rotation by the angle about the coordinate axis (0 x, 2 z), written out.
Vec3 AboutAxis(int axis, double angle, const Vec3& v) {
    // Right-handed: a quarter turn about z takes (1, 0, 0) to (0, 1, 0), and one about x takes (0,
    // 1, 0) to (0, 0, 1). Any axis other than 2 is treated as x.
    const double c = std::cos(angle), s = std::sin(angle);
    if (axis == 2) return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
    return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
}

// Three ways for an owner not to exist: 3 is below regionCount but has no record, 50 is past the
// count, and -100 is negative. Such faces are left out of the casting and keep their vertices, yet
// a picked inflow face still gets its velocity patch, whoever owns it.
TEST(UpdateGeometryForStep, FacesOfRegionsThatDoNotExistAreNeitherMovedNorCastNorOpenings) {
    Model m;
    AddRegion(m, 0);
    AddRegion(m, 1);
    // Raised by hand, so a test against the count alone would let owner 3 through to a missing
    // record.
    m.regionCount = 5;  // regions 2 to 4 have no records
    FemMesh& mesh = MeshOf(m);
    mesh.facets.resize(4);
    const int owners[4] = {0, 3, 50, -100};
    for (size_t n = 0; n < 4; ++n) {
        SetTriangle(mesh.facets[n], {0, 0, double(n)}, {1, 0, double(n)}, {0, 1, double(n)});
        mesh.facets[n].vertices[0] = {9, 9, 9};
        mesh.facets[n].ownerRegion = owners[n];
        mesh.facets[n].surfaceType = kSurfaceInflow;
    }
    SetGroup(m, 0, {0, 1, 2, 3});
    // The velocity comes from the settings in this mode, so the patches do not depend on the shape
    // of the triangles, whose first vertex was displaced above.
    m.boundarySettings.vectorMode = 1;
    m.solveVelocity = true;
    m.movingGeometry = m.hasRotation = true;
    GeometryRecorder r(m);
    ASSERT_TRUE(UpdateGeometryForStep(m, r.Table()));
    EXPECT_EQ(Containing(r.calls, "voxelize"), (Calls{"voxelize 0 T0"}));
    EXPECT_EQ(Containing(r.calls, "patch"), (Calls{"velocity patch T0", "velocity patch T1", "velocity patch T2",
                                                  "velocity patch T3"}));
    for (const MeshElement& f : mesh.facets) EXPECT_EQ(f.vertices[0], (Vec3{9, 9, 9}));
}

// Faces follow the full rate from time zero, with no start-up ramp: at 3 rad/s and 0.2 s the angle
// is 0.6 rad. The placement starts from the reference vertices at each update, so it does not
// accumulate round-off or depend on where the faces were.
TEST(UpdateGeometryForStep, GroupFacesOfMovingRegionsTakeTheUnrampedAngleAndDisplacement) {
    const Vec3 centre = {0.1, 0.2, -0.1}, velocity = {1, 2, 3};
    struct Case {
        const char* name;
        void (*set)(RegionRecord&);
        double time;
        int axis;      // coordinate axis of the expected rotation
        double angle;  // expected angle about it
        Vec3 shift;    // expected displacement
        // Not the same as an angle of 0 with no shift: a placed face that does not turn goes back
        // to its reference vertices, while an unplaced one keeps its (9, 9, 9).
        bool placed;   // false: the faces keep the vertices they had
    };
    // Matches the frequency of 2 in the oscillation case. The displacement sin(w t) / w is the
    // time integral of the velocity factor cos(w t), so faces and cells describe the same motion.
    const double w = kOscillationTwoPi * 2;
    const Case cases[] = {
        {"turning about z", [](RegionRecord& r) { r.rotationControl = 1; r.rotationAxis = {0, 0, 2}; }, 0.2, 2,
         3 * 0.2, {}, true},
        {"turning about -x", [](RegionRecord& r) { r.rotationControl = 1; r.rotationAxis = {-5, 0, 0}; }, 0.5,
         0, -3 * 0.5, {}, true},
        {"zero axis", [](RegionRecord& r) { r.rotationControl = 1; r.rotationAxis = {}; }, 0.5, 2, 0, {}, true},
        {"applied as picked surfaces",
         [](RegionRecord& r) { r.rotationControl = r.geometryApplied = 1; r.rotationAxis = {0, 0, 1}; }, 0.5,
         2, 0, {}, true},
        {"at time zero", [](RegionRecord& r) { r.rotationControl = 1; r.rotationAxis = {0, 0, 1}; }, 0, 2, 0,
         {}, true},
        {"translation", [](RegionRecord& r) { r.velocityControl = 1; }, 0.5, 2, 0, Scale(velocity, 0.5), true},
        {"oscillation", [](RegionRecord& r) { r.velocityControl = 1; r.frequency = 2; }, 0.5, 2, 0,
         Scale(velocity, std::sin(w * 0.5) / w), true},
        {"turning and translating",
         [](RegionRecord& r) { r.rotationControl = r.velocityControl = 1; r.rotationAxis = {0, 0, 1}; }, 0.2,
         2, 3 * 0.2, Scale(velocity, 0.2), true},
        {"geometry not moved",
         [](RegionRecord& r) { r.moveGeometry = 0; r.rotationControl = 1; r.rotationAxis = {0, 0, 1}; }, 0.5,
         2, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = MovingFacesModel();
        RegionRecord& body = *m->regions[2];
        body.moveGeometry = 1;
        body.rotationCentre = centre;
        body.angularVelocity = 3;
        body.velocity = velocity;
        // Runs after the common values are set, so that a case can override them, as "geometry not
        // moved" does with moveGeometry.
        c.set(body);
        m->time = c.time;
        GeometryRecorder r(*m);
        ASSERT_TRUE(UpdateGeometryForStep(*m, r.Table()));
        if (body.rotationControl) {
            // The angle is advanced for every turning region, including those whose faces do not
            // turn: with a zero axis, with applied geometry or with moveGeometry off.
            EXPECT_DOUBLE_EQ(body.rotationAngle, 3 * c.time);
        }
        const std::vector<MeshElement>& facets = m->mesh->facets;
        for (size_t n = 0; n < 3; ++n)
            for (size_t q = 0; q < 3; ++q) {
                const Vec3 reference = facets[n].referenceVertices[q];
                // Rotation about the centre first, then the shift. In the combined case at 0.2 s
                // this is 0.6 rad about z followed by (0.2, 0.4, 0.6) m; the centre itself is not
                // carried along before turning.
                Vec3 expected = Add(Add(centre, AboutAxis(c.axis, c.angle, Minus(reference, centre))), c.shift);
                // T2 belongs to region 2 but to no group, so it stays where it was even when the
                // other two faces are placed.
                if (n == 2 || !c.placed) expected = {9, 9, 9};
                for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(facets[n].vertices[q][a], expected[a], 1e-15);
            }
    }
}

// A cube of side 2 half, of region 2 (a solid obstacle) centred on the
// origin, in the 40 mm enclosure of region 0, on the mesh dialog's grid;
// the cube's twelve faces are group 0.
std::unique_ptr<Model> BodyInBox(int meshNumber, double half) {
    auto m = std::make_unique<Model>();
    FemMesh& mesh = MeshOf(*m);
    const double box = 0.02;
    // The enclosure's faces point into the box and the cube's point out of the cube, so both have
    // their normals towards the air. Each box adds twelve facets: 0 to 11 are the enclosure and 12
    // to 23 the cube, an order other code in this file relies on.
    AppendBox(mesh.facets, {-box, -box, -box}, {box, box, box}, true, 0);
    AppendBox(mesh.facets, {-half, -half, -half}, {half, half, half}, false, 2);
    // A moving body is placed from its reference vertices, so these must hold the starting shape
    // before the first update.
    for (MeshElement& f : mesh.facets) std::copy_n(f.vertices.begin(), 3, f.referenceVertices.begin());
    mesh.facetCount = int32_t(mesh.facets.size());
    m->domainMin = {-box, -box, -box};
    m->domainMax = {box, box, box};
    m->geometryExtent = {2 * box, 2 * box, 2 * box};
    LayGridAndLattice(*m, meshNumber);
    AddRegion(*m, 2);
    m->regions[2]->isSolid = 1;
    m->regions[2]->materialRow = 0;
    std::vector<uint32_t> cube(12);
    for (uint32_t e = 0; e < 12; ++e) cube[e] = 12 + e;
    SetGroup(*m, 0, cube);
    m->solveVelocity = true;
    return m;
}

int CellsOfRegion(const Model& m, int region) {
    const GridView<FluidCell> cells = m.fluidGrid.view();
    int count = 0;
    for (size_t n = 0; n < cells.size(); ++n) count += cells.data[n].regionId == region;
    return count;
}

// Region ids and the crossing flags of layers 0 and 1, cell by cell.
std::vector<int> CutState(const Model& m) {
    // Thirteen numbers per cell: the region id and six slots on each of two layers. Two states are
    // equal only if every cell agrees in all of them.
    const GridView<FluidCell> cells = m.fluidGrid.view();
    std::vector<int> state;
    for (size_t n = 0; n < cells.size(); ++n) {
        state.push_back(cells.data[n].regionId);
        for (int layer = 0; layer < 2; ++layer)
            for (int slot = 0; slot < 6; ++slot) state.push_back(cells.data[n].faceCrossed[layer][slot]);
    }
    return state;
}

// Runs the solver's real calls twice at time zero. The second update maps the geometry again, so
// crossings left over from the first would show up as a different state.
TEST(UpdateGeometryForStep, AFirstStepTriedAgainVoxelisesAFixedBodyAsTheFirstDid) {
    auto m = BodyInBox(12, 0.008);
    const GeometryCalls calls = SolverGeometryCalls(*m);
    ASSERT_TRUE(UpdateGeometryForStep(*m, calls));
    const GridView<FluidCell> cells = m->fluidGrid.view();
    int inside = 0;
    for (size_t n = 0; n < cells.size(); ++n) {
        const Vec3& x = cells.data[n].centre;
        // Counts centres strictly inside the cube, an independent figure for the number of cells
        // the casting must assign to region 2.
        inside += std::fabs(x[0]) < 0.008 && std::fabs(x[1]) < 0.008 && std::fabs(x[2]) < 0.008;
    }
    // Without this a grid with no centre in the cube would pass the next check as 0 equals 0.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(CellsOfRegion(*m, 2), inside);
    const std::vector<int> once = CutState(*m);
    ASSERT_TRUE(UpdateGeometryForStep(*m, calls));
    EXPECT_TRUE(CutState(*m) == once);
}

TEST(UpdateGeometryForStep, AnInflowWallOfTheBoxCarriesItsFlowRateIntoTheCellsBesideIt) {
    auto m = BodyInBox(12, 0.008);
    // Facets 8 and 9 are the box's x- wall, 40 mm square, facing +x into the air.
    for (size_t f : {8, 9}) m->mesh->facets[f].surfaceType = kSurfaceInflow;
    SetGroup(*m, 1, {8, 9});
    // The flow rate is spread over this area, once for the whole wall, even though the wall
    // consists of two triangles.
    m->selectionGroups->groupArea[1] = 0.04 * 0.04;
    m->boundarySettings.flowRateMode = 1;
    // 0.1 m/s over 0.0016 m2 is 1.6e-4 m3/s, or 9.6 L/min. The update has to undo the factor of
    // 60000 to arrive at 0.1 m/s again.
    m->boundarySettings.inflowRate = 0.1 * 0.04 * 0.04 * 60 * 1000;  // 0.1 m/s over the wall
    ASSERT_TRUE(UpdateGeometryForStep(*m, SolverGeometryCalls(*m)));
    const GridView<FluidCell> cells = m->fluidGrid.view();
    int marked = 0;
    for (size_t n = 0; n < cells.size(); ++n) {
        const FluidCell& c = cells.data[n];
        if (c.cellKind != kCellInflow) continue;
        ++marked;
        // Marked cells must lie within one cell width of the wall at x = -0.02, on either side of
        // it.
        EXPECT_LT(std::fabs(c.centre[0] + 0.02), m->cellSize[0]);
        EXPECT_NEAR(c.patchVelocity[0], 0.1, 1e-15) << "into the box";
        EXPECT_EQ(c.patchVelocity[1], 0);
        EXPECT_EQ(c.patchVelocity[2], 0);
    }
    // Two cells across the wall on every x ray through it: eleven rows of
    // centres fall within the 40 mm on each of y and z.
    EXPECT_EQ(marked, 2 * 11 * 11);
    // Each of the group's two faces adds the group's area.
    EXPECT_DOUBLE_EQ(m->inflowPatchArea, 2 * 0.04 * 0.04);
}

TEST(ApplyMovingObjectVelocity, RigidMotionOfTheRegionsCellsRampedOverTheStartUp) {
    const Vec3 centre = {0.02, 0.03, 0.01}, velocity = {0.01, 0.02, 0};
    // A velocity that no case produces, so cells that were written can be told from cells that
    // were passed over.
    const Vec3 untouched = {7, 7, 7};
    struct Case {
        const char* name;
        void (*set)(Model&, RegionRecord&);
        Vec3 unitAxis;    // expected; zero for no rotation
        double rotation;  // expected angular velocity
        Vec3 translation;
        // False only when nothing may be written. A zero axis still counts as moved: the cells are
        // set to zero velocity and do not keep their 7s.
        bool moved;
    };
    const Case cases[] = {
        {"half-way up the ramp", [](Model&, RegionRecord& r) { r.rotationControl = 1; }, {0, 0, 1}, 1, {}, true},
        {"axis of length three",
         [](Model&, RegionRecord& r) { r.rotationControl = 1; r.rotationAxis = {0, 0, 3}; }, {0, 0, 1}, 1, {},
         true},
        {"after the ramp", [](Model& m, RegionRecord& r) { r.rotationControl = 1; m.time = 0.2; }, {0, 0, 1}, 2,
         {}, true},
        {"ramp of length zero", [](Model& m, RegionRecord& r) { r.rotationControl = 1; m.stepsToInput = 0; },
         {0, 0, 1}, 2, {}, true},
        {"ramp of length zero at time zero",
         [](Model& m, RegionRecord& r) { r.rotationControl = 1; m.stepsToInput = 0; m.time = 0; }, {0, 0, 1}, 2,
         {}, true},
        {"zero axis", [](Model&, RegionRecord& r) { r.rotationControl = 1; r.rotationAxis = {}; }, {}, 0, {},
         true},
        {"faces applied as picked surfaces",
         [](Model&, RegionRecord& r) { r.rotationControl = r.geometryApplied = r.moveGeometry = 1; }, {0, 0, 1},
         1, {}, true},
        {"translation", [](Model&, RegionRecord& r) { r.velocityControl = r.moveGeometry = 1; }, {}, 0,
         Scale(velocity, 0.5), true},
        {"translation after the ramp",
         [](Model& m, RegionRecord& r) { r.velocityControl = r.moveGeometry = 1; m.time = 0.3; }, {}, 0, velocity,
         true},
        {"oscillation",
         [](Model&, RegionRecord& r) { r.velocityControl = r.moveGeometry = 1; r.frequency = 2; }, {}, 0,
         Scale(velocity, std::cos(kOscillationTwoPi * 2 * 0.05)), true},
        {"turning and translating",
         [](Model&, RegionRecord& r) { r.rotationControl = r.velocityControl = r.moveGeometry = 1; },
         {0, 0, 1}, 1, Scale(velocity, 0.5), true},
        {"translation that does not move the geometry",
         [](Model&, RegionRecord& r) { r.velocityControl = 1; }, {}, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = MakeLatticeModel({9, 8, 7}, {0.01, 0.01, 0.01}, {0, 0, 0});
        AddRegion(*m, 2);
        RegionRecord& body = *m->regions[2];
        body.rotationCentre = centre;
        body.rotationAxis = {0, 0, 1};
        body.angularVelocity = 2;
        body.velocity = velocity;
        m->stepsToInput = 100;
        m->baseTimeIncrement = 1e-3;
        // The ramp lasts 100 steps of 1e-3 s, so 0.05 s is half-way and the 2 rad/s become 1. From
        // 0.1 s on the factor stays at 1, and with no ramp steps it is 1 even at time zero.
        // Oscillation does not use the ramp: its factor is cos(w t) from the start.
        m->time = 0.05;
        c.set(*m, body);
        // Region 2 in the lower half along x; ids without a region here and there.
        const GridView<FluidCell> cells = m->fluidGrid.view();
        ForEachCell(*m, [](FluidCell& cell, int i, int j, int k) {
            cell.velocity = {7, 7, 7};
            cell.regionId = i < 5 ? 2 : 1;
            // Sprinkles in ids that have no region, which must be skipped and not used as an
            // index. Cell (4, 5, 2) has the sum 11 and i + j = 9, so it becomes 77; cell (0, 0, 0)
            // becomes -3.
            if ((i + j + k) % 11 == 0) cell.regionId = (i + j) % 2 ? 77 : -3;
        });
        ApplyMovingObjectVelocity(*m);
        for (int i = 0; i < cells.nx; ++i)
            for (int j = 0; j < cells.ny; ++j)
                for (int k = 0; k < cells.nz; ++k) {
                    const FluidCell& cell = cells(i, j, k);
                    Vec3 expected = untouched;
                    // Cells on the last layer of the grid are not written, even when they carry
                    // the region's id, and must still hold their 7s.
                    if (c.moved && cell.regionId == 2 && !OnLastLayer(cells, i, j, k))
                        expected = Add(c.translation,
                                       Scale(Cross(c.unitAxis, Minus(cell.centre, centre)), c.rotation));
                    for (size_t a = 0; a < 3; ++a)
                        ASSERT_NEAR(cell.velocity[a], expected[a], 1e-17) << i << j << k;
                }
    }
}

// On the cylinder the lever arm is taken from the radius plus y, not from the cell's plain
// position. At full rate the speed is 4 * (0.5 + y - 0.1), and the cell's x and z offsets must not
// add components along x or y.
TEST(ApplyMovingObjectVelocity, OnTheCylinderACellTurnsAtRadiusRPlusY) {
    auto m = MakeLatticeModel({6, 6, 6}, {0.01, 0.01, 0.01}, {-0.02, 0.01, -0.03});
    AddRegion(*m, 2);
    RegionRecord& body = *m->regions[2];
    body.rotationControl = 1;
    body.rotationAxis = {1, 0, 0};
    body.angularVelocity = 4;
    body.rotationCentre = {0, 0.1, 0};
    m->cylindrical = true;
    m->cylinderRadius = 0.5;
    // No ramp, so the full 4 rad/s apply.
    m->stepsToInput = 0;
    ForEachCell(*m, [](FluidCell& cell, int, int, int) { cell.regionId = 2; });
    ApplyMovingObjectVelocity(*m);
    // An inner cell, clear of the last layer, which the update leaves unwritten.
    const FluidCell& cell = m->fluidGrid(2, 3, 4);
    // (0, R + y, 0) - c lies along y: the x axis turns it along +z.
    EXPECT_NEAR(cell.velocity[0], 0, 1e-17);
    EXPECT_NEAR(cell.velocity[1], 0, 1e-17);
    EXPECT_NEAR(cell.velocity[2], 4 * (0.5 + cell.centre[1] - 0.1), 1e-15);
}

// In compressible flow, temperature or density control sets the region's pressure from the ideal
// gas law. Only with applied geometry does it also switch pressure control on and open the face as
// an outflow patch. A pressure set by pressure control is kept, and incompressible flow does not
// derive one.
TEST(UpdateGeometryForStep, OpeningsAndVelocityPatchesOfRegions) {
    struct Case {
        const char* name;
        bool compressible;
        void (*set)(RegionRecord&);
        // Velocity control gives a velocity patch unless the region moves its geometry, in which
        // case the velocity is that of a body. Velocity and pressure control together give no
        // patch at all.
        Calls patches;
        bool pressureControlAfter;
        bool idealGasPressure;  // else the pressure stays 5
    };
    const Case cases[] = {
        {"compressible, temperature control, applied", true,
         [](RegionRecord& r) { r.temperatureControl = r.geometryApplied = 1; }, {"outflow patch T0"}, true,
         true},
        {"compressible, density control, not applied", true,
         [](RegionRecord& r) { r.densityControl = 1; }, {}, false,
         true},
        {"compressible, pressure control, applied", true,
         [](RegionRecord& r) { r.pressureControl = r.geometryApplied = 1; }, {"outflow patch T0"}, true, false},
        {"incompressible, temperature control, applied", false,
         [](RegionRecord& r) { r.temperatureControl = r.geometryApplied = 1; }, {}, false, false},
        {"incompressible, pressure control, applied", false,
         [](RegionRecord& r) { r.pressureControl = r.geometryApplied = 1; }, {"outflow patch T0"}, true, false},
        {"velocity control", false, [](RegionRecord& r) { r.velocityControl = 1; }, {"velocity patch T0"},
         false, false},
        {"velocity control that moves the geometry", false,
         [](RegionRecord& r) { r.velocityControl = r.moveGeometry = 1; }, {}, false, false},
        {"velocity and pressure control", false,
         [](RegionRecord& r) { r.velocityControl = r.pressureControl = r.geometryApplied = 1; }, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        for (int r = 0; r <= 2; ++r) AddRegion(m, r);
        RegionRecord& region = *m.regions[2];
        region.materialRow = kAir;
        region.density = 1.2;
        region.temperature = 350;
        // Far from the gas law's value, 1.2 * 287 * 350 = 120540, so an overwritten pressure is
        // plain to see.
        region.pressure = 5;
        region.velocity = {0.5, 0, 0};
        c.set(region);
        FemMesh& mesh = MeshOf(m);
        mesh.facets.resize(1);
        SetTriangle(mesh.facets[0], {0, 0, 0}, {0, 1, 0}, {0, 0, 1});
        mesh.facets[0].ownerRegion = 2;
        mesh.facets[0].surfaceType = kSurfaceApplied;
        SetGroup(m, 0, {0});
        m.compressible = c.compressible;
        m.solveVelocity = true;
        GeometryRecorder r(m);
        ASSERT_TRUE(UpdateGeometryForStep(m, r.Table()));
        EXPECT_EQ(Containing(r.calls, "patch"), c.patches);
        EXPECT_EQ(region.pressureControl != 0, c.pressureControlAfter);
        EXPECT_DOUBLE_EQ(region.pressure, c.idealGasPressure ? 1.2 * 287.0 * 350 : 5.0);
        if (c.patches == Calls{"velocity patch T0"}) {
            EXPECT_EQ(r.patchVelocities[0], region.velocity);
        }
    }
}

// What a moving-body run measured at every geometry update.
struct MovingRun {
    // The defaults describe a failed run: one that ends early returns with stepped and finite
    // still false.
    bool stepped = false;     // every call made its step
    bool finite = false;      // velocities and pressures finite at the end
    double cellError = 0;     // largest |u - exact| / largest |exact| over the body's cells
    double triangleError = 0; // largest vertex distance from its exact place, m
    int fewestBodyCells = 0;
    // Negative while every body cell's centre lies inside the moved cube.
    double outsideBody = 0;   // largest distance of a body cell's centre outside the moved cube, m
    double time = 0;
    double fluidSpeed = 0;    // largest speed of a fluid cell at the end
};

// One thread: the run makes thousands of short parallel loops, which a
// machine busy with other work would make wait for every thread each time.
struct OneThread {
    // The thread count outlives the object, so the destructor puts the former value back on every
    // way out of the run, and later tests are not affected.
    OneThread() : before(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~OneThread() { omp_set_num_threads(before); }
    int before;
};

// Runs the body of BodyInBox(8, half) through `steps` frame advances of the
// solver, the body moving as set; exactVelocity(x, t) and exactVertex(r, t)
// are the analytic cell velocity and vertex position, toBody(x, t) takes a
// point back to where the motion found it at time 0.
template <class Velocity, class Vertex, class ToBody>
MovingRun RunMovingBody(double half, void (*setMotion)(Model&, RegionRecord&), int steps,
                        Velocity exactVelocity, Vertex exactVertex, ToBody toBody) {
    const OneThread thread;
    MovingRun run;
    auto m = BodyInBox(8, half);
    // Both increments are equal and automatic adjustment is off, so every step is 1e-3 s and 1000
    // steps make one second, provided nothing else alters the step.
    m->baseTimeIncrement = m->timeIncrement = 1e-3;
    m->stepsToInput = 100;
    m->autoAdjust = false;
    // Far beyond the one second the runs last, so no save falls due.
    m->saveInterval = 1e9;
    m->movingGeometry = true;
    RegionRecord& body = *m->regions[2];
    body.moveGeometry = 1;
    setMotion(*m, body);
    Data data;
    AdvanceCalls calls = SolverAdvanceCalls(*m, data);
    // A copy of the solver's own function, taken before the entry is replaced. The wrapper below
    // calls this copy; calling the table's entry instead would call the wrapper itself without
    // end.
    const std::function<Status()> update = calls.updateGeometryForStep;
    run.fewestBodyCells = INT32_MAX;
    // The least value that |coordinate| - half can take, reached at the cube's centre, so the
    // first body cell can only raise it.
    run.outsideBody = -half;
    // Measures straight after each geometry update and at the time that update used, before the
    // rest of the step goes on to change the velocities. The update's status is handed on, so a
    // failure still reaches the solver.
    calls.updateGeometryForStep = [&] {
        Status s = update();
        const double t = m->time;
        const GridView<FluidCell> cells = m->fluidGrid.view();
        double largest = 0, error = 0;
        int bodyCells = 0;
        // Stops one cell short in each direction, because the last layer is not given the body's
        // velocity and would count as an error.
        for (int i = 0; i <= cells.nx - 2; ++i)
            for (int j = 0; j <= cells.ny - 2; ++j)
                for (int k = 0; k <= cells.nz - 2; ++k) {
                    const FluidCell& c = cells(i, j, k);
                    if (c.regionId != 2) continue;
                    ++bodyCells;
                    // Takes the cell's centre back to the body's starting position, where the cube
                    // is aligned with the axes and a comparison of each coordinate with half is
                    // enough. A coordinate of 0.007 with half 0.008 gives -0.001, which is inside.
                    const Vec3 local = toBody(c.centre, t);
                    for (size_t a = 0; a < 3; ++a)
                        run.outsideBody = std::max(run.outsideBody, std::fabs(local[a]) - half);
                    const Vec3 exact = exactVelocity(c.centre, t);
                    largest = std::max(largest, VecLength(exact));
                    error = std::max(error, VecLength(Minus(c.velocity, exact)));
                }
        // With the turning cube the exact velocity is zero everywhere at time zero; the plain
        // error is used there, as a ratio would divide by zero.
        run.cellError = std::max(run.cellError, largest > 0 ? error / largest : error);
        run.fewestBodyCells = std::min(run.fewestBodyCells, bodyCells);
        // The cube's twelve facets, which follow the twelve of the enclosure as BodyInBox appends
        // them.
        for (size_t f = 12; f < 24; ++f) {
            const MeshElement& facet = m->mesh->facets[f];
            for (size_t q = 0; q < 3; ++q)
                run.triangleError =
                    std::max(run.triangleError,
                             VecLength(Minus(facet.vertices[q], exactVertex(facet.referenceVertices[q], t))));
        }
        return s;
    };
    m->running = true;
    for (int step = 0; step < steps; ++step)
        if (!AdvanceFrame(*m, calls)) return run;
    run.stepped = m->stepCount == steps;
    run.time = m->time;
    run.finite = true;
    const GridView<FluidCell> cells = m->fluidGrid.view();
    for (size_t n = 0; n < cells.size(); ++n) {
        const FluidCell& c = cells.data[n];
        // Once false it stays false, so a single NaN or infinity in any cell is enough.
        run.finite = run.finite && std::isfinite(c.pressure) && std::isfinite(VecLength(c.velocity));
        // Row 0 is the solid body's material; its cells are left out, as they would set the
        // largest speed themselves.
        if (c.materialRow != 0) run.fluidSpeed = std::max(run.fluidSpeed, VecLength(c.velocity));
    }
    return run;
}

// What every moving-body run must show, and its figures; bodySpeed is the
// largest speed of a point of the body.
void ExpectRigidRun(const char* name, const MovingRun& run, double half, double bodySpeed) {
    EXPECT_TRUE(run.stepped);
    EXPECT_TRUE(run.finite);
    EXPECT_LT(run.cellError, 1e-12);
    // Scaled with the body: for half = 0.008 the vertices may be off by 8e-15 m, which leaves room
    // for rounding only.
    EXPECT_LT(run.triangleError, 1e-12 * half);
    // Guards the other figures: a body that lost its cells on the way would show no error in them.
    EXPECT_GE(run.fewestBodyCells, 8);
    EXPECT_LT(run.outsideBody, 1e-9);
    // The stirred air moves, and no faster than the body.
    EXPECT_GT(run.fluidSpeed, 0);
    EXPECT_LT(run.fluidSpeed, bodySpeed);
    std::printf("%s: cell error %.3g, vertex error %.3g m, fewest body cells %d, outside %.3g m, "
                "fluid speed %.3g m/s\n",
                name, run.cellError, run.triangleError, run.fewestBodyCells, run.outsideBody, run.fluidSpeed);
}

constexpr double kTurnRate = 10;  // rad/s
// The same 100 steps of 1e-3 s that RunMovingBody sets. The exact velocity below uses this value,
// so the two have to change together.
constexpr double kRampTime = 100 * 1e-3;

// The cells' velocity is ramped over the first 0.1 s while the faces turn by the full rate times
// the time, and the exact functions keep that difference. They also turn about the origin, so the
// test relies on the default rotation centre being there.
TEST(MovingBodies, ACubeTurningInAClosedBoxMovesItsCellsAndFacesRigidly) {
    const MovingRun run = RunMovingBody(
        0.008,
        [](Model& m, RegionRecord& body) {
            // The order test above sees the moving-velocity call only in cases that set
            // hasRotation or hasVelocity, so the region's own flag is not enough.
            m.hasRotation = true;
            body.rotationControl = 1;
            body.rotationAxis = {0, 0, 1};
            body.angularVelocity = kTurnRate;
        },
        1000,
        [](const Vec3& x, double t) {
            // At 0.05 s this is 5 rad/s; from 0.1 s on it stays at 10.
            const double rate = kTurnRate * std::min(t / kRampTime, 1.0);
            return Vec3{-rate * x[1], rate * x[0], 0};
        },
        [](const Vec3& r, double t) { return AboutAxis(2, kTurnRate * t, r); },
        [](const Vec3& x, double t) { return AboutAxis(2, -kTurnRate * t, x); });
    EXPECT_NEAR(run.time, 1.0, 1e-9);
    // The fastest points are the cube's edges along z, 0.008 * sqrt(2) m from the axis, at about
    // 0.113 m/s.
    ExpectRigidRun("turning cube", run, 0.008, kTurnRate * 0.008 * std::sqrt(2.0));
}

constexpr double kFrequency = 2;  // Hz
const Vec3 kBodyVelocity = {0.02, 0.01, 0};

// The cube starts at full speed, because cos(0) is 1 and the oscillation takes no ramp. Its
// largest shift along x is 0.02 / w, about 1.6 mm, so with a half side of 6 mm it stays well clear
// of the walls at 20 mm.
TEST(MovingBodies, ACubeOscillatingInAClosedBoxMovesItsCellsAndFacesRigidly) {
    const double w = kOscillationTwoPi * kFrequency;
    const MovingRun run = RunMovingBody(
        0.006,
        [](Model& m, RegionRecord& body) {
            m.hasVelocity = true;
            body.velocityControl = 1;
            body.velocity = kBodyVelocity;
            body.frequency = kFrequency;
        },
        1000, [w](const Vec3&, double t) { return Scale(kBodyVelocity, std::cos(w * t)); },
        [w](const Vec3& r, double t) { return Add(r, Scale(kBodyVelocity, std::sin(w * t) / w)); },
        [w](const Vec3& x, double t) { return Minus(x, Scale(kBodyVelocity, std::sin(w * t) / w)); });
    // The largest speed is the full velocity's length, about 0.0224 m/s, because the cosine never
    // exceeds 1.
    ExpectRigidRun("oscillating cube", run, 0.006, VecLength(kBodyVelocity));
}

}  // namespace
}  // namespace norvanta
