#include "s_setup.h"

#include "clocklog.h"
#include "i_Edit_base.h"
#include "i_Font.h"
#include "i_Lingua.h"
#include "i_Edit_check.h"
#include "i_Edit_slider.h"
#include "i_WebLink.h"
#include "i_session.h"
#include "i_sqlite.h"
#include "s_Map.h"
#include "s_base.h"
#include "s_setup_general.h"
#include "s_setup_loc.h"
#include "s_setup_options.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <optional>

bool setupInDesktopProgram = false;

bool storeBox(TliteIni* ini, widgets::TcheckBox* box, const char* key)
{
    if (ini && ini->writeIni(QLatin1String(key), Tos::BoolAsStr(box->checked())))
        return true;
    box->setChecked(!box->checked());
    return false;
}

bool writeSliderStep(TliteIni* ini, const widgets::Tslider* slider, bool& refused, const QString& key, int value)
{
    if (!ini)
        return false;
    const bool said = slider->continuing() && refused;
    std::optional<TliteDB::Unasked> quiet;
    if (said)
        quiet.emplace(ini->db);
    const bool stored = ini->writeIniI(key, value);
    refused = !stored || said;
    return stored;
}

namespace {

QString brivaneWord(const QString& term)
{
    return os ? os->wd(QStringLiteral("brivane"), term) : term;
}

int gp(int pixels)
{
    return os ? os->gp(pixels) : pixels;
}

TColor levelColour(double level)
{
    return os ? os->levelcolour(level) : TColor(0xF0F0F0);
}

// The strips only let their pages go when they are freed; the pages are freed here after them.
void freeStripAndPages(widgets::TtabPage* page)
{
    widgets::Ttabs* strip = page->tabs();
    if (!strip)
        return;
    QList<QPointer<QWidget>> pages;
    for (int i = 0; i < strip->count(); ++i)
        if (widgets::Ttab* t = strip->gettab(i))
            pages << QPointer<QWidget>(t->page());
    page->setTabs(nullptr);
    delete strip;
    for (const QPointer<QWidget>& p : pages)
        delete p.data();
}

// The holder of a set-up page (see setUpScrolled).
class TpageScroll : public QScrollArea {
public:
    explicit TpageScroll(QWidget* page)
    {
        setObjectName(QStringLiteral("setUpPageScroll"));
        setFrameShape(QFrame::NoFrame);
        // The page's own controls take the focus and the keys; the holder only scrolls.
        setFocusPolicy(Qt::NoFocus);
        horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
        verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
        widgets::scaleScrollBars(this);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, page->palette().color(QPalette::Window));
        setPalette(pal);
        setWidget(page);
        page->show();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && widget() && widget()->isAncestorOf(now))
                showControl(now);
        });
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        fit();
    }
    bool viewportEvent(QEvent* event) override
    {
        // the page's updateGeometry: its least size changed
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return QScrollArea::viewportEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A page sized while hidden lays itself out only as it shows (its controls' places, and so
        // the size it needs, come then).
        if (watched == widget() && event->type() == QEvent::Show)
            fit();
        return QScrollArea::eventFilter(watched, event);
    }
    // Keys the page leaves go on to the window (the arrows that switch its pages), not to
    // scrolling.
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }

private:
    // The page as large as the room, and no smaller than it needs; the bars take their room
    // only where the page is larger.
    void fit()
    {
        QWidget* page = widget();
        if (!page || ffitting)
            return;
        ffitting = true;
        // The page lays itself out at the size it gets, and may then need another (twice at most).
        for (int pass = 0; pass < 2; ++pass) {
            const QSize least = page->minimumSizeHint().expandedTo(QSize(0, 0));
            const QSize all = maximumViewportSize();
            const int bar = widgets::scrollBarExtent(this);
            bool wide = least.width() > all.width(), tall = least.height() > all.height();
            wide = wide || (tall && least.width() > all.width() - bar);
            tall = tall || (wide && least.height() > all.height() - bar);
            const QSize room(all.width() - (tall ? bar : 0), all.height() - (wide ? bar : 0));
            const QSize size = room.expandedTo(least);
            if (page->size() == size)
                break;
            page->resize(size);
        }
        ffitting = false;
    }
    // The control the page places (the part of it that has the focus lies where it puts it) in
    // view with its caption above it; of a control larger than the view, its top left. (The
    // scroll area's own way shows no more of an edit than the line of its cursor.)
    void showControl(QWidget* control)
    {
        QWidget* page = widget();
        while (control->parentWidget() && control->parentWidget() != page)
            control = control->parentWidget();
        const int margin = os ? os->gp(20) : 20;
        const QRect r(control->mapTo(page, QPoint(0, 0)), control->size());
        scrollTo(horizontalScrollBar(), r.left() - margin / 2, r.right() + margin / 2, viewport()->width());
        scrollTo(verticalScrollBar(), r.top() - margin, r.bottom() + margin / 2, viewport()->height());
    }
    static void scrollTo(QScrollBar* bar, int first, int last, int room)
    {
        int v = bar->value();
        if (last - first + 1 > room || first < v)
            v = first;
        else if (last >= v + room)
            v = last - room + 1;
        bar->setValue(v);   // held to the bar's range
    }

    bool ffitting = false;
};

} // namespace

