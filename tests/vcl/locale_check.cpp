// Prints what the user's locale makes of numbers once the application has started: the decimal
// separator the class library took, the C library's own printing, FormatFloat and StrToFloat.
#include "vcl.h"

#include <cstdio>

int main() {
    Application->Initialize();
    char c[32];
    std::snprintf(c, sizeof c, "%.1f", 1.5);
    // A number typed with the separator shown is read back, or says how it failed.
    const char* typed = "bad";
    try {
        if (StrToFloat(AnsiString("2") + DecimalSeparator + "5") == 2.5) typed = "ok";
    } catch (Exception&) {
        typed = "raised";
    }
    std::printf("%c|%s|%s|%s\n", DecimalSeparator, c, FormatFloat("0.0", 1.5).c_str(), typed);
    return 0;
}
