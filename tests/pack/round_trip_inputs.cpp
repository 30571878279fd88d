/*
 * Builds the fixed list of labelled inputs for the packer's round trips, from generated data,
 * literal bytes and one fixture file. The list is a function-local static, so the generators run
 * and the fixture is read at the first call, and later calls return a reference to the same
 * vector.
 */
#include "round_trip_inputs.h"

#include "sample_data.h"

namespace {

Bytes Concat(Bytes a, const Bytes& b) {
    // The first argument is taken by value, so the caller's bytes stay as they are.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

const std::vector<NamedInput>& RoundTripInputs() {
    static const std::vector<NamedInput> inputs = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"one space", {' '}},
        {"text 4095", Text(4095)},
        {"text 4096", Text(4096)},
        {"text 4097", Text(4097)},
        {"text 32768", Text(32768)},
        {"text 32769", Text(32769)},
        {"text 1 MiB", Text(1 << 20)},
        {"noise", Noise(100000)},
        {"runs", Runs(1 << 20)},
        {"zeros", Bytes(300000, 0)},
        {"spaces, as the window starts", Bytes(5000, ' ')},
        {"text after noise", Concat(Noise(5000), Text(50000))},
        // A repeat whose long matches leave one ending two positions before
        // the end of the first block's parse.
        {"a long match cut to two bytes by a block's parse",
         Concat({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, Bytes(5000, 'a'))},
        {"a fuzz input of that kind", ReadBytes(FixturePath("../pack/pack-round-trip-oom.plain"))},
    };
    return inputs;
}
