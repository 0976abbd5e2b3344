#pragma once

#include "shell/Result.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::shell {

// The commands each window may call, resolved at build time from capability files (which
// windows get which permissions) and the services' permission manifests (what each permission
// allows or denies).
class PermissionSet {
  public:
    static Result<PermissionSet> build(const std::vector<std::string_view>& capabilities,
                                       const std::vector<std::string_view>& manifests);

    [[nodiscard]] bool allows(std::string_view window, std::string_view service,
                              std::string_view command) const;
    // URL patterns a service's commands are limited to for this window (empty: no URL allowed).
    [[nodiscard]] std::vector<std::string> url_scope(std::string_view window,
                                                     std::string_view service) const;
    // Every "service|command" a window may call, for listings and tests.
    [[nodiscard]] std::set<std::string> allowed_commands(std::string_view window) const;

  private:
    struct Grant {
        std::vector<std::string> windows;
        std::set<std::string> allowed;
        std::set<std::string> denied;
        std::map<std::string, std::vector<std::string>> url_scopes;
    };

    [[nodiscard]] bool applies(const Grant& grant, std::string_view window) const;

    std::vector<Grant> m_grants;
};

} // namespace tavrix::shell
