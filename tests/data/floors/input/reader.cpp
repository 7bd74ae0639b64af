#include "core/store.h"
#include "input/reader.h"
#include <archive.h>
