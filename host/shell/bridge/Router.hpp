#pragma once

#include "shell/bridge/Invocation.hpp"
#include "shell/bridge/PermissionSet.hpp"
#include "shell/bridge/Service.hpp"

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::shell {

struct RoutedCall {
    const Service* service = nullptr;
    const Command* command = nullptr;
    Invocation invocation;
};

// Everything a bridge call passes before a service runs: the page's origin, the message's form,
// the calling window's permissions, the command's existence and its arguments.
class Router {
  public:
    Router(std::string origin, PermissionSet permissions)
        : m_origin(std::move(origin)), m_permissions(std::move(permissions)) {}

    Result<void> add(std::unique_ptr<Service> service);
    [[nodiscard]] const Service* service(std::string_view name) const;
    [[nodiscard]] const std::vector<std::unique_ptr<Service>>& services() const {
        return m_services;
    }
    [[nodiscard]] const PermissionSet& permissions() const { return m_permissions; }

    // `window` is the label of the window whose web view posted the message, `page_url` the
    // address of that view's document. On refusal the error is the text the page receives.
    [[nodiscard]] std::expected<RoutedCall, std::string>
    route(std::string_view window, std::string_view page_url, std::string_view message) const;

    // "scheme://host" of a URL, empty when it has none.
    static std::string origin_of(std::string_view url);
    [[nodiscard]] const std::string& origin() const { return m_origin; }

  private:
    std::string m_origin;
    PermissionSet m_permissions;
    std::vector<std::unique_ptr<Service>> m_services;
};

} // namespace tavrix::shell
