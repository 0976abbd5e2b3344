#include "UpdaterService.hpp"

#include "shell/Application.hpp"
#include "shell/bridge/Channel.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tavrix::updater {
namespace {

using nlohmann::json;
using shell::CommandCall;
using shell::ParamType;
using shell::Reply;

constexpr std::chrono::milliseconds default_check_timeout{15000};
constexpr const char* managed_copy_message =
    "This copy of Tavrix is updated by whoever installed it, such as your package manager";

// A release offered to the page, held as a resource until the page closes it.
struct PendingUpdate {
    explicit PendingUpdate(Update offered) : update(std::move(offered)) {}
    const Update update;
    std::mutex mutex;
    std::shared_ptr<const VerifiedBundle> bundle;
    bool busy = false;
};

struct UpdaterState {
    explicit UpdaterState(UpdaterServiceConfig service_config,
                          std::shared_ptr<RestartTarget> target)
        : config(std::move(service_config)), restart(std::move(target)), updater([this] {
              auto settings = config.settings;
              settings.cancelled = &cancelled;
              return settings;
          }()),
          installation(locate_installation(config.running_executable, config.layout)) {}

    UpdaterState(const UpdaterState&) = delete;
    UpdaterState& operator=(const UpdaterState&) = delete;
    UpdaterState(UpdaterState&&) = delete;
    UpdaterState& operator=(UpdaterState&&) = delete;

    ~UpdaterState() {
        cancelled = true;
        const std::lock_guard lock(jobs_mutex);
        for (auto& job : jobs) {
            job.join();
        }
    }

    // Downloads and installs block for a long time; each runs on a thread of its own that a
    // quitting application stops through `cancelled` and then joins.
    void start_job(std::function<void()> job) {
        const std::lock_guard lock(jobs_mutex);
        jobs.emplace_back(std::move(job));
    }

    std::shared_ptr<PendingUpdate> find(std::uint32_t rid) {
        const std::lock_guard lock(pending_mutex);
        const auto it = pending.find(rid);
        return it == pending.end() ? nullptr : it->second.lock();
    }

