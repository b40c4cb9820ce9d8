// Numbers as text, tokens, key=value lists, text and small values.
#include "i_base.h"
#include "i_base_internal.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <vector>

using namespace base_internal;

namespace {

// Lower-cases the letters A to Z only, as key names are compared.
QString asciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

// Reads an optional sign, digits with an optional point and decimals, an optional exponent;
// blanks may stand before and after. True only when the whole text was read.
bool parseDecimal(const QByteArray& t, double& d)
{
    const char* p = t.constData();
    const char* end = p + t.size();
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;
    if (p == end)
        return false;
    const char* start = p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        start = p;
    }
    const char* q = p;
    int digits = 0;
    while (q < end && *q >= '0' && *q <= '9') {
        ++q;
        ++digits;
    }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && *q >= '0' && *q <= '9') {
            ++q;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (q < end && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        int expDigits = 0;
        while (q < end && *q >= '0' && *q <= '9') {
            ++q;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (q != end)
        return false;
    double v = 0;
    // from_chars wants no sign of its own beyond '-', and reads with a point whatever the locale.
    const auto res = std::from_chars(start, end, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != end)
        return false;
    d = negative ? -v : v;
    return true;
}

struct ToolName {
    int code;
    const char* name;
};

const ToolName toolNames[] = {
    {0, "none"},      {1, "pan"},        {2, "zoom"},     {5, "rectangle"},  {6, "polygon"},
    {7, "line"},      {8, "point"},      {9, "circle"},   {10, "ellipse"},   {11, "text"},
    {12, "edit"},     {14, "rotate"},    {15, "tape"},    {16, "cutter"},    {18, "paintbrush"},
    {21, "select"},   {22, "reparent"},  {33, "image"},   {47, "vertical line"}, {48, "horizontal line"},
    {52, "edit hit"}, {53, "edit drag"}, {54, "no cutter"}, {55, "snap"},    {56, "join"},
    {57, "hit cutter"},
};

}  // namespace

// ---- numbers as text ----

QString Tos::DoubleToStr(double d, int decplaces, QChar separator)
{
    if (std::isnan(d))
        return QStringLiteral("NAN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const int n = decplaces < 1 ? 0 : (decplaces > 40 ? 40 : decplaces);
    std::vector<char> buf(static_cast<size_t>(n) + 340);
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::fixed, n);
    QString s = QString::fromLatin1(buf.data(), res.ptr - buf.data());
    // No sign on a value that shows as zero.
    if (s.startsWith(QLatin1Char('-'))) {
        bool zero = true;
        for (QChar c : s)
            if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
                zero = false;
        if (zero)
            s.remove(0, 1);
    }
    if (n > 0)
        s.replace(QLatin1Char('.'), separator);
    return s;
}

QString Tos::DoubleToStr(double d, int decplaces) const { return DoubleToStr(d, decplaces, decimalseparator); }
QString Tos::DoubleToStr(double d) const { return DoubleToStr(d, 6, decimalseparator); }
QString Tos::DoubleToStr(double d, QChar separator) { return DoubleToStr(d, 6, separator); }

int Tos::getdecplaces(double d, int max)
{
    if (max <= 0)
        return 0;
    const QString s = DoubleToStr(d, max, QLatin1Char('.'));
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    qsizetype last = s.size() - 1;
    while (last > dot && s.at(last) == QLatin1Char('0'))
        --last;
    return static_cast<int>(last - dot);
}

QString Tos::DoubleToString(double d, int maxdecplaces, QChar separator)
{
    return DoubleToStr(d, getdecplaces(d, maxdecplaces), separator);
}

QString Tos::DoubleToString(double d, int maxdecplaces) const
{
    return DoubleToString(d, maxdecplaces, decimalseparator);
}

bool Tos::StrToDouble(const QString& s, double& d) const
{
    if (s.isEmpty())
        return false;
    // The thousands separator goes wherever it stands, before the decimal one is looked at.
    QByteArray t;
    t.reserve(s.size());
    for (QChar c : s) {
        if (c == thousandseparator)
            continue;
        if (c == decimalseparator) {
            t += '.';
            continue;
        }
        if (c.unicode() > 127)
            return false;
        t += static_cast<char>(c.unicode());
    }
    return parseDecimal(t, d);
}

double Tos::StrToDouble(const QString& s) const
{
    double d = 0;
    return StrToDouble(s, d) ? d : 0;
}

bool Tos::IsNumeric(const QString& s) const
{
    double d;
    return StrToDouble(s, d);
}

int Tos::StrToInt(const QString& s) const
{
    double d = 0;
    return StrToDouble(s, d) ? roundEven(d) : 0;
}

bool Tos::StrToInt(const QString& s, int& i) const
{
    double d = 0;
    if (!StrToDouble(s, d) || d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    i = static_cast<int>(d);
    return true;
}

QString Tos::BoolAsStr(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

bool Tos::StrAsBool(const QString& value)
{
    const QString v = value.toLower();
    return v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1") ||
           v == QLatin1String("y") || v == QLatin1String("t");
}

QString Tos::fuzzyBoolAsStr(quint8 value)
{
    switch (value) {
    case 0: return QStringLiteral("no");
    case 1: return QStringLiteral("yes");
    case 2: return QStringLiteral("unknown");
    case 3: return QStringLiteral("maybe");
    default: return QString();
    }
}

quint8 Tos::StrAsFuzzyBool(const QString& value)
{
    if (StrAsBool(value))
        return 1;
    const QString v = value.toLower();
    if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("n") ||
        v == QLatin1String("f"))
        return 0;
    if (v == QLatin1String("maybe"))
        return 3;
    return 2;
}

// ---- key=value lists ----

int Tos::IndexOfKey(const QStringList& list, const QString& key)
{
    const QString k = asciiLower(key);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& line = list.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && asciiLower(line.left(eq)) == k)
            return static_cast<int>(i);
    }
    return -1;
}

