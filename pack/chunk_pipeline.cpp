#include "chunk_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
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
    std::size_t loaded = 0;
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
                if (pipeline.load) {
                    state.changed.wait(lock, [&] { return state.failure || state.loaded == chunk; });
                    if (state.failure) {
                        break;
                    }
                    lock.unlock();
                    pipeline.load(chunk);
                    lock.lock();
                    ++state.loaded;
                    state.changed.notify_all();
                    // A failure elsewhere while this chunk was loaded ends
                    // the work before its preparation starts.
                    if (state.failure) {
                        break;
                    }
                }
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
    const std::size_t threads = std::min(pipeline.count, static_cast<std::size_t>(std::max(1, pipeline.threads)));
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    // A thread that cannot be started leaves the work to those that were:
    // the stages' results do not depend on how many there are.
    try {
        for (std::size_t worker = 1; worker < threads; ++worker) {
            helpers.emplace_back([&state, worker] { Work(state, static_cast<int>(worker)); });
        }
    } catch (const std::system_error&) {
    }
    Work(state, 0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
}
