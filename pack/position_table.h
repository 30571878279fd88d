#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Marks a table entry or link that holds no position.
constexpr std::uint32_t NoPosition = 0xFFFFFFFFu;

// The top `bits` bits of `key` times a constant whose bits are well mixed
// (Knuth's multiplicative hashing): a table index for the first bytes at a
// position.
constexpr std::uint32_t PositionHash(std::uint32_t key, int bits) { return (key * 2654435761u) >> (32 - bits); }

// What a table holds: heads keep their entries at or below `highest`,
// links may hold anything.
enum class TableUse { Heads, Links };

// The entries of a table of positions. A table given up is kept for the
// next table of its use and size on any thread, so that encoding small
// inputs one after another neither allocates nor touches fresh pages.
struct TableStorage {
    TableUse use;
    std::size_t size;
    std::unique_ptr<std::uint32_t[]> entries;
    // The highest entry that a table of PositionHeads may hold.
    std::uint32_t highest;
};

// Kept storage for `use` of `size` entries, or new storage, all zero.
std::unique_ptr<TableStorage> TakeTable(TableUse use, std::size_t size);
// Keeps `storage` for the next table of its use and size.
void GiveBackTable(std::unique_ptr<TableStorage> storage);

// A link from each position in reach to another position, indexed modulo
// the table's size. A link is read only after it was written in the same
// run, so its storage is never cleared.
class PositionLinks {
public:
    explicit PositionLinks(std::size_t size)
        : storage_(TakeTable(TableUse::Links, size)), entries_(storage_->entries.get()) {}
    ~PositionLinks() { GiveBackTable(std::move(storage_)); }
    PositionLinks(const PositionLinks&) = delete;
    PositionLinks& operator=(const PositionLinks&) = delete;

    std::uint32_t& operator[](std::size_t index) { return entries_[index]; }

private:
    std::unique_ptr<TableStorage> storage_;
    std::uint32_t* const entries_;
};

// The newest position entered for each of 2^bits hash values, over one run
// of positions entered in rising order. Starting afresh clears nothing:
// entries are held relative to a base that each start moves more than
// `reach` past every entry held, so an earlier run's entry reads as a
// position more than `reach` before the start (or wraps to a huge one), out
// of reach of any search. Only a long run, or a base that would overflow,
// clears the table.
class PositionHeads {
public:
    PositionHeads(int bits, std::size_t reach)
        : storage_(TakeTable(TableUse::Heads, std::size_t{1} << bits)), entries_(storage_->entries.get()),
          gap_(reach + 1) {}
    ~PositionHeads() { GiveBackTable(std::move(storage_)); }
    PositionHeads(const PositionHeads&) = delete;
    PositionHeads& operator=(const PositionHeads&) = delete;

    // Forgets every entry: a run starts at `start` and enters positions
    // below `end`.
    void Start(std::size_t start, std::size_t end);

    // The newest position entered with `hash` in this run, or one out of
    // reach (see above).
    std::uint32_t Newest(std::uint32_t hash) const {
        return entries_[hash] - static_cast<std::uint32_t>(delta_);
    }

    // Asks the processor to fetch the entry of `hash`, to be read soon.
    void Prefetch(std::uint32_t hash) const { __builtin_prefetch(entries_ + hash); }

    // Enters `position`, later than every one entered in this run.
    void Enter(std::uint32_t hash, std::size_t position) {
        entries_[hash] = static_cast<std::uint32_t>(position + delta_);
    }

private:
    std::unique_ptr<TableStorage> storage_;
    std::uint32_t* const entries_;
    const std::size_t gap_;
    // Entries of this run hold position + delta_ (modulo 2^32). Not of the
    // entries' type, so that the compiler need not load it again after
    // every entry stored.
    std::size_t delta_ = 0;
};
