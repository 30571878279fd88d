#include "pack_errors.h"

EPackError CannotRead(const std::string& path, const std::string& reason) {
    return EPackError("cannot read " + path + ": " + reason);
}

EPackError TooLarge(const std::string& path) {
    return EPackError(path + " is larger than 2147483647 bytes, the most that a compressed file can hold");
}

EPackError CannotWrite(const std::string& path, const std::string& reason) {
    return EPackError("cannot write " + path + ": " + reason);
}
