// 24-bit bitmaps and pictures; saving as a standard Windows bitmap file.
#include "graphics.h"
#include "qtbridge.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

void Put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

} // namespace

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
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, *image_);
        }
    }
    *image_ = std::move(next); // the canvas keeps pointing at image_
    width_ = width;
    height_ = height;
    if (OnChange) OnChange(this);
}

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
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    const std::uint32_t dataSize = stride * h;
    std::vector<unsigned char> out;
    out.reserve(54 + dataSize);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + dataSize);
    Put32(out, 0);
    Put32(out, 54);
    // BITMAPINFOHEADER: bottom-up, 24 bits, no compression, 96 pixels per inch
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, dataSize);
    Put32(out, 3780);
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    // A bitmap with a side of 0 has no rows to write (and no image behind it).
    for (std::uint32_t row = image_->isNull() ? 0 : h; row-- > 0;) {
        const QRgb* line =
            reinterpret_cast<const QRgb*>(image_->constScanLine(static_cast<int>(row)));
        for (std::uint32_t x = 0; x < w; ++x) {
            out.push_back(static_cast<unsigned char>(qBlue(line[x])));
            out.push_back(static_cast<unsigned char>(qGreen(line[x])));
            out.push_back(static_cast<unsigned char>(qRed(line[x])));
        }
        out.insert(out.end(), stride - w * 3, 0);
    }
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) throw EFCreateError("Cannot create file \"" + fileName + "\"");
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        // A part-written picture is worse than none.
        std::remove(fileName.c_str());
        throw EWriteError("Stream write error");
    }
}

TPicture::TPicture() : bitmap_(std::make_unique<TBitmap>()) {
    bitmap_->OnChange = [this](TObject*) {
        if (OnChange) OnChange(this);
    };
}

TPicture::~TPicture() = default;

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
