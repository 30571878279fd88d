#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chunk_matches.h"
#include "parse_step.h"
#include "symbol_writer.h"

// Chooses, block by block, the cheapest sequence of literals and matches (a
// shortest path over the input positions) under given symbol costs, from
// the matches that a search at every position finds. Each block is parsed a
// little beyond its end, so that the path is not cut at the block's edge;
// the part beyond is parsed again with the next block.
class OptimalParser {
public:
    // Input positions parsed together.
    static constexpr std::size_t BlockLength = 4096;
    // How far past its start a block is parsed.
    static constexpr std::size_t BlockReach = BlockLength + MaxMatch;
    // A match at least this long is taken as it is, without parsing the
    // positions it covers: on long repeats that saves most of the search,
    // and a shorter cut there rarely pays. The search for matches is to
    // skip those positions (see ChunkMatches).
    static constexpr int NiceLength = 48;

    // Parses the positions before `end` with the matches of `matches`,
    // which must outlive the parser.
    OptimalParser(std::size_t end, const ChunkMatches& matches);

    // Appends to `steps` those from `start`, the end of the previous block,
    // to a little past a block's length, priced with `costs`; returns where
    // they end. `bytes` holds the positions up to BlockReach past `start`
    // (as far as the input reaches), and their matches must be there.
    std::size_t ParseBlock(const ChunkBytes& bytes, std::size_t start, const SymbolCosts& costs,
                           std::vector<Step>& steps);

private:
    std::size_t end_;
    const ChunkMatches& matches_;
    std::vector<std::uint32_t> cost_;
    // The cheapest way found to each position, as a step packed in a word.
    std::vector<std::uint32_t> choice_;
    std::vector<Step> path_;
};
