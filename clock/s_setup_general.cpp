#include "s_setup_general.h"

#include "VantrelLink.h"
#include "clocklog.h"
#include "folders.h"
#include "i_Edit_check.h"
#include "i_Edit_date.h"
#include "i_Edit_fontpick.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"
#include "i_Font.h"
#include "i_Tabs.h"
#include "i_base.h"
#include "i_date.h"
#include "i_screensave.h"
#include "i_sqlite.h"
#include "s_base.h"
#include "s_credit.h"
#include "s_Map_format.h"
#include "s_setup.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>

namespace {

QString brivaneWord(const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QStringLiteral("brivane"), t) : t;
}

int gp(int pixels)
{
    return os ? os->gp(pixels) : pixels;
}

TColor pageColour()
{
    return os ? os->levelcolour(1.5) : TColor(0xF0F0F0);
}

TliteIni* settings()
{
    return sunBase ? sunBase->ini : nullptr;
}

// Home's time of a UTC moment, by the rule of home times (mapText::homeTime): with home's offset
// on that date, which may differ from today's by a change of daylight saving.
TDateTime homeTimeOf(TDateTime utc)
{
    return dateMan ? mapText::homeTime(utc) : utc + sunBase->homeTZdiffDT();
}

// The UTC moment of a home time on its own date. Today's offset makes a first guess; each step
// takes home's offset at the last guess. Two steps find every time that exists, also beside a
// change of daylight saving (today's offset may be neither of the two there); a time that the
// change skips lands an hour to one side of it.
TDateTime utcOfHomeTime(TDateTime local)
{
    TDateTime utc = local - sunBase->homeTZdiffDT();
    for (int step = 0; step < 2; ++step)
        utc = local - (homeTimeOf(utc) - utc);
    return utc;
}

widgets::TcheckBox* newBox(QWidget* owner, const char* caption)
{
    auto* b = new widgets::TcheckBox(owner);
    b->setCaption(brivaneWord(caption));
    b->setColour(pageColour());
    return b;
}

} // namespace

TsetUpGeneral::TsetUpGeneral(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
    const auto change = [this](QObject* sender) { changeRule(sender); };

    fontList = new widgets::TfontPick(this);
    fontList->onChange = change;
    fontSizeBox = new widgets::Tslider(this);
    fontSizeBox->min = mapFontPercentMin;
    fontSizeBox->max = mapFontPercentMax;
    fontSizeBox->units = QStringLiteral("%");
    fontSizeBox->setColour(pageColour());
    fontSizeBox->onChange = change;
    Use24box = newBox(this, "Use 24 hour time format");
    wallBox = newBox(this, "Wall display mode");
    monitorBox = new widgets::TcomboBox(this);
    monitorBox->onClick = change;
    deskBox = newBox(this, "Use Brivane Desktop");
    startUpBox = newBox(this, "Launch Brivane Desktop at Start-up");
    fixedBox = newBox(this, "Show fixed time");
    for (widgets::TcheckBox* b : {Use24box, wallBox, deskBox, startUpBox, fixedBox})
        b->onClick = change;
    dateBut = new widgets::Tbutton(this);
    dateBut->autoSize = true;
    dateBut->onClick = change;
    dateBut->hide();

    openPicker = [](widgets::TpickDate& picker, QWidget* beside) { return picker.execute(beside); };

    // The settings, read once.
    TliteIni* ini = settings();
    if (os) {
        if (ini)
            os->setFontname(ini->readIni(QStringLiteral("font"), os->fontname()));
        fontList->setFontname(os->fontname());
    }
    if (sunBase) {
        wallBox->setChecked(sunBase->isWall());
        if (ini) {
            sunBase->mapFontPercent = clampMapFontPercent(ini->readIniI(QStringLiteral("map font percent"), 100));
            sunBase->use24 = ini->readIni(QStringLiteral("use 24 hour format"), QStringLiteral("no")) ==
                             QLatin1String("yes");
        }
        // A hand-edited percentage outside the slider's range is held to it; what is stored
        // stays until the slider is moved.
        fontSizeBox->setPosition(sunBase->mapFontPercent);
        Use24box->setChecked(sunBase->use24);
    }
    const int monitors = static_cast<int>(QGuiApplication::screens().size());
    if (sunBase && ini && monitors > 1)
        sunBase->MonitorUsed = ini->readIniI(QStringLiteral("monitor used"), 0);
    setMonitorCount(monitors);
    reenter();
}

void TsetUpGeneral::setMonitorCount(int count)
{
    monitorBox->clear();
    for (int i = 0; i < count; ++i)
        monitorBox->add(QString::number(i + 1), i);
    if (sunBase)
        monitorBox->setSelId(sunBase->MonitorUsed);
    monitorBox->setEnabled(count > 1);
}

void TsetUpGeneral::reenter()
{
    deskBox->setChecked(vantrelRunning());
    startUpBox->setChecked(QFileInfo::exists(shortcutFile()) || !olderClockEntries().isEmpty());
}

// ---- names of the desktop program ----

