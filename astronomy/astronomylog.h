#pragma once
// The astronomy library's logging category, "tolvern.astronomy". Handled failures (a refused file, a
// failed download, a swallowed error) go out at info level, off unless switched on, e.g.
// QT_LOGGING_RULES="tolvern.*.info=true"; warnings show by default.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAstronomy)
