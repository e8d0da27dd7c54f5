/*
 * Checks grid sizes and obtains zeroed blocks for GridStorage, reporting an impossible size or a
 * failed allocation as a Status. An index out of range instead ends the program.
 */
#include "model/grid.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace norvanta {

std::optional<uint64_t> CellTotal(const CellCounts& counts) {
    uint64_t total = 1;
    for (int32_t n : counts) {
        // Zero passes here: {4, 0, 5} totals 0, which GridStorage::Allocate then refuses with its
        // own message.
        if (n < 0 || __builtin_mul_overflow(total, uint64_t(n), &total)) return std::nullopt;
    }
    return total;
}

uint64_t PhysicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // When the system can't tell, the ceiling is lifted and only calloc can refuse.
    if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
    return uint64_t(pages) * uint64_t(pageSize);
}

void GridIndexOutOfRange(const char* what, long long index, long long limit) {
    std::fprintf(stderr, "grid index %s = %lld outside 0 .. %lld\n", what, index, limit - 1);
    std::abort();
}

Status AllocateZeroed(void*& block, uint64_t count, size_t elementSize, const char* what) {
    block = nullptr;
    uint64_t bytes = 0;
    // Overflow is tested first, so a wrapped, small-looking product can't slip under the memory
    // ceiling.
    if (__builtin_mul_overflow(count, uint64_t(elementSize), &bytes) || bytes > PhysicalMemoryBytes())
        return Status::Fail(std::string(what) + " of " + std::to_string(count) +
                            " cells does not fit in memory");
    // Zero pages come lazily from calloc, so only touched cells cost memory.
    block = std::calloc(size_t(count), elementSize);
    if (!block) return Status::Fail(std::string(what) + ": out of memory");
    return Status::Ok();
}

}  // namespace norvanta
