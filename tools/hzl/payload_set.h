#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload_rows.h"
#include "scratch_folder.h"
#include "sha256.h"

// Where one row of an installation set comes from.
struct RowSource {
    const PayloadRow* row;
    std::string path;       // the set's file under the row's name, or its plain file
    bool packed;            // path is the plain file, which hzl build packs
};

// The files of the installation set in folder, in table order, looked at
// before any work: every row must be there as a plain file (following
// links) under its name or, for a compressed row, its plain file's, not
// both; a plain setup program must be a Windows program. Appends every fault
// found to problems, one message each (all missing rows in one), and prints
// warnings on stderr: files that no row takes, empty text rows, text rows
// that are not Windows-1252.
std::vector<RowSource> SurveyPayloadSet(const std::string& folder, std::vector<std::string>& problems);

// One row ready to go into a launcher: the file that holds its bytes, and
// their size and SHA-256 when checked.
struct PayloadFile {
    const PayloadRow* row;
    std::string path;  // the set's file, or the file packed from its plain file
    std::uint64_t size;
    Sha256Digest sha256;
};

// The rows of a surveyed set, checked as the launcher needs them: a plain
// file is packed (into scratch), every compressed row is expanded (and the
// expansion not kept), and one packed here must come back equal to its plain
// file; the setup program's expansion must be a Windows program. No row is
// held in memory. Prints one line per row on stdout: its name, its size and,
// for a compressed row, the expanded size and the ratio; on a terminal, the
// progress of a row that takes more than a second on stderr. Raises EHzlError
// naming the file for a row that does not expand (or not to its source).
std::vector<PayloadFile> PreparePayloadSet(const std::vector<RowSource>& sources, ScratchFolder& scratch);

// Expands the compressed file at path into output and returns the expanded
// size; raises EHzlError naming the row and the file when it fails.
std::uint64_t ExpandRow(const std::string& name, const std::string& path, const std::string& output);

// The reason why the file is no Windows program ("empty", "text without an
// MZ header", ...), or empty when it is one: an MZ header whose e_lfanew
// points at "PE\0\0".
std::string NotAProgramReason(const std::string& path);

// "1764 bytes, expands to 4275 bytes, 41.3%": the size, and for a compressed
// row the expanded size and the ratio in tenths of a percent.
std::string SizeText(std::uint64_t size, const std::uint64_t* expanded);
