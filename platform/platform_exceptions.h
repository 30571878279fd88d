#pragma once

#include <new>
#include <string>

#include "exception.h"

// The exception classes of the class library that reach the program, with
// their German texts. Each message is built here, from the one value that
// varies.

// A resource of the program's own module is missing or cannot be loaded.
class EResNotFound : public Exception {
public:
    explicit EResNotFound(const std::string& resourceName)
        : Exception("EResNotFound", "Ressource " + resourceName + " nicht gefunden") {}
};

// A file cannot be created (or truncated) for writing.
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& path)
        : Exception("EFCreateError", "Kann Datei " + path + " nicht erstellen") {}
};

// A write of a stream fails or falls short. The text ends in a blank.
class EWriteError : public Exception {
public:
    EWriteError() : Exception("EWriteError", "Stream-Write-Fehler ") {}
};

// The heap is exhausted. It is a std::bad_alloc as well, so that the
// allocator may raise it from its new-handler.
class EOutOfMemory : public Exception, public std::bad_alloc {
public:
    EOutOfMemory() : Exception("EOutOfMemory", "Speicher reicht nicht aus") {}
};

// A call of the operating system failed; the caller gives the text.
class EOSError : public Exception {
public:
    explicit EOSError(std::string message) : Exception("EOSError", std::move(message)) {}
};
