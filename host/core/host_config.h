#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/asset_table.h"

namespace quorvel {

struct AppIdentity {
  std::string_view product_name = "Quorvel";
  std::string_view version = "0.1.2";
  std::string_view bundle_id = "com.quorvel.desktop";
  std::string_view short_name = "quorvel";
  std::string_view deep_link_scheme = "quorvel";
  std::array<std::string_view, 5> icon_files{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                             "icons/icon.icns", "icons/icon.ico"};
};

struct WindowDefinition {
  std::string_view label = "main";
  std::string_view content = "index.html";  // root page of the bundle
  std::string_view title = "Quorvel";
  int width = 800;
  int height = 600;
  bool resizable = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focused = true;
};

// The page's origin: the app-private scheme with its one fixed host. The
// web view keeps local storage (and with it the signed-in session) per
// origin, so these must never change between releases.
inline constexpr std::string_view kAppScheme = "quorvel-app";
inline constexpr std::string_view kAppHost = "app";
inline constexpr std::string_view kAppOrigin = "quorvel-app://app";

struct HostConfig {
  AppIdentity identity;
  WindowDefinition window;
  std::string_view app_origin = kAppOrigin;
  AssetTable assets;

  std::string root_page_url() const;  // e.g. "quorvel-app://app/index.html"
};

struct HostConfigResult {
  std::optional<HostConfig> config;
  std::string error;  // why building failed, when `config` is empty
};

// Builds the configuration around a bundle. Fails when the bundle cannot
// serve the window's root page or holds a path twice, since the window would
// then show nothing useful.
HostConfigResult build_host_config(std::span<const AssetEntry> bundle);

}  // namespace quorvel
