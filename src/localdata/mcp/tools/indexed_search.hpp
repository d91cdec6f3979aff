// A messages file searched through its row index: only the rows holding a
// place where the query could match (as the probe finds them in the bytes
// as they stand) are parsed; the rest are passed by unread by the parser.
#pragma once

#include "localdata/mcp/tools/match_probe.hpp"
#include "localdata/mcp/tools/row_index.hpp"
#include "localdata/mcp/tools/row_scan.hpp"

#include <cstdint>

namespace quendry::localdata::mcp {

// Takes rows with their place in the file's array.
class PlacedRowSink {
public:
    virtual ~PlacedRowSink() = default;
    virtual void row_at(const ScannedRow& row, std::uint64_t index) = 0;
};

// Hands the sink, in file order, every row that holds a place. False when
// the index turns out not to describe the file; what the sink took is then
// worthless, and the file must be read from its start.
bool search_indexed(int fd, RowIndex& index, const MatchProbe& probe, PlacedRowSink& sink);

} // namespace quendry::localdata::mcp
