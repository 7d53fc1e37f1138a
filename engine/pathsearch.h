#ifndef PATHSEARCH_H
#define PATHSEARCH_H

#include "pathposition.h"
#include "scaletables.h"
#include "zeroedpages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/// One thread's share of the weighted search: the recursion of
/// Scale::traversePath with every "follow this path?" decision taken exactly
/// as there (the same shares and path weights, by the same operations), but
/// without repeating work:
/// - the shares of a note list depend only on the set of notes in it, so they
///   are computed once per set, and the set is looked up once per node rather
///   than once per note it reaches;
/// - below a node the decisions depend only on (target, set) and the node's
///   path weight, through comparisons that are monotone in that weight; a
///   node's value is kept with a range of path weights over which every
///   decision below it is certain to come out the same (or, where a path's
///   estimate equals the direct one to the last bit, to change nothing), and
///   reused for any path that arrives with a weight in that range.
/// Values are accumulated as logarithms.
class PathSearch
{
public:
    class Memory;

    /// memory: what the searches of this scale have learnt, shared by every
    /// thread that searches it.
    PathSearch(const ScaleTables& tables, Memory& memory);

    /// The log of note's ratio to note 0 (note > 0); meaningless once cancelled.
    long double logRatio(const int& note, std::atomic_bool& cancelationRequest);

    /// Called now and then during logRatio, on the searching thread.
    void setTick(std::function<void()> function) { tick = std::move(function); }

    /// Whether the followed notes of a node are searched from the last: a
    /// second search of the same note then meets the first only in the middle.
    void setReversed(const bool& reversed) { this->reversed = reversed; }

    /// The share of the current note's search done, 0 .. 1, by the position
    /// of its path. Safe to read from another thread; 0 between notes.
    double noteFraction() const { return published.load(std::memory_order_relaxed); }

private:
    using NoteSet = ScaleTables::NoteSet;

    /// A node's log estimate and the path weights [lowest, highest] over
    /// which it stays the same to the last bit.
    struct Piece
    {
        double lowest;
        double highest;
        long double logValue;
    };

    /// What a node needs of each note of its set: the note's share and the
    /// path weights at and above which it is followed, at and below which it
    /// is cut. 32 bytes: a set of 23 notes reads 12 cache lines rather than
    /// 18 when it keeps a reciprocal too.
    struct Member
    {
        long double share;
        double followedFrom;
        double cutUpTo;
    };

    /// A piece as the memory keeps it: its lower end is kept apart, and the
    /// value needs no more than eight-byte alignment (x87 loads take any), so
    /// that a piece takes 32 bytes in all rather than 40.
    struct __attribute__((packed, aligned(8))) StoredPiece
    {
        double highest;
        long double logValue;
    };

    /// A visited set: its members and its nodes, both in note order (member 0,
    /// note 0, has an unused node). firstNode is none when over the memory budget.
    struct SetRecord
    {
        const Member* members;
        std::uint32_t firstNode;
    };

    /// The pieces of a node, in ascending, disjoint ranges: a block of the
    /// memory's arenas, its lower ends kept apart, densely, for the search.
    /// With them, the first node of the node's set less its target, once
    /// known, plus one: the parent has just read this entry, so it is found
    /// here far sooner than in the table of sets.
    struct Known
    {
        std::uint32_t offset;
        std::uint32_t size;
        std::uint32_t sizeClass; // capacity 2^sizeClass, none while 0
        std::atomic<std::uint32_t> restPlusOne;
    };

    /// A followed note of a visited node: its member number and note, its
    /// rank among the rest, the weight passed down, its node and what is known of it.
    struct Child
    {
        int member;
        int note;
        int rank;
        long double weight;
        std::uint32_t node;
        bool found;
        Piece piece;
    };

    Piece visit(const int& target, const int& rank, const NoteSet& notes, const SetRecord& record,
                const long double& pathWeight, std::atomic_bool& cancelationRequest);
    SetRecord recordOf(const NoteSet& notes, Member* scratch);
    SetRecord restRecordOf(const NoteSet& rest, const SetRecord& record, const int& rank, Member* scratch);
    void computeMembers(const NoteSet& notes, Member* members) const;
    void findAll(Child* children, const int& count) const;
    std::size_t findStart(const double* lowest, std::size_t size, const double& weight) const;
    void remember(const std::uint32_t& node, Piece piece);
    bool growBlock(Known& ranges);

