/*
 * Sends each parsed block through the symbol writer while the next is parsed, alternating two step
 * buffers and two cost tables by block number. Begin clears a buffer, Hand publishes it through
 * the counters, and Run sends it outside the lock. Without a thread, Hand and Finish call Send
 * themselves.
 */
#include "block_sender.h"

#include <system_error>

BlockSender::BlockSender(SymbolWriter& symbols, bool threaded) : symbols_(symbols) {
    symbols_.Costs(costs_[0]);
    costs_[1] = costs_[0];
    // Without a thread of its own, the sender sends on the caller's: the
    // stream is the same.
    if (threaded) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
}

BlockSender::~BlockSender() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Run tests this before looking for work, so blocks still waiting are dropped unless
            // Finish came first.
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

void BlockSender::Send(std::size_t number) {
    symbols_.PutSteps(steps_[number % 2]);
    // Overwrites the costs this block was priced with; block number + 1 reads the other slot.
    symbols_.Costs(costs_[number % 2]);
}

void BlockSender::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    try {
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || sent_ < handed_; });
            if (stopping_) {
                return;
            }
            const std::size_t number = sent_;
            lock.unlock();
            Send(number);
            lock.lock();
            ++sent_;
            changed_.notify_all();
        }
    } catch (...) {
        // A throw from Send arrives with the mutex released, and failure_ is shared with the
        // caller.
        if (!lock.owns_lock()) {
            lock.lock();
        }
        failure_ = std::current_exception();
        changed_.notify_all();
    }
}

void BlockSender::RaiseFailure() {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

std::vector<Step>& BlockSender::Begin() {
    if (thread_.joinable()) {
        std::unique_lock<std::mutex> lock(mutex_);
        // For block 3 this needs sent_ to reach 2: block 1, the last user of slot 1, is then done.
        changed_.wait(lock, [this] { return failure_ || sent_ + 2 > begun_; });
        RaiseFailure();
    }
    std::vector<Step>& steps = steps_[begun_ % 2];
    steps.clear();
    return steps;
}

void BlockSender::Hand() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            RaiseFailure();
            handed_ = ++begun_;
        }
        changed_.notify_all();
        return;
    }
    // The block before is sent now, so that the next one is priced as on
    // the sending thread.
    if (begun_ > 0) {
        Send(begun_ - 1);
    }
    handed_ = ++begun_;
}

void BlockSender::Finish() {
    if (thread_.joinable()) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || sent_ == handed_; });
        RaiseFailure();
    } else if (begun_ > 0) {
        // Hand leaves the newest block unsent, so the last one goes out here.
        Send(begun_ - 1);
    }
}
