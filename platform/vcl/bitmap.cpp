// 24-bit bitmaps and pictures; saving as a standard Windows bitmap file.
#include "graphics.h"
#include "qtbridge.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

// Little-endian fields at their place in the file's headers.
void Put16(unsigned char* at, unsigned v) {
    // The low byte goes first, then the next; bits above 16 are dropped.
    at[0] = v & 0xFF;
    at[1] = (v >> 8) & 0xFF;
}

// The low half goes at `at` and the high half at `at` + 2, so the four bytes run least significant
// first.
void Put32(unsigned char* at, std::uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}

} // namespace

// The canvas draws straight into image_ and reports each change through OnChange; Resize and
// Assign replace only the image's contents, so the canvas keeps its target.
TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {
    canvas_.Bind(image_.get(), [this](const TRect&) {
        if (OnChange) OnChange(this);
    });
}

TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int width) {
    Resize(width, Height());
}
void TBitmap::SetHeight(int height) {
    Resize(Width(), height);
}
void TBitmap::SetSize(int width, int height) {
    Resize(width, height);
}

// Negative sizes clamp to 0, and a side of 0 leaves a null image. Growing keeps the old pixels at
// the top left on a white ground, and shrinking crops them.
void TBitmap::Resize(int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (width == width_ && height == height_) return;
    QImage next;
    if (width > 0 && height > 0) {
        next = QImage(width, height, QImage::Format_RGB32);
        if (next.isNull()) throw EInvalidOperation("Out of system resources");
        next.fill(Qt::white);
        if (!image_->isNull()) {
            QPainter p(&next);
            // Source mode copies the old pixels as they are instead of blending them over the
            // white.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, *image_);
        }
    }
    *image_ = std::move(next); // the canvas keeps pointing at image_
    width_ = width;
    height_ = height;
    if (OnChange) OnChange(this);
}

// The pixels are deep-copied, so later drawing on either bitmap leaves the other unchanged.
void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) return;
    *image_ = source.image_->copy();
    width_ = source.width_;
    height_ = source.height_;
    if (OnChange) OnChange(this);
}

void TBitmap::SaveToFile(const AnsiString& fileName) const {
    const std::uint32_t w = static_cast<std::uint32_t>(Width());
    const std::uint32_t h = static_cast<std::uint32_t>(Height());
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded to 16.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    const std::uint32_t dataSize = stride * h;
    // The whole file at its final size, zeros where nothing is put (the rows' padding).
    std::vector<unsigned char> out(std::size_t{54} + dataSize, 0);
    unsigned char* const header = out.data();
    // BITMAPFILEHEADER
    header[0] = 'B';
    header[1] = 'M';
    // File size is the 54 header bytes plus the pixel data, and the pixels start at offset 54.
    Put32(header + 2, 54 + dataSize);
    Put32(header + 6, 0);
    Put32(header + 10, 54);
    // BITMAPINFOHEADER: bottom-up, 24 bits, no compression, 96 pixels per inch
    Put32(header + 14, 40);
    Put32(header + 18, w);
    Put32(header + 22, h);
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 30, 0);
    Put32(header + 34, dataSize);
    // 3780 pixels per metre is about 96 per inch.
    Put32(header + 38, 3780);
    Put32(header + 42, 3780);
    Put32(header + 46, 0);
    Put32(header + 50, 0);
    // A bitmap with a side of 0 has no rows to write (and no image behind it).
    if (!image_->isNull()) {
        for (std::uint32_t row = 0; row < h; ++row) {
            const QRgb* line =
                reinterpret_cast<const QRgb*>(image_->constScanLine(static_cast<int>(row)));
            // Image row 0 goes to the last file row: with h of 3, row 0 lands at 54 + 2*stride.
            unsigned char* pixel = out.data() + 54 + std::size_t{h - 1 - row} * stride;
            // Each pixel is written as blue, green, red, the byte order of 24-bit bitmap pixels.
            for (std::uint32_t x = 0; x < w; ++x) {
                *pixel++ = static_cast<unsigned char>(qBlue(line[x]));
                *pixel++ = static_cast<unsigned char>(qGreen(line[x]));
                *pixel++ = static_cast<unsigned char>(qRed(line[x]));
            }
        }
    }
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) throw EFCreateError("Cannot create file \"" + fileName + "\"");
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is checked too, because buffered data may fail to reach the file only when closing.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        // A part-written picture is worse than none.
        std::remove(fileName.c_str());
        throw EWriteError("Stream write error");
    }
}

// Changes to the bitmap are passed on as the picture's own OnChange, with the picture as the
// sender.
TPicture::TPicture() : bitmap_(std::make_unique<TBitmap>()) {
    bitmap_->OnChange = [this](TObject*) {
        if (OnChange) OnChange(this);
    };
}

TPicture::~TPicture() = default;

// A null bitmap empties the picture to 0 by 0; otherwise the pixels are copied in.
void TPicture::SetBitmap(const TBitmap* bitmap) {
    if (bitmap)
        bitmap_->Assign(*bitmap);
    else
        bitmap_->SetSize(0, 0);
}

int TPicture::Width() const {
    return bitmap_->Width();
}
int TPicture::Height() const {
    return bitmap_->Height();
}
