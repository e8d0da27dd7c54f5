#pragma once
// The global systems of the finite-element solves: unknowns numbered over the
// free degrees of freedom of the nodes that lie in an element, a sparse
// symmetric matrix over them, and the one solve function both solvers use.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model/status.h"

namespace norvanta {

// Which solver factorises the system: Fast is sequential MUMPS, Reference
// Eigen's simplicial LDL^T, and Automatic the reference for small systems
// and the fast path otherwise. Dense inverts the matrix with Matrix::Inverse
// and serves the tests as an independent cross-check.
enum class SolverPath { Automatic, Fast, Reference, Dense };

// Degree of freedom (node, component) at node * perNode + component.
struct DofNumbering {
    int32_t perNode = 1;
    std::vector<int32_t> unknownOf;  // -1: fixed, or the node lies in no element
    int32_t unknownCount = 0;
};

// Numbers, in node order, the degrees of freedom of the nodes in an element
// that are not fixed. Fails when the count exceeds 32-bit indices.
Status NumberUnknowns(std::span<const uint8_t> inElement, std::span<const uint8_t> fixed,
                      int32_t perNode, DofNumbering& numbering);

// Upper triangle of a symmetric matrix, rows compressed: row i holds the
// columns j >= i in ascending order.
struct SymmetricMatrix {
    int32_t size = 0;
    std::vector<int64_t> rowStart;
    std::vector<int64_t> columns;
    std::vector<double> values;

    // Adds v at (i, j) and, by symmetry, (j, i); the entry must be in the pattern.
    void Add(int32_t i, int32_t j, double v);
};

struct LinearSystem {
    SymmetricMatrix matrix;
    std::vector<double> rhs;
};

// The pattern of the given four-node elements over the numbered unknowns,
// with zero values and a zero right-hand side. Allocation failures are
// returned, not thrown.
Status BuildSystem(std::span<const std::array<uint32_t, 4>> elements, int32_t nodeCount,
                   const DofNumbering& numbering, LinearSystem& system);

// Adds an element matrix (row-major, 4 * perNode square, local unknown
// a * perNode + c) to the rows of the free unknowns; the columns of fixed
// ones move to the right-hand side with their values from `fixedValues`
// (indexed like DofNumbering.unknownOf).
void AddElementMatrix(LinearSystem& system, const DofNumbering& numbering,
                      const std::array<uint32_t, 4>& nodes, std::span<const double> element,
                      std::span<const double> fixedValues);

// Solves a symmetric positive definite system. A singular or indefinite
// matrix fails with a reason, as does a solver that runs out of memory.
Status SolveSymmetric(const SymmetricMatrix& a, std::span<const double> rhs, SolverPath path,
                      std::vector<double>& x);

}  // namespace norvanta
