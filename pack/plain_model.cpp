/*
 * Keeps a Huffman tree in flat arrays sorted by weight, so that counting a symbol takes only swaps
 * on the way to the root. InitPlainModel must run first; UpdatePlainModel then rebuilds at the
 * weight limit before it counts. After a swap or a rebuild, AdoptChildren derives the parent links
 * from the child links.
 */
#include "plain_model.h"

#include <cstring>

#include "lzh_weight_search.h"

namespace {

constexpr std::uint16_t LeafBase = NodeCount;
constexpr std::uint16_t Sentinel = 0xFFFF;

// Points the children of node at it as their parent.
void AdoptChildren(PlainModel& model, std::uint16_t node) {
    const std::uint16_t child = model.child[node];
    model.parent[child] = node;
    if (child < LeafBase) {
        model.parent[child + 1u] = node;
    }
}

}  // namespace

void InitPlainModel(PlainModel& model) {
    for (std::uint16_t s = 0; s < SymbolCount; ++s) {
        model.freq[s] = 1;
        model.child[s] = static_cast<std::uint16_t>(LeafBase + s);
        model.parent[LeafBase + s] = s;
    }
    std::uint16_t i = 0;
    for (std::uint16_t j = SymbolCount; j < NodeCount; ++j, i = static_cast<std::uint16_t>(i + 2)) {
        model.freq[j] = static_cast<std::uint16_t>(model.freq[i] + model.freq[i + 1u]);
        model.child[j] = i;
        model.parent[i] = j;
        model.parent[i + 1u] = j;
    }
    model.freq[NodeCount] = Sentinel;
    model.parent[RootNode] = 0;
}

void RebuildPlainModel(PlainModel& model) {
    std::uint16_t j = 0;
    for (std::uint16_t i = 0; i < NodeCount; ++i) {
        if (model.child[i] >= LeafBase) {
            // Rounding up keeps a weight of 1 at 1, not 0. Since j never passes i, compacting in
            // place overwrites no leaf still to be read.
            model.freq[j] = static_cast<std::uint16_t>((model.freq[i] + 1u) / 2u);
            model.child[j] = model.child[i];
            ++j;
        }
    }

    std::uint16_t i = 0;
    for (j = SymbolCount; j < NodeCount; ++j, i = static_cast<std::uint16_t>(i + 2)) {
        const auto f = static_cast<std::uint16_t>(model.freq[i] + model.freq[i + 1u]);
        // A new node goes above every node of equal weight.
        std::uint16_t k = static_cast<std::uint16_t>(j - 1);
        // Stops at node i + 1 at the latest, as f is at least its weight, so a node lands above
        // its children and pairs already joined do not shift. With f = 4 and weights 3, 4, 6, it
        // goes between 4 and 6.
        while (f < model.freq[k]) {
            --k;
        }
        ++k;
        const std::size_t moved = static_cast<std::size_t>(j - k) * sizeof(std::uint16_t);
        std::memmove(&model.freq[k + 1u], &model.freq[k], moved);
        std::memmove(&model.child[k + 1u], &model.child[k], moved);
        model.freq[k] = f;
        model.child[k] = i;
    }

    for (std::uint16_t n = 0; n < NodeCount; ++n) {
        AdoptChildren(model, n);
    }
}

void UpdatePlainModel(PlainModel& model, int symbol) {
    if (model.freq[RootNode] == RebuildFreq) {
        RebuildPlainModel(model);
    }
    std::uint16_t c = model.parent[static_cast<std::size_t>(LeafBase + symbol)];
    do {
        const auto k = static_cast<std::uint16_t>(model.freq[c] + 1u);
        model.freq[c] = k;
        // With weights 3, 3, 3, 5 and c at the first, k is 4, and swapping with the third gives 3,
        // 3, 4, 5. At the root the sentinel keeps this false.
        if (k > model.freq[c + 1u]) {
            // Move the node to the top of the run that shared its old weight.
            const auto l = static_cast<std::uint16_t>(TopOfRunBelow(model.freq.data(), c + 1u, k));
            model.freq[c] = model.freq[l];
            model.freq[l] = k;
            const std::uint16_t a = model.child[c];
            model.child[c] = model.child[l];
            model.child[l] = a;
            AdoptChildren(model, l);
            AdoptChildren(model, c);
            // The counted subtree now hangs at l, so the climb goes on from there.
            c = l;
        }
        c = model.parent[c];
    } while (c != 0);
}
