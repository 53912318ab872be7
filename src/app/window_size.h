#pragma once

namespace tervalis::app {

// The window's fixed client area, which the one panel fills, and its title.
inline constexpr int kWindowWidth = 340;
inline constexpr int kWindowHeight = 550;
inline constexpr const char* kWindowTitle = "Tervalis2.0.5b";

}  // namespace tervalis::app
