// TEMP stand-ins until the platform drawing layer lands
#include <QImage>
#include <QString>
#include <QByteArray>
#include <QBuffer>
QString platformFontFamily(const QString& face)
{
    if (face.compare("Arial", Qt::CaseInsensitive) == 0) return "Liberation Sans";
    if (face.compare("Times New Roman", Qt::CaseInsensitive) == 0) return "Liberation Serif";
    if (face.compare("Tahoma", Qt::CaseInsensitive) == 0) return "DejaVu Sans";
    if (face.compare("Wingdings", Qt::CaseInsensitive) == 0) return "DejaVu Sans";
    if (face.compare("Webdings", Qt::CaseInsensitive) == 0) return "DejaVu Sans";
    return face;
}
QString platformText(const QString& face, const QString& text)
{
    if (face.compare("Wingdings", Qt::CaseInsensitive) != 0) return text;
    QString out;
    for (QChar c : text) {
        int u = c.unicode();
        if (u >= 0x5E && u <= 0x69) out += QChar(0x2648 + u - 0x5E); else out += QChar(0x25A1);
    }
    return out;
}
QByteArray writeBmp(const QImage& bm)
{
    QByteArray b; QBuffer buf(&b); buf.open(QIODevice::WriteOnly); bm.save(&buf, "BMP"); return b;
}
