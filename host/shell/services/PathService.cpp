#include "shell/Application.hpp"
#include "shell/services/PathFunctions.hpp"
#include "shell/services/ShellServices.hpp"

#include <array>
#include <filesystem>

namespace tavrix::shell {

namespace {

// The numbers the page uses for the base directories.
constexpr std::array<std::pair<int, UserDirectory>, 21> directories{{
    {1, UserDirectory::Audio},    {2, UserDirectory::Cache},         {3, UserDirectory::Config},
    {4, UserDirectory::Data},     {5, UserDirectory::LocalData},     {6, UserDirectory::Document},
    {7, UserDirectory::Download}, {8, UserDirectory::Picture},       {9, UserDirectory::Public},
    {10, UserDirectory::Video},   {12, UserDirectory::Temp},         {13, UserDirectory::AppConfig},
    {14, UserDirectory::AppData}, {15, UserDirectory::AppLocalData}, {16, UserDirectory::AppCache},
    {17, UserDirectory::AppLog},  {18, UserDirectory::Desktop},      {20, UserDirectory::Font},
    {21, UserDirectory::Home},    {22, UserDirectory::Runtime},      {23, UserDirectory::Template},
}};

std::vector<std::string> strings(const nlohmann::json& array) {
    return array.get<std::vector<std::string>>();
}

} // namespace

std::unique_ptr<Service> make_path_service() {
    auto service = std::make_unique<Service>("path");
    service
        ->simple("normalize", {{"path", ParamType::String}},
                 [](CommandCall& call) -> Result<nlohmann::json> {
                     return path::normalize(call.args["path"].get<std::string>());
                 })
        .simple("join", {{"paths", ParamType::StringArray}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    return path::join(strings(call.args["paths"]));
                })
        .simple("resolve", {{"paths", ParamType::StringArray}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    std::error_code error;
                    const auto cwd = std::filesystem::current_path(error);
                    return path::resolve(strings(call.args["paths"]), error ? "/" : cwd.string());
                })
        .simple("dirname", {{"path", ParamType::String}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    return path::dirname(call.args["path"].get<std::string>());
                })
        .simple("basename", {{"path", ParamType::String}, {"ext", ParamType::String, false}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    return path::basename(call.args["path"].get<std::string>(),
                                          call.args.value("ext", std::string{}));
                })
        .simple("extname", {{"path", ParamType::String}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    return path::extname(call.args["path"].get<std::string>());
                })
        .simple("is_absolute", {{"path", ParamType::String}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    return path::is_absolute(call.args["path"].get<std::string>());
                })
        .simple("resolve_directory",
                {{"directory", ParamType::Integer}, {"path", ParamType::String, false}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    const auto code = call.args["directory"].get<std::int64_t>();
                    for (const auto& [number, kind] : directories) {
                        if (number != code) {
                            continue;
                        }
                        auto base = call.app.platform().user_directory(
                            kind, call.app.config().identity.identifier);
                        if (!base) {
                            return fail("this directory is not known on this platform");
                        }
                        const std::string sub = call.args.value("path", std::string{});
                        if (sub.empty()) {
                            return *base;
                        }
                        if (path::is_absolute(sub)) {
                            return fail("the path must be relative to the directory");
                        }
                        return path::join({*base, sub});
                    }
                    return fail(unsupported_text);
                });
    return service;
}

} // namespace tavrix::shell
