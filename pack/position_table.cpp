#include "position_table.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "lzh_encoder.h"

namespace {

// Storage given back, for any thread: as many tables as an encoding uses at
// a time (three for each thread's search). The helpers' threads end with
// each encoding, so storage kept for one thread would be lost to them.
constexpr std::size_t MostKept = 3 * MostThreads;
std::mutex keptMutex;
std::vector<std::unique_ptr<TableStorage>> kept;

}  // namespace

std::unique_ptr<TableStorage> TakeTable(TableUse use, std::size_t size) {
    std::unique_lock<std::mutex> lock(keptMutex);
    const auto found = std::find_if(kept.begin(), kept.end(),
                                    [use, size](const auto& s) { return s->use == use && s->size == size; });
    if (found == kept.end()) {
        lock.unlock();
        return std::unique_ptr<TableStorage>(
            new TableStorage{use, size, std::unique_ptr<std::uint32_t[]>(new std::uint32_t[size]()), 0});
    }
    std::unique_ptr<TableStorage> storage = std::move(*found);
    kept.erase(found);
    return storage;
}

void GiveBackTable(std::unique_ptr<TableStorage> storage) {
    const std::lock_guard<std::mutex> lock(keptMutex);
    if (storage && kept.size() < MostKept) {
        kept.push_back(std::move(storage));
    }
}

void PositionHeads::Start(std::size_t start, std::size_t end) {
    // A run of as many positions as the table has entries clears it
    // instead: the clearing, a stream of writes, costs less than the cache
    // misses of touching the table's lines first at random, and leaves it
    // in the cache.
    const std::size_t span = end - start;
    if (span >= storage_->size || span + gap_ >= std::numeric_limits<std::uint32_t>::max() - storage_->highest) {
        std::fill_n(storage_->entries.get(), storage_->size, 0u);
        storage_->highest = 0;
    }
    // Every entry held so far is at most the base, and reads as a position
    // more than the gap before `start`.
    const std::size_t base = storage_->highest;
    delta_ = static_cast<std::uint32_t>(base + gap_ + 1 - start);
    storage_->highest = static_cast<std::uint32_t>(base + gap_ + span);
}