QSize setUpLeastSize(const QWidget* page, const QRect& painted, const QWidget* stretched)
{
    QRect all = painted;
    for (QObject* o : page->children()) {
        const auto* c = qobject_cast<const QWidget*>(o);
        if (c && c != stretched && !c->isWindow() && !c->isHidden())
            all |= c->geometry();
    }
    if (stretched && !stretched->isHidden())
        all |= QRect(stretched->pos(), QSize(gp(50), stretched->height()));
    if (all.isEmpty())
        return QSize(0, 0);
    return QSize(all.right() + 1 + gp(4), all.bottom() + 1 + gp(4));
}

QWidget* setUpScrolled(QWidget* page)
{
    return page ? new TpageScroll(page) : nullptr;
}

QWidget* setUpPageIn(QWidget* holder)
{
    if (auto* s = qobject_cast<QScrollArea*>(holder); s && s->objectName() == QLatin1String("setUpPageScroll"))
        return s->widget();
    return holder;
}

// ---- the options page ----

TsetUp2::TsetUp2(QWidget* aowner)
    : widgets::TtabPage(aowner)
    , fouter(aowner)
{
    if (sunBase) {
        fdb = sunBase->userDB;
        ini = sunBase->ini;
    }
}

TsetUp2::~TsetUp2()
{
    freeStripAndPages(this);
}

void TsetUp2::buildPages()
{
    widgets::Ttabs* strip = tabs();
    if (!strip || genTab)
        return;
    genTab = strip->add(brivaneWord(QStringLiteral("General")));
    genP = new TsetUpGeneral(this);
    genP->setup = this;
    genTab->setPage(setUpScrolled(genP));
    mapTab = strip->add(brivaneWord(QStringLiteral("Map")));
    mapP = new TsetUpMap(this);
    mapP->setup = this;
    mapTab->setPage(setUpScrolled(mapP));
    skyTab = strip->add(brivaneWord(QStringLiteral("Sky view")));
    skyP = new TsetUpSky(this);
    skyTab->setPage(setUpScrolled(skyP));
    clockTab = strip->add(brivaneWord(QStringLiteral("Year clock")));
    clockP = new TsetUpClock(this);
    clockTab->setPage(setUpScrolled(clockP));
    saveTab = strip->add(brivaneWord(QStringLiteral("Screen saver")));
    saveP = new TsetUpSaver(this);
    saveTab->setPage(setUpScrolled(saveP));
    fheight = gp(600);
}

void TsetUp2::setDb(TliteDB* value)
{
    fdb = value;
    fdbHanded = true;
    if (clockP)
        clockP->showLocationsOnClock();
    if (locP)
        locP->setDb(value);
}

void TsetUp2::setMap(TsunMap* value)
{
    fmap = value;
    if (fmap)
        fmap->setUpWin = fouter;
    if (mapP)
        mapP->fmap = value;
    if (locP)
        locP->fmap = value;
}

void TsetUp2::reenter()
{
    if (skyP && sunBase && !skyP->showOption(sunBase->skyOption)) {
        // Not one of the orientations offered: the sun, and the settings say so too.
        sunBase->skyOption = -1;
        if (ini)
            ini->writeIniI(QStringLiteral("sky orientation"), -1);
    }
    if (genP)
        genP->reenter();
}

// ---- the outer container ----

