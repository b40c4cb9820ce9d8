// The translation editor page: layout, the language box, adding and deleting languages, the
// grid's value exchange, export and import of language files.
#include "i_Lingua.h"

#include "i_Edit_lists.h"
#include "i_Font.h"
#include "i_Grid.h"
#include "i_Grid_cols.h"
#include "i_base.h"
#include "i_message.h"
#include "i_panelPrompts.h"
#include "i_session.h"
#include "i_sqlite.h"
#include "widgetslog.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPair>
#include <QPointer>

#include <utility>

namespace widgets {

namespace {

const QString groupCol = QStringLiteral("group");
const QString englishCol = QStringLiteral("English");
const QString wordsTable = QStringLiteral("words");
constexpr int linguaFileType = 171;

QString wd(const char* term)
{
    const QString t = QString::fromUtf8(term);
    return os ? os->wd(QStringLiteral("interface"), t) : t;
}

QFont pageFont()
{
    QFont f(uiFontname());
    f.setPointSize(std::max(1, uiFontsize()));
    return f;
}

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

using TermKey = QPair<QString, QString>;   // (group, English)

} // namespace

TlinguaPage::TlinguaPage(QWidget* aowner) : TCustomControl(aowner)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(pageFont());

    grid = new Tgrid(this);
    grid->onPending = [this](Tgrid*) { cellFetch(); };
    grid->onChangeValue = [this](Tgrid*) { cellStore(); };
    linguaBox = new TcomboBox(this);
    linguaBox->onClick = [this](QObject*) { chooseLanguage(linguaBox->text()); };

    addBut = new Tbutton(this);
    addBut->autoSize = true;
    addBut->setCaption(wd("Add language"));
    addBut->onClick = [this](QObject*) { addLanguage(); };
    delBut = new Tbutton(this);
    delBut->autoSize = true;
    delBut->setCaption(wd("Delete language"));
    delBut->onClick = [this](QObject*) { deleteLanguage(); };
    delBut->setEnabled(false);

    saveBut = new TQVbutton(this);
    saveBut->setCaption(wd("Export language"));
    // The page may be freed while a prompt or the picker shows: nothing of it is touched after.
    saveBut->onClick = [this](QObject*) {
        QPointer<TlinguaPage> self(this);
        const QString f = panelPickFile(linguaFileType, QStringLiteral("languages"), true, false);
        if (self && !f.isEmpty())
            exportTo(f);
    };
    loadBut = new TQVbutton(this);
    loadBut->setCaption(wd("Import language"));
    loadBut->onClick = [this](QObject*) {
        QPointer<TlinguaPage> self(this);
        const QString f = panelPickFile(linguaFileType, QStringLiteral("languages"), false, false);
        if (self && !f.isEmpty())
            importFrom(f);
    };
    help = new ThelpButton(this);
    help->setTopic(QStringLiteral("Language"));
    help->hide();
}

TlinguaPage::~TlinguaPage()
{
    // The grid, a child, goes after this: it finds no cursor to ask.
    lr = nullptr;
    fown.reset();
}

bool TlinguaPage::isKeyColumn(const QString& name)
{
    return name.compare(groupCol, Qt::CaseInsensitive) == 0 || name.compare(englishCol, Qt::CaseInsensitive) == 0;
}

QString TlinguaPage::tableName() const
{
    return flr ? flr->name() : wordsTable;
}

// ---- layout and painting ----

void TlinguaPage::resizeEvent(QResizeEvent* event)
{
    TCustomControl::resizeEvent(event);
    help->move(uiPx(4), uiPx(4));
    const int top = uiPx(4), rowh = uiPx(20);
    const int captionw = QFontMetrics(pageFont()).horizontalAdvance(wd("Current language"));
    linguaBox->setGeometry(captionw + uiPx(8) + uiPx(24), top, uiPx(150), rowh);
    addBut->setGeometry(linguaBox->geometry().right() + 1 + uiPx(8), top, addBut->captionWidth(), rowh);
    delBut->setGeometry(addBut->geometry().right() + 1 + uiPx(2), top, delBut->captionWidth(), rowh);
    const int top2 = top + uiPx(24);
    const int sw = std::max(saveBut->captionWidth(), loadBut->captionWidth());
    saveBut->setGeometry(width() - uiPx(4) - sw, top2, sw, rowh);
    loadBut->setGeometry(saveBut->x() - uiPx(4) - sw, top2, sw, rowh);
    const int gridTop = top2 + uiPx(24);
    grid->setGeometry(0, gridTop, width(), std::max(0, height() - gridTop));
}

