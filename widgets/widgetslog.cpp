/*
 * Defines the widgets logging category; by default only warnings and above are logged.
 */
#include "widgetslog.h"

Q_LOGGING_CATEGORY(lcWidgets, "tolvern.widgets", QtWarningMsg)
