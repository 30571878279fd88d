#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

#include "bit_writer.h"
#include "parse_step.h"
#include "symbol_writer.h"

// Sends parsed blocks of steps as symbols, in the order of their numbers
// 0, 1, 2 ..., for parsers on one or more threads. It has no thread of its
// own: a parser that hands over a block, or waits for costs, sends the
// blocks that are ready unless another thread is sending already, so that
// sending, which has to follow the order, never waits for a processor.
//
// A parser prices its choices with the symbol costs of the adaptive model,
// which only the writer's model knows. Block number n is priced with the
// costs as they stood after block n - lag was sent (the starting model's for
// the first `lag` blocks): with a lag of 1 each block is priced with the
// model as it will be sent, with more, later blocks can be parsed while
// earlier ones are sent. The stream depends only on the input and the lag,
// never on how the threads ran.
class StepWriter {
public:
    // `bytes` holds the input, with the window's preset bytes before it, and
    // must outlive the writer; `output` is called by the thread that sends.
    StepWriter(const std::uint8_t* bytes, ByteOutput output, std::size_t lag);

    // The costs to price block `number` with; sends or waits until they
    // are there. Raises what sending failed with, or Abandoned.
    SymbolCosts CostsFor(std::size_t number);

    // Hands over block `number`, then sends the blocks that are ready.
    // Raises what sending failed with, or Abandoned.
    void Put(std::size_t number, StepBlock block);

    // Sends the rest of the `count` blocks, which have all been handed over
    // or are about to be, pads the last byte and hands on every byte.
    // Raises what sending failed with, or Abandoned.
    void Finish(std::size_t count);

    // An empty list for the steps of a block; it has the room of one
    // already sent, when there is one, so that filling it costs neither
    // allocations nor fresh pages.
    std::vector<Step> SpareSteps();

    // Gives up: every call waiting or still to come raises Abandoned. A
    // parser that fails calls this, so that the others do not wait for its
    // blocks.
    void Abandon();

    // Raised to the parsers once the writer has been abandoned.
    struct Abandoned {};

private:
    // Sends blocks in order while the next one is there and no other
    // thread is sending. The lock is held on entry and on return, and let
    // go while sending.
    void SendReady(std::unique_lock<std::mutex>& lock);
    // Raises the failure of sending, or Abandoned; the mutex is held.
    void RaiseFailure() const;

    const std::uint8_t* bytes_;
    const std::size_t lag_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Blocks handed over and not yet sent, by number.
    std::map<std::size_t, StepBlock> waiting_;
    std::size_t sent_ = 0;
    // Whether a thread is sending: only that thread touches the model and
    // the bits.
    bool sending_ = false;
    bool abandoned_ = false;
    std::exception_ptr failure_;
    // The costs after s blocks were sent, at index s % lag: nobody asks for
    // costs older than those after sent_ - lag + 1 blocks, as a block cannot
    // be sent before it has been parsed.
    std::vector<SymbolCosts> costs_;
    std::vector<std::vector<Step>> spare_;

    BitWriter bits_;
    SymbolWriter symbols_;
};
