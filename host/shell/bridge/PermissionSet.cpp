/*
 * Resolves capability files and permission manifests into a list of grants, then answers queries
 * from those grants alone. `build` first indexes the manifests by service, because capabilities
 * refer to permissions by "service:permission" and are expanded into plain "service|command" sets.
 * A query gathers the grants whose window patterns match the label; a denial in one of them
 * outweighs an allowance in another. Unknown references and malformed data make the whole build
 * fail instead of giving a smaller set.
 */
#include "shell/bridge/PermissionSet.hpp"

#include "shell/bridge/GlobMatch.hpp"

#include <nlohmann/json.hpp>

namespace tavrix::shell {

namespace {

using nlohmann::json;

// Entries are full "service|command" keys, the same form `allows` builds for its lookup.
struct Rule {
    std::set<std::string> allow;
    std::set<std::string> deny;
};

struct Manifest {
    std::map<std::string, Rule> permissions;
    std::vector<std::string> defaults;
};

// Gives the spelling used in permission identifiers: the command "read_file" gets
// "allow-read-file" and "deny-read-file". The rule itself keeps the underscore, as calls are
// matched by the command's own name.
std::string kebab(const std::string& command) {
    std::string out;
    for (char c : command) {
        out += c == '_' ? '-' : c;
    }
    return out;
}

Result<std::map<std::string, Manifest>>
parse_manifests(const std::vector<std::string_view>& texts) {
    std::map<std::string, Manifest> manifests;
    std::vector<json> docs;
    for (const auto text : texts) {
        json parsed = json::parse(text, nullptr, false);
        // One text may hold a single manifest or an array of them. A text that fails to parse is
        // not an array, so it is passed on as a discarded value and refused in the next loop.
        if (parsed.is_array()) {
            for (auto& item : parsed) {
                docs.push_back(std::move(item));
            }
        } else {
            docs.push_back(std::move(parsed));
        }
    }
    for (const auto& doc : docs) {
        // The order matters: reading a key through the const `[]` is only valid once the key is
        // known to exist.
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("service") ||
            !doc["service"].is_string()) {
            return fail("a permission manifest is not valid JSON with a service name");
        }
        const std::string service = doc["service"];
        Manifest manifest;
        // Shorthand: every listed command gets its "allow-" and "deny-" permission.
        for (const auto& command : doc.value("commands", json::array())) {
            const std::string name = command.get<std::string>();
            manifest.permissions["allow-" + kebab(name)].allow.insert(service + "|" + name);
            manifest.permissions["deny-" + kebab(name)].deny.insert(service + "|" + name);
        }
        for (const auto& permission : doc.value("permissions", json::array())) {
            const std::string id = permission.value("identifier", "");
            if (id.empty()) {
                return fail("a permission of " + service + " has no identifier");
            }
            // An identifier seen before, including one made by the shorthand, is extended rather
            // than replaced.
            Rule& rule = manifest.permissions[id];
            const json commands = permission.value("commands", json::object());
            for (const auto& name : commands.value("allow", json::array())) {
                rule.allow.insert(service + "|" + name.get<std::string>());
            }
            for (const auto& name : commands.value("deny", json::array())) {
                rule.deny.insert(service + "|" + name.get<std::string>());
            }
        }
        const json defaults = doc.value("default", json::object());
        for (const auto& id : defaults.value("permissions", json::array())) {
            const std::string name = id.get<std::string>();
            // Defaults are read last so that they can name both shorthand and explicit
            // permissions. The check also guarantees that the `at` lookup in `build` finds them.
            if (!manifest.permissions.contains(name)) {
                return fail("the default set of " + service + " names an unknown permission " +
                            name);
            }
            manifest.defaults.push_back(name);
        }
        // `emplace` does not overwrite, so a second manifest for the same service is reported
        // instead of being merged or dropped.
        if (!manifests.emplace(service, std::move(manifest)).second) {
            return fail("two permission manifests for " + service);
        }
    }
    return manifests;
}

} // namespace

