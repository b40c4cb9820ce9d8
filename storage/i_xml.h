#pragma once
// One XML document and a small reading vocabulary over its nodes. Documents come from files
// and feeds we do not control: nothing is fetched (no external entities, no DTD loading, no
// network), documents that declare entities are refused, and size and nesting are capped.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <memory>

struct TxmlTree;

// Largest document accepted, in bytes of the file (or UTF-8 bytes of a text).
constexpr qint64 maxXmlBytes = qint64(8) << 20;
// Deepest element nesting accepted.
constexpr int maxXmlDepth = 256;
// Longest start tag accepted, in characters (UTF-16 code units) of the decoded text, from "<"
// to ">". The reader's test for repeated attribute names grows with the square of their number
// (a tag of 40,000 attributes took 13 s) and no stop is heard within a tag, so a longer tag
// refuses the document before it is read.
constexpr qsizetype maxXmlStartTag = 16384;

// One node of a loaded document; a null node stands for "no node". A node keeps its document
// alive, so it stays readable after the Txml that loaded it has moved on to another document.
class TxmlNode {
public:
    TxmlNode() = default;
    bool isNull() const { return !tree || index < 0; }
    bool operator==(const TxmlNode& other) const { return tree == other.tree && index == other.index; }

private:
    friend class Txml;
    TxmlNode(std::shared_ptr<const TxmlTree> t, int i) : tree(std::move(t)), index(i) {}
    std::shared_ptr<const TxmlTree> tree;
    int index = -1;
};

class Txml {
public:
    Txml();
    virtual ~Txml();
    Txml(const Txml&) = delete;
    Txml& operator=(const Txml&) = delete;

    // The file the document came from; empty after a load from text.
    QString filename() const { return fname; }
    // Releases the document, then loads the file (on a worker thread while the caller waits)
    // when it exists; a missing file loads nothing and leaves valid as it was.
    void setFilename(const QString& value);
    // Releases the document, then loads it from the text; valid is not changed.
    void setAsText(const QString& value);
    // True once a file has been loaded as a document.
    bool valid() const { return fvalid; }
    // A flag that, once set (from any thread), ends a load under way: the document is then
    // refused. Null: loads run to their end. The flag must outlive the loads.
    void setStopFlag(const std::atomic<bool>* flag) { fstop = flag; }

    // Readers. A null node gives 0, the empty text, false or an empty list.
    int count(const TxmlNode& nd) const;                  // child nodes of nd
    QString name(const TxmlNode& nd) const;               // "#text", "#cdata-section", "#comment" for those
    // The trimmed text of nd's first child that is not blank text; text and CDATA next to
    // each other read as one. Empty when that child is an element.
    QString text(const TxmlNode& nd) const;
    // The first descendant element of parent (any depth, document order) named name.
    bool find(const TxmlNode& parent, TxmlNode& child, const QString& name) const;
    QString attribute(const TxmlNode& nd, const QString& name) const;
    // "name=value" per attribute of nd, in document order; the same list on every call,
    // overwritten by the next.
    QStringList& attributes(const TxmlNode& nd);
    // Depth-first search from start (start itself first) for the element whose "id" is id.
    bool findID(const TxmlNode& start, TxmlNode& nd, const QString& id);
    // Child iteration: startRead, then nextrow until it gives false, visits every child node
    // (elements, text and comments alike) in order.
    bool startRead(const TxmlNode& nd, TxmlNode& child) const;
    bool nextrow(const TxmlNode& nd, TxmlNode& child) const;

    // Writes the document whole (beside the target, then renamed); false when there is no
    // document or the file cannot be written.
    bool save();
    bool saveAs(const QString& filename);

    TxmlNode doc;   // the document element; null when nothing is loaded

protected:
    // As setAsText, with the text of the file (read on the caller's thread, in the encoding
    // the document declares).
    void setAsFileText(const QString& filename);

private:
    std::shared_ptr<const TxmlTree> xml;   // the document; null when none
    QString fname;
    QStringList fatt;
    bool fvalid = false;
    const std::atomic<bool>* fstop = nullptr;
};
