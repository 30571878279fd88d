#pragma once

#include <string>

// Base of every exception the program raises. It carries the message text,
// the class name (shown by the error box) and the code address where it was
// raised. Derived classes pass their own name; they add no fields.
class Exception {
public:
    Exception(const char* className, std::string message);
    virtual ~Exception() = default;

    const char* ClassName() const { return className_; }
    const std::string& Message() const { return message_; }
    // Code address of the raise, for the error box.
    const void* Address() const { return address_; }

private:
    const char* className_;
    std::string message_;
    const void* address_;
};
