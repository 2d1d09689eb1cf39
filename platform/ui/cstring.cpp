#include "platform/ui/cstring.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/os/files.h"

namespace {
std::map<unsigned, std::string>& StringTable() {
    static std::map<unsigned, std::string> table;
    return table;
}
}  // namespace

void ui::RegisterString(unsigned id, std::string text) { StringTable()[id] = std::move(text); }

int CString::LoadString(unsigned id) {
    auto it = StringTable().find(id);
    s_ = it == StringTable().end() ? std::string() : it->second;
    return it == StringTable().end() ? 0 : 1;
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        s_.clear();
    } else {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        s_.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
}

CString CString::Left(int count) const {
    return CString(s_.substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength()))));
}

CString CString::Right(int count) const {
    const int n = std::clamp(count, 0, GetLength());
    return CString(s_.substr(s_.size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    const int f = std::clamp(first, 0, GetLength());
    const int c = std::clamp(count, 0, GetLength() - f);
    return CString(s_.substr(static_cast<size_t>(f), static_cast<size_t>(c)));
}

int CString::Find(char c, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    const size_t p = s_.find(c, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(std::string_view sub, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    const size_t p = s_.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Insert(int index, std::string_view text) {
    const int i = std::clamp(index, 0, GetLength());
    s_.insert(static_cast<size_t>(i), text);
    return GetLength();
}

int CString::CompareNoCase(std::string_view other) const {
    return os::CompareIgnoringCase(s_, other);
}

CString& CString::MakeUpper() {
    for (char& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::TrimLeft() {
    const size_t p = s_.find_first_not_of(" \t\r\n");
    s_.erase(0, p == std::string::npos ? s_.size() : p);
    return *this;
}

CString& CString::TrimRight() {
    const size_t p = s_.find_last_not_of(" \t\r\n");
    s_.erase(p == std::string::npos ? 0 : p + 1);
    return *this;
}