    const ScaleTables& tables;
    Memory& memory;
    std::function<void()> tick;
    bool reversed = false;
    PathPosition position;
    std::atomic<double> published{0};
    unsigned visits = 0;
    // Blocks this search moved pieces out of, by size class: free for its
    // own use, under the lock of the node it grows.
    std::vector<std::uint32_t> freeBlocks[32];
    // The shared budgets are taken in runs, so that the threads seldom write
    // to the same counters: arena entries [arenaNext, arenaEnd), pieces, and
    // members and nodes [memberNext, memberEnd).
    std::size_t arenaNext = 0;
    std::size_t arenaEnd = 0;
    std::size_t piecesLeft = 0;
    std::size_t memberNext = 0;
    std::size_t memberEnd = 0;
};

/// The sets and node values learnt by the searches of one scale. Threads
/// searching side by side share it, so that none works out a node another
/// has already done. Sets are found without a lock and added under the lock
/// of their bucket, once their members are written; the pieces of a set's
/// nodes are read and changed only under one of a thousand locks, chosen by
/// the set. The large tables are allocated at their largest and filled as
/// needed: untouched pages cost nothing.
class PathSearch::Memory
{
public:
    /// What the memory may hold at most. Past it the search goes on exactly,
    /// working out again what it could not keep.
    struct Budget
    {
        std::size_t members = 4u << 20; // members of sets, and as many nodes
        std::size_t pieces = 9u << 20;  // node values

        /// The budget of a scale that takes at most the given bytes: room for
        /// every set where a small scale has few, else a quarter of the bytes
        /// for sets; the rest for pieces.
        static Budget within(const ScaleTables& tables, const std::size_t& bytes);
    };

    /// With the budget of searchMemory::limit().
    explicit Memory(const ScaleTables& tables);
    Memory(const ScaleTables& tables, const Budget& budget);

    /// Whether a set or a piece has been turned away for want of room.
    bool isFull() const { return full.load(std::memory_order_relaxed); }

private:
    friend class PathSearch;

    static constexpr int bucketBits = 10;
    static constexpr int lockBits = 10;

    // Sets, in buckets chosen by their hash: each bucket an open-addressing
    // table read without a lock. Entries are added, and a table is replaced
    // by one twice its size, under the bucket's lock; a replaced table stays
    // until the end, for readers that still hold it.
    struct SetEntry
    {
        std::atomic<std::uint64_t> notes; // 0 marks a free place; written last
        SetRecord record;
    };
    struct SetTable
    {
        std::size_t mask;
        int shift; // 64 less the bits of the size
        std::unique_ptr<SetEntry[]> entries;
        /// Where a set's probe starts: the hash bits just below those that
        /// chose the bucket. (The low bits of a product depend only on the low notes.)
        std::size_t home(const std::uint64_t& hash) const { return static_cast<std::size_t>((hash << bucketBits) >> shift); }
    };
    struct alignas(64) SetBucket
    {
        std::atomic<const SetTable*> current{nullptr};
        std::atomic<bool> held{false};
        std::size_t used = 0;
        std::vector<std::unique_ptr<SetTable>> tables;
    };
    // One lock to a cache line: a thread taking its lock leaves the other's alone.
    struct alignas(64) Lock
    {
        std::atomic<bool> held;
    };

    static void lock(std::atomic<bool>& held);
    static void unlock(std::atomic<bool>& held) { held.store(false, std::memory_order_release); }
    /// The lock of the nodes of the set whose first node is given.
    std::atomic<bool>& nodeLock(const std::uint32_t& firstNode) const
    {
        return locks[(firstNode * 0x9E3779B9u) >> (32 - lockBits)].held;
    }

    /// The record of a set, or nullptr.
    static const SetRecord* find(const SetTable* table, const std::uint64_t& notes, const std::uint64_t& hash);
    /// Adds a set not yet in the bucket; its lock is held.
    static void add(SetBucket& bucket, const std::uint64_t& notes, const std::uint64_t& hash, const SetRecord& record);


    std::size_t memberLimit = 0;
    std::size_t arenaSize = 0;
    std::unique_ptr<SetBucket[]> buckets;
    // Members and nodes are numbered alike: a set takes a run of each.
    std::unique_ptr<Member[]> members;
    ZeroedPages<Known> known;
    std::atomic<std::size_t> memberCount{0};
    // Pieces, in blocks of powers of two.
    std::unique_ptr<double[]> lowestArena;
    std::unique_ptr<StoredPiece[]> pieceArena;
    std::atomic<std::size_t> arenaUsed{0};
    std::size_t pieceBudget = 0;
    std::atomic<std::size_t> piecesUsed{0};
    ZeroedPages<Lock> locks;
    std::atomic<bool> full{false};

    /// Marks the memory full, telling searchMemory the first time.
    void noteFull();
};

#endif // PATHSEARCH_H
