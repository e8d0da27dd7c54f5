/*
 * Grows a selection from a picked face over connected faces and keeps the stored groups in step.
 * UpdateSelectionGroup chooses the group and calls the growth for the model's analysis kind; both
 * kinds run the same Grow template through a small face adapter. Grow prepares the SelectionIndex,
 * lets Reach collect the faces without changing anything, and then writes types, states and the
 * group. The picked face must have its new type before the growth starts, because faces that
 * already have the seed's type are left out.
 */
#include "model/selection_growth.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "model/vec_ops.h"

namespace norvanta {
namespace {

// Surface triangles: normals match when every component differs by less
// than 0.01 (squared below 1e-4), or below sqrt(0.3) across curved surfaces.
struct SurfaceFaces {
    std::vector<MeshElement>& facets;

    int32_t& Type(uint32_t f) { return facets[f].surfaceType; }
    double Area(uint32_t f) const { return FacetArea(facets[f]); }
    static bool AnyOrientation(int mode) { return mode == 1; }
    // The limit applies to each squared component difference: 0.02 gives 0.0004, too much for mode
    // 0 but fine for mode 2, while 0.6 gives 0.36 and fails both. Mode 1 ignores normals, and an
    // unlisted mode joins nothing.
    bool Joins(uint32_t w, uint32_t t, int mode) const {
        double limit = 0;
        if (mode == 0 || mode == 4 || mode == 5) limit = 1e-4;
        else if (mode == 2) limit = 0.3;
        else return mode == 1;
        const Vec3& a = facets[w].normal;
        const Vec3& b = facets[t].normal;
        for (size_t c = 0; c < 3; ++c)
            if ((a[c] - b[c]) * (a[c] - b[c]) >= limit) return false;
        return true;
    }
};

// Exposed tetrahedron faces: normals match when their difference is shorter
// than 1e-4, or 0.27 across curved surfaces; a volume pick takes the picked
// face only.
struct TetrahedronFaces {
    std::vector<MeshElement>& tetrahedra;