void Tos::clearKey(QStringList& list, const QString& key)
{
    const int i = IndexOfKey(list, key);
    if (i >= 0)
        list.removeAt(i);
}

QString Tos::ReadS(const QStringList& list, const QString& key, const QString& def)
{
    const int i = IndexOfKey(list, key);
    if (i < 0)
        return def;
    const QString& line = list.at(i);
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

QString Tos::ReadS(const QString& text, const QString& key, const QString& def)
{
    return ReadS(splitLines(text), key, def);
}

double Tos::ReadD(const QStringList& list, const QString& key, double def) const
{
    return StrToDouble(ReadS(list, key, DoubleToStr(def)));
}

int Tos::ReadI(const QStringList& list, const QString& key, int def) const
{
    return StrToInt(ReadS(list, key, QString::number(def)));
}

void Tos::WriteS(QStringList& list, const QString& key, const QString& value)
{
    const QString line = key + QLatin1Char('=') + value;
    const int i = IndexOfKey(list, key);
    if (i >= 0)
        list[i] = line;
    else
        list.append(line);
}

void Tos::WriteS(QString& text, const QString& key, const QString& value)
{
    QStringList lines = splitLines(text);
    WriteS(lines, key, value);
    text.clear();
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
}

// ---- text ----

QString Tos::Trim(const QString& S)
{
    qsizetype a = 0, b = S.size();
    while (a < b && S.at(a).unicode() < 33)
        ++a;
    while (b > a && S.at(b - 1).unicode() < 33)
        --b;
    return S.mid(a, b - a);
}

bool Tos::StrEqual(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

QString Tos::StrPas(const char16_t* Str) { return Str ? QString::fromUtf16(Str) : QString(); }

bool Tos::IsWideString(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 255)
            return true;
    return false;
}

QString Tos::GetnextEx(QString& s, QChar ch, bool removeQuotes)
{
    if (s.isEmpty())
        return QString();
    if (s.startsWith(QLatin1Char(' ')) || s.endsWith(QLatin1Char(' ')))
        s = Trim(s);
    QString result;
    qsizetype p = s.indexOf(ch);   // 0-based; -1 when absent
    if (p < 0) {
        result = Trim(s);
        s.clear();
    } else {
        if (p > 0) {
            result = s.left(p);
            // A quoted value has begun: the token runs to its closing quote.
            if (result.contains(QLatin1String("=\""))) {
                const qsizetype q = s.indexOf(QLatin1Char('"'), p - 1);
                if (q >= 0) {
                    result = s.left(q + 1);
                    p = q + 1;
                }
            }
            result = Trim(result);
        }
        s = p + 1 < s.size() ? Trim(s.mid(p + 1)) : QString();
    }
    if (removeQuotes)
        result.remove(QLatin1Char('"'));
    return result;
}

QByteArray Tos::GetnextEx(QByteArray& s, char ch)
{
    QString t = QString::fromLocal8Bit(s);
    const QString r = GetnextEx(t, QChar::fromLatin1(ch), true);
    s = t.toLocal8Bit();
    return r.toLocal8Bit();
}

QString Tos::getnext(QString& s) { return GetnextEx(s, QLatin1Char(',')); }
QByteArray Tos::getnext(QByteArray& s) { return GetnextEx(s, ','); }
QString Tos::getnextdot(QString& s) { return GetnextEx(s, QLatin1Char('.')); }
QByteArray Tos::getnextdot(QByteArray& s) { return GetnextEx(s, '.'); }

QString Tos::getLast(QString& s, QChar ch)
{
    if (s.isEmpty())
        return QString();
    const qsizetype i = s.lastIndexOf(ch);
    if (i < 0) {
        const QString r = s;
        s.clear();
        return r;
    }
    const QString r = s.mid(i + 1);
    s.truncate(i);
    return r;
}

QString Tos::encodeToHTML(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.unicode() < 256) {
            r += c;
            continue;
        }
        uint code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, s.at(i + 1));
            ++i;
        }
        r += QStringLiteral("&#") + QString::number(code) + QLatin1Char(';');
    }
    return r;
}

