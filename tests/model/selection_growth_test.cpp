// Growing selection groups over connected faces: the faces each mode takes,
// the group a pick edits, the limits, the tetrahedron faces of a bar, and
// "Apply", which gives the picked faces to a region.
#include "model/selection_growth.h"

#include "model/apply_surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/region_commands.h"
#include "model/vec_ops.h"
#include "tests/support/cube_facets.h"
#include "tests/support/tetrahedron_bar.h"

namespace norvanta {
namespace {

// Two triangles on each of six sides. The tests add the cube to the mesh first, so its facets are
// 0 to 11 and the sphere's start at 12.
constexpr uint32_t kCubeFaces = 12;

// A fluid model with the Enclosure, the Environment and Item1 current.
std::unique_ptr<Model> FluidModel() {
    auto m = std::make_unique<Model>();
    m->mesh = std::make_unique<FemMesh>();
    m->regionCount = 3;
    EXPECT_TRUE(CreateRegionRecords(*m));
    m->panel.currentRegion = 2;
    return m;
}

// A UV sphere whose shared vertices come from one formula, so they are equal.
void AddSphere(FemMesh& mesh, const Vec3& c, double radius, int slices, int stacks) {
    // Column i wraps, so the seam at i = slices gets phi = 0 exactly. In floating point sin(2 pi)
    // is not 0 and would leave vertices that differ in the last bits, which growth does not join.
    auto p = [&](int i, int j) {
        const double theta = std::numbers::pi * j / stacks, phi = 2 * std::numbers::pi * (i % slices) / slices;
        // The poles are written out because sin(pi) comes out near 1e-16, not 0, and would split
        // the south pole into several points.
        if (j == 0 || j == stacks) return Vec3{c[0], c[1], c[2] + (j == 0 ? radius : -radius)};
        return Vec3{c[0] + radius * std::sin(theta) * std::cos(phi), c[1] + radius * std::sin(theta) * std::sin(phi),
                    c[2] + radius * std::cos(theta)};
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            // The rows at the poles give one triangle per column and the others two. With 24
            // slices, row 0 holds sphere facets 0 to 23 and row 1 starts at 24.
            if (j > 0) AppendTriangle(mesh, p(i, j), p(i + 1, j), p(i, j + 1), 0);
            if (j < stacks - 1) AppendTriangle(mesh, p(i + 1, j), p(i + 1, j + 1), p(i, j + 1), 0);
        }
}

// Plays the view's part in a pick: writes the face's type and state, counts a new group, then runs
// UpdateSelectionGroup. The index and states last from pick to pick, so a test can edit earlier
// groups. It holds the model by reference, so the model must outlive it.
class Picks {
public:
    // The states are sized once, here, so the mesh must have all its faces before a Picks is made.
    explicit Picks(Model& m) : m_(m) { states.assign(Faces(), 0); }

    // The face as the view leaves it after a pick, then the group update.
    GroupChange Pick(uint32_t f, int32_t type, uint32_t state, int mode) {
        // Read before the type is overwritten: type 0 is taken to mean that the face is in no
        // group yet, so the pick opens one. A typed face edits the group that holds it and the
        // count stays.
        const bool opened = Type(f) == 0;
        if (opened) ++m_.selectionGroups->groupCount;
        Type(f) = type;
        states[f] = state;
        const GroupChange change = UpdateSelectionGroup(m_, index, states, mode, f, state, opened);
        return change;
    }
    // Faces of a fluid model are facets. Otherwise each tetrahedron has four, so face 14 is face 2
    // of tetrahedron 3.
    int32_t& Type(uint32_t f) {
        return m_.analysisKind == AnalysisKind::Fluid ? m_.mesh->facets[f].surfaceType
                                                      : m_.mesh->tetrahedra[f / 4].faceTypes[f % 4];
    }
    std::vector<uint32_t> Members(int g) const {
        const SelectionGroups& s = *m_.selectionGroups;
        // groupMemberCount holds the index of the last member, one less than the number of faces:
        // a pair is stored as 1. Hence the + 1.
        std::vector<uint32_t> members(s.groupMembers[size_t(g)].begin(),
                                      s.groupMembers[size_t(g)].begin() + s.groupMemberCount[size_t(g)] + 1);
        std::sort(members.begin(), members.end());
        return members;
    }
    std::vector<uint32_t> OfType(int32_t type) {
        std::vector<uint32_t> faces;
        for (uint32_t f = 0; f < Faces(); ++f)
            if (Type(f) == type) faces.push_back(f);
        return faces;
    }

