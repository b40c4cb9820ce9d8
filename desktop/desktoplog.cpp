#include "desktoplog.h"

Q_LOGGING_CATEGORY(lcDesktop, "tolvern.desktop", QtWarningMsg)
