// Compound lines: a base stroke with its back line, a centre stroke, strokes along either side,
// marks repeated along the centre or a side, symbols along the line and decorations at its ends.
#include "i_Geom.h"
#include "i_GeomBuffer.h"
#include "i_message.h"
#include "i_style.h"
#include "i_style_def.h"
#include "i_style_draw.h"
#include "i_style_drawkit.h"
#include "i_trans.h"
#include "styleslog.h"
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>
#include <random>

using namespace drawkit;

namespace {

// Marks of one effect along a polyline, in pixels. Random widths and spacings come from a
// generator of its own, seeded 0 at the start of every walk, so each redraw gives the same marks
// and no other user of random numbers is disturbed.
class EffectMarks {
public:
    // w is the mark size and s the spacing, both in pixels. The effect is held by reference, so it
    // must outlive the walk.
    EffectMarks(QPainter* canvas, Ttrans* trans, const TeffectData& effect, bool centred, TColor colour, int width,
                double w, double s)
        : c(canvas), t(trans), fx(effect), centred(centred), colour(colour), width(width), w(w), s(s)
    {
    }

    // d is the distance to the next mark and is carried across segments. Example: with s 6 and a
    // 10-pixel segment, marks fall at 0 and 6, and the next segment starts 2 pixels in.
    void walk(const Tpoints& pts, int pass)
    {
        rng.seed(0);
        count = 0;
        this->pass = pass;
        zigzag = QPolygon{pts[0]};
        double d = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const QPoint& p = pts[i];
            const QPoint& q = pts[i + 1];
            const double len = segmentLength(p, q);
            // A zero-length segment is skipped without using up any of d.
            if (!(len > 0))
                continue;
            const QPointF u((q.x() - p.x()) / len, (q.y() - p.y()) / len);
            while (d < len) {
                const QPointF x(p.x() + d / len * (q.x() - p.x()), p.y() + d / len * (q.y() - p.y()));
                // Effect 22 only collects positions here; embankment draws them afterwards.
                if (fx.effectType == 22)
                    collected.push_back(x);
                else
                    mark(QPoint(roundEven(x.x()), roundEven(x.y())), u);
                double next = s;
                if (fx.randomspacing != 0)
                    next = s * (1 + (random() - 0.5) * fx.randomspacing / 100);
                // A random spacing of more than 200 percent could step back; one pixel at least.
                d += std::max(next, 1.0);
            }
            d -= len;
        }
        if (!collected.empty())
            collected.push_back(QPointF(pts.back()));
        // Zigzag effects draw their collected vertices as one polyline once the walk is done.
        if ((fx.effectType == 1 || fx.effectType == 2) && zigzag.size() >= 2) {
            c->setPen(pixelPen(colour, width, false));
            c->drawPolyline(zigzag);
        }
    }

    // Silver ticks standing on the line between consecutive collected points.
    void embankment()
    {
        // The tick's outline is 100 units tall and is scaled by a100, the mark size divided by
        // 100.
        static constexpr QPointF tick[] = {{20, 0}, {10, 5}, {8, 20}, {0, 100}, {-8, 20}, {-10, 5}, {-20, 0}};
        c->setPen(Qt::NoPen);
        c->setBrush(qcolour(clSilver));
        for (size_t i = 0; i + 1 < collected.size(); ++i) {
            const QPointF a = collected[i], b = collected[i + 1];
            const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
            const double a100 = markSize() / 100;
            if (!(len > 0))
                continue;
            const QPoint m(roundEven((a.x() + b.x()) / 2), roundEven((a.y() + b.y()) / 2));
            // Each tick stands at the midpoint of its pair, turned to the pair's direction.
            t->move(c, m.x(), m.y(), (b.y() - a.y()) / len, (b.x() - a.x()) / len, a100);
            c->drawPolygon(tick, 7);
            t->clear();
        }
        collected.clear();
    }

private:
    // mt19937 gives 32-bit values, so dividing by 2^32 stays below 1.
    double random() { return double(rng()) / 4294967296.0; }   // [0, 1)

    double markSize()
    {
        if (fx.randomwidth == 0)
            return w;
        // Example: w 8 with randomwidth 50 gives sizes between 6 and 10.
        return w * ((random() - 0.5) * fx.randomwidth / 100 + 1);
    }

