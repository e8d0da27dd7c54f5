// The one solve of the global systems: sequential MUMPS as the fast path,
// Eigen's simplicial LDL^T as the reference, and a dense inverse for tests.
#include <dmumps_c.h>

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <cmath>
#include <new>
#include <string>

#include "fem/matrix.h"
#include "fem/sparse_system.h"

namespace norvanta {
namespace {

// Below this many unknowns the reference factorises faster than MUMPS sets up.
constexpr int32_t kSmallSystem = 5000;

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

class MumpsInstance {
public:
    MumpsInstance() {
        id_.sym = 2;  // symmetric, not assumed definite: null pivots are then found
        id_.par = 1;
        id_.comm_fortran = -987654;  // the sequential library's only communicator
        Run(-1);
        started_ = id_.infog[0] >= 0;
    }
    ~MumpsInstance() {
        if (started_) Run(-2);
    }
    MumpsInstance(const MumpsInstance&) = delete;
    MumpsInstance& operator=(const MumpsInstance&) = delete;

    bool started() const { return started_; }
    DMUMPS_STRUC_C& id() { return id_; }
    void Run(int job) {
        id_.job = job;
        dmumps_c(&id_);
    }

private:
    DMUMPS_STRUC_C id_{};
    bool started_ = false;
};

// ICNTL(k) and INFOG(k) as the MUMPS manual numbers them.
int& Icntl(DMUMPS_STRUC_C& id, int k) { return id.icntl[k - 1]; }
int Infog(const DMUMPS_STRUC_C& id, int k) { return id.infog[k - 1]; }

Status MumpsFailure(const DMUMPS_STRUC_C& id) {
    const int error = Infog(id, 1);
    if (error == -10) return Status::Fail("the system is singular: some part of the mesh can move freely");
    if (error == -7 || error == -8 || error == -9 || error == -11 || error == -13 || error == -14 ||
        error == -15 || error == -17 || error == -19 || error == -20 || error == -51)
        return Status::Fail("not enough memory to factorise the system");
    return Status::Fail("the sparse solver failed with MUMPS error " + std::to_string(error) + " (" +
                        std::to_string(Infog(id, 2)) + ")");
}

Status SolveFast(const SymmetricMatrix& a, std::span<const double> rhs, std::vector<double>& x) {
    std::vector<int> rows(a.values.size()), cols(a.values.size());
    for (int32_t i = 0; i < a.size; ++i)
        for (int64_t k = a.rowStart[size_t(i)]; k < a.rowStart[size_t(i) + 1]; ++k) {
            rows[size_t(k)] = i + 1;
            cols[size_t(k)] = int(a.columns[size_t(k)]) + 1;
        }
    std::vector<double> values(a.values), solution(rhs.begin(), rhs.end());
    MumpsInstance mumps;
    if (!mumps.started()) return MumpsFailure(mumps.id());
    DMUMPS_STRUC_C& id = mumps.id();
    Icntl(id, 1) = -1;  // no messages
    Icntl(id, 2) = -1;
    Icntl(id, 3) = -1;
    Icntl(id, 4) = 0;
    Icntl(id, 7) = 7;    // MUMPS chooses the ordering
    Icntl(id, 14) = 50;  // working space margin, percent
    Icntl(id, 24) = 1;   // detect null pivots
    id.cntl[3 - 1] = 1e-10;
    id.n = a.size;
    id.nnz = int64_t(values.size());
    id.irn = rows.data();
    id.jcn = cols.data();
    id.a = values.data();
    id.rhs = solution.data();
    mumps.Run(6);  // analyse, factorise, solve
    // -9: the working space estimated in the analysis was too small.
    for (int retry = 0; retry < 3 && Infog(id, 1) == -9; ++retry) {
        Icntl(id, 14) *= 2;
        solution.assign(rhs.begin(), rhs.end());
        mumps.Run(5);  // factorise, solve
    }
    if (Infog(id, 1) < 0) return MumpsFailure(id);
    if (Infog(id, 28) > 0 || Infog(id, 12) > 0)
        return Status::Fail("the system is singular: some part of the mesh can move freely");
    x = std::move(solution);
    return Status::Ok();
}

// The dense inverse holds three n x n matrices at once; it serves as a
// cross-check of small systems only, and must not exhaust memory.
constexpr int32_t kLargestDenseSystem = 4000;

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
    if (path == SolverPath::Automatic) path = a.size < kSmallSystem ? SolverPath::Reference : SolverPath::Fast;
    try {
        switch (path) {
            case SolverPath::Fast: return SolveFast(a, rhs, x);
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
