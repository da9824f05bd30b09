// The waterfall window on its own: set-up and the delay axis, the grey scale, where a sweep
// begins, the mouse readout and saving the picture.
#include "support/files.h"
#include "support/temp_dir.h"
#include "wf_fixture.h"
#include "wf_stream.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using WaterfallForm = wf::Fixture;

TEST_F(WaterfallForm, SetUpSizesRowsPictureAndWindow) {
    const struct {
        int range;
        bool fine;
        int rows;
    } cases[] = {
        {10, true, 50}, {100, true, 410}, {10, false, 20}, {400, false, 410}, {150, false, 160}};
    const int h = wf::TextHeight("0");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << (c.fine ? " fine" : " coarse"));
        auto form = Make(12345, 300, c.range, c.fine);
        EXPECT_EQ(WFFormProbe::Rows(*form), c.rows);
        EXPECT_EQ(form->Waterfall->Picture()->Width(), 300);
        EXPECT_EQ(form->Waterfall->Picture()->Height(), c.rows + h + 5);
        const int plotLeft = wf::TextWidth(IntToStr(c.range)) + 7;
        EXPECT_EQ(WFFormProbe::PlotLeft(*form), plotLeft);
        EXPECT_EQ(WFFormProbe::Column(*form), plotLeft);
        EXPECT_EQ(form->ClientWidth(), 300);
        EXPECT_EQ(form->ClientHeight(), c.rows + h + 5 + 35);
        EXPECT_EQ(form->Waterfall->Width(), 300); // the image takes its picture's size
        EXPECT_EQ(form->Waterfall->Height(), c.rows + h + 5);
        // The plot and everything under it start white.
        EXPECT_FALSE(wf::AnyDark(*form, plotLeft, 0, 300, c.rows + h + 5));
    }
}

TEST_F(WaterfallForm, SetUpWritesCaptionAndLabels) {
    TWFForm form(nullptr);
    EXPECT_EQ(form.Caption(), "Ionarvo - Waterfall");
    EXPECT_EQ(form.TimeLbl->Caption(), "0");
    EXPECT_EQ(form.LevLbl->Caption(), "0");
    ASSERT_TRUE(form.SetUp(12345, 300, 150, false));
    EXPECT_EQ(form.Caption(), "Ionarvo - Waterfall: 300/12.345");
    EXPECT_EQ(form.CTLbl->Caption(), "12.34500");
    EXPECT_EQ(form.PerLbl->Caption(), "300");
    EXPECT_EQ(form.SaveAsItem->Caption(), "Save &As...");
}

// The axis as drawn: its line, the minor ticks, and the labelled major ticks that stop at the
// first label that would not fit above row 0 or lies beyond the range.
TEST_F(WaterfallForm, DelayAxisTicksAndLabels) {
    const struct {
        int range;
        bool fine;
        std::vector<int> majorRows; // labels 0, 5, 10... or 0, 50, 100...
        int firstMinor, minorStep;
    } cases[] = {
        {150, false, {149, 99, 49}, 159, 10}, // 150 would have its top above row 0
        {400, false, {399, 349, 299, 249, 199, 149, 99, 49}, 409, 10},
        {10, false, {9}, 19, 10},
        {10, true, {39, 19}, 47, 4},
        {13, true, {51, 31, 11}, 59, 4}, // 15 lies beyond the range
    };
    const int h = wf::TextHeight("0");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << (c.fine ? " fine" : " coarse"));
        auto form = Make(50000, 300, c.range, c.fine);
        const int rows = WFFormProbe::Rows(*form);
        const int w = wf::TextWidth(IntToStr(c.range));
        for (int y = 0; y < rows; ++y)
            EXPECT_EQ(wf::Grey(*form, w + 6, y), 0) << "line row " << y;
        EXPECT_EQ(wf::Grey(*form, w + 6, rows), 255);

        std::vector<bool> minor(rows, false), major(rows, false);
        for (int y = c.firstMinor; y >= 0; y -= c.minorStep)
            minor[y] = true;
        for (int y : c.majorRows)
            major[y] = true;
        for (int y = 0; y < rows; ++y) {
            SCOPED_TRACE(testing::Message() << "row " << y);
            const bool tick = minor[y] || major[y];
            EXPECT_EQ(wf::Grey(*form, w + 5, y), tick ? 0 : 255);
            EXPECT_EQ(wf::Grey(*form, w + 3, y), tick ? 0 : 255);
            EXPECT_EQ(wf::Grey(*form, w + 2, y), major[y] ? 0 : 255);
            EXPECT_EQ(wf::Grey(*form, w + 1, y), major[y] ? 0 : 255);
        }
        // Each label stands left of the ticks, centred on its row; nothing above the last one.
        for (int row : c.majorRows)
            EXPECT_TRUE(wf::AnyDark(*form, 0, row - h / 2, w + 1, row - h / 2 + h)) << row;
        const int lastTop = c.majorRows.back() - h / 2;
        if (lastTop > 0) {
            EXPECT_FALSE(wf::AnyDark(*form, 0, 0, w + 1, lastTop));
        }
    }
}

