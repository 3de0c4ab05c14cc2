// Saves an enhanced metafile as a placeable metafile file: the 22-byte header
// with the screen's resolution, then the metafile converted to the Windows
// metafile form. Everything obtained on the way (the screen context, one
// memory block, one file) is released on every path before returning.
//
// Os is any type with one member per platform call:
//   OsHandle getScreenDC();  void releaseScreenDC(OsHandle screen);
//   int setMapMode(OsHandle dc, int mode);            returns the previous mode
//   void logicalToDevice(OsHandle dc, DevicePoint& point);
//   std::uint32_t metafileBits(OsHandle metafile, std::uint32_t size, unsigned char* buffer,
//                              int mapMode, OsHandle reference);   the size, or bytes filled
//   OsHandle globalAlloc(std::uint32_t size);          a fixed, zero-filled block
//   void* globalLock(OsHandle block);  OsHandle globalHandle(const void* pointer);
//   void globalUnlock(OsHandle block);  void globalFree(OsHandle block);
//   OsHandle createFile(const char* name);             create or truncate, write only; null on failure
//   std::uint32_t writeFile(OsHandle file, const void* data, std::uint32_t size);
//                                                      bytes written, kWriteError on error
//   void closeFile(OsHandle file);
#pragma once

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
inline constexpr std::uint32_t kWriteError = 0xFFFFFFFFu;

namespace detail {

// The block is found again from its locked pointer, once to unlock it and
// once to free it.
template <typename Os>
void releaseLockedBlock(Os& os, const void* bits) {
    os.globalUnlock(os.globalHandle(bits));
    os.globalFree(os.globalHandle(bits));
}

}  // namespace detail

// Returns 1 when the header and the whole metafile were written, 0 otherwise.
// A failure before the file is opened leaves any file of that name untouched;
// a failed write leaves the partly written file behind.
template <typename Os>
std::int32_t writePlaceableMetafile(Os& os, OsHandle metafile, const char* fileName, const PlaceableBox& box) {
    if (metafile == nullptr || fileName == nullptr) return 0;

    // Only the screen's measurement decides the resolution; the mapping-mode
    // and conversion results are not examined.
    const OsHandle screen = os.getScreenDC();
    DevicePoint tenInches{1000, 1000};
    const int previousMode = os.setMapMode(screen, kMapModeLoEnglish);
    os.logicalToDevice(screen, tenInches);
    os.setMapMode(screen, previousMode);
    const PlaceableHeaderBytes header = placeableHeader(box, unitsPerInch(tenInches.x));

    const std::uint32_t size = os.metafileBits(metafile, 0, nullptr, kMapModeText, screen);
    if (size == 0) {
        os.releaseScreenDC(screen);
        return 0;
    }
    const OsHandle block = os.globalAlloc(size);
    void* const bits = block != nullptr ? os.globalLock(block) : nullptr;
    if (bits == nullptr) {
        if (block != nullptr) os.globalFree(block);
        os.releaseScreenDC(screen);
        return 0;
    }
    // A conversion that fills less than it promised would leave zeros where
    // the metafile should be: report it instead of writing a corrupt file.
    const std::uint32_t filled = os.metafileBits(metafile, size, static_cast<unsigned char*>(bits), kMapModeText, screen);
    os.releaseScreenDC(screen);
    if (filled < size) {
        detail::releaseLockedBlock(os, bits);
        return 0;
    }

    const OsHandle file = os.createFile(fileName);
    if (file == nullptr) {
        detail::releaseLockedBlock(os, bits);
        return 0;
    }
    const bool written = os.writeFile(file, header.data(), kPlaceableHeaderSize) == kPlaceableHeaderSize &&
                         os.writeFile(file, bits, size) == size;
    // A failed close does not change the result.
    os.closeFile(file);
    detail::releaseLockedBlock(os, bits);
    return written ? 1 : 0;
}

}  // namespace grafolin
