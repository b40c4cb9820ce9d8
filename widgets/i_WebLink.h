#pragma once
// The browser panel: local HTML pages (the manual) shown in a text browser, with optional "Home"
// and "Back" buttons above it. Web addresses (http, https) are handed to the user's browser;
// addresses of any other kind are refused. A resize keeps the page the user has followed.
#include "i_Edit_base.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QTextBrowser;

namespace widgets {

// A style sheet with its font sizes (points or pixels) multiplied by scale.
QString scaledFontSizes(const QString& sheet, double scale);
// How much larger than at the normal size the pages' text is drawn: as much as the interface
// font has grown (never smaller).
double pageTextScale();

// Starts a program without a shell, the arguments passed as they are; true when it started.
using TbrowserLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

class TBrowserControl : public TCustomControl {
    Q_OBJECT
public:
    explicit TBrowserControl(QWidget* aowner);

    QTextBrowser* browser() const { return fbrowser; }
    // Creates the browser once; a panel without one stays empty.
    void init();

    QString url() const { return furl; }
    // Stores the page; the first one set is also the home page. Shown at once when the browser exists.
    void setUrl(const QString& value);
    QString home() const { return fhome; }

    bool withButtons() const { return fbuttons; }
    // True makes the "Home" and "Back" buttons (once) and lays the panel out.
    void setWithButtons(bool value);

    // The layout; also the resize handler.
    void doResize(QObject* sender = nullptr);

    // Shows a page or hands a web address on: local files and file: addresses are shown,
    // http and https go to the user's browser, anything else is refused. False when refused or
    // when the browser could not be started.
    bool navigate(const QString& address);
    void goHome();
    void goBack();

    Tbutton* homeBut = nullptr;
    Tbutton* backBut = nullptr;
    int borderwidth = 0;
    TColor bordercolour = clBlack;

    // How web addresses reach the user's browser: "xdg-open" with the address as its one argument.
    // Replaceable, so that tests see the call instead of a browser opening.
    TbrowserLauncher launcher;
    // The address kinds the panel hands on; what the user's browser accepts.
    static bool isWebAddress(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void linkClicked(const QUrl& link);
    void showPage(const QUrl& page);
    QUrl pageUrl(const QString& address) const;

    QTextBrowser* fbrowser = nullptr;
    QString furl;
    QString fhome;
    QString fshown;   // the url last navigated to from `url`
    bool fbuttons = false;
};

} // namespace widgets
