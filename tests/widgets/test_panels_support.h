#pragma once
// Shared by the panel tests: the service object with a scratch folder of the test's own, and
// the launcher, the messages and the prompts answered by the test instead of the user.
#include "i_message.h"
#include "i_panelPrompts.h"
#include "iu_showImage.h"
#include "test_base_support.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

namespace wtest {

struct Launch {
    QString program;
    QStringList args;
};

struct PanelTest : ToolkitTest {
    QTemporaryDir scratch;
    QList<Launch> launched;
    QStringList messages;
    bool answer = true;                          // the answer to every question
    widgets::TpanelPrompts savedPrompts;

    void SetUp() override
    {
        ToolkitTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        os->setTempfiledir(scratch.path() + QLatin1Char('/'));
        widgets::setLaunchHook([this](const QString& program, const QStringList& args) {
            launched.append({program, args});
            return true;
        });
        setMessageHook([this](TmessageKind, const QString& text) {
            messages << text;
            return answer;
        });
        savedPrompts = widgets::panelPrompts();
        widgets::panelPrompts() = widgets::TpanelPrompts{};
    }
    void TearDown() override
    {
        widgets::panelPrompts() = savedPrompts;
        setMessageHook({});
        widgets::setLaunchHook({});
        os->setTempfiledir(QString());
        ToolkitTest::TearDown();
    }
};

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A value wrapping a file: "QVBLOB", the character count (of count, or of the name), the name in
// UTF-16LE, the bytes.
inline QByteArray wrapped(const QString& name, const QByteArray& bytes, qint32 count = -1)
{
    QByteArray b("QVBLOB");
    char n[4];
    qToLittleEndian<qint32>(count < 0 ? qint32(name.size()) : count, n);
    b.append(n, 4);
    for (QChar c : name) {
        char u[2];
        qToLittleEndian<char16_t>(c.unicode(), u);
        b.append(u, 2);
    }
    return b + bytes;
}

inline QByteArray pngOf(const QImage& img)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

} // namespace wtest
