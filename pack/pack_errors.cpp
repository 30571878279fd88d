/*
 * Builds exceptions that name the input's path and leaves throwing them to the caller.
 */
#include "pack_errors.h"

EPackError TooLarge(const std::string& path) {
    return EPackError(path + " is larger than 2147483647 bytes, the most that a compressed file can hold");
}

EFileAccessError InputChanged(const std::string& path) {
    return CannotRead(path, "the file changed while it was read");
}
