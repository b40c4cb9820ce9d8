#include "foundationlog.h"

Q_LOGGING_CATEGORY(lcFoundation, "tolvern.foundation", QtWarningMsg)
