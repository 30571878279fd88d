#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "parse_step.h"
#include "symbol_writer.h"

// Sends the best effort's blocks one behind their parse: block b is priced
// with the costs after block b - 2 was sent, so that block b - 1 may be sent
// while b is parsed. With `threaded` the sending runs on a thread of its own
// (where one can be started), else on the caller's between the parses; the
// stream is the same.
//
// For each block the caller calls Begin, fills the steps priced with
// Costs(), and calls Hand; after the last, Finish. A failure of the sending
// (the output's) comes out of the next of these calls unchanged; the thread
// has ended when the sender is destroyed.
class BlockSender {
public:
    BlockSender(SymbolWriter& symbols, bool threaded);
    ~BlockSender();
    BlockSender(const BlockSender&) = delete;
    BlockSender& operator=(const BlockSender&) = delete;

    // Waits until the block two before the next has been sent; returns the
    // next block's steps, empty.
    std::vector<Step>& Begin();
    // The costs to price the block begun with; valid until Hand.
    const SymbolCosts& Costs() const { return costs_[begun_ % 2]; }
    // Hands over the block begun, to be sent after the one before.
    void Hand();
    // Sends every block handed over and waits until that is done.
    void Finish();

private:
    // Sends block `number` and keeps the costs after it.
    void Send(std::size_t number);
    void Run();
    void RaiseFailure();

    SymbolWriter& symbols_;
    // Block b's steps, and the costs after block b - 2 was sent, at b % 2.
    std::array<std::vector<Step>, 2> steps_;
    std::array<SymbolCosts, 2> costs_;
    // The block begun or about to be, and how many have been handed over
    // and sent.
    std::size_t begun_ = 0;
    std::size_t handed_ = 0;
    std::size_t sent_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};
