// Integer and number-text conversions: StrToInt, StrToFloat, IntToStr and the user's decimal
// separator. The C library's numeric locale is never changed; texts are parsed here and handed to
// the "C" locale's strtod.
#include "sysutils.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace {

char ReadDecimalSeparator() {
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // A separator of more than one byte cannot stand in the class library's one char.
    const char c = (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
    freelocale(loc);
    return c;
}

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

[[noreturn]] void NotInteger(const AnsiString& text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

[[noreturn]] void NotFloat(const AnsiString& text) {
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

} // namespace

char DecimalSeparator = ReadDecimalSeparator();

AnsiString IntToStr(int value) {
    return AnsiString(std::to_string(value));
}

AnsiString IntToStr(long long value) {
    return AnsiString(std::to_string(value));
}

int StrToInt(const AnsiString& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == n || !IsDigit(text[i])) NotInteger(text);
    long long magnitude = 0;
    for (; i < n; ++i) {
        if (!IsDigit(text[i])) NotInteger(text);
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1) NotInteger(text);
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX || value < INT_MIN) NotInteger(text);
    return static_cast<int>(value);
}

double StrToFloat(const AnsiString& text) {
    // [blanks] [sign] digits [sep digits] [(e|E) [sign] digits] [blanks], a digit required in
    // the mantissa. The number is rebuilt with a point for the "C" locale.
    size_t i = 0;
    const size_t n = text.size();
    std::string c;
    while (i < n && IsBlank(text[i]))
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) c += text[i++];
    bool digits = false;
    while (i < n && IsDigit(text[i])) {
        c += text[i++];
        digits = true;
    }
    if (i < n && text[i] == DecimalSeparator) {
        ++i;
        c += '.';
        while (i < n && IsDigit(text[i])) {
            c += text[i++];
            digits = true;
        }
    }
    if (!digits) NotFloat(text);
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        c += text[i++];
        if (i < n && (text[i] == '+' || text[i] == '-')) c += text[i++];
        if (i == n || !IsDigit(text[i])) NotFloat(text);
        while (i < n && IsDigit(text[i]))
            c += text[i++];
    }
    while (i < n && IsBlank(text[i]))
        ++i;
    if (i != n) NotFloat(text);

    errno = 0;
    const double value = strtod_l(c.c_str(), nullptr, CLocale());
    // Too large for a double is refused; too small rounds to zero, as the nearest value.
    if (errno == ERANGE && std::isinf(value)) NotFloat(text);
    if (!std::isfinite(value)) NotFloat(text);
    return value;
}
