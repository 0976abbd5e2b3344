/*
 * Builds services that pass page commands on to the application. The event service checks names
 * and targets before it hands them to the event bus, the resources service closes a resource by
 * its id, and the last builder answers a given list of commands with one fixed failure. Ids arrive
 * as signed 64-bit numbers and are checked against the 32-bit range before they are narrowed, so
 * that a value outside it cannot wrap round to the id of something else.
 */
#include "shell/Application.hpp"
#include "shell/services/ShellServices.hpp"

namespace tavrix::shell {

namespace {

// Reads "event" as a string without a test, so a command that uses this has to declare it as a
// String parameter.
Result<void> check_event_name(const nlohmann::json& args) {
    if (!EventBus::valid_name(args["event"].get<std::string>())) {
        return fail("invalid event name: only letters, digits and - / : _ are allowed");
    }
    return {};
}

// Targets other than "Any" name windows by label.
Result<std::string> target_label(const nlohmann::json& target) {
    // A plain string is taken as the label itself. The string "Any" therefore means a window with
    // that label, while the object { kind: "Any" } gives the empty label that emit_to treats as
    // everyone.
    if (target.is_string()) {
        return target.get<std::string>();
    }
    if (!target.is_object() || !target.contains("kind") || !target["kind"].is_string()) {
        return fail("invalid event target");
    }
    const std::string kind = target["kind"];
    if (kind == "Any") {
        return std::string{};
    }
    // Other kinds are told apart only by having a label or not: { kind: "Window", label: "main" }
    // gives "main", and the kind itself is not passed on.
    if (target.contains("label") && target["label"].is_string()) {
        return target["label"].get<std::string>();
    }
    return fail("unsupported event target kind " + kind);
}

} // namespace

std::unique_ptr<Service> make_event_service() {
    auto service = std::make_unique<Service>("event");
    service
        ->simple("listen",
                 {{"event", ParamType::String},
                  {"target", ParamType::Any},
                  {"handler", ParamType::Integer}},
                 [](CommandCall& call) -> Result<nlohmann::json> {
                     if (auto valid = check_event_name(call.args); !valid) {
                         return std::unexpected(valid.error());
                     }
                     auto target = target_label(call.args["target"]);
                     if (!target) {
                         return std::unexpected(target.error());
                     }
                     const auto handler = call.args["handler"].get<std::int64_t>();
                     // Without this test 4294967296 would be narrowed to 0 and name a different
                     // handler.
                     if (handler < 0 || handler > UINT32_MAX) {
                         return fail("invalid handler id");
                     }
                     // The listener is registered for the calling view, and the result goes back
                     // to the page as the command's answer.
                     return call.app.events().listen(call.view, call.args["event"],
                                                     static_cast<std::uint32_t>(handler));
                 })
        .simple("unlisten", {{"event", ParamType::String}, {"eventId", ParamType::Integer}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    const auto id = call.args["eventId"].get<std::int64_t>();
                    // An id outside the range cannot belong to a listener, so it is skipped and
                    // the command still succeeds with null.
                    if (id >= 0 && id <= UINT32_MAX) {
                        call.app.events().unlisten(call.view, call.args["event"],
                                                   static_cast<std::uint32_t>(id));
                    }
                    return nullptr;
                })
        .simple("emit", {{"event", ParamType::String}, {"payload", ParamType::Any, false}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    if (auto valid = check_event_name(call.args); !valid) {
                        return std::unexpected(valid.error());
                    }
                    // The payload is optional; listeners get JSON null when the page leaves it
                    // out.
                    call.app.events().emit(call.args["event"],
                                           call.args.value("payload", nlohmann::json()));
                    return nullptr;
                })
        .simple("emit_to",
                {{"target", ParamType::Any},
                 {"event", ParamType::String},
                 {"payload", ParamType::Any, false}},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    if (auto valid = check_event_name(call.args); !valid) {
                        return std::unexpected(valid.error());
                    }
                    auto target = target_label(call.args["target"]);
                    if (!target) {
                        return std::unexpected(target.error());
                    }
                    const auto payload = call.args.value("payload", nlohmann::json());
                    // The empty label stands for "Any", so the event goes out the same way as with
                    // "emit".
                    if (target->empty()) {
                        call.app.events().emit(call.args["event"], payload);
                    } else {
                        call.app.events().emit_to(*target, call.args["event"], payload);
                    }
                    return nullptr;
                });
    return service;
}

std::unique_ptr<Service> make_resources_service() {
    auto service = std::make_unique<Service>("resources");
    service->simple("close", {{"rid", ParamType::Integer}},
                    [](CommandCall& call) -> Result<nlohmann::json> {
                        const auto rid = call.args["rid"].get<std::int64_t>();
                        // The range is tested first, so close is called only with an id that fits.
                        // An id out of range and one that close refuses give the same message,
                        // with the number as the page sent it.
                        if (rid < 0 || rid > UINT32_MAX ||
                            !call.app.resources().close(static_cast<std::uint32_t>(rid))) {
                            return fail("no resource with id " + std::to_string(rid));
                        }
                        return nullptr;
                    });
    return service;
}

std::unique_ptr<Service> make_unsupported_service(std::string_view name,
                                                  std::initializer_list<const char*> commands) {
    auto service = std::make_unique<Service>(std::string(name));
    for (const char* command : commands) {
        // The handler captures nothing, so it does not depend on the list of names, whose storage
        // may end with the call to this function. The commands exist by name, and a page that
        // calls one gets the fixed text as an ordinary error.
        service->simple(command, {}, [](CommandCall& /*call*/) -> Result<nlohmann::json> {
            return fail(unsupported_text);
        });
    }
    return service;
}

} // namespace tavrix::shell
