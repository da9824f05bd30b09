// Pictures of the main window and the detect log, rendered to PNG under the build tree for
// looking at, with a check that each shows what it should at a glance.
#include "ChDetU.h"
#include "receiver_harness.h"

#include <QImage>

namespace rx {
namespace {

int RowsMostly(const QImage& image, QRgb colour) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        rows += n > image.width() * 3 / 4;
    }
    return rows;
}

using Render = ReceiverTest;

TEST_F(Render, MainWindowAndDetectLog) {
    UseSilence();
    CreateForms();
    TheChirpSP.SetRxFreq(10000);
    TheChirpSP.SetLocked(true);
    ChirpForm->FreqBox->SetText("10000");
    ChirpForm->UpdateDisplay(0);
    DetectForm->AddLine("Receive frequency now 10000.000 kHz");
    DetectForm->AddLine("Warning: Timing out of lock!");
    DetectForm->AddLine("Timing now locked");
    DetectForm->AddLine("12:34:56  45196.7890  36.8 300 196.7890 Unknown");

    const AnsiString mainPath = vcl::testing::RenderFormToPng(ChirpForm, "chirps_main");
    ASSERT_FALSE(mainPath.empty());
    const QImage main(QString::fromUtf8(mainPath.c_str()));
    ASSERT_FALSE(main.isNull());
    EXPECT_GE(main.width(), 500);
    EXPECT_GE(main.height(), 110);
    // The client area is white: most of its rows are.
    EXPECT_GT(RowsMostly(main, qRgb(255, 255, 255)), 20);

    const AnsiString logPath = vcl::testing::RenderFormToPng(DetectForm, "chirps_detect_log");
    ASSERT_FALSE(logPath.empty());
    const QImage log(QString::fromUtf8(logPath.c_str()));
    ASSERT_FALSE(log.isNull());
    // The heading is a black band of about its 16 pixels over the white memo.
    const int black = RowsMostly(log, qRgb(0, 0, 0));
    EXPECT_GE(black, 8);
    EXPECT_LE(black, 16);
    EXPECT_GT(RowsMostly(log, qRgb(255, 255, 255)), 100);
}

} // namespace
} // namespace rx
