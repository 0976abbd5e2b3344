/*
 * Plain data exchanged with a desktop backend: the description of one display, and the keys that
 * Platform::user_directory takes together with an application identifier to look up a path.
 */
#pragma once

#include "shell/WindowState.hpp"

#include <string>

namespace tavrix::shell {

struct Monitor {
    std::string name;
    Size size;
    Position position;
    Size work_area_size;
    Position work_area_position;
    double scale_factor = 1.0;
    bool primary = false;
};

// The per-user directories the path service can resolve.
enum class UserDirectory {
    Audio,
    Cache,
    Config,
    Data,
    LocalData,
    Desktop,
    Document,
    Download,
    Font,
    Home,
    Picture,
    Public,
    Runtime,
    Template,
    Video,
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
    Temp,
};

} // namespace tavrix::shell
