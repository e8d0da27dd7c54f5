#pragma once
// Selection groups grown from a picked face over the connected faces that
// share its orientation: surface triangles of a fluid model, joined where a
// vertex has exactly the same coordinates, and exposed tetrahedron faces of
// an engineering model, joined by a node. The face states are the 3D view's,
// one per face ordinal (triangle index, or 4 x tetrahedron + local face).
#include <cstdint>
#include <span>
#include <vector>

#include "model/model.h"

namespace norvanta {

// Which faces touch which point, built once per mesh: a growth then visits
// only the faces around the ones it absorbed.
class SelectionIndex {
public:
    // Builds the index of the model's mesh unless it holds that mesh already.
    void Prepare(const Model& model);
    // Forgets the mesh, so that the next Prepare builds again.
    void Reset();

    static constexpr uint32_t kNoPoint = 0xFFFFFFFF;
    // The three points of a face ordinal (kNoPoint for a corner that joins
    // nothing) and the face ordinals around a point.
    std::span<const uint32_t> PointsOf(uint32_t face) const {
        return std::span<const uint32_t>(facePoints_).subspan(size_t(face) * 3, 3);
    }
    std::span<const uint32_t> FacesAt(uint32_t point) const {
        return std::span<const uint32_t>(pointFaces_).subspan(pointOffsets_[point],
                                                               pointOffsets_[point + 1] - pointOffsets_[point]);
    }
    size_t faceCount() const { return facePoints_.size() / 3; }
    size_t pointCount() const { return pointOffsets_.empty() ? 0 : pointOffsets_.size() - 1; }

private:
    void BuildTriangles(const FemMesh& mesh);
    void BuildTetrahedronFaces(const FemMesh& mesh);
    void LinkPoints(size_t points);

    const FemMesh* mesh_ = nullptr;
    AnalysisKind kind_{};
    size_t facets_ = 0, tetrahedra_ = 0;
    std::vector<uint32_t> facePoints_;
    std::vector<uint32_t> pointOffsets_, pointFaces_;
};

// What became of a pick's group.
enum class GroupChange {
    Done,
    GroupFull,  // the group would exceed kMaxGroupMembers faces: nothing changed
    NoRoom,     // a new group was needed beyond kMaxSelectionGroups: nothing changed
    NoRegion,   // an engineering model without a valid current region: nothing changed
};

// The picked face f has taken state s (its type already changed); opened
// tells that the pick opened group groupCount - 1 for it. Selecting grows
// the group that holds f (the last one if several do) in place, or the
// opened one; deselecting removes that group, later groups moving down, and
// resets the faces the growth reaches. A group opened for a face that ends
// unselected is closed again.
GroupChange UpdateSelectionGroup(Model& model, SelectionIndex& index, std::span<uint32_t> faceStates, int mode,
                                 uint32_t f, uint32_t s, bool opened);

// The growth from triangle f with state s into group g (s = 0: the faces
// reached are reset and no group changes). Absorbed faces take f's type and
// state s; with s set, group g is restarted with f and the area of the
// current region, when it is 0, becomes the group's area.
GroupChange GrowSurfaceSelection(Model& model, SelectionIndex& index, std::span<uint32_t> faceStates, uint32_t f,
                                 uint32_t s, int g, int mode);
// The same over exposed tetrahedron faces, from face ordinal f; the current
// region must be 1..regionCount-1 and takes the group's area.
GroupChange GrowFemSelection(Model& model, SelectionIndex& index, std::span<uint32_t> faceStates, uint32_t f,
                             uint32_t s, int g, int mode);

// The last group whose members include face ordinal f, or -1.
int GroupHolding(const SelectionGroups& groups, uint32_t f);

}  // namespace norvanta
