#pragma once
// Cells lie far apart in memory, further than the hardware's prefetch
// reaches: a pass over the grid asks for the fields it reads a few cells
// ahead along k.
#include <cstddef>

#include "model/flow_grid.h"

namespace norvanta {

inline constexpr int kPrefetchAhead = 8;

template <class Field>
void PrefetchField(const Field& field) {
    const char* bytes = reinterpret_cast<const char*>(&field);
    for (size_t at = 0; at < sizeof(Field); at += 64) __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + sizeof(Field) - 1);
}

// Every line of the fields of the cell kPrefetchAhead after (i, j, k) along
// k, when that cell is below kEnd.
template <class... Fields>
void PrefetchAhead(const GridView<FluidCell>& cells, int i, int j, int k, int kEnd, Fields FluidCell::*... fields) {
    if (k + kPrefetchAhead >= kEnd) return;
    const FluidCell& ahead = cells(i, j, k + kPrefetchAhead);
    (PrefetchField(ahead.*fields), ...);
}

}  // namespace norvanta
