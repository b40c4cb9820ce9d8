// The colour picker and colour files.
#include "i_Edit_colour.h"
#include "i_Edit_check.h"
#include "i_Edit_fields.h"
#include "i_Edit_slider.h"
#include "i_base.h"
#include "i_dismiss.h"
#include "i_gradient.h"
#include "i_message.h"
#include "i_sqlite.h"
#include "i_style.h"
#include "widgetslog.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace widgets {

namespace {

const QString coloursTable = QStringLiteral("colours");

// Passes the term through os->wd under "styles" when os exists; otherwise returns it unchanged.
QString wdStyles(const QString& term)
{
    return os ? os->wd(QStringLiteral("styles"), term) : term;
}

// The condition on a colour's name: the name as a quoted SQL value, whatever quotes it holds.
QString nameIs(const QString& name)
{
    return QStringLiteral("`name` = ") + TsqlBase::q(name);
}

// Every colourFile function opens through here. The colours table is created with its five fields
// whenever it is missing, so reads never meet a file without it. An empty filename, an open
// failure or a failed table creation all return false.
bool openFile(TliteDB& db, const QString& filename)
{
    if (filename.isEmpty())
        return false;
    if (!db.open(filename, TliteOpen::normal))
        return false;
    if (!db.tableExists(coloursTable)) {
        db.startTable(coloursTable);
        db.addField(QStringLiteral("name"), 1);
        db.addField(QStringLiteral("red"), 3);
        db.addField(QStringLiteral("green"), 3);
        db.addField(QStringLiteral("blue"), 3);
        db.addField(QStringLiteral("tint"), 3);
        if (db.finishTable() < 0)
            return false;
    }
    return true;
}

// Copies the current row's named fields into a TsavedColour.
TsavedColour rowOf(TliteRead& lr)
{
    TsavedColour c;
    c.name = lr.getnamed(QStringLiteral("name"))->s();
    c.red = lr.getnamed(QStringLiteral("red"))->i();
    c.green = lr.getnamed(QStringLiteral("green"))->i();
    c.blue = lr.getnamed(QStringLiteral("blue"))->i();
    c.tint = lr.getnamed(QStringLiteral("tint"))->i();
    return c;
}

} // namespace

// ---- colour files ----

bool colourFile::create(const QString& filename)
{
    TliteDB db;
    return openFile(db, filename);
}

bool colourFile::save(const QString& filename, const TsavedColour& c)
{
    // Nameless colours are refused; list drops nameless rows, so one would be saved but never
    // listed.
    if (c.name.isEmpty())
        return false;
    TliteDB db;
    if (!openFile(db, filename))
        return false;
    TliteRead lr(&db, coloursTable);
    // The existence check runs before the update starts, so an existing name gets its row updated
    // rather than a second row. Saving under a taken name overwrites that colour's values and
    // tint.
    const bool exists = lr.exists(nameIs(c.name));
    if (!db.beginUpdate())
        return false;
    // Clears values left from the existence query before the new ones are set.
    lr.clearvalues();
    lr.getnamed(QStringLiteral("name"))->setS(c.name);
    lr.getnamed(QStringLiteral("red"))->setI(c.red);
    lr.getnamed(QStringLiteral("green"))->setI(c.green);
    lr.getnamed(QStringLiteral("blue"))->setI(c.blue);
    lr.getnamed(QStringLiteral("tint"))->setI(c.tint);
    if (exists)
        lr.update(nameIs(c.name));
    else
        lr.insertNew();
    return db.endUpdate();
}

bool colourFile::load(const QString& filename, const QString& name, TsavedColour& c)
{
    // load, list and remove first require the file to exist, so a read never creates a colour file
    // as a side effect of openFile.
    if (!QFileInfo(filename).isFile())
        return false;
    TliteDB db;
    if (!openFile(db, filename))
        return false;
    TliteRead lr(&db, coloursTable);
    if (!lr.getRow(nameIs(name), false))
        return false;
    c = rowOf(lr);
    lr.finishRead();
    return true;
}

