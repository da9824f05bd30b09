// Canvases and bitmaps: lines without their end point, pixels, rectangles, overlapping copies,
// and a drawn bitmap saved as a 24-bit BMP read back with the same pixels.
#include "form_render.h"
#include "support/files.h"
#include "vcl.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Only makes sure the application exists; each test builds its own bitmaps.
class VclGraphics : public ::testing::Test {
protected:
    void SetUp() override { vcl::testing::EnsureApplication(); }
};

// Reads a little-endian 32-bit field. The top byte is widened to uint32 before the shift by 24, so
// a byte of 128 or more cannot overflow a signed int. U16 reads two bytes the same way.
std::uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t U16(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// A new bitmap starts white. LineTo from (2,3) to (12,3) colours x=2 to 11 and leaves x=12 white,
// yet still moves the pen to 12.
TEST_F(VclGraphics, LineToStopsBeforeItsEndPoint) {
    TBitmap bmp;
    bmp.SetSize(20, 10);
    TCanvas* c = bmp.Canvas();
    c->Pen()->SetColor(clRed);
    c->MoveTo(2, 3);
    c->LineTo(12, 3);
    for (int x = 2; x < 12; ++x)
        EXPECT_EQ(c->Pixels(x, 3), clRed) << x;
    EXPECT_EQ(c->Pixels(12, 3), clWhite);
    EXPECT_EQ(c->Pixels(1, 3), clWhite);
    EXPECT_EQ(c->PenPos().x, 12);
    // The delay meter's grid: a column from the top to the row before the bottom.
    c->MoveTo(5, 0);
    // The same rule applies vertically: drawing from row 0 to row 9 of a 10-row bitmap colours
    // rows 0 to 8.
    c->LineTo(5, 9);
    EXPECT_EQ(c->Pixels(5, 8), clRed);
    EXPECT_EQ(c->Pixels(5, 9), clWhite);
    // Off-image parts are cut, not wrapped.
    c->MoveTo(-5, 5);
    // The line from x=-5 to 25 is clipped to x=0..19. Reading outside the bitmap gives -1, and
    // writing outside is dropped.
    c->LineTo(25, 5);
    EXPECT_EQ(c->Pixels(0, 5), clRed);
    EXPECT_EQ(c->Pixels(19, 5), clRed);
    EXPECT_EQ(c->Pixels(20, 5), -1);
    EXPECT_EQ(c->Pixels(-1, 0), -1);
    c->SetPixels(99, 99, clBlack); // ignored
}

TEST_F(VclGraphics, FillRectAndOverlappingCopyRect) {
    TBitmap bmp;
    bmp.SetSize(10, 4);
    TCanvas* c = bmp.Canvas();
    // Row 1 gets red values 0, 20, ..., 180.
    for (int x = 0; x < 10; ++x)
        c->SetPixels(x, 1, RGB(x * 20, 0, 0));
    // Scroll left by one pixel over the whole height, as the waterfall does.
    c->CopyRect(Rect(2, 0, 9, 4), c, Rect(3, 0, 10, 4));
    // Source and destination overlap by six columns. Each x from 2 to 8 must end with the old
    // value of x+1, so x=2 holds 60; a copy that overwrote source pixels before reading them would
    // give something else.
    for (int x = 2; x < 9; ++x)
        EXPECT_EQ(GetRValue(c->Pixels(x, 1)), (x + 1) * 20) << x;
    c->Brush()->SetColor(clWhite);
    // The vacated column 9 is then filled white, as a scroll does.
    c->FillRect(Rect(9, 0, 10, 4));
    EXPECT_EQ(c->Pixels(9, 1), clWhite);
    EXPECT_EQ(GetRValue(c->Pixels(1, 1)), 20); // left of the copy untouched
}

TEST_F(VclGraphics, NewAreaIsWhiteAndOldPixelsStay) {
    TBitmap bmp;
    // With its height still zero the bitmap is empty. Resizing later keeps the pixel at (1,1) and
    // fills the new area with white.
    bmp.SetWidth(3);
    EXPECT_TRUE(bmp.Empty());
    bmp.SetHeight(2);
    bmp.Canvas()->SetPixels(1, 1, clAqua);
    bmp.SetSize(5, 5);
    EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), clAqua);
    EXPECT_EQ(bmp.Canvas()->Pixels(4, 4), clWhite);
}

