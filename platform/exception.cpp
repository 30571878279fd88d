#include "exception.h"

#include <utility>

// Not inlined, so that the return address is the code that raised.
__attribute__((noinline)) Exception::Exception(const char* className, std::string message)
    : className_(className), message_(std::move(message)), address_(__builtin_return_address(0)) {}
