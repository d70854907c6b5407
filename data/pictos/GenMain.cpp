// Draws every picture of the Pictos folder into the folder given as argument.
#include "drafting/Drafting.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ziv::pictos;

namespace {

// Holds a path relative to the output folder, the size the picture must have, and the function
// that draws it.
struct Job {
    QString name;
    int width;
    int height;
    std::function<QImage()> draw;
};

Job Make(const PictureFile& file, std::function<QImage()> draw)
{
    // The name and size come from the picture's PictureFile entry.
    return {QString::fromUtf8(file.name), file.width, file.height, std::move(draw)};
}

std::vector<Job> AllJobs()
{
    std::vector<Job> jobs = {
        Make(LedRouge, [] { return DrawLedPicture(LedRouge, QColor(226, 30, 30), true); }),
        Make(LedVerte, [] { return DrawLedPicture(LedVerte, QColor(40, 200, 60), true); }),
        Make(LedOrange, [] { return DrawLedPicture(LedOrange, QColor(250, 150, 20), true); }),
        Make(LedRougeEteint, [] { return DrawLedPicture(LedRougeEteint, QColor(226, 30, 30), false); }),
        Make(Boitier6t, DrawPanel6),
        Make(Boitier8t, DrawPanel8),
        Make(Bloc, [] { return DrawBlock(0); }),
        Make(Logo, DrawLogo),
        Make(Produit, DrawProduct),
        Make(Signaux, DrawSignals),
        Make(ConnecteurJ2, [] { return DrawConnector(false); }),
        Make(ConnecteurJ3, [] { return DrawConnector(true); }),
        Make(FacadeImp6t, [] { return DrawPrintPanel(6); }),
        Make(FacadeImp8t, [] { return DrawPrintPanel(8); }),
        Make(Icone, [] { return DrawToolIcon(Icone); }),
        Make(Icone48, [] { return DrawToolIcon(Icone48); }),
    };
    // f is captured by value, so each lambda keeps its own picture.
    for (const PictureFile& f : {Developper, Tester, Flasher})
        jobs.push_back(Make(f, [f] { return DrawModeGlyph(f); }));
    for (const PictureFile& f : {ConfigPort, Aide, EtalonnageBat, Fermer, AjoutEquation, SuppEquation, InverseBit,
                                 Imprimer, RunHaut, RunInactif, RunAppui, RunBas, Abandonner})
        jobs.push_back(Make(f, [f] { return DrawButtonGlyph(f); }));
    // Pictures with words have their other languages in LANGUE<n>/ beside them.
    jobs.push_back({QStringLiteral("LANGUE1/") + QString::fromUtf8(Bloc.name), Bloc.width, Bloc.height,
                    [] { return DrawBlock(1); }});
    // Twenty-three type pictures, Type0.bmp to Type22.bmp, go into the type folder.
    for (int t = 0; t < 23; ++t)
        jobs.push_back({QStringLiteral("%1/Type%2.bmp").arg(QString::fromUtf8(TypePictureFolder)).arg(t),
                        TypePictureWidth, TypePictureHeight, [t] { return DrawTypePicture(t); }});
    return jobs;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a set platform, the offscreen one is used so no display is needed. It must be set
    // before QGuiApplication is created.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ziv_pictos_gen <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int failures = 0;
    for (const Job& job : AllJobs()) {
        QImage image = job.draw();
        // A picture whose drawn size differs from its expected size is not saved and counts as a
        // failure.
        if (image.size() != QSize(job.width, job.height)) {
            std::fprintf(stderr, "%s: drawn %dx%d, expected %dx%d\n", qPrintable(job.name), image.width(),
                         image.height(), job.width, job.height);
            ++failures;
            continue;
        }
        const QString path = out.filePath(job.name);
        // mkpath creates subfolders such as LANGUE1. Names ending in .png are saved as PNG, all
        // others as BMP.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
            !image.save(path, path.endsWith(QLatin1String(".png")) ? "PNG" : "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    // Every job is tried; the result is 1 if any job failed.
    return failures == 0 ? 0 : 1;
}
