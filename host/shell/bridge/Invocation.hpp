#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tavrix::shell {

// A decoded bridge call: "plugin:{service}|{command}" and its argument object.
struct Invocation {
    std::string service;
    std::string command;
    nlohmann::json args = nlohmann::json::object();
};

} // namespace tavrix::shell
