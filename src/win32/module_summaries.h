// The module's summaries, kept by summary_exports.cpp: what a drawing that
// is given a summary reads, held against a free for as long as it draws.
#pragma once

#include <cstdint>

#include "grafolin.h"
#include "plot/sample_kinds.h"
#include "handles/summary_table.h"

namespace grafolin {

// The summary a handle names, if it is a live one of that kind; a Reading
// of nothing otherwise (null or any handle that names none).
SummaryTable::Reading readSummary(GrafolinSummary* handle, SampleKind kind);

}  // namespace grafolin
