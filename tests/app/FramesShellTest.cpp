#include "common/TestRegistry.h"
#include "document/ProgramDocument.h"
#include "editor/DevelopperFrame.h"
#include "link/LinkSession.h"
#include "model/Programme.h"
#include "tester/EtalonBatDlg.h"
#include "tester/FlasherDlg.h"
#include "tester/TesterFrame.h"
#include "ui/LabeledEdit.h"
#include "ui/LadderSheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using namespace ziv;

namespace {

class NullHost : public ILinkHost {
public:
    void SetStatus(const std::string&) override { }
    void SetCaption(const std::string&) override { }
    std::string LookupText(const std::string&) override { return {}; }
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override { return nullptr; }
};

// Records which windows were translated.
class RecordingTranslator : public ITranslator {
public:
    void TranslateControls(QWidget* window) override { Windows << window->objectName(); }
    QStringList Windows;
};

QString Caption(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return {};
}

} // namespace

class FramesShellTest : public QObject {
    Q_OBJECT
private slots:
    // The developer frame's controls: where they stand, what they say, their first state.
    void developperControls_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry"); // null: placed by its toolbar
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hidden");
        const QRect onBar;
        QTest::newRow("pbfermer1") << "pbfermer1" << onBar << "" << true << false;
        QTest::newRow("pbNouveauProg") << "pbNouveauProg" << onBar << "Nouveau" << true << false;
        QTest::newRow("pbOuvrirProg") << "pbOuvrirProg" << onBar << "Ouvrir" << true << false;
        QTest::newRow("pbEnregistrerProg") << "pbEnregistrerProg" << onBar << "Enregistrer" << false << false;
        QTest::newRow("pbDownloadProg") << "pbDownloadProg" << onBar << "Flasher le bloc" << false << false;
        QTest::newRow("pbUploadProg") << "pbUploadProg" << onBar << "Lire le bloc" << true << false;
        QTest::newRow("pbPrint") << "pbPrint" << onBar << "Configuration" << false << false;
        QTest::newRow("tbEquation") << "tbEquation" << onBar << "" << true << true;
        QTest::newRow("pbNewEquation") << "pbNewEquation" << onBar << "" << true << false;
        QTest::newRow("pbSuppEquation") << "pbSuppEquation" << onBar << "" << false << false;
        QTest::newRow("pbInverseBit") << "pbInverseBit" << onBar << "" << true << true;
        QTest::newRow("tcEquation") << "tcEquation" << QRect(3, 98, 787, 23) << "" << true << false;
        QTest::newRow("dgEquation") << "dgEquation" << QRect(3, 120, 786, 307) << "" << true << false;
        QTest::newRow("cbBit") << "cbBit" << onBar << "" << true << true;
        QTest::newRow("pInformation") << "pInformation" << QRect(4, 432, 785, 113) << "" << true << false;
        QTest::newRow("gbConfiguration") << "gbConfiguration" << QRect(8, 8, 273, 97) << "Configuration" << true << false;
        QTest::newRow("pbConfigDescriptif") << "pbConfigDescriptif" << QRect(8, 16, 113, 33) << "Descriptif" << false << false;
        QTest::newRow("pbConfigConnecteur") << "pbConfigConnecteur" << QRect(152, 16, 113, 33) << "Connecteur" << false << false;
        QTest::newRow("pbConfigFacade") << "pbConfigFacade" << QRect(8, 58, 113, 33) << "Facade" << false << false;
        QTest::newRow("pbConfigParamK") << "pbConfigParamK" << QRect(152, 58, 113, 33) << "Parametres Prog." << false << false;
        QTest::newRow("gbInfoProgEnCours") << "gbInfoProgEnCours" << QRect(496, 8, 281, 97)
                                           << "Infos sur le programme en cours" << true << false;
        QTest::newRow("leNbEquation") << "leNbEquation" << QRect(208, 17, 57, 29) << "0" << true << false;
        QTest::newRow("leNbOctet") << "leNbOctet" << QRect(208, 57, 57, 29) << "0" << true << false;
        // clang-format on
    }
    void developperControls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        QFETCH(bool, hidden);
        NullHost host;
        TLinkSession link(host, "BLOC-TEST", std::unique_ptr<ISerialPort>());
        TProgramDocument document;
        TAppContext ctx;
        ctx.Link = &link;
        ctx.Document = &document;
        TDevelopperFrame frame(ctx);
        QCOMPARE(frame.size(), QSize(800, 600));
        auto* w = frame.findChild<QWidget*>(name);
        QVERIFY(w);
        if (!geometry.isNull())
            QCOMPARE(w->geometry(), geometry);
        QCOMPARE(Caption(w), caption);
        QCOMPARE(w->isEnabled(), enabled);
        QCOMPARE(w->isHidden(), hidden);
    }

    void developperWithoutLink()
    {
        TProgramDocument document;
        TAppContext ctx;
        ctx.Document = &document;
        RecordingTranslator translator;
        ctx.Translator = &translator;
        TDevelopperFrame frame(ctx);
        QVERIFY(frame.pbDownloadProg()->isHidden());
        QVERIFY(frame.pbUploadProg()->isHidden());
        QCOMPARE(translator.Windows, QStringList{frame.objectName()});
        QCOMPARE(frame.leNbEquation()->EditLabel()->text(), QString::fromUtf8("Nbre d'équations"));
        QStringList entries;
        for (QAction* a : frame.pmEquation()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries,
                 QStringList({"Supprimer", "Renommer", QString::fromUtf8("Déplacer à gauche"),
                              QString::fromUtf8("Déplacer à droite"), "-", "Annuler", QString::fromUtf8("Rétablir")}));
        QCOMPARE(frame.dgEquation()->columnCount(), 10);
        QCOMPARE(frame.dgEquation()->rowCount(), 8);
        QCOMPARE(frame.dgEquation()->columnWidth(0), 75);
        QCOMPARE(frame.dgEquation()->rowHeight(0), 100);
        QCOMPARE(frame.cbBit()->width(), 145);
        // The close button hides the frame and says so.
        frame.show();
        int closed = 0;
        connect(&frame, &TDevelopperFrame::FrameClosed, [&] { ++closed; });
        QTest::mouseClick(frame.pbfermer1(), Qt::LeftButton);
        QVERIFY(frame.isHidden());
        QCOMPARE(closed, 1);
    }

    void testerControls()
    {
        TProgramDocument document;
        TAppContext ctx;
        ctx.Document = &document;
        RecordingTranslator translator;
        ctx.Translator = &translator;
        {
            TTesterFrame frame(ctx);
            QCOMPARE(frame.size(), QSize(792, 600));
            QVERIFY(frame.pbUploadProg()->isHidden()); // no link
            QVERIFY(!frame.pbOuvrirProg()->isHidden());
            QVERIFY(!frame.pbRun()->isEnabled());
            QVERIFY(frame.pbRun()->isCheckable());
            QVERIFY(frame.pbRun()->text().isEmpty());
            QCOMPARE(frame.eTensionBat()->text(), QStringLiteral("0"));
            QVERIFY(frame.eTensionBat()->isReadOnly());
            QCOMPARE(frame.ScruteEtatBit()->interval(), 250);
            QVERIFY(!frame.ScruteEtatBit()->isActive());
            QCOMPARE(frame.gbTensionBat()->title(), QStringLiteral("Tension batterie"));
            frame.show();
            QTest::mouseClick(frame.pbFermer1(), Qt::LeftButton);
            QVERIFY(frame.isHidden());
        }
        NullHost host;
        TLinkSession link(host, "BLOC-TEST", std::unique_ptr<ISerialPort>());
        ctx.Link = &link;
        TTesterFrame withLink(ctx);
        QVERIFY(!withLink.pbUploadProg()->isHidden());
        QCOMPARE(translator.Windows, QStringList({"TesterFrame", "TesterFrame"}));
    }

    // The flasher and the calibration dialog are translated each time they are shown.
    void longLivedDialogs()
    {
        TAppContext ctx;
        RecordingTranslator translator;
        ctx.Translator = &translator;
        TFlasherDlg flasher(ctx);
        TEtalonBatDlg etalon(ctx);
        QCOMPARE(flasher.windowTitle(), QStringLiteral("Flasher"));
        QCOMPARE(flasher.size(), QSize(502, 335));
        QCOMPARE(etalon.windowTitle(), QStringLiteral("Etalonnage batterie"));
        QCOMPARE(etalon.size(), QSize(264, 293));
        QVERIFY(translator.Windows.isEmpty());
        flasher.show();
        flasher.hide();
        flasher.show();
        etalon.show();
        QCOMPARE(translator.Windows, QStringList({"FlasherDlg", "FlasherDlg", "EtalonBatDlg"}));
    }
};

ZIV_TEST(FramesShellTest)
#include "FramesShellTest.moc"
