// A fake of the metafile writer's OS interface: an in-memory file system,
// global memory blocks and a screen, a log of every call, counts of what was
// acquired and released, and injectable faults: one fixed fault, or a
// schedule asked at every call that can fail.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "metafile/apm_writer.h"

namespace grafolin::test {

enum class FaultPoint { None, SizeQuery, Fill, Alloc, Lock, Create, HeaderWrite, BodyWrite };

struct Fault {
    FaultPoint point = FaultPoint::None;
    std::uint32_t result = 0;  // what a faulty size query, fill or write returns
};

class FakeOs {
public:
    // The metafile the fake converts: this many bytes of a fixed pattern.
    std::uint32_t metafileSize = 40;
    // The screen's x in pixels for ten inches.
    std::int32_t tenInchesX = 960;
    Fault fault;
    // Asked at each call that can fail, with the result it would give:
    // a value to return instead, or nothing to let the call succeed.
    std::function<std::optional<std::uint32_t>(FaultPoint, std::uint32_t)> schedule;
    // Blocks larger than this cannot be had, as on a real system.
    static constexpr std::uint32_t kLargestBlock = 1u << 24;

    std::map<std::string, std::vector<unsigned char>> files;
    std::vector<std::string> log;
    int screensHeld = 0, screensReleased = 0;
    int blocksAllocated = 0, blocksFreed = 0, locks = 0, unlocks = 0;
    int filesOpened = 0, filesClosed = 0;
    std::uint32_t sizeReported = 0;  // what the size query answered

    static unsigned char patternByte(std::uint32_t i) { return static_cast<unsigned char>((i * 7 + 3) & 0xFF); }

    OsHandle getScreenDC() {
        log.push_back("GetDC");
        ++screensHeld;
        return screen();
    }
    void releaseScreenDC(OsHandle dc) {
        log.push_back(std::string("ReleaseDC") + (dc == screen() ? "" : " wrong"));
        ++screensReleased;
    }
    int setMapMode(OsHandle, int mode) {
        log.push_back("SetMapMode " + std::to_string(mode));
        const int previous = mapMode_;
        mapMode_ = mode;
        return previous;
    }
    void logicalToDevice(OsHandle, DevicePoint& point) {
        log.push_back("LPtoDP " + std::to_string(point.x) + " " + std::to_string(point.y) + " in mode " +
                      std::to_string(mapMode_));
        point = {tenInchesX, 0};  // only x is read
    }
    std::uint32_t metafileBits(OsHandle, std::uint32_t size, unsigned char* buffer, int mapMode, OsHandle reference) {
        log.push_back("GetWinMetaFileBits " + std::to_string(size) + (buffer ? " buffer" : " null") + " mode " +
                      std::to_string(mapMode) + (reference == screen() ? " screen" : " other"));
        if (buffer == nullptr) {
            sizeReported = injected(FaultPoint::SizeQuery, metafileSize).value_or(metafileSize);
            return sizeReported;
        }
        const std::uint32_t filled = injected(FaultPoint::Fill, size).value_or(size);
        for (std::uint32_t i = 0; i < filled && i < size; ++i) buffer[i] = patternByte(i);
        return filled;
    }

    OsHandle globalAlloc(std::uint32_t size) {
        log.push_back("GlobalAlloc " + std::to_string(size));
        if (injected(FaultPoint::Alloc, 1) || size > kLargestBlock) return nullptr;
        ++blocksAllocated;
        blocks_.push_back(std::make_unique<std::vector<unsigned char>>(size, 0));
        return blocks_.back()->data();
    }
    void* globalLock(OsHandle block) {
        log.push_back("GlobalLock");
        if (injected(FaultPoint::Lock, 1)) return nullptr;
        ++locks;
        return block;  // a fixed block's handle is its address
    }
    OsHandle globalHandle(const void* pointer) {
        log.push_back("GlobalHandle");
        return const_cast<void*>(pointer);
    }
    void globalUnlock(OsHandle) {
        log.push_back("GlobalUnlock");
        ++unlocks;
    }
    void globalFree(OsHandle) {
        log.push_back("GlobalFree");
        ++blocksFreed;
    }

    OsHandle createFile(const char* name) {
        log.push_back(std::string("CreateFile ") + name);
        if (injected(FaultPoint::Create, 1)) return nullptr;
        ++filesOpened;
        open_ = name;
        files[open_].clear();
        return &open_;
    }
    std::uint32_t writeFile(OsHandle, const void* data, std::uint32_t size) {
        log.push_back("Write " + std::to_string(size));
        ++writes_;
        const std::uint32_t result =
            injected(writes_ == 1 ? FaultPoint::HeaderWrite : FaultPoint::BodyWrite, size).value_or(size);
        const std::uint32_t stored = result == kWriteError ? 0 : result < size ? result : size;
        const auto* bytes = static_cast<const unsigned char*>(data);
        files[open_].insert(files[open_].end(), bytes, bytes + stored);
        return result;
    }
    void closeFile(OsHandle) {
        log.push_back("Close");
        ++filesClosed;
    }

private:
    std::optional<std::uint32_t> injected(FaultPoint point, std::uint32_t expected) {
        if (fault.point == point) return fault.result;
        if (schedule) return schedule(point, expected);
        return std::nullopt;
    }

    OsHandle screen() { return &mapMode_; }

    int mapMode_ = 1;
    int writes_ = 0;
    std::string open_;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> blocks_;
};

}  // namespace grafolin::test
