/*
 * Assembles small Laplace systems on a bar and checks that the sparse symmetric solver either
 * solves them or reports them as singular. The unknowns have to be numbered before the matrix is
 * built, and the matrix built before element contributions are added. An accepted solution is
 * multiplied back and compared with the right side, so no reference solution is needed.
 */
#include "fem/sparse_system.h"

#include <gtest/gtest.h>

#include "fem_support.h"
#include "model/vec_ops.h"

namespace norvanta {
namespace {

// The Laplace system of a structured bar with the given nodes held at 0,
// and a unit source at the far end.
LinearSystem BarLaplacian(const std::vector<uint32_t>& held, DofNumbering& numbering) {
    const fem_test::MeshSource bar = fem_test::StructuredBox({12, 2, 2}, {12, 2, 2});
    std::vector<uint8_t> inElement(bar.nodes.size(), 1), fixed(bar.nodes.size(), 0);
    for (uint32_t n : held) fixed[n] = 1;
    EXPECT_TRUE(NumberUnknowns(inElement, fixed, 1, numbering).ok());
    LinearSystem system;
    EXPECT_TRUE(BuildSystem(bar.tetrahedra, int32_t(bar.nodes.size()), numbering, system).ok());
    const std::vector<double> fixedValues(bar.nodes.size(), 0.0);
    for (const auto& t : bar.tetrahedra) {
        const TetrahedronGeometry g = GeometryOf({bar.nodes[t[0]], bar.nodes[t[1]], bar.nodes[t[2]], bar.nodes[t[3]]});
        std::array<double, 16> element;
        for (size_t a = 0; a < 4; ++a)
            for (size_t b = 0; b < 4; ++b) element[a * 4 + b] = Dot(g.gradients[a], g.gradients[b]) * g.volume;
        AddElementMatrix(system, numbering, t, element, fixedValues);
    }
    system.rhs.back() = 1.0;
    return system;
}

struct HoldCase {
    const char* name;
    std::vector<uint32_t> held;
    bool solvable;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

// Without a held node, adding a constant to a solution changes nothing, so the matrix is singular;
// one held node removes that freedom. The bar has 13 nodes along x, so the end face x = 0 consists
// of the multiples of 13 up to 104.
const HoldCase kHolds[] = {
    {"held by nothing", {}, false},
    {"held at one node", {0}, true},
    {"held at one end face", {0, 13, 26, 39, 52, 65, 78, 91, 104}, true},
};

class SymmetricSolve : public testing::TestWithParam<HoldCase> {};

TEST_P(SymmetricSolve, RefusesASingularSystem) {
    for (SolverPath path : {SolverPath::Reference, SolverPath::Fast}) {
        DofNumbering numbering;
        const LinearSystem system = BarLaplacian(GetParam().held, numbering);
        std::vector<double> x;
        const Status s = SolveSymmetric(system.matrix, system.rhs, path, x);
        EXPECT_EQ(s.ok(), GetParam().solvable) << s.reason();
        if (!s.ok()) {
            EXPECT_NE(s.reason().find("singular"), std::string::npos) << s.reason();
            continue;
        }
        // The residual of the symmetric product with the upper triangle.
        std::vector<double> ax(x.size(), 0.0);
        const SymmetricMatrix& a = system.matrix;
        for (int32_t i = 0; i < a.size; ++i)
            for (int64_t e = a.rowStart[size_t(i)]; e < a.rowStart[size_t(i) + 1]; ++e) {
                const size_t j = size_t(a.columns[size_t(e)]);
                ax[size_t(i)] += a.values[size_t(e)] * x[j];
                // Only the upper triangle is stored, so an off-diagonal entry also acts for its
                // mirror image; the diagonal must count once.
                if (j != size_t(i)) ax[j] += a.values[size_t(e)] * x[size_t(i)];
            }
        for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(ax[i], system.rhs[i], 1e-10);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SymmetricSolve, testing::ValuesIn(kHolds), fem_test::CaseName);

}  // namespace
}  // namespace norvanta
