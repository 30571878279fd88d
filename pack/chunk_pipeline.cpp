#include "chunk_pipeline.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The pipeline's state, guarded by `mutex`.
struct PipelineState {
    explicit PipelineState(const ChunkPipeline& stages) : pipeline(stages), prepared(stages.ahead, false) {}

    // Whether chunk `chunk` may be sent: those it reaches have been prepared.
    bool CanSend(std::size_t chunk) const {
        if (sending || chunk >= pipeline.count) {
            return false;
        }
        for (std::size_t n = chunk; n <= chunk + pipeline.reach && n < pipeline.count; ++n) {
            if (n >= taken || !prepared[n % pipeline.ahead]) {
                return false;
            }
        }
        return true;
    }

    bool CanPrepare() const { return taken < pipeline.count && taken < sent + pipeline.ahead; }

    const ChunkPipeline& pipeline;
    std::mutex mutex;
    std::condition_variable changed;
    // Chunks taken for preparation, and whether each of those in the
    // slots has been prepared.
    std::size_t taken = 0;
    std::vector<bool> prepared;
    std::size_t sent = 0;
    bool sending = false;
    std::exception_ptr failure;
};

// Runs stages on one thread until every chunk has been sent or a stage
// has failed; keeps the first failure.
void Work(PipelineState& state, int worker) {
    const ChunkPipeline& pipeline = state.pipeline;
    std::unique_lock<std::mutex> lock(state.mutex);
    std::size_t told = 0;
    try {
        while (!state.failure && state.sent < pipeline.count) {
            if (worker == 0 && pipeline.progress && state.sent > told) {
                told = state.sent;
                lock.unlock();
                pipeline.progress(told);
                lock.lock();
            } else if (state.CanSend(state.sent)) {
                const std::size_t chunk = state.sent;
                state.sending = true;
                lock.unlock();
                pipeline.send(chunk);
                lock.lock();
                state.sending = false;
                ++state.sent;
                state.changed.notify_all();
            } else if (state.CanPrepare()) {
                const std::size_t chunk = state.taken++;
                state.prepared[chunk % pipeline.ahead] = false;
                lock.unlock();
                pipeline.prepare(worker, chunk);
                lock.lock();
                state.prepared[chunk % pipeline.ahead] = true;
                state.changed.notify_all();
            } else {
                state.changed.wait(lock);
            }
        }
        if (worker == 0 && pipeline.progress && state.sent > told && !state.failure) {
            told = state.sent;
            lock.unlock();
            pipeline.progress(told);
        }
    } catch (...) {
        if (!lock.owns_lock()) {
            lock.lock();
        }
        if (!state.failure) {
            state.failure = std::current_exception();
        }
        state.changed.notify_all();
    }
}

}  // namespace

void RunPipeline(const ChunkPipeline& pipeline) {
    PipelineState state(pipeline);
    if (pipeline.count > 1) {
        std::thread helper([&state] { Work(state, 1); });
        Work(state, 0);
        helper.join();
    } else {
        Work(state, 0);
    }
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
}