    // A face ordinal packs tetrahedron and local face: 14 is face 2 of tetrahedron 3. The
    // reference lets Grow write the type back into the mesh.
    int32_t& Type(uint32_t f) { return tetrahedra[f / 4].faceTypes[f % 4]; }
    double Area(uint32_t f) const { return TetrahedronFaceArea(tetrahedra[f / 4], int(f % 4)); }
    static bool AnyOrientation(int) { return false; }
    bool Joins(uint32_t w, uint32_t t, int mode) const {
        double limit = 0;
        if (mode == 0 || mode == 4 || mode == 5) limit = 1e-4;
        else if (mode == 2) limit = 0.27;
        else return false;
        return VecLength(Minus(tetrahedra[w / 4].faceNormals[w % 4], tetrahedra[t / 4].faceNormals[t % 4])) < limit;
    }
};

// The faces a growth from the seed reaches, the seed first, breadth first:
// a face joins when it touches an absorbed face, is not of the seed's type
// and passes the mode's normal test against that face. Null when more than
// `limit` faces would be reached.
template <class Faces>
std::optional<std::vector<uint32_t>> Reach(const SelectionIndex& index, Faces& faces, uint32_t seed, int mode,
                                           size_t limit) {
    // Had the seed kept the type of its neighbours, this comparison would shut them all out and
    // the growth would end at the seed.
    const int32_t seedType = faces.Type(seed);
    std::vector<uint8_t> absorbed(index.faceCount(), 0);
    // With any orientation taken, a point's faces are all taken at its first
    // visit; the ones left have the seed's type and stay out.
    const bool anyOrientation = Faces::AnyOrientation(mode);
    std::vector<uint8_t> pointDone(anyOrientation ? index.pointCount() : 0, 0);
    std::vector<uint32_t> reached{seed};
    absorbed[seed] = 1;
    // The list doubles as the queue. The entry is copied into w because push_back may move the
    // storage during the inner loops.
    for (size_t next = 0; next < reached.size(); ++next) {
        const uint32_t w = reached[next];
        for (uint32_t point : index.PointsOf(w)) {
            if (point == SelectionIndex::kNoPoint) continue;
            if (anyOrientation) {
                // Skipping visited points is right only when normals do not matter. In the other
                // modes a face refused from one neighbour may still join from another at the same
                // point.
                if (pointDone[point]) continue;
                pointDone[point] = 1;
            }
            for (uint32_t t : index.FacesAt(point)) {
                // The test is against w, not the seed, so orientation may drift: in mode 2, unit
                // normals turning 10 degrees per face differ by about 0.17 each step, and a face
                // nine steps on, 90 degrees from the seed, still joins.
                if (absorbed[t] || faces.Type(t) == seedType || !faces.Joins(w, t, mode)) continue;
                absorbed[t] = 1;
                reached.push_back(t);
                if (reached.size() > limit) return std::nullopt;
            }
        }
    }
    return reached;
}

// Absorbs what the seed reaches; with s set, group g holds it afterwards.
template <class Faces>
GroupChange Grow(Model& model, SelectionIndex& index, Faces faces, std::span<uint32_t> faceStates, uint32_t f,
                 uint32_t s, int g, int mode) {
    // Comes first because faceCount below must describe the current mesh. A seed out of range, or
    // a state list of another length, ends the call with Done and no growth.
    index.Prepare(model);
    if (f >= index.faceCount() || faceStates.size() != index.faceCount()) return GroupChange::Done;
    // The group number matters only when selecting; a deselection may pass -1, for a face that no
    // group holds.
    if (s != 0 && (g < 0 || g >= kMaxSelectionGroups)) return GroupChange::NoRoom;
    const size_t limit = s != 0 ? size_t(kMaxGroupMembers) : std::numeric_limits<size_t>::max();
    const std::optional<std::vector<uint32_t>> reached = Reach(index, faces, f, mode, limit);
    // Nothing has been written up to here, so a group that would overflow leaves types, states and
    // groups as they were.
    if (!reached) return GroupChange::GroupFull;
    const int32_t type = faces.Type(f);
    double area = 0;
    for (uint32_t t : *reached) {
        faces.Type(t) = type;
        faceStates[t] = s;
        if (s != 0) area += faces.Area(t);
    }
    if (s != 0) {
        SelectionGroups& groups = *model.selectionGroups;
        std::copy(reached->begin(), reached->end(), groups.groupMembers[size_t(g)].begin());
        // The seed is not counted, so a full group of 100000 faces stores 99999.
        groups.groupMemberCount[size_t(g)] = int32_t(reached->size() - 1);
        groups.groupArea[size_t(g)] = area;
    }
    return GroupChange::Done;
}

// Needs h in 0..groupCount-1. With 4 groups and h = 1, groups 2 and 3 move to 1 and 2, and slot 3
// gets a zero count and area. Its member entries stay behind, so read a group only up to its
// count.
void RemoveGroup(SelectionGroups& groups, int h) {
    for (int g = h; g + 1 < groups.groupCount; ++g) {
        const size_t from = size_t(g) + 1;
        groups.groupMemberCount[size_t(g)] = groups.groupMemberCount[from];
        std::copy_n(groups.groupMembers[from].begin(), groups.groupMemberCount[from] + 1,
                    groups.groupMembers[size_t(g)].begin());
        groups.groupArea[size_t(g)] = groups.groupArea[from];
    }
    --groups.groupCount;
    groups.groupMemberCount[size_t(groups.groupCount)] = 0;
    groups.groupArea[size_t(groups.groupCount)] = 0;
}

}  // namespace

void SelectionIndex::Reset() {
    mesh_ = nullptr;
    facePoints_.clear();
    pointOffsets_.clear();
    pointFaces_.clear();
}

void SelectionIndex::Prepare(const Model& model) {
    const FemMesh* mesh = model.mesh.get();
    // The mesh is recognised by address, analysis kind and element counts, not by content. After
    // vertices, nodes or shared-face marks change in place, or another mesh may have taken the
    // same address, call Reset first.
    if (mesh && mesh == mesh_ && model.analysisKind == kind_ && mesh->facets.size() == facets_ &&
        mesh->tetrahedra.size() == tetrahedra_)
        return;
    // Without a mesh the index stays empty, so faceCount is 0 and Grow turns every seed away.
    Reset();
    if (!mesh) return;
    mesh_ = mesh;
    kind_ = model.analysisKind;
    facets_ = mesh->facets.size();
    tetrahedra_ = mesh->tetrahedra.size();
    if (kind_ == AnalysisKind::FiniteElement) BuildTetrahedronFaces(*mesh);
    else BuildTriangles(*mesh);
}

void SelectionIndex::BuildTriangles(const FemMesh& mesh) {
    // Corners are grouped by the bits of their coordinates, which order as
    // integers; -0.0 is made 0.0 first, as the two compare equal.
    struct Corner {
        std::array<uint64_t, 3> key;
        uint32_t slot;
    };
    // One slot per corner, 3 x triangle + vertex. Slots not filled below keep kNoPoint and connect
    // nothing.
    facePoints_.assign(mesh.facets.size() * 3, kNoPoint);
    std::vector<Corner> corners;
    corners.reserve(facePoints_.size());
    for (size_t i = 0; i < mesh.facets.size(); ++i)
        for (size_t v = 0; v < 3; ++v) {
            const Vec3& p = mesh.facets[i].vertices[v];
            // A coordinate that is not a number equals nothing.
            if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) continue;
            Corner corner{{}, uint32_t(3 * i + v)};
            for (size_t c = 0; c < 3; ++c) corner.key[c] = std::bit_cast<uint64_t>(p[c] + 0.0);
            corners.push_back(corner);
        }
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.key < b.key; });
    uint32_t points = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        // Equal keys are neighbours after the sort, so each change of key opens the next point
        // number. Two triangles sharing an edge have 6 corners but 4 points, numbered 0 to 3.
        if (k > 0 && corners[k].key != corners[k - 1].key) ++points;
        facePoints_[corners[k].slot] = points;
    }
    LinkPoints(corners.empty() ? 0 : points + 1);
}

