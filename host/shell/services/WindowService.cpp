#include "shell/Application.hpp"
#include "shell/services/ShellServices.hpp"

#include <functional>

namespace tavrix::shell {

namespace {

using Query = std::function<Result<nlohmann::json>(Window& window, CommandCall& call)>;

nlohmann::json size_json(const Size& size) {
    return {{"width", size.width}, {"height", size.height}};
}
nlohmann::json position_json(const Position& p) {
    return {{"x", p.x}, {"y", p.y}};
}

nlohmann::json monitor_json(const Monitor& monitor) {
    return {{"name", monitor.name},
            {"size", size_json(monitor.size)},
            {"position", position_json(monitor.position)},
            {"workArea",
             {{"position", position_json(monitor.work_area_position)},
              {"size", size_json(monitor.work_area_size)}}},
            {"scaleFactor", monitor.scale_factor}};
}

bool contains(const Monitor& monitor, int x, int y) {
    return x >= monitor.position.x && y >= monitor.position.y &&
           x < monitor.position.x + monitor.size.width &&
           y < monitor.position.y + monitor.size.height;
}

nlohmann::json monitor_at(const std::vector<Monitor>& monitors, int x, int y) {
    for (const auto& monitor : monitors) {
        if (contains(monitor, x, y)) {
            return monitor_json(monitor);
        }
    }
    return nullptr;
}

// Window queries answer for the window the call came from; a label naming another window is
// refused rather than trusted.
void add_query(Service& service, const char* name, std::vector<Param> extra, Query query) {
    std::vector<Param> params{{"label", ParamType::String, false}};
    params.insert(params.end(), extra.begin(), extra.end());
    service.simple(name, std::move(params),
                   [query = std::move(query)](CommandCall& call) -> Result<nlohmann::json> {
                       const std::string& own = call.view.window_label();
                       if (call.args.contains("label") && call.args["label"].is_string() &&
                           call.args["label"].get<std::string>() != own) {
                           return fail("a window may only make requests about itself");
                       }
                       Window* window = call.app.window(own);
                       if (window == nullptr) {
                           return fail("window not found");
                       }
                       return query(*window, call);
                   });
}

template <typename Field> Query state_field(Field field) {
    return [field](Window& window, CommandCall& /*call*/) -> Result<nlohmann::json> {
        return field(window.state());
    };
}

} // namespace

std::unique_ptr<Service> make_window_service() {
    auto service = std::make_unique<Service>("window");
    Service& s = *service;
    add_query(s, "title", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.title; }));
    add_query(s, "is_visible", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.visible; }));
    add_query(s, "is_minimized", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.minimized; }));
    add_query(s, "is_maximized", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.maximized; }));
    add_query(s, "is_fullscreen", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.fullscreen; }));
    add_query(s, "is_focused", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.focused; }));
    add_query(s, "is_decorated", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.decorated; }));
    add_query(s, "is_resizable", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.resizable; }));
    add_query(s, "is_closable", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.closable; }));
    add_query(s, "is_minimizable", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.minimizable; }));
    add_query(s, "is_maximizable", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.maximizable; }));
    add_query(s, "is_always_on_top", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.always_on_top; }));
    add_query(s, "is_enabled", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.enabled; }));
    add_query(s, "scale_factor", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.scale_factor; }));
    add_query(s, "theme", {},
              state_field([](const WindowState& w) -> nlohmann::json { return w.theme; }));
    add_query(s, "inner_size", {},
              state_field([](const WindowState& w) { return size_json(w.inner_size); }));
    add_query(s, "outer_size", {},
              state_field([](const WindowState& w) { return size_json(w.outer_size); }));
    add_query(s, "inner_position", {},
              state_field([](const WindowState& w) { return position_json(w.inner_position); }));
    add_query(s, "outer_position", {},
              state_field([](const WindowState& w) { return position_json(w.outer_position); }));
    add_query(s, "get_all_windows", {},
              [](Window& /*window*/, CommandCall& call) -> Result<nlohmann::json> {
                  nlohmann::json labels = nlohmann::json::array();
                  for (Window* each : call.app.windows()) {
                      labels.push_back(each->label());
                  }
                  return labels;
              });
    add_query(s, "available_monitors", {},
              [](Window& /*window*/, CommandCall& call) -> Result<nlohmann::json> {
                  nlohmann::json list = nlohmann::json::array();
                  for (const auto& monitor : call.app.platform().monitors()) {
                      list.push_back(monitor_json(monitor));
                  }
                  return list;
              });
    add_query(s, "primary_monitor", {},
              [](Window& /*window*/, CommandCall& call) -> Result<nlohmann::json> {
                  for (const auto& monitor : call.app.platform().monitors()) {
                      if (monitor.primary) {
                          return monitor_json(monitor);
                      }
                  }
                  return nullptr;
              });
    add_query(s, "current_monitor", {},
              [](Window& window, CommandCall& call) -> Result<nlohmann::json> {
                  const WindowState state = window.state();
                  return monitor_at(call.app.platform().monitors(),
                                    state.outer_position.x + state.outer_size.width / 2,
                                    state.outer_position.y + state.outer_size.height / 2);
              });
    add_query(s, "monitor_from_point", {{"x", ParamType::Number}, {"y", ParamType::Number}},
              [](Window& /*window*/, CommandCall& call) -> Result<nlohmann::json> {
                  return monitor_at(call.app.platform().monitors(),
                                    static_cast<int>(call.args["x"].get<double>()),
                                    static_cast<int>(call.args["y"].get<double>()));
              });
    add_query(s, "cursor_position", {},
              [](Window& /*window*/, CommandCall& call) -> Result<nlohmann::json> {
                  const auto position = call.app.platform().cursor_position();
                  if (!position) {
                      return fail("the cursor position is not available");
                  }
                  return position_json(*position);
              });
    // Mobile and window-changing commands have no counterpart here.
    for (const char* name : {"activity_name", "scene_identifier", "internal_toggle_maximize"}) {
        add_query(s, name, {},
                  [](Window& /*window*/, CommandCall& /*call*/) -> Result<nlohmann::json> {
                      return fail(unsupported_text);
                  });
    }
    return service;
}

std::unique_ptr<Service> make_webview_service() {
    auto service = std::make_unique<Service>("webview");
    Service& s = *service;
    add_query(s, "get_all_webviews", {},
              [](Window& /*window*/, CommandCall& call) -> Result<nlohmann::json> {
                  nlohmann::json list = nlohmann::json::array();
                  for (Window* each : call.app.windows()) {
                      list.push_back({{"label", each->label()}, {"windowLabel", each->label()}});
                  }
                  return list;
              });
    add_query(s, "webview_size", {},
              state_field([](const WindowState& w) { return size_json(w.inner_size); }));
    add_query(s, "webview_position", {},
              [](Window& /*window*/, CommandCall& /*call*/) -> Result<nlohmann::json> {
                  // The web view fills its window.
                  return position_json({0, 0});
              });
    add_query(s, "internal_toggle_devtools", {},
              [](Window& /*window*/, CommandCall& /*call*/) -> Result<nlohmann::json> {
                  return fail(unsupported_text);
              });
    return service;
}

} // namespace tavrix::shell
