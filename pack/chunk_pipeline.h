#pragma once

#include <cstddef>
#include <functional>

// How the encoder shares its work between the calling thread and helpers.
// The input is cut into `count` chunks, each going through `prepare` (work
// in any order: the best effort's search, the fast effort's parse) and
// `send` (work in the chunks' order: the best effort's parse, and sending
// the symbols through the one adaptive model).
// - A free thread takes the lowest chunk not yet taken; chunk n is taken
//   only while n < sent + ahead. `load`, when given, runs first on that
//   thread, one chunk at a time and in order, as the input comes in order.
// - Chunk n is sent, by one thread at a time, once chunks 0..n-1 are sent
//   and chunks n..n+reach (those that exist) prepared; `ahead` > `reach`.
//   A free thread sends before it prepares, as sending sets the pace.
// - Stages are handed over under one lock, so each sees what the stages
//   these rules put before it wrote: preparing chunk n may read what
//   sending chunk n - ahead left, and chunk n's results may live in slot
//   n % ahead until it is sent. `worker` (0 the calling thread, then 1 up
//   to `threads` - 1) lets each thread keep state of its own.
// - `progress`, when given, is told on the calling thread, between its
//   stages, how many chunks have been sent whenever that has grown.
// - A failure of any stage or of `progress` ends the work: no stage starts
//   after it, and RunPipeline raises the first failure unchanged. The
//   helpers have ended whenever RunPipeline returns or raises.
// No more threads run than there are chunks, and where one cannot be
// started the others do its work.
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
