#pragma once

#include "lzh_format.h"

// One step of a parse, as it is sent: a literal byte (`symbol` 0..255,
// `distance` 0) or a match (`symbol` MatchSymbol(length), `distance`
// 1..RingSize), so that sending it needs no input bytes.
struct Step {
    int symbol;
    int distance;
};

// How many input bytes a step covers.
inline int StepLength(const Step& step) { return step.distance == 0 ? 1 : MatchLength(step.symbol); }