void TlinguaPage::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.fillRect(QRect(0, 0, width(), grid->y() + 1), Qt::white);
    canvas.setFont(pageFont());
    canvas.setPen(Qt::black);
    const QRect box = linguaBox->geometry();
    const QFontMetrics m(canvas.font());
    const QString caption = wd("Current language");
    canvas.drawText(box.left() - uiPx(8) - m.horizontalAdvance(caption),
                    box.top() + (box.height() - m.height()) / 2 + m.ascent(), caption);
    if (!freason.isEmpty()) {
        // Why nothing can be changed, on the second row left of the file buttons.
        canvas.setPen(QColor(160, 0, 0));
        const QRect row(uiPx(4), uiPx(28), std::max(0, loadBut->x() - uiPx(8)), uiPx(20));
        // The reason whole, the path shortened in its middle when the row is too narrow.
        const qsizetype cut = freason.lastIndexOf(QStringLiteral(": "));
        const QString head = cut < 0 ? freason : freason.left(cut + 2);
        const QString path = cut < 0 ? QString() : freason.mid(cut + 2);
        const int headw = m.horizontalAdvance(head);
        canvas.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, head);
        canvas.drawText(row.adjusted(headw, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        m.elidedText(path, Qt::ElideMiddle, std::max(0, row.width() - headw)));
    }
}

// ---- the table and the language ----

void TlinguaPage::setTable(TliteRead* value)
{
    flr = value;
    checkWritable();
}

void TlinguaPage::checkWritable(bool refused)
{
    fwritable = true;
    freason.clear();
    TliteDB* d = flr ? flr->db : nullptr;
    const QString file = d ? d->database() : QString();
    const bool held = d && d->valid() && d->tableExists(tableName());
    if (d && d->held()) {
        // Another program held the file when it was opened: the file is sound, and taken up at
        // the next start.
        fwritable = false;
        freason = wd("Read only: another program is using this file; it is read at the next start") + QStringLiteral(": ")
            + file;
    } else if (d && !held) {
        // A file that could not be opened (its opening said why) takes nothing either; nor one
        // whose table could not be made (a first start on a full disk).
        fwritable = false;
        freason = wd("Read only: this file cannot be written") + (file.isEmpty() ? QString() : QStringLiteral(": ") + file);
    } else if (!file.isEmpty()) {
        const QFileInfo fi(file);
        const QFileInfo dir(fi.absolutePath());
        if (!fi.isWritable() || d->openMode == TliteOpen::readOnly) {
            fwritable = false;
            freason = wd("Read only: this file cannot be written") + QStringLiteral(": ")
                + fi.absoluteFilePath();
        } else if (!dir.isWritable()) {
            // SQLite keeps its journal beside the file.
            fwritable = false;
            freason = wd("Read only: this folder cannot be written") + QStringLiteral(": ")
                + fi.absolutePath();
        } else if (refused) {
            // The system would let the user write, yet the file refused a write as read-only.
            fwritable = false;
            freason = wd("Read only: this file cannot be written") + QStringLiteral(": ")
                + fi.absoluteFilePath();
        }
    }
    if (!fwritable)
        qCInfo(lcWidgets).noquote() << freason;
    addBut->setEnabled(fwritable);
    loadBut->setEnabled(fwritable);
    saveBut->setEnabled(!d || held);   // nothing to export without the table
    delBut->setEnabled(fwritable && !flingua.isEmpty() && !isKeyColumn(flingua));
    update();
}

