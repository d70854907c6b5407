// Where the tool finds its files and which settings file it uses: beside the executable
// (a build folder, a Windows folder), the installed data folder, the user's copy.
#include "paths/InstallPaths.h"
#include "Fixture.h"
#include "app/ConfigRSDlg.h"
#include "app/LinkFactory.h"
#include "app/PrincipaleDlg.h"
#include "common/TestRegistry.h"
#include "model/ConfigSysteme.h"
#include "model/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

using namespace ziv;
using namespace ziv::test;

namespace {

const QByteArray kShipped = "[LANGUE]\r\nPAYS=0\r\n[RS232]\r\nPORT=BLOC-VIRTUEL\r\nVITESSE=9600\r\n"
                            "BITSDONNEES=8\r\nPARITE=Aucune\r\nBITSARRET=1\r\n[ADRESSAGE]\r\npow1=00\r\nBpow1=80\r\n";

// A folder with an executable's name in it, and a data folder and a user folder beside.
struct Places {
    QTemporaryDir root;
    QString Exe() const { return root.filePath(QStringLiteral("bin/ParamZIV8O5")); }
    QString Bin() const { return root.filePath(QStringLiteral("bin")); }
    QString Data() const { return root.filePath(QStringLiteral("share/paramziv8o5")); }
    QString User() const { return root.filePath(QStringLiteral("config/ParamZIV8O5")); }
    Places()
    {
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        QDir(root.path()).mkpath(QStringLiteral("share/paramziv8o5"));
    }
    // Puts "ini", "dico" and "pictos" (letters of what) into folder.
    static void Fill(const QString& folder, const QString& what)
    {
        if (what.contains(QLatin1Char('i')))
            WriteFile(folder + QStringLiteral("/ParamZIV8O5.INI"), kShipped);
        if (what.contains(QLatin1Char('d')))
            WriteFile(folder + QStringLiteral("/Dico.ini"), "[LANGUE0]\r\n");
        if (what.contains(QLatin1Char('p')))
            QDir(folder).mkpath(QStringLiteral("Pictos"));
    }
    TInstallPlaces Of(bool userFolder = true) const
    {
        TInstallPlaces p;
        p.ExePath = Exe();
        p.SettingsName = QStringLiteral("ParamZIV8O5.INI");
        p.DataDir = Data();
        p.UserConfigDir = userFolder ? User() : QString();
        return p;
    }
    // "exe", "data", "user" or "" for a path under those folders.
    QString Where(const QString& path) const
    {
        if (path.isEmpty())
            return {};
        const std::pair<const char*, QString> folders[] = {{"exe", Bin()}, {"data", Data()}, {"user", User()}};
        for (const auto& [name, folder] : folders)
            if (QFileInfo(path).absolutePath() == folder || path == folder)
                return QLatin1String(name);
        return QStringLiteral("? ") + path;
    }
};

// Runs inside the next modal dialog, then clicks one of its buttons.
void InNextModal(const char* buttonName, std::function<void(TConfigRSDlg*)> during)
{
    QTimer::singleShot(0, [=] {
        auto* dlg = qobject_cast<TConfigRSDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        during(dlg);
        QTest::mouseClick(dlg->findChild<QPushButton*>(QLatin1String(buttonName)), Qt::LeftButton);
    });
}

} // namespace

