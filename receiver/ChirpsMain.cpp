// The receiver program's start-up: the application, its nine windows and the message loop.
#include "ChirpsMain.h"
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

// Creation order matters: the first form created becomes the application's main form, so ChirpForm
// must stay first, and closing it ends the message loop.
void CreateChirpsForms() {
    Application->CreateForm(ChirpForm);
    Application->CreateForm(ConfigDlg);
    Application->CreateForm(StatsForm);
    Application->CreateForm(DetectForm);
    Application->CreateForm(WFDlg);
    Application->CreateForm(PeriodDlg);
    Application->CreateForm(ParamForm);
    Application->CreateForm(AboutForm);
    Application->CreateForm(SlowDlg);
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        Application->Initialize();
        Application->SetTitle("Ionarvo");
        Application->SetHelpFile("Ionarvoh.hlp");
        CreateChirpsForms();
        // Every form exists before Run, so each global form pointer is set before any event
        // handler runs.
        Application->Run();
    } catch (Exception& exception) {
        // Only exceptions derived from Exception are caught and shown.
        Application->ShowException(&exception);
    }
    return 0;
}
