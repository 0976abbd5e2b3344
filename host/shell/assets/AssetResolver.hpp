#pragma once

#include "shell/assets/AssetTable.hpp"

#include <string_view>

namespace tavrix::shell {

// Maps a request path of the application origin to an embedded file: strip one trailing "/",
// percent-decode, empty means "index.html", then try the path, the path + ".html", the path +
// "/index.html" and finally "index.html", so that every route of the single-page interface is
// answered with its entry page. Returns nullptr when nothing matches.
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path);

} // namespace tavrix::shell
