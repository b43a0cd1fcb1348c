// The error texts are tested outside the loaded plug-in, from its own sources;
// its error log looks through the plug-in's instance table, which lives with
// the plug-in's exports. Here it stays empty: no indicator window to tell.
#include "plugin_common/instance_table.h"

CArray<CInstanceRecord*> InstanceTable;
