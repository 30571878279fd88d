#pragma once

#include <array>
#include <cstddef>

#include "payload_rows.h"

// The names of a payload row that the launcher reads. Its table is taken
// from PayloadRows when compiled, so that the names only hzl reads stay out
// of the program.
struct LauncherRow {
    const char* resourceName;
    const char* fileName;
};

constexpr std::array<LauncherRow, PayloadRows.size()> LauncherRows = [] {
    std::array<LauncherRow, PayloadRows.size()> rows{};
    for (std::size_t i = 0; i < PayloadRows.size(); ++i) {
        rows[i] = {PayloadRows[i].resourceName, PayloadRows[i].fileName};
    }
    return rows;
}();
