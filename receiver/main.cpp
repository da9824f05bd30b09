// The receiver program's entry.
#include "ChirpsMain.h"
#include "vcl.h"

int main() {
    const int result = WinMain(nullptr, nullptr, nullptr, 0);
    // The windows go with the application now, while the toolkit they live on is complete; left
    // to the exit handlers they would outlive parts of it.
    Application->DestroyComponents();
    return result;
}
