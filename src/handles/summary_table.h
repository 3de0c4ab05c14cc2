// The live summaries, by handle. A handle is a serial number, never a
// pointer and never 0: each create takes the next one from the caller's
// source (one per process, shared by every instance of the module and kept
// across unloads), so a freed handle comes back only after 2^32 - 1 further
// summaries, however many are live, and one instance never takes another's
// handles. A null, freed, double-freed, forged or stale handle, or one of
// another instance or of the other sample type, finds nothing and is
// refused, without anything being dereferenced on its word.
//
// Adding and retiring are serialised by the caller (one lock around create,
// append, update and free); reading is not, so that a drawing takes no lock.
// A drawing reads a summary through a Reading, which counts it among the
// slot's readers for as long as it lives. A free retires the summary (its
// handle is refused from then on), waits, without the caller's lock, until
// no reader is left, and only then releases it and recycles the slot: a free
// while drawings run through the summary waits for them to finish instead of
// pulling the memory from under them, and holds up no other summary's calls
// meanwhile.
#pragma once

#include <atomic>
#include <cstdint>

#include "plot/sample_kinds.h"

namespace grafolin {

class SummaryTable {
    struct Slot;

public:
    static constexpr std::uint32_t kSlots = 4096;  // live summaries at once

    // A drawing's hold on the summary a handle names: the summary, or null
    // when the handle names none of that kind; the slot keeps it until the
    // Reading ends.
    class Reading {
    public:
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        ~Reading() {
            if (slot_ != nullptr) slot_->readers.fetch_sub(1, std::memory_order_release);
        }
        void* summary() const { return summary_; }

    private:
        friend class SummaryTable;
        Reading(Slot* slot, void* summary) : slot_(slot), summary_(summary) {}
        Slot* slot_;
        void* summary_;
    };

    // The handle of a newly registered summary, the next of nextSerial()'s
    // numbers that names no live summary (one could only after the numbers
    // come round, 2^32 creates on); 0 when every slot is taken.
    template <typename NextSerial>
    std::uintptr_t add(SampleKind kind, void* summary, NextSerial&& nextSerial) {
        std::uint32_t index = 0;
        if (recycled_ > 0) {
            index = recycledSlots_[--recycled_];
        } else if (used_.load(std::memory_order_relaxed) < kSlots) {
            index = used_.load(std::memory_order_relaxed);
        } else {
            return 0;
        }
        std::uint32_t serial = 0;
        do {
            serial = static_cast<std::uint32_t>(nextSerial());
            comeRound_ = comeRound_ || serial <= lastSerial_;
            lastSerial_ = serial;
        } while (serial == 0 || (comeRound_ && live(serial) != nullptr));
        Slot& slot = slots_[index];
        slot.kind.store(kind, std::memory_order_relaxed);
        slot.summary.store(summary, std::memory_order_relaxed);
        slot.handle.store(serial, std::memory_order_release);
        hints_[serial & (kHints - 1)].store(index, std::memory_order_release);
        if (index == used_.load(std::memory_order_relaxed)) used_.store(index + 1, std::memory_order_release);
        return serial;
    }

    // The summary a handle names, if it is live and of that kind; for the
    // one thread that adds and retires.
    void* find(std::uintptr_t handle, SampleKind kind) const {
        const Slot* slot = live(handle);
        return slot != nullptr && slot->kind.load(std::memory_order_relaxed) == kind
                   ? slot->summary.load(std::memory_order_relaxed)
                   : nullptr;
    }

    SampleKind kindOf(std::uintptr_t handle) const {
        const Slot* slot = live(handle);
        return slot != nullptr ? slot->kind.load(std::memory_order_relaxed) : SampleKind::None;
    }

    // For a drawing on any thread: the slot found, counted among its
    // readers, then the handle checked again, so that a remove either sees
    // this reader or has already taken the summary out of the table (both
    // sequentially consistent, as the two sides of that handshake must be).
    Reading read(std::uintptr_t handle, SampleKind kind) {
        Slot* slot = const_cast<Slot*>(live(handle));  // null for 0, the drawings without a summary
        if (slot == nullptr) return Reading(nullptr, nullptr);
        slot->readers.fetch_add(1, std::memory_order_seq_cst);
        if (slot->handle.load(std::memory_order_seq_cst) != handle ||
            slot->kind.load(std::memory_order_relaxed) != kind) {
            slot->readers.fetch_sub(1, std::memory_order_release);
            return Reading(nullptr, nullptr);
        }
        return Reading(slot, slot->summary.load(std::memory_order_relaxed));
    }

    // A summary taken out of the table and the slot it leaves; null when
    // the handle named none.
    struct Retired {
        void* summary;
        std::uint32_t slot;
    };