void SelectionIndex::BuildTetrahedronFaces(const FemMesh& mesh) {
    facePoints_.assign(mesh.tetrahedra.size() * 12, kNoPoint);
    for (size_t t = 0; t < mesh.tetrahedra.size(); ++t) {
        const MeshElement& e = mesh.tetrahedra[t];
        for (size_t j = 0; j < 4; ++j) {
            // A shared face keeps kNoPoint in its three slots, so no growth reaches it, and as a
            // seed it reaches only itself.
            if (e.faceShared[j] != 0) continue;
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t node = e.nodes[size_t(kTetrahedronFaces[j][k])];
                // Node numbers serve directly as point numbers. Corner 1 of face 2 in tetrahedron
                // 3 goes to slot 14 x 3 + 1 = 43; a node number beyond the coordinates leaves its
                // slot unjoined.
                if (node < mesh.nodeCoordinates.size()) facePoints_[(4 * t + j) * 3 + k] = node;
            }
        }
    }
    LinkPoints(mesh.nodeCoordinates.size());
}

// Lists the faces of each point in one array by counting. For faces {0,1,2} and {1,2,3} the
// offsets become 0, 1, 3, 5, 6 and the faces 0 | 0 1 | 0 1 | 1.
void SelectionIndex::LinkPoints(size_t points) {
    pointOffsets_.assign(points + 1, 0);
    for (uint32_t p : facePoints_)
        if (p != kNoPoint) ++pointOffsets_[size_t(p) + 1];
    for (size_t p = 0; p < points; ++p) pointOffsets_[p + 1] += pointOffsets_[p];
    pointFaces_.resize(pointOffsets_[points]);
    // A running write position per point; pointOffsets_ must stay intact for FacesAt. A face with
    // two corners at one point is listed twice there, which Reach absorbs once.
    std::vector<uint32_t> fill(pointOffsets_.begin(), pointOffsets_.end() - 1);
    for (size_t slot = 0; slot < facePoints_.size(); ++slot)
        if (const uint32_t p = facePoints_[slot]; p != kNoPoint) pointFaces_[fill[p]++] = uint32_t(slot / 3);
}

