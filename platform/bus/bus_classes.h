#pragma once

// The window classes that programs look for on the desktop bus. They are protocol values:
// outside programs and older installations search for these exact bytes, so they never
// follow the names of the windows that carry them. Each is written here once; the window
// that registers a class and every program that looks for it use the constant.
namespace BusClass {

// The agent's main window, which serves the credential hand-off and takes speed samples.
inline constexpr char Agent[] = "TFrm_mivomain";
// Skivara, the direct-login browser.
inline constexpr char Skivara[] = "Tfrm_MIVOWebUserInfo";
// Quillet, the document link tool.
inline constexpr char Quillet[] = "Tfrm_QuilletMain";
// Lumeno, the web viewer.
inline constexpr char Lumeno[] = "Tfrm_Lumeno";
// Tabsight, the function viewer.
inline constexpr char Tabsight[] = "Tfrm_UserInfo";
// Calendo, the calendar program.
inline constexpr char Calendo[] = "Tfrm_Calendo";
// The office add-in's window.
inline constexpr char Addin[] = "TForm_AddrInfo";

} // namespace BusClass
