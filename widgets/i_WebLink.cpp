// The browser panel. Pages are shown by a QTextBrowser that follows no link by itself: every
// link comes to linkClicked, which shows local pages, hands web addresses to the user's browser
// and refuses the rest (script, mail, data and other addresses a page might carry).
#include "i_WebLink.h"
#include "widgetslog.h"

#include "i_Edit_fields.h"
#include "i_base.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVariant>
#include <algorithm>

namespace widgets {

namespace {

QString wd(const QString& term)
{
    return os ? os->wd(QStringLiteral("web"), term) : term;
}

// The browser of the panel: the font sizes of the pages' style sheets grow with the interface
// text (a page sized for the interface font at its normal size stays in step with it).
class TpageBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    double scale = 1;

    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant v = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::StyleSheetResource || scale == 1 || !v.isValid())
            return v;
        const QString sheet = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        return scaledFontSizes(sheet, scale);
    }
};

} // namespace

QString scaledFontSizes(const QString& sheet, double scale)
{
    static const QRegularExpression size(QStringLiteral("(font-size\\s*:\\s*)([0-9]*\\.?[0-9]+)\\s*(pt|px)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (auto it = size.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(from, m.capturedStart() - from);
        out += m.captured(1) + QString::number(m.captured(2).toDouble() * scale, 'f', 1) + m.captured(3);
        from = m.capturedEnd();
    }
    out += QStringView(sheet).mid(from);
    return out;
}

double pageTextScale()
{
    // The interface font is 8 points at the normal size.
    return std::max(1.0, uiFontsize() / 8.0);
}

TBrowserControl::TBrowserControl(QWidget* aowner) : TCustomControl(aowner)
{
    borderwidth = 0;
    launcher = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

bool TBrowserControl::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void TBrowserControl::init()
{
    if (fbrowser)
        return;
    fbrowser = new TpageBrowser(this);
    fbrowser->setFont(uiFont());
    scaleScrollBars(fbrowser);
    fbrowser->setOpenLinks(false);
    fbrowser->setOpenExternalLinks(false);
    fbrowser->setFrameShape(QFrame::NoFrame);
    connect(fbrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { linkClicked(link); });
    fbrowser->show();
}

void TBrowserControl::setUrl(const QString& value)
{
    furl = value;
    if (fhome.isEmpty())
        fhome = value;
    if (fbrowser) {
        fshown = furl;
        navigate(furl);
    }
}

void TBrowserControl::setWithButtons(bool value)
{
    fbuttons = value;
    if (value && !homeBut) {
        homeBut = new Tbutton(this);
        homeBut->setCaption(wd(QStringLiteral("Home")));
        homeBut->onClick = [this](QObject*) { goHome(); };
        backBut = new Tbutton(this);
        backBut->setCaption(wd(QStringLiteral("Back")));
        backBut->onClick = [this](QObject*) { goBack(); };
    }
    if (value)
        doResize(this);
}

void TBrowserControl::doResize(QObject*)
{
    if (width() <= 299)
        return;
    // The browser is made by the first layout wide enough, and placed by the same pass.
    if (!fbrowser)
        init();
    if (!fbrowser)
        return;
    int top = 0;
    if (fbuttons && homeBut && backBut) {
        homeBut->setGeometry(uiPx(4), uiPx(4), homeBut->width(), uiPx(20));
        backBut->setGeometry(homeBut->x() + homeBut->width() + uiPx(2), uiPx(4), backBut->width(), uiPx(20));
        top = uiPx(4 + 24);
    }
    const int b = borderwidth;
    fbrowser->setGeometry(b, top + b, width() - 2 * b, height() - 2 * b - top);
    // Only a page not yet shown is loaded: a resize keeps where the user has browsed to.
    if (!furl.isEmpty() && furl != fshown) {
        fshown = furl;
        navigate(furl);
    }
}

void TBrowserControl::resizeEvent(QResizeEvent*)
{
    doResize(this);
}

QUrl TBrowserControl::pageUrl(const QString& address) const
{
    // A scheme of two or more letters makes an address; anything else is a file path.
    const QUrl u(address);
    if (u.scheme().size() > 1)
        return u;
    return QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath());
}

bool TBrowserControl::navigate(const QString& address)
{
    const QUrl u = pageUrl(address);
    if (isWebAddress(u))
        return launcher && launcher(QStringLiteral("xdg-open"), {u.toString(QUrl::FullyEncoded)});
    if (!u.isLocalFile()) {
        qCWarning(lcWidgets) << "address refused:" << u.scheme() << "is not shown here";
        return false;
    }
    if (!fbrowser)
        return false;
    if (!QFileInfo::exists(u.toLocalFile())) {
        qCInfo(lcWidgets) << "page not found:" << u.toLocalFile();
        fbrowser->setHtml(QStringLiteral("<p>") + wd(QStringLiteral("The page cannot be found:")).toHtmlEscaped() +
                          QStringLiteral("</p><p>") + u.toLocalFile().toHtmlEscaped() + QStringLiteral("</p>"));
        return false;
    }
    showPage(u);
    return true;
}

void TBrowserControl::linkClicked(const QUrl& link)
{
    if (!fbrowser)
        return;
    const QUrl target = fbrowser->source().resolved(link);
    if (isWebAddress(target)) {
        if (!launcher || !launcher(QStringLiteral("xdg-open"), {target.toString(QUrl::FullyEncoded)}))
            qCWarning(lcWidgets) << "the web browser could not be started for" << target.host();
        return;
    }
    if (target.isLocalFile() || target.scheme().isEmpty()) {
        showPage(target);
        return;
    }
    qCWarning(lcWidgets) << "link refused:" << target.scheme() << "addresses are not followed";
}

void TBrowserControl::showPage(const QUrl& page)
{
    static_cast<TpageBrowser*>(fbrowser)->scale = pageTextScale();
    fbrowser->setFont(uiFont());
    // The page shown again is read again: its style sheet at the size of now.
    if (fbrowser->source() == page)
        fbrowser->reload();
    else
        fbrowser->setSource(page);
}

void TBrowserControl::goHome()
{
    if (!fhome.isEmpty())
        navigate(fhome);
}

void TBrowserControl::goBack()
{
    // Without an earlier page there is nothing to go back to.
    if (fbrowser && fbrowser->isBackwardAvailable())
        fbrowser->backward();
}

void TBrowserControl::paintEvent(QPaintEvent*)
{
    if (borderwidth > 0) {
        QPainter c(this);
        c.fillRect(rect(), qcolour(bordercolour));
    }
}

} // namespace widgets
