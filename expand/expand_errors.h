#pragma once

#include <string>
#include <utility>

#include "exception.h"

// Failures of the LZHUF decoder's own tables.
class ElzhException : public Exception {
public:
    explicit ElzhException(std::string message) : Exception("ElzhException", std::move(message)) {}
};

// File, format and I/O failures of the expansion operation.
class ELzrw1Exception : public Exception {
public:
    explicit ELzrw1Exception(std::string message) : Exception("ELzrw1Exception", std::move(message)) {}
};

// Each failure's text is built here and nowhere else.
ElzhException NoMemoryForTables();

ELzrw1Exception NoMemoryForBuffers();
ELzrw1Exception InputNotFound(const std::string& inputPath);
ELzrw1Exception OutputNotOpened(const std::string& outputPath);
ELzrw1Exception ErrorReadingFrom(const std::string& inputPath);
ELzrw1Exception NotACompressedFile(const std::string& inputPath);
ELzrw1Exception BadExpandedSize(const std::string& inputPath);
ELzrw1Exception ReadErrorOn(const std::string& inputPath);
ELzrw1Exception ErrorWritingTo(const std::string& outputPath);
ELzrw1Exception UnexpectedEndOf(const std::string& inputPath);
ELzrw1Exception DataPastExpandedSize(const std::string& inputPath);
