#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload_rows.h"
#include "scratch_folder.h"

// One row of an installation set, ready to go into a launcher.
struct PayloadFile {
    const PayloadSetRow* row;
    std::string path;  // the set's file, or the file packed from its plain file
    std::vector<std::uint8_t> bytes;
};

// The files of the installation set in folder, in table order, checked
// as the launcher needs them:
//   - a row is taken as the folder holds it under its name; a compressed row
//     that is missing is packed (into scratch) from its plain file;
//   - every compressed row is expanded, and one packed here must come back
//     equal to its plain file.
// Prints one line per row on stdout: its name, its size and, for a
// compressed row, the expanded size and the ratio. Raises EHzlError naming
// the file for a missing file or a row that does not expand (or not to its
// source).
std::vector<PayloadFile> PreparePayloadSet(const std::string& folder, const ScratchFolder& scratch);

// Expands the compressed file at path into output and returns the expanded
// size; raises EHzlError naming the row and the file when it fails.
std::uint64_t ExpandRow(const std::string& name, const std::string& path, const std::string& output);

// "1764 bytes, expands to 4275 bytes, 41.3%": the size, and for a compressed
// row the expanded size and the ratio in tenths of a percent.
std::string SizeText(std::uint64_t size, const std::uint64_t* expanded);
