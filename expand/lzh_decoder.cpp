#include "lzh_decoder.h"

#include <new>

#include "expand_errors.h"

namespace LzhDecoding {

LzhTables AllocTables() {
    LzhTables tables;
    tables.window.reset(new (std::nothrow) std::uint8_t[WindowSize]);
    if (tables.window) {
        tables.tree.reset(new (std::nothrow) LzhTree);
    }
    // A window obtained without a tree goes with `tables`.
    if (!tables.tree) {
        throw NoMemoryForTables();
    }
    return tables;
}

}  // namespace LzhDecoding
