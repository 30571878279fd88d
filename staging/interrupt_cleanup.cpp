#include "interrupt_cleanup.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace {

// The handler reads the slots without locking, so each is one atomic
// pointer into a string that lives while it is published. More paths than
// this are never on the way at once (a scratch folder, its files, an output).
constexpr std::size_t Slots = 64;
std::array<std::atomic<const char*>, Slots> paths{};
std::mutex registering;
std::size_t registered = 0;

constexpr int HandledSignals[] = {SIGINT, SIGTERM};

extern "C" void DeleteOnInterrupt(int signal) {
    for (std::size_t i = Slots; i-- > 0;) {
        if (const char* path = paths[i].load()) {
            std::remove(path);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

InterruptCleanup::InterruptCleanup(const std::string& path) {
    const std::lock_guard<std::mutex> lock(registering);
    // The newest path takes the slot above every one in use, so that it goes
    // first.
    slot_ = 0;
    for (std::size_t i = Slots; i-- > 0;) {
        if (paths[i].load() != nullptr) {
            slot_ = i + 1;
            break;
        }
    }
    if (slot_ >= Slots) {
        throw std::length_error("too many files on the way at once");
    }
    paths[slot_].store(path.c_str());
    if (registered++ == 0) {
        for (const int signal : HandledSignals) {
            std::signal(signal, DeleteOnInterrupt);
        }
    }
}

InterruptCleanup::~InterruptCleanup() {
    const std::lock_guard<std::mutex> lock(registering);
    paths[slot_].store(nullptr);
    if (--registered == 0) {
        for (const int signal : HandledSignals) {
            std::signal(signal, SIG_DFL);
        }
    }
}