TsetUpTabs::TsetUpTabs(QWidget* aowner, Tpages pages)
    : widgets::TtabPage(aowner)
{
    setObjectName(QStringLiteral("setUpTabs"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, widgets::qcolour(levelColour(1.5)));
    setPalette(pal);

    widgets::Ttabs* strip = tabs();
    optTab = strip->add(brivaneWord(QStringLiteral("Options")));
    locTab = strip->add(brivaneWord(QStringLiteral("Locations")));
    linguaTab = strip->add(brivaneWord(QStringLiteral("Language")));
    manualTab = strip->add(brivaneWord(QStringLiteral("The manual")));

    setup = new TsetUp2(this);
    optTab->setPage(setup);
    if (pages == Tpages::now)
        buildAllPages();

    exitBut = new widgets::Tbutton(this);
    exitBut->setCaption(brivaneWord(QStringLiteral("Quit")));
    returnBut = new widgets::Tbutton(this);
    returnBut->setCaption(brivaneWord(QStringLiteral("Return to display")));
    for (widgets::Tbutton* b : {exitBut, returnBut}) {
        b->autoSize = true;
        b->onClick = [this](QObject* sender) { buttonClick(sender); };
    }
    linguaTab->onNeedPage = [this](widgets::Ttab* t) { needPage(t); };
    manualTab->onNeedPage = [this](widgets::Ttab* t) { needPage(t); };
    withreturn = true;
    onResize = [this](QObject*) { layoutButtons(); };
}

TsetUpTabs::~TsetUpTabs()
{
    freeStripAndPages(this);
}

void TsetUpTabs::buildAllPages()
{
    locP = new TsetUpLoc(this);
    setup->locP = locP;
    setup->buildPages();
    locTab->setPage(setUpScrolled(locP));
}

void TsetUpTabs::makePages()
{
    if (locP || !setup)
        return;
    // Made after the start, the pages read the settings again: they hold what the clock state
    // took then, except the display a rotating wall display shows now, which stays.
    const int shown = sunBase ? sunBase->saverChoice : 0;
    buildAllPages();
    if (sunBase)
        sunBase->saverChoice = shown;
    // What the main window handed the options page before the pages were there.
    setup->setMap(setup->map());
    if (setup->dbHanded())
        setup->setDb(setup->db());
}

void TsetUpTabs::reenter()
{
    makePages();
    if (setup)
        setup->reenter();
}

void TsetUpTabs::setVisible(bool visible)
{
    // The pages are made before the set-up shows: controls made inside a page that already
    // shows, and that do not show themselves, would stay hidden.
    if (visible)
        makePages();
    widgets::TtabPage::setVisible(visible);
}

void TsetUpTabs::showEvent(QShowEvent* event)
{
    widgets::TtabPage::showEvent(event);
    // The window coming back from an icon shows the set-up again without entering it.
    if (!event->spontaneous())
        reenter();
}

int TsetUpTabs::naturalheight() const
{
    return (tabs() ? tabs()->tabHeight : 0) + (setup ? setup->Naturalheight() : 0);
}

QString TsetUpTabs::manualHome()
{
    return TsetUpGeneral::installFolder() + QStringLiteral("the manual/introduction.htm");
}

void TsetUpTabs::needPage(widgets::Ttab* tab)
{
    if (tab == linguaTab && !linP) {
        linP = new widgets::TlinguaPage(this);
        if (sunBase && sunBase->lingua) {
            linP->setTable(sunBase->lingua->lr);
            linP->lingua = sunBase->lingua;
        }
        linP->ini = sunBase ? sunBase->ini : nullptr;
        linP->setLanguage(sunBase && sunBase->ini
                              ? sunBase->ini->readIni(QStringLiteral("language"), QStringLiteral("English"))
                              : QStringLiteral("English"));
        tab->setPage(linP);
    } else if (tab == manualTab && !bc) {
        bc = new widgets::TBrowserControl(this);
        bc->setWithButtons(true);
        bc->init();
        tab->setPage(bc);
        QCoreApplication::processEvents();
        bc->setUrl(manualHome());
    }
}

void TsetUpTabs::layoutButtons()
{
    if (!exitBut || !returnBut)
        return;
    const int top = gp(1), h = gp(17);
    const int qw = exitBut->width();
    exitBut->setGeometry(width() - qw - gp(2), top, qw, h);
    const int rw = returnBut->width();
    returnBut->setGeometry(exitBut->x() - gp(2) - rw, top, rw, h);
    const bool modes = (isSaver || (sunBase && sunBase->isWall())) && !setupInDesktopProgram;
    exitBut->setVisible(modes);
    returnBut->setVisible(modes && withreturn);
    exitBut->raise();
    returnBut->raise();
}

void TsetUpTabs::buttonClick(QObject* sender)
{
    if (sender == returnBut) {
        if (setup && setup->onChangeSaver)
            setup->onChangeSaver(this);
        hide();
    } else if (sender == exitBut) {
        if (QWidget* w = window())
            w->close();
    }
}
