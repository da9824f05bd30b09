// Typed numbers: any text either converts or raises the conversion error, and what converts
// prints back to a text that converts to nearly the same number.
#include "sysutils.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const AnsiString text(reinterpret_cast<const char*>(data), size);
    for (char sep : {'.', ','}) {
        DecimalSeparator = sep;
        try {
            const int v = StrToInt(text);
            if (StrToInt(IntToStr(v)) != v) std::abort();
        } catch (const EConvertError&) {
        }
        try {
            const double v = StrToFloat(text);
            if (!std::isfinite(v)) std::abort();
            const double back = StrToFloat(FloatToStr(v));
            if (std::fabs(back - v) > std::fabs(v) * 1e-14) std::abort();
            const AnsiString fixed = FormatFloat("  00.0000", v);
            // Half the last place written, plus the spacing of doubles near v when the text is
            // read back.
            const double slack = 0.00005 * 1.0001 + std::fabs(v) * 4.5e-16;
            if (std::fabs(v) < 1e15 && std::fabs(StrToFloat(fixed) - v) > slack) std::abort();
        } catch (const EConvertError&) {
        }
    }
    return 0;
}
