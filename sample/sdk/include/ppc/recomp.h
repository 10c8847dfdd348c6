// The runtime that recompiled guest code compiles against: guest state, memory
// accessors, one ::ppc::op function per instruction and the control-flow helpers.
#pragma once

#include "ppc/types.h"
#include "ppc/context.h"
#include "ppc/memory.h"
#include "ppc/control.h"
#include "ppc/ops_integer.h"
#include "ppc/ops_float.h"
#include "ppc/ops_paired.h"
#include "ppc/ops_memory.h"
#include "ppc/ops_quantized.h"
#include "ppc/ops_system.h"
