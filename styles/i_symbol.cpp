// Placeholder bodies; user symbols and the symbol manager are written next.
#include "i_symbol.h"

void Telement::clear() {}
void Telement::assign(const Telement&) {}
void Telement::setRotation(double radians) { frotation = radians; }
void Telement::rotate(double) {}
void Telement::getboundingbox(double&, double&, double&, double&) {}
void Telement::setboundingbox(double, double, double, double, double, double) {}
void Telement::setProperty(const QString&, const QString&) {}
QString Telement::definition() const { return {}; }
void Telement::setDefinition(const QString&) {}

Tsymbol::Tsymbol() = default;
Tsymbol::~Tsymbol() = default;
void Tsymbol::clear() { elements.clear(); }
int Tsymbol::add() { return -1; }
int Tsymbol::duplicate(const Telement&) { return -1; }
void Tsymbol::deleteElement(int) {}
int Tsymbol::indexof(const Telement*) const { return -1; }
void Tsymbol::Swap(int, int) {}
bool Tsymbol::containsSymbols() const { return false; }
bool Tsymbol::containsBitmaps() const { return false; }
QString Tsymbol::symbolRefs() const { return {}; }
void Tsymbol::assign(const Tsymbol&) {}
void Tsymbol::setProperty(const QString&, const QString&) {}
QString Tsymbol::definition() { return {}; }
void Tsymbol::setDefinition(const QString&) {}

TsymbolMan::TsymbolMan() : symb(std::make_unique<Tsymbol>()) {}
TsymbolMan::TsymbolMan(TliteDB* libraryDb) : symb(std::make_unique<Tsymbol>()), fdb(libraryDb) {}
TsymbolMan::~TsymbolMan() = default;
void TsymbolMan::SymbolList(Tstylesetrec*, QStringList&) {}
void TsymbolMan::DeleteAllSymbols(Tstylesetrec*) {}
bool TsymbolMan::symbolExists(Tstylesetrec*, const QString&) { return false; }
QString TsymbolMan::NewSymbol(Tstylesetrec*) { return {}; }
QString TsymbolMan::DuplicateSymbol(Tstylesetrec*, const QString&) { return {}; }
void TsymbolMan::RenameSymbol(Tstylesetrec*, const QString&, const QString&) {}
void TsymbolMan::DeleteSymbol(Tstylesetrec*, const QString&) {}
QString TsymbolMan::SymbolRefs(Tstylesetrec*, const QString&) { return {}; }
QImage* TsymbolMan::getBitmap(Tstylesetrec*, const QString&) { return nullptr; }
void TsymbolMan::UpdateBitmap(Tstylesetrec*, const QString&, std::unique_ptr<QImage>&) {}
bool TsymbolMan::BitmapList(Tstylesetrec*, QStringList&) { return false; }
void TsymbolMan::PurgeBitmaps(Tstylesetrec*) {}
Tsymbol* TsymbolMan::getbasic(const QString&) { return nullptr; }
QString TsymbolMan::getdesc(Tstylesetrec*, const QString&) { return {}; }
void TsymbolMan::setdesc(Tstylesetrec*, const QString&, const QString&) {}
void TsymbolMan::build(TliteDB*) {}
