// The map, sky-view, year-clock and screen-saver option pages. Each page has one change handler
// for all its controls: it acts on the control that fired, sets the clock state and writes the
// setting at once.
#include "s_setup_options.h"

#include "clocklog.h"
#include "i_Edit_check.h"
#include "i_Edit_fields.h"
#include "i_Edit_lists.h"
#include "i_Edit_slider.h"
#include "i_Font.h"
#include "i_base.h"
#include "i_screensave.h"
#include "i_sqlite.h"
#include "s_Map.h"
#include "s_base.h"
#include "s_locations.h"
#include "s_setup.h"
#include "s_setup_loc.h"
#include "s_skyview.h"
#include "xsaverprefs.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

using widgets::TcheckBox;
using widgets::TcomboBox;
using widgets::Tedit;
using widgets::ToptionBox;
using widgets::Tslider;

namespace {

// Looks the term up in the given group's wording through os. Without os the term comes back as
// given, so every page can be built before the clock state exists.
QString word(const char* group, const char* term)
{
    const QString t = QString::fromLatin1(term);
    return os ? os->wd(QString::fromLatin1(group), t) : t;
}

// Every caption, check box text and note on these pages goes through group "brivane". The RSS
// captions use group "special" instead.
QString brivane(const char* term) { return word("brivane", term); }

// Scales a pixel count through os. Without os it is left as it is, so layout still gives sizes.
int gp(int pixels) { return os ? os->gp(pixels) : pixels; }

// The page colour is os's level colour for 1.5; without os it is the fixed value given here. Check
// boxes, sliders, option box and backgrounds all share it.
TColor controlColour() { return os ? os->levelcolour(1.5) : TColor(0xF0F0F0); }

// The store of every setting on these pages is the clock state's ini. Without sunBase it is
// nullptr, and the helpers below then read defaults and write nothing.
TliteIni* settings() { return sunBase ? sunBase->ini : nullptr; }

// The default is handed to the store along with the key. It is also the result when there is no
// store at all.
QString readSetting(const char* key, const char* def)
{
    TliteIni* ini = settings();
    return ini ? ini->readIni(QString::fromLatin1(key), QString::fromLatin1(def)) : QString::fromLatin1(def);
}

// The same for a whole number: def without a store.
int readNumber(const char* key, int def)
{
    TliteIni* ini = settings();
    return ini ? ini->readIniI(QString::fromLatin1(key), def) : def;
}

// onlyYes is true only for a stored "yes", so a missing key reads as off. allButNo is false only
// for a stored "no", so a missing key or any other text reads as on. Example: stored "Yes" gives
// onlyYes false (the comparison is exact) and allButNo true.
bool onlyYes(const char* key) { return readSetting(key, "no") == QLatin1String("yes"); }
bool allButNo(const char* key) { return readSetting(key, "yes") != QLatin1String("no"); }

// Returns false both when there is no store and when the store refuses the write.
bool writeSetting(const char* key, const QString& value)
{
    TliteIni* ini = settings();
    return ini && ini->writeIni(QString::fromLatin1(key), value);
}

// Without a store nothing is written and nothing is reported.
void writeNumber(const char* key, int value)
{
    if (TliteIni* ini = settings())
        ini->writeIniI(QString::fromLatin1(key), value);
}

// onClick is attached last, so setting the starting state cannot call the page's handler.
TcheckBox* checkBox(QWidget* owner, const char* caption, bool checked, const widgets::TNotifyEvent& onClick)
{
    auto* b = new TcheckBox(owner);
    b->setCaption(brivane(caption));
    b->setColour(controlColour());
    b->setChecked(checked);
    b->onClick = onClick;
    return b;
}

// A 0 to 100 percent slider. As with checkBox, the handler is attached only after the starting
// position is set.
Tslider* percentSlider(QWidget* owner, double position, const widgets::TNotifyEvent& onChange)
{
    auto* s = new Tslider(owner);
    s->min = 0;
    s->max = 100;
    s->units = QStringLiteral("%");
    s->setColour(controlColour());
    s->setPosition(position);
    s->onChange = onChange;
    return s;
}

// The page's background and the font its captions are drawn in.
void beginCaptions(QPainter& p, QWidget* page)
{
    p.fillRect(page->rect(), widgets::qcolour(controlColour()));
    if (os)
        p.setFont(makeFont(os->fontname(), os->fontsize()));
    p.setPen(Qt::black);
}

// Draws nothing without fontMan: the control then simply has no caption.
void captionAbove(QPainter& p, const QWidget* control, const QString& caption)
{
    if (fontMan)
        fontMan->CaptionT(&p, control, caption);
}

} // namespace