Result<PermissionSet> PermissionSet::build(const std::vector<std::string_view>& capabilities,
                                           const std::vector<std::string_view>& manifest_texts) {
    // Wrong types inside otherwise valid JSON, such as a number where a command name belongs, make
    // the library throw; the handler below turns that into an ordinary failure.
    try {
        auto manifests = parse_manifests(manifest_texts);
        if (!manifests) {
            return std::unexpected(manifests.error());
        }
        PermissionSet set;
        for (const auto text : capabilities) {
            const json doc = json::parse(text, nullptr, false);
            if (doc.is_discarded() || !doc.is_object()) {
                return fail("a capability file is not valid JSON");
            }
            Grant grant;
            for (const auto& window : doc.value("windows", json::array())) {
                grant.windows.push_back(window.get<std::string>());
            }
            for (const auto& entry : doc.value("permissions", json::array())) {
                // An entry is either the bare reference or an object that carries it as
                // "identifier" along with URL limits. An object without one gives an empty
                // reference, which fails the colon test.
                const std::string reference =
                    entry.is_string() ? entry.get<std::string>() : entry.value("identifier", "");
                const auto colon = reference.find(':');
                if (colon == std::string::npos) {
                    return fail("permission reference without a service: " + reference);
                }
                const std::string service = reference.substr(0, colon);
                const std::string id = reference.substr(colon + 1);
                const auto manifest = manifests->find(service);
                if (manifest == manifests->end()) {
                    return fail("no permission manifest for " + service);
                }
                std::vector<std::string> ids;
                // "default" is tested first, so it stands for the manifest's default list even if
                // a permission has that identifier.
                if (id == "default") {
                    ids = manifest->second.defaults;
                } else if (manifest->second.permissions.contains(id)) {
                    ids.push_back(id);
                } else {
                    return fail("unknown permission " + reference);
                }
                for (const auto& name : ids) {
                    const Rule& rule = manifest->second.permissions.at(name);
                    grant.allowed.insert(rule.allow.begin(), rule.allow.end());
                    grant.denied.insert(rule.deny.begin(), rule.deny.end());
                }
                if (entry.is_object()) {
                    // URL patterns are collected per service within the grant, so they are not
                    // tied to the permission whose entry listed them. Several entries for one
                    // service add up.
                    auto& scope = grant.url_scopes[service];
                    for (const auto& allow : entry.value("allow", json::array())) {
                        scope.push_back(allow.at("url").get<std::string>());
                    }
                }
            }
            set.m_grants.push_back(std::move(grant));
        }
        return set;
    } catch (const json::exception& error) {
        return fail(std::string("malformed permission data: ") + error.what());
    }
}

// The patterns are alternatives, and a grant that lists no windows applies to none.
bool PermissionSet::applies(const Grant& grant, std::string_view window) const {
    for (const auto& pattern : grant.windows) {
        if (glob_match(pattern, window)) {
            return true;
        }
    }
    return false;
}

// Having found an allowance, the loop still visits the remaining grants, because a later one may
// deny the command. If one grant allows "fs|read" and another matching grant denies it, the answer
// is false in either order. A command no matching grant mentions is refused.
bool PermissionSet::allows(std::string_view window, std::string_view service,
                           std::string_view command) const {
    const std::string key = std::string(service) + "|" + std::string(command);
    bool allowed = false;
    for (const auto& grant : m_grants) {
        if (!applies(grant, window)) {
            continue;
        }
        if (grant.denied.contains(key)) {
            return false;
        }
        allowed = allowed || grant.allowed.contains(key);
    }
    return allowed;
}

// Patterns from matching grants are joined in grant order, and duplicates are kept.
std::vector<std::string> PermissionSet::url_scope(std::string_view window,
                                                  std::string_view service) const {
    std::vector<std::string> scope;
    for (const auto& grant : m_grants) {
        if (!applies(grant, window)) {
            continue;
        }
        const auto it = grant.url_scopes.find(std::string(service));
        if (it != grant.url_scopes.end()) {
            scope.insert(scope.end(), it->second.begin(), it->second.end());
        }
    }
    return scope;
}

std::set<std::string> PermissionSet::allowed_commands(std::string_view window) const {
    std::set<std::string> commands;
    for (const auto& grant : m_grants) {
        if (applies(grant, window)) {
            commands.insert(grant.allowed.begin(), grant.allowed.end());
        }
    }
    // Denials need a second pass after the allowances are complete. Erasing during the first pass
    // would let a later grant put a denied command back, and the listing would disagree with
    // `allows`.
    for (const auto& grant : m_grants) {
        if (applies(grant, window)) {
            for (const auto& denied : grant.denied) {
                commands.erase(denied);
            }
        }
    }
    return commands;
}

} // namespace tavrix::shell
