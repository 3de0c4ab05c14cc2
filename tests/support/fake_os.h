// A fake of the metafile writer's OS interface: an in-memory file system,
// global memory blocks and a screen, counts of what was acquired and
// released, and injected faults. Every call that can fail is numbered as it
// happens; failAt = n makes the n-th fail, so a sweep n = 1, 2, ... reaches
// every failure point of a save without naming them. A schedule, asked at
// each such call, can also replace its result (short writes, odd sizes).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "metafile/apm_writer.h"

namespace grafolin::test {

enum class FaultPoint { SizeQuery, Fill, Alloc, Lock, Create, Write };

// A write replaced by this result fails outright (WriteFile returns FALSE).
inline constexpr std::uint32_t kFailedWrite = 0xFFFFFFFFu;

class FakeOs {
public:
    // The metafile the fake converts: this many bytes of a fixed pattern.
    std::uint32_t metafileSize = 40;
    // The screen's x in pixels for ten inches.
    std::int32_t tenInchesX = 960;
    // The fallible call, counted from 1, that fails; 0 for none.
    int failAt = 0;
    // Asked at each fallible call with the result it would give: a value to
    // give instead, or nothing to let the call succeed.
    std::function<std::optional<std::uint32_t>(FaultPoint, std::uint32_t)> schedule;
    // Blocks larger than this cannot be had, as on a real system.
    static constexpr std::uint32_t kLargestBlock = 1u << 24;

    std::map<std::string, std::vector<unsigned char>> files;
    int fallibleCalls = 0;  // how many fallible calls were made
    bool faultInjected = false;
    std::optional<FaultPoint> failedAt;  // the call failAt made fail
    int screensHeld = 0, screensReleased = 0;
    int blocksAllocated = 0, blocksFreed = 0, locks = 0, unlocks = 0;
    int filesOpened = 0, filesClosed = 0;
    std::uint32_t sizeReported = 0;  // what the size query answered
    bool anyCall = false;

    static unsigned char patternByte(std::uint32_t i) { return static_cast<unsigned char>((i * 7 + 3) & 0xFF); }

    // Everything acquired was released, and exactly once.
    bool releasedAll() const {
        return screensReleased == screensHeld && blocksFreed == blocksAllocated && unlocks == locks &&
               filesClosed == filesOpened && open_.empty();
    }

    OsHandle getScreenDC() {
        anyCall = true;
        ++screensHeld;
        return screen();
    }
    void releaseScreenDC(OsHandle dc) {
        if (dc == screen()) ++screensReleased;
    }
    int setMapMode(OsHandle, int mode) {
        const int previous = mapMode_;
        mapMode_ = mode;
        return previous;
    }
    void logicalToDevice(OsHandle, DevicePoint& point) {
        // Only a measurement in hundredths of an inch gives the resolution.
        if (mapMode_ == kMapModeLoEnglish && point.x == 1000) point = {tenInchesX, 0};
    }
    std::uint32_t metafileBits(OsHandle, std::uint32_t size, unsigned char* buffer, int, OsHandle) {
        if (buffer == nullptr) {
            sizeReported = outcome(FaultPoint::SizeQuery, metafileSize, 0);
            return sizeReported;
        }
        const std::uint32_t filled = outcome(FaultPoint::Fill, size, 0);
        for (std::uint32_t i = 0; i < filled && i < size; ++i) buffer[i] = patternByte(i);
        return filled;
    }

    OsHandle globalAlloc(std::uint32_t size) {
        if (outcome(FaultPoint::Alloc, 1, 0) == 0 || size > kLargestBlock) return nullptr;
        ++blocksAllocated;
        blocks_.push_back(std::make_unique<std::vector<unsigned char>>(size, 0));
        return blocks_.back()->data();
    }
    void* globalLock(OsHandle block) {
        if (outcome(FaultPoint::Lock, 1, 0) == 0) return nullptr;
        ++locks;
        return block;  // a fixed block's handle is its address
    }
    OsHandle globalHandle(const void* pointer) { return const_cast<void*>(pointer); }
    void globalUnlock(OsHandle) { ++unlocks; }
    void globalFree(OsHandle) { ++blocksFreed; }

    OsHandle createFile(const char* name) {
        if (outcome(FaultPoint::Create, 1, 0) == 0) return nullptr;
        ++filesOpened;
        const OsHandle handle = nextHandle();
        open_[handle] = name;
        files[name].clear();
        return handle;
    }
    bool writeFile(OsHandle file, const void* data, std::uint32_t size, std::uint32_t& written) {
        const std::uint32_t result = outcome(FaultPoint::Write, size, kFailedWrite);
        written = result == kFailedWrite ? 0 : result < size ? result : size;
        const auto* bytes = static_cast<const unsigned char*>(data);
        auto& content = files[open_.at(file)];
        content.insert(content.end(), bytes, bytes + written);
        return result != kFailedWrite;
    }
    void closeHandle(OsHandle file) {
        if (open_.erase(file) == 1) ++filesClosed;
    }

private:
    // What a fallible call gives: its own result, the failure when it is the
    // call chosen to fail, or what the schedule says.
    std::uint32_t outcome(FaultPoint point, std::uint32_t result, std::uint32_t failure) {
        if (++fallibleCalls == failAt) {
            faultInjected = true;
            failedAt = point;
            return failure;
        }
        if (schedule) {
            if (const auto replaced = schedule(point, result)) {
                faultInjected = true;
                return *replaced;
            }
        }
        return result;
    }

    OsHandle screen() { return &mapMode_; }
    OsHandle nextHandle() { return reinterpret_cast<OsHandle>(static_cast<std::uintptr_t>(0x100 + 4 * ++handles_)); }

    int mapMode_ = 1;
    int handles_ = 0;
    std::map<OsHandle, std::string> open_;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> blocks_;
};

static_assert(WriterOs<FakeOs>);

}  // namespace grafolin::test