// ---------------------------------------------------------------- map

TsetUpMap::TsetUpMap(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
    // The store is kept in ini for makeRssEdits. Each box starts from its stored setting, except
    // justMapBox, which starts from the clock state.
    ini = settings();
    // One handler for every control: change() tells them apart by sender.
    const widgets::TNotifyEvent handler = [this](QObject* sender) { change(sender); };

    // Boxes read with onlyYes start off when their key is missing; those read with allButNo start
    // on.
    centreBox = checkBox(this, "Centre map on home location", onlyYes("centre on home"), handler);
    withDateBox = checkBox(this, "Show date for each location", onlyYes("show location date"), handler);
    centreLabelsBox = checkBox(this, "Centre align the labels of locations", onlyYes("centre align labels"), handler);
    sunMoonBox = checkBox(this, "Show sun and moon on map", allButNo("show sun and moon"), handler);
    qiblahBox = checkBox(this, "Show Qiblah on the globe", allButNo("show qiblah"), handler);
    latLongBox = checkBox(this, "Show Latitude and Longitude lines", allButNo("show grid lines"), handler);
    llIntensityBox = percentSlider(this, readNumber("grid line intensity", 22), handler);
    justMapBox = checkBox(this, "Just map on map page", sunBase && sunBase->justMap, handler);
    milesBox = checkBox(this, "Use miles for distances", onlyYes("use miles"), handler);
    miniclockBox = checkBox(this, "Show mini-clocks at bottom of map", onlyYes("with mini clocks"), handler);
    tzIntensityBox = percentSlider(this, readNumber("time zone intensity", 0), handler);
    cloudBox = checkBox(this, "Show clouds (subject to availability)", onlyYes("show clouds"), handler);
    // The grid intensity only matters while grid lines are drawn; change() keeps this in step when
    // the box is clicked.
    llIntensityBox->setEnabled(latLongBox->checked());
    // No page sets the image address: without one the box would do nothing.
    cloudAddressSet = !readSetting("cloud url", "").trimmed().isEmpty();
    cloudBox->setEnabled(cloudAddressSet);

    // The clock state takes the stored values now, so the map draws them before any box is
    // touched. The two intensities are read from the store again rather than from the sliders.
    if (sunBase) {
        sunBase->wantclouds = cloudBox->checked();
        sunBase->showSunAndMoon = sunMoonBox->checked();
        sunBase->useMiles = milesBox->checked();
        sunBase->showQiblah = qiblahBox->checked();
        sunBase->TZopacity = readNumber("time zone intensity", 0);
        sunBase->showLatLong = latLongBox->checked();
        sunBase->LLintensity = readNumber("grid line intensity", 22);
        sunBase->withRSS = onlyYes("with rss");
    }
    // The RSS edits exist only when "with rss" is exactly "yes". Every later use checks rssEdit or
    // rssTimeEdit for nullptr.
    if (sunBase && sunBase->withRSS)
        makeRssEdits();
}

// Reached only with sunBase set, as the constructor checks it first.
void TsetUpMap::makeRssEdits()
{
    const widgets::TNotifyEvent handler = [this](QObject* sender) { change(sender); };
    // Without a store, the default address becomes both the state's address and the edit's text.
    sunBase->RSSurl = ini ? ini->readIni(QStringLiteral("rss url"), TsunBase::defaultRSSurl()) : TsunBase::defaultRSSurl();
    rssEdit = new Tedit(this);
    rssEdit->setText(sunBase->RSSurl);
    rssEdit->onChange = handler;
    rssTimeEdit = new Tedit(this);
    rssTimeEdit->leftCaption = word("special", "RSS reload interval");
    rssTimeEdit->rightCaption = word("special", "minutes");
    rssTimeEdit->setText(readSetting("rss reload interval", "1"));
    rssTimeEdit->onChange = handler;
    // The base control shows itself when made: what comes after it in the page must show too.
    rssEdit->show();
    rssTimeEdit->show();
}

