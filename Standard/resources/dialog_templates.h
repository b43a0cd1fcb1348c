// The setup dialogs' templates: one table of controls each, built into real
// controls by the window layer's dialog builder. Control ids are the ones the
// dialogs address; labels that nothing addresses share IDC_STATIC.
#pragma once

#include "platform/window/dialog.h"

constexpr UINT IDC_STATIC = 0xFFFF;

// --- "Setup Indicators" ----------------------------------------------------------
constexpr UINT IDD_SETUP_INDICATORS = 130;
constexpr UINT IDC_IND_TABS = 1088;
constexpr UINT IDC_IND_ENABLED = 1004;
constexpr UINT IDC_IND_NAME = 1001;
constexpr UINT IDC_IND_DELETE = 1008;
constexpr UINT IDC_IND_PROFILE = 1014;
constexpr UINT IDC_IND_EDIT_PROFILE = 1056;
constexpr UINT IDC_IND_PORT = 1009;
constexpr UINT IDC_IND_BAUD = 1003;
constexpr UINT IDC_IND_PARITY = 1005;
constexpr UINT IDC_IND_DATA_BITS = 1006;
constexpr UINT IDC_IND_STOP_BITS = 1007;
constexpr UINT IDC_IND_BAUD_LABEL = 1059;
constexpr UINT IDC_IND_DATA_LABEL = 1061;
constexpr UINT IDC_IND_PARITY_LABEL = 1060;
constexpr UINT IDC_IND_STOP_LABEL = 1062;
constexpr UINT IDC_IND_IP_ADDRESS = 1254;
constexpr UINT IDC_IND_IP_PORT = 1255;
constexpr UINT IDC_IND_PING = 1256;
constexpr UINT IDC_IND_IP_ADDRESS_LABEL = 1063;
constexpr UINT IDC_IND_IP_PORT_LABEL = 1064;
constexpr UINT IDC_IND_PING_LABEL = 1232;
constexpr UINT IDC_IND_WATCH_FILE = 1052;
constexpr UINT IDC_IND_WATCH_LABEL = 1231;
constexpr UINT IDC_IND_TOPIC = 1013;
constexpr UINT IDC_IND_COUNTING = 1068;
constexpr UINT IDC_IND_PIECE_WEIGHT = 1031;
constexpr UINT IDC_IND_PIECE_UNIT = 1034;
constexpr UINT IDC_IND_SAMPLE_SIZE = 1032;
constexpr UINT IDC_IND_HOTKEY_ON = 1289;
constexpr UINT IDC_IND_HOTKEY_SHIFT = 1291;
constexpr UINT IDC_IND_HOTKEY_CTRL = 1288;
constexpr UINT IDC_IND_HOTKEY_ALT = 1290;
constexpr UINT IDC_IND_HOTKEY = 1292;
constexpr UINT IDC_IND_WEDGE = 1293;
constexpr UINT IDC_IND_PRINTER_OUTPUT = 1027;
constexpr UINT IDC_IND_STABLE_WEIGHTS = 1028;
constexpr UINT IDC_IND_TIMED_CAPTURE = 1026;
constexpr UINT IDC_IND_ON = 1015;
constexpr UINT IDC_IND_ON_UNIT = 1035;
constexpr UINT IDC_IND_OFF = 1016;
constexpr UINT IDC_IND_OFF_UNIT = 1036;
constexpr UINT IDC_IND_INTERVAL = 1054;
constexpr UINT IDC_IND_INTERVAL_UNIT = 1051;
constexpr UINT IDC_IND_SAMPLE = 1033;
constexpr UINT IDC_IND_STORAGE = 1021;
constexpr UINT IDC_IND_ADVANCED = 1271;
constexpr UINT IDC_IND_TARGET_FILE = 1022;
constexpr UINT IDC_IND_BROWSE = 1099;
constexpr UINT IDC_IND_HIDE_EXCEL = 1294;
constexpr UINT IDC_IND_PRINT_ON = 1029;
constexpr UINT IDC_IND_PRINTER = 1285;
constexpr UINT IDC_IND_COLUMN_NAMES = 1284;
constexpr UINT IDC_IND_LINE_PRINTER = 1286;
constexpr UINT IDC_IND_SOCKET_CLIENT = 1030;
constexpr UINT IDC_IND_SETUP_CLIENT = 1281;
constexpr UINT IDC_IND_TARGET = 1053;
constexpr UINT IDC_IND_TOLERANCE = 1055;
constexpr UINT IDC_IND_SHIFT1 = 1221;
constexpr UINT IDC_IND_SHIFT2 = 1222;
constexpr UINT IDC_IND_SHIFT3 = 1223;
extern const DialogTemplate SetupIndicatorsTemplate;

// --- "General Setup" -------------------------------------------------------------
constexpr UINT IDD_GENERAL_SETUP = 131;
constexpr UINT IDC_SETUP_SERVICE_NAME = 1067;
constexpr UINT IDC_SETUP_PORT = 1053;
extern const DialogTemplate GeneralSetupTemplate;

