// The process entry of a program on the class library.
#include "winmain.h"
#include "forms.h"

int main() {
    const int result = WinMain(nullptr, nullptr, nullptr, 0);
    // However the loop ended, the windows go now, before the exit handlers and static
    // destructors take parts of Qt away under them.
    Application->Shutdown(result);
    return result;
}
