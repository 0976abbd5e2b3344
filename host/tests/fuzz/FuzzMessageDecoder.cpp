// Any bytes posted by a page must decode or be refused, never crash, and a decoded call must
// have the form the router relies on.
#include "shell/bridge/MessageDecoder.hpp"
#include "shell/bridge/Param.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = tavrix::shell::decode_message(text);
    if (decoded.invocation) {
        if (decoded.invocation->service.empty() || decoded.invocation->command.empty() ||
            !decoded.invocation->args.is_object()) {
            std::abort();
        }
        using tavrix::shell::Param;
        using tavrix::shell::ParamType;
        const std::vector<Param> params{
            {"payload",
             ParamType::Object,
             true,
             {{"url", ParamType::String}, {"callbackScheme", ParamType::String}}},
            {"handler", ParamType::Channel, false},
            {"paths", ParamType::StringArray, false}};
        (void)tavrix::shell::check_args("command", decoded.invocation->args, params);
    } else if (decoded.error.empty()) {
        std::abort();
    }
    return 0;
}
