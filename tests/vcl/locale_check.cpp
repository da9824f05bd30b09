// Prints what the user's locale makes of numbers once the application has started: the decimal
// separator the class library took, the C library's own printing, FormatFloat and StrToFloat.
#include "vcl.h"

#include <cstdio>

int main() {
    Application->Initialize();
    char c[32];
    std::snprintf(c, sizeof c, "%.1f", 1.5);
    double typed = 0;
    try {
        typed = StrToFloat(AnsiString("2") + DecimalSeparator + "5");
    } catch (Exception&) {
    }
    std::printf("%c|%s|%s|%s\n", DecimalSeparator, c, FormatFloat("0.0", 1.5).c_str(),
                typed == 2.5 ? "ok" : "bad");
    return 0;
}
