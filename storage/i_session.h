#pragma once
// The translations of the interface texts, kept in the table "words" (columns "group",
// "English" and one per language) and looked up through the service object's hook.
#include <QString>

class QObject;
class TliteDB;
class TliteRead;

class Tlingua {
public:
    // Opens the data file (never created here); makes the table "words" when it is missing.
    explicit Tlingua(const QString& filename);
    Tlingua(const Tlingua&) = delete;
    Tlingua& operator=(const Tlingua&) = delete;
    virtual ~Tlingua();   // also clears the service object's hook

    // Installs doTranslation as the service object's onLingua hook.
    void install();
    // The hook: translates os->linguaTerm of the group os->linguaGroup in place, and records
    // a term it has never met. Failures are silent (the data file may be read-only), and a
    // lookup never re-enters itself.
    void doTranslation(QObject* sender);
    // Makes name the language, adding its column when missing.
    void add(const QString& name);

    TliteRead* lr = nullptr;
    QString language;   // the column used; "English" means no translation

private:
    void addLanguageColumn();

    TliteDB* db = nullptr;
    bool fbusy = false;
    bool ffailed = false;
    bool fwritable = true;
    QString fmissing;   // a language whose column the file would not take
};