std::vector<TsavedColour> colourFile::list(const QString& filename)
{
    std::vector<TsavedColour> rows;
    if (!QFileInfo(filename).isFile())
        return rows;
    TliteDB db;
    if (!openFile(db, filename))
        return rows;
    TliteRead lr(&db, coloursTable);
    if (lr.StartRead())
        while (lr.nextRow()) {
            TsavedColour c = rowOf(lr);
            // Rows with empty names are skipped.
            if (!c.name.isEmpty())
                rows.push_back(c);
        }
    lr.finishRead();
    return rows;
}

bool colourFile::remove(const QString& filename, const QString& name)
{
    TliteDB db;
    if (!QFileInfo(filename).isFile() || !openFile(db, filename))
        return false;
    return db.Delete(coloursTable, nameIs(name));
}

// ---- palette ----

int paletteLevel(int k)
{
    // Maps level 0 to 4 onto a channel value: 0, 64, 128, 192, and 256 clamped to 255.
    return std::min(255, 64 * k);
}

TColor paletteColour(int column, int row)
{
    // The 25×5 palette: the row sets red, column / 5 sets green and column % 5 sets blue. Column
    // 13, row 2 gives red 128, green 128, blue 192.
    return RGB(paletteLevel(row), paletteLevel(column / 5), paletteLevel(column % 5));
}

