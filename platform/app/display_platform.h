#pragma once
// The windowing system the programs run on. They place their own windows (the agent's
// message window above the tray, its dialogs at the work area's corner), which a Wayland
// compositor does not let a client do; on a Wayland session they run through XWayland
// unless the user chose a platform (QT_QPA_PLATFORM) or there is no X server to reach.
namespace DisplayPlatform {

// Call before the application object is created.
void preferX11();

} // namespace DisplayPlatform
