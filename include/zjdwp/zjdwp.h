// The whole zjdwp interface.
#pragma once

#include "zjdwp/connection.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/list.h"
#include "zjdwp/mirror.h"
#include "zjdwp/virtual_machine.h"
#include "zjdwp/wire.h"