// Two lines drawn under the cloud box while an image address is set.
QStringList TsetUpMap::cloudCredits()
{
    return {brivane("The cloud layer is dependent on NASA, The University of Dundee, and XPlanet,"),
            brivane("so the quality and the continuing availability of the service is beyond our control.")};
}

QString TsetUpMap::cloudAddressHint()
{
    return brivane("No cloud image address: it is set as \"cloud url\" in table \"ini\" of user.db (see the manual).");
}

// The credits when an address is set, else the single hint line. paintEvent and minimumSizeHint
// both take it, so they draw and measure the same lines.
QStringList TsetUpMap::cloudNote() const
{
    return cloudAddressSet ? cloudCredits() : QStringList{cloudAddressHint()};
}

void TsetUpMap::resizeEvent(QResizeEvent* event)
{
    widgets::TCustomControl::resizeEvent(event);
    // One column at x = gp(4), each control gp(150) wide and gp(18) high. With gp leaving pixels
    // as they are, the boxes sit at y 4 to 104, the grid slider at 140, just-map at 160, miles at
    // 180, mini-clocks at 200, the time-zone slider at 236 and clouds at 272. The gp(36) steps
    // before each slider leave the room paintEvent uses for its caption.
    const int x = gp(4), w = gp(150), h = gp(18);
    auto place = [&](QWidget* c, int y) { c->setGeometry(x, y, w, h); };
    place(centreBox, gp(4));
    place(withDateBox, gp(24));
    place(centreLabelsBox, gp(44));
    place(sunMoonBox, gp(64));
    place(qiblahBox, gp(84));
    place(latLongBox, gp(104));
    place(llIntensityBox, latLongBox->y() + gp(36));
    int y = llIntensityBox->y() + gp(20);
    place(justMapBox, y);
    place(milesBox, y + gp(20));
    y += gp(40);
    place(miniclockBox, y);
    place(tzIntensityBox, y + gp(36));
    place(cloudBox, y + gp(72));
    if (rssEdit) {
        // The boxes size themselves to their captions: the edits stand clear of the widest
        // one beside them. (Its natural width: a box not yet shown keeps the width just set
        // until it is.)
        int right = x + w;
        for (TcheckBox* c : {centreBox, withDateBox, centreLabelsBox, sunMoonBox})
            right = std::max(right, c->x() + c->NaturalWidth() + gp(8));
        rssEdit->setGeometry(right, gp(20), std::max(gp(50), width() - right - gp(4)), gp(20));
        // measured in the font paintEvent draws it in
        const int labelWidth =
            fontMan && os ? fontMan->TextWidth(os->fontname(), os->fontsize(), rssTimeEdit->leftCaption) : 0;
        // The interval edit sits right of its left caption: gp(96) past right, or the caption's
        // width plus gp(12) when that is more.
        rssTimeEdit->setGeometry(right + std::max(gp(96), labelWidth + gp(12)), gp(44), gp(50), gp(20));
    }
}

// The notes rectangle holds one line per note, gp(14) in, the first gp(20) under the cloud box and
// each next one gp(14) lower. It goes to setUpLeastSize with rssEdit, which is nullptr without the
// RSS edits.
QSize TsetUpMap::minimumSizeHint() const
{
    // the cloud notes under their box, as paintEvent writes them
    QRect notes;
    if (os) {
        const QFontMetrics fm(makeFont(os->fontname(), os->fontsize()));
        const QStringList note = cloudNote();
        for (int i = 0; i < note.size(); ++i)
            notes |= QRect(gp(14), cloudBox->y() + gp(20 + 14 * i), fm.horizontalAdvance(note.at(i)), fm.height());
    }
    return setUpLeastSize(this, notes, rssEdit);
}

