// The program's resources: dialog templates as data, the string table and the icon.
#pragma once

// Dialog template ids.
inline constexpr int IDD_ABOUT_OVERTRAVEL = 100;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_HARDWARE = 129;
inline constexpr int IDD_SETUP = 130;
inline constexpr int IDD_CLOSE = 132;
inline constexpr int IDD_SENSITIVITY = 133;
inline constexpr int IDD_CALIBRATE = 134;
inline constexpr int IDD_CALIBRATION_CHECK = 135;
inline constexpr int IDD_CALIBRATION_RESULT = 136;
inline constexpr int IDD_MANUAL_SENSITIVITY = 137;
inline constexpr int IDD_SIGNATURE = 138;
inline constexpr int IDD_WAIT = 139;
inline constexpr int IDD_DELETE = 140;
inline constexpr int IDD_ABOUT = 141;
inline constexpr int IDD_SIGNATURE_INFO = 142;
inline constexpr int IDD_OPEN_SAVE = 144;
inline constexpr int IDD_SAVE = 145;
inline constexpr int IDD_SAVE_ERROR = 146;
inline constexpr int IDD_OPEN = 147;
inline constexpr int IDD_REVIEW = 148;
inline constexpr int IDD_DATABASE_SETUP = 149;
inline constexpr int IDD_DATABASE_HELP = 150;
inline constexpr int IDD_EVENTS = 151;
inline constexpr int IDD_EVENTS_EXPORT = 152;

// The string table and the icon.
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr int IDI_MAIN = 128;
inline constexpr int IDM_ABOUTBOX = 16;
// The system menu's entry that opens the Events window.
inline constexpr unsigned IDS_EVENTS = 102;
inline constexpr int IDM_EVENTS = 32;

// The main window's buttons.
inline constexpr int IDC_START = 1000;
inline constexpr int IDC_STOP = 1001;
inline constexpr int IDC_SETUP = 1004;
inline constexpr int IDC_CLOSE = 1017;
inline constexpr int IDC_SIGNATURE = 1044;
inline constexpr int IDC_DELETE_DATA = 1045;
inline constexpr int IDC_OPEN_SAVE = 1058;
// Shown in the state line only while nothing is measured: tries the board again.
inline constexpr int IDC_RESET_BOARD = 1110;

// Who stands behind this build, as the About boxes say.
inline constexpr const char* kOwnerLine = "Overtravel Monitor for Linux, by its developers";
inline constexpr const char* kWebAddress = "see README.md beside the program";

// Control ids of the templates above.
inline constexpr int IDC_HARDWARE_TEXT1 = 1100;
// What was read, what was wrong and what to do: filled in when the dialog opens.
inline constexpr int IDC_HARDWARE_FILE = 1101;
inline constexpr int IDC_HARDWARE_PROBLEM = 1102;
inline constexpr int IDC_HARDWARE_ACTION = 1103;

// Setup (130). Ids are shared between dialogs as the templates have them, under one name per
// role.
inline constexpr int IDC_SPEC_TOP = 1007;
inline constexpr int IDC_SETUP_SPARE_BOX = 1008;  // hidden, never used
inline constexpr int IDC_SPEC_LOW = 1010;
inline constexpr int IDC_RANGE_MAX = 1011;
inline constexpr int IDC_SPEED_MAX = 1012;
inline constexpr int IDC_DOUBLE_DOME = 1013;
inline constexpr int IDC_RANGE_MIN = 1014;  // hidden
inline constexpr int IDC_SPEC_TOP_PLUS = 1015;
inline constexpr int IDC_SPEC_TOP_MINUS = 1016;
inline constexpr int IDC_SPEC_LOW_PLUS = 1017;
inline constexpr int IDC_SPEC_LOW_MINUS = 1018;
inline constexpr int IDC_RANGE_MAX_PLUS = 1019;
inline constexpr int IDC_RANGE_MAX_MINUS = 1020;
inline constexpr int IDC_RANGE_MIN_PLUS = 1021;   // hidden
inline constexpr int IDC_RANGE_MIN_MINUS = 1022;  // hidden
inline constexpr int IDC_SENSOR_SENSITIVITY = 1023;
inline constexpr int IDC_DOUBLE_DOME_PLUS = 1024;
inline constexpr int IDC_DOUBLE_DOME_MINUS = 1025;
inline constexpr int IDC_STROKES = 1026;
inline constexpr int IDC_STROKES_PLUS = 1027;
inline constexpr int IDC_STROKES_MINUS = 1028;
inline constexpr int IDC_SPEED_MAX_PLUS = 1029;
inline constexpr int IDC_SPEED_MAX_MINUS = 1030;
inline constexpr int IDC_SPEED_MIN_PLUS = 1031;
inline constexpr int IDC_SPEED_MIN_MINUS = 1032;
inline constexpr int IDC_SPEED_MIN = 1033;
inline constexpr int IDC_OVERTRAVEL_PROFILE = 1038;  // hidden, no action
inline constexpr int IDC_UNIT_THOU = 1041;
inline constexpr int IDC_UNIT_MM = 1042;
inline constexpr int IDC_UNIT_INCH = 1043;
inline constexpr int IDC_ABOUT_CORVANE = 1051;
inline constexpr int IDC_PROTECTION = 1057;
inline constexpr int IDC_STROKES_LABEL = 1086;
inline constexpr int IDC_DOUBLE_DOME_LABEL = 1087;
inline constexpr int IDC_SHOW_ZERO = 1090;
inline constexpr int IDC_SHOW_ZERO_GROUP = 1091;

