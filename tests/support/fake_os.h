// A fake of the metafile writer's OS interface: an in-memory folder of files
// (with read-only files, folders, devices and files held open by others),
// global memory blocks and a screen, counts of what was acquired and
// released, and injected faults. Every call that can fail is numbered as it
// happens; failAt = n makes the n-th fail, so a sweep n = 1, 2, ... reaches
// every failure point of a save without naming them. A schedule, asked at
// each such call, can also replace its result (short writes, odd sizes).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "metafile/apm_writer.h"

namespace grafolin::test {

enum class FaultPoint {
    SizeQuery,
    Fill,
    Alloc,
    Lock,
    OpenExisting,
    TempName,
    Create,
    Write,
    Flush,
    Replace,
    Move,
    Delete,
    OpenToDelete
};

// A write replaced by this result fails outright (WriteFile returns FALSE).
inline constexpr std::uint32_t kFailedWrite = 0xFFFFFFFFu;

// Names are strings of Char: char, or char16_t as the Windows binding's
// UTF-16 names.
template <typename Char>
class BasicFakeOs {
public:
    using NameChar = Char;
    using String = std::basic_string<Char>;


    // The metafile the fake converts: this many bytes of a fixed pattern.
    std::uint32_t metafileSize = 40;
    // The screen's x in pixels for ten inches.
    std::int32_t tenInchesX = 960;
    // The fallible call, counted from 1, that fails; 0 for none.
    int failAt = 0;
    int commitLocks = 0;      // the commit lock's holds now
    int commitsUnlocked = 0;  // replaces, moves and probes made without it
    // Asked at each fallible call with the result it would give (1 for a
    // call that only succeeds or fails): a value to give instead, or
    // nothing to let the call succeed.
    std::function<std::optional<std::uint32_t>(FaultPoint, std::uint32_t)> schedule;
    // A failing ReplaceFile that has already taken the old file away, as
    // the platform's may.
    bool replaceLosesTarget = false;
    // Blocks larger than this cannot be had, as on a real system.
    static constexpr std::uint32_t kLargestBlock = 1u << 24;

    std::map<String, std::vector<unsigned char>> files;
    std::set<String> readOnly;    // files that cannot be written, replaced or removed
    std::set<String> heldOpen;    // files another handle holds without delete sharing
    std::set<String> folders;     // names that are folders
    std::set<String> devices;     // names that are character devices
    std::vector<unsigned char> deviceOutput;
    String folderAsked;  // the folder the last temporary name was asked for
    bool overlongFolderAsked = false;  // a temporary name asked for in a folder the platform cannot take

    int fallibleCalls = 0;  // how many fallible calls were made
    bool faultInjected = false;
    std::optional<FaultPoint> failedAt;  // the call failAt made fail
    int screensHeld = 0, screensReleased = 0;
    int blocksAllocated = 0, blocksFreed = 0, locks = 0, unlocks = 0;
    int filesOpened = 0, filesClosed = 0;
    std::uint32_t sizeReported = 0;  // what the size query answered
    bool anyCall = false;

    static unsigned char patternByte(std::uint32_t i) { return static_cast<unsigned char>((i * 7 + 3) & 0xFF); }
    static bool isTemporary(const String& name) { return name.find(widened("gfl")) != String::npos; }
    // A plain ASCII text as a name.
    static String widened(const std::string& text) { return String(text.begin(), text.end()); }

    // Everything acquired was released, and exactly once.
    bool releasedAll() const {
        return screensReleased == screensHeld && blocksFreed == blocksAllocated && unlocks == locks &&
               filesClosed == filesOpened && open_.empty();
    }
    // Temporary files still there.
    int temporaries() const {
        int count = 0;
        for (const auto& [name, content] : files) count += isTemporary(name);
        return count;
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
        if (!succeeds(FaultPoint::Alloc) || size > kLargestBlock) return nullptr;
        ++blocksAllocated;
        blocks_.push_back(std::make_unique<std::vector<unsigned char>>(size, 0));
        return blocks_.back()->data();
    }
    void* globalLock(OsHandle block) {
        if (!succeeds(FaultPoint::Lock)) return nullptr;
        ++locks;
        return block;  // a fixed block's handle is its address
    }
    OsHandle globalHandle(const void* pointer) { return const_cast<void*>(pointer); }
    void globalUnlock(OsHandle) { ++unlocks; }
    void globalFree(OsHandle) { ++blocksFreed; }

