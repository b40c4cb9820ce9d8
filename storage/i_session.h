#pragma once
// The translations of the interface texts, kept in the table "words" (columns "group",
// "English" and one per language) and looked up through the service object's hook.
//
// Answers are kept per (group, term) for the current language, so that a word asked for every
// second runs its query once. They are dropped when the language changes and whenever the
// data file changes (SQLite's file change counter moves on each commit, from this connection,
// the translation editor or another program), so an edit is seen at the next lookup.
#include <QHash>
#include <QPair>
#include <QString>
#include <cstdint>
#include <memory>

class QObject;
class TliteDB;
class TliteRead;

// Whether a words table holds a translation: a language column with a text in some row.
bool holdsTranslations(TliteDB& db);

class Tlingua {
public:
    // Opens the data file (never created here); makes the table "words" when it is missing.
    explicit Tlingua(const QString& filename);
    // Works on a connection the caller opened (the user's own file, opened as user data are),
    // valid or not: its writes refused outside the lookups are said as for the settings.
    explicit Tlingua(std::unique_ptr<TliteDB> connection);
    Tlingua(const Tlingua&) = delete;
    Tlingua& operator=(const Tlingua&) = delete;
    virtual ~Tlingua();   // also clears the service object's hook

    // Installs doTranslation as the service object's onLingua hook.
    void install();
    // The hook: translates os->linguaTerm of the group os->linguaGroup in place, and records
    // a term it has never met (never after a read that failed: the term may be there). Failures
    // show nothing (the data file may be read-only) and a lookup never re-enters itself; a
    // record the file refuses is logged, and recording waits until the file has changed since.
    void doTranslation(QObject* sender);
    // Makes name the language, adding its column when missing.
    void add(const QString& name);

    // The column used; "English" means no translation. Setting it drops the kept answers.
    QString language() const { return flanguage; }
    void setLanguage(const QString& name);

    TliteRead* lr = nullptr;

private:
    class Quiet;
    void addLanguageColumn();
    // The data file's change counter; false when it cannot be read (nothing is kept then).
    bool dataStamp(std::uint32_t& stamp) const;

    QString flanguage;
    // The answers since the data file last changed, by (group, term).
    QHash<QPair<QString, QString>, QString> fanswers;
    std::uint32_t fstamp = 0;
    bool fstamped = false;

    TliteDB* db = nullptr;
    void* ffileControl = nullptr;   // sqlite3_file_control, bound at run time like the rest
    bool fbusy = false;
    QString ffailure;   // the first failure of the store's own statements, since last cleared
    bool fpaused = false;   // a record was refused: none is tried until the file changes
    std::uint32_t fpausedAt = 0;   // the change counter then
    QString fmissing;   // a language whose column the file would not take
};
