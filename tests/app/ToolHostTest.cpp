// The tool's host without any window: it opens what the modes share and says what a window
// would show (the status line, the caption, whether the link is offered) by its state and
// its signals.
#include "app/ToolHost.h"
#include "Fixture.h"
#include "app/LinkFactory.h"
#include "common/TestRegistry.h"
#include "document/ProgramDocument.h"
#include "link/Jobs.h"
#include "link/LinkSession.h"
#include "model/Text.h"

#include <QSignalSpy>

using namespace ziv;
using namespace ziv::test;

class ToolHostTest : public QObject {
    Q_OBJECT
private slots:
    void sharesWhatTheModesNeed()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings("[RS232]\r\nPORT=" + VirtualBlockPortName().toLatin1() +
                           "\r\nVITESSE=9600\r\nBITSDONNEES=8\r\nPARITE=Aucune\r\n");
        TToolHost host(inst.Options(&prompt));
        QVERIFY(host.Link() && host.Link()->Valid());
        QVERIFY(host.LinkOffered() && host.VirtualBlockOffered());
        QCOMPARE(host.Context().Link, host.Link());
        QCOMPARE(host.Context().Host, static_cast<ILinkHost*>(&host));
        QVERIFY(host.Document() && host.Context().Document == host.Document());
        QVERIFY(host.LineHealth().has_value());
        QVERIFY(prompt.Boxes.empty());

        // The caption: the program's, the block's once identified, the program's again.
        QSignalSpy captions(&host, &TToolHost::CaptionChanged);
        host.SetCaption(Cp1252("Programme : réseau.KRV"));
        QVERIFY(host.Link()->Run(QStringLiteral("serie"), jobs::ReadSerial()).Status.Ok);
        QVERIFY2(host.Caption() != QString::fromUtf8("Programme : réseau.KRV"), qPrintable(host.Caption()));
        host.DropBlockCaption();
        QCOMPARE(host.Caption(), QString::fromUtf8("Programme : réseau.KRV"));
        QCOMPARE(captions.last().at(0).toString(), host.Caption());

        // What a job said goes back to the home screen's word: nothing while the link is there.
        host.SetStatus(Cp1252("Vérification..."));
        QCOMPARE(host.Status(), QString::fromUtf8("Vérification..."));
        host.ClearJobStatus();
        QCOMPARE(host.Status(), QString());
    }

    // Without a link: the reason stays said, nothing that needs the link is offered, and
    // closing releases everything in order.
    void withoutLinkThenClosed()
    {
        ScriptedPrompt prompt;
        Installation inst;
        inst.WriteSettings("[RS232]\r\nPORT=/dev/ziv-absent-host\r\n");
        QStringList trace;
        TToolHost host(inst.Options(&prompt, &trace));
        QVERIFY(!host.Link() && !host.LinkOffered() && !host.VirtualBlockOffered());
        QCOMPARE(prompt.Boxes.size(), size_t(1));
        const QString reason = host.Status();
        QVERIFY2(reason.contains(QStringLiteral("/dev/ziv-absent-host")), qPrintable(reason));
        host.SetStatus("Enregistre.");
        host.ClearJobStatus();
        QCOMPARE(host.Status(), reason);
        trace.clear();
        host.Close();
        QCOMPARE(trace, QStringList({"Dico", "TRS232", "TProgramme", "TConfigSysteme"}));
        QVERIFY(!host.Document() && !host.Context().Config && !host.Dico());
    }
};

ZIV_TEST(ToolHostTest)
#include "ToolHostTest.moc"