    std::uint32_t fileAttributes(const Char* name) {
        if (folders.count(name) != 0) return kDirectoryAttribute;
        if (files.count(name) != 0) return readOnly.count(name) != 0 ? 1u : 0x80u;  // read-only, normal
        return kNoFile;
    }
    OsHandle openExisting(const Char* name) {
        const bool exists = files.count(name) != 0 || devices.count(name) != 0;
        if (!exists || readOnly.count(name) != 0 || !succeeds(FaultPoint::OpenExisting)) return nullptr;
        return open(name);
    }
    int fileType(OsHandle file) { return devices.count(open_.at(file)) != 0 ? kCharacterFileType : 1; }
    bool tempFileIn(const Char* folder, Char* name) {
        // The platform's call makes a name past its buffer from such a folder.
        if (std::char_traits<Char>::length(folder) > kMaxTemporaryFolder) {
            overlongFolderAsked = true;
            return false;
        }
        if (!succeeds(FaultPoint::TempName)) return false;
        // As the platform does: a backslash only where the folder lacks one.
        String made = folder;
        if (made.empty() || made.back() != '\\') made += '\\';
        made += widened("gfl" + std::to_string(++temporariesMade_) + ".tmp");
        folderAsked = folder;
        std::memcpy(name, made.c_str(), (made.size() + 1) * sizeof(Char));
        files[made];  // the platform creates it, empty
        return true;
    }
    OsHandle createFile(const Char* name) {
        if (folders.count(name) != 0 || readOnly.count(name) != 0 || !succeeds(FaultPoint::Create)) return nullptr;
        files[name].clear();
        return open(name);
    }
    bool writeFile(OsHandle file, const void* data, std::uint32_t size, std::uint32_t& written) {
        const std::uint32_t result = outcome(FaultPoint::Write, size, kFailedWrite);
        written = result == kFailedWrite ? 0 : result < size ? result : size;
        const auto* bytes = static_cast<const unsigned char*>(data);
        const String& name = open_.at(file);
        auto& content = devices.count(name) != 0 ? deviceOutput : files[name];
        content.insert(content.end(), bytes, bytes + written);
        return result != kFailedWrite;
    }
    bool flushFile(OsHandle) { return succeeds(FaultPoint::Flush); }
    void closeHandle(OsHandle file) {
        const auto at = open_.find(file);
        if (at == open_.end()) return;
        ++filesClosed;
        if (deleteOnClose_.erase(file) == 1) files.erase(at->second);
        open_.erase(at);
    }
    void lockCommits() { ++commitLocks; }
    void unlockCommits() { --commitLocks; }
    bool heldWithoutDeleteSharing(const Char* name) {
        committed();
        return heldOpen.count(name) != 0;
    }
    bool replaceFile(const Char* target, const Char* replacement) {
        committed();
        if (files.count(target) == 0 || files.count(replacement) == 0) return false;
        if (readOnly.count(target) != 0 || heldOpen.count(target) != 0) return false;
        if (!succeeds(FaultPoint::Replace)) {
            if (replaceLosesTarget) files.erase(target);
            return false;
        }
        files[target] = files[replacement];
        files.erase(replacement);
        return true;
    }
    bool moveFile(const Char* from, const Char* to) {
        committed();
        if (files.count(from) == 0 || folders.count(to) != 0) return false;
        if (files.count(to) != 0 && (readOnly.count(to) != 0 || heldOpen.count(to) != 0)) return false;
        if (!succeeds(FaultPoint::Move)) return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    bool deleteFile(const Char* name) {
        if (files.count(name) == 0 || !succeeds(FaultPoint::Delete)) return false;
        files.erase(name);
        return true;
    }
    OsHandle openToDelete(const Char* name) {
        if (files.count(name) == 0 || !succeeds(FaultPoint::OpenToDelete)) return nullptr;
        const OsHandle handle = open(name);
        deleteOnClose_.insert(handle);
        return handle;
    }

private:
    // A call onto a requested name: it must run under the commit lock, held once.
    void committed() {
        if (commitLocks != 1) ++commitsUnlocked;
    }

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
    bool succeeds(FaultPoint point) { return outcome(point, 1, 0) != 0; }

    OsHandle open(const String& name) {
        ++filesOpened;
        const auto handle = reinterpret_cast<OsHandle>(static_cast<std::uintptr_t>(0x100 + 4 * ++handles_));
        open_[handle] = name;
        return handle;
    }

    OsHandle screen() { return &mapMode_; }

    int mapMode_ = 1;
    int handles_ = 0;
    int temporariesMade_ = 0;
    std::map<OsHandle, String> open_;
    std::set<OsHandle> deleteOnClose_;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> blocks_;
};

using FakeOs = BasicFakeOs<char>;
using WideFakeOs = BasicFakeOs<char16_t>;
static_assert(WriterOs<FakeOs> && WriterOs<WideFakeOs>);

}  // namespace grafolin::test