// Sensor sensitivity (133) and its manual setting (137).
inline constexpr int IDC_SENSITIVITY_VALUE = 1023;
inline constexpr int IDC_MANUAL_PLUS = 1026;
inline constexpr int IDC_MANUAL_MINUS = 1027;
inline constexpr int IDC_CHANGE = 1029;
inline constexpr int IDC_CALIBRATE = 1033;

// Calibration (134) and its result (136).
inline constexpr int IDC_DISTANCE = 1025;
inline constexpr int IDC_DISTANCE_PLUS = 1026;
inline constexpr int IDC_DISTANCE_MINUS = 1027;
inline constexpr int IDC_EXISTING_VALUE = 1027;
inline constexpr int IDC_NEW_VALUE = 1028;

// Open / Save (144), Save (145) and Open (147).
inline constexpr int IDC_SAVE = 1059;
inline constexpr int IDC_OPEN = 1060;
inline constexpr int IDC_DATABASE_SETUP = 1061;
inline constexpr int IDC_PLANT_COMBO = 1062;
inline constexpr int IDC_LINE_COMBO = 1063;
inline constexpr int IDC_BODYMAKER_COMBO = 1064;
inline constexpr int IDC_DATE_TIME_COMBO = 1068;
inline constexpr int IDC_FILE_NAMES_COMBO = 1069;  // hidden: the real names behind 1068

// Database Setup (149).
inline constexpr int IDC_PLANT_LIST = 1070;
inline constexpr int IDC_LINE_LIST = 1071;
inline constexpr int IDC_BODYMAKER_LIST = 1072;
inline constexpr int IDC_PLANT_NAME = 1073;
inline constexpr int IDC_ADD_PLANT = 1074;
inline constexpr int IDC_LINE_NAME = 1075;
inline constexpr int IDC_ADD_BODYMAKERS = 1076;
inline constexpr int IDC_ADD_LINE = 1077;
inline constexpr int IDC_FROM_PREFIX = 1078;
inline constexpr int IDC_FROM_NUMBER = 1079;
inline constexpr int IDC_TO_PREFIX = 1080;
inline constexpr int IDC_TO_NUMBER = 1081;
inline constexpr int IDC_DATABASE_HELP = 1082;
inline constexpr int IDC_KEYBOARD = 1083;

// The review window (148). "Open" is IDOK, "Close" IDCANCEL.
inline constexpr int IDC_REVIEW_SIGNATURE = 1038;
inline constexpr int IDC_REVIEW_SETUP = 1004;
inline constexpr int IDC_REVIEW_PRINT = 1088;

// Delete Measurements (140): "Delete all" is IDOK.
inline constexpr int IDC_DELETE_LAST = 1050;

// The signature window (138): "CLOSE" is IDOK. Its information box (142).
inline constexpr int IDC_ZOOM_IN = 1047;
inline constexpr int IDC_ZOOM_OUT = 1048;
inline constexpr int IDC_SIGNATURE_INFO = 1052;
inline constexpr int IDC_INFO_ZERO_OVERTRAVEL = 1053;
inline constexpr int IDC_INFO_SPIKE = 1054;
inline constexpr int IDC_INFO_NOISE = 1084;

// The Events window (151), "Close" is IDCANCEL; its export (152), "Write" is IDOK. The period
// toggles are the same ids in both.
inline constexpr int IDC_EVENTS_EXPORT = 1120;
inline constexpr int IDC_EVENTS_NEWER = 1121;
inline constexpr int IDC_EVENTS_OLDER = 1122;
inline constexpr int IDC_EVENTS_SHIFT = 1123;
inline constexpr int IDC_EVENTS_TODAY = 1124;
inline constexpr int IDC_EVENTS_WEEK = 1125;
inline constexpr int IDC_EVENTS_ALL = 1126;
inline constexpr int IDC_EVENTS_ALARMS = 1127;
inline constexpr int IDC_EVENTS_MACHINE = 1128;
inline constexpr int IDC_EVENTS_OPERATOR = 1129;
inline constexpr int IDC_EVENTS_LOG = 1130;
inline constexpr int IDC_EXPORT_FOLDERS = 1131;
inline constexpr int IDC_EXPORT_PERIOD_LABEL = 1132;
inline constexpr int IDC_EXPORT_FOLDER_LABEL = 1133;

// Registers every template with the window system; safe to call more than once.
void RegisterResources();
