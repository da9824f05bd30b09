// A label is whole when all of its ink is in the picture: the black pixels left of the axis's
// ticks number exactly those of the expected labels drawn apart on a roomy bitmap.
#include "wf_labels.h"

namespace render {
namespace {

int Ink(TCanvas* canvas, int left, int right, int bottom) {
    int n = 0;
    for (int y = 0; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += canvas->Pixels(x, y) == clBlack;
    return n;
}

// The text drawn alone with its top left at (20, 10) of a white bitmap with room around it.
struct Alone {
    Alone(const TFont& font, const AnsiString& text) {
        TCanvas* canvas = bitmap.Canvas();
        canvas->Font()->Assign(font);
        width = canvas->TextWidth(text) + 40;
        height = canvas->TextHeight(text) + 20;
        bitmap.SetSize(width, height);
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(Rect(0, 0, width, height));
        canvas->TextOut(20, 10, text);
    }
    int InkPixels() { return Ink(bitmap.Canvas(), 0, width, height); }
    // The lowest row with ink, counted from the text's top.
    int LowestInk() {
        for (int y = height - 1; y >= 0; --y)
            if (Ink(bitmap.Canvas(), 0, width, y + 1) != Ink(bitmap.Canvas(), 0, width, y))
                return y - 10;
        return -1;
    }
    TBitmap bitmap;
    int width = 0, height = 0;
};

} // namespace

std::vector<std::string> AxisLabelsCut(TWFForm& form, int rangeMs, bool fine,
                                       const std::string& window) {
    TBitmap* picture = form.Waterfall->Picture()->Bitmap();
    TCanvas* canvas = picture->Canvas();
    const int rows = fine ? rangeMs * 4 + 10 : rangeMs + 10;
    const int h = canvas->TextHeight("0");
    // The axis line: the first column black over every plot row.
    int axis = 0;
    for (; axis < picture->Width(); ++axis) {
        int y = 0;
        while (y < rows && canvas->Pixels(axis, y) == clBlack)
            ++y;
        if (y == rows) break;
    }
    if (axis == picture->Width()) return {window + ": no delay axis drawn"};

    // The labels a user should see: every 5 ms (fine) or 50 ms (coarse) up to the range, at the
    // row of that delay, while the label's top stays in the picture.
    std::vector<AnsiString> labels;
    int expected = 0;
    for (int k = 0;; ++k) {
        const int value = k * (fine ? 5 : 50);
        const int top = rows - 11 - (fine ? 20 : 50) * k - h / 2;
        if (value > rangeMs || top < 0) break;
        labels.push_back(IntToStr(value));
        expected += Alone(*canvas->Font(), labels.back()).InkPixels();
    }
    std::vector<std::string> cut;
    // Left of the ticks, which take the 5 columns before the axis line.
    const int shown = Ink(canvas, 0, axis - 5, picture->Height());
    if (shown != expected) {
        std::string names;
        for (const AnsiString& l : labels)
            names += (names.empty() ? "\"" : ", \"") + l + "\"";
        cut.push_back(window + ": delay labels " + names + " show " + std::to_string(shown) +
                      " of their " + std::to_string(expected) + " pixels of ink");
    }
    // The hour labels go under the plot with their top 7 rows below the baseline; their
    // letters must end inside the picture.
    for (const char* hour : {"0", "3", "6", "9", "12", "15", "18", "21"}) {
        const int lowest = rows + 7 + Alone(*canvas->Font(), hour).LowestInk();
        if (lowest >= picture->Height())
            cut.push_back(window + ": hour label \"" + hour + "\" reaches row " +
                          std::to_string(lowest) + " of a picture " +
                          std::to_string(picture->Height()) + " high");
    }
    return cut;
}

} // namespace render
