#pragma once
// Another program holding the user's files (a write lock kept past the wait), for the clock's
// tests: the connections' waits for it give up at once, so that a test does not stand still.
#include "i_sqlite.h"
#include <QStringList>
#include <cstdint>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace clocktest {

// Another program holding files (BEGIN EXCLUSIVE) while it lives, from the start or from the
// moment the words file is opened (after the user's file was opened and checked). The clock's
// connections to those files wait not at all: each wait gives up at once, and at the wait letGoAt
// (counted over all of them; 0: never) the other program lets go. waitedMs adds up what the waits
// would have taken: the busy timeout each connection had as it met the lock.
class HeldFiles {
    using BusyTimeout = int (*)(sqlite3*, int);
    using FileName = const char* (*)(sqlite3*, const char*);

public:
    HeldFiles(const QStringList& files, int letGoAt = 0, bool fromWordsOpen = false)
        : ffiles(files), fletGoAt(letGoAt), ffromWordsOpen(fromWordsOpen)
    {
        for (const QString& file : files) {
            others.push_back(std::make_unique<TliteDB>());
            EXPECT_TRUE(others.back()->open(file, TliteOpen::normal)) << file.toStdString();
        }
        fileName() = reinterpret_cast<FileName>(dlsym(sqlBase->h, "sqlite3_db_filename"));
        EXPECT_TRUE(fileName());
        original() = sqlBase->SQLite3_BusyTimeout;
        sqlBase->SQLite3_BusyTimeout = &busyTimeout;
        self() = this;
        if (!fromWordsOpen) take();
    }
    ~HeldFiles()
    {
        self() = nullptr;
        sqlBase->SQLite3_BusyTimeout = original();
        letGo();
    }
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

    void letGo()
    {
        if (!ftaken) return;
        ftaken = false;
        for (auto& other : others) other->RawExecSQL("ROLLBACK");
    }
    int waits = 0;
    int waitedMs = 0;

private:
    void take()
    {
        ftaken = true;
        for (auto& other : others) other->RawExecSQL("BEGIN EXCLUSIVE");
    }
    static int busyTimeout(sqlite3* db, int ms)
    {
        HeldFiles* h = self();
        const QString name = h ? QString::fromUtf8(fileName()(db, "main")) : QString();
        if (h && h->ffiles.contains(name))
            return sqlBase->SQLite3_BusyHandler(db, &waited, reinterpret_cast<void*>(intptr_t(ms)));
        if (h && h->ffromWordsOpen && !h->ftaken && name.endsWith("/words.db")) h->take();
        return original()(db, ms);
    }
    static int waited(void* ms, int count)
    {
        HeldFiles* h = self();
        if (!h) return 0;
        if (count == 0) h->waitedMs += int(reinterpret_cast<intptr_t>(ms));
        if (++h->waits == h->fletGoAt) h->letGo();
        return 0;
    }
    static HeldFiles*& self()
    {
        static HeldFiles* s = nullptr;
        return s;
    }
    static BusyTimeout& original()
    {
        static BusyTimeout f = nullptr;
        return f;
    }
    static FileName& fileName()
    {
        static FileName f = nullptr;
        return f;
    }
    QStringList ffiles;
    int fletGoAt;
    bool ffromWordsOpen;
    bool ftaken = false;
    std::vector<std::unique_ptr<TliteDB>> others;
};

// Another program holding a connection's file (BEGIN EXCLUSIVE) while it lives; the connection's
// waits for it give up at once and are counted.
class HeldByAnotherProgram {
public:
    explicit HeldByAnotherProgram(TliteDB* mine) : fmine(mine)
    {
        EXPECT_TRUE(other.open(mine->database(), TliteOpen::normal));
        other.RawExecSQL("BEGIN EXCLUSIVE");
        mine->setBusyWait(0, 1);
        sqlBase->SQLite3_BusyHandler(mine->db(), &waited, this);
    }
    ~HeldByAnotherProgram()
    {
        other.RawExecSQL("ROLLBACK");
        fmine->setBusyWait(TliteDB::defaultBusyTimeout, TliteDB::defaultBusyTries);   // the storage layer's own
    }
    HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
    HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;
    int waits = 0;
    // What the user is told of a write it refused.
    static QString refusal(const TliteDB* mine)
    {
        return "Changes could not be saved to \"" + mine->database() + "\": another program is using it; try again.";
    }

private:
    static int waited(void* self, int)
    {
        ++static_cast<HeldByAnotherProgram*>(self)->waits;
        return 0;
    }
    TliteDB* fmine;
    TliteDB other;
};

} // namespace clocktest
