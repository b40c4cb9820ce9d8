// Translations: one second's worth of the words the map page looks up (the panel's captions and
// its units, as a running map page asks for them), through the service object and the table
// "words" of a copy of the generated map database, in English and in a translated language.
#include "bench_support.h"
#include "i_session.h"
#include "i_sqlite.h"
#include <memory>

namespace {

struct Word {
    const char* group;
    const char* term;
    int perSecond;
};

// What the map page asked for in each second of a live run.
const Word mapPageSecond[] = {
    {"units", "yd", 2}, {"units", "miles", 2}, {"units", "km", 2}, {"units", "ft", 2},
    {"brivane", "km/hr", 2}, {"units", "North", 1}, {"units", "East", 1},
    {"brivane", "waxing moon", 1}, {"brivane", "Velocity toward the sun", 1},
    {"brivane", "Velocity toward the moon", 1}, {"brivane", "Velocity from the sun", 1},
    {"brivane", "Velocity from the moon", 1}, {"brivane", "Sunset time", 1},
    {"brivane", "Sunrise time", 1}, {"brivane", "Next moon rise time", 1},
    {"brivane", "Moon phase", 1}, {"brivane", "Longitude", 1}, {"brivane", "Latitude", 1},
    {"brivane", "Julian date", 1}, {"brivane", "GMT/UTC", 1}, {"brivane", "Elevation of the sun", 1},
    {"brivane", "Elevation of the moon", 1}, {"brivane", "Distance to the sun", 1},
    {"brivane", "Distance to the moon", 1}, {"brivane", "Bearing of the sun", 1},
    {"brivane", "Bearing of the moon", 1},
};

void lookups(benchmark::State& state, const QString& language)
{
    const QString home = bench::startServices("bench_lingua");
    static bool haveData = bench::installGeneratedData(home);
    if (bench::skipWithout(state, haveData ? &haveData : nullptr))
        return;
    const QString file = home + QStringLiteral("/install/data/Brivane75-1920.db");
    auto lingua = std::make_unique<Tlingua>(file);
    lingua->setLanguage(language);
    lingua->install();
    std::vector<std::pair<QString, QString>> second;
    for (const Word& w : mapPageSecond)
        for (int i = 0; i < w.perSecond; ++i)
            second.emplace_back(QString::fromUtf8(w.group), QString::fromUtf8(w.term));
    // Every word is in the table, with a text in the translated language, as after the first run.
    for (const auto& [group, term] : second)
        os->wd(group, term);
    if (language != QLatin1String("English")) {
        TliteDB* db = lingua->lr->db;
        db->ExecSQL(QStringLiteral("UPDATE words SET ") + TsqlBase::quoteName(language) + QStringLiteral(" = '<' || English || '>'"));
        for (const auto& [group, term] : second)
            os->wd(group, term);
    }

    for (auto _ : state)
        for (const auto& [group, term] : second)
            benchmark::DoNotOptimize(os->wd(group, term));
    state.counters["lookups"] = double(second.size());
    lingua.reset();
}

void BM_MapPageTranslationsEnglish(benchmark::State& state) { lookups(state, QStringLiteral("English")); }
void BM_MapPageTranslationsDeutsch(benchmark::State& state) { lookups(state, QStringLiteral("Deutsch")); }

} // namespace

BENCHMARK(BM_MapPageTranslationsEnglish)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapPageTranslationsDeutsch)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
