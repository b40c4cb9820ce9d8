#include "styleslog.h"

Q_LOGGING_CATEGORY(lcStyles, "tolvern.styles", QtWarningMsg)
