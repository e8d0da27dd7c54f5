/*
 * Manages the memory of the flow grid: a dense block of cells, and per layer a sparse store of ray
 * hits and a list of cast triangles. Each cell has an index entry that is 0 without hits, or else
 * the 1-based place of its record in the layer's pool. HitsForWrite creates records on demand and
 * Hits only looks them up, so index and pool have to be filled and cleared together.
 */
#include "model/flow_grid.h"

#include <algorithm>
#include <new>
#include <utility>

namespace norvanta {

Status FlowGrid::Allocate(const CellCounts& counts) {
    Release();
    if (Status s = cells_.Allocate(counts, "flow grid"); !s) return s;
    for (GridStorage<int32_t>& slots : hitSlot_) {
        if (Status s = slots.Allocate(counts, "surface-hit index"); !s) {
            // A failure part way drops the cells and the layers already made, so allocated() can't
            // report a half-built grid.
            Release();
            return s;
        }
    }
    return Status::Ok();
}

void FlowGrid::Release() {
    cells_.Release();
    for (int layer = 0; layer < kLayers; ++layer) {
        hitSlot_[size_t(layer)].Release();
        // Swapping with an empty container gives the memory back, which clear() need not do.
        std::deque<CellHits>().swap(hitPool_[size_t(layer)]);
        std::vector<std::array<Vec3, 3>>().swap(castTriangles_[size_t(layer)]);
    }
}

void FlowGrid::CheckHitIndex([[maybe_unused]] size_t cell, [[maybe_unused]] int layer) const {
#ifdef NORVANTA_CHECK_INDICES
    if (layer < 0 || layer >= kLayers) GridIndexOutOfRange("layer", layer, kLayers);
    if (cell >= size()) GridIndexOutOfRange("cell", (long long)cell, (long long)size());
#endif
}

CellHits* FlowGrid::Hits(size_t cell, int layer) {
    return const_cast<CellHits*>(std::as_const(*this).Hits(cell, layer));
}

const CellHits* FlowGrid::Hits(size_t cell, int layer) const {
    CheckHitIndex(cell, layer);
    int32_t slot = hitSlot_[size_t(layer)].data()[cell];
    return slot ? &hitPool_[size_t(layer)][size_t(slot - 1)] : nullptr;
}

CellHits* FlowGrid::HitsForWrite(size_t cell, int layer) {
    CheckHitIndex(cell, layer);
    int32_t& slot = hitSlot_[size_t(layer)].data()[cell];
    std::deque<CellHits>& pool = hitPool_[size_t(layer)];
    if (slot == 0) {
        if (pool.size() >= size_t(INT32_MAX)) return nullptr;
        try {
            // Appending to a deque leaves references to its existing elements valid, so pointers
            // handed out earlier still hold.
            pool.push_back(CellHits{});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        // Set only once the record exists, so a failed append leaves the cell at 0. The first
        // record makes the size 1, so slot 1 means pool[0].
        slot = int32_t(pool.size());
    }
    return &pool[size_t(slot - 1)];
}

uint64_t FlowGrid::AllocatedBytes() const {
    uint64_t bytes = uint64_t(cells_.size()) * sizeof(FluidCell);
    for (int layer = 0; layer < kLayers; ++layer)
        bytes += uint64_t(hitSlot_[size_t(layer)].size()) * sizeof(int32_t) +
                 uint64_t(hitPool_[size_t(layer)].size()) * sizeof(CellHits) +
                 uint64_t(castTriangles_[size_t(layer)].capacity()) * sizeof(std::array<Vec3, 3>);
    return bytes;
}

bool FlowGrid::AddCastTriangle(int layer, const std::array<Vec3, 3>& corners) {
    try {
        castTriangles_[size_t(layer)].push_back(corners);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void FlowGrid::ClearHits(int layer) {
    std::vector<std::array<Vec3, 3>>().swap(castTriangles_[size_t(layer)]);
    std::deque<CellHits>& pool = hitPool_[size_t(layer)];
    // An empty pool means every index entry is still 0, which spares a pass over the whole grid.
    // The triangles are dropped before this test because they can exist without hits.
    if (pool.empty()) return;
    GridStorage<int32_t>& slots = hitSlot_[size_t(layer)];
    std::fill(slots.data(), slots.data() + slots.size(), 0);
    std::deque<CellHits>().swap(pool);
}

}  // namespace norvanta