    SelectionIndex index;
    std::vector<uint32_t> states;

private:
    uint32_t Faces() const {
        return uint32_t(m_.analysisKind == AnalysisKind::Fluid ? m_.mesh->facets.size()
                                                                : 4 * m_.mesh->tetrahedra.size());
    }
    Model& m_;
};

std::vector<uint32_t> Range(uint32_t first, uint32_t end) {
    std::vector<uint32_t> r;
    for (uint32_t f = first; f < end; ++f) r.push_back(f);
    return r;
}

struct ModeCase {
    const char* name;
    int mode;
    uint32_t seed;
    int32_t type;
    std::vector<uint32_t> taken;  // sorted
};

TEST(SurfaceGrowth, EachModeTakesItsConnectedFaces) {
    constexpr double kHalf = 0.05;
    constexpr int kSlices = 24, kStacks = 12;
    constexpr uint32_t kSphereFaces = kSlices * (2 * kStacks - 2);
    // Sphere facet 5 lies in the pole row, where its neighbours are tilted, so it stays alone.
    // Sphere facet 40 is in row 1, column (40 - 24) / 2 = 8; its quad lies between two parallels
    // and is planar, so 40 and 41 go together. Mode 2 crosses the sphere's small angles but not
    // the cube's right angles.
    const ModeCase cases[] = {
        {"surface: the coplanar pair", 0, 0, 1, {0, 1}},
        {"free outflow: the same pair", 4, 3, 3, {2, 3}},
        {"periodic: the same pair", 5, 5, 5, {4, 5}},
        {"volume: the whole cube", 1, 0, -1, Range(0, kCubeFaces)},
        {"curved: not round a right angle", 2, 0, 1, {0, 1}},
        {"curved: the whole sphere", 2, kCubeFaces + 40, 1, Range(kCubeFaces, kCubeFaces + kSphereFaces)},
        {"surface: a facet at the pole", 0, kCubeFaces + 5, 1, {kCubeFaces + 5}},
        {"surface: the two halves of a planar quad", 0, kCubeFaces + 40, 1, {kCubeFaces + 40, kCubeFaces + 41}},
        {"volume: the whole sphere", 1, kCubeFaces + 7, -1, Range(kCubeFaces, kCubeFaces + kSphereFaces)},
        {"mode 3: the picked face", 3, 0, 0, {0}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = FluidModel();
        test::AddCube(*m->mesh, {0, 0, 0}, kHalf, 0);
        // The sphere spans 0.9 to 1.1 in x and the cube ends at 0.05, so they share no vertex and
        // growth cannot pass from one to the other.
        AddSphere(*m->mesh, {1, 0, 0}, 0.1, kSlices, kStacks);
        ASSERT_EQ(m->mesh->facets.size(), kCubeFaces + kSphereFaces);
        Picks picks(*m);
        ASSERT_EQ(picks.Pick(c.seed, c.type, 1, c.mode), GroupChange::Done);
        EXPECT_EQ(picks.Members(0), c.taken);
        // Type 0 is also the type of each untouched face, so OfType(0) would return the whole
        // mesh.
        if (c.type != 0) {
            EXPECT_EQ(picks.OfType(c.type), c.taken);
        }
        for (uint32_t f : c.taken) EXPECT_EQ(picks.states[f], 1u);
        EXPECT_EQ(std::count(picks.states.begin(), picks.states.end(), 1u), ptrdiff_t(c.taken.size()));
        EXPECT_EQ(m->selectionGroups->groupMembers[0][0], c.seed) << "the seed comes first";
        double area = 0;
        for (uint32_t f : c.taken) {
            const auto& v = m->mesh->facets[f].vertices;
            area += 0.5 * VecLength(Cross(Minus(v[1], v[0]), Minus(v[2], v[0])));
        }
        EXPECT_NEAR(m->selectionGroups->groupArea[0], area, 1e-15);
        EXPECT_DOUBLE_EQ(Region(*m, 2)->area, area) << "the current region's area was 0";
    }
}

TEST(SurfaceGrowth, CubeAreasAndTheRegionAreaWrittenOnlyWhenZero) {
    auto m = FluidModel();
    test::AddCube(*m->mesh, {0, 0, 0}, 0.05, 0);
    Picks picks(*m);
    ASSERT_EQ(picks.Pick(0, -1, 1, 1), GroupChange::Done);
    EXPECT_NEAR(m->selectionGroups->groupArea[0], 6 * 0.1 * 0.1, 1e-15);
    EXPECT_NEAR(Region(*m, 2)->area, 0.06, 1e-15);
    // A second group leaves the region's area as it is.
    ASSERT_EQ(picks.Pick(2, 0, 0, 1), GroupChange::Done);  // deselect: the cube resets
    EXPECT_EQ(m->selectionGroups->groupCount, 0);
    EXPECT_TRUE(picks.OfType(-1).empty());
    EXPECT_EQ(std::count(picks.states.begin(), picks.states.end(), 0u), ptrdiff_t(kCubeFaces));
    // Face 0 has type 0 again, so this opens a new group of one side, 0.1 * 0.1 = 0.01. The region
    // keeps 0.06 from the cube, since its area is no longer 0.
    ASSERT_EQ(picks.Pick(0, 1, 1, 0), GroupChange::Done);
    EXPECT_NEAR(m->selectionGroups->groupArea[0], 0.01, 1e-15);
    EXPECT_NEAR(Region(*m, 2)->area, 0.06, 1e-15);
}

TEST(SurfaceGrowth, VerticesThatDifferInTheLastBitJoinNothing) {
    auto m = FluidModel();
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{1, 1, 0};
    AppendTriangle(*m->mesh, a, b, c, 0);
    // Both ends of the common edge b-c move by one step, 2^-52. No vertex then matches bit for
    // bit, and volume mode, which takes whatever is connected, stays on facet 0.
    const Vec3 b2{std::nextafter(1.0, 2.0), 0, 0}, c2{0, std::nextafter(1.0, 2.0), 0};
    AppendTriangle(*m->mesh, b2, d, c2, 0);
    Picks picks(*m);
    ASSERT_EQ(picks.Pick(0, -1, 1, 1), GroupChange::Done);
    EXPECT_EQ(picks.Members(0), (std::vector<uint32_t>{0}));
}

TEST(SurfaceGrowth, APickEditsTheGroupThatHoldsItsFace) {
    auto m = FluidModel();
    test::AddCube(*m->mesh, {0, 0, 0}, 0.05, 0);
    Picks picks(*m);
    const SelectionGroups& s = *m->selectionGroups;
    ASSERT_EQ(picks.Pick(0, 1, 1, 0), GroupChange::Done);  // +z: group 0
    ASSERT_EQ(picks.Pick(2, 1, 1, 0), GroupChange::Done);  // -z: group 1
    ASSERT_EQ(s.groupCount, 2);
    EXPECT_EQ(picks.Members(1), (std::vector<uint32_t>{2, 3}));

    // A second pick on the first patch makes it outflow in place.
    ASSERT_EQ(picks.Pick(1, 2, 2, 0), GroupChange::Done);
    // Face 1 already had type 1, so no group was opened. The whole patch takes the new type and
    // face 1, as the new seed, moves to the front.
    EXPECT_EQ(s.groupCount, 2);
    EXPECT_EQ(picks.Members(0), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(s.groupMembers[0][0], 1u);
    EXPECT_EQ(picks.OfType(2), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(picks.Members(1), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(picks.OfType(1), (std::vector<uint32_t>{2, 3}));

    // A third removes it; the second patch moves down and keeps its faces.
    const double secondArea = s.groupArea[1];
    // secondArea is saved first, because s refers to the live groups and the removal clears slot
    // 1.
    ASSERT_EQ(picks.Pick(0, 0, 0, 0), GroupChange::Done);
    EXPECT_EQ(s.groupCount, 1);
    EXPECT_EQ(picks.Members(0), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(s.groupArea[0], secondArea);
    // The freed last slot is zeroed. A count of 0 is also what a group of one face has, so
    // groupCount alone tells which slots are in use.
    EXPECT_EQ(s.groupMemberCount[1], 0);
    EXPECT_EQ(s.groupArea[1], 0.0);
    EXPECT_EQ(picks.OfType(1), (std::vector<uint32_t>{2, 3}));
    EXPECT_TRUE(picks.OfType(2).empty());
    EXPECT_EQ(picks.states[0], 0u);
    EXPECT_EQ(picks.states[1], 0u);
    EXPECT_EQ(picks.states[2], 1u);
}

TEST(SurfaceGrowth, AGroupOpenedForAFaceLeftUnselectedIsClosed) {
    auto m = FluidModel();
    test::AddCube(*m->mesh, {0, 0, 0}, 0.05, 0);
    Picks picks(*m);
    ASSERT_EQ(picks.Pick(0, 5, 1, 5), GroupChange::Done);
    ASSERT_EQ(picks.Pick(6, 0, 0, 5), GroupChange::Done);  // opened and closed at once
    // Face 6 had type 0, so Pick raised the count to 2 although its state is 0; the update has to
    // take that back and leave group 0 alone.
    EXPECT_EQ(m->selectionGroups->groupCount, 1);
    EXPECT_EQ(picks.OfType(5), (std::vector<uint32_t>{0, 1}));
}

TEST(SurfaceGrowth, AGroupHoldsAtMostOneHundredThousandFaces) {
    // 250 x 200 squares: exactly the limit.
    auto fits = FluidModel();
    test::AddGrid(*fits->mesh, 250, 200, 1e-3);
    Picks fitting(*fits);
    ASSERT_EQ(fitting.Pick(77, 1, 1, 0), GroupChange::Done);
    EXPECT_EQ(fits->selectionGroups->groupMemberCount[0], kMaxGroupMembers - 1);
    EXPECT_NEAR(fits->selectionGroups->groupArea[0], 0.25 * 0.2, 1e-12);

    // One row more is refused and changes nothing.
    auto m = FluidModel();
    // 250 * 201 * 2 = 100500 faces, all in one plane and so all reached from the seed.
    test::AddGrid(*m->mesh, 250, 201, 1e-3);
    Picks picks(*m);
    EXPECT_EQ(picks.Pick(0, 1, 1, 0), GroupChange::GroupFull);
    EXPECT_EQ(m->selectionGroups->groupCount, 1) << "the view takes back the group it opened";
    EXPECT_EQ(m->selectionGroups->groupMemberCount[0], 0);
    EXPECT_EQ(m->selectionGroups->groupArea[0], 0.0);
    EXPECT_EQ(picks.OfType(1), (std::vector<uint32_t>{0})) << "only the seed the view typed";
    EXPECT_EQ(std::count(picks.states.begin(), picks.states.end(), 0u), ptrdiff_t(picks.states.size() - 1));
}

std::unique_ptr<Model> BarModel(int nx, int ny, int nz, double h) {
    auto m = test::TetrahedronBarModel(nx, ny, nz, h);
    EXPECT_NE(m, nullptr);
    return m;
}

// The 0 is the place of the end plane along the bar; the far end lies at nx * h.
std::vector<uint32_t> EndFaces(const Model& m) { return test::EndFaces(*m.mesh, 0); }

TEST(FemGrowth, APickOnTheEndOfABarTakesTheWholeEnd) {
    const struct {
        const char* name;
        int mode;
        int32_t type;
        bool wholeEnd;
    } cases[] = {
        {"surface", 0, 1, true},
        {"curved surfaces stop at the edges", 2, 1, true},
        {"volume takes the picked face", 1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = BarModel(3, 2, 2, 0.01);
        const std::vector<uint32_t> end = EndFaces(*m);
        ASSERT_EQ(end.size(), 8u);
        Picks picks(*m);
        ASSERT_EQ(picks.Pick(end[3], c.type, 1, c.mode), GroupChange::Done);
        const std::vector<uint32_t> taken = c.wholeEnd ? end : std::vector<uint32_t>{end[3]};
        EXPECT_EQ(picks.Members(0), taken);
        EXPECT_EQ(picks.OfType(c.type), taken);
        const double area = c.wholeEnd ? 4e-4 : 0.5e-4;
        EXPECT_NEAR(m->selectionGroups->groupArea[0], area, 1e-17);
        EXPECT_NEAR(Region(*m, 2)->area, area, 1e-17);
    }
}

TEST(FemGrowth, RetypingAndDeselectingTheEndAndNoRegionChangesNothing) {
    auto m = BarModel(2, 1, 1, 0.01);
    const std::vector<uint32_t> end = EndFaces(*m);
    Picks picks(*m);
    ASSERT_EQ(picks.Pick(end[0], 1, 1, 0), GroupChange::Done);
    ASSERT_EQ(picks.Pick(end[1], 2, 2, 0), GroupChange::Done);
    EXPECT_EQ(picks.OfType(2), end);
    EXPECT_EQ(m->selectionGroups->groupCount, 1);
    ASSERT_EQ(picks.Pick(end[0], 0, 0, 0), GroupChange::Done);
    EXPECT_EQ(m->selectionGroups->groupCount, 0);
    EXPECT_TRUE(picks.OfType(2).empty());

    for (int region : {0, 3, -100}) {
        m->panel.currentRegion = region;
        // Stands in for the view opening a group. UpdateSelectionGroup is called directly, because
        // Pick would write a type on the face and the next region's turn would no longer start
        // from an untouched mesh.
        ++m->selectionGroups->groupCount;
        EXPECT_EQ(UpdateSelectionGroup(*m, picks.index, picks.states, 0, end[0], 1, true), GroupChange::NoRegion)
            << region;
        --m->selectionGroups->groupCount;
        EXPECT_EQ(std::count(picks.states.begin(), picks.states.end(), 0u), ptrdiff_t(picks.states.size()));
    }
}

TEST(ApplySurfaces, TheRegionsAreaIsThatOfAllItsFaces) {
    auto m = FluidModel();
    test::AddCube(*m->mesh, {0, 0, 0}, 0.05, 0);
    Picks picks(*m);
    ASSERT_EQ(picks.Pick(0, 1, 1, 0), GroupChange::Done);
    ASSERT_EQ(picks.Pick(2, 1, 1, 0), GroupChange::Done);
    // The first pick had set the region's area to 0.01 and the second left it, so Apply must sum
    // the faces anew: 2 * 0.01 = 0.02.
    const AppliedSurfaces applied = ApplyPickedSurfaces(*m, 0, true);
    EXPECT_TRUE(applied.applied);
    EXPECT_EQ(picks.OfType(100), (std::vector<uint32_t>{0, 1, 2, 3}));
    for (uint32_t f : {0u, 1u, 2u, 3u}) EXPECT_EQ(m->mesh->facets[f].ownerRegion, 2);
    EXPECT_NEAR(Region(*m, 2)->area, 0.02, 1e-15) << "both patches, not the last group";
    EXPECT_TRUE(m->secondFluidSurfacesApplied);

    // Outside 2..regionCount-1 nothing changes.
    for (int r : {1, 3, -100}) {
        m->panel.currentRegion = r;
        // The type alone marks the face as picked; no group is opened. It must still be 1 after
        // the refusal, not 100.
        picks.Type(4) = 1;
        EXPECT_FALSE(ApplyPickedSurfaces(*m, 0, true).applied) << r;
        EXPECT_EQ(m->mesh->facets[4].ownerRegion, 0) << r;
        EXPECT_EQ(picks.Type(4), 1) << r;
    }
}

TEST(ApplySurfaces, BothEndsOfABarGiveTheirFacesToOneRegion) {
    auto m = BarModel(3, 1, 1, 0.01);
    const std::vector<uint32_t> start = EndFaces(*m);
    Picks picks(*m);
    ASSERT_EQ(picks.Pick(start[0], 1, 1, 0), GroupChange::Done);
    EXPECT_TRUE(ApplyPickedSurfaces(*m, 0, true).applied);
    EXPECT_EQ(picks.OfType(200), start);
    EXPECT_NEAR(Region(*m, 2)->area, 1e-4, 1e-18);
    for (uint32_t f : start) {
        const MeshElement& t = m->mesh->tetrahedra[f / 4];
        EXPECT_EQ(t.faceRegions[f % 4], 2);
        // The region is written on the three corners of each face too, found through the vertex
        // numbers in kTetrahedronFaces.
        for (int v : kTetrahedronFaces[f % 4]) EXPECT_EQ(t.vertexRegions[size_t(v)], 2);
    }
    EXPECT_EQ(Region(*m, 2)->isSolid, 1);
    // The far end, picked and applied to the same region.
    const std::vector<uint32_t> far = test::EndFaces(*m->mesh, 3 * 0.01);
    ASSERT_FALSE(far.empty());
    ASSERT_EQ(picks.Pick(far[0], 1, 1, 0), GroupChange::Done);
    ApplyPickedSurfaces(*m, 0, true);
    // Only the far end was picked this time, yet the area is 1e-4 + 1e-4: the faces applied before
    // still count.
    EXPECT_NEAR(Region(*m, 2)->area, 2e-4, 1e-18);
}

}  // namespace
}  // namespace norvanta