// The sliders, the RSS edits and the cloud notes get their text only from here, in the places
// minimumSizeHint measures.
void TsetUpMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    beginCaptions(p, this);
    captionAbove(p, llIntensityBox, brivane("Lat/long lines intensity"));
    captionAbove(p, tzIntensityBox, brivane("Time Zone intensity"));
    if (rssEdit && fontMan) {
        captionAbove(p, rssEdit, word("special", "RSS address"));
        fontMan->CaptionL(&p, rssTimeEdit, rssTimeEdit->leftCaption);
        fontMan->CaptionR(&p, rssTimeEdit, rssTimeEdit->rightCaption);
    }
    if (fontMan) {
        const QStringList note = cloudNote();
        for (int i = 0; i < note.size(); ++i)
            fontMan->TopTextOut(&p, gp(14), cloudBox->y() + gp(20 + 14 * i), note.at(i));
    }
}

// Each check box is stored first; when storeBox fails, most branches return before the clock state
// changes, so state and store agree. The miles box just leaves the state unchanged. The mini-clock
// box changes no state here.
void TsetUpMap::change(QObject* sender)
{
    if (!sunBase)
        return;
    auto box = [sender](TcheckBox* b) { return sender == b; };
    // The composed map keeps its stages until told: these options change what they drew.
    auto recompose = [] { sunBase->preparedStep = 0; };
    // Label options go to both the map's places and the places page's list (when set-up has one),
    // so whichever list is drawn next shows them.
    Tlocations* lists[2] = {sunBase->locations(), setup && setup->locP ? setup->locP->loc : nullptr};

    if (box(centreBox)) {
        if (!storeBox(settings(), centreBox, "centre on home"))
            return;
        if (fmap)
            fmap->centreOnHome = centreBox->checked();
    } else if (box(withDateBox)) {
        if (!storeBox(settings(), withDateBox, "show location date"))
            return;
        for (Tlocations* l : lists)
            if (l)
                l->showdate = withDateBox->checked();
        // The places page's single-line box is for a selected place without a date.
        if (TsetUpLoc* lp = setup ? setup->locP : nullptr; lp && lp->singleBox && lp->locBox)
            lp->singleBox->setEnabled(!withDateBox->checked() && !lp->locBox->selectedItems().isEmpty());
    } else if (box(centreLabelsBox)) {
        if (!storeBox(settings(), centreLabelsBox, "centre align labels"))
            return;
        for (Tlocations* l : lists)
            if (l)
                l->centreAligned = centreLabelsBox->checked();
    } else if (box(sunMoonBox)) {
        if (!storeBox(settings(), sunMoonBox, "show sun and moon"))
            return;
        sunBase->showSunAndMoon = sunMoonBox->checked();
        recompose();
    } else if (box(qiblahBox)) {
        if (!storeBox(settings(), qiblahBox, "show qiblah"))
            return;
        sunBase->showQiblah = qiblahBox->checked();
    } else if (box(latLongBox)) {
        if (!storeBox(settings(), latLongBox, "show grid lines"))
            return;
        sunBase->showLatLong = latLongBox->checked();
        // The slider follows the box as in the constructor; update() repaints the page's captions.
        llIntensityBox->setEnabled(sunBase->showLatLong);
        recompose();
        update();
    } else if (sender == llIntensityBox) {
        // The state takes the rounded position at once. writeSliderStep gets the slider,
        // sliderRefused and that same value to store under the key.
        sunBase->LLintensity = roundEven(llIntensityBox->position());
        writeSliderStep(settings(), llIntensityBox, sliderRefused, QStringLiteral("grid line intensity"),
                        sunBase->LLintensity);
        recompose();
    } else if (box(justMapBox)) {
        if (!storeBox(settings(), justMapBox, "just map"))
            return;
        sunBase->justMap = justMapBox->checked();
        // Just-map is kept in the state and store, and needsRestart is raised for set-up to act
        // on.
        if (setup)
            setup->needsRestart = true;
    } else if (box(milesBox)) {
        if (storeBox(settings(), milesBox, "use miles"))
            sunBase->useMiles = milesBox->checked();
    } else if (box(miniclockBox)) {
        storeBox(settings(), miniclockBox, "with mini clocks");
    } else if (sender == tzIntensityBox) {
        sunBase->TZopacity = roundEven(tzIntensityBox->position());
        writeSliderStep(settings(), tzIntensityBox, sliderRefused, QStringLiteral("time zone intensity"),
                        sunBase->TZopacity);
        recompose();
    } else if (box(cloudBox)) {
        if (!storeBox(settings(), cloudBox, "show clouds"))
            return;
        // The cloud choice also raises needsRestart after the state takes it.
        sunBase->wantclouds = cloudBox->checked();
        if (setup)
            setup->needsRestart = true;
    } else if (rssEdit && sender == rssEdit) {
        // Every change of the text goes to the state and the store at once; a failed write is not
        // reported.
        sunBase->RSSurl = rssEdit->text();
        writeSetting("rss url", sunBase->RSSurl);
    } else if (rssTimeEdit && sender == rssTimeEdit) {
        // A text that is no number (an empty one on the way to another) leaves the last number.
        double minutes = 0;
        // Without os nothing is written. A parsed number is stored with up to 15 significant
        // digits: 12.5 is written as "12.5".
        if (os && os->StrToDouble(rssTimeEdit->text(), minutes))
            writeSetting("rss reload interval", QString::number(minutes, 'g', 15));
    }
}

