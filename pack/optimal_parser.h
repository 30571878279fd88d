#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "match_search.h"
#include "parse_step.h"
#include "symbol_writer.h"

// Chooses, block by block, the cheapest sequence of literals and matches (a
// shortest path over the input positions) under given symbol costs, from
// the matches that a search at every position finds. Each block is parsed a
// little beyond its end, so that the path is not cut at the block's edge;
// the part beyond is parsed again with the next block.
class OptimalParser {
public:
    // Parses bytes[start..end - 1]; `bytes` holds `end` bytes, the window's
    // preset bytes before `start`, and must outlive the parser. The search
    // for matches runs on a second thread (see MatchSearch).
    OptimalParser(const std::uint8_t* bytes, std::size_t start, std::size_t end);

    // Appends to `steps` those from `start`, the end of the previous block,
    // to a little past a block's length, priced with `costs`; returns where
    // they end.
    std::size_t ParseBlock(std::size_t start, const SymbolCosts& costs, std::vector<Step>& steps);

private:
    const std::uint8_t* bytes_;
    std::size_t end_;
    MatchSearch search_;
    std::vector<std::uint32_t> cost_;
    std::vector<Step> choice_;
    std::vector<Step> path_;
};
