// The program's resources: dialog templates as data, the string table and the icon.
#pragma once

// Dialog template ids.
inline constexpr int IDD_HARDWARE = 129;
inline constexpr int IDD_WAIT = 139;

// Control ids of the templates above.
inline constexpr int IDC_HARDWARE_TEXT1 = 1100;

// Registers every template with the window system; safe to call more than once.
void RegisterResources();