class InstallPathsTest : public QObject {
    Q_OBJECT
private slots:
    // Files beside the executable win; the data folder fills what is missing there; the
    // settings file stays beside the executable only where it already is and can be saved.
    void lookupOrder_data()
    {
        // clang-format off
        QTest::addColumn<QString>("beside");     // what stands beside the executable
        QTest::addColumn<QString>("installed");  // what stands in the data folder
        QTest::addColumn<bool>("userFolder");    // the platform gives a user folder
        QTest::addColumn<QString>("settings");   // where the settings file in use is
        QTest::addColumn<QString>("shipped");    // where the shipped settings file is
        QTest::addColumn<QString>("dico");
        QTest::addColumn<QString>("pictures");
        QTest::newRow("build folder") << "idp" << "" << true << "exe" << "exe" << "exe" << "exe";
        QTest::newRow("installed") << "" << "idp" << true << "user" << "data" << "data" << "data";
        QTest::newRow("both: beside wins") << "idp" << "idp" << true << "exe" << "exe" << "exe" << "exe";
        QTest::newRow("settings beside only") << "i" << "idp" << true << "exe" << "exe" << "data" << "data";
        QTest::newRow("data beside, settings installed") << "dp" << "i" << true << "user" << "data" << "exe" << "exe";
        QTest::newRow("nothing anywhere") << "" << "" << true << "user" << "" << "exe" << "exe";
        QTest::newRow("installed, no user folder") << "" << "idp" << false << "data" << "data" << "data" << "data";
        QTest::newRow("nothing, no user folder") << "" << "" << false << "exe" << "" << "exe" << "exe";
        // clang-format on
    }
    void lookupOrder()
    {
        QFETCH(QString, beside);
        QFETCH(QString, installed);
        QFETCH(bool, userFolder);
        QFETCH(QString, settings);
        QFETCH(QString, shipped);
        QFETCH(QString, dico);
        QFETCH(QString, pictures);
        Places places;
        Places::Fill(places.Bin(), beside);
        Places::Fill(places.Data(), installed);
        const TInstallPaths paths = FindInstallPaths(places.Of(userFolder));
        QCOMPARE(places.Where(paths.SettingsPath), settings);
        QCOMPARE(paths.UserSettings, settings == QLatin1String("user"));
        QCOMPARE(places.Where(paths.ShippedSettings), shipped);
        QCOMPARE(places.Where(paths.DicoPath), dico);
        QCOMPARE(places.Where(paths.PicturesRoot + QStringLiteral("/Pictos")), pictures);
        QCOMPARE(paths.ExeDir, places.Bin());
        // The lookup leaves nothing behind.
        QVERIFY(!QDir(places.User()).exists());
        QCOMPARE(QDir(places.Bin()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 beside.size());
    }

    // The places of an executable: the settings file named after it, the data folder
    // relative to its folder (a moved installation keeps working).
    void placesOfAnExecutable()
    {
        const TInstallPlaces p = PlacesOf(QStringLiteral("/opt/outil/bin/Param2"));
        QCOMPARE(p.SettingsName, QStringLiteral("Param2.INI"));
        QCOMPARE(p.DataDir, InstalledDataDirFrom(QStringLiteral("/opt/outil/bin")));
        QVERIFY(p.DataDir.startsWith(QStringLiteral("/opt/outil/")));
        QVERIFY(p.UserConfigDir.endsWith(QStringLiteral("/ParamZIV8O5")));
        QCOMPARE(PlacesOf(QStringLiteral("/usr/bin/ziv8o5"), QStringLiteral("ParamZIV8O5.INI")).SettingsName,
                 QStringLiteral("ParamZIV8O5.INI"));
    }

    // The user's copy is made once from the shipped file, then kept as the user changed it;
    // a reader that comes before it reads the shipped file.
    void userCopyMadeOnce()
    {
        Places places;
        Places::Fill(places.Data(), QStringLiteral("idp"));
        TInstallPaths paths = FindInstallPaths(places.Of());
        QCOMPARE(SettingsFileToRead(paths), paths.ShippedSettings);
        QString error;
        QVERIFY(PrepareUserSettings(paths, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(places.Where(paths.SettingsPath), QStringLiteral("user"));
        QCOMPARE(ReadFile(paths.SettingsPath), kShipped);
        QCOMPARE(SettingsFileToRead(paths), paths.SettingsPath);

        QVERIFY(WriteIniString(paths.SettingsPath, "RS232", "PORT", "COM3"));
        TInstallPaths again = FindInstallPaths(places.Of());
        QVERIFY(PrepareUserSettings(again, &error));
        QCOMPARE(TIniFile(again.SettingsPath).ReadString("RS232", "PORT", ""), std::string("COM3"));
    }

    // Without a shipped file there is nothing to copy: defaults, and the first save makes
    // the file. A copy that cannot be made says why and reads the shipped file instead.
    void userCopyNotMade()
    {
        Places places;
        TInstallPaths paths = FindInstallPaths(places.Of());
        QString error;
        QVERIFY(PrepareUserSettings(paths, &error));
        QVERIFY(!QFile::exists(paths.SettingsPath));
        QCOMPARE(places.Where(paths.SettingsPath), QStringLiteral("user"));

        Places::Fill(places.Data(), QStringLiteral("i"));
        WriteFile(places.root.filePath(QStringLiteral("config")), "a file, not a folder");
        paths = FindInstallPaths(places.Of());
        QVERIFY(!PrepareUserSettings(paths, &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(places.User())), qPrintable(error));
        QCOMPARE(places.Where(paths.SettingsPath), QStringLiteral("data"));
        QVERIFY(!paths.UserSettings);
    }

    // The tool installed: nothing beside the executable, everything in the data folder.
    // It starts, its dictionary and pictures come from there, and its settings from the
    // user's copy, which the serial settings dialog names.
    void installedLayoutStarts()
    {
        ScriptedPrompt prompt;
        Installation inst;
        QVERIFY(QDir().mkpath(inst.DataDir()));
        QVERIFY(QDir().rename(inst.dir.filePath(QStringLiteral("Pictos")), inst.DataDir() + QStringLiteral("/Pictos")));
        WriteFile(inst.DataDir() + QStringLiteral("/ParamZIV8O5.INI"), kShipped);
        WriteFile(inst.DataDir() + QStringLiteral("/Dico.ini"), "[LANGUE0]\r\nMess1=Pas de port\r\n");

        TPrincipaleDlg w(inst.Options(&prompt));
        QVERIFY(w.LedsLoaded());
        QCOMPARE(w.Host().LookupText("Mess1"), std::string("Pas de port"));
        QCOMPARE(w.Host().SettingsPath(), inst.UserSettingsPath());
        QCOMPARE(ReadFile(inst.UserSettingsPath()), kShipped);
        QCOMPARE(w.Host().Context().Config->Adressage.Count(), 2);
        QVERIFY(w.Host().Context().Link != nullptr);
        QVERIFY(prompt.Boxes.empty());
        QVERIFY(!QFile::exists(inst.SettingsPath()));

        w.show();
        QString status;
        InNextModal("pbAnnuler", [&](TConfigRSDlg* d) { status = Control<QLabel>(d, "StatusBar")->toolTip(); });
        QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
        QVERIFY2(status.endsWith(QDir::toNativeSeparators(inst.UserSettingsPath())), qPrintable(status));
    }

    // The executable's folder holds the settings file but cannot be written (a system
    // folder): the user's copy is made from it, the serial settings dialog saves there, the
    // next start reads them back, and the file beside the executable is never touched.
    void readOnlyFolderMovesTheSettings()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(kShipped);
        inst.WriteDico("[LANGUE0]\r\n");
        if (!MakeUnwritable(inst.dir.path()))
            QSKIP("this system does not let the test make a folder read-only");
        struct Restore {
            QString dir;
            ~Restore() { MakeWritable(dir); }
        } restore{inst.dir.path()};

        {
            TPrincipaleDlg w(inst.Options(&prompt));
            QCOMPARE(w.Host().SettingsPath(), inst.UserSettingsPath());
            QCOMPARE(ReadFile(inst.UserSettingsPath()), kShipped);
            QVERIFY(w.Host().Context().Link != nullptr);
            w.show();
            InNextModal("pbOk", [](TConfigRSDlg* d) {
                Control<QComboBox>(d, "cbVitesse")->setEditText(QStringLiteral("19200"));
            });
            QTest::mouseClick(Control<QPushButton>(&w, "pbConfigPort"), Qt::LeftButton);
            QVERIFY2(prompt.Boxes.empty(), prompt.Boxes.empty() ? "" : qPrintable(prompt.Boxes[0].Text));
            QVERIFY(w.Host().Context().Link != nullptr);
            QCOMPARE(TIniFile(inst.UserSettingsPath()).ReadString("RS232", "VITESSE", ""), std::string("19200"));
            w.close();
        }
        QCOMPARE(ReadFile(inst.SettingsPath()), kShipped);

        TPrincipaleDlg next(inst.Options(&prompt));
        QCOMPARE(next.Host().SettingsPath(), inst.UserSettingsPath());
        QCOMPARE(next.Host().Context().Config->Adressage.Count(), 2);
        next.show();
        QString speed;
        InNextModal("pbAnnuler", [&](TConfigRSDlg* d) { speed = Control<QComboBox>(d, "cbVitesse")->currentText(); });
        QTest::mouseClick(Control<QPushButton>(&next, "pbConfigPort"), Qt::LeftButton);
        QCOMPARE(speed, QStringLiteral("19200"));
        QVERIFY(prompt.Boxes.empty());
    }

    // A writable folder that holds the file keeps it there: the build folder, a Windows
    // folder. No user copy is made.
    void writableFolderKeepsTheSettings()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings(kShipped);
        TPrincipaleDlg w(inst.Options(&prompt));
        QCOMPARE(w.Host().SettingsPath(), inst.SettingsPath());
        QVERIFY(!QFile::exists(inst.UserSettingsPath()));
    }
};

ZIV_TEST(InstallPathsTest)
#include "InstallPathsTest.moc"
