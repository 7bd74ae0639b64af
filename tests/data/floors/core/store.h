#pragma once

#include "core/text.h"
#include "input/race_day.h"
