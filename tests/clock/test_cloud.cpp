// The cloud layer against a web server on 127.0.0.1: when a download starts, what a good one
// leaves behind, and that bad answers leave the old clouds alone.
#include "test_base_support.h"
#include "eventwait.h"
#include "bitmapio.h"
#include "httpserver.h"
#include "jpegcodec.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>

using namespace clocktest;

namespace {

const QString kPath = QStringLiteral("/clouds/clouds_2048.jpg");

int cloudy(int v, int c)
{
    const int k = std::max(0, roundEven(c / 255.0 * 295 - 40));
    return std::clamp(roundEven((255 - v) * k / 255.0 + v), 0, 255);
}

TColor cloudyDay(int c)
{
    return RGB(cloudy(GetRValue(kDay), c), cloudy(GetGValue(kDay), c), cloudy(GetBValue(kDay), c));
}

// A cloud map: the western half white, the eastern half clear.
QByteArray cloudJpeg()
{
    QImage bm = uniform(256, 128, clBlack);
    fillBitmap(bm, QRect(0, 0, 128, 128), clWhite);
    return encodeJpeg(bm, 95);
}

// The same file claiming 60000 x 30000 pixels.
QByteArray hugeJpeg()
{
    QByteArray jpeg = cloudJpeg();
    const int sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0) return {};
    jpeg[sof + 5] = char(30000 >> 8);
    jpeg[sof + 6] = char(30000 & 0xFF);
    jpeg[sof + 7] = char(60000 >> 8);
    jpeg[sof + 8] = char(60000 & 0xFF);
    return jpeg;
}

QString stampDaysAgo(double days)
{
    return QString::number(dateMan->LocalTime() - days, 'f', 6);
}

// Temporary JPEG files of this run (the folder may be shared with other runs).
int jpegsIn(const QString& dir)
{
    const QString mine = QString::number(os->sessionID) + QStringLiteral("-*.jpg");
    return int(QDir(dir).entryList({mine}, QDir::Files).size());
}

QByteArray fileBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CloudTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        ASSERT_TRUE(server.started());
        HttpRoute image;
        image.body = cloudJpeg();
        image.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg")));
        server.setRoute(kPath, image);
        tempDir = os->tempfiledir();
        jpegsBefore = jpegsIn(tempDir);
    }

    // A clock state on the 720-pixel fixture map whose cloud layer fits the map.
    TsunBase* clock(bool clouds)
    {
        TsunBase* s = make();
        s->resolution = 720;
        s->wantclouds = clouds;
        s->cloudTimeoutMs = 1500;
        return s;
    }

    // A clock state whose first check has run with no source, so that nothing further comes
    // from the start-up; the per-minute checks act from here on.
    TsunBase* settledClock(bool clouds)
    {
        TsunBase* s = clock(clouds);
        s->ini->writeIni("cloud url", "");
        pump(1300);
        s->ini->writeIni("cloud url", server.url(kPath));
        return s;
    }

    void setOldClouds(TsunBase* s, double daysAgo)
    {
        ASSERT_TRUE(writeBmpFile(s->fcloudfile, uniform(720, 360, RGB(0, 0, 200))));
        s->ini->writeIni("cloud time", stampDaysAgo(daysAgo));
    }

    bool finishDownload(TsunBase* s)
    {
        return waitFor([s] { return s->cloudThread == nullptr; });
    }

    HttpServer server;
    QString tempDir;
    int jpegsBefore = 0;
};

} // namespace

