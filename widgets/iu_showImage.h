#pragma once
// Shows the content of a blob cell or an attachment outside the program: the bytes go to a
// scratch file in the private temporary folder and the desktop's opener shows it. A stored line
// or polygon is first drawn into a picture. The form itself is never shown by these operations;
// its paint box stretches `bm` when a caller does show it.
//
// Scratch files take the base name only (a name with separators, "..", or control characters
// is refused) and never replace a file: when the name is taken, the file goes into a new folder
// of its own. Programs, scripts and desktop entries are never opened.
#include "i_Edit_base.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class Tgui;

namespace widgets {

// Starts program with its arguments, without a shell; true when it started. Tests replace it.
using TlaunchHook = std::function<bool(const QString& program, const QStringList& args)>;
// Installs a launcher (an empty one puts the real one back) and returns the previous one.
TlaunchHook setLaunchHook(TlaunchHook hook);

// Opens a document or picture with "xdg-open", or an http(s) address in the user's browser.
// False, and nothing started, for anything that runs code, a missing file, or another scheme.
bool openDocument(const QString& target);

// Writes bytes as a scratch file named name (base name only) in the private temporary folder,
// in a folder of its own when that name is taken. Empty when refused or not written.
QString writeScratchFile(const QString& name, const QByteArray& bytes);

// Encodes image as the file type ftype and writes it to filename, which is replaced only once the
// new file is complete. False, and said in the log, when the file could not be written.
bool saveImageFile(const QImage& image, int ftype, const QString& filename);

// Decodes a picture from its bytes: BMP, JPEG, PNG, TIFF, GIF; false for anything else.
bool decodePicture(const QByteArray& bytes, QImage& out);

class TshowImage : public QDialog {
    Q_OBJECT
public:
    explicit TshowImage(QWidget* parent = nullptr);
    ~TshowImage() override;

    // maxsize has no effect; callers pass 0.
    void execute(const QByteArray* mem, int maxsize);
    // filename, when given, names the scratch file and decides the type.
    void execute(const QByteArray* mem, int maxsize, const QString& filename);
    // A file, or an http(s) address.
    void execute(const QString& filename, int maxsize);
    // Draws a coordinate blob (one line, or with isPoly a polygon of parts) and shows the picture.
    // A blob whose sizes do not fit its length is refused with a message. False when refused.
    bool showXY(const QByteArray& mem, bool isPoly, bool withscalebar);
    // The drawing of showXY alone: null for a blob that does not decode.
    static QImage drawXY(const QByteArray& mem, bool isPoly, bool withscalebar);

    // The scratch file of the last execute with a stream (empty when none was written).
    QString lastScratchFile() const { return fscratch; }
    // Saves bm by the file name's type (BMP, JPEG, PNG); other types, or no bm, write nothing.
    // The target is replaced only once the new file is complete.
    bool saveImage(const QString& filename);

    QImage bm;                       // the picture the paint box shows
    Tgui* gui = nullptr;
    TQVbutton* okbut = nullptr;      // "Close"
    TQVbutton* saveBut = nullptr;    // "Save image as"
    QWidget* PaintBox1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutForm();
    void viewByType(const QString& filename);
    void notFound(const QString& name);

    QString fscratch;
};

} // namespace widgets