    // Takes a live summary out of the table: its handle is refused from now
    // on, by finding and reading alike. The slot is kept from reuse until
    // recycle. For the one thread that adds and retires.
    Retired retire(std::uintptr_t handle) {
        Slot* slot = const_cast<Slot*>(live(handle));
        if (slot == nullptr) return {nullptr, 0};
        slot->handle.store(0, std::memory_order_seq_cst);
        return {slot->summary.load(std::memory_order_relaxed), static_cast<std::uint32_t>(slot - slots_)};
    }

    // Returns once no drawing reads the retired summary (none can start to),
    // calling pause() while one does; from any thread, with no lock held.
    template <typename Pause>
    void awaitReaders(const Retired& retired, Pause pause) const {
        const Slot& slot = slots_[retired.slot];
        while (slot.readers.load(std::memory_order_seq_cst) != 0) pause();
        std::atomic_thread_fence(std::memory_order_acquire);  // the readers' last reads come before the release
    }

    // Makes a retired summary's slot free again once the summary is
    // released. For the one thread that adds and retires.
    void recycle(const Retired& retired) {
        Slot& slot = slots_[retired.slot];
        slot.kind.store(SampleKind::None, std::memory_order_relaxed);
        slot.summary.store(nullptr, std::memory_order_relaxed);
        recycledSlots_[recycled_++] = retired.slot;
    }

    // Frees the summary a handle names, as the module's free does: taken
    // out under the caller's lock (so that no create, append or update runs
    // on it meanwhile), waited for without the lock while drawings still
    // read it (calls on other summaries go on), handed to release(kind,
    // summary), and its slot recycled under the lock again. False when the
    // handle names none.
    template <typename Lock, typename Pause, typename Release>
    bool free(std::uintptr_t handle, Lock& lock, Pause pause, Release release) {
        lock.lock();
        const SampleKind kind = kindOf(handle);
        const Retired retired = retire(handle);
        lock.unlock();
        if (retired.summary == nullptr) return false;
        awaitReaders(retired, pause);
        release(kind, retired.summary);
        lock.lock();
        recycle(retired);
        lock.unlock();
        return true;
    }

    // Hands every summary still in the table (live or retired) to
    // release(kind, summary) and empties the table: for the module's unload,
    // when no call can be running.
    template <typename Release>
    void releaseAll(Release release) {
        for (std::uint32_t i = 0; i < used_.load(std::memory_order_relaxed); ++i) {
            Slot& slot = slots_[i];
            void* summary = slot.summary.load(std::memory_order_relaxed);
            if (summary != nullptr) release(slot.kind.load(std::memory_order_relaxed), summary);
            slot.handle.store(0, std::memory_order_relaxed);
            slot.kind.store(SampleKind::None, std::memory_order_relaxed);
            slot.summary.store(nullptr, std::memory_order_relaxed);
        }
        used_.store(0, std::memory_order_relaxed);
        recycled_ = 0;
    }

private:
    // All zero when the module loads: no slot in use.
    struct Slot {
        std::atomic<std::uintptr_t> handle;  // the live summary's handle, 0 when the slot is free
        std::atomic<SampleKind> kind;
        std::atomic<void*> summary;
        std::atomic<std::uint32_t> readers;  // drawings holding the slot
    };

    // Where the slot of a handle lies: its hint first (the slot the last
    // handle with the same low bits went to), then every slot in use.
    const Slot* live(std::uintptr_t handle) const {
        if (handle == 0 || handle != static_cast<std::uint32_t>(handle)) return nullptr;  // a number of 32 bits
        const std::uint32_t hint = hints_[handle & (kHints - 1)].load(std::memory_order_acquire);
        if (hint < kSlots && slots_[hint].handle.load(std::memory_order_acquire) == handle) return &slots_[hint];
        const std::uint32_t used = used_.load(std::memory_order_acquire);
        for (std::uint32_t i = 0; i < used; ++i) {
            if (slots_[i].handle.load(std::memory_order_acquire) == handle) return &slots_[i];
        }
        return nullptr;
    }

    static constexpr std::uint32_t kHints = 2 * kSlots;

    Slot slots_[kSlots] = {};
    std::atomic<std::uint32_t> hints_[kHints] = {};  // by a handle's low bits, the slot it likely lies in
    std::atomic<std::uint32_t> used_{0};             // slots ever taken: those below are searched
    std::uint32_t recycledSlots_[kSlots] = {};       // freed slots, taken again first
    std::uint32_t recycled_ = 0;
    std::uint32_t lastSerial_ = 0;  // the last number taken, to tell when the numbers came round
    bool comeRound_ = false;
};

}  // namespace grafolin
