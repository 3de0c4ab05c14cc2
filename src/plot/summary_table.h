// The live summaries, by handle. A handle is a slot's index and the slot's
// generation, never a pointer: a null, freed, double-freed, forged or stale
// handle, or one of the other sample type, finds nothing and is refused,
// without anything being dereferenced on its word.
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

namespace grafolin {

enum class SummaryKind : std::uint8_t { None, Int32, UInt16 };

class SummaryTable {
    struct Slot;

public:
    static constexpr std::uint32_t kSlotBits = 12;
    static constexpr std::uint32_t kSlots = 1u << kSlotBits;  // live summaries at once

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

    // The handle of a newly registered summary; 0 when every slot is taken.
    // Slots are taken in turn, so a slot comes back only after every other
    // free one has been used: a stale handle's generation comes round again
    // only after 2^32 summaries (32-bit modules; far more on x64).
    std::uintptr_t add(SummaryKind kind, void* summary) {
        for (std::uint32_t k = 0; k < kSlots; ++k) {
            const std::uint32_t i = (next_ + k) & (kSlots - 1);
            Slot& slot = slots_[i];
            if (slot.handle.load(std::memory_order_relaxed) != 0 || slot.retired) continue;
            next_ = i + 1;
            const std::uintptr_t handle = handleOf(i);
            slot.kind.store(kind, std::memory_order_relaxed);
            slot.summary.store(summary, std::memory_order_relaxed);
            slot.handle.store(handle, std::memory_order_release);
            return handle;
        }
        return 0;
    }

    // The summary a handle names, if it is live and of that kind; for the
    // one thread that adds and retires.
    void* find(std::uintptr_t handle, SummaryKind kind) const {
        const Slot* slot = live(handle);
        return slot != nullptr && slot->kind.load(std::memory_order_relaxed) == kind
                   ? slot->summary.load(std::memory_order_relaxed)
                   : nullptr;
    }

    SummaryKind kindOf(std::uintptr_t handle) const {
        const Slot* slot = live(handle);
        return slot != nullptr ? slot->kind.load(std::memory_order_relaxed) : SummaryKind::None;
    }

    // For a drawing on any thread: counted among the slot's readers first,
    // then the handle checked, so that a remove either sees this reader or
    // has already taken the summary out of the table (both sequentially
    // consistent, as the two sides of that handshake must be).
    Reading read(std::uintptr_t handle, SummaryKind kind) {
        if (handle == 0) return Reading(nullptr, nullptr);  // the drawings without a summary
        Slot& slot = slots_[handle & (kSlots - 1)];
        slot.readers.fetch_add(1, std::memory_order_seq_cst);
        if (slot.handle.load(std::memory_order_seq_cst) != handle ||
            slot.kind.load(std::memory_order_relaxed) != kind) {
            slot.readers.fetch_sub(1, std::memory_order_release);
            return Reading(nullptr, nullptr);
        }
        return Reading(&slot, slot.summary.load(std::memory_order_relaxed));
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
        slot->retired = true;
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

    // Makes a retired summary's slot free again, with its next generation,
    // once the summary is released. For the one thread that adds and retires.
    void recycle(const Retired& retired) {
        Slot& slot = slots_[retired.slot];
        slot.kind.store(SummaryKind::None, std::memory_order_relaxed);
        slot.summary.store(nullptr, std::memory_order_relaxed);
        ++slot.reuses;
        slot.retired = false;
    }

    // All three at once, for a caller with no lock to let go of meanwhile.
    template <typename Pause>
    void* remove(std::uintptr_t handle, Pause pause) {
        const Retired retired = retire(handle);
        if (retired.summary == nullptr) return nullptr;
        awaitReaders(retired, pause);
        recycle(retired);
        return retired.summary;
    }

private:
    // All zero when the module loads: no slot in use, none reused yet.
    struct Slot {
        std::atomic<std::uintptr_t> handle;  // the live summary's handle, 0 when the slot is free
        std::atomic<SummaryKind> kind;
        std::atomic<void*> summary;
        std::atomic<std::uint32_t> readers;  // drawings holding the slot
        std::uintptr_t reuses;               // for the one thread that adds and retires
        bool retired;                        // taken out, not yet recycled: not to be reused
    };

    // The slot's generation fills the bits above the index, as many as a
    // pointer has, and is never 0, so that no handle is 0.
    static constexpr std::uintptr_t kGenerations = ~std::uintptr_t{0} >> kSlotBits;

    std::uintptr_t handleOf(std::uint32_t index) const {
        return (slots_[index].reuses % kGenerations + 1) << kSlotBits | index;
    }

    const Slot* live(std::uintptr_t handle) const {
        if (handle == 0) return nullptr;
        const Slot& slot = slots_[handle & (kSlots - 1)];
        return slot.handle.load(std::memory_order_acquire) == handle ? &slot : nullptr;
    }

    Slot slots_[kSlots] = {};
    std::uint32_t next_ = 0;  // where add looks first
};

}  // namespace grafolin
