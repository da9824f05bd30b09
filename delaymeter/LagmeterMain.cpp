// The delay meter program: one window, no settings, no arguments.
#include "LagmeterU.h"
#include "winmain.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        Application->Initialize();
        // No folder: the help page is looked for in help/ beside the program.
        Application->SetHelpFile("Lgmhelp.hlp");
        Application->CreateForm(DelayForm);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(&exception);
    }
    return 0;
}
