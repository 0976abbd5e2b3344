#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::shell {

enum class ParamType { Any, String, Number, Integer, Boolean, Object, Array, StringArray, Channel };

// One parameter of a command; `fields` describe the keys of an Object parameter.
struct Param {
    Param(std::string param_name, ParamType param_type, bool is_required = true,
          std::vector<Param> object_fields = {})
        : name(std::move(param_name)), type(param_type), required(is_required),
          fields(std::move(object_fields)) {}

    std::string name;
    ParamType type = ParamType::Any;
    bool required = true;
    std::vector<Param> fields;
};

// Checks an argument object against a command's parameters. Keys not listed are ignored; an
// optional parameter may be absent or null. Returns the argument error's text, or nullopt.
std::optional<std::string> check_args(const std::string& command, const nlohmann::json& args,
                                      const std::vector<Param>& params);

// The numeric id of a channel argument "__CHANNEL__:{id}".
std::optional<std::uint32_t> channel_id_of(const nlohmann::json& value);

} // namespace tavrix::shell
