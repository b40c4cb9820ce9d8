/*
 * Defines the storage log category; by default only warnings and more severe messages are shown.
 */
#include "storagelog.h"

Q_LOGGING_CATEGORY(lcStorage, "tolvern.storage", QtWarningMsg)
