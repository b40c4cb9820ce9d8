// Tab pages with their own strip, and pages hosting another window of the program.
#include "i_Tabs.h"
#include "test_base_support.h"

#include <QPointer>
#include <QTest>
#include <memory>

using namespace widgets;

namespace {

struct TabPageTest : wtest::ToolkitTest {
    void SetUp() override
    {
        ToolkitTest::SetUp();
        top = std::make_unique<QWidget>();
        top->resize(500, 300);
        page = new TtabPage(top.get());
        page->setGeometry(0, 0, 400, 250);
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    }
    std::unique_ptr<QWidget> top;
    TtabPage* page = nullptr;
};

TEST_F(TabPageTest, TheStripCoversThePageOrHidesItsRowOrNothingWithoutTabs)
{
    Ttabs* strip = page->tabs();
    page->doResize();
    EXPECT_FALSE(strip->isVisible()) << "a strip without tabs shows nothing";

    int resized = 0;
    page->onResize = [&](QObject* sender) { resized += sender == page; };
    QWidget inner;
    strip->add(QStringLiteral("General"))->setPage(&inner);
    EXPECT_TRUE(strip->isVisible()) << "the first tab brings the strip back";
    resized = 0;
    page->bottomMargin = 10;
    page->resize(400, 240);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 401, 230));
    EXPECT_EQ(resized, 1);

    // With the row hidden the strip's page fills the page from its top edge.
    page->hidetabs = true;
    page->bottomMargin = 0;
    page->resize(400, 250);
    EXPECT_EQ(strip->y(), -strip->tabHeight - 1);
    const QRect shown(inner.mapTo(page, QPoint(0, 0)), inner.size());
    EXPECT_EQ(shown.top(), -1);
    EXPECT_GE(shown.bottom(), page->height() - 3) << "the strip keeps its one-pixel margins";
    EXPECT_GE(shown.width(), page->width() - 2);
    strip->clear();
}

TEST_F(TabPageTest, AHostedWindowIsFittedIntoItsPageWhenTheTabIsSelected)
{
    Ttabs* strip = page->tabs();
    QWidget plain;
    strip->add(QStringLiteral("Plain"))->setPage(&plain);
    auto window = std::make_unique<QWidget>();
    window->resize(120, 80);
    window->show();
    Ttab* t = strip->add(QStringLiteral("Hosted"));
    auto* host = new TtabHost(page, window.get());
    t->setPage(host);
    EXPECT_NE(window->parentWidget(), host) << "nothing happens before the tab is selected";

    strip->setSelected(t);
    EXPECT_EQ(window->parentWidget(), host);
    EXPECT_EQ(window->geometry(), QRect(QPoint(0, 0), host->size()));
    EXPECT_TRUE(window->isVisible());

    // A window that is gone leaves the page empty.
    window.reset();
    strip->setSelected(strip->gettab(0));
    strip->setSelected(t);
    EXPECT_EQ(host->hosted(), nullptr);
    EXPECT_TRUE(host->isVisible());
    strip->clear();
    delete host;
}

} // namespace
