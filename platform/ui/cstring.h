// The text type dialogs hold and exchange. A thin wrapper on std::string with the handful of
// MFC-style members the program uses (LoadString, Format, GetLength, IsEmpty, Empty).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* s) : s_(s ? s : "") {}
    CString(std::string s) : s_(std::move(s)) {}
    CString(std::string_view s) : s_(s) {}

    // The string of that id from the string table; FALSE (and empty) when there is none.
    int LoadString(unsigned id);
    // printf-style, replacing the contents.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }

    const char* c_str() const { return s_.c_str(); }
    const std::string& str() const { return s_; }
    operator std::string_view() const { return s_; }
    operator const char*() const { return s_.c_str(); }

    CString& operator+=(std::string_view t) {
        s_ += t;
        return *this;
    }
    CString& operator+=(char c) {
        s_ += c;
        return *this;
    }
    friend CString operator+(const CString& a, std::string_view b) {
        return CString(a.s_ + std::string(b));
    }
    friend CString operator+(const char* a, const CString& b) {
        return CString(std::string(a) + b.s_);
    }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }

private:
    std::string s_;
};

namespace ui {
// The string table the program's resources fill at start-up.
void RegisterString(unsigned id, std::string text);
}  // namespace ui
