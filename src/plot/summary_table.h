// The live summaries, by handle. A handle is a slot's index and the slot's
// generation, never a pointer: a null, freed, double-freed, forged or stale
// handle, or one of the other sample type, finds nothing and is refused,
// without anything being dereferenced on its word.
#pragma once

#include <cstdint>

namespace grafolin {

enum class SummaryKind : std::uint8_t { None, Int32, UInt16 };

class SummaryTable {
public:
    static constexpr std::uint32_t kSlotBits = 12;
    static constexpr std::uint32_t kSlots = 1u << kSlotBits;  // live summaries at once

    // The handle of a newly registered summary; 0 when every slot is taken.
    std::uintptr_t add(SummaryKind kind, void* summary) {
        for (std::uint32_t i = 0; i < kSlots; ++i) {
            Slot& slot = slots_[i];
            if (slot.kind != SummaryKind::None) continue;
            slot.kind = kind;
            slot.summary = summary;
            return handleOf(i);
        }
        return 0;
    }

    // The summary a handle names, if it is live and of that kind.
    void* find(std::uintptr_t handle, SummaryKind kind) const {
        const Slot* slot = live(handle);
        return slot != nullptr && slot->kind == kind ? slot->summary : nullptr;
    }

    SummaryKind kindOf(std::uintptr_t handle) const {
        const Slot* slot = live(handle);
        return slot != nullptr ? slot->kind : SummaryKind::None;
    }

    // Takes a live summary out of the table (its handle is then stale for
    // good, as the slot's generation moves on); null when there is none.
    void* remove(std::uintptr_t handle) {
        Slot* slot = const_cast<Slot*>(live(handle));
        if (slot == nullptr) return nullptr;
        void* summary = slot->summary;
        slot->kind = SummaryKind::None;
        slot->summary = nullptr;
        ++slot->reuses;
        return summary;
    }

private:
    // All zero when the module loads: no slot in use, none reused yet.
    struct Slot {
        std::uintptr_t reuses;
        SummaryKind kind;
        void* summary;
    };

    // The slot's generation fills the bits above the index, as many as a
    // pointer has, and is never 0, so that no handle is 0.
    static constexpr std::uintptr_t kGenerations = ~std::uintptr_t{0} >> kSlotBits;

    std::uintptr_t handleOf(std::uint32_t index) const {
        return (slots_[index].reuses % kGenerations + 1) << kSlotBits | index;
    }

    const Slot* live(std::uintptr_t handle) const {
        const auto index = static_cast<std::uint32_t>(handle & (kSlots - 1));
        const Slot& slot = slots_[index];
        if (slot.kind == SummaryKind::None || handleOf(index) != handle) return nullptr;
        return &slot;
    }

    Slot slots_[kSlots] = {};
};

}  // namespace grafolin
