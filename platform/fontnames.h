#pragma once
// The font faces the drawing code names, mapped to the faces installed here:
//   "Open Sans"                    -> Open Sans (fonts-open-sans)
//   "Arial"                        -> Liberation Sans (same metrics)
//   "Times New Roman"              -> Liberation Serif (same metrics)
//   "Tahoma"                       -> DejaVu Sans
//   "Wingdings", "Webdings"        -> DejaVu Sans, with the symbol codes turned into the Unicode
//                                     signs that look the same (symbolGlyph)
// Names are matched ignoring case ("WingDings" is "Wingdings"); any other name passes unchanged.
#include <QString>

// The installed family to use for a face name.
QString platformFontFamily(const QString& face);

// True for the symbol faces whose character codes must go through symbolGlyph.
bool isSymbolFace(const QString& face);

// The Unicode sign standing for a character code of a symbol face; 0 when the code has no sign in
// the table (or the face is not a symbol face).
char32_t symbolGlyph(const QString& face, int code);

// Text as it must be drawn in the platform family: for a symbol face every character is replaced
// by its sign (codes without one become U+25A1, a white square); other faces keep the text.
QString platformText(const QString& face, const QString& text);