GroupChange GrowSurfaceSelection(Model& model, SelectionIndex& index, std::span<uint32_t> faceStates, uint32_t f,
                                 uint32_t s, int g, int mode) {
    if (!model.mesh) return GroupChange::Done;
    const GroupChange change = Grow(model, index, SurfaceFaces{model.mesh->facets}, faceStates, f, s, g, mode);
    if (change != GroupChange::Done || s == 0) return change;
    RegionRecord* region = model.panel.currentRegion > 0 ? Region(model, model.panel.currentRegion) : nullptr;
    // Only an area of exactly 0 is filled in, so a value already present survives later picks.
    if (region && region->area == 0.0) region->area = model.selectionGroups->groupArea[size_t(g)];
    return change;
}

GroupChange GrowFemSelection(Model& model, SelectionIndex& index, std::span<uint32_t> faceStates, uint32_t f,
                             uint32_t s, int g, int mode) {
    const int r = model.panel.currentRegion;
    RegionRecord* region = r >= 1 ? Region(model, r) : nullptr;
    // Checked before the growth, for deselection too, so that NoRegion means no face was touched.
    if (!region) return GroupChange::NoRegion;
    if (!model.mesh) return GroupChange::Done;
    const GroupChange change = Grow(model, index, TetrahedronFaces{model.mesh->tetrahedra}, faceStates, f, s, g, mode);
    // Unlike the surface case, each successful selection overwrites the region's area.
    if (change == GroupChange::Done && s != 0) region->area = model.selectionGroups->groupArea[size_t(g)];
    return change;
}

int GroupHolding(const SelectionGroups& groups, uint32_t f) {
    // Searches from the last group down; the + 1 includes the seed, and entries left over beyond
    // the count are not looked at.
    for (int g = groups.groupCount - 1; g >= 0; --g) {
        const auto& members = groups.groupMembers[size_t(g)];
        if (std::find(members.begin(), members.begin() + groups.groupMemberCount[size_t(g)] + 1, f) !=
            members.begin() + groups.groupMemberCount[size_t(g)] + 1)
            return g;
    }
    return -1;
}

GroupChange UpdateSelectionGroup(Model& model, SelectionIndex& index, std::span<uint32_t> faceStates, int mode,
                                 uint32_t f, uint32_t s, bool opened) {
    SelectionGroups& groups = *model.selectionGroups;
    const auto grow = [&](uint32_t state, int g) {
        return model.analysisKind == AnalysisKind::FiniteElement
                   ? GrowFemSelection(model, index, faceStates, f, state, g, mode)
                   : GrowSurfaceSelection(model, index, faceStates, f, state, g, mode);
    };
    if (s == 0) {
        // A face that took no selection leaves nothing to reset.
        if (opened) {
            // The opened group is the last one, so lowering the count drops it; max keeps an empty
            // list at 0.
            groups.groupCount = std::max(0, groups.groupCount - 1);
            return GroupChange::Done;
        }
        const int h = GroupHolding(groups, f);
        const GroupChange change = grow(0, h);
        // The group goes only after the faces were reset, so a refused growth keeps both. h may be
        // -1, in which case only faces are reset.
        if (change == GroupChange::Done && h >= 0) RemoveGroup(groups, h);
        return change;
    }
    // An opened pick with no groups at all gives -1 and so falls into the branch that adds one.
    int g = opened ? groups.groupCount - 1 : GroupHolding(groups, f);
    const bool added = g < 0;
    if (added) {
        // A typed face that no group holds starts one of its own.
        if (groups.groupCount >= kMaxSelectionGroups) return GroupChange::NoRoom;
        g = groups.groupCount++;
    }
    const GroupChange change = grow(s, g);
    // Takes back only a group added by this call; one opened by the pick stays counted when its
    // growth is refused.
    if (change != GroupChange::Done && added) --groups.groupCount;
    return change;
}

}  // namespace norvanta
