// The program's resources: dialog templates as data, the string table and the icon.
#pragma once

// Dialog template ids.
inline constexpr int IDD_ABOUT_OVERTRAVEL = 100;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_HARDWARE = 129;
inline constexpr int IDD_CLOSE = 132;
inline constexpr int IDD_WAIT = 139;

// The string table and the icon.
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr int IDI_MAIN = 128;
inline constexpr int IDM_ABOUTBOX = 16;

// The main window's buttons.
inline constexpr int IDC_START = 1000;
inline constexpr int IDC_STOP = 1001;
inline constexpr int IDC_SETUP = 1004;
inline constexpr int IDC_CLOSE = 1017;
inline constexpr int IDC_SIGNATURE = 1044;
inline constexpr int IDC_DELETE_DATA = 1045;
inline constexpr int IDC_OPEN_SAVE = 1058;

// Who stands behind this build, as the About boxes say.
inline constexpr const char* kOwnerLine = "Overtravel Monitor for Linux, by its developers";
inline constexpr const char* kWebAddress = "see README.md beside the program";

// Control ids of the templates above.
inline constexpr int IDC_HARDWARE_TEXT1 = 1100;

// Registers every template with the window system; safe to call more than once.
void RegisterResources();
