// The receiver program's entry.
#include "ChirpsMain.h"
#include "vcl.h"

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
