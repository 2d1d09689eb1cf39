// The text type dialogs hold and exchange. A thin wrapper on std::string with the handful of
// MFC-style members the program's formatting uses (Format, GetLength, Left, Right, Mid, ...).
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
    CString(char c, int count) : s_(count > 0 ? static_cast<size_t>(count) : 0, c) {}

    // The string of that id from the string table; FALSE (and empty) when there is none.
    int LoadString(unsigned id);
    // printf-style, replacing the contents.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    char GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
    char operator[](int i) const { return GetAt(i); }

    // Out-of-range counts are clamped, as MFC does.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(char c, int start = 0) const;
    int Find(std::string_view sub, int start = 0) const;
    int Insert(int index, std::string_view text);
    int CompareNoCase(std::string_view other) const;
    CString& MakeUpper();
    CString& MakeLower();
    CString& TrimLeft();
    CString& TrimRight();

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
