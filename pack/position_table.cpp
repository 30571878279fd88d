#include "position_table.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Storage given back on this thread: as many tables as the encoder uses at
// a time on one thread, the helper's ones included, which are given up on
// the calling thread.
constexpr std::size_t MostKept = 10;
thread_local std::vector<std::unique_ptr<TableStorage>> kept;

}  // namespace

std::unique_ptr<TableStorage> TakeTable(TableUse use, std::size_t size) {
    const auto found = std::find_if(kept.begin(), kept.end(),
                                    [use, size](const auto& s) { return s->use == use && s->size == size; });
    if (found == kept.end()) {
        return std::unique_ptr<TableStorage>(
            new TableStorage{use, size, std::unique_ptr<std::uint32_t[]>(new std::uint32_t[size]()), 0});
    }
    std::unique_ptr<TableStorage> storage = std::move(*found);
    kept.erase(found);
    return storage;
}

void GiveBackTable(std::unique_ptr<TableStorage> storage) {
    if (storage && kept.size() < MostKept) {
        kept.push_back(std::move(storage));
    }
}

void PositionHeads::Start(std::size_t start, std::size_t end) {
    const std::size_t span = end - start;
    if (span >= std::numeric_limits<std::uint32_t>::max() - storage_->highest) {
        std::fill_n(storage_->entries.get(), storage_->size, 0u);
        storage_->highest = 0;
    }
    base_ = storage_->highest;
    delta_ = base_ + 1 - static_cast<std::uint32_t>(start);
    storage_->highest = base_ + static_cast<std::uint32_t>(span);
}