QString Tos::decodeFromHTML(const QString& s)
{
    QString r = s;
    qsizetype from = 0;
    for (;;) {
        const qsizetype a = r.indexOf(QLatin1String("&#"), from);
        if (a < 0)
            break;
        const qsizetype semi = r.indexOf(QLatin1Char(';'), a + 2);
        if (semi < 0)
            break;
        bool ok = false;
        const QString digits = r.mid(a + 2, semi - a - 2);
        const uint code = digits.toUInt(&ok, 10);
        bool digitsOnly = !digits.isEmpty();
        for (QChar c : digits)
            if (!c.isDigit() || c.unicode() > '9')
                digitsOnly = false;
        QString ch;
        if (ok && digitsOnly && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
            // one code point as it stands: a text decoder would drop U+FEFF as a byte-order mark
            ch = QStringView(QChar::fromUcs4(char32_t(code))).toString();
        else
            ch = QChar(QChar::ReplacementCharacter);   // not a character number
        r.replace(a, semi - a + 1, ch);
        // A new reference can only begin just before the replaced one.
        from = a > 0 ? a - 1 : 0;
    }
    return r;
}

QString Tos::Bartext(const QString& s)
{
    QString r = s;
    if (r.contains(QLatin1String("\r\n")))
        r.replace(QLatin1String("\r\n"), QLatin1String("|"));
    else if (!r.contains(QLatin1Char('\n')))
        r.replace(QLatin1Char('\r'), QLatin1Char('|'));
    else {
        r.replace(QLatin1Char('\n'), QLatin1Char('|'));
        r.remove(QLatin1Char('\r'));
    }
    return r;
}

QString Tos::deBarText(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('|'), QLatin1String("\r\n"));
    return r;
}

QString Tos::toolname(quint32 id)
{
    for (const ToolName& t : toolNames)
        if (static_cast<quint32>(t.code) == id)
            return QLatin1String(t.name);
    return QStringLiteral("none");
}

int Tos::toolcode(const QString& name)
{
    for (const ToolName& t : toolNames)
        if (name == QLatin1String(t.name))
            return t.code;
    return 0;
}

// ---- string lists with ids ----

int Tos::addListID(TidStrings& list, const QString& item, int id)
{
    list.strings.append(item);
    list.ids.append(id);
    return list.count() - 1;
}

int Tos::ListID(const TidStrings& list, int index)
{
    return index >= 0 && index < list.ids.size() ? list.ids.at(index) : 0;
}

int Tos::ListIndexOfID(const TidStrings& list, int id)
{
    return static_cast<int>(list.ids.indexOf(id));
}

void Tos::AmendListID(TidStrings& list, int index, int id)
{
    if (index >= 0 && index < list.ids.size())
        list.ids[index] = id;
}

QString Tos::UniqueName(const QStringList& list, const QString& rawname, int option)
{
    if (!list.contains(rawname, Qt::CaseInsensitive))
        return rawname;
    for (int n = 1;; ++n) {
        const QString num = QString::number(n);
        QString candidate;
        if (option == 1)
            candidate = rawname + QLatin1Char('_') + num;
        else if (option == 2)
            candidate = rawname + num;
        else
            candidate = rawname + QStringLiteral(" (") + num + QLatin1Char(')');
        if (!list.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
}

// ---- small values ----

bool Tos::bitset(quint32 v, quint8 bit) { return (v >> (bit % 32)) & 1u; }

bool Tos::isUK() { return QLocale::system().territory() == QLocale::UnitedKingdom; }
