#pragma once

#include <cstddef>
#include <functional>

// How the encoder shares its work between the calling thread and helpers.
// The input is cut into `count` chunks, numbered from 0, and each
// chunk goes through two stages: `prepare`, work that needs no order (the
// best effort searches the chunk for matches, the fast effort parses it),
// and `send`, work that has to follow the order of the chunks (the best
// effort parses the chunk's blocks, and each effort sends their symbols
// through the one adaptive model).
//
// The protocol:
// - Chunk n is prepared once fewer than `ahead` chunks before it are
//   unsent (n < sent + ahead). A free thread takes the lowest chunk not yet
//   taken, so as many chunks as there are threads may be prepared at the
//   same time.
// - `load`, when given, runs for each chunk on the thread that took it,
//   before its preparation, in the order of the chunks and one at a time
//   (it reads the input, which comes in order).
// - Chunk n is sent once chunks 0..n-1 have been sent and chunks
//   n..n+reach (those that exist) have been prepared; `ahead` is larger than
//   `reach`. One thread sends at a time, whichever finds the chunk ready
//   first; a free thread sends before it prepares, as sending sets the pace
//   and holds up the preparation of later chunks.
// - A thread with nothing to do waits for another to finish a stage.
// - Every stage is handed over under one lock, so a stage sees what every
//   stage that these rules put before it wrote. The preparation of chunk n
//   thus may read what sending chunk n - ahead + 1 left, and ahead slots,
//   chunk n in slot n % ahead, hold the results of every chunk between
//   its preparation and its sending. Each stage is told which thread runs
//   it (`worker` 0 for the calling thread, 1 up to `threads` - 1 for the
//   helpers), so that each thread may keep state of its own.
// - A failure of any stage on any thread, or of `progress`, ends the work:
//   no thread starts another stage, and RunPipeline raises the first
//   failure unchanged once the helpers have ended. They have always ended
//   when RunPipeline returns or raises.
// - `progress`, when given, is told on the calling thread, between its
//   stages, how many chunks have been sent whenever that has grown.
// No more threads are started than there are chunks; where the system
// cannot start one, the threads already running do the work.
struct ChunkPipeline {
    std::size_t count = 0;
    std::size_t ahead = 1;
    std::size_t reach = 0;
    int threads = 1;
    std::function<void(std::size_t chunk)> load;
    std::function<void(int worker, std::size_t chunk)> prepare;
    std::function<void(std::size_t chunk)> send;
    std::function<void(std::size_t sent)> progress;
};

// Prepares and sends every chunk by the rules above.
void RunPipeline(const ChunkPipeline& pipeline);
