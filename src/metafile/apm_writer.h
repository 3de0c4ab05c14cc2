// Saves an enhanced metafile as a placeable metafile file: the 22-byte header
// with the screen's resolution, then the metafile converted to the Windows
// metafile form. Everything obtained on the way (the screen context, one
// memory block, the files) is released on every path before returning, each
// by the guard that obtained it.
//
// A save never destroys the file it replaces: a disk file is written whole
// under a temporary name in the same folder, flushed, and only then moved
// onto the requested name in one step, so a failure at any point leaves the
// name as it was (the old file byte for byte, or no file) and no temporary
// file behind. Two double failures are the exceptions: when both ways of
// removing the temporary file fail, it stays; and when the platform's
// replace takes the old file away and the move that would finish it fails
// too, the new drawing stays under its temporary name rather than be lost.
// A device, a console or a pipe is written directly, so a save never
// replaces one with a regular file.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "common/int_point.h"
#include "metafile/placeable_header.h"

namespace grafolin {

using OsHandle = void*;

// A point in the screen's device units.
using DevicePoint = IntPoint;

// GDI's MM_TEXT and MM_LOENGLISH, the file attributes and file type the
// writer reads, and the longest path: the Windows binding checks each.
inline constexpr int kMapModeText = 1;
inline constexpr int kMapModeLoEnglish = 4;
inline constexpr std::uint32_t kNoFile = 0xFFFFFFFFu;  // INVALID_FILE_ATTRIBUTES
inline constexpr std::uint32_t kDirectoryAttribute = 0x10;
inline constexpr int kCharacterFileType = 2;  // FILE_TYPE_CHAR: a device or a console
inline constexpr int kPipeFileType = 3;       // FILE_TYPE_PIPE
inline constexpr std::size_t kMaxPath = 260;
// The longest folder, separator included, that the platform's temporary-name
// call takes: room is left for the name it makes there.
inline constexpr std::size_t kMaxTemporaryFolder = kMaxPath - 14;

// The OS seam of the writer: one member per platform call, so a fake can
// fail any one of them. File names are strings of Os::NameChar (UTF-16
// units for the Windows binding), whole from the caller to the platform.
template <typename Os>
concept WriterOs = requires(Os os, OsHandle h, DevicePoint& point, unsigned char* buffer, const void* data,
                            const typename Os::NameChar* name, typename Os::NameChar* path, std::uint32_t size,
                            std::uint32_t& written, int mode) {
    { os.getScreenDC() } -> std::same_as<OsHandle>;
    os.releaseScreenDC(h);
    { os.setMapMode(h, mode) } -> std::convertible_to<int>;  // the previous mode
    os.logicalToDevice(h, point);
    // The size (null buffer) or the bytes filled.
    { os.metafileBits(h, size, buffer, mode, h) } -> std::convertible_to<std::uint32_t>;
    { os.globalAlloc(size) } -> std::same_as<OsHandle>;  // a fixed, zero-filled block; null on failure
    { os.globalLock(h) } -> std::convertible_to<void*>;
    { os.globalHandle(data) } -> std::same_as<OsHandle>;
    os.globalUnlock(h);
    os.globalFree(h);
    { os.fileAttributes(name) } -> std::same_as<std::uint32_t>;  // kNoFile when nothing has that name
    { os.openExisting(name) } -> std::same_as<OsHandle>;         // for writing, never truncating; null on failure
    { os.fileType(h) } -> std::convertible_to<int>;
    { os.tempFileIn(name, path) } -> std::same_as<bool>;  // creates a new, empty, uniquely named file in the folder
    { os.createFile(name) } -> std::same_as<OsHandle>;    // create or truncate, write only; null on failure
    { os.writeFile(h, data, size, written) } -> std::same_as<bool>;
    { os.flushFile(h) } -> std::same_as<bool>;
    os.closeHandle(h);
    // The process's lock over commits onto requested names: held around
    // each replace and move onto one, and the probe before a replace (see
    // committing).
    os.lockCommits();
    os.unlockCommits();
    // Whether another handle holds the file without sharing deletion, so
    // that no replace can succeed (a query; nothing stays open).
    { os.heldWithoutDeleteSharing(name) } -> std::same_as<bool>;
    { os.replaceFile(name, name) } -> std::same_as<bool>;  // target, replacement: keeps the target's attributes
    { os.moveFile(name, name) } -> std::same_as<bool>;     // from, to: replacing, written through
    { os.deleteFile(name) } -> std::same_as<bool>;
    { os.openToDelete(name) } -> std::same_as<OsHandle>;  // deleted when the handle closes; null on failure
};

namespace detail {

// The screen context, held from the measurement until the conversion is done.
template <WriterOs Os>
class ScreenContext {
public:
    explicit ScreenContext(Os& os) : os_(os), dc_(os.getScreenDC()) {}
    ~ScreenContext() { release(); }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    OsHandle handle() const { return dc_; }
    void release() {
        if (held_) os_.releaseScreenDC(dc_);
        held_ = false;
    }

