/*
 * Defines the platform logging category, whose messages of warning level and above are enabled by
 * default.
 */
#include "platformlog.h"

Q_LOGGING_CATEGORY(lcPlatform, "tolvern.platform", QtWarningMsg)