// Inverse of paletteColour. It fails for -1 (no colour) and for any channel that is neither 255
// nor a multiple of 64. On failure column stays -1, which draw treats as no spot. RGB(128,255,64)
// gives levels 2, 4, 1: row 2, column 21.
bool paletteSpot(TColor colour, int& column, int& row)
{
    column = -1;
    row = 5;
    if (colour < 0)
        return false;
    const int ch[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    int level[3];
    for (int i = 0; i < 3; ++i) {
        if (ch[i] == 255)
            level[i] = 4;   // 255 stands for 256
        else if ((ch[i] & 63) == 0)
            level[i] = ch[i] / 64;
        else
            return false;
    }
    row = level[0];
    column = level[1] * 5 + level[2];
    return true;
}

// ---- TopenColourButton ----

// The name list's default runner is in i_Edit_filedialog.cpp (it needs the pop-up dialogue).
QString runColourNameList(TopenColourButton* sender, const std::vector<TsavedColour>& rows);

TopenColourButton::TopenColourButton(QWidget* aowner, const QString& agroup)
    : TopenFileButton(aowner, agroup, 130, TtypeSet{130})
{
    // onPreResult makes nameStep run before the button delivers its result, so colourName is
    // chosen by then.
    wantOverwritePrompt = false;
    onPreResult = [this](QObject*) { nameStep(); };
    runNameList = runColourNameList;
}

TopenColourButton* TopenColourButton::createAsSave(QWidget* aowner, const QString& agroup)
{
    auto* b = new TopenColourButton(aowner, agroup);
    b->issave = true;
    b->option = 8;
    return b;
}

// Creates the file if it is missing. A failed creation is only logged, and the name list still
// runs on the empty list.
void TopenColourButton::nameStep()
{
    const QString f = filename();
    if (!QFileInfo(f).exists() && !colourFile::create(f))
        qCWarning(lcWidgets).noquote() << "The colour file" << f << "could not be made";
    if (!colourName.isEmpty())
        return;
    const std::vector<TsavedColour> rows = colourFile::list(f);
    // The name list may run a dialogue during which the button can be deleted; the QPointer tells
    // whether this is still valid afterwards.
    QPointer<TopenColourButton> self(this);
    const QString chosen = runNameList ? runNameList(this, rows) : QString();
    if (!self)
        return;
    colourName = chosen;
    // Clearing the filename after a cancel means the result handler receives no file.
    if (chosen.isEmpty())
        setFilename(QString());   // cancelled: nothing is delivered
}

// ---- TcolourPick ----

// Marks the dialogue as changed (i_Edit_filedialog.cpp).
void dialogueSetChanged(TpopDialogue* pd);

TcolourPick::TcolourPick(QWidget* aowner) : TCustomControl(aowner)
{
    setAutoFillBackground(false);
    resize(uiPx(560), uiPx(208));
    buildPalette();
    grad = std::make_unique<Tgradient>();
    const TColor bars[4] = {clRed, clLime, clBlue, clBlack};
    for (int i = 0; i < 4; ++i) {
        // Sliders 0 to 2 are red, green and blue in percent, and slider 3 is intensity. Each
        // reports to changed with itself as sender, and changed tells them apart by pointer.
        auto* s = new Tslider(this);
        s->units = QStringLiteral("%");
        s->format = 2;
        s->min = 0;
        s->max = 100;
        s->setGeometry(uiPx(368), uiPx(24) + i * uiPx(36), uiPx(180), uiPx(16));
        s->barcolour = bars[i];
        s->onChange = [this](QObject* sender) { changed(sender); };
        sliders.push_back(s);
    }
    loadBut = new TopenColourButton(this, QStringLiteral("colours"));
    loadBut->setCaption(wdStyles(QStringLiteral("Load saved colour")));
    saveBut = TopenColourButton::createAsSave(this, QStringLiteral("colours"));
    saveBut->setCaption(wdStyles(QStringLiteral("Save colour to file")));
    const int bw = std::max(loadBut->captionWidth(), saveBut->captionWidth());
    for (TopenColourButton* b : {loadBut, saveBut}) {
        b->autoSize = false;
        b->onResult = [this](QObject* sender) { changed(sender); };
    }
    loadBut->setGeometry(uiPx(4), uiPx(160), bw, uiPx(20));
    saveBut->setGeometry(uiPx(4), uiPx(182), bw, uiPx(20));
    box = new TcheckBox(this);
    box->setCaption(wdStyles(QStringLiteral("No colour")));
    // Its natural width (at most gp(120)), so that at large magnifications it leaves the swatch's
    // values alone.
    box->setGeometry(uiPx(190), uiPx(182), uiPx(120), uiPx(20));
    if (box->NaturalWidth() < uiPx(120)) {
        box->setAutosize(false);
        box->setGeometry(uiPx(190), uiPx(182), box->NaturalWidth() + uiPx(4), uiPx(20));
    }
    box->setColour(clWhite);
    box->onClick = [this](QObject* sender) { changed(sender); };
    setMouseTracking(true);
    // This must come after the sliders, buttons and box exist, because setColour reaches all of
    // them through setNoColour.
    setColour(0);
    if (!dismissMan)
        dismissMan = new TdismissMan();
}

TcolourPick::~TcolourPick() = default;

void TcolourPick::buildPalette()
{
    const int W = uiPx(354), H = uiPx(152);
    palette = QImage(W, H, QImage::Format_RGB32);
    QPainter c(&palette);
    for (int col = 0; col < 25; ++col)
        for (int row = 0; row < 5; ++row) {
            // Cell edges are rounded from fractional positions so the 25 columns tile the width
            // without gaps. With W 354, column 1 spans pixels 14 to 27.
            const QRect cell(QPoint(roundEven(col * W / 25.0), roundEven(row * H / 5.0)),
                             QPoint(roundEven((col + 1) * W / 25.0) - 1, roundEven((row + 1) * H / 5.0) - 1));
            c.fillRect(cell, qcolour(paletteColour(col, row)));
        }
}

void TcolourPick::setColour(int value)
{
    // suppress makes changed ignore the slider callbacks that setPosition triggers, which would
    // otherwise call setColour again.
    suppress = true;
    try {
        fcolour = value;
        // -1 means no colour.
        setNoColour(value == -1);
        const int ch[3] = {GetRValue(value), GetGValue(value), GetBValue(value)};
        for (int i = 0; i < 3; ++i)
            sliders[size_t(i)]->setPosition(roundEven(ch[i] / 2.55));
        sliders[3]->setPosition(fintensity);
        sliders[3]->barcolour = value < 0 ? clWhite : value;
        sliders[3]->update();
    } catch (...) {
        infoMessage(QStringLiteral("TcolourPick, set colour failed"));
    }
    // A colour off the palette grid leaves fspotx at -1, so no spot is drawn.
    paletteSpot(value, fspotx, fspoty);
    suppress = false;
    update();
}

void TcolourPick::setIntensity(int value)
{
    fintensity = value;
    // As in setColour, this keeps changed from reacting to the position change.
    suppress = true;
    sliders[3]->setPosition(value);
    suppress = false;
    update();
}

QString TcolourPick::colourStr() const
{
    if (fnocolour)
        return QStringLiteral("none");
    // Gives "none" or the colour's name, a colon and the intensity.
    return TstyleMan::colourNameFromRGB(fcolour) + QLatin1Char(':') + QString::number(fintensity);
}

void TcolourPick::setColourStr(const QString& value)
{
    TColor c = 0;
    int tint = 100;
    ensureStyleMan()->colourFromName(value, c, tint);
    // Intensity goes first because setColour reads fintensity to place the intensity slider.
    setIntensity(tint);
    setColour(c);
}

void TcolourPick::setNoColour(bool value)
{
    fnocolour = value;
    // Setting the box only on a real change avoids a needless redraw. setChecked does not fire
    // onClick, so this does not loop back into changed.
    if (box->checked() != value)
        box->setChecked(value);
    for (Tslider* s : sliders) {
        s->setEnabled(!value);
        s->update();
    }
    loadBut->setEnabled(!value);
    saveBut->setEnabled(!value);
    update();
}

TColor TcolourPick::fadedColour() const
{
    return Tos::FadeColour(clWhite, fcolour, fintensity);
}

void TcolourPick::markDialogue()
{
    if (pd)
        dialogueSetChanged(pd);
}

void TcolourPick::changed(QObject* sender)
{
    if (suppress)
        return;
    if (sender == sliders[0] || sender == sliders[1] || sender == sliders[2]) {
        // A percentage becomes a byte again: 50 × 2.55 = 127.5 rounds to 128. Red sits in the low
        // byte, matching GetRValue.
        const int r = roundEven(sliders[0]->position() * 2.55) & 0xFF;
        const int g = roundEven(sliders[1]->position() * 2.55) & 0xFF;
        const int b = roundEven(sliders[2]->position() * 2.55) & 0xFF;
        setColour(r + g * 256 + b * 65536);
    } else if (sender == sliders[3]) {
        fintensity = roundEven(sliders[3]->position());
        update();
    } else if (sender == box) {
        setNoColour(box->checked());
    } else if (sender == saveBut) {
        if (!saveBut->colourName.isEmpty()) {
            TsavedColour c{saveBut->colourName, GetRValue(fcolour), GetGValue(fcolour), GetBValue(fcolour), fintensity};
            if (!colourFile::save(saveBut->filename(), c))
                qCWarning(lcWidgets).noquote() << "The colour" << c.name << "was not saved to" << saveBut->filename();
        }
        // The name is cleared even after a failed save, so nameStep asks for a name again on the
        // next save.
        saveBut->colourName.clear();
        // Returning here skips markDialogue: the dialogue is not marked changed.
        return;   // saving changes nothing in the picker
    } else if (sender == loadBut) {
        TsavedColour c;
        // A failed load leaves the picker as it was. The name is cleared either way, so the next
        // load shows the list again.
        if (colourFile::load(loadBut->filename(), loadBut->colourName, c)) {
            setIntensity(c.tint);
            setColour(c.rgb());
        }
        loadBut->colourName.clear();
        update();
    }
    markDialogue();
}

bool TcolourPick::cellAt(const QPoint& p, int& column, int& row) const
{
    const QRect b = paletteBox();
    if (!b.contains(p))
        return false;
    // Clamping keeps a point on the last pixel column or row inside the grid.
    column = std::min(24, int((p.x() - b.left()) / (b.width() / 25.0)));
    row = std::min(4, int((p.y() - b.top()) / (b.height() / 5.0)));
    return true;
}

void TcolourPick::mouseMoveEvent(QMouseEvent* e)
{
    // Shows a hand cursor only over the palette.
    setHandpoint(paletteBox().contains(e->position().toPoint()));
}

void TcolourPick::mouseReleaseEvent(QMouseEvent* e)
{
    int col = 0, row = 0;
    if (!cellAt(e->position().toPoint(), col, row))
        return;
    setColour(paletteColour(col, row));
    markDialogue();
}

void TcolourPick::draw(QImage& bm)
{
    QPainter c(&bm);
    c.fillRect(bm.rect(), Qt::white);
    const QRect pb = paletteBox();
    c.drawImage(pb.topLeft(), palette);
    if (fspotx >= 0) {
        // The spot sits at the centre of its cell, half a cell in from the cell's left and top
        // edges.
        const int x = pb.left() + roundEven(pb.width() / 25.0 * (fspotx + 0.5));
        const int y = pb.top() + roundEven(pb.height() / 5.0 * (fspoty + 0.5));
        c.setRenderHint(QPainter::Antialiasing);
        c.setPen(Qt::black);
        c.setBrush(Qt::white);
        c.drawEllipse(QRect(QPoint(x - 3, y - 3), QPoint(x + 4, y + 4)));
        c.setRenderHint(QPainter::Antialiasing, false);
    }
    c.setBrush(Qt::NoBrush);
    c.setPen(Qt::black);
    c.drawRect(pb.adjusted(-1, -1, 0, 0));

    QFont f = uiFont(os ? os->fontsize() : 8);
    c.setFont(f);
    const QFontMetrics fm(f);
    const char* names[4] = {"Red", "Green", "Blue", "Intensity"};
    const TColor colours[4] = {clRed, 0x00A000, clBlue, clBlack};
    for (int i = 0; i < 4; ++i) {
        const Tslider* s = sliders[size_t(i)];
        c.setPen(qcolour(fnocolour ? clSilver : colours[i]));
        c.drawText(QPoint(s->x(), s->y() - fm.descent() - 1), wdStyles(QString::fromLatin1(names[i])));
    }
    const Tslider* s = sliders[3];
    const int barW = s->barRight();
    const int top = s->y();
    auto grown = [](int n) { return uiPx(n); };
    const TColor shown = fnocolour ? clWhite : fcolour;
    grad->gradBoxH(c, QRect(QPoint(s->x(), top + grown(18)), QPoint(s->x() + barW - 1, top + grown(22) - 1)), clWhite,
                   shown);
    // The caret sits over the intensity share of the bar. With a bar of 180 and intensity 50, it
    // is 90 pixels right of the slider's x.
    const int m = roundEven(barW * fintensity / 100.0) + s->x();
    QPainterPath caret;
    caret.moveTo(m - uiPx(3), top + grown(15));
    caret.lineTo(m, top + grown(18));
    caret.lineTo(m + uiPx(3), top + grown(15));
    c.setPen(Qt::black);
    c.drawPath(caret);

    const QRect swatch(QPoint(s->x(), top + grown(46)), QPoint(s->x() + barW - 1, top + grown(70)));
    c.setPen(Qt::black);
    c.drawText(QPoint(swatch.left(), swatch.top() - fm.descent() - 1), wdStyles(QStringLiteral("Selected colour")));
    if (fnocolour) {
        c.fillRect(swatch, Qt::white);
        QPen dotted(Qt::black);
        dotted.setStyle(Qt::DotLine);
        c.setPen(dotted);
        c.drawRect(swatch.adjusted(0, 0, -1, -1));
    } else {
        c.fillRect(swatch, qcolour(fadedColour()));
    }
    // The swatch colour's values, right-aligned before it.
    const TColor fc = fadedColour();
    const int r = GetRValue(fc), g = GetGValue(fc), b = GetBValue(fc);
    c.setPen(qcolour(0x808080));
    const QString dec = QStringLiteral("%1:%2:%3").arg(r).arg(g).arg(b);
    const QString hex = QStringLiteral("%1%2%3")
                            .arg(r, 2, 16, QLatin1Char('0'))
                            .arg(g, 2, 16, QLatin1Char('0'))
                            .arg(b, 2, 16, QLatin1Char('0'))
                            .toUpper();
    const int right = swatch.left() - uiPx(4);
    if (!fnocolour) {
        c.drawText(QRect(0, swatch.top(), right, fm.height()), Qt::AlignRight | Qt::AlignTop, dec);
        c.drawText(QRect(0, swatch.top() + uiPx(16), right, fm.height()), Qt::AlignRight | Qt::AlignTop, hex);
    }
}

void TcolourPick::paintEvent(QPaintEvent*)
{
    // The whole picker is drawn again into a fresh image on every paint.
    QImage bm(size(), QImage::Format_RGB32);
    draw(bm);
    QPainter p(this);
    p.drawImage(0, 0, bm);
}

bool TcolourPick::execute()
{
    // The three execute overloads differ only in the mode number and the anchor, box or button,
    // they pass to runDialogue.
    return runDialogue(0, QRect(), nullptr);
}

bool TcolourPick::execute(const QRect& ownerBox)
{
    return runDialogue(1, ownerBox, nullptr);
}

bool TcolourPick::execute(QWidget* ownerBut)
{
    return runDialogue(2, QRect(), ownerBut);
}

} // namespace widgets
