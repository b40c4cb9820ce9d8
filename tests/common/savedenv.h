#pragma once
// Environment variables a test changes, put back as they were (set or unset) by restore()
// or at the latest when the object ends.
#include <QByteArray>
#include <QtGlobal>
#include <initializer_list>
#include <vector>

class SavedEnv {
public:
    SavedEnv() = default;
    SavedEnv(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            keep(n);
    }
    ~SavedEnv() { restore(); }
    SavedEnv(const SavedEnv&) = delete;
    SavedEnv& operator=(const SavedEnv&) = delete;

    // Remembers name's present value.
    void keep(const char* name) { saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)}); }
    // Remembers name's present value and sets it.
    void set(const char* name, const QByteArray& value)
    {
        keep(name);
        qputenv(name, value);
    }
    void restore()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
        saved.clear();
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved;
};