    // The pending update for a release the manifest describes. Checks run every few hours for
    // the life of the process: the same release keeps its one resource, and a release the
    // manifest no longer describes is released unless a download or install is using it.
    std::pair<std::uint32_t, std::shared_ptr<PendingUpdate>> offer(shell::ResourceTable& resources,
                                                                   Update update) {
        const std::lock_guard lock(pending_mutex);
        std::erase_if(pending, [](const auto& entry) { return entry.second.expired(); });
        for (auto it = pending.begin(); it != pending.end();) {
            auto held = it->second.lock();
            if (held && held->update.raw_json == update.raw_json &&
                held->update.version == update.version &&
                resources.get<PendingUpdate>(it->first) == held) {
                return {it->first, held};
            }
            bool idle = false;
            if (held) {
                const std::lock_guard held_lock(held->mutex);
                idle = !held->busy;
            }
            if (idle) {
                resources.close(it->first);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        auto created = std::make_shared<PendingUpdate>(std::move(update));
        const auto rid = resources.add(created);
        pending[rid] = created;
        return {rid, created};
    }

    std::atomic<bool> cancelled{false};
    UpdaterServiceConfig config;
    std::shared_ptr<RestartTarget> restart;
    Updater updater;
    Result<InstallLayout> installation;
    // Only one installation is replaced at a time, whichever screen asked.
    std::mutex install_mutex;
    std::mutex pending_mutex;
    // Our own record of the rids we issued: the resource table holds objects of every service.
    std::map<std::uint32_t, std::weak_ptr<PendingUpdate>> pending;
    std::mutex jobs_mutex;
    std::vector<std::thread> jobs;
};

json record_json(std::uint32_t rid, const Update& update) {
    return {
        {"rid", rid},
        {"currentVersion", update.current_version},
        {"version", update.version},
        {"date", update.date ? json(*update.date) : json(nullptr)},
        {"body", update.body},
        {"rawJson", update.raw_json},
    };
}

enum class Steps { Download, Install, Both };

// Runs on a job thread.
void run_steps(UpdaterState& state, const std::shared_ptr<PendingUpdate>& pending,
               const std::shared_ptr<shell::Channel>& channel, Steps steps, const Reply& reply) {
    auto finish = [&](const Result<void>& outcome) {
        if (channel) {
            channel->close();
        }
        {
            const std::lock_guard lock(pending->mutex);
            pending->busy = false;
        }
        if (outcome) {
            reply.resolve(nullptr);
        } else {
            reply.reject(outcome.error().message);
        }
    };
    if (steps != Steps::Install) {
        auto bundle = state.updater.download(pending->update, [&](const DownloadEvent& event) {
            if (channel) {
                channel->send(download_event_json(event));
            }
        });
        if (!bundle) {
            return finish(std::unexpected(bundle.error()));
        }
        const std::lock_guard lock(pending->mutex);
        pending->bundle = std::make_shared<const VerifiedBundle>(std::move(*bundle));
    }
    if (steps != Steps::Download) {
        const std::lock_guard install_lock(state.install_mutex);
        std::shared_ptr<const VerifiedBundle> bundle;
        {
            const std::lock_guard lock(pending->mutex);
            bundle = pending->bundle;
        }
        if (!bundle) {
            return finish(fail("The update has not been downloaded yet"));
        }
        auto installed = state.updater.install(*bundle, *state.installation);
        {
            // Installed or not, the bundle (up to the download limit) has served: a retry
            // downloads and verifies it again rather than keeping it in memory meanwhile.
            const std::lock_guard lock(pending->mutex);
            pending->bundle.reset();
        }
        bundle.reset();
        if (!installed) {
            return finish(std::unexpected(installed.error()));
        }
        state.restart->set(*installed);
    }
    finish({});
}

shell::CommandHandler steps_handler(const std::shared_ptr<UpdaterState>& state, Steps steps,
                                    bool with_channel) {
    return [state, steps, with_channel](CommandCall& call, const Reply& reply) {
        const auto rid = call.args["rid"].get<std::int64_t>();
        auto pending = rid > 0 ? state->find(static_cast<std::uint32_t>(rid)) : nullptr;
        if (!pending) {
            reply.reject("There is no pending update " + std::to_string(rid));
            return;
        }
        if (steps != Steps::Download && !state->installation) {
            reply.reject(state->installation.error().message);
            return;
        }
        {
            const std::lock_guard lock(pending->mutex);
            if (pending->busy) {
                reply.reject("This update is already being downloaded or installed");
                return;
            }
            pending->busy = true;
        }
        // Channels are opened on the main thread, where the page's documents are tracked.
        std::shared_ptr<shell::Channel> channel;
        if (with_channel) {
            channel = call.app.channel(call.view, *shell::channel_id_of(call.args["onEvent"]));
        }
        UpdaterState* raw = state.get();
        raw->start_job([raw, pending, channel, steps, reply] {
            run_steps(*raw, pending, channel, steps, reply);
        });
    };
}

} // namespace

std::unique_ptr<shell::Service> make_updater_service(UpdaterServiceConfig config,
                                                     std::shared_ptr<RestartTarget> restart) {
    auto state = std::make_shared<UpdaterState>(std::move(config), std::move(restart));
    auto service = std::make_unique<shell::Service>("updater");
    service->on_start([state](shell::Application& app) -> shell::Result<void> {
        app.add_run_event_listener([state](shell::Application&, const shell::RunEvent& event) {
            if (std::holds_alternative<shell::ExitEvent>(event)) {
                state->cancelled = true;
            }
        });
        return {};
    });
    service->simple(
        "check", {{"timeout", ParamType::Integer, false}},
        [state](CommandCall& call) -> shell::Result<json> {
            auto timeout = default_check_timeout;
            if (call.args.contains("timeout") && call.args["timeout"].is_number_integer() &&
                call.args["timeout"].get<std::int64_t>() > 0) {
                timeout = std::chrono::milliseconds(call.args["timeout"].get<std::int64_t>());
            }
            if (!state->installation) {
                // A build tree or a package-managed copy: offering a release it cannot install
                // would only end in a failure, so the check says where updates come from.
                return json{{"managed", true},
                            {"currentVersion", state->config.settings.current_version},
                            {"message", managed_copy_message}};
            }
            auto update = state->updater.check(timeout);
            if (!update) {
                return shell::fail(update.error().message);
            }
            if (!*update) {
                return nullptr;
            }
            auto [rid, pending] = state->offer(call.app.resources(), std::move(**update));
            return record_json(rid, pending->update);
        },
        shell::Execution::Worker);
    const std::vector<shell::Param> with_events = {{"rid", ParamType::Integer},
                                                   {"onEvent", ParamType::Channel}};
    service->command("download", with_events, steps_handler(state, Steps::Download, true));
    service->command("install", {{"rid", ParamType::Integer}},
                     steps_handler(state, Steps::Install, false));
    service->command("download_and_install", with_events, steps_handler(state, Steps::Both, true));
    return service;
}

} // namespace tavrix::updater
