// The receiver program's entry: the application, its nine windows and the message loop.
#include "ChAboutU.h"
#include "ChConfigU.h"
#include "ChDetU.h"
#include "ChParamU.h"
#include "ChPerDlgU.h"
#include "ChSlowU.h"
#include "ChStatsU.h"
#include "ChWFDlgU.h"
#include "ChirpsU.h"
#include "vcl.h"

int WinMain(void*, void*, char*, int) {
    try {
        Application->Initialize();
        Application->SetTitle("Ionarvo");
        Application->SetHelpFile("Ionarvoh.hlp");
        Application->CreateForm(ChirpForm);
        Application->CreateForm(ConfigDlg);
        Application->CreateForm(StatsForm);
        Application->CreateForm(DetectForm);
        Application->CreateForm(WFDlg);
        Application->CreateForm(PeriodDlg);
        Application->CreateForm(ParamForm);
        Application->CreateForm(AboutForm);
        Application->CreateForm(SlowDlg);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(&exception);
    }
    return 0;
}

// Test programs build WinMain in without this entry point.
#ifndef CHIRPS_NO_MAIN
int main() {
    const int result = WinMain(nullptr, nullptr, nullptr, 0);
    // The windows go with the application now, while the toolkit they live on is complete; left
    // to the exit handlers they would outlive parts of it.
    Application->DestroyComponents();
    return result;
}
#endif
