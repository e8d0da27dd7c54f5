#pragma once
// Storage of the structured grids. Every grid is one zero-filled block that
// knows its own counts; cell (i, j, k) lives at ((i * ny) + j) * nz + k, so
// k is contiguous. GridView::Offset is the one place that says so.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "model/status.h"

namespace norvanta {

using CellCounts = std::array<int32_t, 3>;

// Stops the program on a grid index outside its range (checked builds only).
[[noreturn]] void GridIndexOutOfRange(const char* what, long long index, long long limit);

// Non-owning (i, j, k) access to a grid block.
template <class T>
struct GridView {
    T* data = nullptr;
    int32_t nx = 0, ny = 0, nz = 0;

    size_t Offset(int i, int j, int k) const {
#ifdef NORVANTA_CHECK_INDICES
        if (i < 0 || i >= nx) GridIndexOutOfRange("i", i, nx);
        if (j < 0 || j >= ny) GridIndexOutOfRange("j", j, ny);
        if (k < 0 || k >= nz) GridIndexOutOfRange("k", k, nz);
#endif
        return (size_t(i) * size_t(ny) + size_t(j)) * size_t(nz) + size_t(k);
    }
    T& operator()(int i, int j, int k) const { return data[Offset(i, j, k)]; }
    size_t size() const { return size_t(nx) * size_t(ny) * size_t(nz); }
    bool empty() const { return data == nullptr; }
};

// Cell count of a grid shape; none when a count is negative or the product
// overflows 64 bits.
std::optional<uint64_t> CellTotal(const CellCounts& counts);

// Bytes of physical memory, the ceiling for any one grid.
uint64_t PhysicalMemoryBytes();

// Allocates count zero-filled T, refusing sizes that overflow or exceed
// physical memory. T must be valid when all its bytes are zero.
Status AllocateZeroed(void*& block, uint64_t count, size_t elementSize, const char* what);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// An owning grid of trivially copyable cells.
template <class T>
class GridStorage {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    Status Allocate(const CellCounts& counts, const char* what) {
        Release();
        std::optional<uint64_t> total = CellTotal(counts);
        if (!total) return Status::Fail(std::string(what) + ": invalid cell counts");
        if (*total == 0) return Status::Fail(std::string(what) + ": no cells to allocate");
        void* block = nullptr;
        if (Status s = AllocateZeroed(block, *total, sizeof(T), what); !s) return s;
        data_.reset(static_cast<T*>(block));
        counts_ = counts;
        return Status::Ok();
    }
    void Release() {
        data_.reset();
        counts_ = {};
    }
    bool allocated() const { return data_ != nullptr; }
    const CellCounts& counts() const { return counts_; }
    GridView<T> view() const { return GridView<T>{data_.get(), counts_[0], counts_[1], counts_[2]}; }
    T& operator()(int i, int j, int k) const { return view()(i, j, k); }
    size_t size() const { return view().size(); }
    T* data() const { return data_.get(); }

private:
    std::unique_ptr<T[], FreeDeleter> data_;
    CellCounts counts_{};
};

}  // namespace norvanta
