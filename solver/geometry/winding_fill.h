#pragma once
// The surfaces of a closed body, oriented throughout, cross every line of
// cell centres alternately entering and leaving, and the two-state fill is
// right on every line. A hole, a reversed patch, overlapping parts or a crack
// breaks the alternation on the lines through the defect, or leaves a line
// ending inside, and from there to the end of such a line that fill is
// wrong. This finds those lines and decides their cells from all three axes
// and, where those disagree, from the surfaces around the cell.
#include <cstddef>
#include <vector>

#include "model/model.h"

namespace norvanta {

// Which side a fill puts a cell on. The enclosure fill's body side is every
// cell that is not fluid (outside the enclosure too); the object fill's is
// inside the object's surfaces.
enum class FillSide { Enclosure, Object };

struct SettledCell {
    size_t offset;  // in the cell view
    bool body;
};

// The cells, with i, j and k in 0 .. N - 2, that lie on a line along some
// axis whose crossings in the layer do not alternate or do not come back to
// where the line began, each with its side. Along a line whose crossings
// alternate, a cell is on the body side after an entering crossing and not
// after a leaving one, as the two-state fill has it; along one that does
// not, by the count of entering minus leaving crossings before it. Where the
// three lines through a cell agree, that is its side; where they do not, the
// generalised winding number of the layer's cast triangles at its centre
// decides. Empty when every line alternates. Cells are listed in increasing
// offset.
std::vector<SettledCell> SettleBrokenLines(const Model& model, int layer, FillSide side);

}  // namespace norvanta
