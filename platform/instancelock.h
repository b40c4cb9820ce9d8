#pragma once
// Single-instance locks: a per-user lock file, held while the process lives.
//
// A lock is taken with an exclusive open-file-description lock on
// <privateFolder><name>.<uid>.lock. The kernel drops it when the process ends, however it
// ends, so a crashed holder never blocks the next start. The descriptor is close-on-exec:
// programs started from the holder (or a restart through exec) do not inherit it; a child
// made by fork alone shares it until it execs or ends.
#include <QString>

class InstanceLock {
public:
    class File;

public:
    enum class Result {
        acquired,       // this process now holds the lock (or held it already)
        heldElsewhere,  // another process (or another holder in this one) has it
        failed          // no lock file could be made; callers treat this as "not running"
    };

    // Takes the lock `name` for the rest of the process's life (or until release()).
    static Result tryLock(const QString& name);
    // Gives up a lock this process holds; unknown names are ignored.
    static void release(const QString& name);
    // Whether `name` is held (by another process, or by tryLock in this one). Looks without
    // taking the lock, so it never makes a concurrent tryLock fail. Any failure answers false.
    static bool isLocked(const QString& name);

    // The per-user folder for locks and sockets, with a trailing "/": $XDG_RUNTIME_DIR/tolvern/
    // or, without a usable runtime folder, <temp>/tolvern-<uid>/ (when something else holds
    // that name: the first of <temp>/tolvern-<uid>-1/ ... -16/ that is ours, or else can be
    // made). Created with mode 0700 and checked to be a real folder owned by this user and
    // closed to others; empty when none can be had.
    static QString privateFolder();
    // The lock file of `name`; empty when the name is unfit (only letters, digits, ".", "_"
    // and "-", up to 100 characters, not starting with ".") or there is no private folder.
    static QString lockPath(const QString& name);
    // Whether `name` may name a lock or socket file.
    static bool validName(const QString& name);
};

// One exclusive lock on one file, held while the object lives (the building block of
// tryLock, also used by the local message server).
class InstanceLock::File {
public:
    explicit File(const QString& path);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    Result result() const { return result_; }

private:
    int fd_ = -1;
    Result result_ = Result::failed;
};
