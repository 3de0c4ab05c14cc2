// Saves an enhanced metafile as a placeable metafile file: the 22-byte header
// with the screen's resolution, then the metafile converted to the Windows
// metafile form. Everything obtained on the way (the screen context, one
// memory block, one file) is released on every path before returning, each
// by the guard that obtained it.
#pragma once

#include <concepts>
#include <cstdint>

#include "metafile/placeable_header.h"

namespace grafolin {

using OsHandle = void*;

struct DevicePoint {
    std::int32_t x;
    std::int32_t y;
};

// GDI's MM_TEXT and MM_LOENGLISH; the Windows binding checks the values.
inline constexpr int kMapModeText = 1;
inline constexpr int kMapModeLoEnglish = 4;

// The OS seam of the writer: one member per platform call, so a fake can
// fail any one of them.
template <typename Os>
concept WriterOs = requires(Os os, OsHandle h, DevicePoint& point, unsigned char* buffer, const void* data,
                            const char* name, std::uint32_t size, std::uint32_t& written, int mode) {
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
    { os.createFile(name) } -> std::same_as<OsHandle>;  // create or truncate, write only; null on failure
    { os.writeFile(h, data, size, written) } -> std::same_as<bool>;
    os.closeHandle(h);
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

// An open file, closed when the guard goes (a failed close changes nothing).
template <WriterOs Os>
class OpenFile {
public:
    OpenFile(Os& os, OsHandle file) : os_(os), file_(file) {}
    ~OpenFile() {
        if (file_ != nullptr) os_.closeHandle(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    explicit operator bool() const { return file_ != nullptr; }

    // The whole of data, or false: an error and a short write alike fail.
    bool writeAll(const void* data, std::uint32_t size) {
        std::uint32_t written = 0;
        return os_.writeFile(file_, data, size, written) && written == size;
    }

private:
    Os& os_;
    OsHandle file_;
};

}  // namespace detail

// Returns 1 when the header and the whole metafile were written, 0 otherwise.
// A failure before the file is opened leaves any file of that name untouched;
// a failed write leaves the partly written file behind.
template <WriterOs Os>
std::int32_t writePlaceableMetafile(Os& os, OsHandle metafile, const char* fileName, const PlaceableBox& box) {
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

    detail::OpenFile<Os> file(os, os.createFile(fileName));
    if (!file) return 0;
    return file.writeAll(header.data(), kPlaceableHeaderSize) && file.writeAll(block.bytes(), size) ? 1 : 0;
}

}  // namespace grafolin
