#include "i_session.h"
#include "i_base.h"
#include "i_sqlite.h"

namespace {
const QString wordsTable = QStringLiteral("words");
const QString english = QStringLiteral("English");
}

Tlingua::Tlingua(const QString& filename)
{
    db = new TliteDB;
    // Nothing the translations do may show a message: the message window's own caption is
    // translated, so a report would come straight back here.
    db->onError = [this](TliteDB*) { ffailed = true; };
    db->open(filename, TliteOpen::shipped);
    if (!db->tableExists(wordsTable)) {
        db->startTable(wordsTable);
        db->addField(QStringLiteral("group"), 1);
        db->addField(english, 1);
        db->finishTable();
    }
    lr = new TliteRead(db, wordsTable);
    if (!lr->tableexists)
        fwritable = false;
}

Tlingua::~Tlingua()
{
    delete lr;
    lr = nullptr;
    delete db;
    db = nullptr;
    if (os)
        os->onLingua = nullptr;
}

void Tlingua::install()
{
    if (os)
        os->onLingua = [this](QObject* sender) { doTranslation(sender); };
}

void Tlingua::addLanguageColumn()
{
    if (language.isEmpty() || language == english || language == fmissing || lr->IndexOf(language) >= 0)
        return;
    ffailed = false;
    if (lr->FindOrAddCol(language, 1) < 0)
        fmissing = language;   // not asked again on every lookup
}

void Tlingua::add(const QString& name)
{
    language = name;
    addLanguageColumn();
}

void Tlingua::doTranslation(QObject* sender)
{
    Q_UNUSED(sender);
    if (!os || fbusy)
        return;
    fbusy = true;
    const QString group = os->linguaGroup;
    const QString term = os->linguaTerm;

    addLanguageColumn();
    lr->clearvalues();
    const QString condition = QStringLiteral("`group` = ") + TsqlBase::q(group) + QStringLiteral(" AND `English` = ")
        + TsqlBase::q(term);
    bool found = false;
    const bool translate = language != english && lr->IndexOf(language) >= 0;
    if (lr->StartRead(condition, QString())) {
        while (lr->nextRow()) {
            found = true;
            if (translate) {
                const QString t = lr->getnamed(language)->s();
                if (!t.isEmpty())
                    os->linguaTerm = t;
            }
        }
    }

    // A term met for the first time is recorded, while the file takes writes.
    if (!found && fwritable && lr->tableexists) {
        ffailed = false;
        {
            liteDetail::TownTrans trans(db);
            lr->clearvalues();
            lr->getnamed(QStringLiteral("group"))->setS(group);
            lr->getnamed(english)->setS(term);
            lr->insertNew();
        }
        if (ffailed)
            fwritable = false;
    }
    fbusy = false;
}