bool TlinguaPage::save(const std::function<bool()>& write)
{
    // The failure is taken here rather than reported with its SQL: each one logged, the first kept.
    TliteDB* d = flr->db;
    bool failed = false;
    int code = sqlOK;
    QString reason;
    auto shown = std::exchange(d->onError, [&](TliteDB* sender) {
        const bool open = sender->db() && sqlBase;
        const QString text = open ? QString::fromUtf8(sqlBase->SQLite3_ErrMsg(sender->db())) : QString();
        if (!failed) {
            failed = true;
            code = open ? sqlBase->SQLite3_ErrCode(sender->db()) & 0xff : sqlOK;
            reason = text;
        }
        qCWarning(lcWidgets).noquote() << "Not saved in" << sender->database() << ":" << text << "in" << sender->errorStr;
    });
    const bool done = write();
    d->onError = std::move(shown);
    if (done)
        return true;
    // A file that takes no writes is said by its connection, as for the settings: in plain
    // words. One that is read-only (not full) leaves the page read-only, with its notice.
    if (d->sayUnsaved(code)) {
        if (code != sqlFULL) {
            checkWritable(true);
            grid->setReadonly(true);
            if (grid->columnCount() > 2)
                grid->columns[2]->readonly = true;
        }
    } else if (code == sqlBUSY || code == sqlLOCKED) {
        errorMessage(wd("The translations could not be saved: another program is using them; try again"));
    } else {
        errorMessage(wd("The translations could not be saved") + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    }
    grid->viewport()->update();
    return false;
}

void TlinguaPage::setLanguage(const QString& value)
{
    if (value == flingua)
        return;
    flingua = value;
    applyLanguage();
}

void TlinguaPage::applyLanguage()
{
    if (!flr)
        return;
    linguaBox->clear();
    const QStringList cols = flr->columns();
    for (int i = 1; i < cols.size(); ++i)
        linguaBox->add(cols[i], i);
    // The language's item is chosen; a language the table lacks shows the first one.
    const int chosen = linguaBox->findText(flingua, Qt::MatchExactly);
    if (chosen >= 0)
        linguaBox->setCurrentIndex(chosen);
    else
        linguaBox->setText(flingua);
    const bool english = flingua == englishCol;
    delBut->setEnabled(fwritable && !isKeyColumn(flingua));
    delBut->setCaption(english ? wd("Delete language") : wd("Delete") + QLatin1Char(' ') + quoted(flingua));
    delBut->setGeometry(delBut->x(), delBut->y(), delBut->captionWidth(), delBut->height());
    // The page's own cursor: the lookups made through the table's cursor (the captions' among
    // them) start reads that reset its row count. Its columns are read afresh, as the table's
    // cursor or the connection may have added or deleted a language.
    if (!fown || fown->db != flr->db || fown->name() != flr->name())
        fown = std::make_unique<TliteRead>(flr->db, flr->name());
    else
        fown->refresh();
    lr = fown.get();
    setupGrid();
}

void TlinguaPage::setupGrid()
{
    grid->readOnlyFontColour = 0x404040;
    grid->clearColumns();
    const QStringList cols = lr->columns();
    grid->addColumn(cols.value(0, groupCol), 1, uiPx(70));
    grid->addColumn(englishCol, 1, uiPx(200));
    // A key column is never a language column of the grid.
    const bool withLanguage = !isKeyColumn(flingua) && cols.contains(flingua);
    if (withLanguage)
        grid->addColumn(flingua, 1, uiPx(200));
    grid->columns[0]->readonly = true;
    grid->columns[1]->readonly = true;
    if (withLanguage)
        grid->columns[2]->readonly = !fwritable;
    grid->setReadonly(!fwritable);
    grid->refreshColumns();
    // The rows once the captions are looked up: a term they record is a row too. A file without
    // the table has none (the page says it is read-only).
    if (lr->tableexists)
        lr->refreshIDs(QString(), QStringLiteral("`group`,`English` asc"));
    grid->setRows(lr->tableexists ? lr->rows() : 0);
}

void TlinguaPage::cellFetch()
{
    if (!lr || grid->pendingrow < 0 || grid->pendingrow >= static_cast<int>(lr->idList.size()))
        return;
    const qint64 id = lr->idList[grid->pendingrow];
    grid->pendingString = lr->db->getColumnValue(tableName(), grid->pendingColName,
                                                 QStringLiteral("ROWID = ") + QString::number(id));
}

void TlinguaPage::cellStore()
{
    // Only the language column is ever written: never a key, never a read-only file.
    if (!lr || !fwritable || isKeyColumn(flingua) || grid->pendingrow < 0 || grid->pendingrow >= static_cast<int>(lr->idList.size()))
        return;
    const qint64 id = lr->idList[grid->pendingrow];
    save([&] {
        return lr->db->setColumnValue(tableName(), flingua, QStringLiteral("ROWID = ") + QString::number(id),
                                      grid->pendingString);
    });
}

// ---- user actions ----

void TlinguaPage::chooseLanguage(const QString& name)
{
    if (name.isEmpty())
        return;
    // The language the settings already name: shown, and nothing to write or restart for.
    if (name == (ini ? ini->readIni(QStringLiteral("language"), englishCol) : flingua)) {
        setLanguage(name);
        return;
    }
    if (ini)
        ini->writeIni(QStringLiteral("language"), name);
    setLanguage(name);
    infoMessage(os ? os->wd(QStringLiteral("general"), QStringLiteral("You must restart the program for this change to take effect"))
                   : QStringLiteral("You must restart the program for this change to take effect"));
}

bool TlinguaPage::acceptsLanguageName(const QString& name) const
{
    if (name.trimmed().isEmpty() || isKeyColumn(name))
        return false;
    // Column names are the same in any letter case to SQLite.
    for (int i = 0; i < linguaBox->count(); ++i)
        if (linguaBox->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

void TlinguaPage::addLanguage()
{
    if (!flr || !fwritable)
        return;
    QStringList prohibited{groupCol, englishCol};
    for (int i = 0; i < linguaBox->count(); ++i)
        prohibited << linguaBox->itemText(i);
    QString name;
    QPointer<TlinguaPage> self(this);
    if (!panelInput(screenRect(addBut), wd("Add language"), wd("name"), name, prohibited) || !self)
        return;
    if (!acceptsLanguageName(name)) {
        infoMessage(quoted(name) + QLatin1Char(' ') + wd("cannot be the name of a language"));
        return;
    }
    if (flr->IndexOf(name) < 0 && !save([&] { return flr->FindOrAddCol(name, 1) >= 0; }))
        return;
    linguaBox->add(name, linguaBox->count() + 1);
    if (ini)
        ini->writeIni(QStringLiteral("language"), name);
    setLanguage(name);
}

void TlinguaPage::deleteLanguage()
{
    if (!flr || !fwritable || isKeyColumn(flingua))
        return;
    QPointer<TlinguaPage> self(this);
    if (!panelAreYouSure(screenRect(delBut), wd("Do you really want to permanently delete") + QLatin1Char(' ') + quoted(flingua))
        || !self)
        return;
    if (!save([&] { return flr->db->DeleteColumn(tableName(), flingua); }))
        return;
    // Their next lookup would add the column back.
    if (lingua && lingua->language().compare(flingua, Qt::CaseInsensitive) == 0)
        lingua->setLanguage(englishCol);
    if (ini)
        ini->writeIni(QStringLiteral("language"), englishCol);
    grid->setRows(0);
    flr->refresh();
    setLanguage(englishCol);
    grid->viewport()->update();
}

bool TlinguaPage::exportTo(const QString& filename)
{
    if (!lr || !lr->tableexists)
        return false;
    QStringList cols{groupCol, englishCol};
    if (!isKeyColumn(flingua) && lr->IndexOf(flingua) >= 0)
        cols << flingua;
    const QString c = TsqlBase::quoteName(cols.last());
    const QString where = c + QStringLiteral(" <> '' AND ") + c + QStringLiteral(" IS NOT NULL");
    // Copied from the language file's side: the table's own file may be open read-only, and
    // a read-only connection cannot write the file it attaches.
    TliteDB target;
    if (!target.open(filename, TliteOpen::normal))
        return false;
    return target.ImportTable(wordsTable, lr->db->database(), tableName(), where, &cols);
}

bool TlinguaPage::importFrom(const QString& filename)
{
    if (!flr || !fwritable)
        return false;
    TliteDB file;
    if (!file.open(filename, TliteOpen::readOnly) || !file.tableExists(wordsTable)) {
        infoMessage(quoted(filename) + QLatin1Char(' ') + wd("holds no table of translations"));
        return false;
    }
    // The file's languages, and its first text of each (group, English) pair.
    QStringList languages;
    for (const QString& c : file.columnNames(wordsTable))
        if (!isKeyColumn(c))
            languages << c;
    if (languages.isEmpty() || !file.columnExists(wordsTable, groupCol) || !file.columnExists(wordsTable, englishCol))
        return false;
    QHash<TermKey, QStringList> texts;
    {
        QString sql = QStringLiteral("SELECT `group`, `English`");
        for (const QString& l : languages)
            sql += QStringLiteral(", ") + TsqlBase::quoteName(l);
        sql += QStringLiteral(" FROM `words` ORDER BY ROWID");
        sqlite3_stmt* stmt = file.start(sql);
        while (stmt && file.getnext(stmt)) {
            const TermKey key(file.getstr(stmt, 0), file.getstr(stmt, 1));
            if (texts.contains(key))
                continue;
            QStringList row;
            for (int i = 0; i < languages.size(); ++i)
                row << file.getstr(stmt, i + 2);
            texts.insert(key, row);
        }
        file.finish(stmt);
    }
    file.close();

    TliteDB* db = flr->db;
    // The file's languages in the table's spelling: SQLite's names ignore case, so "french"
    // fills the column "French" rather than failing to add another.
    QStringList targets;
    for (const QString& l : languages) {
        QString spelled = l;
        for (const QString& c : flr->columns())
            if (c.compare(l, Qt::CaseInsensitive) == 0)
                spelled = c;
        targets << spelled;
    }
    // The rows of the table, then every change in one transaction: an import that fails
    // leaves the table as it was, without columns half filled.
    QList<QPair<qint64, TermKey>> rows;
    {
        sqlite3_stmt* stmt = db->start(QStringLiteral("SELECT ROWID, `group`, `English` FROM ") + TsqlBase::quoteName(tableName()));
        while (stmt && db->getnext(stmt))
            rows.append({db->getint64(stmt, 0), TermKey(db->getstr(stmt, 1), db->getstr(stmt, 2))});
        db->finish(stmt);
    }
    if (!db->beginUpdate())
        return false;
    bool changed = false, failed = false;
    QString added;   // the last language the import adds
    for (const QString& l : targets) {
        if (flr->IndexOf(l) >= 0)
            continue;
        if (!db->addField(tableName(), l, 1, QString())) {
            failed = true;
            break;
        }
        added = l;
        changed = true;
    }
    for (int r = 0; !failed && r < rows.size(); ++r) {
        const auto it = texts.constFind(rows[r].second);
        if (it == texts.constEnd())
            continue;
        for (int i = 0; i < targets.size() && !failed; ++i) {
            if (it->at(i).isEmpty())
                continue;
            failed = !db->setColumnValue(tableName(), targets[i], QStringLiteral("ROWID = ") + QString::number(rows[r].first), it->at(i));
            changed = true;
        }
    }
    // A refused commit is rolled back: the table is as it was, as after a failed step.
    if (failed)
        db->rollbackUpdate();
    else
        failed = !db->endUpdate();
    if (failed) {
        flr->refresh();
        qCWarning(lcWidgets).noquote() << "Language import from" << filename << "failed; the table is left as it was";
        return false;
    }
    if (!added.isEmpty()) {
        flr->refresh();
        flingua = added;
    }
    if (changed) {
        grid->setRows(0);
        const QString shown = flingua;
        flingua.clear();
        setLanguage(shown);
        grid->viewport()->update();
    }
    return changed;
}

} // namespace widgets
