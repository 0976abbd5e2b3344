/*
 * Keeps a service's commands in a map by name and its event listeners in a separately shared,
 * locked list. The builder methods return the service itself so that registrations can be chained,
 * and simple handlers are wrapped into the general reply-taking form. Pages enter the listener
 * list through two commands, and events reach them through their channels.
 */
#include "shell/bridge/Service.hpp"

#include "shell/Application.hpp"

namespace tavrix::shell {

Service& Service::command(std::string name, std::vector<Param> params, CommandHandler handler,
                          Execution execution) {
    // The name is copied here and moved only as the map key below; a repeated name replaces the
    // earlier command.
    Command command{name, std::move(params), std::move(handler), execution};
    m_commands.insert_or_assign(std::move(name), std::move(command));
    return *this;
}

Service& Service::simple(std::string name, std::vector<Param> params, SimpleHandler handler,
                         Execution execution) {
    return command(
        std::move(name), std::move(params),
        [handler = std::move(handler)](CommandCall& call, const Reply& reply) {
            auto result = handler(call);
            if (result) {
                reply.resolve(*result);
            } else {
                reply.reject(result.error().message);
            }
        },
        execution);
}

Service& Service::with_listeners() {
    // The handlers capture the shared list rather than `this`, so the list lives as long as any of
    // them.
    auto listeners = m_listeners;
    simple("register_listener", {{"event", ParamType::String}, {"handler", ParamType::Channel}},
           [listeners](CommandCall& call) -> Result<nlohmann::json> {
               // Dereferencing the id relies on the argument having passed the Channel parameter
               // check before the call.
               auto channel = call.app.channel(call.view, *channel_id_of(call.args["handler"]));
               std::lock_guard lock(listeners->mutex);
               listeners->entries.push_back({call.args["event"].get<std::string>(), channel});
               return nullptr;
           });
    simple("remove_listener", {{"event", ParamType::String}, {"channelId", ParamType::Integer}},
           [listeners](CommandCall& call) -> Result<nlohmann::json> {
               const auto event = call.args["event"].get<std::string>();
               const auto id = call.args["channelId"].get<std::int64_t>();
               std::lock_guard lock(listeners->mutex);
               // Registering the same channel twice makes two entries and two sends per event; one
               // removal erases both.
               const auto removed = std::erase_if(listeners->entries, [&](const Listener& l) {
                   return l.event == event && static_cast<std::int64_t>(l.channel->id()) == id;
               });
               if (removed == 0) {
                   return fail("no listener " + std::to_string(id) + " for event " + event);
               }
               return nullptr;
           });
    return *this;
}

Service& Service::on_start(StartHook hook) {
    m_start = std::move(hook);
    return *this;
}

const Command* Service::find(const std::string& command) const {
    const auto it = m_commands.find(command);
    return it == m_commands.end() ? nullptr : &it->second;
}

Result<void> Service::start(Application& app) const {
    return m_start ? m_start(app) : Result<void>{};
}

void Service::emit_to_listeners(const std::string& event, const nlohmann::json& payload) const {
    // Channels are copied under the lock and used after its release, so a slow send does not hold
    // up registration. The shared pointers keep a channel alive if its listener is removed
    // meanwhile; it may still get this payload.
    std::vector<std::shared_ptr<Channel>> channels;
    {
        std::lock_guard lock(m_listeners->mutex);
        for (const auto& listener : m_listeners->entries) {
            if (listener.event == event) {
                channels.push_back(listener.channel);
            }
        }
    }
    for (const auto& channel : channels) {
        channel->send(payload);
    }
}

} // namespace tavrix::shell
