// XML documents: a small tree of our own built from QXmlStreamReader, which never fetches
// anything. Documents that declare entities are refused outright, so no entity can expand a
// small feed into a huge text; unresolved entity references stay references.
#include "i_xml.h"
#include "i_base.h"
#include "i_base_run.h"
#include "storagelog.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

// A document of tiny elements could otherwise cost far more memory than its bytes.
constexpr int maxXmlNodes = 500000;

// Whether the text at i starts with the ASCII characters of what.
template <typename Get>
bool startsAt(Get get, qsizetype n, qsizetype i, const char* what)
{
    for (; *what; ++what, ++i)
        if (i >= n || get(i) != char16_t(*what))
            return false;
    return true;
}

// The position just past the first what at or after i; n when there is none.
template <typename Get>
qsizetype pastNext(Get get, qsizetype n, qsizetype i, const char* what)
{
    for (; i < n; ++i)
        if (get(i) == char16_t(*what) && startsAt(get, n, i, what))
            return i + qsizetype(std::strlen(what));
    return n;
}

// One pass over the text, before the reader sees it: false when a start tag (from its "<" to
// its ">", quoted values included) is longer than maxXmlStartTag. Comments, CDATA sections,
// processing instructions and the document type are stepped over whole. get(i) gives the i-th
// character (UTF-16 code unit) of the text.
template <typename Get>
bool startTagsFit(Get get, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        while (i < n && get(i) != u'<')
            ++i;
        if (i >= n)
            break;
        const qsizetype open = i;
        if (startsAt(get, n, i, "<!--")) {
            i = pastNext(get, n, i + 4, "-->");
        } else if (startsAt(get, n, i, "<![CDATA[")) {
            i = pastNext(get, n, i + 9, "]]>");
        } else if (startsAt(get, n, i, "<?")) {
            i = pastNext(get, n, i + 2, "?>");
        } else if (startsAt(get, n, i, "<!") || startsAt(get, n, i, "</")) {
            // The document type may hold "<" and ">" in its internal subset: only its
            // brackets are followed; the reader refuses what it declares.
            int depth = 0;
            for (i += 2; i < n; ++i) {
                const char16_t c = get(i);
                if (c == u'[')
                    ++depth;
                else if (c == u']' && depth > 0)
                    --depth;
                else if (c == u'>' && depth == 0)
                    break;
            }
            ++i;
        } else {
            char16_t quote = 0;
            for (++i; i < n; ++i) {
                const char16_t c = get(i);
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>' || c == u'<') {
                    break;   // the tag's end, or a broken tag the reader will refuse
                }
                if (i - open > maxXmlStartTag)
                    return false;
            }
            if (i < n && get(i) == u'>')
                ++i;
        }
    }
    return true;
}

bool startTagsFit(const QString& text)
{
    const QChar* p = text.constData();
    return startTagsFit([p](qsizetype i) { return p[i].unicode(); }, text.size());
}

const QString longTagError = QStringLiteral("a start tag longer than %1 characters").arg(maxXmlStartTag);

// The encoding named by the document's declaration; empty when it names none.
QByteArray declaredEncoding(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return QByteArray();
    const qsizetype close = bytes.indexOf("?>", 5);
    if (close < 0)
        return QByteArray();
    const QByteArray decl = bytes.left(close);
    qsizetype i = decl.indexOf("encoding");
    if (i < 0)
        return QByteArray();
    i += 8;
    while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n' || decl[i] == '='))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return QByteArray();
    const qsizetype end = decl.indexOf(decl[i], i + 1);
    return end < 0 ? QByteArray() : decl.mid(i + 1, end - i - 1);
}

// The file's text, decoded as the reader would: by its byte order mark or the width of its
// first character, else by its declaration, else as UTF-8. False, with error, when that
// encoding is unknown or the bytes are not valid in it.
bool decodedText(const QByteArray& bytes, QString& text, QString& error)
{
    QStringDecoder decoder;
    QByteArray name;
    if (const auto detected = QStringConverter::encodingForData(bytes, u'<')) {
        decoder = QStringDecoder(*detected);
        name = QStringConverter::nameForEncoding(*detected);
    } else {
        name = declaredEncoding(bytes);
        if (name.isEmpty())
            name = "UTF-8";
        decoder = QStringDecoder(name.constData());
    }
    if (!decoder.isValid()) {
        error = QStringLiteral("an unknown encoding \"%1\"").arg(QString::fromLatin1(name));
        return false;
    }
    text = decoder.decode(bytes);
    if (decoder.hasError()) {
        error = QStringLiteral("text that is not valid %1").arg(QString::fromLatin1(name));
        return false;
    }
    return true;
}

} // namespace

