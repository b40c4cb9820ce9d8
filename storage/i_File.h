#pragma once
// Recent files: per file group the files last opened or saved and the group's last folder,
// and the folders used across all groups, in the table "recent" of a settings database.
#include <QString>
#include <QStringList>
#include <vector>

class TliteDB;

// The time of last use of one listed entry.
struct Ttime {
    double jd = 0;   // Julian date
};

// A listing: names with their times, newest first.
struct TrecentList {
    QStringList strings;
    std::vector<Ttime> objects;
    int count() const { return static_cast<int>(strings.size()); }
    void clear()
    {
        strings.clear();
        objects.clear();
    }
};

class Trecent {
public:
    explicit Trecent(TliteDB* db);   // db is not owned; "recent" is made when missing
    Trecent(const Trecent&) = delete;
    Trecent& operator=(const Trecent&) = delete;
    virtual ~Trecent();

    // The group's last folder, or the default data folder (the documents folder + "My Maps",
    // made when missing) when it has none or it is gone.
    QString getrecent(const QString& group);
    void setRecent(const QString& group, const QString& value);

    void add(const QString& group, const QString& filename);
    // "folder|name|name...": each name is added as a file of that folder.
    void addMultifile(const QString& group, const QString& barlist);

    // The group's files and the folders used, newest first, at most 12; entries whose file or
    // folder is gone are removed from the table (files whose name holds "[" are kept). The
    // list is the same object each time, valid until the next listing.
    const TrecentList& getGroup(const QString& group);
    const TrecentList& recentlocations();

private:
    const TrecentList& listing(const QString& condition, const QString& column, bool files, const QString& group);
    void touch(const QString& condition, const QString& group, const QString& file, const QString& location);

    TliteDB* db = nullptr;
    TrecentList list;
    int limit = 12;
};

// The one store, made by its first user on the library settings database; nil until then.
extern Trecent* recent;
