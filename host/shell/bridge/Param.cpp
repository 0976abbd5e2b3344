/*
 * Checks call arguments against a command's declared parameters and words the error the caller
 * gets. `check_args` makes sure the top level is an object, then `check_fields` walks the
 * parameters and calls itself for nested objects, stopping at the first mismatch. Channel
 * arguments are tested by the same function that extracts their id, so what passes the check can
 * also be parsed.
 */
#include "shell/bridge/Param.hpp"

#include <charconv>

namespace tavrix::shell {

namespace {

const char* type_name(ParamType type) {
    switch (type) {
    case ParamType::Any:
        return "a value";
    case ParamType::String:
        return "a string";
    case ParamType::Number:
        return "a number";
    case ParamType::Integer:
        return "an integer";
    case ParamType::Boolean:
        return "a boolean";
    case ParamType::Object:
        return "an object";
    case ParamType::Array:
        return "an array";
    case ParamType::StringArray:
        return "an array of strings";
    case ParamType::Channel:
        return "a channel";
    }
    return "a value";
}

bool fits(const nlohmann::json& value, ParamType type) {
    switch (type) {
    case ParamType::Any:
        return true;
    case ParamType::String:
        return value.is_string();
    case ParamType::Number:
        return value.is_number();
    // This tests how the number is stored, not its value: 3 fits, while 3.0 is parsed as floating
    // point and does not. Both fit `Number`.
    case ParamType::Integer:
        return value.is_number_integer();
    case ParamType::Boolean:
        return value.is_boolean();
    case ParamType::Object:
        return value.is_object();
    case ParamType::Array:
        return value.is_array();
    case ParamType::StringArray:
        if (!value.is_array()) {
            return false;
        }
        for (const auto& item : value) {
            if (!item.is_string()) {
                return false;
            }
        }
        return true;
    case ParamType::Channel:
        return channel_id_of(value).has_value();
    }
    return false;
}

// `path` is the dotted position of `object`, empty at the top level. A wrong type in field `b` of
// `a` is reported under `a.b`, but a missing `b` is reported under its parent `a` with `b` named
// as the missing field.
std::optional<std::string> check_fields(const std::string& command, const std::string& path,
                                        const nlohmann::json& object,
                                        const std::vector<Param>& params) {
    for (const auto& param : params) {
        const std::string where = path.empty() ? param.name : path + "." + param.name;
        const auto it = object.find(param.name);
        // Null counts as absent, so a required parameter refuses it even when its type is `Any`.
        if (it == object.end() || it->is_null()) {
            if (param.required) {
                return "invalid args `" + (path.empty() ? param.name : path) + "` for command `" +
                       command + "`: missing field `" + param.name + "`";
            }
            continue;
        }
        if (!fits(*it, param.type)) {
            return "invalid args `" + where + "` for command `" + command + "`: expected " +
                   type_name(param.type);
        }
        // The type test above has already shown the value to be an object, which the recursive
        // lookup relies on. Objects declared without fields are accepted with whatever they
        // contain.
        if (param.type == ParamType::Object && !param.fields.empty()) {
            if (auto error = check_fields(command, where, *it, param.fields)) {
                return error;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> check_args(const std::string& command, const nlohmann::json& args,
                                      const std::vector<Param>& params) {
    if (!args.is_object()) {
        return "invalid args for command `" + command + "`: expected an object";
    }
    return check_fields(command, "", args, params);
}

std::optional<std::uint32_t> channel_id_of(const nlohmann::json& value) {
    constexpr std::string_view prefix = "__CHANNEL__:";
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (!text.starts_with(prefix) || text.size() == prefix.size()) {
        return std::nullopt;
    }
    std::uint32_t id = 0;
    const char* begin = text.data() + prefix.size();
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, id);
    // The digits must reach the end of the text and fit 32 bits: "__CHANNEL__:7" gives 7, while a
    // suffix of "7x", "-1" or "4294967296" gives nullopt.
    if (ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return id;
}

} // namespace tavrix::shell
