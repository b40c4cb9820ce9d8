// Library calls made from a program without an interface (the data builder, the fuzz targets):
// a QCoreApplication only, so nothing may reach for widgets or the screen.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <gtest/gtest.h>

#include "i_base.h"
#include "i_message.h"
#include "runstatus.h"

namespace {

QStringList caught;

void catchMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    caught << text;
}

TEST(Headless, SoundsAndBeepsAreSkippedAndSaidSo)
{
    QLoggingCategory::setFilterRules(QStringLiteral("tolvern.foundation.info=true"));
    const QtMessageHandler old = qInstallMessageHandler(catchMessages);
    Tos* own = new Tos();
    own->resourcedir = QStringLiteral("/nonexistent/");
    own->sound(1);   // no sound file: falls back to the beep, which needs an interface
    own->sound(7);
    beep();
    delete own;
    qInstallMessageHandler(old);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(caught.filter(QStringLiteral("without an interface")).size(), 2) << caught.join('\n').toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return runAllTestsStatus();
}
