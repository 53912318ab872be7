#pragma once

namespace tervalis::app {

// The window's fixed client area, which the one panel fills.
inline constexpr int kWindowWidth = 340;
inline constexpr int kWindowHeight = 550;

}  // namespace tervalis::app