    // Ten inches in hundredths of an inch, in the screen's pixels. Only the
    // measurement decides; the mapping-mode results are not examined.
    std::int32_t tenInchesInPixels() {
        DevicePoint tenInches{1000, 1000};
        const int previousMode = os_.setMapMode(dc_, kMapModeLoEnglish);
        os_.logicalToDevice(dc_, tenInches);
        os_.setMapMode(dc_, previousMode);
        return tenInches.x;
    }

private:
    Os& os_;
    OsHandle dc_;
    bool held_ = true;
};

// A fixed memory block, locked for as long as the guard lives. The block is
// found again from its locked pointer, once to unlock it and once to free it.
template <WriterOs Os>
class LockedBlock {
public:
    LockedBlock(Os& os, std::uint32_t size) : os_(os) {
        const OsHandle block = os.globalAlloc(size);
        if (block == nullptr) return;
        bits_ = static_cast<unsigned char*>(os.globalLock(block));
        if (bits_ == nullptr) os.globalFree(block);
    }
    ~LockedBlock() {
        if (bits_ == nullptr) return;
        os_.globalUnlock(os_.globalHandle(bits_));
        os_.globalFree(os_.globalHandle(bits_));
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    unsigned char* bytes() const { return bits_; }

private:
    Os& os_;
    unsigned char* bits_ = nullptr;
};

// An open file, closed when the guard goes or when asked (a failed close
// changes nothing).
template <WriterOs Os>
class OpenFile {
public:
    OpenFile(Os& os, OsHandle file) : os_(os), file_(file) {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    explicit operator bool() const { return file_ != nullptr; }
    OsHandle handle() const { return file_; }

    // The whole of data, or false: an error and a short write alike fail.
    bool writeAll(const void* data, std::uint32_t size) {
        std::uint32_t written = 0;
        return os_.writeFile(file_, data, size, written) && written == size;
    }
    void close() {
        if (file_ != nullptr) os_.closeHandle(file_);
        file_ = nullptr;
    }

private:
    Os& os_;
    OsHandle file_;
};

// The temporary file: removed when the guard goes unless it was moved onto
// the requested name or must be kept (leave()). If the plain removal fails, the file
// is opened to be deleted when its handle closes.
template <WriterOs Os>
class TemporaryFile {
public:
    TemporaryFile(Os& os, const typename Os::NameChar* name) : os_(os), name_(name) {}
    ~TemporaryFile() {
        if (!present_) return;
        if (os_.deleteFile(name_)) return;
        const OsHandle doomed = os_.openToDelete(name_);
        if (doomed != nullptr) os_.closeHandle(doomed);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const typename Os::NameChar* name() const { return name_; }
    void leave() { present_ = false; }

private:
    Os& os_;
    const typename Os::NameChar* name_;
    bool present_ = true;
};

// The folder of a path, as GetTempFileName takes it: "dir\\" of "dir\\a.apm"
// and of "dir/a.apm" (its last separator a backslash, so that "/a.apm"
// names the root and not a network path), "C:." of the drive-relative
// "C:a.apm", "." for a bare name. False for a path of MAX_PATH characters
// or more, and for a folder longer than the temporary-name call takes
// (beyond it the call makes a name that does not fit its buffer).
template <typename Char>
bool folderOf(const Char* path, Char (&folder)[kMaxPath]) {
    std::size_t cut = 0;
    bool drive = false;
    for (std::size_t i = 0; path[i] != 0; ++i) {
        if (i + 1 >= kMaxPath) return false;
        if (path[i] == '\\' || path[i] == '/') cut = i + 1, drive = false;
        if (i == 1 && path[i] == ':') cut = 2, drive = true;
    }
    if (cut == 0) {
        folder[0] = '.';
        folder[1] = 0;
        return true;
    }
    if (cut + (drive ? 1 : 0) > kMaxTemporaryFolder) return false;
    for (std::size_t i = 0; i < cut; ++i) folder[i] = path[i];
    if (drive) {
        folder[cut++] = '.';
    } else {
        folder[cut - 1] = '\\';
    }
    folder[cut] = 0;
    return true;
}

// The commit lock held for one call onto a requested name, so that the
// saves of one process commit one at a time: the platform's replace moves
// the old file aside before it moves the new one in, and a second replace
// of the same name in that moment fails and leaves the platform's own
// temporary file behind.
template <WriterOs Os, typename Call>
bool committing(Os& os, Call call) {
    struct Held {
        Os& os;
        explicit Held(Os& o) : os(o) { os.lockCommits(); }
        ~Held() { os.unlockCommits(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    } held(os);
    return call();
}

// The whole file under a temporary name beside the requested one, then one
// move onto that name.
template <WriterOs Os>
std::int32_t replaceWhole(Os& os, const typename Os::NameChar* fileName, const PlaceableHeaderBytes& header,
                          const unsigned char* bits, std::uint32_t size) {
    typename Os::NameChar folder[kMaxPath];
    typename Os::NameChar tempName[kMaxPath];
    // A folder where no new file can be made fails here, though it might
    // let the old file be written in place: that would not be a safe save.
    if (!folderOf(fileName, folder) || !os.tempFileIn(folder, tempName)) return 0;
    TemporaryFile<Os> temp(os, tempName);
    {
        OpenFile<Os> file(os, os.createFile(tempName));
        if (!file || !file.writeAll(header.data(), kPlaceableHeaderSize) || !file.writeAll(bits, size) ||
            !os.flushFile(file.handle())) {
            return 0;
        }
    }
    const std::uint32_t attributes = os.fileAttributes(fileName);
    auto moveOnto = [&] { return committing(os, [&] { return os.moveFile(tempName, fileName); }); };
    if (attributes == kNoFile) {
        if (!moveOnto()) return 0;
    } else if ((attributes & kDirectoryAttribute) != 0) {
        return 0;
    } else if (committing(os, [&] { return os.heldWithoutDeleteSharing(fileName); })) {
        // Refused before the replace: the platform's replace would fail as
        // well, and some leave a temporary file of their own behind.
        return 0;
    } else if (!committing(os, [&] { return os.replaceFile(fileName, tempName); })) {
        // The platform may have taken the old file away and then failed to
        // rename the new one into its place (or another save to the same
        // name may be between its steps): finish the move. Whenever a file
        // stands at the name, the old one or another save's whole drawing,
        // ours goes; only when none does is the new drawing kept under its
        // temporary name rather than lose both.
        if (os.fileAttributes(fileName) != kNoFile || os.fileAttributes(tempName) == kNoFile) return 0;
        if (!moveOnto()) {
            if (os.fileAttributes(fileName) == kNoFile) temp.leave();
            return 0;
        }
    }
    temp.leave();
    return 1;
}

}  // namespace detail

// Returns 1 when the header and the whole metafile were written, 0 otherwise.
template <WriterOs Os>
std::int32_t writePlaceableMetafile(Os& os, OsHandle metafile, const typename Os::NameChar* fileName,
                                    const PlaceableBox& box) {
    if (metafile == nullptr || fileName == nullptr) return 0;

    detail::ScreenContext<Os> screen(os);
    const PlaceableHeaderBytes header = placeableHeader(box, unitsPerInch(screen.tenInchesInPixels()));

    const std::uint32_t size = os.metafileBits(metafile, 0, nullptr, kMapModeText, screen.handle());
    if (size == 0) return 0;
    const detail::LockedBlock<Os> block(os, size);
    if (block.bytes() == nullptr) return 0;
    // A conversion that fills less than it promised would leave zeros where
    // the metafile should be: report it instead of writing a corrupt file.
    const std::uint32_t filled = os.metafileBits(metafile, size, block.bytes(), kMapModeText, screen.handle());
    screen.release();
    if (filled < size) return 0;

    // A device, a console or a pipe is written directly, as it opens; a disk
    // file, or anything the platform cannot tell, goes the safe way.
    {
        detail::OpenFile<Os> existing(os, os.openExisting(fileName));
        const int type = existing ? os.fileType(existing.handle()) : 0;
        if (type == kCharacterFileType || type == kPipeFileType) {
            return existing.writeAll(header.data(), kPlaceableHeaderSize) && existing.writeAll(block.bytes(), size)
                       ? 1
                       : 0;
        }
    }
    return detail::replaceWhole(os, fileName, header, block.bytes(), size);
}

}  // namespace grafolin