struct TxmlTree {
    enum Kind : quint8 { Document, Element, Text, CData, Comment, Instruction, EntityRef, Doctype };
    struct Node {
        Kind kind = Document;
        int parent = -1;
        int first = -1;
        int last = -1;
        int next = -1;
        QString name;   // element tag, instruction target, entity name, document type
        QString data;   // character data, instruction data, the whole doctype as written
        std::vector<std::pair<QString, QString>> attrs;   // in document order
    };
    std::vector<Node> nodes;   // nodes[0] is the document
    int root = -1;             // the document element

    int add(int parent, Kind kind)
    {
        Node n;
        n.kind = kind;
        n.parent = parent;
        nodes.push_back(std::move(n));
        const int i = static_cast<int>(nodes.size()) - 1;
        Node& p = nodes[parent];
        if (p.last >= 0)
            nodes[p.last].next = i;
        else
            p.first = i;
        p.last = i;
        return i;
    }
};

namespace {

using Kind = TxmlTree::Kind;

// The document read by r, or null with error saying why.
std::shared_ptr<TxmlTree> build(QXmlStreamReader& r, QString& error, const std::atomic<bool>* stop)
{
    r.setNamespaceProcessing(false);   // names as written: "dc:date"
    r.setEntityExpansionLimit(1024);   // no declared entities get this far; a second fence
    auto t = std::make_shared<TxmlTree>();
    t->nodes.emplace_back();
    int cur = 0;
    int depth = 0;
    while (!r.atEnd()) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            error = QStringLiteral("abandoned");
            return nullptr;
        }
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            if (!r.entityDeclarations().isEmpty() || r.text().contains(QLatin1String("<!ENTITY"))) {
                error = QStringLiteral("the document declares entities");
                return nullptr;
            }
            if (cur == 0) {   // kept for saving: entity references may depend on it
                const int d = t->add(0, TxmlTree::Doctype);
                t->nodes[d].name = r.dtdName().toString();
                t->nodes[d].data = r.text().toString();
            }
            break;
        case QXmlStreamReader::StartElement: {
            if (++depth > maxXmlDepth) {
                error = QStringLiteral("elements nested deeper than %1").arg(maxXmlDepth);
                return nullptr;
            }
            const int e = t->add(cur, TxmlTree::Element);
            auto& n = t->nodes[e];
            n.name = r.qualifiedName().toString();
            const auto attrs = r.attributes();
            n.attrs.reserve(attrs.size());
            for (const auto& a : attrs)
                n.attrs.emplace_back(a.qualifiedName().toString(), a.value().toString());
            if (cur == 0)
                t->root = e;
            cur = e;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            cur = t->nodes[cur].parent;
            break;
        case QXmlStreamReader::Characters: {
            if (cur == 0)
                break;   // blanks around the document element
            const int last = t->nodes[cur].last;
            if (!r.isCDATA() && last >= 0 && t->nodes[last].kind == TxmlTree::Text) {
                t->nodes[last].data += r.text();   // one text, however the reader split it
                break;
            }
            const int c = t->add(cur, r.isCDATA() ? TxmlTree::CData : TxmlTree::Text);
            t->nodes[c].data = r.text().toString();
            break;
        }
        case QXmlStreamReader::Comment:
            t->nodes[t->add(cur, TxmlTree::Comment)].data = r.text().toString();
            break;
        case QXmlStreamReader::ProcessingInstruction: {
            const int p = t->add(cur, TxmlTree::Instruction);
            t->nodes[p].name = r.processingInstructionTarget().toString();
            t->nodes[p].data = r.processingInstructionData().toString();
            break;
        }
        case QXmlStreamReader::EntityReference:
            t->nodes[t->add(cur, TxmlTree::EntityRef)].name = r.name().toString();
            break;
        default:
            break;
        }
        if (t->nodes.size() > size_t(maxXmlNodes)) {
            error = QStringLiteral("more than %1 nodes").arg(maxXmlNodes);
            return nullptr;
        }
    }
    if (r.hasError()) {
        error = QStringLiteral("%1 (line %2, column %3)").arg(r.errorString()).arg(r.lineNumber()).arg(r.columnNumber());
        return nullptr;
    }
    if (t->root < 0) {
        error = QStringLiteral("no document element");
        return nullptr;
    }
    return t;
}

