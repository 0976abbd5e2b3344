#include "ProcessService.hpp"

#include "shell/Application.hpp"

#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>

namespace tavrix::updater {
namespace {

// Read by the exit handler, which cannot capture.
std::mutex g_restart_mutex;
std::string g_restart_path;

void exec_restart_target() {
    std::string path;
    {
        const std::lock_guard lock(g_restart_mutex);
        path = g_restart_path;
    }
    if (path.empty()) {
        return;
    }
    // Replacing the image (rather than spawning a child) means the old process has already shut
    // down its windows and let go of its bus name; the new one starts as the only instance.
    static char replace_flag[] = "--gapplication-replace";
    char* const argv[] = {path.data(), replace_flag, nullptr};
    ::execv(path.c_str(), argv);
    // Nothing to report to: the page is gone. The process simply ends.
}

} // namespace

std::unique_ptr<shell::Service>
make_process_service(const std::shared_ptr<RestartTarget>& restart) {
    auto service = std::make_unique<shell::Service>("process");
    service
        ->command("restart", {},
                  [restart](shell::CommandCall& call, const shell::Reply& reply) {
                      const auto target = restart->path();
                      if (target.empty() || ::access(target.c_str(), X_OK) != 0) {
                          reply.reject("The new version could not be started: " + target.string() +
                                       " cannot be run");
                          return;
                      }
                      static std::once_flag registered;
                      bool handler_ok = true;
                      std::call_once(registered,
                                     [&] { handler_ok = std::atexit(exec_restart_target) == 0; });
                      if (!handler_ok) {
                          reply.reject("The application could not arrange its restart");
                          return;
                      }
                      {
                          const std::lock_guard lock(g_restart_mutex);
                          g_restart_path = target.string();
                      }
                      // A restart never answers: the page's promise stays pending until the
                      // process is replaced, so the page cannot mistake it for a failure.
                      reply.withhold();
                      call.app.exit(0);
                  })
        .simple("exit", {{"code", shell::ParamType::Integer, false}},
                [](shell::CommandCall& call) -> shell::Result<nlohmann::json> {
                    const auto code = call.args.contains("code") && call.args["code"].is_number()
                                          ? call.args["code"].get<int>()
                                          : 0;
                    call.app.exit(code);
                    return nullptr;
                });
    return service;
}

} // namespace tavrix::updater
