// A white, top-down, 24-bit DIB section selected into a memory context, with
// the context's default one-pixel black pen: what the demo, the hosted tests
// and the benchmarks draw on.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace hosted {

class DibCanvas {
public:
    DibCanvas(int width, int height) : stride_((width * 3 + 3) & ~3) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        std::memset(bits_, 0xFF, static_cast<std::size_t>(stride_) * height);
    }
    ~DibCanvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }

    bool black(int x, int y) const {
        GdiFlush();
        const unsigned char* p = bits_ + y * stride_ + x * 3;
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }

    // The pixels of the two canvases that differ in being black, up to
    // `limit` of them reported in `where`.
    int differences(const DibCanvas& other, int width, int height, std::string* where, int limit = 5) const {
        GdiFlush();
        int count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (black(x, y) == other.black(x, y)) continue;
                if (count++ < limit && where != nullptr) {
                    *where += " (" + std::to_string(x) + "," + std::to_string(y) + (black(x, y) ? " only here)" : " only there)");
                }
            }
        }
        return count;
    }

private:
    int stride_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    unsigned char* bits_ = nullptr;
};

}  // namespace hosted
