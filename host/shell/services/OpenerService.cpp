#include "shell/Application.hpp"
#include "shell/bridge/GlobMatch.hpp"
#include "shell/services/ShellServices.hpp"

#include <filesystem>

namespace tavrix::shell {

namespace {

void settle(const Reply& reply, const Result<void>& result) {
    if (result) {
        reply.resolve(nullptr);
    } else {
        reply.reject(result.error().message);
    }
}

} // namespace

std::unique_ptr<Service> make_opener_service() {
    auto service = std::make_unique<Service>("opener");
    service
        ->command("open_url", {{"url", ParamType::String}, {"with", ParamType::String, false}},
                  [](CommandCall& call, const Reply& reply) {
                      const std::string url = call.args["url"];
                      bool allowed = false;
                      for (const auto& pattern : call.app.router().permissions().url_scope(
                               call.view.window_label(), "opener")) {
                          allowed = allowed || glob_match(pattern, url);
                      }
                      if (!allowed) {
                          reply.reject("Not allowed to open url " + url);
                          return;
                      }
                      if (call.args.contains("with") && !call.args["with"].is_null()) {
                          reply.reject(
                              "opening with a chosen program is not supported on this platform");
                          return;
                      }
                      // Handed to the desktop as one argument; no shell is involved.
                      call.app.platform().open_uri(
                          url, [reply](const Result<void>& result) { settle(reply, result); });
                  })
        .command(
            "reveal_item_in_dir", {{"path", ParamType::Any}},
            [](CommandCall& call, const Reply& reply) {
                const auto& arg = call.args["path"];
                std::string path;
                if (arg.is_string()) {
                    path = arg.get<std::string>();
                } else if (arg.is_array() && arg.size() == 1 && arg[0].is_string()) {
                    path = arg[0].get<std::string>();
                } else {
                    reply.reject(
                        "invalid args `path` for command `reveal_item_in_dir`: expected a string");
                    return;
                }
                std::error_code error;
                if (!std::filesystem::path(path).is_absolute() ||
                    !std::filesystem::exists(path, error)) {
                    reply.reject("the path must be an absolute path of an existing file");
                    return;
                }
                call.app.platform().reveal_item(
                    path, [reply](const Result<void>& result) { settle(reply, result); });
            });
    return service;
}

} // namespace tavrix::shell