    void mark(QPoint x, const QPointF& u)
    {
        const QPointF n(-u.y(), u.x());
        double m = markSize();
        const int e = fx.effectType;
        // Centred marks are moved back by half their size along the normal so they straddle the
        // line. Effect 26 is also moved back half along the direction. Effects 2, 8 and 28 keep
        // the point.
        if (centred && e != 2 && e != 8 && e != 28) {
            QPointF moved = QPointF(x) - (m / 2) * n;
            if (e == 26)
                moved -= (m / 2) * u;
            x = QPoint(roundEven(moved.x()), roundEven(moved.y()));
        }
        const QPointF xf(x);
        c->setPen(pixelPen(colour, width, false));
        switch (e) {
        case 1:
        case 2:
            // The second pass negates the size, mirroring the zigzag to the other side.
            if (pass == 1)
                m = -m;
            // Odd marks step out along the normal and even marks stay on the line, so consecutive
            // vertices alternate.
            zigzag << (count % 2 != 0 ? rounded(xf + m * n) : x);
            break;
        case 4: {
            // A filled disc of diameter m sits on the normal side of the point.
            const int r = roundEven(m / 2);
            const QPoint centre = rounded(xf + (m / 2) * n);
            c->setBrush(qcolour(colour));
            c->setPen(Qt::NoPen);
            c->drawEllipse(QRect(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
            break;
        }
        case 5:
            // The frame is moved to the point and turned to the segment, and the stem and crossbar
            // are drawn in mark units.
            t->move(c, x.x(), x.y(), u.y(), u.x());
            c->drawLine(QLineF(0, 0, 0, m));
            c->drawLine(QLineF(-m / 2, m / 2, m / 2, m / 2));
            t->clear();
            break;
        case 6:
            t->move(c, x.x(), x.y(), u.y(), u.x());
            c->drawLine(QLineF(-m / 2, 0, m / 2, m));
            c->drawLine(QLineF(m / 2, 0, -m / 2, m));
            t->clear();
            break;
        case 7:
            // Three strokes fan out from the point: one along the normal and two leaning 0.35 m
            // either way.
            c->drawLine(xf, xf + m * n + 0.35 * m * u);
            c->drawLine(xf, xf + m * n);
            c->drawLine(xf, xf + m * n - 0.35 * m * u);
            break;
        case 8: {
            static constexpr QPointF head[] = {{0, 0}, {-150, 100}, {-100, 0}, {-150, -100}};
            // The head spans up to 150 units, so m / 200 sets its size.
            fillIn(x, u.y(), u.x(), roundEven(m) / 200.0, head, 4);
            break;
        }
        case 24: c->drawLine(xf, xf + m * n); break;
        case 26: c->drawLine(xf, xf + m * n + m * u); break;
        case 28: footstep(x, u, m); break;
        default: break;   // no marks of their own
        }
        ++count;
    }

    // Left and right feet alternate: even marks turned 15 degrees to the right of the line's
    // direction, odd marks 15 degrees to the left and mirrored across the line.
    void footstep(const QPoint& x, const QPointF& u, double m)
    {
        static constexpr QPointF sole[] = {{0, 30},  {5, 45},  {15, 48}, {30, 50}, {40, 46}, {55, 44}, {65, 42},
                                           {65, 18}, {55, 16}, {40, 14}, {30, 10}, {15, 12}, {5, 15}};
        static constexpr QPointF heel[] = {{72, 43}, {85, 46}, {97, 41}, {100, 30}, {97, 19}, {85, 14}, {72, 17}};
        const bool odd = count % 2 != 0;
        // The angle turns 15 degrees to one side or the other depending on the parity of count;
        // the odd foot is also mirrored by f.
        const double angle = std::atan2(u.y(), u.x()) + (odd ? 15 : -15) * M_PI / 180;
        const double f = odd ? -1 : 1;
        QPointF a[13], b[7];
        for (int i = 0; i < 13; ++i)
            a[i] = QPointF(sole[i].x(), sole[i].y() * f);
        for (int i = 0; i < 7; ++i)
            b[i] = QPointF(heel[i].x(), heel[i].y() * f);
        // The sole and heel span about 100 units, so m / 100 scales them to the mark size.
        const double scale = roundEven(m) / 100.0;
        fillIn(x, std::sin(angle), std::cos(angle), scale, a, 13);
        fillIn(x, std::sin(angle), std::cos(angle), scale, b, 7);
    }

    // A polygon filled in the colour in a frame at x, turned and scaled; its outline stays one
    // pen width whatever the scale.
    void fillIn(const QPoint& x, double sing, double cosg, double scale, const QPointF* points, int n)
    {
        QPen pen = pixelPen(colour, width, false);
        // A cosmetic pen is not scaled by the frame, so the outline stays width pixels.
        pen.setCosmetic(true);
        c->setPen(pen);
        c->setBrush(qcolour(colour));
        t->move(c, x.x(), x.y(), sing, cosg, scale);
        c->drawPolygon(points, n);
        t->clear();
    }

    static QPoint rounded(const QPointF& p) { return QPoint(roundEven(p.x()), roundEven(p.y())); }

    QPainter* c;
    Ttrans* t;
    const TeffectData& fx;
    bool centred;
    TColor colour;
    int width;
    double w, s;
    int pass = 0, count = 0;
    std::mt19937 rng;
    QPolygon zigzag;
    std::vector<QPointF> collected;
};

}   // namespace

TlineDraw::TlineDraw()
    : trans(std::make_unique<Ttrans>()), base(std::make_unique<TSimplelineDraw>()),
      left(std::make_unique<TSimplelineDraw>()), right(std::make_unique<TSimplelineDraw>()),
      centre(std::make_unique<TSimplelineDraw>()), symbol1(std::make_unique<TsymbolDraw>()),
      symbol2(std::make_unique<TsymbolDraw>()), start(std::make_unique<TlineEnd>(this)),
      finish(std::make_unique<TlineEnd>(this)), buffer(std::make_unique<TbufferLite>()),
      righteffect(std::make_unique<TeffectData>()), lefteffect(std::make_unique<TeffectData>()),
      centreeffect(std::make_unique<TeffectData>())
{
    // A linetype of 19 is treated as no stroke, so the sides and the centre start undrawn.
    start->isStart = true;
    left->linetype = 19;
    right->linetype = 19;
    centre->linetype = 19;
    bindSymbols();
}

TlineDraw::~TlineDraw() = default;

void TlineDraw::bindSymbols()
{
    // The base reports each symbol position through this callback. It is bound again after clear
    // and load.
    base->onSymbol = [this](TSimplelineDraw* sender) { drawLineSymbol(sender); };
}

void TlineDraw::clear()
{
    base->clear();
    bindSymbols();
    for (TSimplelineDraw* s : {right.get(), left.get(), centre.get()}) {
        s->clear();
        s->linetype = 19;
    }
    righteffect->clear();
    lefteffect->clear();
    centreeffect->clear();
    symbol1->clear();
    symbol2->clear();
    start->clear();
    finish->clear();
}

void TlineDraw::load(Tstyledef* sd)
{
    // No style, or no line data, gives the default line.
    if (!sd || !sd->Line) {
        clear();
        return;
    }
    TFancyLineData* fl = sd->Line.get();
    if (fl->base)
        base->load(fl->base.get());
    else
        base->clear();   // a plain solid line
    bindSymbols();
    base->hasSecondSymbol = fl->hassecondsymbol;
    right->load(fl->right.get());
    centre->load(fl->centre.get());
    left->load(fl->left.get());
    symbol1->load(fl->symbol.get());
    symbol2->load(fl->symbol2.get());
    symbolorientation = fl->symbolOrientation;
    righteffect->assign(fl->righteffect.get());
    lefteffect->assign(fl->lefteffect.get());
    centreeffect->assign(fl->centreeffect.get());
    start->load(fl->startEnd.get());
    finish->load(fl->finishEnd.get());
}

// Order: the end pre-draw, the base, the centre and its effect, the right and left sides, then the
// end decorations on top.
void TlineDraw::Draw(QPainter* c, const Tpoints& xy, bool closed)
{
    if (!c)
        return;
    canvas = c;
    const TstyleMan* sm = ensureStyleMan();
    const size_t n = xy.size();
    const bool ends = !closed && n >= 2;
    if (ends) {
        start->PreDraw(c, xy[0].x(), xy[0].y(), xy[1].x(), xy[1].y());
        finish->PreDraw(c, xy[n - 1].x(), xy[n - 1].y(), xy[n - 2].x(), xy[n - 2].y());
    }
    if (base->linetype != 19)
        base->Draw(c, xy);
    // With roadstatus 1 only the base and the ends are drawn.
    if (sm->roadstatus != 1) {
        if (centre->linetype != 19)
            centre->Draw(c, xy);
        if (centreeffect->effectType != 0)
            drawEffect(c, xy, true, false, centre->colour, centre->width, centreeffect.get());
        // The sides run along the edge of the base, or of its back line when it has one.
        const double x = (base->backcolour != -1 ? base->backwidth : base->width) / 2.0;
        // marker records the stage reached, so a failure on the left side can be logged with it.
        char marker = 'a';
        // The right side is offset by -x and the left by +x. The left is walked reversed so its
        // marks face outward.
        drawSide(xy, closed, -x, right.get(), righteffect.get(), false, marker);
        marker = 'a';
        try {
            drawSide(xy, closed, x, left.get(), lefteffect.get(), true, marker);
        } catch (const std::exception& e) {
            // Running out of memory on a long line's offsets: the ends still get drawn.
            qCWarning(lcStyles) << "left line draw:" << marker << e.what();
            infoMessage(QStringLiteral("left line draw: ") + QLatin1Char(marker));
        }
    }
    if (ends) {
        start->Draw(c, xy[0].x(), xy[0].y(), xy[1].x(), xy[1].y());
        finish->Draw(c, xy[n - 1].x(), xy[n - 1].y(), xy[n - 2].x(), xy[n - 2].y());
    }
}

void TlineDraw::drawSide(const Tpoints& xy, bool closed, double distance, TSimplelineDraw* stroke,
                         TeffectData* effect, bool reversed, char& marker)
{
    const bool withEffect = effect && effect->effectType != 0;
    // Nothing is drawn when there are fewer than two points or when there is neither a stroke nor
    // an effect.
    if (xy.size() < 2 || (stroke->linetype == 19 && !withEffect))
        return;
    ensureLineMan();
    marker = 'b';
    // The offset of a line can come back as several pieces, and each piece is drawn on its own.
    buffer->execute(xy, distance, closed);
    for (const Tpoints& line : buffer->resultsi) {
        marker = 'c';
        if (stroke->linetype != 19)
            stroke->Draw(canvas, line);
        if (withEffect) {
            // Evenly spaced points about 6 pixels apart; a side too short for one step keeps its own.
            marker = 'd';
            Tpoints even = line;
            lineMan->resample(even, 6);
            marker = 'e';
            drawEffect(canvas, even, false, reversed, stroke->colour, stroke->width, effect);
        }
    }
}

void TlineDraw::drawLineSymbol(TSimplelineDraw* sender)
{
    if (!sender)
        return;
    // The sender's flag picks the second symbol, and the sender's canvas is used first when it has
    // one.
    TsymbolDraw* sym = sender->isSecondSymbol ? symbol2.get() : symbol1.get();
    QPainter* c = sender->fcanvas ? sender->fcanvas : canvas;
    if (!c)
        return;
    // Orientation 0 draws the symbol unturned, 1 follows the line with dy negated, and 2 swaps dx
    // and dy; any other value draws nothing.
    switch (symbolorientation) {
    case 0: sym->Draw(c, sender->symbolx, sender->symboly); break;
    case 1: sym->Draw(c, sender->symbolx, sender->symboly, sender->symboldx, -sender->symboldy); break;
    case 2: sym->Draw(c, sender->symbolx, sender->symboly, sender->symboldy, sender->symboldx); break;
    default: break;
    }
}

void TlineDraw::drawEffect(QPainter* c, const Tpoints& points, bool centred, bool reversed, TColor colour, int width,
                           TeffectData* effect)
{
    if (!c || !effect || points.size() < 2)
        return;
    TstyleMan* sm = ensureStyleMan();
    const double w = sm->PixelWidthD(effect->width, 3);
    const double s = sm->PixelWidthD(effect->spacing, 4);
    // A zero, negative or NaN size or spacing draws no effect.
    if (!(w > 0) || !(s > 0))
        return;
    Tpoints pts = points;
    // Reversing the point order flips the normal, which puts the marks on the other side of the
    // line.
    if (reversed)
        std::reverse(pts.begin(), pts.end());
    EffectMarks marks(c, trans.get(), *effect, centred, colour, width, w, s);
    marks.walk(pts, 0);
    // The zigzag walked a second time with a mirrored size forms diamonds.
    if (effect->effectType == 2)
        marks.walk(pts, 1);   // the mirror image makes the diamonds
    else if (effect->effectType == 22)
        marks.embankment();
}
