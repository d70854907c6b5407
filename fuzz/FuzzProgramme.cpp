// Program files on any bytes: load, save, load, save; the two saves must be identical and
// the program read back the same as the one saved.
#include "model/IniFile.h"
#include "model/Programme.h"

#include <cstdio>
#include <cstdlib>

using namespace ziv;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

bool SamePrograms(const TProgramme& a, const TProgramme& b)
{
    if (a.GetNbEquation() != b.GetNbEquation())
        return false;
    for (int i = 0; i < a.GetNbEquation(); ++i) {
        const TEquation& x = *a.GetEquation(i);
        const TEquation& y = *b.GetEquation(i);
        if (x.GetNom() != y.GetNom() || x.GetType() != y.GetType() || x.Bits != y.Bits)
            return false;
    }
    return a.Parametres == b.Parametres && a.Facade == b.Facade && a.Mic == b.Mic && a.NbTouches == b.NbTouches &&
        a.Fonctionnement == b.Fonctionnement && a.ChargesOuvertes == b.ChargesOuvertes && a.Delestage == b.Delestage &&
        a.CoupureAuto == b.CoupureAuto && a.Resume == b.Resume && a.NoSerie == b.NoSerie;
}

bool NoLineEnd(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A description of thousands of lines (up to the reader's limit, which the unit tests
    // cover) costs a hundred times a usual file and teaches nothing more: left out.
    const TIniFile ini = TIniFile::FromBytes(bytes);
    for (const char* section : {"FONCTIONNEMENT", "CHARGES_OUVERTES", "DELESTAGE", "COUPURE_AUTO"})
        if (ini.ReadString(section, "NB_LIGNE", "").size() > 3)
            return -1;
    TProgramme first;
    first.LoadFromBytes(bytes);
    for (int i = 0; i < first.GetNbEquation(); ++i) {
        Check(first.GetEquation(i)->HasShape(), "an equation without shape was loaded");
        Check(int(first.GetEquation(i)->Bits.size()) == first.GetEquation(i)->GetNbBits(), "slots and NbBits differ");
    }
    (void)first.IsComplete();
    (void)first.GetNbOctet();

    const QByteArray saved = first.ToFileBytes();
    TProgramme second;
    Check(second.LoadFromBytes(saved).isEmpty(), "a saved program reads back with problems");
    const QByteArray savedAgain = second.ToFileBytes();
    Check(saved == savedAgain, "the two saves differ");

    // What was read holds no line end (a file's lines cannot), so it reads back exactly.
    bool oneLine = NoLineEnd(first.NoSerie) && NoLineEnd(first.Resume);
    for (const auto& t : first.Parametres)
        oneLine = oneLine && NoLineEnd(t);
    Check(oneLine, "a text read from a file holds a line end");
    Check(SamePrograms(first, second), "the program read back differs from the one saved");
    return 0;
}
