/*
 * Builds, sizes and serialises mesh elements and computes their areas and normals. One field list
 * drives both encoding and decoding, so the two directions cannot disagree on an offset. Facets
 * get their normal when they are made, while tetrahedra are appended with node indices alone;
 * their vertices must be filled in before the face functions are used, since those read
 * coordinates from the element and not from the mesh.
 */
#include "model/mesh.h"

#include <sys/mman.h>

#include <algorithm>
#include <string>

#include "model/bytes.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

// The visitor lists every field of the image with its offset, reserved bytes
// and the list links included, and checks at compile time that the in-memory
// type mirrors the image. Encoding and decoding walk the same list.
template <class R, class V>
void VisitMeshElementFields(R& record, V&& visit) {
    using T = MeshElement;
// The offset is checked against MeshElement itself, since R may be its const form. Moving or
// resizing a member therefore stops the build instead of silently changing the file format.
#define F(member, offset)                                  \
    static_assert(offsetof(T, member) == (offset));        \
    visit(record.member, size_t(offset))
    F(secondFluidFacet, 0); F(marked, 1); F(reserved2, 2); F(periodicMapped, 12);
    F(edgeMask, 13); F(noMagnetisation, 16); F(faceShared, 17); F(boundaryFlags, 21);
    F(reserved25, 25); F(links, 32); F(vertices, 48); F(normal, 144);
    F(reserved168, 168); F(referenceVertices, 264); F(reserved336, 336);
    F(faceNormals, 360); F(electricField, 456); F(flux, 480); F(curl, 504);
    F(faceAreas, 528); F(reserved560, 560); F(vertexVectors, 568); F(volume, 616);
    F(stress, 624); F(vonMises, 696); F(surfaceType, 704); F(ownerRegion, 708);
    F(vertexRegions, 712); F(faceRegions, 728); F(faceTypes, 744); F(nodes, 760);
    F(isTetrahedron, 776); F(reserved780, 780);
#undef F
}

// The using declaration keeps the inherited overloads visible, which the operator declared here
// would otherwise hide.
struct MeshElementEncoder : FieldEncoder {
    using FieldEncoder::operator();
    void operator()(const UnusedListLinks&, size_t offset) const {
        std::fill_n(image + offset, sizeof(UnusedListLinks), uint8_t(0));
    }
};

struct MeshElementDecoder : FieldDecoder {
    using FieldDecoder::operator();
    void operator()(UnusedListLinks&, size_t) const {}
};

}  // namespace

void EncodeMeshElement(const MeshElement& e, std::span<uint8_t, MeshElement::kImageSize> image) {
    VisitMeshElementFields(e, MeshElementEncoder{{image.data()}});
}

Status DecodeMeshElement(std::span<const uint8_t, MeshElement::kImageSize> image,
                         std::optional<uint32_t> nodeCount, MeshElement& e) {
    // Decoding goes into a local element, so a refused node index leaves the caller's element
    // untouched.
    MeshElement read;
    VisitMeshElementFields(read, MeshElementDecoder{{image.data()}});
    if (nodeCount) {
        // All four slots are checked, and the index equal to the count is already refused: with 10
        // nodes, 9 passes and 10 fails.
        for (uint32_t node : read.nodes)
            if (node >= *nodeCount)
                return Status::Fail("mesh element names node " + std::to_string(node) +
                                    " of a mesh with " + std::to_string(*nodeCount) + " nodes");
    }
    e = read;
    return Status::Ok();
}

// For p1 = (0,0,0), p2 = (1,0,0), p3 = (0,1,0) the normal is (0,1,0) x (1,0,0) = (0,0,-1).
// Swapping two vertices flips it. The reference vertices are set to the same positions, so a call
// also resets the facet's time-zero shape.
void SetTriangle(MeshElement& e, const Vec3& p1, const Vec3& p2, const Vec3& p3, uint32_t tag) {
    e.ownerRegion = int32_t(tag);
    e.vertices[0] = p1;
    e.vertices[1] = p2;
    e.vertices[2] = p3;
    e.referenceVertices = {p1, p2, p3};
    // Against the right-hand rule of the vertex order, as the view draws
    // facets with clockwise front faces.
    e.normal = VecNormalizeSafe(Cross(Minus(p3, p1), Minus(p2, p1)));
}

