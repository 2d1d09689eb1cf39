/*
 * Reads JSON in one forward pass by recursive descent: Document reads a single value with the
 * white space around it, and ParseValue picks the reader by the first byte. The readers share at_,
 * the next byte to read, and fill the Value they are given in place. A failure notes its reason
 * and returns false through the callers, so the half-filled tree is dropped and Document reports
 * the reason with the position reached. Find and the typed lookups then work on the finished tree.
 */
#include "plantview/json_value.h"

#include <cmath>
#include <cstdlib>

namespace plantview::json {

namespace {

// Bounds the recursion, so a long run of "[" cannot use up the stack. The outermost value has
// depth 0, so 33 nested arrays pass if the innermost is empty; a number in it would be depth 33
// and fail.
constexpr int kDeepest = 32;

}  // namespace

// Searches in document order, so the first of two members with the same name wins. The pointer
// leads into this Value and lasts as long as it is neither changed nor destroyed.
const Value* Value::Find(std::string_view key) const {
    for (const auto& [name, value] : members_)
        if (name == key) return &value;
    return nullptr;
}

// A missing member and one of another type look alike to the caller; the string "5" is not turned
// into a number.
std::optional<double> Value::NumberAt(std::string_view key) const {
    const Value* v = Find(key);
    if (v == nullptr || !v->IsNumber()) return std::nullopt;
    return v->number_;
}

std::optional<std::string> Value::TextAt(std::string_view key) const {
    const Value* v = Find(key);
    if (v == nullptr || !v->IsString()) return std::nullopt;
    return v->text_;
}

// Good for one document. It holds a view, so the text must outlive the parser; the finished tree
// has its own copies.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<Value> Document(std::string* error) {
        Value v;
        Space();
        if (ParseValue(&v, 0)) {
            Space();
            // "{} x" fails here at byte 3: a valid value followed by more is not a document.
            if (at_ == s_.size()) return v;
            Fail("text after the document");
        }
        *error = why_ + " at byte " + std::to_string(at_);
        return std::nullopt;
    }