TEST_F(WaterfallForm, CoarseRange150WithItsFont) {
    const int h = wf::TextHeight("0");
    auto form = Make(0, 300, 150, false);
    EXPECT_EQ(form->Waterfall->Picture()->Height(), 160 + h + 5);
    if (h == 13) {
        EXPECT_EQ(form->Waterfall->Picture()->Height(), 178);
    }
}

TEST_F(WaterfallForm, GreyScaleEnds) {
    TWFForm form(nullptr);
    ASSERT_TRUE(form.SetUp(0, 300, 10, true));
    const struct {
        float power;
        int grey;
    } cases[] = {
        {0.0f, 255},
        {1e-9f, 255},
        {static_cast<float>(std::pow(10.0, -6.375)), 255}, // -63.75 dB
        {static_cast<float>(std::pow(10.0, -6.35)), 254},  // -63.50 dB, one step up
        {1e-3f, 120},                                      // -30 dB: 135 steps
        {static_cast<float>(std::pow(10.0, -0.025)), 1},   // -0.25 dB
        {1.0f, 0},
        {1e6f, 0},
        {INFINITY, 0},
        {-1.0f, 255}, // no level at all
        {NAN, 255},
    };
    for (const auto& c : cases) {
        const TColor colour = form.LevelToColour(c.power);
        EXPECT_EQ(colour, RGB(c.grey, c.grey, c.grey)) << "power " << c.power;
    }
    EXPECT_FLOAT_EQ(form.ColourToLevel(255), 0.0f);
    EXPECT_FLOAT_EQ(form.ColourToLevel(120), 33.75f);
    EXPECT_FLOAT_EQ(form.ColourToLevel(0), 63.75f);
    for (int step = 0; step < 256; ++step) { // the two scales meet on every step
        const float power = static_cast<float>(std::pow(10.0, (-63.75 + step * 0.25) / 10));
        EXPECT_FLOAT_EQ(form.ColourToLevel(form.LevelToColour(power) & 0xFF), step * 0.25f);
    }
}

