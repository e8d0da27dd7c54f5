// The one solve of the global systems: Eigen's simplicial LDL^T as the
// reference, and a dense inverse for tests.
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <cmath>
#include <new>
#include <string>

#include "fem/matrix.h"
#include "fem/sparse_system.h"

namespace norvanta {
namespace {

// A pivot of at most this fraction of its starting diagonal entry marks a
// singular system: held bodies stay far above it, floating ones at rounding.
constexpr double kLeastPivotRatio = 1e-10;

Status SolveReference(const SymmetricMatrix& a, std::span<const double> rhs, std::vector<double>& x) {
    using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int64_t>;
    // Rows of the upper triangle are the columns of the lower one.
    const Eigen::Map<const SparseMatrix> lower(a.size, a.size, int64_t(a.values.size()), a.rowStart.data(),
                                               a.columns.data(), a.values.data());
    Eigen::SimplicialLDLT<SparseMatrix, Eigen::Lower> ldlt(lower);
    if (ldlt.info() != Eigen::Success) return Status::Fail("the system could not be factorised");
    Eigen::VectorXd diagonal(a.size);
    for (int32_t i = 0; i < a.size; ++i) diagonal[i] = a.values[size_t(a.rowStart[size_t(i)])];
    const Eigen::VectorXd startingPivots = ldlt.permutationP() * diagonal;
    const Eigen::VectorXd pivots = ldlt.vectorD();
    for (int32_t k = 0; k < a.size; ++k)
        if (!(std::isfinite(pivots[k]) && pivots[k] > kLeastPivotRatio * startingPivots[k]))
            return Status::Fail("the system is singular: some part of the mesh can move freely");
    const Eigen::Map<const Eigen::VectorXd> b(rhs.data(), a.size);
    const Eigen::VectorXd solution = ldlt.solve(b);
    x.assign(solution.data(), solution.data() + a.size);
    return Status::Ok();
}

// The dense inverse holds two n x n matrices; beyond this it would not fit.
constexpr int32_t kLargestDenseSystem = 20000;

Status SolveDense(const SymmetricMatrix& a, std::span<const double> rhs, std::vector<double>& x) {
    if (a.size > kLargestDenseSystem) return Status::Fail("the system is too large for the dense solve");
    Matrix k(a.size, a.size, 0.0);
    for (int32_t i = 0; i < a.size; ++i)
        for (int64_t e = a.rowStart[size_t(i)]; e < a.rowStart[size_t(i) + 1]; ++e) {
            const int32_t j = int32_t(a.columns[size_t(e)]);
            k.At(i, j) = a.values[size_t(e)];
            k.At(j, i) = a.values[size_t(e)];
        }
    const std::unique_ptr<Matrix> inverse = k.Inverse();
    x.assign(size_t(a.size), 0.0);
    for (int32_t i = 0; i < a.size; ++i) {
        double sum = 0.0;
        for (int32_t j = 0; j < a.size; ++j) sum += inverse->At(i, j) * rhs[size_t(j)];
        x[size_t(i)] = sum;
    }
    return Status::Ok();
}

}  // namespace

Status SolveSymmetric(const SymmetricMatrix& a, std::span<const double> rhs, SolverPath path,
                      std::vector<double>& x) {
    if (a.size == 0) {
        x.clear();
        return Status::Ok();
    }
    if (path == SolverPath::Automatic) path = SolverPath::Reference;
    try {
        switch (path) {
            case SolverPath::Reference: return SolveReference(a, rhs, x);
            case SolverPath::Dense: return SolveDense(a, rhs, x);
            case SolverPath::Automatic: break;
        }
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory to solve the system");
    }
    return Status::Fail("no solver path was chosen");
}

}  // namespace norvanta