// ---------------------------------------------------------------- sky

TsetUpSky::TsetUpSky(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
    const widgets::TNotifyEvent handler = [this](QObject* sender) { change(sender); };
    skyBox = new TcomboBox(this);
    skyBox->onClick = handler;
    // Shown here because, unlike the helpers' controls, nothing else shows it.
    skyBox->show();   // on a page that may already show
    if (sunBase) {
        // -1 when no orientation is stored; showOption then falls back to the first entry while
        // the state keeps -1.
        sunBase->nightBackgroundIntensity = readNumber("night sky intensity", 100);
        sunBase->skyOption = readNumber("sky orientation", -1);
    }
    // The slider starts at the state's intensity, or 100 without sunBase.
    nightIntensityBox = percentSlider(this, sunBase ? sunBase->nightBackgroundIntensity : 100, handler);
    fill();
}

void TsetUpSky::fill()
{
    // Filled once; the later calls from resizeEvent return here.
    if (skyBox->count() > 0)
        return;
    skyBox->setMaxVisibleItems(10);
    // Each entry's id is the orientation itself, so selId in change() gives the value stored.
    for (int id : TskyView::orientations)
        skyBox->add(TsunBase::SkyOptionName(id), id);
    // An orientation not offered shows as the first; the clock state and the settings keep it
    // (the sky page faces it) until set-up is entered (TsetUp2::reenter).
    if (sunBase)
        showOption(sunBase->skyOption);
}

// Selects the entry with that id and returns true. Otherwise it selects the first entry (none in
// an empty box) and returns false. Example: id -1 with ten entries selects index 0.
bool TsetUpSky::showOption(int id)
{
    for (int i = 0; i < skyBox->count(); ++i) {
        if (skyBox->getID(i) == id) {
            skyBox->setCurrentIndex(i);
            return true;
        }
    }
    skyBox->setCurrentIndex(skyBox->count() > 0 ? 0 : -1);
    return false;
}

QSize TsetUpSky::minimumSizeHint() const { return setUpLeastSize(this); }

void TsetUpSky::resizeEvent(QResizeEvent* event)
{
    // Each layout brings the slider and the combo back to the clock state, so values changed
    // elsewhere show again.
    widgets::TCustomControl::resizeEvent(event);
    if (sunBase)
        nightIntensityBox->setPosition(sunBase->nightBackgroundIntensity);
    skyBox->setGeometry(gp(4), gp(20), gp(200), gp(20));
    nightIntensityBox->setGeometry(gp(4), gp(64), gp(200), gp(18));
    fill();
    if (sunBase)
        showOption(sunBase->skyOption);
}

void TsetUpSky::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    beginCaptions(p, this);
    captionAbove(p, skyBox, brivane("Orientation of the sky view"));
    captionAbove(p, nightIntensityBox, brivane("Night sky intensity"));
}