// --- "Indicator Profile" ---------------------------------------------------------
constexpr UINT IDD_INDICATOR_PROFILE = 132;
constexpr UINT IDC_PROF_ID = 1014;
constexpr UINT IDC_PROF_ON_DEMAND = 1026;
constexpr UINT IDC_PROF_ENQUIRY = 1033;
constexpr UINT IDC_PROF_INTERVAL = 1032;
constexpr UINT IDC_PROF_STATUS_TABS = 1000;
constexpr UINT IDC_PROF_STATUS_POS = 1042;
constexpr UINT IDC_PROF_STATUS_CHR = 1043;
constexpr UINT IDC_PROF_UNIT_TABS = 1093;
constexpr UINT IDC_PROF_UNIT_POS = 1045;
constexpr UINT IDC_PROF_UNIT_CHR = 1046;
constexpr UINT IDC_PROF_MODE_TABS = 1094;
constexpr UINT IDC_PROF_MODE_POS = 1048;
constexpr UINT IDC_PROF_MODE_CHR = 1049;
constexpr UINT IDC_PROF_START_CHRS = 1037;
constexpr UINT IDC_PROF_END_CHRS = 1038;
constexpr UINT IDC_PROF_MIN_LEN = 1058;
constexpr UINT IDC_PROF_MAX_LEN = 1057;
constexpr UINT IDC_PROF_WT_START = 1039;
constexpr UINT IDC_PROF_WT_END = 1040;
constexpr UINT IDC_PROF_DP_OFFSET = 1027;
constexpr UINT IDC_PROF_PLATFORM_START[3] = {1041, 1047, 1051};
constexpr UINT IDC_PROF_PLATFORM_END[3] = {1044, 1056, 1059};
constexpr UINT IDC_PROF_COMMAND_TABS = 1095;
constexpr UINT IDC_PROF_COMMAND = 1050;
constexpr UINT IDC_PROF_PRINT_START = 1097;
constexpr UINT IDC_PROF_PRINT_END = 1098;
constexpr UINT IDC_PROF_PRINT_TIMEOUT = 1200;
constexpr UINT IDC_PROF_DELIMITERS = 1201;
constexpr UINT IDC_PROF_COUNT_EMPTY = 1028;
constexpr UINT IDC_PROF_ITEM_TABS = 1096;
constexpr UINT IDC_PROF_ITEM_FIND = 1055;
constexpr UINT IDC_PROF_ITEM_POS = 1052;
constexpr UINT IDC_PROF_ITEM_LEN = 1053;
constexpr UINT IDC_PROF_ITEM_FLAG = 1054;
constexpr UINT IDC_PROF_ITEM_NAME = 1031;
constexpr UINT IDC_PROF_CHECK = 1260;
constexpr UINT IDC_PROF_GOOD = 1261;
constexpr UINT IDC_PROF_BAD = 1262;
constexpr UINT IDC_PROF_DELETE = 1099;
extern const DialogTemplate IndicatorProfileTemplate;

// --- "Tarvex Sample" -------------------------------------------------------------
constexpr UINT IDD_SAMPLE = 133;
constexpr UINT IDC_SAMPLE_SIZE = 1071;
constexpr UINT IDC_SAMPLE_TAKE = 1069;
constexpr UINT IDC_SAMPLE_PIECE_WEIGHT = 1032;
constexpr UINT IDC_SAMPLE_UNIT = 1070;
extern const DialogTemplate SampleTemplate;

// --- "Sound Options" -------------------------------------------------------------
constexpr UINT IDD_SOUND_OPTIONS = 134;
constexpr UINT IDC_SOUND_NO_VOICE = 1072;
constexpr UINT IDC_SOUND_VOCAL_WEIGHT = 1074;
constexpr UINT IDC_SOUND_VOCAL_COUNT = 1075;
constexpr UINT IDC_SOUND_FEMALE = 1076;
constexpr UINT IDC_SOUND_MALE = 1077;
constexpr UINT IDC_SOUND_EFFECTS = 1026;
constexpr UINT IDC_SOUND_TABS = 1000;
constexpr UINT IDC_SOUND_WEIGHT = 1032;
constexpr UINT IDC_SOUND_UNIT = 1080;
constexpr UINT IDC_SOUND_MODE = 1081;
constexpr UINT IDC_SOUND_WAV = 1085;
constexpr UINT IDC_SOUND_BROWSE = 1079;
constexpr UINT IDC_SOUND_PLAY = 1078;
constexpr UINT IDC_SOUND_VOICE_OPTIONS = 1082;
constexpr UINT IDC_SOUND_VOICE_STYLE = 1083;
extern const DialogTemplate SoundOptionsTemplate;

// --- "Capture Settings" ----------------------------------------------------------
constexpr UINT IDD_CAPTURE_SETTINGS = 136;
constexpr UINT IDC_CAP_STABLE_ROW = 1031;
constexpr UINT IDC_CAP_STABLE_DATE = 1033;
constexpr UINT IDC_CAP_STABLE_WEIGHT = 1032;
constexpr UINT IDC_CAP_STABLE_PLATFORM[3] = {1277, 1278, 1279};
constexpr UINT IDC_CAP_TIMED_ROW = 1037;
constexpr UINT IDC_CAP_TIMED_DATE = 1039;
constexpr UINT IDC_CAP_TIMED_WEIGHT = 1038;
constexpr UINT IDC_CAP_TIMED_PLATFORM[3] = {1280, 1281, 1282};
constexpr UINT IDC_CAP_PRINT_ROW = 1052;
constexpr UINT IDC_CAP_PRINT_DATE = 1040;
constexpr UINT IDC_CAP_ITEMS[20] = {1053, 1054, 1055, 1263, 1264, 1265, 1266, 1267, 1268, 1269,
                                    1056, 1057, 1058, 1270, 1271, 1272, 1273, 1274, 1275, 1276};
extern const DialogTemplate CaptureSettingsTemplate;
