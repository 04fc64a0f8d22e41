// A read-only view of one value of a parsed data document (scene files), so reflection code does not see the
// JSON library. Views are valid while their document lives.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class DataNode {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    DataNode() = default;
    explicit DataNode(const void* json) : p_(json) {}

    Kind GetKind() const;
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsBool() const { return GetKind() == Kind::Bool; }
    bool IsNumber() const { return GetKind() == Kind::Number; }
    bool IsInteger() const;
    bool IsString() const { return GetKind() == Kind::String; }
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsObject() const { return GetKind() == Kind::Object; }

    bool Bool() const;
    double Number() const;
    long long Integer() const;
    const std::string& String() const;
    size_t Size() const; // array elements or object members
    DataNode At(size_t i) const;
    std::optional<DataNode> Get(std::string_view key) const;
    void ForEachMember(const std::function<void(const std::string& key, DataNode value)>& fn) const;

    // "a number", "a string", ... for messages.
    const char* KindName() const;
    // Compact text, cut to `maxLength`.
    std::string Text(size_t maxLength = 60) const;
    const void* Raw() const { return p_; }

private:
    const void* p_ = nullptr;
};

} // namespace engine
