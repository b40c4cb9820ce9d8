/*
 * Defines the astronomy logging category; only warnings and above show by default.
 */
#include "astronomylog.h"

Q_LOGGING_CATEGORY(lcAstronomy, "tolvern.astronomy", QtWarningMsg)
