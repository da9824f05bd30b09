// String members and helpers, file-name helpers.
#include "sysutils.h"

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Formats in two passes: vsnprintf on a null buffer only measures, then the text is written into a
// buffer one byte longer for the terminator, which is cut off again. For "%d" with 42: n is 2, the
// buffer holds 3 bytes, the result has 2.
AnsiString VFormat(const char* format, va_list args) {
    va_list copy;
    // A va_list can be walked only once, so the measuring pass walks a copy and args stays whole
    // for the real pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative count (a formatting error) and an empty result both give an empty string.
    if (n <= 0) return AnsiString();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return AnsiString(std::move(out));
}

// Space and every control byte (0 to 32) count as blank; the unsigned cast keeps bytes above 127
// from turning negative and passing the test.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

AnsiString::AnsiString(int value) : std::string(std::to_string(value)) {}

AnsiString::AnsiString(double value) : std::string(FloatToStr(value)) {}

int AnsiString::Pos(const AnsiString& sub) const {
    const size_t at = find(sub);
    // Turns std::string's 0-based index into the 1-based one: "lo" in "hello" is at index 3 and
    // returns 4.
    return at == npos ? 0 : static_cast<int>(at) + 1;
}

AnsiString AnsiString::Trim() const {
    return ::Trim(*this);
}
AnsiString AnsiString::UpperCase() const {
    return ::UpperCase(*this);
}
AnsiString AnsiString::LowerCase() const {
    return ::LowerCase(*this);
}
int AnsiString::ToInt() const {
    return StrToInt(*this);
}
double AnsiString::ToDouble() const {
    return StrToFloat(*this);
}

// Replaces the whole content, where cat_sprintf appends; a format that fails gives empty text here
// and appends nothing there.
AnsiString& AnsiString::sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    *this = VFormat(format, args);
    va_end(args);
    return *this;
}

AnsiString& AnsiString::cat_sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append(VFormat(format, args));
    va_end(args);
    return *this;
}

AnsiString Trim(const AnsiString& s) {
    size_t b = 0, e = s.size();
    // Both loops stop when the ends meet, so an all-blank or empty string comes back empty.
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return AnsiString(s.substr(b, e - b));
}

AnsiString UpperCase(const AnsiString& s) {
    AnsiString r = s;
    // Only ASCII a to z change, with no locale involved; every other byte is copied as it is.
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

AnsiString LowerCase(const AnsiString& s) {
    AnsiString r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

int CompareText(const AnsiString& a, const AnsiString& b) {
    const AnsiString la = LowerCase(a), lb = LowerCase(b);
    // Compares lowered copies and folds compare's result to -1, 0 or 1: "ABC" against "abd"
    // compares "abc" with "abd" and gives -1.
    return la.compare(lb) < 0 ? -1 : (la == lb ? 0 : 1);
}

bool SameText(const AnsiString& a, const AnsiString& b) {
    return CompareText(a, b) == 0;
}

AnsiString ExtractFilePath(const AnsiString& fileName) {
    const size_t slash = fileName.rfind('/');
    // The folder keeps its trailing '/': "/tmp/x/log.txt" gives "/tmp/x/", and a name without '/'
    // gives empty text.
    return slash == std::string::npos ? AnsiString() : AnsiString(fileName.substr(0, slash + 1));
}

AnsiString ExtractFileName(const AnsiString& fileName) {
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : AnsiString(fileName.substr(slash + 1));
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
    // The dot is searched only in the name part, so "/a.b/c" has no extension.
    const AnsiString name = ExtractFileName(fileName);
    const size_t dot = name.rfind('.');
    // The dot is included and only the last one counts: "archive.tar.gz" gives ".gz".
    return dot == std::string::npos ? AnsiString() : AnsiString(name.substr(dot));
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& ext) {
    const AnsiString old = ExtractFileExt(fileName);
    // Cuts the old extension's length off the end and appends ext: "log.txt" with ".csv" gives
    // "log.csv"; a name without extension just gets ext, and an empty ext removes it.
    return AnsiString(fileName.substr(0, fileName.size() - old.size())) + ext;
}

bool FileExists(const AnsiString& fileName) {
    struct stat st = {};
    // stat follows symbolic links, so a link to a regular file counts as a file; a folder fails
    // here and a file fails DirectoryExists.
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const AnsiString& dir) {
    struct stat st = {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
