#pragma once
// The warnings logged while it lives: those of one logging category, or all of them.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class WarningLog {
public:
    explicit WarningLog(const char* category = nullptr)
    {
        lines.clear();
        wanted = category;
        old = qInstallMessageHandler(&handler);
    }
    ~WarningLog() { qInstallMessageHandler(old); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    static inline QStringList lines;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && (!wanted || qstrcmp(context.category, wanted) == 0))
            lines << text;
    }
    static inline const char* wanted = nullptr;
    QtMessageHandler old = nullptr;
};