// Where a sweep begins: at the one record of each period nearest to the window start, also
// when that start lies halfway between two records or just below the period's end.
TEST_F(WaterfallForm, SweepBeginsAtTheRecordNearestTheWindowStart) {
    const struct {
        const char* what;
        double chirptimeMs;
        bool fine;
        double windowStart;
        double firstTime; // the record that begins the sweep
    } cases[] = {
        {"chirptime 1 ms", 1, true, 299998.5, 299998.5},
        {"chirptime 0 coarse", 0, false, 299990, 299990},
        {"ordinary", 123456, true, 123453.5, 123453.5},
        {"halfway between records", 1000.125, true, 997.625, 997.5},
        {"just below the period's end", 2.45, true, 299999.95, 300000},
        {"off the grid", 12345.678, false, 12335.678, 12335.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Make(c.chirptimeMs, 300, 10, c.fine);
        EXPECT_NEAR(WFFormProbe::WindowStart(*form), c.windowStart, 1e-6);
        // Two periods' worth of neighbourhood: the sweep begins once in each.
        std::vector<double> begins;
        for (int period = 0; period < 2; ++period) {
            const double around = c.firstTime + period * 300000.0;
            for (double t = around - 50; t < around + 50; t += 0.25) {
                const ChirpPoint r{1e-3f, std::fmod(t, wf::kDayMs)};
                const bool waiting = WFFormProbe::SamplePos(*form) == 0;
                form->AddSamples(&r, 1);
                if (waiting && WFFormProbe::SamplePos(*form) == 1)
                    begins.push_back(WFFormProbe::SweepTime(*form));
            }
        }
        ASSERT_EQ(begins.size(), 2u);
        EXPECT_DOUBLE_EQ(begins[0], c.firstTime);
        EXPECT_DOUBLE_EQ(begins[1], c.firstTime + 300000.0);
    }
}

TEST_F(WaterfallForm, MouseReadout) {
    const int h = wf::TextHeight("0");
    // Fine: one sweep drawn from the step stream, so each pixel's level is known.
    auto fine = Make(50000, 300, 20, true);
    const int rows = WFFormProbe::Rows(*fine);
    const int left = WFFormProbe::PlotLeft(*fine);
    wf::RunSteps(49000, 50100, [&](const ChirpPoint* b, int n) { fine->AddSamples(b, n); });
    ASSERT_EQ(WFFormProbe::Column(*fine), left + 1);
    const int firstStep = static_cast<int>((49997.5 / 0.25)) % 256; // the sweep's first record

    const struct {
        int x = 0, y = 0;
        const char* delay = nullptr;
        AnsiString level;
    } cases[] = {
        {left, rows - 1, "-2.5", FormatFloat("0.00", firstStep * 0.25)},
        {left, rows - 2, "-2.25", FormatFloat("0.00", ((firstStep + 1) % 256) * 0.25)},
        {left, rows - 11, "0", FormatFloat("0.00", ((firstStep + 10) % 256) * 0.25)},
        {left, rows - 1 - 61, "12.75", FormatFloat("0.00", ((firstStep + 61) % 256) * 0.25)},
        {left + 1, 0, "19.75", "0.00"}, // not drawn yet
        {299, rows - 1, "-2.5", "0.00"},
        {left, rows, "", ""},         // the baseline
        {left, rows + h + 4, "", ""}, // the hour labels
        {left - 1, rows - 1, "", ""}, // the axis
        {0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        fine->WaterfallMouseMove(fine->Waterfall, TShiftState{}, c.x, c.y);
        EXPECT_EQ(fine->TimeLbl->Caption(), c.delay);
        EXPECT_EQ(fine->LevLbl->Caption(), c.level);
    }

    auto coarse = Make(50000, 300, 150, false);
    const int crows = WFFormProbe::Rows(*coarse);
    const int cleft = WFFormProbe::PlotLeft(*coarse);
    coarse->WaterfallMouseMove(coarse->Waterfall, TShiftState{}, cleft, crows - 1);
    EXPECT_EQ(coarse->TimeLbl->Caption(), "-10");
    EXPECT_EQ(coarse->LevLbl->Caption(), "0.00");
    coarse->WaterfallMouseMove(coarse->Waterfall, TShiftState{}, cleft + 5, 0);
    EXPECT_EQ(coarse->TimeLbl->Caption(), "149");
    coarse->WaterfallMouseMove(coarse->Waterfall, TShiftState{}, cleft, crows);
    EXPECT_EQ(coarse->TimeLbl->Caption(), "");
    EXPECT_EQ(coarse->LevLbl->Caption(), "");
}

TEST_F(WaterfallForm, SetUpThatCannotMakeItsBitmapReportsAndFails) {
    TWFForm form(nullptr);
    // Rows far beyond any picture that can be made.
    EXPECT_FALSE(form.SetUp(0, 300, 100000000, true));
    EXPECT_EQ(dialogs->Messages(), std::vector<AnsiString>{"Error setting up bitmap"});
    const ChirpPoint r{1.0f, 299997.5};
    form.AddSamples(&r, 1); // no sweep buffer: nothing to collect into
    EXPECT_EQ(WFFormProbe::SamplePos(form), 0);
}

// --- saving the picture -------------------------------------------------------------------

std::vector<unsigned char> ReadFile(const fs::path& p) {
    const std::string bytes = support::Slurp(p);
    return {bytes.begin(), bytes.end()};
}

std::uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t U16(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

class WaterfallSave : public WaterfallForm {
protected:
    const support::TempDir temp{"wf-save-"};
    const fs::path dir = temp.Path();
};

TEST_F(WaterfallSave, SavedPictureIsA24BitBitmapOfThePicture) {
    TheChirpSP.SetHours(23);
    auto form = Make(50000, 300, 20, true);
    // Sweeps at 23:55 and after midnight: columns of varied greys, an hour mark and label.
    const double from = 23 * wf::kHourMs + 55 * 60000.0;
    for (int k = 0; k < 4; ++k) {
        const double start = from + k * 300000.0 + 49000;
        wf::RunSteps(start, start + 1200,
                     [&](const ChirpPoint* b, int n) { form->AddSamples(b, n); });
    }
    ASSERT_EQ(WFFormProbe::Column(*form), WFFormProbe::PlotLeft(*form) + 4);

    const fs::path file = dir / "night.bmp";
    dialogs->AnswerSave(file.string().c_str());
    form->SaveAsItem->Click();
    ASSERT_EQ(dialogs->History().size(), 1u);
    const TSaveRequest& asked = dialogs->History()[0].save;
    EXPECT_EQ(asked.DefaultExt, "bmp");
    EXPECT_EQ(asked.Filter, "Bitmap Files (*.bmp)|*.bmp");
    EXPECT_TRUE(asked.Options.Contains(ofOverwritePrompt));
    EXPECT_TRUE(asked.Options.Contains(ofHideReadOnly));
    EXPECT_TRUE(asked.Options.Contains(ofPathMustExist));

    const int width = 300, height = form->Waterfall->Picture()->Height();
    const std::vector<unsigned char> b = ReadFile(file);
    const size_t stride = (width * 3 + 3) / 4 * 4;
    ASSERT_EQ(b.size(), 54 + stride * height);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 10), 54u); // pixels follow the two headers
    EXPECT_EQ(U32(b, 14), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(static_cast<int>(U32(b, 18)), width);
    EXPECT_EQ(static_cast<int>(U32(b, 22)), height); // positive: bottom-up rows
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), 24);
    EXPECT_EQ(U32(b, 30), 0u); // no compression
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + (height - 1 - y) * stride + x * 3;
            const int g = wf::Grey(*form, x, y);
            if (b[at] != g || b[at + 1] != g || b[at + 2] != g) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);

    // Another reader opens it as the same picture.
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(file.string()), "BMP"));
    EXPECT_EQ(image.width(), width);
    EXPECT_EQ(image.height(), height);
    EXPECT_EQ(image.depth() == 24 || image.depth() == 32, true);
    const int x = WFFormProbe::PlotLeft(*form) + 1, y = 7;
    EXPECT_EQ(qRed(image.pixel(x, y)), wf::Grey(*form, x, y));
    EXPECT_EQ(qBlue(image.pixel(x, y)), wf::Grey(*form, x, y));
}

TEST_F(WaterfallSave, CancelWritesNothingAndAFailedWriteIsReportedAndLeavesTheWindow) {
    auto form = Make(50000, 300, 20, true);
    dialogs->AnswerSave("");
    form->SaveAsItem->Click();
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_TRUE(dialogs->Messages().empty());

    dialogs->AnswerSave((dir / "missing" / "x.bmp").string().c_str());
    form->SaveAsItem->Click(); // the exception goes to the application's display
    ASSERT_EQ(dialogs->Messages().size(), 1u);
    EXPECT_NE(dialogs->Messages()[0].Pos("x.bmp"), 0);
    // The window goes on drawing.
    wf::RunSteps(49000, 51000, [&](const ChirpPoint* b, int n) { form->AddSamples(b, n); });
    EXPECT_EQ(WFFormProbe::Column(*form), WFFormProbe::PlotLeft(*form) + 1);
}

} // namespace
