#pragma once
// The toolkit's colour chooser: a palette of 125 fixed colours, red, green, blue and intensity
// sliders, a "No colour" box, a swatch with its values, and buttons that load a named colour from
// or save the colour under a name to a colour file (an SQLite database with the table "colours").
// Colour names reach SQL only as quoted values.
#include "i_Edit_base.h"
#include "i_Edit_filebuttons.h"
#include "types.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Tgradient;

namespace widgets {

class Tslider;
class TcheckBox;
class TpopDialogue;

// One named colour of a colour file.
struct TsavedColour {
    QString name;
    int red = 0, green = 0, blue = 0, tint = 100;
    TColor rgb() const { return RGB(red, green, blue); }
};

// Colour files: "colours" (name, red, green, blue, tint).
namespace colourFile {
// Makes the file with its table when it does not exist; false when it cannot be made.
bool create(const QString& filename);
// Adds the colour, or updates the row of its name; false when nothing was written (an empty
// name, a file that cannot be opened).
bool save(const QString& filename, const TsavedColour& c);
// The row of that name; false when there is none.
bool load(const QString& filename, const QString& name, TsavedColour& c);
// Every row with a non-empty name, in file order.
std::vector<TsavedColour> list(const QString& filename);
// Deletes every row of that name.
bool remove(const QString& filename, const QString& name);
} // namespace colourFile

// The palette: 25 columns by 5 rows; the level of step k (0..4).
int paletteLevel(int k);
TColor paletteColour(int column, int row);
// The palette cell of a colour: false (column -1, row 5) when a channel is no palette level.
bool paletteSpot(TColor colour, int& column, int& row);

// The file button that picks a colour file and then a colour name in it.
class TopenColourButton : public TopenFileButton {
    Q_OBJECT
public:
    TopenColourButton(QWidget* aowner, const QString& group);
    // The save form.
    static TopenColourButton* createAsSave(QWidget* aowner, const QString& group);

    QString colourName;
    // The name step after a file was chosen: the file made when missing, then the name list
    // unless a name is already set.
    void nameStep();
    // Runs the name list; by default the pop-up dialogue's. Tests replace it. Returns the name
    // chosen or typed, empty when cancelled.
    std::function<QString(TopenColourButton* sender, const std::vector<TsavedColour>& rows)> runNameList;
};

class TcolourPick : public TCustomControl {
    Q_OBJECT
public:
    explicit TcolourPick(QWidget* aowner);
    ~TcolourPick() override;

    int colour() const { return fcolour; }
    void setColour(int value);
    int intensity() const { return fintensity; }
    void setIntensity(int value);
    QString colourStr() const;
    void setColourStr(const QString& value);
    bool NoColour() const { return fnocolour; }
    void setNoColour(bool value);
    bool withNoColour = false;
    TColor fadedColour() const;

    bool execute();
    bool execute(const QRect& ownerBox);
    bool execute(QWidget* ownerBut);

    // The parts, for callers and tests.
    Tslider* slider(int i) const { return sliders[size_t(i)]; }
    TcheckBox* noColourBox() const { return box; }
    TopenColourButton* loadButton() const { return loadBut; }
    TopenColourButton* saveButton() const { return saveBut; }
    QRect paletteBox() const { return QRect(uiPx(4), uiPx(4), palette.width(), palette.height()); }
    int spotx() const { return fspotx; }
    int spoty() const { return fspoty; }
    // The palette cell under a point of the panel; false outside the palette.
    bool cellAt(const QPoint& p, int& column, int& row) const;
    // The change handler of the sliders, the box and the buttons.
    void changed(QObject* sender);
    TpopDialogue* dialogue() const { return pd; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void buildPalette();
    void draw(QImage& bm);
    void markDialogue();
    bool runDialogue(int how, const QRect& box, QWidget* owner);

    int fcolour = 0;
    int fintensity = 100;
    bool fnocolour = false;
    bool suppress = false;
    int fspotx = -1, fspoty = 5;
    QImage palette;
    std::unique_ptr<Tgradient> grad;
    std::vector<Tslider*> sliders;
    TcheckBox* box = nullptr;
    TopenColourButton* loadBut = nullptr;
    TopenColourButton* saveBut = nullptr;
    TpopDialogue* pd = nullptr;
};

} // namespace widgets
