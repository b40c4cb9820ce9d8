#pragma once
// Shared inside the service object's own files only.
#include <QString>
#include <QStringList>

namespace base_internal {

// Text encodings of the line files: as found by a byte-order mark, else the system's 8-bit
// encoding (UTF-8; Latin-1 when the bytes are not UTF-8), which is written back as UTF-8.
enum TextCoding { codingPlain = 0, codingUtf8Bom = 1, codingUtf16LE = 2, codingUtf16BE = 3 };

QString decodeText(const QByteArray& bytes, int& coding);
// Splits a text into lines at CR LF, CR or LF; a final line break adds no empty line.
QStringList splitLines(const QString& text);
bool loadLines(const QString& filename, QStringList& lines, int& coding);
bool saveLines(const QString& filename, const QStringList& lines, int coding);
// Case-insensitive sort in the user's locale order.
void sortLines(QStringList& lines);
// Creates a folder and its missing parents, each new one open to this user only.
bool makeUserDir(const QString& dir);

}  // namespace base_internal
