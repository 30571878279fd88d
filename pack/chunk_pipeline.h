#pragma once

#include <cstddef>
#include <functional>

// How the encoder shares its work between the calling thread and one
// helper. The input is cut into `count` chunks, numbered from 0, and each
// chunk goes through two stages: `prepare`, work that needs no order (the
// best effort searches the chunk for matches, the fast effort parses it),
// and `send`, work that has to follow the order of the chunks (the best
// effort parses the chunk's blocks, and each effort sends their symbols
// through the one adaptive model).
//
// The protocol:
// - Chunk n is prepared once fewer than `ahead` chunks before it are
//   unsent (n < sent + ahead). Either thread takes the lowest chunk not yet
//   taken, so two chunks may be prepared at the same time.
// - Chunk n is sent once chunks 0..n-1 have been sent and chunks
//   n..n+reach (those that exist) have been prepared; `ahead` is larger than
//   `reach`. One thread sends at a time, whichever finds the chunk ready
//   first; a free thread sends before it prepares, as sending sets the pace
//   and holds up the preparation of later chunks.
// - A thread with nothing to do waits for the other to finish a stage.
// - Every stage is handed over under one lock, so a stage sees what every
//   stage that these rules put before it wrote. The preparation of chunk n
//   thus may read what sending chunk n - ahead + 1 left, and ahead slots,
//   chunk n in slot n % ahead, hold the results of every chunk between
//   its preparation and its sending. Each stage is told which of the two
//   threads runs it (`worker` 0 for the calling thread, 1 for the helper),
//   so that each thread may keep state of its own.
// - A failure of either stage on either thread, or of `progress`, ends the
//   work: no thread starts another stage, and RunPipeline raises the first
//   failure unchanged once the helper has ended. It has always ended when
//   RunPipeline returns or raises.
// - `progress`, when given, is told on the calling thread, between its
//   stages, how many chunks have been sent whenever that has grown.
// The helper is started only when there are two chunks or more.
struct ChunkPipeline {
    std::size_t count = 0;
    std::size_t ahead = 1;
    std::size_t reach = 0;
    std::function<void(int worker, std::size_t chunk)> prepare;
    std::function<void(std::size_t chunk)> send;
    std::function<void(std::size_t sent)> progress;
};

// Prepares and sends every chunk by the rules above.
void RunPipeline(const ChunkPipeline& pipeline);
