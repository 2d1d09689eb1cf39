// A JSON document read into a tree: what the monitors publish, parsed by the plant overview.
// Strict (RFC 8259), with bounds on depth and size, since it comes from the network.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plantview::json {

class Value {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsObject() const { return type_ == Type::Object; }
    bool IsArray() const { return type_ == Type::Array; }
    bool IsNumber() const { return type_ == Type::Number; }
    bool IsString() const { return type_ == Type::String; }

    // The member `key` of an object; null when there is none or this is no object.
    const Value* Find(std::string_view key) const;
    const std::vector<Value>& Items() const { return items_; }  // an array's
    double Number() const { return number_; }
    bool Bool() const { return boolean_; }
    const std::string& Text() const { return text_; }

    // A member's value when it has that type.
    std::optional<double> NumberAt(std::string_view key) const;
    std::optional<std::string> TextAt(std::string_view key) const;

private:
    friend class Parser;
    Type type_ = Type::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;
    std::vector<Value> items_;                        // an array's
    std::vector<std::pair<std::string, Value>> members_;  // an object's, in their order
};

// The document, or nothing with *error saying where it went wrong.
std::optional<Value> Parse(std::string_view text, std::string* error);

}  // namespace plantview::json
