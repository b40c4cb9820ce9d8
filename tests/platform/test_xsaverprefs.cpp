// The screen saver daemon's programs list: finding the resource over its continuation lines,
// reading the entries, telling whether a program is listed, adding one entry with every other
// byte kept, and the file written whole.
#include "xsaverprefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace xsaverprefs;

namespace {

// A settings file as the daemon writes it: other resources around the list, entries switched
// off, visuals, a display name, the list's last line without a continuation.
const QByteArray kSettings =
    "# XScreenSaver Preferences File\n"
    "timeout:\t\t0:10:00\n"
    "mode:\t\tone\n"
    "selected:\t1\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "  \"Old clock\"  \t\txclock -update 1\t\t    \\n\\\n"
    "\t\t\t\txjack -root\t\t\t\t    \\n\n"
    "\n"
    "pointerPollTime:\t0:00:05\n";

// Reads the whole file; an unreadable file yields a marker that none of these expected byte
// strings holds, so a failed read shows up as a mismatch and cannot pass as empty content.
QByteArray readFile(const QString& f)
{
    QFile in(f);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}

// Truncates, so a later write replaces the bytes instead of overlaying them, as when the file is
// switched to one without a programs list. The ASSERT inside this void helper ends only the
// helper, not the calling test.
void writeFile(const QString& f, const QByteArray& bytes)
{
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

} // namespace

// findPrograms spans from the resource name to the end of its last continued line. begin is the
// offset of "programs:", and end is exclusive: it sits on the newline that closes the list, just
// after the final entry's backslash-n mark.
TEST(XsaverPrefs, FindsTheProgramsResourceOverItsContinuationLines)
{
    const Tspan s = findPrograms(kSettings);
    ASSERT_TRUE(s.found());
    EXPECT_EQ(s.begin, kSettings.indexOf("programs:"));
    // The 17 bytes before end are the tail of the last entry line: "k -root" with its tabs, its
    // spaces and the two-byte \n mark. So the span stops right after that mark and leaves the
    // newline out.
    EXPECT_EQ(kSettings.mid(s.end - 17, 17), QByteArray("xjack -root\t\t\t\t    \\n").right(17));
    EXPECT_EQ(kSettings.at(s.end), '\n');

    // Entries come back as bare commands, in file order. The leading "-" that switches an entry
    // off, the "GL:" visual, the quoted display name, the padding and the \n marks are all
    // dropped.
    EXPECT_EQ(programEntries(kSettings),
              QList<QByteArray>({"maze -root", "superquadrics -root", "xclock -update 1", "xjack -root"}));
}

// Each case pairs a text with the entries expected from it; an empty list means no programs
// resource may be found at all.
TEST(XsaverPrefs, OnlyARealProgramsResourceCounts)
{
    struct Case {
        const char* why;
        QByteArray text;
        QList<QByteArray> entries;
    } cases[] = {
        {"none", "timeout: 0:10:00\n", {}},
        {"a comment", "! programs: maze -root\n# programs: x\n", {}},
        {"another resource's continuation", "textLiteral: a \\\nprograms: maze -root\n", {}},
        {"a similar name", "myprograms: maze -root\n", {}},
        {"with a class prefix, one line, no end mark", "*programs: maze -root\n", {"maze -root"}},
        {"the last definition wins", "programs: a -root\nprograms: b -root\n", {"b -root"}},
        {"CRLF lines", "programs: \\\r\n  a -root \\n\\\r\n  b -root\r\n", {"a -root", "b -root"}},
        {"to the end of a file without a newline", "programs: \\\n  a -root", {"a -root"}},
        {"an escaped backslash ends the line", "programs: a\\\\\nb: c\n", {"a\\\\"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // In these cases a resource is found exactly when it yields entries. A commented line, a
        // line continued from another resource and a name with extra letters in front all fail to
        // count. A "*" class prefix, CRLF endings and a file ending mid-line still count.
        EXPECT_EQ(findPrograms(c.text).found(), !c.entries.isEmpty());
        // When programs is defined twice, only the last definition's entries are read. A doubled
        // backslash at a line's end is an escaped backslash, kept raw in the entry, and the next
        // line stays a resource of its own.
        EXPECT_EQ(programEntries(c.text), c.entries);
    }
}

// hasProgram looks only at each entry's command word, after any "-" switch, visual and quoted
// name. It matches when that word, with single quotes removed, is the given path, or, when bare,
// that path's file name. A different directory with the same file name, a longer name and the path
// given as an argument all miss.
TEST(XsaverPrefs, ProgramIsFoundByItsPathOrItsBareName)
{
    const QString self = QStringLiteral("/opt/tolvern/quorvel");
    struct Case {
        const char* why;
        QByteArray entry;
        bool listed;
    } cases[] = {
        {"the full path", "\t/opt/tolvern/quorvel -root\t\\n", true},
        {"switched off is still listed", "- /opt/tolvern/quorvel -root \\n", true},
        {"with a visual and a name", "- default: \"Quorvel clock\" /opt/tolvern/quorvel -root \\n", true},
        {"single-quoted", "'/opt/tolvern/quorvel' -root \\n", true},
        {"the bare name", "quorvel -root \\n", true},
        {"another installation", "/usr/local/bin/quorvel -root \\n", false},
        {"a name that only starts alike", "quorvel2 -root \\n", false},
        {"an argument, not the program", "xclock /opt/tolvern/quorvel \\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each entry is placed after a "maze -root" entry as the list's last, unterminated line,
        // so the search has to go past the first entry and through the continuation.
        const QByteArray text = "programs: \\\n  maze -root \\n\\\n" + c.entry + "\n";
        EXPECT_EQ(hasProgram(text, self), c.listed);
    }
    // An empty path never counts as listed, even when the list holds entries.
    EXPECT_FALSE(hasProgram("programs: maze -root\n", QString()));
}

// commandFor appends " -root" to an absolute path. It wraps in single quotes any path that holds a
// space or shell syntax, so the daemon's shell sees the path as one word.
TEST(XsaverPrefs, CommandQuotesPathsForTheShellAndRefusesWhatItCannotHold)
{
    EXPECT_EQ(commandFor("/opt/tolvern/quorvel"), QByteArray("/opt/tolvern/quorvel -root"));
    EXPECT_EQ(commandFor("/home/a b/quorvel"), QByteArray("'/home/a b/quorvel' -root"));
    EXPECT_EQ(commandFor("/x/$(rm -rf ~)/q"), QByteArray("'/x/$(rm -rf ~)/q' -root"));
    // Empty and relative paths are refused. So are a single quote, which the quoting cannot
    // enclose, a backslash followed by n, which reads as the list's entry separator, and a real
    // newline. Each of these gives an empty command.
    for (const char* bad : {"", "quorvel", "bin/quorvel", "/a'b/q", "/a\\nb/q", "/a\nb/q"})
        EXPECT_TRUE(commandFor(QString::fromUtf8(bad)).isEmpty()) << bad;
}

TEST(XsaverPrefs, AddingListsTheProgramLastAndKeepsEveryOtherByte)
{
    // The command becomes the new last line. The old last line gains a trailing backslash, and the
    // new one is four tabs, the command, a tab and the \n mark. The newline that closed the list
    // now closes the new line, so the bytes outside the list stay as they were.
    const QByteArray out = addProgram(kSettings, "/opt/q/quorvel -root");
    const QByteArray expected = QByteArray(kSettings).replace(
        "xjack -root\t\t\t\t    \\n\n", "xjack -root\t\t\t\t    \\n\\\n\t\t\t\t/opt/q/quorvel -root\t\\n\n");
    EXPECT_EQ(out, expected);
    EXPECT_EQ(programEntries(out).constLast(), QByteArray("/opt/q/quorvel -root"));
    EXPECT_EQ(programEntries(out).size(), 5) << "the earlier entries keep their places";
    EXPECT_TRUE(hasProgram(out, "/opt/q/quorvel"));

    struct Case {
        const char* why;
        QByteArray text, expected;
    } cases[] = {
        {"a last entry without its end mark", "programs: a -root\nx: 1\n",
         "programs: a -root\\n\\\n\t\t\t\tq -root\t\\n\nx: 1\n"},
        {"an empty list", "programs:\n", "programs:\\\n\t\t\t\tq -root\t\\n\n"},
        {"CRLF lines", "programs: \\\r\n a -root \\n\r\n", "programs: \\\r\n a -root \\n\\\r\n\t\t\t\tq -root\t\\n\r\n"},
        {"no final newline", "programs: a -root \\n", "programs: a -root \\n\\\n\t\t\t\tq -root\t\\n"},
        // A file that ends in a continuation: the entry goes in before the last backslash.
        {"ends in a continuation after an end mark", "x: 1\nprograms: \\\n a -root \\n\\\n",
         "x: 1\nprograms: \\\n a -root \\n\\\n\t\t\t\tq -root\t\\n\\\n"},
        {"ends in a continuation without an end mark", "programs: a -root \\",
         "programs: a -root \\n\\\n\t\t\t\tq -root\t\\n\\"},
        {"ends in a continuation with CRLF", "programs: \\\r\n a -root \\n\\\r\n",
         "programs: \\\r\n a -root \\n\\\r\n\t\t\t\tq -root\t\\n\\\r\n"},
        {"only the header, continued", "programs: \\", "programs: \\\n\t\t\t\tq -root\t\\n\\"},
    };
    // Each case checks the exact bytes and that the entries read back are the old ones plus "q
    // -root". A last entry lacking its \n mark gets one, and an empty list takes the new line
    // right after the colon. A CRLF list ends the new line with CRLF, and a file without a final
    // newline gets none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray out = addProgram(c.text, "q -root");
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(programEntries(out), programEntries(c.text) + QList<QByteArray>{"q -root"});
    }
    // Without a programs resource there is nothing to extend, and an empty command is refused.
    // Both give an empty result, not the unchanged text.
    EXPECT_TRUE(addProgram("timeout: 0:10:00\n", "q -root").isEmpty()) << "no list to add to";
    EXPECT_TRUE(addProgram(kSettings, QByteArray()).isEmpty());
}

// stateOf separates four cases: a missing file, a file without a programs list, a list without
// this program and a list with it. In the calls below, addToFile changes the bytes only in the
// absent state.
TEST(XsaverPrefs, FileIsWrittenWholeOnceAndOnlyWhenItExists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/.xscreensaver";
    const QString self = QStringLiteral("/opt/tolvern/quorvel");

    EXPECT_EQ(stateOf(file, self), Tstate::noFile);
    QString error;
    // A missing file is a failure with a message, and the settings file is not created from
    // nothing.
    EXPECT_FALSE(addToFile(file, self, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(file)) << "no file is made";

    writeFile(file, kSettings);
    // Owner-only rights let a later check see whether the rewrite kept them or took default ones.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(stateOf(file, self), Tstate::absent);
    EXPECT_TRUE(addToFile(file, self, &error)) << error.toStdString();
    const QByteArray once = readFile(file);
    // The file equals, byte for byte, the in-memory addition of the command commandFor builds for
    // this path.
    EXPECT_EQ(once, addProgram(kSettings, "/opt/tolvern/quorvel -root"));
    EXPECT_EQ(stateOf(file, self), Tstate::present);
    // The mask 0x7077 keeps the owner, group and other bits of QFile::Permissions and leaves out
    // the current-user bits.
    EXPECT_EQ(QFile::permissions(file) & 0x7077, QFile::ReadOwner | QFile::WriteOwner) << "the user's rights kept";

    // A second add for a program already listed reports success without touching the bytes, and
    // afterwards the directory holds the settings file alone.
    EXPECT_TRUE(addToFile(file, self));
    EXPECT_EQ(readFile(file), once) << "not listed twice";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".xscreensaver"})
        << "no temporary file left";

    // With only a timeout resource the state is noPrograms, the add fails and the file keeps its
    // bytes.
    writeFile(file, "timeout: 0:10:00\n");
    EXPECT_EQ(stateOf(file, self), Tstate::noPrograms);
    EXPECT_FALSE(addToFile(file, self));
    EXPECT_EQ(readFile(file), QByteArray("timeout: 0:10:00\n"));
}

// Adding through a symbolic link writes the new bytes into the link's target and keeps the link
// itself.
TEST(XsaverPrefs, LinkedFileStaysALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.path() + "/dotfiles-xscreensaver";
    const QString link = dir.path() + "/.xscreensaver";
    writeFile(target, kSettings);
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(addToFile(link, "/opt/tolvern/quorvel"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), addProgram(kSettings, "/opt/tolvern/quorvel -root"));
}

// settingsFile joins HOME and .xscreensaver with a single slash, whether or not HOME ends in one.
// HOME is restored last, and the non-fatal EXPECTs always let that line run.
TEST(XsaverPrefs, SettingsFileFollowsHome)
{
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/tmp/someone");
    EXPECT_EQ(settingsFile(), QStringLiteral("/tmp/someone/.xscreensaver"));
    qputenv("HOME", "/tmp/someone/");
    EXPECT_EQ(settingsFile(), QStringLiteral("/tmp/someone/.xscreensaver"));
    qputenv("HOME", saved);
}
