// Strings, exceptions and number conversions of the class library. No Qt.
#pragma once

#include <exception>
#include <string>
#include <utility>

// The class library's narrow string: a std::string with the class library's own members.
class AnsiString : public std::string {
public:
    AnsiString() = default;
    AnsiString(const char* s) : std::string(s ? s : "") {}
    AnsiString(const std::string& s) : std::string(s) {}
    AnsiString(std::string&& s) : std::string(std::move(s)) {}
    AnsiString(const char* s, size_t n) : std::string(s, n) {}

    int Length() const { return static_cast<int>(size()); }
    bool IsEmpty() const { return empty(); }
    // 1-based start, as the class library counts.
    AnsiString SubString(int start, int count) const {
        if (start < 1) start = 1;
        if (count <= 0 || static_cast<size_t>(start - 1) >= size()) return AnsiString();
        return AnsiString(substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
    }
};

inline AnsiString operator+(const AnsiString& a, const AnsiString& b) {
    return AnsiString(static_cast<const std::string&>(a) + static_cast<const std::string&>(b));
}
inline AnsiString operator+(const AnsiString& a, const char* b) { return a + AnsiString(b); }
inline AnsiString operator+(const char* a, const AnsiString& b) { return AnsiString(a) + b; }

// The class library's exception root: carries a message shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(const AnsiString& msg) : Message(msg) {}
    const char* what() const noexcept override { return Message.c_str(); }
    AnsiString Message;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};