QString TsetUpGeneral::installFolder()
{
    QString folder = !baseFolder.isEmpty() ? baseFolder : (os ? os->basedir() : QString());
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString TsetUpGeneral::desktopProgram()
{
    return installFolder() + QStringLiteral("vantrel");
}

QString TsetUpGeneral::checkedProductName()
{
    if (productName.isEmpty() || validProductName(productName))
        return productName;
    // A name that could leave the start-up folder or break a command line names nothing.
    static QString reported;
    if (reported != productName) {
        reported = productName;
        qCWarning(lcClock) << "General options: the product name" << productName
                           << "cannot name a file or an argument; the desktop program is used without it";
    }
    return QString();
}

QString TsetUpGeneral::shortcutName(const QString& product)
{
    return (isDefaultProduct(product) ? QStringLiteral("Brivane") : product) + QStringLiteral(" Desktop.desktop");
}

QString TsetUpGeneral::shortcutFile()
{
    return Tos::LocationOf(CSIDL_STARTUP) + shortcutName(checkedProductName());
}

QStringList TsetUpGeneral::olderClockEntries()
{
    // Earlier versions named the entry after the program file when started with a switch
    // ("quorvel Desktop.desktop", starting "vantrel quorvel"), and the desktop program after its
    // default name ("Tolvern Brivane 7 Desktop.desktop"): each starts the same program at login.
    if (!isDefaultProduct(checkedProductName()))
        return {};
    const QString folder = Tos::LocationOf(CSIDL_STARTUP);
    const QString tail = QStringLiteral(" Desktop.desktop");
    QStringList found;
    for (const QString& name : QDir(folder).entryList({QLatin1Char('*') + tail}, QDir::Files)) {
        const QString product = name.chopped(tail.size());
        if (!product.isEmpty() && isDefaultProduct(product) && name.endsWith(tail))
            found << folder + name;
    }
    return found;
}

QString TsetUpGeneral::shortcutArguments(const QString& product)
{
    // One entry for the default product, whichever program writes it.
    if (isDefaultProduct(product))
        return QString();
    // The entry's command line is split by QProcess::splitCommand, where a quote inside quotes
    // is written three times.
    QString quoted = product;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList TsetUpGeneral::launchArguments(const QString& product)
{
    return product.isEmpty() ? QStringList() : QStringList{product};
}

// ---- changes ----

void TsetUpGeneral::changeRule(QObject* sender)
{
    if (sender == fontList) {
        fontChanged();
    } else if (sender == fontSizeBox) {
        const int percent = roundEven(fontSizeBox->position());
        if (sunBase)
            sunBase->mapFontPercent = percent;
        writeSliderStep(settings(), fontSizeBox, sizeRefused, QStringLiteral("map font percent"), percent);
    } else if (sender == Use24box) {
        if (storeBox(settings(), Use24box, "use 24 hour format") && sunBase)
            sunBase->use24 = Use24box->checked();
    } else if (sender == wallBox) {
        if (!storeBox(settings(), wallBox, "wall display"))
            return;
        if (sunBase)
            sunBase->setIsWall(wallBox->checked());
        if (setup)
            setup->needsRestart = true;
    } else if (sender == monitorBox) {
        // A disabled box (one monitor) cannot fire; the check keeps a stray call from writing.
        if (!monitorBox->enabled() || monitorBox->currentIndex() < 0)
            return;
        if (sunBase)
            sunBase->MonitorUsed = monitorBox->currentIndex();
        if (TliteIni* ini = settings())
            ini->writeIniI(QStringLiteral("monitor used"), monitorBox->currentIndex());
    } else if (sender == deskBox) {
        deskChanged();
    } else if (sender == startUpBox) {
        startUpChanged();
    } else if (sender == fixedBox) {
        fixedChanged();
    } else if (sender == dateBut) {
        if (sunBase)
            pickTime(homeTimeOf(sunBase->fixedTime()), dateBut);
    }
}

void TsetUpGeneral::fontChanged()
{
    if (!os)
        return;
    os->setFontname(fontList->fontname());
    if (TliteIni* ini = settings())
        ini->writeIni(QStringLiteral("font"), os->fontname());
    redrawAll();
}

void TsetUpGeneral::redrawAll()
{
    for (QObject* o : children()) {
        if (auto* box = dynamic_cast<widgets::TcheckBox*>(o))
            box->redraw();
        else if (auto* w = qobject_cast<QWidget*>(o))
            w->update();
    }
    update();
    if (setup && setup->tabs())
        setup->tabs()->redraw();
    // The outer container holds the options page through its strip.
    for (QWidget* w = setup ? setup->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* outer = qobject_cast<TsetUpTabs*>(w)) {
            if (outer->tabs())
                outer->tabs()->redraw();
            if (outer->parentTabs)
                outer->parentTabs->redraw();
            break;
        }
}

void TsetUpGeneral::deskChanged()
{
    if (deskBox->checked()) {
        // One copy only: a running program is found by its socket.
        if (vantrelRunning())
            return;
        const QString program = desktopProgram();
        qint64 pid = 0;
        if (QProcess::startDetached(program, launchArguments(checkedProductName()), QString(), &pid))
            startedPid = pid;
        else
            qCWarning(lcClock) << "General options: the desktop program" << program << "could not be started";
    } else if (vantrelRunning()) {
        if (!stopVantrel())
            qCWarning(lcClock) << "General options: the desktop program did not confirm that it stopped";
    }
}

void TsetUpGeneral::startUpChanged()
{
    const QString file = shortcutFile();
    if (startUpBox->checked()) {
        if (os)
            os->MakeShortcut(file, QLatin1Char('"') + desktopProgram() + QLatin1Char('"'),
                             shortcutArguments(checkedProductName()));
        if (!QFileInfo::exists(file))
            qCWarning(lcClock) << "General options: the start-up entry" << file << "could not be written";
    } else {
        for (const QString& entry : QStringList{file} + olderClockEntries())
            if (QFileInfo::exists(entry) && !Tos::deletefile(entry))
                qCWarning(lcClock) << "General options: the start-up entry" << entry << "could not be removed";
    }
}

void TsetUpGeneral::fixedChanged()
{
    if (!sunBase)
        return;
    if (!storeBox(settings(), fixedBox, "use fixed time"))
        return;
    if (fixedBox->checked()) {
        sunBase->useFixedTime = true;
        pickTime(sunBase->LocalTime(sunBase->homeTZid()), fixedBox);
    } else {
        sunBase->useFixedTime = false;
        dateBut->hide();
        sunBase->setFixedTime(0);
    }
}

void TsetUpGeneral::pickTime(TDateTime preset, QWidget* beside)
{
    widgets::TpickDate picker;
    picker.asDate = false;
    picker.alwaysWantTime = true;
    picker.withConfirm = false;
    picker.setDateTime(preset);
    // The page may be freed while the picker shows.
    QPointer<TsetUpGeneral> self(this);
    if (!openPicker || !openPicker(picker, beside) || !self)
        return;
    // The picked time is home time on the date picked; the clock runs on UTC.
    sunBase->setFixedTime(utcOfHomeTime(picker.dateTime()));
    dateBut->show();
    showFixedTime();
}

void TsetUpGeneral::showFixedTime()
{
    if (!sunBase || dateBut->isHidden())
        return;
    // The moment kept, in home's time: the time picked, unless daylight saving skips it, or the
    // same moment at a home chosen since.
    const TDateTime t = homeTimeOf(sunBase->fixedTime());
    dateBut->setCaption(dateMan ? dateMan->LongDateTimestrDT(t) : QString::number(t));
    layoutControls();
}

// ---- layout and painting ----

QSize TsetUpGeneral::minimumSizeHint() const { return setUpLeastSize(this); }

void TsetUpGeneral::resizeEvent(QResizeEvent* event)
{
    widgets::TCustomControl::resizeEvent(event);
    layoutControls();
}

void TsetUpGeneral::showEvent(QShowEvent* event)
{
    widgets::TCustomControl::showEvent(event);
    // home may have moved while the page was not shown (the places page, a place's box on the map)
    showFixedTime();
}

void TsetUpGeneral::layoutControls()
{
    const int x = gp(4), w = gp(150);
    fontList->setGeometry(x, gp(20), w, gp(32));
    const int sliderTop = fontList->geometry().bottom() + 1 + gp(18);
    fontSizeBox->setGeometry(x, sliderTop, w, gp(16));
    const int use24Top = sliderTop + gp(24);
    Use24box->setGeometry(x, use24Top, Use24box->width(), gp(18));
    int y = use24Top + gp(24);

    wallBox->setGeometry(x, y, wallBox->width(), gp(18));
    monitorBox->setGeometry(gp(100), y + gp(24), gp(50), gp(20));
    y += gp(48);

    if (setupInDesktopProgram) {
        deskBox->hide();
        startUpBox->setGeometry(x, y, startUpBox->width(), gp(18));
        startUpBox->show();
        y += gp(24);
    } else if (QFileInfo(desktopProgram()).isFile()) {
        deskBox->setGeometry(x, y, deskBox->width(), gp(18));
        startUpBox->setGeometry(x, y + gp(24), startUpBox->width(), gp(18));
        deskBox->show();
        startUpBox->show();
        y += gp(48);
    } else {
        deskBox->hide();
        startUpBox->hide();
    }

    fixedBox->setGeometry(x, y, fixedBox->width(), gp(18));
    dateBut->setGeometry(x, y + gp(24), dateBut->width(), gp(20));
}

void TsetUpGeneral::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    const QColor back = widgets::qcolour(pageColour());
    canvas.fillRect(rect(), back);
    if (!os || !fontMan)
        return;
    canvas.setFont(makeFont(os->fontname(), os->fontsize()));
    canvas.setBackground(back);
    canvas.setPen(Qt::black);
    fontMan->CaptionT(&canvas, fontSizeBox, brivaneWord("Map font size (percent)"));
    fontMan->CaptionT(&canvas, fontList, brivaneWord("Font"));
    fontMan->CaptionL(&canvas, monitorBox, brivaneWord("Monitor used"));
}
