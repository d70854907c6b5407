// Time to write the technical file of a full program as a PDF (every page: both pictures
// drawn as vectors, every text filled, an equation of each type drawn on the program pages):
// median of repeated runs, against the 300 ms target.
// The first run, which loads the fonts, is shown apart.
#include "bench/BenchHome.h"
#include "model/Dictionary.h"
#include "model/EquationShapes.h"
#include "model/IniFile.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "report/PrintMic.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ziv;

namespace {

// Every text the pages show, descriptions filling their boxes.
TProgramme FullProgramme()
{
    TProgramme p;
    p.NoSerie = "01234567";
    p.NbTouches = 8;
    p.Resume = Cp1252("Bateau de pêche : pompe de cale, feux, treuil, guindeau et délestage sur tension basse");
    for (int i = 0; i < NbFacade; ++i)
        p.Facade[size_t(i)] = std::string(FacadeKeys[size_t(i)]) + "_nom";
    for (int i = 0; i < NbMic; ++i)
        p.Mic[size_t(i)] = std::string(MicKeys[size_t(i)]) + "_nom";
    std::vector<std::string>* lists[4] = {&p.Fonctionnement, &p.ChargesOuvertes, &p.Delestage, &p.CoupureAuto};
    for (auto* list : lists)
        for (int i = 0; i < 12; ++i)
            list->push_back(Cp1252("Ligne de description numéro ") + std::to_string(i) +
                            ", assez longue pour passer à la ligne suivante dans la boîte de texte de la page.");
    // One equation of each type, every operand named: 204 of the 256 bytes of the block.
    for (int t = 0; t < NbEquationTypes; ++t) {
        auto* e = new TEquation;
        e->SetType(t);
        e->SetNom("equation_" + std::to_string(t));
        for (int k = 1; k <= e->GetNbBits(); ++k)
            e->SetBit(k, "operande_" + std::to_string(k));
        p.AddEquation(e);
    }
    p.Parametres[1] = Hex2(p.GetNbEquation());
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TTemporaryHome home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 31;
    const TProgramme programme = FullProgramme();
    TDico dico;
    dico.LoadDico(QCoreApplication::applicationDirPath() + "/Dico.ini", 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dossier.pdf"));

    std::vector<double> ms;
    double first = 0;
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer t;
        t.start();
        QString error;
        if (!WriteTechnicalFilePdf(path, programme, &dico, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (i == 0)
            first = elapsed;
        else
            ms.push_back(elapsed);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("technical file PDF, full program, %d pages (%lld bytes, %d dictionary texts)\n",
                TechnicalFilePageCount(programme), static_cast<long long>(QFileInfo(path).size()), dico.Count());
    std::printf("  first run (fonts loaded): %.1f ms\n", first);
    std::printf("  median of %d runs: %.1f ms (min %.1f, max %.1f); target < 300 ms: %s\n", runs, median, ms.front(),
                ms.back(), median < 300 ? "met" : "MISSED");
    return median < 300 ? 0 : 1;
}
