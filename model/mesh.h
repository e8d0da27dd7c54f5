#pragma once
// The imported geometry: surface facets of a fluid model and tetrahedra with
// their nodes of an engineering model. A MeshElement's byte image is a file
// format (little-endian, every gap kept); the in-memory type mirrors it and
// keeps reserved bytes so that what was read comes back unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/status.h"
#include "model/vec.h"

namespace norvanta {

// The image holds two list links at bytes 32..47. Elements live in
// containers here, so the slots carry nothing: they are written as zero and
// what a file holds there is ignored.
struct UnusedListLinks {
    uint8_t bytes[16]{};
};

struct MeshElement {
    static constexpr size_t kImageSize = 784;

    uint8_t secondFluidFacet{};
    uint8_t marked{};
    uint8_t reserved2[10]{};
    uint8_t periodicMapped{};
    std::array<uint8_t, 3> edgeMask{};
    uint8_t noMagnetisation{};
    std::array<uint8_t, 4> faceShared{};  // 1: shared with another tetrahedron
    // Triangle: per edge, carries boundary values. Tetrahedron: per node, on an
    // exposed face of type 0. Reach the flags by the name that fits the element.
    std::array<uint8_t, 4> boundaryFlags{};
    uint8_t reserved25[7]{};
    UnusedListLinks links{};
    std::array<Vec3, 4> vertices{};  // m
    Vec3 normal{};
    uint8_t reserved168[96]{};
    std::array<Vec3, 3> referenceVertices{};  // facet vertices at time zero
    uint8_t reserved336[24]{};
    std::array<Vec3, 4> faceNormals{};
    Vec3 electricField{};
    Vec3 flux{};
    Vec3 curl{};
    std::array<double, 4> faceAreas{};
    uint8_t reserved560[8]{};
    // Triangle: [0][v] and [1][v] are the x and y of vertex v's in-plane vector.
    std::array<std::array<double, 3>, 2> vertexVectors{};
    double volume{};
    std::array<double, 9> stress{};  // row-major xx, xy, xz, yx, ..., zz
    double vonMises{};
    int32_t surfaceType{};  // a SurfaceType value
    // Region references are resolved through Region(), which answers null for
    // one that does not exist; -100 (no current region) can be stored.
    int32_t ownerRegion{};
    std::array<int32_t, 4> vertexRegions{};
    std::array<int32_t, 4> faceRegions{};
    std::array<int32_t, 4> faceTypes{};  // 200: applied load face
    std::array<uint32_t, 4> nodes{};  // 0-based indices into the mesh's node arrays
    int32_t isTetrahedron{};
    uint8_t reserved780[4]{};

    std::array<uint8_t, 4>& boundaryEdge() { return boundaryFlags; }
    const std::array<uint8_t, 4>& boundaryEdge() const { return boundaryFlags; }
    std::array<uint8_t, 4>& freeFaceNodes() { return boundaryFlags; }
    const std::array<uint8_t, 4>& freeFaceNodes() const { return boundaryFlags; }
};
static_assert(sizeof(MeshElement) == MeshElement::kImageSize);

// Face k of a tetrahedron, as positions in MeshElement.vertices and .nodes,
// oriented so that (V1 - V0) x (V2 - V0) points into a positively oriented
// tetrahedron. As sets: face 0 has vertices 0, 1, 2; face 1 has 1, 2, 3;
// face 2 has 0, 1, 3; face 3 has 0, 2, 3.
constexpr std::array<std::array<int, 3>, 4> kTetrahedronFaces = {{
    {0, 1, 2}, {2, 1, 3}, {0, 3, 1}, {0, 2, 3}}};

constexpr int kMaxNodeContributions = 100;

struct FemNode {
    uint8_t fixed{};    // the node's potential or temperature is prescribed
    // The node's displacement is prescribed. The structural problem keeps its
    // own flag, so that neither set-up undoes the other's.
    uint8_t displacementFixed{};
    uint8_t surface{};  // on the surface (3D) or updated in the current sweep (2D)
    uint8_t loaded{};
    Vec3 vectorPotential{};
    Vec3 magneticField{};
    std::array<double, 2> potentialGradient{};
    Vec3 conductionCurrent{};
    std::array<Vec3, kMaxNodeContributions> contributionPositions{};
    std::array<Vec3, kMaxNodeContributions> contributionNormals{};
    std::array<double, kMaxNodeContributions> contributionValues{};
    Vec3 prescribedDisplacement{};
    double potential{};
    double solution{};
    Vec3 displacement{};  // the load, then the displacement
    Vec3 loadCopy{};
    double vonMises{};  // mean over the elements at the node
    double temperature{};
    uint32_t contributionCount{};
};

// Both lists keep file order: the first element read is the front.
struct FemMesh {
    std::vector<MeshElement> facets;
    std::vector<MeshElement> tetrahedra;
    std::vector<Vec3> nodeCoordinates;  // m
    std::vector<FemNode> nodes;
    int32_t tetraCount = 0;
    int32_t facetCount = 0;
    int32_t nodeCount = 0;
};

// Codec. nodeCount is the length of the node arrays that the element's node
// slots index, or nullopt for a fluid model's surface, whose facets index no
// nodes and keep their node slots as stored. The decoder refuses a node slot
// outside 0..nodeCount-1 and then leaves the element unchanged.
void EncodeMeshElement(const MeshElement& e, std::span<uint8_t, MeshElement::kImageSize> image);
Status DecodeMeshElement(std::span<const uint8_t, MeshElement::kImageSize> image,
                         std::optional<uint32_t> nodeCount, MeshElement& e);

// Appends a facet owned by region tag to the facet list and counts it. Its
// normal is (P3 - P1) x (P2 - P1), normalised with VecNormalizeSafe. The
// reference stays valid until the next append to the same list.
MeshElement& AppendTriangle(FemMesh& mesh, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                            uint32_t tag);
// Makes e the facet that AppendTriangle would append, without counting it.
void SetTriangle(MeshElement& e, const Vec3& p1, const Vec3& p2, const Vec3& p3, uint32_t tag);

// Sizes an empty element list to count value-initialised elements in one
// go, on transparent huge pages where the kernel offers them: a large body's
// records are then faulted in a few hundred times instead of 200,000.
void SizeElementList(std::vector<MeshElement>& list, size_t count);

// Appends a tetrahedron on nodes (a, b, c, d) to the tetrahedron list; the
// caller counts it. The reference stays valid until the next append.
MeshElement& AppendTetrahedron(FemMesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// Half the cross product of two edges of a facet, or of tetrahedron face f.
double FacetArea(const MeshElement& facet);
double TetrahedronFaceArea(const MeshElement& tetrahedron, int f);

// Face normals and areas from MeshElement.vertices along kTetrahedronFaces:
// area |F| / 2, normal F / |F|, and a zero normal for a face of zero area.
void SetTetrahedronFaces(MeshElement& tetrahedron);

}  // namespace norvanta
