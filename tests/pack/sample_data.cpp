/*
 * Generates repeatable test data and looks for a real DLL on the machine. Each generator seeds its
 * own engine on entry, so a result depends on the size alone and not on earlier calls. Text and
 * Runs overshoot and are then cut, so a shorter result is a prefix of a longer one.
 */
#include "sample_data.h"

#include <array>
#include <filesystem>
#include <random>
#include <system_error>

namespace {

// Fixed seeds keep every run's data the same.
constexpr unsigned TextSeed = 1;
constexpr unsigned NoiseSeed = 2;
constexpr unsigned RunSeed = 3;

}  // namespace

std::vector<std::uint8_t> Text(std::size_t size) {
    static const std::array<const char*, 16> words = {
        "the", "setup", "program", "writes", "its", "files", "into", "a",
        "working", "folder", "and", "starts", "window", "compressed", "of", "payload"};
    std::mt19937 random(TextSeed);
    std::vector<std::uint8_t> text;
    text.reserve(size);
    int column = 0;
    while (text.size() < size) {
        const std::string word = words[random() % words.size()];
        text.insert(text.end(), word.begin(), word.end());
        // The column counts the word and its separator, so a line breaks after the word that takes
        // it past 60.
        column += static_cast<int>(word.size()) + 1;
        text.push_back(column > 60 ? '\n' : ' ');
        column = column > 60 ? 0 : column;
    }
    text.resize(size);
    return text;
}

std::vector<std::uint8_t> Noise(std::size_t size) {
    std::mt19937 random(NoiseSeed);
    std::vector<std::uint8_t> noise(size);
    for (std::uint8_t& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    return noise;
}

std::vector<std::uint8_t> Runs(std::size_t size) {
    std::mt19937 random(RunSeed);
    std::vector<std::uint8_t> runs;
    runs.reserve(size);
    while (runs.size() < size) {
        // About one run in four gets a random value and the rest are zeros. Neighbouring zero runs
        // join, so a stretch can exceed the 400 bytes of a single draw.
        const auto value = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0);
        runs.insert(runs.end(), 1 + random() % 400, value);
    }
    runs.resize(size);
    return runs;
}

std::string WineDll() {
    static const std::array<const char*, 3> candidates = {
        "/usr/lib/i386-linux-gnu/wine/i386-windows/user32.dll",
        "/usr/lib/x86_64-linux-gnu/wine/i386-windows/user32.dll",
        "/usr/lib/wine/i386-windows/user32.dll",
    };
    for (const char* path : candidates) {
        // The overload with an error code reports an unreadable path as false and does not throw.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored)) {
            return path;
        }
    }
    return "";
}