std::shared_ptr<TxmlTree> loadFile(const QString& filename, QString& error, const std::atomic<bool>* stop)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return nullptr;
    }
    // Read in pieces up to one byte past the cap: the size a file reports need not be the
    // size it has, and a buffer of the cap's size would be paid for every small feed.
    QByteArray bytes;
    while (bytes.size() <= maxXmlBytes) {
        const QByteArray piece = f.read(std::min<qint64>(qint64(1) << 16, maxXmlBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > maxXmlBytes) {
        error = QStringLiteral("larger than %1 bytes").arg(maxXmlBytes);
        return nullptr;
    }
    // The cap counts characters: in UTF-16 the byte of ">" is half of many a character (U+4E3E
    // is 3E 4E), and a byte count would let a tag of any length through.
    QString text;
    if (!decodedText(bytes, text, error))
        return nullptr;
    if (stop && stop->load(std::memory_order_relaxed)) {
        error = QStringLiteral("abandoned");
        return nullptr;
    }
    if (!startTagsFit(text)) {
        error = longTagError;
        return nullptr;
    }
    QXmlStreamReader r(text);
    return build(r, error, stop);
}

void writeNode(QXmlStreamWriter& w, const TxmlTree& t, int i)
{
    const auto& n = t.nodes[size_t(i)];
    switch (n.kind) {
    case TxmlTree::Element:
        w.writeStartElement(n.name);
        for (const auto& [name, value] : n.attrs)
            w.writeAttribute(name, value);
        for (int c = n.first; c >= 0; c = t.nodes[size_t(c)].next)
            writeNode(w, t, c);   // nesting is capped at load
        w.writeEndElement();
        break;
    case TxmlTree::Text: w.writeCharacters(n.data); break;
    case TxmlTree::CData: w.writeCDATA(n.data); break;
    case TxmlTree::Comment: w.writeComment(n.data); break;
    case TxmlTree::Instruction: w.writeProcessingInstruction(n.name, n.data); break;
    case TxmlTree::EntityRef: w.writeEntityReference(n.name); break;
    case TxmlTree::Doctype: w.writeDTD(n.data); break;
    case TxmlTree::Document: break;
    }
}

} // namespace

Txml::Txml() = default;

Txml::~Txml() = default;

void Txml::setFilename(const QString& value)
{
    fname = value;
    doc = TxmlNode();
    xml.reset();
    const QFileInfo info(value);
    if (value.isEmpty() || !info.exists() || info.isDir())
        return;
    std::shared_ptr<TxmlTree> tree;
    QString error = QStringLiteral("out of memory");
    // A throw (no memory for a huge document) ends the worker's task, tree staying null.
    runInThread([&](QObject*) { tree = loadFile(value, error, fstop); });
    if (!tree) {
        qCInfo(lcStorage).noquote() << QStringLiteral("XML file %1 refused: %2").arg(value, error);
        return;
    }
    xml = tree;
    doc = TxmlNode(xml, tree->root);
    fvalid = true;
}

void Txml::setAsText(const QString& value)
{
    fname.clear();
    doc = TxmlNode();
    xml.reset();
    QString error;
    std::shared_ptr<TxmlTree> tree;
    if (value.size() > maxXmlBytes) {
        error = QStringLiteral("larger than %1 characters").arg(maxXmlBytes);
    } else if (!startTagsFit(value)) {
        error = longTagError;
    } else {
        QXmlStreamReader r(value);
        tree = build(r, error, fstop);
    }
    if (!tree) {
        qCInfo(lcStorage).noquote() << QStringLiteral("XML text refused: %1").arg(error);
        return;
    }
    xml = tree;
    doc = TxmlNode(xml, tree->root);
}

void Txml::setAsFileText(const QString& filename)
{
    fname.clear();
    doc = TxmlNode();
    xml.reset();
    QString error;
    const std::shared_ptr<TxmlTree> tree = loadFile(filename, error, fstop);
    if (!tree) {
        qCInfo(lcStorage).noquote() << QStringLiteral("XML file %1 refused: %2").arg(filename, error);
        return;
    }
    xml = tree;
    doc = TxmlNode(xml, tree->root);
}

int Txml::count(const TxmlNode& nd) const
{
    if (nd.isNull())
        return 0;
    int n = 0;
    for (int c = nd.tree->nodes[size_t(nd.index)].first; c >= 0; c = nd.tree->nodes[size_t(c)].next)
        ++n;
    return n;
}

QString Txml::name(const TxmlNode& nd) const
{
    if (nd.isNull())
        return QString();
    const auto& n = nd.tree->nodes[size_t(nd.index)];
    switch (n.kind) {
    case TxmlTree::Document: return QStringLiteral("#document");
    case TxmlTree::Text: return QStringLiteral("#text");
    case TxmlTree::CData: return QStringLiteral("#cdata-section");
    case TxmlTree::Comment: return QStringLiteral("#comment");
    default: return n.name;
    }
}

