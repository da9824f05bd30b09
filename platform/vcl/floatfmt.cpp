// Number texts: FloatToStr (general format) and FormatFloat (patterns of 0, #, point and
// literals). Digits come from the exact decimal expansion of the double, so rounding sees the
// true value; ties round away from zero, as the class library does.
#include "sysutils.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The exact fixed-point digits of |value|: integer digits (at least "0") and all fraction digits.
void ExactDigits(double value, std::string& intPart, std::string& fracPart) {
    int exponent = 0;
    std::frexp(value, &exponent);
    // A double's fraction has at most 53 - exponent binary places, each one decimal digit.
    int places = 53 - exponent;
    if (places < 0) places = 0;
    if (places > 1100) places = 1100;
    // At most 309 integer digits, a point and 1100 places.
    static thread_local char text[1500];
    const int size = std::snprintf(text, sizeof text, "%.*f", places, std::fabs(value));
    const std::string digits(text, size > 0 ? static_cast<size_t>(size) : 0);
    // Whatever the C locale's point is, it is the one non-digit.
    const size_t point = digits.find_first_not_of("0123456789");
    intPart = digits.substr(0, point);
    fracPart = point == std::string::npos ? std::string() : digits.substr(point + 1);
}

// Rounds intPart.fracPart to `decimals` places, half away from zero.
void RoundDigits(std::string& intPart, std::string& fracPart, int decimals) {
    const size_t keep = static_cast<size_t>(decimals);
    if (fracPart.size() <= keep) {
        fracPart.append(keep - fracPart.size(), '0');
        return;
    }
    const bool up = fracPart[keep] >= '5';
    fracPart.resize(keep);
    if (!up) return;
    std::string all = intPart + fracPart;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<size_t>(i)] == '9')
        all[static_cast<size_t>(i--)] = '0';
    if (i < 0)
        all.insert(all.begin(), '1');
    else
        ++all[static_cast<size_t>(i)];
    intPart = all.substr(0, all.size() - keep);
    fracPart = all.substr(all.size() - keep);
}

std::string StripLeadingZeros(const std::string& digits) {
    size_t i = 0;
    while (i + 1 < digits.size() && digits[i] == '0')
        ++i;
    return digits.substr(i);
}

bool AllZeros(const std::string& s) {
    return s.find_first_not_of('0') == std::string::npos;
}

// A pattern piece: a digit place ('0' or '#') or literal text.
struct Piece {
    char place; // '0', '#' or 0 for a literal
    std::string text;
};

// Splits the pattern at its first point outside quotes.
void ParsePattern(const std::string& pattern, std::vector<Piece>& intPieces,
                  std::vector<Piece>& fracPieces, bool& hasPoint) {
    hasPoint = false;
    std::vector<Piece>* out = &intPieces;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const size_t end = pattern.find(c, i + 1);
            const size_t stop = end == std::string::npos ? pattern.size() : end;
            out->push_back({0, pattern.substr(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == '0' || c == '#') {
            out->push_back({c, std::string()});
        } else if (c == '.' && !hasPoint) {
            hasPoint = true;
            out = &fracPieces;
        } else {
            out->push_back({0, std::string(1, c)});
        }
    }
}

} // namespace

AnsiString FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    // 15 significant digits: d.dddddddddddddde±x
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string s = buf;
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const size_t e = s.find('e');
    int exponent = std::stoi(s.substr(e + 1));
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    // Fixed notation from 0.00001 up to 15 integer digits, judged on the rounded digits, so
    // 0.00005 stays "0.00005" and 0.000009 becomes "9E-6".
    std::string out = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) out += DecimalSeparator + digits.substr(1);
        out += 'E';
        if (exponent < 0) out += '-';
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        out += '0';
        out += DecimalSeparator;
        out += std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const size_t intLen = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intLen) {
            out += digits + std::string(intLen - digits.size(), '0');
        } else {
            out += digits.substr(0, intLen);
            out += DecimalSeparator;
            out += digits.substr(intLen);
        }
    }
    return AnsiString(out);
}

AnsiString FormatFloat(const AnsiString& format, double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

    std::vector<Piece> intPieces, fracPieces;
    bool hasPoint = false;
    ParsePattern(format, intPieces, fracPieces, hasPoint);
    int decimals = 0;
    for (const Piece& p : fracPieces)
        if (p.place) ++decimals;

    std::string intDigits, fracDigits;
    ExactDigits(value, intDigits, fracDigits);
    RoundDigits(intDigits, fracDigits, decimals);
    intDigits = StripLeadingZeros(intDigits);
    const bool negative = std::signbit(value) && !(AllZeros(intDigits) && AllZeros(fracDigits));

    // Integer part: digits fill the places from the right; the leftmost place takes every digit
    // that is left over. A '#' place with no digit writes nothing, so a zero integer part is
    // written only by '0' places.
    std::string digits = intDigits == "0" ? std::string() : intDigits;
    int places = 0;
    for (const Piece& p : intPieces)
        if (p.place) ++places;
    std::string intText;
    int placeSeen = 0;
    for (const Piece& p : intPieces) {
        if (!p.place) {
            intText += p.text;
            continue;
        }
        // Digit for this place: index from the right = places - 1 - placeSeen.
        const int fromRight = places - 1 - placeSeen;
        const int nd = static_cast<int>(digits.size());
        if (placeSeen == 0 && nd > places)
            intText += digits.substr(0, static_cast<size_t>(nd - places));
        if (fromRight < nd)
            intText += digits[static_cast<size_t>(nd - 1 - fromRight)];
        else if (p.place == '0')
            intText += '0';
        ++placeSeen;
    }
    if (places == 0 && !digits.empty() && hasPoint) intText = digits + intText;

    // Fraction part: '0' places always, '#' places only up to the last non-zero digit.
    std::string fracText;
    int lastNeeded = -1;
    {
        int k = 0;
        for (const Piece& p : fracPieces) {
            if (!p.place) continue;
            if (p.place == '0' || fracDigits[static_cast<size_t>(k)] != '0') lastNeeded = k;
            ++k;
        }
    }
    {
        int k = 0;
        for (const Piece& p : fracPieces) {
            if (!p.place) {
                fracText += p.text;
                continue;
            }
            if (k <= lastNeeded) fracText += fracDigits[static_cast<size_t>(k)];
            ++k;
        }
    }

    std::string out = negative ? "-" : "";
    out += intText;
    if (hasPoint && lastNeeded >= 0) out += DecimalSeparator;
    out += fracText;
    return AnsiString(out);
}
