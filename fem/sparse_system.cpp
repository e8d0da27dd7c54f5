/*
 * Turns four-node elements with some fixed nodes into one sparse symmetric linear system.
 * NumberUnknowns gives each free degree of freedom an index, BuildSystem lays out the
 * upper-triangle pattern from that numbering, and AddElementMatrix then sums element matrices into
 * it through SymmetricMatrix::Add. The calls must come in that order and share one numbering,
 * because Add searches the pattern and does not extend it. Fixed degrees of freedom have no row or
 * column and act through the right-hand side alone.
 */
#include "fem/sparse_system.h"

#include <algorithm>
#include <limits>
#include <new>

namespace norvanta {

Status NumberUnknowns(std::span<const uint8_t> inElement, std::span<const uint8_t> fixed,
                      int32_t perNode, DofNumbering& numbering) {
    try {
        numbering.perNode = perNode;
        numbering.unknownOf.assign(inElement.size() * size_t(perNode), -1);
        int64_t count = 0;
        for (size_t n = 0; n < inElement.size(); ++n) {
            if (!inElement[n] || fixed[n]) continue;
            for (int32_t c = 0; c < perNode; ++c)
                numbering.unknownOf[n * size_t(perNode) + size_t(c)] = int32_t(count++);
            // Tested after each node, so the next node's perNode indices still fit in int32_t when
            // the loop above casts them.
            if (count > std::numeric_limits<int32_t>::max() - perNode)
                return Status::Fail("the mesh has more unknowns than the solver can index");
        }
        numbering.unknownCount = int32_t(count);
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory to number the unknowns");
    }
    return Status::Ok();
}

// The binary search needs ascending columns within the row and does not test for a match: a pair
// outside the pattern would land on some other entry or past the end.
void SymmetricMatrix::Add(int32_t i, int32_t j, double v) {
    if (i > j) std::swap(i, j);
    const auto first = columns.begin() + rowStart[size_t(i)];
    const auto last = columns.begin() + rowStart[size_t(i) + 1];
    values[size_t(std::lower_bound(first, last, int64_t(j)) - columns.begin())] += v;
}

Status BuildSystem(std::span<const std::array<uint32_t, 4>> elements, int32_t nodeCount,
                   const DofNumbering& numbering, LinearSystem& system) {
    try {
        // Neighbours of each node at the node level, then expanded per unknown:
        // unknowns follow node order, so a row's columns come out ascending.
        std::vector<std::vector<uint32_t>> neighbours(static_cast<size_t>(nodeCount));
        for (const auto& e : elements)
            for (uint32_t i : e)
                for (uint32_t j : e)
                    if (j >= i) neighbours[i].push_back(j);
        // Nodes that share several elements were pushed once per element; sorting and removing the
        // repeats leaves one ascending entry each.
        for (auto& list : neighbours) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        const int32_t perNode = numbering.perNode;
        SymmetricMatrix& a = system.matrix;
        a.size = numbering.unknownCount;
        a.rowStart.assign(size_t(a.size) + 1, 0);
        a.columns.clear();
        for (size_t i = 0; i < neighbours.size(); ++i)
            for (int32_t c = 0; c < perNode; ++c) {
                const int32_t row = numbering.unknownOf[i * size_t(perNode) + size_t(c)];
                if (row < 0) continue;
                for (uint32_t j : neighbours[i])
                    for (int32_t d = 0; d < perNode; ++d) {
                        const int32_t col = numbering.unknownOf[size_t(j) * size_t(perNode) + size_t(d)];
                        // Drops fixed columns, whose -1 is below any row, and the lower triangle
                        // inside a node's own block. With node 0 fixed, connected nodes 1 and 2
                        // free and perNode 3, row 1 keeps columns 1 to 5.
                        if (col >= row) a.columns.push_back(col);
                    }
                a.rowStart[size_t(row) + 1] = int64_t(a.columns.size());
            }
        a.values.assign(a.columns.size(), 0.0);
        system.rhs.assign(size_t(a.size), 0.0);
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory to assemble the system");
    }
    return Status::Ok();
}

void AddElementMatrix(LinearSystem& system, const DofNumbering& numbering,
                      const std::array<uint32_t, 4>& nodes, std::span<const double> element,
                      std::span<const double> fixedValues) {
    const size_t perNode = size_t(numbering.perNode), size = 4 * perNode;
    // With perNode 3, local index 7 is component 1 of corner 2.
    auto dof = [&](size_t local) { return size_t(nodes[local / perNode]) * perNode + local % perNode; };
    for (size_t r = 0; r < size; ++r) {
        const int32_t row = numbering.unknownOf[dof(r)];
        if (row < 0) continue;
        // The element matrix holds an off-diagonal pair twice, at (r, c) and (c, r). Taking just
        // col >= row adds it once, which relies on the element matrix being symmetric.
        for (size_t c = 0; c < size; ++c) {
            const double v = element[r * size + c];
            const int32_t col = numbering.unknownOf[dof(c)];
            if (col < 0)
                system.rhs[size_t(row)] -= v * fixedValues[dof(c)];
            else if (col >= row)
                system.matrix.Add(row, col, v);
        }
    }
}

}  // namespace norvanta
