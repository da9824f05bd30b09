// Pictures to look at: a waterfall after a synthesized night of sweeps, and the control dialog
// with it listed, rendered to PNG under the build tree.
#include "ChWFDlgU.h"
#include "ChirpWFU.h"
#include "testing/form_render.h"
#include "testing/scripted_dialog_host.h"
#include "wf_stream.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A sounder some 2,000 km off through one night: a one-hop F echo whose delay rises after
// sunset and falls towards dawn, a weaker and more spread two-hop echo behind it, an E echo in
// the evening, slow fading, and noise.
std::vector<wf::Echo> NightProfile(long long k) {
    double hours = std::fmod(k * 300.0 / 3600.0, 24.0);          // time of day of sweep k
    if (hours < 12) hours += 24;                                 // the night runs on past midnight
    const double night = std::sin((hours - 17.5) / 14.0 * M_PI); // 0 at 17:30 and 07:30
    const double fade = 6.0 * std::sin(k * 0.7) * std::sin(k * 0.13);
    std::vector<wf::Echo> echoes;
    const double oneHop = 8.0 + 14.0 * std::max(0.0, night);
    echoes.push_back({oneHop, -12.0 + fade, 0.6 + 1.5 * std::max(0.0, night)});
    echoes.push_back({oneHop * 2.1 + 6.0, -24.0 - fade, 2.5});
    if (hours < 20.5) echoes.push_back({2.0, -20.0 - (hours - 17.0) * 4.0, 0.3});
    return echoes;
}

TEST(WaterfallRender, NightOfSweeps) {
    vcl::testing::EnsureApplication();
    vcl::testing::ScriptedDialogHost dialogs;
    TheChirpSP.SetHours(18);
    TheChirpSP.SetRxFreq(0);
    TWFDlg dlg(nullptr);
    dlg.Show();
    dlg.CTBox->SetText("12.345");
    dlg.RangeBox->SetText("80");
    dlg.NewOKBtn->Click();
    ASSERT_EQ(dlg.WFList->Items()->Count(), 1);
    auto* form = static_cast<TWFForm*>(dlg.WFList->Items()->Objects(0));

    wf::Sounder sounder{300, 12345, NightProfile, -62, true};
    wf::Stream stream(sounder);
    // 18:00 to 07:30 the next morning: 162 columns.
    stream.RunSweeps(18 * wf::kHourMs, wf::kDayMs + 7.5 * wf::kHourMs, 20, 200,
                     [&](const ChirpPoint* b, int n) { dlg.FeedWaterfalls(b, n); });
    EXPECT_EQ(WFFormProbe::Column(*form), WFFormProbe::PlotLeft(*form) + 162);
    form->WaterfallMouseMove(form->Waterfall, TShiftState{}, WFFormProbe::PlotLeft(*form) + 80,
                             WFFormProbe::Rows(*form) - 1 - 28);
    EXPECT_EQ(form->TimeLbl->Caption(), "18");

    const AnsiString png = vcl::testing::RenderFormToPng(form, "waterfall_night");
    ASSERT_FALSE(png.IsEmpty());
    QImage shot;
    ASSERT_TRUE(shot.load(QString::fromStdString(png.c_str())));
    EXPECT_GE(shot.width(), 300);
    EXPECT_GE(shot.height(), form->Waterfall->Picture()->Height() + 35);

    dlg.Show();
    dlg.WFList->SetItemIndex(0);
    dlg.WFListClick(dlg.WFList);
    EXPECT_FALSE(vcl::testing::RenderFormToPng(&dlg, "waterfall_control").IsEmpty());
    EXPECT_TRUE(dialogs.Messages().empty());
}

} // namespace
