// Strings, exceptions and number conversions of the class library. No Qt.
#pragma once

#include <cstdarg>
#include <exception>
#include <string>
#include <utility>

// The class library's narrow string: a std::string with the class library's own members.
// Indexing with [] is std::string's (0-based); SubString and Pos count from 1, as the class
// library does.
class AnsiString : public std::string {
public:
    AnsiString() = default;
    AnsiString(const char* s) : std::string(s ? s : "") {}
    AnsiString(const std::string& s) : std::string(s) {}
    AnsiString(std::string&& s) : std::string(std::move(s)) {}
    AnsiString(const char* s, size_t n) : std::string(s, n) {}
    // Decimal text of a number (the double as FloatToStr writes it).
    explicit AnsiString(int value);
    explicit AnsiString(double value);

    int Length() const { return static_cast<int>(size()); }
    bool IsEmpty() const { return empty(); }
    // 1-based start, as the class library counts.
    AnsiString SubString(int start, int count) const {
        if (start < 1) start = 1;
        if (count <= 0 || static_cast<size_t>(start - 1) >= size()) return AnsiString();
        return AnsiString(substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
    }
    // 1-based position of sub, 0 when absent.
    int Pos(const AnsiString& sub) const;
    AnsiString Trim() const;
    AnsiString UpperCase() const;
    AnsiString LowerCase() const;
    // StrToInt / StrToFloat of this text (raise EConvertError).
    int ToInt() const;
    double ToDouble() const;
    // printf into this string (the C numeric locale: always a point); returns *this.
    AnsiString& sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    AnsiString& cat_sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

inline AnsiString operator+(const AnsiString& a, const AnsiString& b) {
    return AnsiString(static_cast<const std::string&>(a) + static_cast<const std::string&>(b));
}
inline AnsiString operator+(const AnsiString& a, const char* b) {
    return a + AnsiString(b);
}
inline AnsiString operator+(const char* a, const AnsiString& b) {
    return AnsiString(a) + b;
}

// The class library's exception root: carries a message shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(const AnsiString& msg) : Message(msg) {}
    const char* what() const noexcept override { return Message.c_str(); }
    AnsiString Message;
};

// A text that is not a number of the asked kind.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The user's decimal separator, read once from LC_NUMERIC of the environment at start. Only
// FormatFloat, FloatToStr and StrToFloat use it; the C library keeps the "C" numeric locale.
// Tests may assign it.
extern char DecimalSeparator;

// Decimal text of an integer.
AnsiString IntToStr(int value);
AnsiString IntToStr(long long value);
// General number format: at most 15 significant digits, no trailing zeros, exponent form
// ("1E20", "1.5E-7") for very large or small values; the decimal separator for the point.
AnsiString FloatToStr(double value);
// Pattern formatting: each 0 is a digit place (zero-padded; more integer digits are all printed),
// # an optional digit place, the first point the decimal separator, the value rounded (half away
// from zero) to the decimals the pattern has; text in single or double quotes and every other
// character copied unchanged. A negative value gets its minus sign in front of everything; a value
// that rounds to zero gets none.
AnsiString FormatFloat(const AnsiString& format, double value);

// Decimal integer, blanks allowed before it, optional sign, 32-bit range. Anything else raises
// EConvertError "'<text>' is not a valid integer value".
int StrToInt(const AnsiString& text);
// Decimal number with the user's decimal separator and optional exponent, blanks allowed around
// it; finite double range. Anything else raises EConvertError
// "'<text>' is not a valid floating point value".
double StrToFloat(const AnsiString& text);

AnsiString Trim(const AnsiString& s);
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
// Case-insensitive comparison (ASCII letters): <0, 0, >0.
int CompareText(const AnsiString& a, const AnsiString& b);
bool SameText(const AnsiString& a, const AnsiString& b);

// File names, with '/' as the folder separator.
AnsiString ExtractFilePath(const AnsiString& fileName); // folder with its trailing '/'
AnsiString ExtractFileName(const AnsiString& fileName); // name without folder
AnsiString ExtractFileExt(const AnsiString& fileName);  // ".ext" or empty
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& ext);
bool FileExists(const AnsiString& fileName);
bool DirectoryExists(const AnsiString& dir);