QString Txml::text(const TxmlNode& nd) const
{
    if (nd.isNull())
        return QString();
    const auto& t = *nd.tree;
    auto isChars = [&](int i) { return t.nodes[size_t(i)].kind == TxmlTree::Text || t.nodes[size_t(i)].kind == TxmlTree::CData; };
    int c = t.nodes[size_t(nd.index)].first;
    // Feeds put line breaks around their CDATA; those blanks are not the text.
    while (c >= 0 && isChars(c) && Tos::Trim(t.nodes[size_t(c)].data).isEmpty())
        c = t.nodes[size_t(c)].next;
    if (c < 0)
        return QString();
    if (t.nodes[size_t(c)].kind == TxmlTree::Comment)
        return Tos::Trim(t.nodes[size_t(c)].data);
    QString s;
    for (; c >= 0 && isChars(c); c = t.nodes[size_t(c)].next)
        s += t.nodes[size_t(c)].data;
    return Tos::Trim(s);
}

bool Txml::find(const TxmlNode& parent, TxmlNode& child, const QString& name) const
{
    child = TxmlNode();
    if (parent.isNull())
        return false;
    const auto& t = *parent.tree;
    const int stop = parent.index;
    int c = t.nodes[size_t(stop)].first;
    while (c >= 0) {
        const auto& n = t.nodes[size_t(c)];
        if (n.kind == TxmlTree::Element && n.name == name) {
            child = TxmlNode(parent.tree, c);
            return true;
        }
        if (n.first >= 0) {
            c = n.first;
            continue;
        }
        while (c != stop && t.nodes[size_t(c)].next < 0)
            c = t.nodes[size_t(c)].parent;
        if (c == stop)
            break;
        c = t.nodes[size_t(c)].next;
    }
    return false;
}

QString Txml::attribute(const TxmlNode& nd, const QString& name) const
{
    if (nd.isNull())
        return QString();
    for (const auto& [n, v] : nd.tree->nodes[size_t(nd.index)].attrs)
        if (n == name)
            return v;
    return QString();
}

QStringList& Txml::attributes(const TxmlNode& nd)
{
    fatt.clear();
    if (!nd.isNull())
        for (const auto& [n, v] : nd.tree->nodes[size_t(nd.index)].attrs)
            fatt << n + QLatin1Char('=') + v;
    return fatt;
}

bool Txml::findID(const TxmlNode& start, TxmlNode& nd, const QString& id)
{
    if (start.isNull())
        return false;
    if (start.tree->nodes[size_t(start.index)].kind == TxmlTree::Element && attribute(start, QStringLiteral("id")) == id) {
        nd = start;
        return true;
    }
    TxmlNode child;
    if (!startRead(start, child))
        return false;
    while (nextrow(start, child))
        if (findID(child, nd, id))   // as deep as the nesting, which is capped at load
            return true;
    return false;
}

bool Txml::startRead(const TxmlNode& nd, TxmlNode& child) const
{
    child = TxmlNode();
    return count(nd) > 0;
}

bool Txml::nextrow(const TxmlNode& nd, TxmlNode& child) const
{
    if (nd.isNull()) {
        child = TxmlNode();
        return false;
    }
    auto tree = child.isNull() ? nd.tree : child.tree;
    const int i = child.isNull() ? tree->nodes[size_t(nd.index)].first : tree->nodes[size_t(child.index)].next;
    child = i >= 0 ? TxmlNode(std::move(tree), i) : TxmlNode();
    return i >= 0;
}

bool Txml::save() { return saveAs(fname); }

bool Txml::saveAs(const QString& filename)
{
    if (!xml || filename.isEmpty()) {
        qCInfo(lcStorage).noquote() << QStringLiteral("XML save to \"%1\": no document").arg(filename);
        return false;
    }
    QSaveFile f(filename);
    if (!f.open(QIODevice::WriteOnly)) {
        qCInfo(lcStorage).noquote() << QStringLiteral("XML save to %1: %2").arg(filename, f.errorString());
        return false;
    }
    QXmlStreamWriter w(&f);
    w.writeStartDocument();
    for (int c = xml->nodes[0].first; c >= 0; c = xml->nodes[size_t(c)].next)
        writeNode(w, *xml, c);
    w.writeEndDocument();
    if (w.hasError() || !f.commit()) {
        qCInfo(lcStorage).noquote() << QStringLiteral("XML save to %1: %2").arg(filename, f.errorString());
        return false;
    }
    return true;
}
