// The whole zjdwp interface.
#pragma once

#include "zjdwp/accessible.h"
#include "zjdwp/connection.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/list.h"
#include "zjdwp/mirror.h"
#include "zjdwp/type_components.h"
#include "zjdwp/type_enum.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"
#include "zjdwp/virtual_machine.h"
#include "zjdwp/wire.h"
