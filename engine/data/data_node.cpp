/*
 * Answers typed questions about one JSON value held as an untyped pointer. J turns the pointer
 * back into a reference, with a null pointer read as JSON null, so a getter used on the wrong kind
 * gives false, 0, an empty string or no node. The nodes handed out point into the document's own
 * tree and copy nothing.
 */
#include "engine/data/data_node.h"

#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {
namespace {
// The pointer must come from an nlohmann::json, since nothing can check the cast.
const nlohmann::json& J(const void* p) {
    static const nlohmann::json null;
    return p ? *static_cast<const nlohmann::json*>(p) : null;
}
} // namespace

DataNode::Kind DataNode::GetKind() const {
    const auto& j = J(p_);
    if (j.is_boolean())
        return Kind::Bool;
    if (j.is_number())
        return Kind::Number;
    if (j.is_string())
        return Kind::String;
    if (j.is_array())
        return Kind::Array;
    if (j.is_object())
        return Kind::Object;
    return Kind::Null;
}

namespace {
// Doubles that convert to long long without overflow.
bool FitsInteger(double d) {
    // The bound lies a little below 2^63 (about 9.22e18); NaN fails the comparison too.
    return std::fabs(d) < 9.0e18;
}
} // namespace

bool DataNode::IsInteger() const {
    const auto& j = J(p_);
    // Unsigned goes first because is_number_integer is also true for unsigned values.
    if (j.is_number_unsigned())
        return j.get<unsigned long long>() <= static_cast<unsigned long long>(LLONG_MAX);
    if (j.is_number_integer())
        return true;
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // 3.0 counts as an integer, 3.5 does not.
        return FitsInteger(d) && d == std::trunc(d);
    }
    return false;
}

bool DataNode::Bool() const {
    return J(p_).is_boolean() && J(p_).get<bool>();
}
double DataNode::Number() const {
    return J(p_).is_number() ? J(p_).get<double>() : 0.0;
}
long long DataNode::Integer() const {
    const auto& j = J(p_);
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        return u <= static_cast<unsigned long long>(LLONG_MAX) ? static_cast<long long>(u) : LLONG_MAX;
    }
    if (j.is_number_integer())
        return j.get<long long>();
    if (!j.is_number())
        return 0;
    const double d = j.get<double>();
    // Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2; beyond the range the sign picks the
    // limit, so 1e19 gives LLONG_MAX.
    return FitsInteger(d) ? static_cast<long long>(d) : (d < 0 ? LLONG_MIN : LLONG_MAX);
}
const std::string& DataNode::String() const {
    static const std::string empty;
    return J(p_).is_string() ? J(p_).get_ref<const std::string&>() : empty;
}
size_t DataNode::Size() const {
    const auto& j = J(p_);
    return j.is_array() || j.is_object() ? j.size() : 0;
}
DataNode DataNode::At(size_t i) const {
    const auto& j = J(p_);
    if (!j.is_array() || i >= j.size())
        return DataNode();
    return DataNode(&j[i]);
}
std::optional<DataNode> DataNode::Get(std::string_view key) const {
    const auto& j = J(p_);
    if (!j.is_object())
        return std::nullopt;
    // A member that is present but null still yields a node; only a missing key yields nullopt.
    auto it = j.find(key);
    if (it == j.end())
        return std::nullopt;
    return DataNode(&*it);
}
void DataNode::ForEachMember(const std::function<void(const std::string&, DataNode)>& fn) const {
    const auto& j = J(p_);
    if (!j.is_object())
        return;
    for (auto it = j.begin(); it != j.end(); ++it)
        fn(it.key(), DataNode(&it.value()));
}
const char* DataNode::KindName() const {
    switch (GetKind()) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "a boolean";
    case Kind::Number:
        return "a number";
    case Kind::String:
        return "a string";
    case Kind::Array:
        return "a list";
    case Kind::Object:
        return "an object";
    }
    return "?";
}
std::string DataNode::Text(size_t maxLength) const {
    const auto& j = J(p_);
    std::string s = j.is_string() ? j.get<std::string>() : j.dump();
    // The limit counts bytes and the dots come on top: 60 gives at most 63.
    if (s.size() > maxLength)
        s = s.substr(0, maxLength) + "...";
    return s;
}

} // namespace engine
