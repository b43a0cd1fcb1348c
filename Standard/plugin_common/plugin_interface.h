// The six functions every output plug-in exports, by name, with C linkage.
// The program looks each one up at the time of the call; both sides use the
// types below, so a call never goes through a pointer of another type.
#pragma once

#include "settings/capturesettings.h"

// Marks the six exports; every other symbol of a plug-in stays hidden.
#define TARVEX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace plugin {

// Names under which the program finds the exports.
inline constexpr const char* InitName = "Init";
inline constexpr const char* DeInitName = "DeInit";
inline constexpr const char* SetVisibleInstName = "SetVisibleInst";
inline constexpr const char* WriteDblName = "WriteDbl";
inline constexpr const char* WriteTimeDblName = "WriteTimeDbl";
inline constexpr const char* WritePrtName = "WritePrt";

// instance: the number the program chose for the binding (its indicator index).
// target: the output target text; settings: read during the call only.
using InitProc = int (*)(int instance, const char* target, const CCaptureSettings* settings,
                         int visible);
using DeInitProc = int (*)(int instance);
using SetVisibleInstProc = int (*)(int instance);
// values: weight, then the platform 1 to 3 weights; count 4. `extra` is always
// 1 from the program and means nothing to a plug-in.
using WriteDblProc = int (*)(int instance, const double* values, int count, int extra);
using WriteTimeDblProc = int (*)(int instance, const double* values, int count, int extra);
// fields: the 20 print-capture item values in item order, NULL or "" for none; count 20.
using WritePrtProc = int (*)(int instance, const char** fields, int count);

}  // namespace plugin
