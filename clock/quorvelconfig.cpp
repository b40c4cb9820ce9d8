#include "quorvelconfig.h"

#include "i_Font.h"
#include "i_TimeZones.h"
#include "i_base.h"
#include "i_message.h"
#include "i_screensave.h"
#include "s_base.h"
#include "s_setup.h"

#include <QCloseEvent>

bool configHosted = false;

namespace {

constexpr double configMagnification = 1.15;

} // namespace

TConfigForm::TConfigForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(QStringLiteral("Brivane configuration"));
    setFont(makeFont(QStringLiteral("Tahoma"), 8));
    resize(792, 672);
    FormCreate();
}

TConfigForm::~TConfigForm()
{
    FormClose();
}

void TConfigForm::FormCreate()
{
    if (!configHosted) {
        if (!os)
            os = new Tos();
        if (!baseFolder.isEmpty())
            os->setBasedir(baseFolder);
        os->setFontMagnification(configMagnification);
        if (!timeZones)
            timeZones = new TTimeZones();
        if (!sunBase)
            new TsunBase();
    }
    // The set-up tabs, without their return button, on the user database (which is also where
    // the city list falls back to).
    su = new TsetUpTabs(this);
    su->withreturn = false;
    if (sunBase)
        su->setup->setDb(sunBase->userDB);
    const int natural = su->naturalheight();
    if (natural > 0)
        resize(width(), natural);
    su->show();
    FormResize();
    // A settings file another program held at the start, now free: the window shows defaults,
    // so the program starts again with what the file holds. A hosted window is the host's.
    if (!configHosted && sunBase)
        sunBase->onHeldFileFree = [this](const QString& notice) {
            errorMessage(notice);
            return restartProgram();
        };
}

bool TConfigForm::restartProgram()
{
    // The program ends once the new copy is started (the window and the state with it).
    QString why;
    if (startAgain(startArguments, restarter, true, why))
        return true;
    errorMessage(restartFailedNotice(why));
    return false;
}

void TConfigForm::resizeEvent(QResizeEvent*)
{
    FormResize();
}

void TConfigForm::FormResize()
{
    if (su)
        su->setGeometry(rect());
}

void TConfigForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
    if (onClosed)
        onClosed();
}

void TConfigForm::FormClose()
{
    if (fclosed)
        return;
    fclosed = true;
    delete su;
    su = nullptr;
    // The clock state goes with the window that made it (which refreshes the backup).
    if (!configHosted) {
        if (sunBase)
            sunBase->onHeldFileFree = nullptr;
        finalizeSunBase();
    }
}
