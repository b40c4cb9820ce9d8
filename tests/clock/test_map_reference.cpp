// The finished map of a fixed moment, pixel for pixel as recorded: grid, zone tint, moonlight,
// night and lights over textured images, at a map width of whole bytes of mask and at one that
// ends inside a byte.
#include "test_map_reference.h"

using namespace clocktest;

TEST_F(ClockTest, FinishedMapAsRecorded)
{
    for (const int width : {1920, 1100}) {
        QFile::remove(mapFile());
        writeTexturedMapDatabase(mapFile(), width);
        TsunBase* s = make(width);
        s->TZopacity = 30;
        s->setGmt(referenceMoment());
        const QImage map = s->finished();
        ASSERT_EQ(map.size(), QSize(width, width / 2));
        expectAsRecorded(QString("map%1").arg(width), map);
        // a second minute's work starts from the month image again
        s->preparedStep = 0;
        EXPECT_EQ(s->finished(), map);
    }
}
