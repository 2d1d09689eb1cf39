// Names for the rows of parameterised tests. Left alone, GoogleTest numbers the rows and CTest
// adds a dump of each row's bytes, pointers included, so the same row has another name in the
// next build. A name made of the row's own values stays put: ctest -R and a failure's history
// can follow it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <concepts>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace testsupport {

namespace detail {

inline void AppendPart(std::ostringstream& out, const char* part) { out << (part ? part : "null"); }

template <class Part>
void AppendPart(std::ostringstream& out, const Part& part) {
    if constexpr (std::is_same_v<Part, bool>) {
        out << (part ? "yes" : "no");
    } else if constexpr (std::is_floating_point_v<Part>) {
        // The shortest text that reads back as the same value, so that near values differ.
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, part).ptr;
        out << std::string_view(text, static_cast<size_t>(end - text));
    } else if constexpr (std::is_enum_v<Part>) {
        out << static_cast<long long>(part);
    } else {
        out << part;
    }
}

}  // namespace detail

// What GoogleTest takes in a name: letters, digits and '_'. The sign of a number becomes "m" and
// its decimal point "p" (-1.5 reads "m1p5"); every other run of characters becomes one '_'.
inline std::string SafeName(std::string_view text) {
    const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool digitNext = i + 1 < text.size() && digit(text[i + 1]);
        if (alnum(c)) {
            name += c;
        } else if (c == '-' && digitNext && (i == 0 || !alnum(text[i - 1]))) {
            name += 'm';
        } else if (c == '.' && digitNext && i > 0 && digit(text[i - 1])) {
            name += 'p';
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "empty" : name;
}

// The parts joined by '_' as one name: Name(IDC_COUNT, "7x") is "1001_7x".
template <class... Parts>
std::string Name(const Parts&... parts) {
    std::ostringstream out;
    bool first = true;
    ((out << (first ? "" : "_"), detail::AppendPart(out, parts), first = false), ...);
    return SafeName(out.str());
}

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) { out << value; };

// A generator for rows whose type prints itself with operator<< (or a tuple of such, as
// testing::Combine makes): the printed text is the name. A type that does not print would be
// dumped as bytes, so it does not compile here.
struct PrintedName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        if constexpr (requires { std::tuple_size<Param>::value; }) {
            return std::apply([](const auto&... parts) { return Name(Printed(parts)...); },
                              info.param);
        } else {
            return SafeName(Printed(info.param));
        }
    }

private:
    template <Streamable T>
    static std::string Printed(const T& value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }
};

// A generator for rows that carry their own name in a `name` member.
struct MemberName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        return SafeName(info.param.name);
    }
};

// A size as a name: "1024x768".
template <class Size>
std::string SizeText(const Size& size) {
    return std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

// A generator for rows that are a size with cx and cy.
struct SizeName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        return SizeText(info.param);
    }
};

}  // namespace testsupport