void TsetUpSky::change(QObject* sender)
{
    if (!sunBase)
        return;
    // With no entry chosen (index -1) nothing is written.
    if (sender == skyBox && skyBox->currentIndex() >= 0) {
        sunBase->skyOption = skyBox->selId();
        writeNumber("sky orientation", sunBase->skyOption);
    } else if (sender == nightIntensityBox) {
        sunBase->nightBackgroundIntensity = roundEven(nightIntensityBox->position());
        writeSliderStep(settings(), nightIntensityBox, sliderRefused, QStringLiteral("night sky intensity"),
                        sunBase->nightBackgroundIntensity);
    }
}

// ---------------------------------------------------------------- year clock

TsetUpClock::TsetUpClock(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
    // The state takes the stored setting first, and the box starts from it. Without sunBase the
    // box starts checked, matching allButNo's default.
    if (sunBase)
        sunBase->locationsOnClock = allButNo("locations on year clock");
    yearLocBox = checkBox(this, "Show locations around year clock", sunBase ? sunBase->locationsOnClock : true,
                          [this](QObject* sender) { change(sender); });
    // The background comes from the palette rather than a paintEvent, because this page draws no
    // captions.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, widgets::qcolour(controlColour()));
    setPalette(pal);
}

// Makes the box show the state again; each resize calls it.
void TsetUpClock::showLocationsOnClock()
{
    if (sunBase)
        yearLocBox->setChecked(sunBase->locationsOnClock);
}

QSize TsetUpClock::minimumSizeHint() const { return setUpLeastSize(this); }

void TsetUpClock::resizeEvent(QResizeEvent* event)
{
    widgets::TCustomControl::resizeEvent(event);
    showLocationsOnClock();
    yearLocBox->setGeometry(gp(4), gp(4), yearLocBox->NaturalWidth(), gp(18));
}

void TsetUpClock::change(QObject* sender)
{
    if (sender != yearLocBox || !sunBase)
        return;
    // The state changes only when the setting was stored.
    if (storeBox(settings(), yearLocBox, "locations on year clock"))
        sunBase->locationsOnClock = yearLocBox->checked();
}

// ---------------------------------------------------------------- screen saver

TsetUpSaver::TsetUpSaver(QWidget* aowner)
    : widgets::TCustomControl(aowner)
{
    const widgets::TNotifyEvent handler = [this](QObject* sender) { change(sender); };
    optBox = new ToptionBox(this);
    optBox->colour = controlColour();
    optBox->onClick = handler;
    intervalBox = new TcomboBox(this);
    intervalBox->onClick = handler;
    intervalBox->show();   // on a page that may already show
    saverBut = new widgets::Tbutton(this);
    saverBut->minwidth = gp(150);
    saverBut->setCaption(brivane("Set as screen saver"));
    saverBut->onClick = handler;
    moveBox = checkBox(this, "Clear on move or key press", onlyYes("quit on move"), handler);

    // The desktop program's set-up offers the clock beside it, not itself.
    saverFilename = setupInDesktopProgram ? QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel")
                                          : QCoreApplication::applicationFilePath();
    // The button shows only while the saver settings file has no entry for saverFilename, as
    // stateOf reports it absent.
    saverBut->setVisible(saverOffered());

    // readSettings runs before fill, because fill takes the rotation, interval and choice from the
    // state.
    readSettings();
    fill();
}

void TsetUpSaver::readSettings()
{
    if (!sunBase)
        return;
    // As the clock state reads it: a rotation needs at least a minute.
    sunBase->rotateInterval = std::max(1, readNumber("rotate interval", 1));
    // A stored 3 turns rotation on. saverChoice keeps the 3 here, whereas change() sets it to 0
    // for the same choice.
    sunBase->saverChoice = readNumber("saver option", 0);
    sunBase->rotateDisplay = sunBase->saverChoice == 3;
    sunBase->quitOnMove = onlyYes("quit on move");
}

bool TsetUpSaver::saverOffered() const
{
    return xsaverprefs::stateOf(xsaverprefs::settingsFile(), saverFilename) == xsaverprefs::Tstate::absent;
}