private:
    // Returns false so that a reader can fail in one statement. The first reason is kept.
    bool Fail(const char* why) {
        if (why_.empty()) why_ = why;
        return false;
    }
    void Space() {
        // The four white-space characters JSON allows; isspace would take more.
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }
    bool Literal(std::string_view word) {
        // substr stops at the end of the text, so a cut-off "nul" is just unequal. In "nullx" the
        // word passes and the caller fails on the x.
        if (s_.substr(at_, word.size()) != word) return Fail("not a JSON value");
        at_ += word.size();
        return true;
    }

    // Expects a fresh Value: the case for "false", for one, relies on boolean_ being false
    // already.
    bool ParseValue(Value* v, int depth) {
        if (depth > kDeepest) return Fail("nested too deeply");
        if (at_ >= s_.size()) return Fail("unexpected end");
        switch (s_[at_]) {
            case 'n': v->type_ = Value::Type::Null; return Literal("null");
            case 't': v->type_ = Value::Type::Bool; v->boolean_ = true; return Literal("true");
            case 'f': v->type_ = Value::Type::Bool; return Literal("false");
            case '"': v->type_ = Value::Type::String; return ParseString(&v->text_);
            case '[': return ParseArray(v, depth);
            case '{': return ParseObject(v, depth);
            default: return ParseNumber(v);
        }
    }

    bool ParseArray(Value* v, int depth) {
        v->type_ = Value::Type::Array;
        ++at_;
        Space();
        // The empty array is settled before the loop, so that "[1,]" fails: after a comma the loop
        // demands a value.
        if (at_ < s_.size() && s_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            Space();
            // The child is built in its final place. The pointer holds because items_ does not
            // grow again until the child is finished.
            if (!ParseValue(&v->items_.emplace_back(), depth + 1)) return false;
            Space();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == ']') {
                ++at_;
                return true;
            }
            return Fail("expected , or ]");
        }
    }

    bool ParseObject(Value* v, int depth) {
        v->type_ = Value::Type::Object;
        ++at_;
        Space();
        if (at_ < s_.size() && s_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            Space();
            if (at_ >= s_.size() || s_[at_] != '"') return Fail("expected a member's name");
            // The reference holds through this round, since members_ grows only in the next.
            // Repeated names are all kept.
            auto& member = v->members_.emplace_back();
            if (!ParseString(&member.first)) return false;
            Space();
            if (at_ >= s_.size() || s_[at_] != ':') return Fail("expected :");
            ++at_;
            Space();
            if (!ParseValue(&member.second, depth + 1)) return false;
            Space();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == '}') {
                ++at_;
                return true;
            }
            return Fail("expected , or }");
        }
    }

    bool ParseNumber(Value* v) {
        // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        const size_t start = at_;
        const auto digits = [this] {
            const size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
            return at_ - from;
        };
        if (at_ < s_.size() && s_[at_] == '-') ++at_;
        // Nothing more is taken after a leading 0, so "01" ends as 0 and the caller then fails on
        // the 1.
        if (at_ < s_.size() && s_[at_] == '0') ++at_;
        else if (digits() == 0) return Fail("not a JSON value");
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (digits() == 0) return Fail("a number needs digits after its point");
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
            if (digits() == 0) return Fail("a number needs digits in its exponent");
        }
        // strtod needs a terminated string, which a view into the text is not.
        const std::string text(s_.substr(start, at_ - start));
        v->type_ = Value::Type::Number;
        v->number_ = std::strtod(text.c_str(), nullptr);
        // 1e999 overflows to infinity and is refused; 1e-999 becomes 0 and passes.
        if (!std::isfinite(v->number_)) return Fail("a number out of range");
        return true;
    }

    // Starts behind the "u" and moves past the four digits, each adding four bits: 00e9 gives
    // 0xE9.
    bool Hex4(uint32_t* code) {
        if (at_ + 4 > s_.size()) return Fail("a short \\u escape");
        *code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[at_++];
            *code <<= 4;
            if (c >= '0' && c <= '9') *code |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') *code |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') *code |= static_cast<uint32_t>(c - 'A' + 10);
            else return Fail("a bad \\u escape");
        }
        return true;
    }

    // Writes one to four bytes by the size of the code: 0xE9 becomes C3 A9. ParseString has
    // already refused lone surrogates, which have no UTF-8 form.
    static void Utf8(uint32_t code, std::string* out) {
        if (code < 0x80) {
            out->push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (code >> 6)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (code >> 12)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (code >> 18)));
            out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    bool ParseString(std::string* out) {
        ++at_;  // the opening quote
        for (;;) {
            if (at_ >= s_.size()) return Fail("a string without its end");
            // Unsigned, or bytes from 0x80 up could count as negative and be refused as control
            // characters. They are copied as they stand.
            const auto c = static_cast<unsigned char>(s_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return Fail("a control character in a string");
            if (c != '\\') {
                out->push_back(static_cast<char>(c));
                continue;
            }
            if (at_ >= s_.size()) return Fail("a string without its end");
            const char e = s_[at_++];
            switch (e) {
                case '"': out->push_back('"'); break;
                case '\\': out->push_back('\\'); break;
                case '/': out->push_back('/'); break;
                case 'b': out->push_back('\b'); break;
                case 'f': out->push_back('\f'); break;
                case 'n': out->push_back('\n'); break;
                case 'r': out->push_back('\r'); break;
                case 't': out->push_back('\t'); break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(&code)) return false;
                    // Codes above 0xFFFF come as two escapes, each carrying ten bits: D83D and
                    // DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. A first half without its
                    // second is refused.
                    if (code >= 0xD800 && code < 0xDC00) {
                        uint32_t low = 0;
                        if (s_.substr(at_, 2) != "\\u") return Fail("a lone surrogate");
                        at_ += 2;
                        if (!Hex4(&low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone surrogate");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        return Fail("a lone surrogate");
                    }
                    Utf8(code, out);
                    break;
                }
                default: return Fail("a bad escape");
            }
        }
    }

    std::string_view s_;
    size_t at_ = 0;
    std::string why_;
};

std::optional<Value> Parse(std::string_view text, std::string* error) {
    return Parser(text).Document(error);
}

}  // namespace plantview::json