TEST_F(CloudTest, FirstCheckDownloadsAndTheNextStageOneShowsTheClouds)
{
    TsunBase* s = clock(true);
    s->setGmt(at(2024, 6, 21, 12, 0, 3));
    s->ini->writeIni("cloud url", server.url(kPath));
    const double before = dateMan->LocalTime();

    // nobody calls the check: the start-up's own first check does
    ASSERT_TRUE(waitFor([s] { return s->cloudsInitialized; }));
    const double after = dateMan->LocalTime();
    EXPECT_EQ(s->cloudThread, nullptr);
    EXPECT_EQ(server.hits(kPath), 1);
    EXPECT_TRUE(server.lastRequest(kPath).contains("no-cache"));

    QImage clouds;
    ASSERT_TRUE(loadImageFile(s->fcloudfile, clouds));
    EXPECT_EQ(clouds.size(), QSize(720, 360));
    EXPECT_EQ(bitmapBits(clouds), 24);
    const int white = GetBValue(pixelColour(clouds, 100, 180));
    const int clear = GetBValue(pixelColour(clouds, 600, 180));
    EXPECT_GE(white, 250);
    EXPECT_LE(clear, 5);

    // the stamp is a plain number, written with a point whatever the locale
    const QString stamp = s->ini->readIni("cloud time", "");
    bool ok = false;
    const double t = QLocale::c().toDouble(stamp, &ok);
    ASSERT_TRUE(ok) << stamp.toStdString();
    EXPECT_GE(t, before - 1e-5);
    EXPECT_LE(t, after + 1e-5);

    // stage 1 ran again with the new layer
    EXPECT_EQ(s->preparedStep, 1);
    EXPECT_EQ(pixelColour(s->daybm, 100, 180), cloudyDay(white));
    EXPECT_EQ(pixelColour(s->daybm, 600, 180), kDay);

    EXPECT_EQ(jpegsIn(tempDir), jpegsBefore);   // the downloaded file is gone
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(CloudTest, BadAnswersLeaveTheOldCloudsAndAreTriedAgain)
{
    HttpRoute missing;
    missing.status = 404;
    missing.body = "<html><body>Not found</body></html>";
    server.setRoute("/missing.jpg", missing);
    HttpRoute stall;
    stall.stall = true;
    server.setRoute("/stall.jpg", stall);
    HttpRoute cut;
    cut.body = cloudJpeg();
    cut.truncateAt = cut.body.size() / 2;
    server.setRoute("/cut.jpg", cut);
    HttpRoute half;
    half.body = cloudJpeg().left(cloudJpeg().size() / 2);
    server.setRoute("/half.jpg", half);
    HttpRoute huge;
    huge.body = hugeJpeg();
    ASSERT_FALSE(huge.body.isEmpty());
    server.setRoute("/huge.jpg", huge);
    HttpRoute big;
    big.body = cloudJpeg() + QByteArray(21 * 1024 * 1024, '\0');
    server.setRoute("/big.jpg", big);
    HttpRoute bigStream = big;
    bigStream.contentLength = false;
    server.setRoute("/bigstream.jpg", bigStream);
    HttpRoute page;
    page.body = "<html><body>Not a picture</body></html>";
    server.setRoute("/page.jpg", page);
    HttpRoute empty;
    server.setRoute("/empty.jpg", empty);

    TsunBase* s = settledClock(true);
    setOldClouds(s, 1);
    const QByteArray oldFile = fileBytes(s->fcloudfile);
    const QString oldStamp = s->ini->readIni("cloud time", "");

    for (const char* path : {"/missing.jpg", "/stall.jpg", "/cut.jpg", "/half.jpg", "/huge.jpg", "/big.jpg",
                             "/bigstream.jpg", "/page.jpg", "/empty.jpg"}) {
        SCOPED_TRACE(path);
        s->ini->writeIni("cloud url", server.url(path));
        s->getcloudfile(nullptr);   // a failure before: the next per-minute check tries again
        ASSERT_NE(s->cloudThread, nullptr);
        ASSERT_TRUE(finishDownload(s));
        EXPECT_EQ(server.hits(path), 1);
        EXPECT_EQ(fileBytes(s->fcloudfile), oldFile);
        EXPECT_EQ(s->ini->readIni("cloud time", ""), oldStamp);
        EXPECT_EQ(pixelColour(s->daybm, 100, 180), cloudyDay(200));   // the old layer, applied again
        EXPECT_TRUE(s->cloudsInitialized);
        EXPECT_EQ(jpegsIn(tempDir), jpegsBefore);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(CloudTest, WhenACheckDownloads)
{
    struct Case {
        const char* what;
        QString stamp;   // "cloud time"; empty: no key
        bool file, clouds, downloads;
    };
    const QString fresh = stampDaysAgo(0.1);
    QString freshComma = fresh;
    freshComma.replace('.', ',');
    const std::vector<Case> cases = {
        {"fresh", fresh, true, true, false},
        {"fresh, written with a comma", freshComma, true, true, false},
        {"older than 0.15 day", stampDaysAgo(0.16), true, true, true},
        {"no stamp", "", true, true, true},
        {"unreadable stamp", "yesterday", true, true, true},
        {"stamp far ahead", stampDaysAgo(-10), true, true, true},
        {"fresh stamp, no file", fresh, false, true, true},
        {"clouds off, fresh stamp, no file", fresh, false, false, false},
        {"clouds off, old stamp", stampDaysAgo(1), true, false, true},
        {"clouds off, old stamp, no file", stampDaysAgo(1), false, false, true},
    };
    TsunBase* s = settledClock(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(s->fcloudfile);
        if (c.file) {
            ASSERT_TRUE(writeBmpFile(s->fcloudfile, uniform(720, 360, RGB(0, 0, 200))));
        }
        if (c.stamp.isEmpty())
            s->ini->deleteKey("cloud time");
        else
            s->ini->writeIni("cloud time", c.stamp);
        s->wantclouds = c.clouds;
        const int hits = server.hits(kPath);
        s->getcloudfile(nullptr);
        EXPECT_EQ(s->cloudThread != nullptr, c.downloads);
        ASSERT_TRUE(finishDownload(s));
        EXPECT_EQ(server.hits(kPath) - hits, c.downloads ? 1 : 0);
    }
}

TEST_F(CloudTest, AFreshStartStillRefreshesLaterAndOneDownloadAtATime)
{
    TsunBase* s = clock(true);
    s->ini->writeIni("cloud url", server.url(kPath));
    setOldClouds(s, 0.1);
    pump(1300);   // the first check finds the clouds fresh
    s->getcloudfile(nullptr);
    EXPECT_EQ(s->cloudThread, nullptr);
    EXPECT_EQ(server.hits(kPath), 0);
    EXPECT_FALSE(s->cloudsInitialized);

    // hours later the per-minute check finds them old
    s->ini->writeIni("cloud time", stampDaysAgo(0.2));
    s->getcloudfile(nullptr);
    s->getcloudfile(nullptr);   // the same second again: still one download
    ASSERT_NE(s->cloudThread, nullptr);
    ASSERT_TRUE(finishDownload(s));
    EXPECT_EQ(server.hits(kPath), 1);
    EXPECT_TRUE(s->cloudsInitialized);
    EXPECT_GT(GetBValue(pixelColour(s->daybm, 100, 180)), GetBValue(cloudyDay(200)));   // the new, whiter layer

    s->getcloudfile(nullptr);   // fresh again
    EXPECT_EQ(s->cloudThread, nullptr);
    EXPECT_EQ(server.hits(kPath), 1);
}

TEST_F(CloudTest, PerMinuteChecksWaitForTheFirst)
{
    TsunBase* s = clock(true);
    s->ini->writeIni("cloud url", server.url(kPath));
    s->getcloudfile(nullptr);
    EXPECT_EQ(s->cloudThread, nullptr);
    QObject sender;
    s->getcloudfile(&sender);
    EXPECT_NE(s->cloudThread, nullptr);
    ASSERT_TRUE(finishDownload(s));
}

TEST_F(CloudTest, EndingDuringADownloadNeitherWaitsNorCrashes)
{
    HttpRoute stall;
    stall.stall = true;
    server.setRoute("/stall.jpg", stall);
    TsunBase* s = settledClock(true);
    s->cloudTimeoutMs = 600000;
    s->ini->writeIni("cloud url", server.url("/stall.jpg"));
    setOldClouds(s, 1);
    const QByteArray oldFile = fileBytes(s->fcloudfile);
    const QString cloudFile = s->fcloudfile;
    s->getcloudfile(nullptr);
    ASSERT_NE(s->cloudThread, nullptr);
    ASSERT_TRUE(waitFor([this] { return server.hits("/stall.jpg") == 1; }));

    finalizeSunBase();   // returns at once, the download still stalled
    // its temporary file is gone at once: the program may end now, without waiting
    EXPECT_EQ(jpegsIn(tempDir), jpegsBefore);
    // a new clock state meanwhile: the old download must not reach it
    TsunBase* next = clock(true);
    next->ini->writeIni("cloud url", "");
    EXPECT_TRUE(waitFor([] { return !cloudDownloadRunning(); }, 10000));
    EXPECT_EQ(jpegsIn(tempDir), jpegsBefore);
    pump(300);
    EXPECT_EQ(next->cloudThread, nullptr);
    EXPECT_FALSE(next->cloudsInitialized);
    EXPECT_EQ(fileBytes(cloudFile), oldFile);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(CloudTest, AFailedSaveIsReportedOnceAndTriedAgainEachMinute)
{
    TsunBase* s = settledClock(true);
    s->fcloudfile = root + "no such folder/clouds.bmp";
    for (int minute = 1; minute <= 3; ++minute) {
        SCOPED_TRACE(minute);
        s->getcloudfile(nullptr);
        ASSERT_NE(s->cloudThread, nullptr) << "the per-minute check tries again";
        ASSERT_TRUE(finishDownload(s));
        EXPECT_EQ(server.hits(kPath), minute);
        EXPECT_FALSE(s->cloudsInitialized);
        EXPECT_FALSE(s->ini->keyExists("cloud time"));
        EXPECT_EQ(jpegsIn(tempDir), jpegsBefore);
    }
    EXPECT_EQ(messages, QStringList{"TsunBase doClouds: a"}) << "one message, not one a minute";

    // Room again: the next minute's download is saved; a later failure is told again.
    s->fcloudfile = userFolder() + "clouds.bmp";
    s->getcloudfile(nullptr);
    ASSERT_NE(s->cloudThread, nullptr);
    ASSERT_TRUE(finishDownload(s));
    EXPECT_TRUE(s->cloudsInitialized);
    EXPECT_TRUE(QFile::exists(s->fcloudfile));
    s->fcloudfile = root + "no such folder/clouds.bmp";
    s->ini->deleteKey("cloud time");
    s->getcloudfile(nullptr);
    ASSERT_NE(s->cloudThread, nullptr);
    ASSERT_TRUE(finishDownload(s));
    EXPECT_EQ(messages, (QStringList{"TsunBase doClouds: a", "TsunBase doClouds: a"}));
}

// An image of other proportions than 2:1 is stretched over the whole map, edge to edge.
TEST_F(CloudTest, OtherProportionsAreStretchedOverTheWholeMap)
{
    QImage wide = uniform(384, 128, clBlack);   // 3:1, the western third white
    fillBitmap(wide, QRect(0, 0, 128, 128), clWhite);
    HttpRoute route;
    route.body = encodeJpeg(wide, 95);
    server.setRoute("/wide.jpg", route);
    TsunBase* s = settledClock(true);
    s->ini->writeIni("cloud url", server.url("/wide.jpg"));
    s->getcloudfile(nullptr);
    ASSERT_NE(s->cloudThread, nullptr);
    ASSERT_TRUE(finishDownload(s));
    QImage clouds;
    ASSERT_TRUE(loadImageFile(s->fcloudfile, clouds));
    ASSERT_EQ(clouds.size(), QSize(720, 360));
    for (const int y : {2, 180, 357}) {
        EXPECT_GE(GetBValue(pixelColour(clouds, 200, y)), 250) << y;   // white to a third of the width
        EXPECT_LE(GetBValue(pixelColour(clouds, 280, y)), 5) << y;
        EXPECT_LE(GetBValue(pixelColour(clouds, 717, y)), 5) << y;
    }
}