MeshElement& AppendTriangle(FemMesh& mesh, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                            uint32_t tag) {
    MeshElement& e = mesh.facets.emplace_back();
    SetTriangle(e, p1, p2, p3, tag);
    ++mesh.facetCount;
    return e;
}

void SizeElementList(std::vector<MeshElement>& list, size_t count) {
    list.reserve(count);
    // Large blocks come fresh from mmap, untouched until resize writes them.
    // The kernel zero-fills each page where it is first touched, so all
    // cores touch them first; resize then writes resident memory.
    constexpr size_t kHugePage = size_t(2) << 20, kPage = 4096;
    const size_t bytes = count * sizeof(MeshElement);
    // The list must be empty because the loop below writes zeros into its storage, which would
    // damage live elements. The size limit is 4 MiB, reached at 5,350 elements of 784 bytes; a
    // block that large holds at least one whole huge page wherever it starts.
    if (list.empty() && bytes >= 2 * kHugePage) {
        auto* storage = reinterpret_cast<unsigned char*>(list.data());
        // Rounds the start up and the end down to 2 MiB borders, so the advice stays inside this
        // block. A 6 MiB block starting at 3 MiB is advised from 4 to 8 MiB.
        const uintptr_t start = (reinterpret_cast<uintptr_t>(storage) + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(storage) + bytes) & ~(kHugePage - 1);
        // The result is ignored because the advice affects speed alone; without it the block
        // simply stays on ordinary pages.
        if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
        const int64_t pages = int64_t(bytes / kPage);
#pragma omp parallel for schedule(static)
        // One byte per 4 KiB step is enough to fault a page in. A partial step at the end is left
        // to resize.
        for (int64_t p = 0; p < pages; ++p) storage[size_t(p) * kPage] = 0;
    }
    list.resize(count);
}

MeshElement& AppendTetrahedron(FemMesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The other fields, vertices included, keep their zero defaults, and tetraCount is not raised
    // here.
    MeshElement& e = mesh.tetrahedra.emplace_back();
    e.nodes = {a, b, c, d};
    return e;
}

namespace {

double TriangleArea(const Vec3& a, const Vec3& b, const Vec3& c) {
    return 0.5 * VecLength(Cross(Minus(b, a), Minus(c, a)));
}

}  // namespace

double FacetArea(const MeshElement& facet) {
    const auto& v = facet.vertices;
    return TriangleArea(v[0], v[1], v[2]);
}

// Computed afresh from the vertices, so it does not depend on SetTetrahedronFaces having filled
// faceAreas. f must be 0..3.
double TetrahedronFaceArea(const MeshElement& t, int f) {
    const auto& corners = kTetrahedronFaces[size_t(f)];
    return TriangleArea(t.vertices[size_t(corners[0])], t.vertices[size_t(corners[1])], t.vertices[size_t(corners[2])]);
}

void SetTetrahedronFaces(MeshElement& tetrahedron) {
    const auto& v = tetrahedron.vertices;
    for (size_t k = 0; k < kTetrahedronFaces.size(); ++k) {
        const auto& [p, q, r] = kTetrahedronFaces[k];
        Vec3 f = Cross(Minus(v[q], v[p]), Minus(v[r], v[p]));
        double length = VecLength(f);
        tetrahedron.faceAreas[k] = length / 2;
        // A face of zero area has no direction to normalise. With vertices at the origin and the
        // unit points on x, y and z, face 0 gives F = (0,0,1), hence area 0.5 and a normal towards
        // vertex 3.
        tetrahedron.faceNormals[k] = length > 0 ? VecNormalize(f) : Vec3{};
    }
}

}  // namespace norvanta
