/*
 * Parsers on several threads hand in blocks in whatever order they finish, and this code sends
 * them strictly by number through one shared model. Put parks a block in waiting_, and whichever
 * thread then calls SendReady sends the run that starts at sent_. The mutex guards the
 * bookkeeping, while sending_ hands the model and bit output to one thread with the mutex
 * released. Finish comes last, as it flushes the bits.
 */
#include "step_writer.h"

#include <utility>

// The lag must be at least 1: slot 0 is filled here and later slots are taken modulo it.
StepWriter::StepWriter(const std::uint8_t* bytes, ByteOutput output, std::size_t lag)
    : bytes_(bytes), lag_(lag), costs_(lag), bits_(std::move(output)), symbols_(bits_) {
    symbols_.Costs(costs_[0]);
}

SymbolCosts StepWriter::CostsFor(std::size_t number) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With a lag of 3, block 5 needs the costs after 3 blocks, in slot 0. Until block 5 is put,
    // sent_ cannot pass 5, so only slots 1 and 2 are written after it.
    const std::size_t needed = number < lag_ ? 0 : number - lag_ + 1;
    for (;;) {
        RaiseFailure();
        if (sent_ >= needed) {
            return costs_[needed % lag_];
        }
        SendReady(lock);
        if (sent_ < needed) {
            changed_.wait(lock);
        }
    }
}

void StepWriter::Put(std::size_t number, StepBlock block) {
    std::unique_lock<std::mutex> lock(mutex_);
    RaiseFailure();
    waiting_.emplace(number, std::move(block));
    changed_.notify_all();
    SendReady(lock);
}

void StepWriter::Finish(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        RaiseFailure();
        SendReady(lock);
        if (sent_ == count && !sending_) {
            break;
        }
        changed_.wait(lock);
    }
    bits_.Flush();
}

std::vector<Step> StepWriter::SpareSteps() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) {
        return {};
    }
    std::vector<Step> steps = std::move(spare_.back());
    spare_.pop_back();
    return steps;
}

void StepWriter::Abandon() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
}

void StepWriter::RaiseFailure() const {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    if (abandoned_) {
        throw Abandoned{};
    }
}

void StepWriter::SendReady(std::unique_lock<std::mutex>& lock) {
    while (!sending_ && !failure_ && !abandoned_ && !waiting_.empty() && waiting_.begin()->first == sent_) {
        StepBlock block = std::move(waiting_.begin()->second);
        waiting_.erase(waiting_.begin());
        sending_ = true;
        lock.unlock();
        SymbolCosts costs;
        try {
            symbols_.PutBlock(bytes_, block);
            symbols_.Costs(costs);
        } catch (...) {
            // The lock is taken again before the exception leaves, so that failure_ is set under
            // it and the waiting threads wake to raise the same failure.
            lock.lock();
            sending_ = false;
            failure_ = std::current_exception();
            changed_.notify_all();
            throw;
        }
        lock.lock();
        sending_ = false;
        ++sent_;
        costs_[sent_ % lag_] = costs;
        // One list for each thread that may be parsing is enough.
        if (spare_.size() < 2) {
            block.steps.clear();
            spare_.push_back(std::move(block.steps));
        }
        changed_.notify_all();
    }
}
