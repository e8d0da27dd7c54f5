#include "files/shared_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "files/data.h"
#include "model/model.h"
#include "tests/files/import_helpers.h"

namespace norvanta {
namespace {

using import_test::FaceVertices;
using Nodes = std::array<uint32_t, 4>;
using Triple = std::array<uint32_t, 3>;

Triple FaceNodes(const MeshElement& t, int k) {
    const auto v = FaceVertices(k);
    return {t.nodes[size_t(v[0])], t.nodes[size_t(v[1])], t.nodes[size_t(v[2])]};
}

// The search as first stated: every pair t before u; each face (p, q, r) of t
// is matched by a face of u listed (q, p, r), (r, q, p) or (p, r, q).
void PairwiseSharedFaces(std::vector<MeshElement>& tets) {
    for (size_t t = 0; t < tets.size(); ++t)
        for (size_t u = t + 1; u < tets.size(); ++u)
            for (int f = 0; f < 4; ++f) {
                const auto [p, q, r] = FaceNodes(tets[t], f);
                for (int g = 0; g < 4; ++g) {
                    const Triple other = FaceNodes(tets[u], g);
                    if (other == Triple{q, p, r} || other == Triple{r, q, p} || other == Triple{p, r, q}) {
                        tets[t].faceShared[size_t(f)] = 1;
                        tets[u].faceShared[size_t(g)] = 1;
                        break;
                    }
                }
            }
}

std::vector<MeshElement> Elements(const std::vector<Nodes>& nodes) {
    std::vector<MeshElement> tets(nodes.size());
    for (size_t t = 0; t < nodes.size(); ++t) tets[t].nodes = nodes[t];
    return tets;
}

void ExpectSameFlagsAsPairwise(const std::vector<Nodes>& nodes, const std::string& what) {
    std::vector<MeshElement> fast = Elements(nodes), reference = Elements(nodes);
    MarkSharedFaces(fast);
    PairwiseSharedFaces(reference);
    for (size_t t = 0; t < nodes.size(); ++t)
        ASSERT_EQ(fast[t].faceShared, reference[t].faceShared) << what << ", tetrahedron " << t;
}

Nodes Flipped(Nodes n) {
    std::swap(n[0], n[1]);
    return n;
}

TEST(SharedFaces, CopiesOfOneTetrahedron) {
    const Nodes tet{0, 1, 2, 3};
    struct Case {
        const char* name;
        std::vector<Nodes> nodes;
        std::vector<std::array<uint8_t, 4>> shared;
    };
    const Case cases[] = {
        // Every face of a mirrored copy is the original face reversed.
        {"mirrored copy", {tet, Flipped(tet)}, {{1, 1, 1, 1}, {1, 1, 1, 1}}},
        {"mirrored by another odd permutation", {tet, {0, 3, 2, 1}}, {{1, 1, 1, 1}, {1, 1, 1, 1}}},
        // An exact copy, or one renumbered by an even permutation, lists every
        // face in the same cyclic order: nothing matches.
        {"exact copy", {tet, tet}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"copy by an even permutation", {tet, {1, 2, 0, 3}}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"exact copy and a mirrored one", {tet, tet, Flipped(tet)}, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<MeshElement> tets = Elements(c.nodes);
        MarkSharedFaces(tets);
        for (size_t t = 0; t < tets.size(); ++t) EXPECT_EQ(tets[t].faceShared, c.shared[t]) << c.name << " " << t;
        ExpectSameFlagsAsPairwise(c.nodes, c.name);
    }
}

// Few nodes and many tetrahedra: most faces have several candidates, in both
// orientations, and exact and mirrored duplicates are common.
TEST(SharedFaces, RandomDenseMeshesMatchThePairwiseSearch) {
    std::mt19937 random(12345);
    for (int trial = 0; trial < 300; ++trial) {
        const uint32_t pool = 4 + uint32_t(trial % 5);
        const size_t count = 2 + size_t(trial % 23);
        std::vector<uint32_t> ids(pool);
        for (uint32_t i = 0; i < pool; ++i) ids[i] = i;
        std::vector<Nodes> nodes;
        for (size_t t = 0; t < count; ++t) {
            std::shuffle(ids.begin(), ids.end(), random);
            nodes.push_back({ids[0], ids[1], ids[2], ids[3]});
        }
        ExpectSameFlagsAsPairwise(nodes, "trial " + std::to_string(trial));
    }
}

// Tetrahedra with repeated nodes: a face with a repeated node matches every
// listing of the same nodes, and an earlier tetrahedron marks only the first
// such face of a later one.
TEST(SharedFaces, RandomDegenerateTetrahedraMatchThePairwiseSearch) {
    std::mt19937 random(777);
    for (int trial = 0; trial < 300; ++trial) {
        std::uniform_int_distribution<uint32_t> node(0, 2 + uint32_t(trial % 4));
        const size_t count = 2 + size_t(trial % 17);
        std::vector<Nodes> nodes;
        for (size_t t = 0; t < count; ++t) nodes.push_back({node(random), node(random), node(random), node(random)});
        ExpectSameFlagsAsPairwise(nodes, "trial " + std::to_string(trial));
    }
}

TEST(SharedFaces, GmshBoxWithFlippedAndDuplicatedTetrahedraMatchesThePairwiseSearch) {
    Model model;
    Data data;
    ASSERT_TRUE(data.ImportMsh(model, import_test::DataPath("box_tetra.msh")));
    std::vector<Nodes> box;
    for (const MeshElement& t : model.mesh->tetrahedra) box.push_back(t.nodes);
    ExpectSameFlagsAsPairwise(box, "box as read");

    std::vector<Nodes> changed;
    for (size_t t = 0; t < box.size(); ++t) {
        changed.push_back(t % 7 == 3 ? Flipped(box[t]) : box[t]);
        if (t % 11 == 5) changed.push_back(box[t]);
        if (t % 13 == 8) changed.push_back(Flipped(box[t]));
    }
    std::shuffle(changed.begin(), changed.end(), std::mt19937(7));
    ExpectSameFlagsAsPairwise(changed, "box with flipped and duplicated tetrahedra");
}

}  // namespace
}  // namespace norvanta
