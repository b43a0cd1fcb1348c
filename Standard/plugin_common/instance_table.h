// The records of one loaded plug-in module, indexed by instance number.
#pragma once

#include "platform/core/array.h"
#include "plugin_common/instance_record.h"

// Starts empty; only Init grows it and nothing shrinks it. A NULL entry is an
// instance without a record. Several instances (indicators) share one module
// and so this one table.
extern CArray<CInstanceRecord*> InstanceTable;

// The record of `instance` for DeInit and the writes: an instance outside the
// table raises the invalid-argument exception; NULL when the entry is empty.
CInstanceRecord* CheckedInstance(int instance);