TEST_F(VclGraphics, TextMetricsAndText) {
    TBitmap bmp;
    bmp.SetSize(60, 20);
    TCanvas* c = bmp.Canvas();
    // The check takes a range rather than one value, so it holds across fonts. TextOut leaves the
    // pen at its start plus the text width.
    const int h = c->TextHeight("0");
    EXPECT_GE(h, 11);
    EXPECT_LE(h, 16);
    EXPECT_GT(c->TextWidth("150"), c->TextWidth("0"));
    c->Font()->SetColor(clBlack);
    c->TextOut(2, 2, "150");
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            dark += c->Pixels(x, y) == clBlack;
    EXPECT_GT(dark, 5);
    EXPECT_EQ(c->PenPos().x, 2 + c->TextWidth("150"));
}

TEST_F(VclGraphics, SavedBitmapIsAStandard24BitBmpWithTheSamePixels) {
    TBitmap bmp;
    bmp.SetSize(7, 3); // 21 bytes a row: padded to 24
    TCanvas* c = bmp.Canvas();
    c->SetPixels(0, 0, clRed);
    c->SetPixels(6, 0, clLime);
    c->SetPixels(0, 2, clBlue);
    c->SetPixels(3, 1, RGB(1, 2, 3));
    const AnsiString path = AnsiString(IONARVO_BUILD_DIR) + "/vcl_bitmap_test.bmp";
    bmp.SaveToFile(path);

    const std::string bytes = support::Slurp(path.c_str());
    const std::vector<unsigned char> b(bytes.begin(), bytes.end());
    // 54 header bytes (14 of file header and 40 of info header) plus three rows of 24 bytes gives
    // 126 bytes in all.
    ASSERT_EQ(b.size(), 54u + 24u * 3u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // The offsets follow the BMP layout: 2 is the file size, 10 the pixel offset, 14 the info
    // header size, 18 the width, 22 the height, 26 the planes, 28 the bits per pixel and 30 the
    // compression, where 0 means none.
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 7u);
    EXPECT_EQ(U32(b, 22), 3u); // positive: bottom-up rows
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), 24);
    EXPECT_EQ(U32(b, 30), 0u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            // Rows are stored bottom-up, so image row y is file row 2-y, and each pixel is three
            // bytes in blue, green, red order.
            const size_t at = 54 + static_cast<size_t>(2 - y) * 24 + static_cast<size_t>(x) * 3;
            EXPECT_EQ(RGB(b[at + 2], b[at + 1], b[at]), c->Pixels(x, y)) << x << "," << y;
        }
    // Byte 75 follows the 21 pixel bytes of the first stored row, which is image row 2.
    EXPECT_EQ(b[54 + 21], 0); // padding

    // Another reader sees the same picture.
    const QImage back(QString::fromStdString(path));
    ASSERT_FALSE(back.isNull());
    ASSERT_EQ(back.size(), QSize(7, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            const QRgb p = back.pixel(x, y);
            EXPECT_EQ(RGB(qRed(p), qGreen(p), qBlue(p)), c->Pixels(x, y)) << x << "," << y;
        }
}

TEST_F(VclGraphics, SavingWhereNoFileCanBeMadeRaises) {
    TBitmap bmp;
    bmp.SetSize(2, 2);
    // A folder that does not exist makes creating the file fail, and that must surface as
    // EFCreateError.
    EXPECT_THROW(bmp.SaveToFile("/nonexistent-folder/x.bmp"), EFCreateError);
}

TEST_F(VclGraphics, ImageSizesItselfToItsPicture) {
    TForm form(nullptr);
    // The image is owned by the form on the stack, which frees it when the test ends.
    auto* image = new TImage(&form);
    image->SetAutoSize(true);
    // With AutoSize on, resizing the bitmap resizes the image, and assigning another bitmap gives
    // the image that bitmap's size and pixels.
    image->Picture()->Bitmap()->SetSize(300, 178);
    EXPECT_EQ(image->Width(), 300);
    EXPECT_EQ(image->Height(), 178);
    TBitmap other;
    other.SetSize(40, 30);
    other.Canvas()->SetPixels(0, 0, clBlack);
    image->Picture()->SetBitmap(&other);
    EXPECT_EQ(image->Width(), 40);
    EXPECT_EQ(image->Canvas()->Pixels(0, 0), clBlack);
}

} // namespace
