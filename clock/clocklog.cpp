#include "clocklog.h"

Q_LOGGING_CATEGORY(lcClock, "tolvern.clock", QtWarningMsg)
