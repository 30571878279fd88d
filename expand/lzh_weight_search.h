#pragma once

#include <cstdint>

#include "lzh_format.h"

// Where an update of the model, in either of its forms (the decoder's tree
// and the packer's plain model), moves a node whose weight becomes k: the
// highest node from `first` on that weighs less than k, given that `first`
// does. `freq` holds NodeCount ordered weights and the sentinel 0xFFFF
// after them. The search goes in steps that double, then by halving: a run
// of equal weights can be hundreds of nodes long, as in the starting tree.
inline unsigned TopOfRunBelow(const std::uint16_t* freq, unsigned first, std::uint16_t k) {
    unsigned below = first;
    unsigned notBelow = first;
    for (unsigned step = 1;; step *= 2) {
        notBelow = below + step < NodeCount ? below + step : NodeCount;
        if (k <= freq[notBelow]) {
            break;
        }
        below = notBelow;
    }
    // freq[below] < k <= freq[notBelow]
    while (notBelow - below > 1) {
        const unsigned middle = below + (notBelow - below) / 2;
        if (k > freq[middle]) {
            below = middle;
        } else {
            notBelow = middle;
        }
    }
    return below;
}