void TsetUpSaver::fill()
{
    if (optBox->count() == 0) {
        // The four entries sit at indexes 0 to 3, which are the values stored as "saver option".
        for (const char* s : {"World map", "Sky view", "Year clock", "Rotate displays"})
            optBox->add(brivane(s));
        intervalBox->setMaxVisibleItems(10);
        // Interval entries carry ids 1 to 10 at indexes 0 to 9, so index = minutes - 1. Example:
        // rotateInterval 5 selects index 4; a stored 12 gives 11, outside the list, so -1.
        intervalBox->add(QStringLiteral("1 ") + brivane("minute"), 1);
        for (int n = 2; n <= 10; ++n)
            intervalBox->add(QString::number(n) + QLatin1Char(' ') + brivane("minutes"), n);
        // A stored interval beyond the list selects nothing; the rotation still uses it.
        const int i = sunBase ? sunBase->rotateInterval - 1 : 0;
        intervalBox->setCurrentIndex(i >= 0 && i < intervalBox->count() ? i : -1);
    }
    if (sunBase) {
        // Either form of rotation selects the fourth option: rotateDisplay set by change() with
        // saverChoice 0, or saverChoice 3 as readSettings leaves it.
        const bool rotating = sunBase->rotateDisplay || sunBase->saverChoice == 3;
        optBox->setItemIndex(rotating ? 3 : sunBase->saverChoice);
        intervalBox->setEnabled(sunBase->rotateDisplay);
    }
}

QSize TsetUpSaver::minimumSizeHint() const { return setUpLeastSize(this); }

void TsetUpSaver::resizeEvent(QResizeEvent* event)
{
    widgets::TCustomControl::resizeEvent(event);
    fill();
    const int x = gp(4);
    optBox->setGeometry(x, gp(20), gp(150), optBox->NaturalHeight());
    // The interval box goes gp(20) below the option box's last pixel, which leaves room for its
    // caption. The button keeps its own width.
    intervalBox->setGeometry(x, optBox->geometry().bottom() + 1 + gp(20), gp(150), gp(20));
    saverBut->setGeometry(x, intervalBox->y() + gp(24), saverBut->width(), gp(20));
    moveBox->setGeometry(x, saverBut->y() + gp(24), gp(150), gp(18));
}

void TsetUpSaver::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    beginCaptions(p, this);
    captionAbove(p, optBox, brivane("Saver and wall clock option"));
    captionAbove(p, intervalBox, brivane("Rotation interval"));
}

void TsetUpSaver::change(QObject* sender)
{
    if (!sunBase)
        return;
    if (sender == optBox) {
        const int i = optBox->itemIndex();
        if (i < 0 || i > 3) {
            fill();   // released off the items: the choice stays
            return;
        }
        sunBase->rotateDisplay = i == 3;
        // Rotation is held as rotateDisplay with saverChoice 0, but the store gets 3; readSettings
        // turns that back into rotation.
        sunBase->saverChoice = i == 3 ? 0 : i;
        writeNumber("saver option", i);
        intervalBox->setEnabled(sunBase->rotateDisplay);
        update();
    } else if (sender == intervalBox && intervalBox->currentIndex() >= 0) {
        sunBase->rotateInterval = intervalBox->currentIndex() + 1;
        writeNumber("rotate interval", sunBase->rotateInterval);
    } else if (sender == saverBut) {
        QString why;
        // The settings file is changed first. If that fails nothing else is tried, and the button
        // stays for another attempt.
        if (!xsaverprefs::addToFile(xsaverprefs::settingsFile(), saverFilename, &why)) {
            qCWarning(lcClock) << "the clock could not be made the screen saver:" << why;
            return;
        }
        // A failure here is only logged: the file change stands and the button is still hidden.
        if (!setScreenSaver(saverFilename))
            qCWarning(lcClock) << "the screen saver choice could not be kept in the per-user store";
        saverBut->hide();
    } else if (sender == moveBox) {
        // The state takes the box only when the setting was stored.
        if (storeBox(settings(), moveBox, "quit on move"))
            sunBase->quitOnMove = moveBox->checked();
    }
}
