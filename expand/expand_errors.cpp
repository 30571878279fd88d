/*
 * Builds the exceptions of the expansion, returned by value for the caller to throw, with any path
 * it is given set into a fixed text.
 */
#include "expand_errors.h"

ElzhException NoMemoryForTables() {
    return ElzhException("LZH : Cannot get memory for dictionary tables");
}

ELzrw1Exception NoMemoryForBuffers() {
    return ELzrw1Exception("Lzrw1 : no memory for I/O Buffers !!");
}

// Used for any failed open of the input, so a file that exists but cannot be opened is reported as
// not found too.
ELzrw1Exception InputNotFound(const std::string& inputPath) {
    return ELzrw1Exception("Lzrw1 : Inputfile " + inputPath + " not found !");
}

ELzrw1Exception OutputNotOpened(const std::string& outputPath) {
    return ELzrw1Exception("Lzrw1 : Outputfile " + outputPath + " can not be opened !");
}

// For a header field that comes up short, say 3 bytes where 4 are needed, as well as for a failed
// read of one.
ELzrw1Exception ErrorReadingFrom(const std::string& inputPath) {
    return ELzrw1Exception("Lzrw1 : ERROR READING FROM " + inputPath + " !");
}

ELzrw1Exception NotACompressedFile(const std::string& inputPath) {
    return ELzrw1Exception("Lzrw1 : " + inputPath + " : NOT A COMPRESSED FILE !");
}

ELzrw1Exception BadExpandedSize(const std::string& inputPath) {
    return ELzrw1Exception("Lzrw1 : " + inputPath + " : BAD EXPANDED SIZE !");
}

// For a failed block read in RefillInput; the end of the file gives 0 there and does not lead
// here.
ELzrw1Exception ReadErrorOn(const std::string& inputPath) {
    return ELzrw1Exception("Lzrw1/LZH : READ ERROR ON " + inputPath + " !");
}

ELzrw1Exception ErrorWritingTo(const std::string& outputPath) {
    return ELzrw1Exception("Lzrw1 : ERROR WRITING TO " + outputPath + " !");
}

ELzrw1Exception UnexpectedEndOf(const std::string& inputPath) {
    return ELzrw1Exception("Lzrw1/LZH : UNEXPECTED END OF " + inputPath + " !");
}

ELzrw1Exception DataPastExpandedSize(const std::string& inputPath) {
    return ELzrw1Exception("Lzrw1/LZH : " + inputPath + " : DATA PAST EXPANDED SIZE !");
}
